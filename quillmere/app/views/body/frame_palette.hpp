// The colours the window body hands to every region of the frame (ribbon, sidebar, task pane, side
// panels, tab row), built each frame from the accent of the shown section and animated, so that a theme
// or section change glides rather than jumps.
#pragma once

#include "draw/model/icon_palette.hpp"
#include "ui/ui.hpp"

namespace quillmere {

struct FramePalette {
  // The theme palette of the accent, in its order.
  ui::Rgba top{};
  ui::Rgba bottom{};
  ui::Rgba tab{};
  ui::Rgba edge{};
  ui::Rgba accent{};
  // The icon colours contrasting with the accent (the theme's contrast-hue rule).
  draw::IconPalette contrast{};
  // The toolbar strip: the active or inactive title-bar colour.
  ui::Rgba strip{};
};

}  // namespace quillmere
