// The held page row of the page list, from the press until the released row has glided back to rest.
// It lives in the application state because the panel keeps nothing of its own between frames; Escape
// (window input) cancels it and the tab row reads it to light the tab a page would be dropped on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "draw/model/geometry.hpp"
#include "onestore/onestore.hpp"

namespace quillmere {

enum class PageDragPhase : std::uint8_t {
  None,
  Tracking,     // the press is followed; no drop position yet
  TargetKnown,  // `target` holds where the row would land
};

struct PageDrag {
  PageDragPhase phase = PageDragPhase::None;
  std::size_t target = 0;  // an index into the page list counted without the dragged page
  onestore::ExGuid page;   // the page pressed
  draw::Rectangle rect;    // its row as laid out in the frame before the press
  draw::Point press;       // the pointer at the press
  draw::Point grab;        // the pointer less the row's top-left corner at the press
  bool moved = false;      // the pointer has been more than 4 points from `press` with the button held
  bool cancelled = false;  // Escape while moving: the release drops nothing
  bool released = false;   // the button came up after the press
  friend bool operator==(const PageDrag&, const PageDrag&) = default;
};

}  // namespace quillmere
