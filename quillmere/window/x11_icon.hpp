// The X11 window's icon property. Apart from the other headers, so that Xlib's macros meet none of them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "draw/draw.hpp"

struct _XDisplay;

namespace quillmere {

// The _NET_WM_ICON items of the images, in order: each image's width and height, then its pixels as
// straight (not premultiplied) ARGB words, row by row. An image whose pixels do not fill it is left out.
[[nodiscard]] std::vector<unsigned long> x11_icon_items(std::span<const draw::IconImage> images);

// Replaces the window's icon property with every image, so that the window manager picks the size it
// draws. False when there is nothing to set or the server refused it.
[[nodiscard]] bool set_x11_window_icon(_XDisplay* display, unsigned long window,
                                       std::span<const draw::IconImage> images);

}  // namespace quillmere
