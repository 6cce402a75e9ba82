// Starting the virtual X screen of a test or benchmark program.
#include "draw/render/gpu/tests/virtual_screen.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

// The programs on the screen start SDL's video, which starts D-Bus, whose library keeps a buffer it never
// frees; the leak check of the sanitizer build is told so here, where every such program comes in.
// D-Bus, and GStreamer (played and recorded through by the application's tests), keep what they
// allocate for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libgstreamer-1.0.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:/gstreamer-1.0/\n";
}
// The software GL driver's dynamic thread-local blocks sometimes sit where the sanitizer runtime guesses
// at a header of an old C library and reads a size from it; the leak check then crashes at exit. Its
// blocks are left out of the leak check's roots instead (the driver's own, not ours).
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

namespace draw::testing {

namespace virtual_screen_detail {

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::string folder(rest.substr(0, colon));
    if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
  }
  return false;
}

// Starts Xvfb with its display number written to a pipe of ours, and reads the number.
void start(OwnScreen& screen) {
  if (!on_path("Xvfb")) {
    screen.failure_ = "Xvfb is not installed (scripts/install-deps installs xvfb); the window tests need it";
    return;
  }
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
    screen.failure_ = "no pipe for Xvfb's display number";
    return;
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The server goes with the test program, however that ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    ::dup2(pipe_ends[1], 3);  // without close-on-exec
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 1);
    ::dup2(quiet, 2);
    ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp", nullptr);
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  if (pid < 0) {
    ::close(pipe_ends[0]);
    screen.failure_ = "Xvfb could not be started";
    return;
  }
  screen.pid_ = pid;
  std::string number;
  // A loaded machine (parallel builds, other servers starting) can keep Xvfb from its socket for a while.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd wait{.fd = pipe_ends[0], .events = POLLIN, .revents = 0};
    if (::poll(&wait, 1, 100) <= 0) continue;
    char bytes[16];
    const ssize_t got = ::read(pipe_ends[0], bytes, sizeof bytes);
    if (got <= 0) break;
    number.append(bytes, static_cast<std::size_t>(got));
  }
  ::close(pipe_ends[0]);
  if (number.find('\n') == std::string::npos) {
    screen.failure_ = "Xvfb did not report its display number";
    return;
  }
  screen.display_ = ":" + number.substr(0, number.find('\n'));
}

// A server that ended before naming its display (two starting at once can race for one) is started
// again, a few times.
void start_with_retries(OwnScreen& made) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt > 0) {
      made.stop();
      made.failure_.clear();
    }
    start(made);
    if (made.failure_.empty() || !on_path("Xvfb")) break;
  }
}

OwnScreen& screen() {
  static OwnScreen made;
  static const bool started = [] {
    start_with_retries(made);
    return true;
  }();
  (void)started;  // started once, whatever came of it
  return made;
}

}  // namespace virtual_screen_detail

std::expected<std::string, std::string> virtual_screen() {
  auto& s = virtual_screen_detail::screen();
  if (!s.failure_.empty()) return std::unexpected(s.failure_);
  return s.display_;
}

namespace virtual_screen_detail {

void end_server(pid_t& pid, int signal) {
  if (pid > 0) {
    ::kill(pid, signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  pid = -1;
}

}  // namespace virtual_screen_detail

void OwnScreen::kill() { virtual_screen_detail::end_server(pid_, SIGKILL); }
void OwnScreen::stop() { virtual_screen_detail::end_server(pid_, SIGTERM); }

std::expected<std::unique_ptr<OwnScreen>, std::string> own_virtual_screen() {
  auto made = std::make_unique<OwnScreen>();
  virtual_screen_detail::start_with_retries(*made);
  if (!made->failure_.empty()) return std::unexpected(made->failure_);
  return made;
}

}  // namespace draw::testing
