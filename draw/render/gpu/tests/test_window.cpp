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

namespace draw::testing {

namespace test_window_detail {

// SDL's video on the virtual screen, through X11 only, with a runtime folder of its own so nothing looks
// for another session's.
// SDL's video and its runtime folder, stopped before the screen goes (made after it, so released first).
struct Video {
  Video() = default;
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;
  ~Video() {
    if (started) SDL_Quit();
    std::error_code ignored;
    if (!runtime_folder.empty()) std::filesystem::remove_all(runtime_folder, ignored);
  }
  std::string runtime_folder;
  bool started = false;
};

std::optional<std::string> start_video(const std::string& display) {
  static Video s;
  if (s.started) return std::nullopt;
  ::setenv("DISPLAY", display.c_str(), 1);
  ::setenv("SDL_VIDEODRIVER", "x11", 1);
  ::unsetenv("WAYLAND_DISPLAY");
  std::string folder = (std::filesystem::temp_directory_path() / "quillmere-window-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return "no runtime folder";
  s.runtime_folder = folder;
  ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return std::string("SDL has no video: ") + SDL_GetError();
  s.started = true;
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

std::expected<TestWindow, std::string> TestWindow::open(std::uint32_t width, std::uint32_t height) {
  auto display = virtual_screen();
  if (!display) return std::unexpected(display.error());
  if (auto failed = test_window_detail::start_video(*display)) return std::unexpected(*failed);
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
