// The SMB client's runtime: the worker thread, the runtime mark and blocking with a deadline.
#include "notebook/smb/runtime.hpp"

#include <asio/post.hpp>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <limits>
#include <system_error>

namespace notebook::smb {
namespace {
thread_local bool t_inside_runtime = false;

struct RuntimeMark {
  bool saved = t_inside_runtime;
  RuntimeMark() { t_inside_runtime = true; }
  ~RuntimeMark() { t_inside_runtime = saved; }
};
}  // namespace

bool inside_runtime() { return t_inside_runtime; }

Deadline deadline_after(Timeout timeout) {
  using namespace std::chrono;
  auto now = Clock::now();
  auto room = duration_cast<seconds>(Clock::time_point::max() - now).count() - 1;
  if (room <= 0 || timeout.seconds >= static_cast<std::uint64_t>(room)) return std::nullopt;
  return now + seconds(static_cast<std::int64_t>(timeout.seconds)) + nanoseconds(timeout.nanoseconds);
}

Runtime::Runtime(bool threaded) : io_(1), threaded_(threaded) {}

IoResult<std::unique_ptr<Runtime>> Runtime::threaded() {
  std::unique_ptr<Runtime> runtime(new Runtime(true));
  runtime->guard_.emplace(runtime->io_.get_executor());
  try {
    runtime->thread_ = std::thread([io = &runtime->io_] {
      RuntimeMark mark;
      io->run();
    });
  } catch (const std::system_error& e) {
    runtime->guard_.reset();
    return io_fail(IoErrorKind::Other, std::string("The runtime's thread could not start: ") + e.what());
  }
  return runtime;
}

IoResult<std::unique_ptr<Runtime>> Runtime::current_thread() {
  return std::unique_ptr<Runtime>(new Runtime(false));
}

void Runtime::on_shutdown(std::function<void()> hook) {
  std::lock_guard lock(hooks_mutex_);
  hooks_.push_back(std::move(hook));
}

Runtime::~Runtime() {
  std::vector<std::function<void()>> hooks;
  {
    std::lock_guard lock(hooks_mutex_);
    hooks.swap(hooks_);
  }
  for (auto& hook : hooks) asio::post(io_, std::move(hook));
  if (threaded_) {
    guard_.reset();
    if (thread_.joinable()) {
      if (thread_.get_id() == std::this_thread::get_id()) {
        // Dropped by its own work: the thread ends when that work returns.
        thread_.detach();
      } else {
        thread_.join();
      }
    }
  } else {
    RuntimeMark mark;
    io_.restart();
    io_.run();
  }
}

void Signal::raise() {
  state_.store(1, std::memory_order_seq_cst);
  if (waiters_.load(std::memory_order_seq_cst) != 0) {
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&state_), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
  }
}

bool Signal::wait_until(Deadline deadline) {
  timespec until{};
  if (deadline) {
    // The steady clock is the monotonic one, which the futex's absolute time-out is measured on.
    auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline->time_since_epoch()).count();
    until.tv_sec = static_cast<time_t>(since / 1000000000);
    until.tv_nsec = static_cast<long>(since % 1000000000);
  }
  while (!raised()) {
    // Counted before the futex checks the word, so a raise either sees this waiter or is seen by it.
    waiters_.fetch_add(1, std::memory_order_seq_cst);
    long r = ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&state_), FUTEX_WAIT_BITSET_PRIVATE, 0,
                       deadline ? &until : nullptr, nullptr, FUTEX_BITSET_MATCH_ANY);
    int error = r == -1 ? errno : 0;
    waiters_.fetch_sub(1, std::memory_order_seq_cst);
    if (error == ETIMEDOUT) return raised();
  }
  return true;
}

bool Runtime::wait(Signal& signal, Deadline deadline) {
  if (threaded_) return signal.wait_until(deadline);
  RuntimeMark mark;
  while (!signal.raised()) {
    if (io_.stopped()) io_.restart();
    std::size_t ran = 0;
    if (deadline) {
      if (Clock::now() >= *deadline) return signal.raised();
      ran = io_.run_one_until(*deadline);
    } else {
      ran = io_.run_one();
    }
    // Out of work without the signal: whatever raises it runs on another thread.
    if (ran == 0 && !signal.raised()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace notebook::smb
