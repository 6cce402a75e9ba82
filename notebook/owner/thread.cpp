// Named threads of the notebook library.
#include "notebook/owner/thread.hpp"

#include <pthread.h>

#include <string>
#include <system_error>

namespace notebook {

IoResult<std::thread> spawn_named_thread(std::string_view name, std::move_only_function<void()> body) {
  try {
    return std::thread([name = std::string(name.substr(0, kThreadNameBytes)), body = std::move(body)]() mutable {
      (void)::pthread_setname_np(::pthread_self(), name.c_str());  // a name is for debuggers only
      try {
        body();
      } catch (...) {
        // The thread's own holdings were dropped on the way here; its holders go on without it.
      }
    });
  } catch (const std::system_error& error) {
    return std::unexpected(IoError(io_error_kind_of_errno(error.code().value()), error.what()));
  }
}

}  // namespace notebook
