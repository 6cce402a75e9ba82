// The floor under the program's start-up: the least an SDL2 program does to show one frame with
// OpenGL ES through EGL (a 1180 × 760 window, a context, one cleared frame presented) and end. It prints
// nothing and exits 0 when the frame was shown; the start-up benchmark runs it beside the program.
//
// GL entry points are taken from SDL's loader rather than linked, so no GL library is picked before
// SDL has made its EGL context.
#include <SDL2/SDL.h>

#include <cstdio>

namespace {

using ClearColor = void (*)(float, float, float, float);
using Clear = void (*)(unsigned int);
constexpr unsigned int kColorBufferBit = 0x00004000;  // GL_COLOR_BUFFER_BIT

int fail(const char* step) {
  std::fprintf(stderr, "startup_baseline: %s: %s\n", step, SDL_GetError());
  SDL_Quit();
  return 1;
}

}  // namespace

int main() {
  // Without it SDL makes the ES context through GLX.
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return fail("SDL_Init");
  // SDL falls back to its invisible offscreen driver when there is no display; that is no baseline.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || (SDL_strcmp(driver, "x11") != 0 && SDL_strcmp(driver, "wayland") != 0)) {
    SDL_SetError("video driver %s is neither x11 nor wayland", driver == nullptr ? "(none)" : driver);
    return fail("SDL_Init");
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_Window* window = SDL_CreateWindow("Quillmere start-up baseline", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        1180, 760, SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN);
  if (window == nullptr) return fail("SDL_CreateWindow");
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context == nullptr) return fail("SDL_GL_CreateContext");
  auto clear_color = reinterpret_cast<ClearColor>(SDL_GL_GetProcAddress("glClearColor"));
  auto clear = reinterpret_cast<Clear>(SDL_GL_GetProcAddress("glClear"));
  if (clear_color == nullptr || clear == nullptr) return fail("SDL_GL_GetProcAddress");
  SDL_GL_SetSwapInterval(0);
  clear_color(1.0f, 1.0f, 1.0f, 1.0f);
  clear(kColorBufferBit);
  SDL_GL_SwapWindow(window);
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
