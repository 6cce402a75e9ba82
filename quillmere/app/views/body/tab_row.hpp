// The section tab row: the rail beside a collapsed sidebar, the frame corner, the recycle-bin header,
// the strip of section tabs, a filler, the tools (search, new page, page list) and the trailing space.
// A click switches sections; a drag reorders them, written through to the notebook after the frame; a
// right-click opens the tab's menu, whose "Delete" moves the section into the recycle bin.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/views/body/frame_palette.hpp"
#include "quillmere/app/state/ids.hpp"

namespace quillmere {

// What the tab strip reported this frame, as the drag reads it.
struct TabStripInput {
  std::optional<std::size_t> clicked;
  std::optional<std::size_t> held;  // under the pressed button
  std::optional<std::size_t> drop;  // where a dragged tab would land
  bool settled = true;
  std::optional<draw::Point> pointer;
  std::optional<draw::Rectangle> held_rect;  // the held tab's rectangle in the last frame
};
struct TabDragOutcome {
  std::optional<std::size_t> open;                         // a click to honour
  std::optional<std::pair<std::size_t, std::size_t>> move;  // pressed index, drop index
};
// One frame of the held tab: started, moving past 4 points, finished on release (a move unless it was
// cancelled or dropped on its own slot), cleared once the tabs settle.
TabDragOutcome step_tab_drag(std::optional<TabDragState>& drag, const TabStripInput& input);
// Escape while a tab is being dragged: the drag is cancelled and the key goes no further.
bool cancel_tab_drag(AppState& state);

// The width of the node holding the field for a name `text_width` wide.
float rename_holder_width(float text_width);

// "Back to the Notebook" from a section in the recycle bin: the first section outside it opens.
void go_back_from_recycle_bin(AppState& state);

// Widths of the row's spacers.
float rail_width(float sidebar_width, float window_inset, bool navigation_bar_right);
float corner_width(float window_inset);
float trail_width(float sidebar_width, bool navigation_bar_right, bool single_page, bool decorated);

// The strip of section tabs.
ui::Id section_strip_id();

// Declares the row's content inside "tab row"; the current tab's identity.
ui::Id build_tab_row(AppState& state, const FramePalette& palette, float sidebar_width, bool decorated);

}  // namespace quillmere
