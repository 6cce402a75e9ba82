// Named threads of the notebook library.
#include "notebook/owner/thread.hpp"

#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>

namespace notebook {

namespace {

struct Running {
  std::mutex mutex;
  std::condition_variable ended;
  std::size_t count = 0;
};

// Never destroyed: threads still running at exit count down on it after the statics are gone.
Running& running() {
  static Running* const counted = new Running;
  return *counted;
}

void count_end() {
  Running& r = running();
  std::lock_guard lock(r.mutex);
  --r.count;
  r.ended.notify_all();
}

}  // namespace

IoResult<std::thread> spawn_named_thread(std::string_view name, std::move_only_function<void()> body) {
  {
    std::lock_guard lock(running().mutex);
    ++running().count;
  }
  try {
    return std::thread([name = std::string(name.substr(0, kThreadNameBytes)), body = std::move(body)]() mutable {
      (void)::pthread_setname_np(::pthread_self(), name.c_str());  // a name is for debuggers only
      try {
        body();
      } catch (...) {
        // The thread's own holdings were dropped on the way here; its holders go on without it.
      }
      body = nullptr;  // what it captured goes before the thread counts as ended
      count_end();
    });
  } catch (const std::system_error& error) {
    count_end();
    return std::unexpected(IoError(io_error_kind_of_errno(error.code().value()), error.what()));
  }
}

IoResult<void> spawn_detached_thread(std::string_view name, std::move_only_function<void()> body) {
  auto thread = spawn_named_thread(name, std::move(body));
  if (!thread) return std::unexpected(std::move(thread.error()));
  thread->detach();
  return {};
}

bool wait_for_spawned_threads(std::chrono::steady_clock::duration at_most) {
  Running& r = running();
  std::unique_lock lock(r.mutex);
  return r.ended.wait_for(lock, at_most, [&] { return r.count == 0; });
}

}  // namespace notebook
