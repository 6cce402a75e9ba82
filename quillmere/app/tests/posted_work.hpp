// Work that jobs post to the UI thread, taken up in a test as the event loop takes it up: each posted
// completion run once with the state, in the order posted.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "quillmere/app/state/app_state.hpp"

namespace quillmere::posted_testing {

// Waits until `count` completions were posted to the state's proxy (20 s at most) and runs them; the
// failures they answered, in order. Other events are dropped.
inline std::vector<std::string> run_completions(AppState& state, std::size_t count) {
  std::vector<std::string> failures;
  std::size_t ran = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (ran < count && std::chrono::steady_clock::now() < until) {
    for (UserEvent& event : state.proxy.take()) {
      auto* done = std::get_if<user_event::JobDone>(&event);
      if (!done) continue;
      ++ran;
      if (auto finished = done->work(state); !finished) failures.push_back(finished.error());
    }
    if (ran < count) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(ran, count) << "a job posted no completion";
  return failures;
}

}  // namespace quillmere::posted_testing
