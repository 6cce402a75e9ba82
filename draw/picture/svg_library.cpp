#include "draw/picture/svg_library.hpp"

#include <dlfcn.h>

#include <thread>

namespace draw {

namespace {

constexpr const char* kSvgLibrary = "librsvg-2.so.2";

// Opened once and never closed: the GObject types it registers live to the end.
void* svg_library() {
  static void* const library = ::dlopen(kSvgLibrary, RTLD_NOW | RTLD_LOCAL);
  return library;
}

}  // namespace

void* svg_entry(const char* name) {
  void* library = svg_library();
  return library != nullptr ? ::dlsym(library, name) : nullptr;
}

void preload_svg_library() {
  std::thread([] { (void)svg_library(); }).detach();
}

}  // namespace draw
