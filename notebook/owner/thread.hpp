// The notebook library's long-lived threads: started under a name a debugger shows, each body's escaping
// exception ending that thread only. Every one is counted while it runs, so that a program can let them
// finish before its statics are destroyed.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string_view>
#include <thread>

#include "notebook/errors/error.hpp"

namespace notebook {

// Linux keeps 15 bytes of a thread's name.
inline constexpr std::size_t kThreadNameBytes = 15;

// Runs `body` on a new thread named `name` (cut to kThreadNameBytes; naming is best effort and never
// fails the spawn). An exception that escapes `body` ends the thread, dropping what it held; the body's
// holders learn of it from what it left undone. A failed spawn is the system's failure. The thread counts
// as running until `body` and everything it held are gone.
IoResult<std::thread> spawn_named_thread(std::string_view name, std::move_only_function<void()> body);

// The same, detached at once: for work that holds its own handles and ends by itself.
IoResult<void> spawn_detached_thread(std::string_view name, std::move_only_function<void()> body);

// Waits until no thread started above runs, `at_most` in all; false when some still do. A thread still
// running while the program's statics are destroyed reads freed memory, so `main` waits here before it
// returns.
[[nodiscard]] bool wait_for_spawned_threads(std::chrono::steady_clock::duration at_most);

}  // namespace notebook
