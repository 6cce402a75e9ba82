// The tab strip: one row of slanted tabs in their own colours that scrolls sideways when they do not
// fit. It keeps the selected tab in view, scrolls by the wheel, raises the selected tab and blends it
// into the page below, and reorders by dragging: while the caller drags a tab the strip moves it with
// the pointer, slides the others aside, scrolls by itself near the edges and reports where the tab
// would land; after the drop the tab glides into its slot and the strip says when it has arrived.
// What clicks, presses and drops mean is the caller's.
//
// Slide and raise animations are keyed by the tab's title, so a renamed tab jumps to its slot.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "ui/lib/context.hpp"

namespace ui {

struct TabSpec {
  std::string_view text;
  Rgba color;  // only its hue is read
  bool bold = false;
};

enum class TabDragKind : std::uint32_t { Dropping = 0, Dragging = 1, Idle = 2 };

struct TabDrag {
  TabDragKind kind = TabDragKind::Idle;
  float x = 0;            // while dragging: the tab's left edge, 0 at the strip's visible left edge
  std::size_t index = 0;  // a valid tab whenever the kind is not Idle
};

struct TabStripResponse {
  std::optional<std::size_t> select;                             // another tab was clicked
  std::optional<std::pair<std::size_t, Point>> context_menu;     // a secondary press on a tab
  std::optional<std::size_t> pressed;                            // held by the primary button
  std::optional<std::size_t> double_click;
  std::optional<std::size_t> drop_index;                         // while dragging: where it would land
  Id selected_id = 0;
  bool settled = true;  // false while a dropped tab is 0.5 points or more from its slot
};

// `page_colors`: the first is what the selected tab's fill turns into, the fourth its border's.
TabStripResponse ui_tab_strip(UiContext& ctx, Id id, std::span<const TabSpec> tabs, std::size_t selected,
                              std::optional<std::size_t> highlight, const TabDrag& drag, float height,
                              const std::array<Rgba, 4>& page_colors, Rgba background);

Id ui_tab_id(Id strip, std::size_t index);

// The slant of tabs in a strip `height` high: (height − 2) / 2.
inline float tab_slant(float height) { return (height - 2) / 2; }
// A tab's width for a title `text_width` wide.
inline float tab_width(float text_width, float height) { return text_width + 10 + 4 + tab_slant(height); }

}  // namespace ui
