// The notebook library's long-lived threads: started under a name a debugger shows, each body's escaping
// exception ending that thread only.
#pragma once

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
// holders learn of it from what it left undone. A failed spawn is the system's failure.
IoResult<std::thread> spawn_named_thread(std::string_view name, std::move_only_function<void()> body);

}  // namespace notebook
