// What the tests of threads that take a clock share (a section's worker, the background engine): a
// clock the test moves on, and the wait until such a thread is done with whatever it began, so that a
// test tells "nothing happened" by the thread's own turns instead of by waiting a while.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "notebook/owner/signal.hpp"

namespace notebook::testing {

// The steady clock, moved ahead by the test; it counts its reads.
class MovedClock {
 public:
  using Clock = std::chrono::steady_clock;
  Clock::time_point now() {
    reads_.fetch_add(1);
    return Clock::now() + Clock::duration(ahead_.load());
  }
  void advance(Clock::duration by) { ahead_ += by.count(); }
  int reads() const { return reads_.load(); }

 private:
  std::atomic<Clock::duration::rep> ahead_{0};
  std::atomic<int> reads_{0};
};

// The clock as a thread takes it; the thread shares it, as it may read it until it ends after the test.
inline SteadyNow clock_of(std::shared_ptr<MovedClock> clock) {
  return [clock = std::move(clock)] { return clock->now(); };
}

// Sends the thread one wake-up and waits until it has taken it and rests again: the turn the wake-up
// started, and anything it began before, is over. False when that takes longer than `limit`.
inline bool turned(const WorkerShared& thread, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  thread.wake();
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (!thread.resting()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

}  // namespace notebook::testing
