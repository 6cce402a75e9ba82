// The window's icon as the window system takes it: on X11 through the window's own icon property, and
// on Wayland through the compositor's toplevel-icon protocol ("xdg_toplevel_icon_manager_v1", version
// 1), where a compositor offers it. That protocol is newer than the system's protocol files, so this
// layer binds it itself: its two interfaces are written out below from the protocol's description.
//
// Wayland icon buffer: for each size S, S × S pixels of one 32-bit little-endian word each,
// alpha × 2^24 + (red × alpha / 255) × 2^16 + (green × alpha / 255) × 2^8 + (blue × alpha / 255) with
// integer division (premultiplied ARGB8888, so the bytes in memory are blue, green, red, alpha); rows
// follow each other without padding (stride 4 × S), the sizes one after another in one shared-memory
// pool.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "draw/draw.hpp"

struct wl_display;
struct xdg_toplevel;

namespace quillmere {

// Icons are square pictures of straight (not premultiplied) RGBA pixels.
using IconImage = draw::IconImage;

// One pixel as the Wayland icon buffer holds it.
[[nodiscard]] std::uint32_t toplevel_icon_word(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                               std::uint8_t alpha);
// The pool's bytes: every image's pixels converted, in the order given.
[[nodiscard]] std::vector<std::uint8_t> toplevel_icon_buffer(std::span<const IconImage> images);

// Hands the images to the compositor as the toplevel's icon, over an event queue of its own on the
// window's connection, and waits for one roundtrip. False, with nothing sent to the toplevel, when the
// compositor lacks the protocol or any step fails.
[[nodiscard]] bool set_wayland_toplevel_icon(wl_display* display, xdg_toplevel* toplevel,
                                             std::span<const IconImage> images);

}  // namespace quillmere
