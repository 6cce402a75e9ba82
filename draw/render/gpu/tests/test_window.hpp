// Real windows for the surface tests: a virtual X screen (Xvfb) that the test program starts for itself
// on first use, on a display number the server picks (-displayfd), and stops at exit (or, should the
// program die first, the server is killed with it); and windows on it made with SDL, handed to the GPU
// layer by their native handles alone, as the application's are.
//
// A missing Xvfb is a failure that says so, never a skip: these tests are the only ones that draw into
// a window.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "draw/render/gpu/gpu.hpp"
#include "draw/render/gpu/tests/png_file.hpp"
#include "draw/render/gpu/tests/virtual_screen.hpp"

struct SDL_Window;

namespace draw::testing {

class TestWindow {
 public:
  // A shown window of that size on the virtual screen, with SDL's video on it.
  [[nodiscard]] static std::expected<TestWindow, std::string> open(std::uint32_t width, std::uint32_t height);
  TestWindow(TestWindow&& other) noexcept;
  TestWindow& operator=(TestWindow&&) = delete;
  ~TestWindow();

  gpu::NativeWindow native() const;
  // Resizes it and waits until the server has the new size.
  void resize(std::uint32_t width, std::uint32_t height);
  // What the X server shows in the window now (alpha 255), rows top to bottom.
  Image shown() const;

 private:
  explicit TestWindow(SDL_Window* window) : window_(window) {}
  SDL_Window* window_ = nullptr;
};

}  // namespace draw::testing
