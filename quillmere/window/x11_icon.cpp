#include "quillmere/window/x11_icon.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace quillmere {

std::vector<unsigned long> x11_icon_items(std::span<const draw::IconImage> images) {
  std::vector<unsigned long> items;
  for (const draw::IconImage& image : images) {
    const std::vector<std::uint8_t>& p = image.pixels;
    if (image.width == 0 || image.height == 0 || p.size() != std::size_t{4} * image.width * image.height) continue;
    items.push_back(image.width);
    items.push_back(image.height);
    // Xlib takes 32-bit items as longs, whatever a long's size.
    for (std::size_t at = 0; at < p.size(); at += 4)
      items.push_back(static_cast<unsigned long>(p[at + 3]) << 24 | static_cast<unsigned long>(p[at]) << 16 |
                      static_cast<unsigned long>(p[at + 1]) << 8 | p[at + 2]);
  }
  return items;
}

bool set_x11_window_icon(_XDisplay* display, unsigned long window, std::span<const draw::IconImage> images) {
  if (display == nullptr || window == 0) return false;
  const std::vector<unsigned long> items = x11_icon_items(images);
  if (items.empty()) return false;
  const Atom property = XInternAtom(display, "_NET_WM_ICON", False);
  if (property == None) return false;
  XChangeProperty(display, window, property, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(items.data()), static_cast<int>(items.size()));
  // A round trip, so another client reading the property next sees this one.
  XSync(display, False);
  return true;
}

}  // namespace quillmere
