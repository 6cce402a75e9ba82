// The application's icon: one 512 × 512 8-bit RGBA PNG carried whole inside the program (drawn by
// scripts/draw-app-icon), from which every size the desktop asks for is scaled with the Lanczos-3
// filter. The menu entry installs it as files; the window hands it to the window system.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "draw/draw.hpp"

namespace quillmere {

// The sizes the menu entry installs, smallest first; the last is the built-in picture's own.
inline constexpr std::array<std::uint32_t, 8> kAppIconSizes{16, 24, 32, 48, 64, 128, 256, 512};
// The size of the icon the window is created with.
inline constexpr std::uint32_t kWindowIconSize = 128;
// The sizes offered to the window system once the window exists, smallest first.
inline constexpr std::array<std::uint32_t, 7> kWindowIconSizes{16, 24, 32, 48, 64, 128, 256};

// The built-in PNG's bytes.
[[nodiscard]] std::span<const std::uint8_t> app_icon_png();
// The built-in picture decoded: straight (not premultiplied) RGBA. It always decodes: a failure ends the program ("The icon is a PNG", or
// "The icon fits in memory" when its pixels do not).
[[nodiscard]] draw::IconImage decode_app_icon();
// The icon at `size` × `size` pixels (the picture itself at its own size).
[[nodiscard]] draw::IconImage scaled_app_icon(const draw::IconImage& icon, std::uint32_t size);
// The icon at each of kWindowIconSizes, in that order, four bytes a pixel.
[[nodiscard]] std::vector<draw::IconImage> window_icon_images(const draw::IconImage& icon);

}  // namespace quillmere
