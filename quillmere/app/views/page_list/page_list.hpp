// The page list panel beside the page: the open section's pages, one row each, in list order. It slides
// in and out with the page-list switch, opens a clicked page, reorders pages by dragging a row up or down
// (the rows below the drop place open a 29-point gap) and moves a page into another section when its row
// is dropped on that section's tab. Nothing is changed while the panel is declared: what the user asked
// for is queued and run after the frame.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/views/body/frame_palette.hpp"
#include "quillmere/app/views/page/page_rows.hpp"

namespace quillmere {

inline constexpr float kPageListWidth = 240;
inline constexpr float kPageDragThreshold = 4;  // points the pointer travels before a press is a drag

// Declares the panel (nothing when no section is open) and gives the row the body should keep in view:
// the current page's, or the one being renamed.
std::optional<ui::Id> page_list_panel(AppState& state, const FramePalette& palette, const PageRowColours& colours,
                                      ui::Id tab_strip);

// The library's index of the section whose tab the dragged page is over, while a page is dragged with the
// button held; never the current section.
std::optional<std::size_t> section_tab_at_pointer(const AppState& state, ui::Id tab_strip);

// Escape while a page row is dragged: the drag is cancelled and the key goes no further.
bool cancel_page_drag(AppState& state);

// The row colours of the frame's palette over the theme.
PageRowColours page_row_colours(const ui::UiTheme& theme, const FramePalette& palette);

ui::Id page_list_panel_id(ui::Id parent);

// --- The drag's steps, apart from the toolkit ---

// What one frame of the panel saw, for the held row's drag.
struct PageDragInput {
  std::optional<onestore::ExGuid> held;    // a row under the held button with its last rectangle
  std::optional<draw::Rectangle> held_rect;
  draw::Point pointer;
  bool button_down = false;
  bool tab_drag = false;               // a section tab is being dragged and is not released
  std::optional<std::size_t> over_tab;  // another section's tab under the dragged page
  std::optional<float> list_top;        // the top of the list in the frame before
  bool settled = true;                  // the released row is at rest
};

// What the frame's step asks for.
struct PageDragOutcome {
  bool drop = false;                     // the button came up after moving, not cancelled
  std::optional<std::size_t> section;    // dropped on this section's tab (the library's index)
  std::optional<std::size_t> reorder;    // dropped at this index of the other pages, not its own
  bool selects = true;                   // a click on a row may open its page
};

// The number of rows, the dragged one left out, whose 29-point slot middle lies strictly above the
// dragged row's middle; `tops` holds every entry's top, the dragged one's too.
std::size_t page_drop_index(const std::vector<float>& tops, std::size_t dragged, float dragged_top);

// One frame of the drag: settling, the press followed, the drop index worked out, the drop.
PageDragOutcome step_page_drag(PageDrag& drag, const std::vector<onestore::PageListEntry>& pages,
                               const std::vector<float>& tops, const PageDragInput& input);

// Where the page at `from` goes when dropped at `to` among the other pages: before the page at `to`
// (at the end past them), at its own level but at most one deeper than the page above it, and level 1
// at the top. None when the store refuses the placement.
std::optional<onestore::PageEdit> dropped_page_placement(const std::vector<onestore::PageListEntry>& pages,
                                                         std::size_t from, std::size_t to);

}  // namespace quillmere
