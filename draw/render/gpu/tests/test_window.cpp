// Starting the tests' own Xvfb and making SDL windows on it.
#include "draw/render/gpu/tests/test_window.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>

// SDL's video starts D-Bus, whose library keeps a buffer it never frees; the leak check of the sanitizer
// build is told so here, where the library comes in.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace draw::testing {

namespace test_window_detail {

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

// The server and SDL's video, stopped when the program ends.
struct Screen {
  Screen() = default;
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  pid_t pid = -1;
  std::string display;
  std::string runtime_folder;
  std::string failure;
  bool video = false;

  ~Screen() {
    if (video) SDL_Quit();
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
    std::error_code ignored;
    if (!runtime_folder.empty()) std::filesystem::remove_all(runtime_folder, ignored);
  }
};

// Starts Xvfb with its display number written to a pipe of ours, and reads the number.
void start(Screen& screen) {
  if (!on_path("Xvfb")) {
    screen.failure = "Xvfb is not installed (scripts/install-deps installs xvfb); the window tests need it";
    return;
  }
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
    screen.failure = "no pipe for Xvfb's display number";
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
    screen.failure = "Xvfb could not be started";
    return;
  }
  screen.pid = pid;
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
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
    screen.failure = "Xvfb did not report its display number";
    return;
  }
  screen.display = ":" + number.substr(0, number.find('\n'));
}

Screen& screen() {
  static Screen made;
  static const bool started = (start(made), true);
  (void)started;  // started once, whatever came of it
  return made;
}

// SDL's video on the virtual screen, through X11 only, with a runtime folder of its own so nothing looks
// for another session's.
std::optional<std::string> start_video(Screen& s) {
  if (s.video) return std::nullopt;
  ::setenv("DISPLAY", s.display.c_str(), 1);
  ::setenv("SDL_VIDEODRIVER", "x11", 1);
  ::unsetenv("WAYLAND_DISPLAY");
  std::string folder = (std::filesystem::temp_directory_path() / "quillmere-window-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return "no runtime folder";
  s.runtime_folder = folder;
  ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return std::string("SDL has no video: ") + SDL_GetError();
  s.video = true;
  if (std::string(SDL_GetCurrentVideoDriver()) != "x11") return "SDL did not take the X11 driver";
  return std::nullopt;
}

SDL_SysWMinfo window_info(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) std::abort();
  return info;
}

}  // namespace test_window_detail

std::expected<std::string, std::string> virtual_screen() {
  auto& s = test_window_detail::screen();
  if (!s.failure.empty()) return std::unexpected(s.failure);
  return s.display;
}

std::expected<TestWindow, std::string> TestWindow::open(std::uint32_t width, std::uint32_t height) {
  auto display = virtual_screen();
  if (!display) return std::unexpected(display.error());
  if (auto failed = test_window_detail::start_video(test_window_detail::screen())) return std::unexpected(*failed);
  SDL_Window* window = SDL_CreateWindow("Quillmere window test", 0, 0, static_cast<int>(width),
                                        static_cast<int>(height), SDL_WINDOW_SHOWN);
  if (window == nullptr) return std::unexpected(std::string("no window: ") + SDL_GetError());
  XSync(test_window_detail::window_info(window).info.x11.display, False);
  return TestWindow(window);
}

TestWindow::TestWindow(TestWindow&& other) noexcept : window_(other.window_) { other.window_ = nullptr; }

TestWindow::~TestWindow() {
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

gpu::NativeWindow TestWindow::native() const {
  const SDL_SysWMinfo info = test_window_detail::window_info(window_);
  return gpu::X11Window{.display = info.info.x11.display, .window = info.info.x11.window};
}

void TestWindow::resize(std::uint32_t width, std::uint32_t height) {
  SDL_SetWindowSize(window_, static_cast<int>(width), static_cast<int>(height));
  const SDL_SysWMinfo info = test_window_detail::window_info(window_);
  XSync(info.info.x11.display, False);
}

Image TestWindow::shown() const {
  const SDL_SysWMinfo info = test_window_detail::window_info(window_);
  Display* display = info.info.x11.display;
  XWindowAttributes attributes;
  XGetWindowAttributes(display, info.info.x11.window, &attributes);
  Image image{static_cast<std::uint32_t>(attributes.width), static_cast<std::uint32_t>(attributes.height), {}};
  XImage* shot = XGetImage(display, info.info.x11.window, 0, 0, image.width, image.height, AllPlanes, ZPixmap);
  if (shot == nullptr) return {};
  image.rgba.reserve(std::size_t{image.width} * image.height * 4);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const unsigned long p = XGetPixel(shot, static_cast<int>(x), static_cast<int>(y));
      image.rgba.push_back(static_cast<std::uint8_t>((p & shot->red_mask) >> __builtin_ctzl(shot->red_mask)));
      image.rgba.push_back(static_cast<std::uint8_t>((p & shot->green_mask) >> __builtin_ctzl(shot->green_mask)));
      image.rgba.push_back(static_cast<std::uint8_t>((p & shot->blue_mask) >> __builtin_ctzl(shot->blue_mask)));
      image.rgba.push_back(255);
    }
  }
  XDestroyImage(shot);
  return image;
}

}  // namespace draw::testing
