// The asynchronous runtime of the SMB client: an Asio I/O context with either one worker thread of its
// own (a share connection's runtime) or none, run by the thread that waits on it (share enumeration).
//
// Callers stay synchronous: they start work on the runtime and block on a `Signal` until it is raised or
// their deadline passes. Every thread that runs a runtime carries a thread-local mark, so that a caller
// can refuse to block a runtime thread on itself.
#pragma once

#include <asio/io_context.hpp>
#include <asio/executor_work_guard.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "notebook/errors/error.hpp"

namespace notebook::smb {

using Clock = std::chrono::steady_clock;
// No deadline when empty.
using Deadline = std::optional<Clock::time_point>;

// An operation time-out: whole seconds and nanoseconds.
struct Timeout {
  std::uint64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
  bool is_zero() const { return seconds == 0 && nanoseconds == 0; }
  static Timeout of(std::chrono::nanoseconds d) {
    auto s = std::chrono::duration_cast<std::chrono::seconds>(d);
    return {static_cast<std::uint64_t>(s.count()), static_cast<std::uint32_t>((d - s).count())};
  }
};
// Now plus the time-out; a deadline too far away to represent is no deadline.
Deadline deadline_after(Timeout timeout);

// True on a thread that runs a runtime.
bool inside_runtime();

// Raised once by the runtime's work, waited for by a caller. A raise with nobody waiting costs no system
// call, and a waiter woken by it returns without touching a lock; every exchange passes through one.
class Signal {
 public:
  void raise();
  bool raised() const { return state_.load(std::memory_order_acquire) != 0; }
  // Blocks until the signal is raised (true) or the deadline passes (false).
  bool wait_until(Deadline deadline);

 private:
  std::atomic<std::uint32_t> state_{0};  // the futex word: 1 once raised
  std::atomic<std::uint32_t> waiters_{0};
};

class Runtime {
 public:
  // A runtime with exactly one worker thread.
  static IoResult<std::unique_ptr<Runtime>> threaded();
  // A runtime run by the threads that wait on it.
  static IoResult<std::unique_ptr<Runtime>> current_thread();

  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  // Runs the shutdown hooks on the runtime, lets its work end and joins its thread.
  ~Runtime();

  asio::io_context& io() { return io_; }
  // Blocks until the signal is raised (true) or the deadline passes (false).
  bool wait(Signal& signal, Deadline deadline);
  // Runs `hook` on the runtime when it shuts down: clients close their sockets there, so nothing of
  // theirs outlives the I/O context.
  void on_shutdown(std::function<void()> hook);

 private:
  explicit Runtime(bool threaded);

  asio::io_context io_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard_;
  std::thread thread_;
  bool threaded_ = false;
  std::mutex hooks_mutex_;
  std::vector<std::function<void()>> hooks_;
};

}  // namespace notebook::smb
