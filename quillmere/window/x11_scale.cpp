// The X11 desktop's scale, from the X resources of the display SDL connected to.
#include "quillmere/window/x11_scale.hpp"

#include <X11/Xlib.h>

#include <algorithm>
#include <charconv>

namespace quillmere::event_loop_detail {

float xft_scale(std::string_view resources) {
  while (!resources.empty()) {
    const std::size_t end = std::min(resources.find('\n'), resources.size());
    std::string_view line = resources.substr(0, end);
    resources.remove_prefix(std::min(end + 1, resources.size()));
    if (!line.starts_with("Xft.dpi:")) continue;
    line.remove_prefix(8);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    double dpi = 0;
    const auto [rest, failed] = std::from_chars(line.data(), line.data() + line.size(), dpi);
    (void)rest;
    if (failed != std::errc() || !(dpi > 0) || dpi > 96 * 16) return 1;
    return static_cast<float>(dpi / 96);
  }
  return 1;
}

float x11_desktop_scale() {
  // A connection of our own, read once: SDL keeps its own to itself.
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  const char* resources = XResourceManagerString(display);
  const float scale = xft_scale(resources != nullptr ? resources : "");
  XCloseDisplay(display);
  return scale;
}

}  // namespace quillmere::event_loop_detail
