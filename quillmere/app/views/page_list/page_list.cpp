// The page list panel.
//
// Index
//   the drag's steps (pure)
//   the panel declared: width, rows, the dragged row, what the rows reported
#include "quillmere/app/views/page_list/page_list.hpp"

#include "quillmere/app/services/jobs/prefetch.hpp"

#include <algorithm>
#include <cmath>

#include "quillmere/app/views/body/tab_row.hpp"
#include "quillmere/app/views/body/window_body.hpp"
#include "quillmere/app/commands/versions.hpp"
#include "quillmere/app/views/page_list/history_rows.hpp"
#include "quillmere/app/views/menus/ribbon.hpp"
#include "quillmere/app/views/navigation/navigation_menu.hpp"
#include "quillmere/app/commands/rename.hpp"
#include "quillmere/app/state/rename_openers.hpp"
#include "quillmere/app/services/unread/unread_marks.hpp"

namespace quillmere {

namespace page_list_detail {

constexpr float kSlotMiddle = kPageRowHeight / 2;
constexpr float kSettledWithin = 0.5f;
constexpr auto kEmptyAfter = std::chrono::milliseconds(80);

std::optional<std::size_t> index_of(const std::vector<onestore::PageListEntry>& pages, const onestore::ExGuid& page) {
  const auto at = std::ranges::find(pages, page, &onestore::PageListEntry::page);
  if (at == pages.end()) return std::nullopt;
  return static_cast<std::size_t>(at - pages.begin());
}

bool drag_in_progress(const PageDrag& drag) { return drag.phase != PageDragPhase::None; }

// A page dragged past the threshold and still following the pointer.
bool page_follows_pointer(const PageDrag& drag) {
  return drag_in_progress(drag) && drag.moved && !drag.cancelled && !drag.released;
}

// The tab under the pointer while a page follows it; the button is not asked about, so that the frame
// in which it comes up still finds the tab it came up over.
std::optional<std::size_t> tab_under_pointer(const AppState& state, ui::Id tab_strip) {
  if (!page_follows_pointer(state.page_drag) || !state.section_view || !state.library || !state.ui.pointer_present)
    return std::nullopt;
  const ShownLibrary& library = *state.library;
  const std::vector<std::size_t> row = tab_row_sections(library, shown_section_index(library));
  const ui::Point p = state.ui.pointer_position;
  for (std::size_t tab = 0; tab < row.size(); ++tab) {
    if (row[tab] == library.current) continue;
    const std::optional<ui::Rect> rect = ui::ui_last_rect(state.ui, ui::ui_tab_id(tab_strip, tab));
    if (rect && p.x >= rect->x0 && p.x < rect->x1 && p.y >= rect->y0 && p.y < rect->y1) return row[tab];
  }
  return std::nullopt;
}

// Whether the panel stays empty: a section of the notebook has been on its way for 80 ms or more, and
// the previous section's pages would be shown as if they were its.
bool waits_for_section(const AppState& state) {
  if (!state.library || !state.library->pending || *state.library->pending >= state.library->sections.size())
    return false;
  const std::optional<JobInstant> since = state.workers.pending_since;
  return since && JobClock::now() - *since >= kEmptyAfter;
}

// The rows' places, kept while they are declared.
struct RowPlaces {
  std::vector<float> tops;       // each entry's top with no drag, the dragged one included
  float list_position = 0;
  float stacked = 0;             // the heights of the rows declared so far
  std::optional<float> at_drop;  // `stacked` when the row at the drop index was reached
};

// What the rows show around them: the page shown, the marks of pages with versions or conflict
// copies, and the copies and stored versions of the pages they are listed for.
PageListView list_view(const AppState& state) {
  PageListView view;
  view.current = state.section_view->current_page;
  list_version_rows(state, view);
  list_conflict_rows(state, view);
  return view;
}

}  // namespace page_list_detail

std::size_t page_drop_index(const std::vector<float>& tops, std::size_t dragged, float dragged_top) {
  const float middle = dragged_top + page_list_detail::kSlotMiddle;
  std::size_t count = 0;
  for (std::size_t i = 0; i < tops.size(); ++i)
    if (i != dragged && tops[i] + page_list_detail::kSlotMiddle < middle) ++count;
  return count;
}

std::optional<onestore::PageEdit> dropped_page_placement(const std::vector<onestore::PageListEntry>& pages,
                                                         std::size_t from, std::size_t to) {
  if (from >= pages.size()) return std::nullopt;
  std::vector<const onestore::PageListEntry*> others;
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (i != from) others.push_back(&pages[i]);
  std::optional<onestore::ExGuid> anchor;
  if (to < others.size()) anchor = others[to]->page;
  std::vector<std::uint32_t> levels;
  levels.reserve(others.size());
  for (const onestore::PageListEntry* other : others) levels.push_back(other->level);
  const std::uint32_t level = drop_level(to > 0 ? DropPosition::BelowPage : DropPosition::Elsewhere,
                                        to > 0 ? std::min(to, others.size()) - 1 : 0,
                                        DropContext{pages[from].level, levels});
  auto placed = onestore::page_placement_near(pages[from].page, anchor, level);
  if (!placed) return std::nullopt;
  return *placed;
}

PageDragOutcome step_page_drag(PageDrag& drag, const std::vector<onestore::PageListEntry>& pages,
                               const std::vector<float>& tops, const PageDragInput& input) {
  using namespace page_list_detail;
  PageDragOutcome outcome;
  // The released row is back at rest: the drag is over.
  if (input.settled && drag_in_progress(drag) && drag.released) drag = PageDrag{};

  const bool held = input.held && input.held_rect;
  if (held && drag_in_progress(drag) && !drag.released) {
    if (input.button_down &&
        std::hypot(input.pointer.x - drag.press.x, input.pointer.y - drag.press.y) > kPageDragThreshold)
      drag.moved = true;
  } else if (held && !input.tab_drag) {
    const draw::Rectangle& r = *input.held_rect;
    drag = PageDrag{};
    drag.phase = input.button_down ? PageDragPhase::Tracking : PageDragPhase::None;
    drag.page = *input.held;
    drag.rect = r;
    drag.press = input.pointer;
    drag.grab = {input.pointer.x - r.x0, input.pointer.y - r.y0};
  } else if (!held && drag_in_progress(drag) && !drag.released) {
    drag.released = true;
    outcome.drop = drag.moved && !drag.cancelled;
  }

  if (drag_in_progress(drag)) {
    const std::optional<std::size_t> own = index_of(pages, drag.page);
    if (!own) {
      drag = PageDrag{};  // another program took the page out of the section
      outcome.drop = false;
      return outcome;
    }
    if (drag.cancelled) {
      drag.phase = PageDragPhase::Tracking;
    } else if (drag.moved && !drag.released && input.list_top) {
      drag.target = input.over_tab ? *own
                                   : page_drop_index(tops, *own, input.pointer.y - drag.grab.y - *input.list_top);
      drag.phase = PageDragPhase::TargetKnown;
    }
    if (outcome.drop) {
      const PageDragPhase phase = drag.phase;
      drag.phase = PageDragPhase::Tracking;  // the row glides back and the drag ends once it rests
      if (input.over_tab)
        outcome.section = input.over_tab;
      else if (phase == PageDragPhase::TargetKnown && drag.target != *own)
        outcome.reorder = drag.target;
    }
  }
  outcome.selects = !drag_in_progress(drag) || !drag.moved;
  return outcome;
}

std::optional<std::size_t> section_tab_at_pointer(const AppState& state, ui::Id tab_strip) {
  if (!state.ui.pressed) return std::nullopt;  // the primary button holds nothing
  return page_list_detail::tab_under_pointer(state, tab_strip);
}

bool cancel_page_drag(AppState& state) {
  if (!page_list_detail::page_follows_pointer(state.page_drag)) return false;
  state.page_drag.cancelled = true;
  request_redraw(state);
  return true;
}

PageRowColours page_row_colours(const ui::UiTheme& theme, const FramePalette& palette) {
  PageRowColours colours;
  colours.hover = {theme.text.r, theme.text.g, theme.text.b, 0.08f};
  colours.selection = ui::color_mix(palette.top, theme.background, 0.65f);
  colours.second = {0, 0, 0, 0};
  colours.text = theme.text;
  return colours;
}

ui::Id page_list_panel_id(ui::Id parent) { return ui::ui_id_with(parent, "panel"); }

std::optional<ui::Id> page_list_panel(AppState& state, const FramePalette& palette, const PageRowColours& colours,
                                      ui::Id tab_strip) {
  using namespace page_list_detail;
  if (!state.section_view) return std::nullopt;
  ui::UiContext& ui = state.ui;
  const ui::Id panel = page_list_panel_id(ui::ui_current_parent(ui));
  const bool open = state.page_list_shown && !state.full_page_view;
  const float width = ui::ui_animate_to(ui, panel, open ? kPageListWidth : 0);
  ui::NodeStyle style;
  style.width = ui::SizeSpec::fixed(width);
  style.height = ui::SizeSpec::fill(1);
  style.direction = ui::kDirectionColumn;
  style.flags = ui::node_flag::clip_children | ui::node_flag::scrollable;
  style.role = ui::access_role::ListBox;
  ui::ui_add_node(ui, panel, style);
  if (ui::AccessNode* node = ui::ui_node_access(ui, panel)) node->label = std::string("Pages");
  if (waits_for_section(state)) {
    ui::ui_pop(ui);
    return std::nullopt;
  }

  const std::vector<onestore::PageListEntry>& pages = state.section_view->pages;
  // Unread pages have their titles emphasised.
  const std::set<onestore::ExGuid> first_set, second_set = section_unread_pages(state);
  const float reserved = std::max(state.window_inset - 6, 0.0f);
  const float row_width = kPageListWidth - reserved;
  const PanelSide side = state.page_tabs_left ? PanelSide::Left : PanelSide::Right;
  PageDrag& drag = state.page_drag;

  // The drag to show, and the list's top edge it is measured from.
  const ui::Id top_marker = ui::ui_id_with(panel, "top");
  const std::optional<ui::Rect> marker = ui::ui_last_rect(ui, top_marker);
  const std::optional<std::size_t> dragged =
      drag_in_progress(drag) && drag.moved && marker ? index_of(pages, drag.page) : std::nullopt;
  const bool follows = page_follows_pointer(drag);
  const float follow_at = marker ? ui.pointer_position.y - drag.grab.y - marker->y0 : 0;

  ui::NodeStyle top;
  top.width = ui::SizeSpec::content();
  top.height = ui::SizeSpec::content();
  (void)ui::ui_leaf(ui, ui::IdKey::of("top"), top);

  const PageListView view = list_view(state);
  PageListEvents events;
  RowPlaces places;
  const std::size_t drop = dragged ? (drag.phase == PageDragPhase::TargetKnown ? drag.target : *dragged) : 0;
  std::size_t undragged = 0;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    places.tops.push_back(places.list_position);
    if (dragged && i == *dragged) {
      places.list_position += kPageRowHeight;
      continue;
    }
    if (dragged && undragged == drop) places.at_drop = places.stacked;
    float slide = 0;
    if (dragged)
      slide = ui::ui_animate_to(ui, ui::ui_id_pair_with(panel, "slide", onestore::ex_guid_text(pages[i].page)),
                                undragged >= drop ? kPageRowHeight : 0);
    const float height = page_list_entry(ui, palette, colours, view, first_set, second_set, side,
                                         page_rename_field(state, pages[i].page), row_width, pages[i], false, events,
                                         slide);
    places.list_position += height;
    places.stacked += height;
    ++undragged;
  }
  bool settled = true;
  if (dragged) {
    const float rest = places.at_drop.value_or(places.stacked);
    const ui::Id lift = ui::ui_id_pair_with(panel, "dragged", onestore::ex_guid_text(drag.page));
    const float at = follows ? ui::ui_snap_to(ui, lift, follow_at) : ui::ui_animate_to(ui, lift, rest);
    if (!follows) settled = std::abs(at - rest) < kSettledWithin;
    // The row keeps the page row's own identity, so the press it holds stays with it.
    (void)page_list_entry(ui, palette, colours, view, first_set, second_set, side, nullptr, row_width,
                          pages[*dragged], follows, events, at - places.stacked);
  }

  // What the rows reported.
  if (events.sub_row) open_sub_row(state, events.sub_row->first, events.sub_row->second.page);
  if (events.context && state.library && state.library->current < state.library->sections.size()) {
    const auto listed = std::ranges::find(pages, *events.context, &onestore::PageListEntry::page);
    open_context_menu(state,
                      NavigationTarget{TargetKind::Page, state.library->path,
                                       state.library->sections[state.library->current].path, *events.context,
                                       listed == pages.end() ? std::string() : listed->title},
                      ui.pointer_position);
  }
  if (events.rename_request) start_rename(state, rename_target::Page{*events.rename_request});
  if (events.rename) rename_page(state, *events.rename);
  PageDragInput input;
  input.held = events.held;
  if (events.held)
    if (const std::optional<ui::Rect> rect = ui::ui_last_rect(ui, page_row_id(panel, *events.held)))
      input.held_rect = draw::Rectangle{rect->x0, rect->y0, rect->x1, rect->y1};
  input.pointer = {ui.pointer_position.x, ui.pointer_position.y};
  input.button_down = ui.pressed.has_value();
  input.tab_drag = state.tab_drag && !state.tab_drag->finished;
  input.over_tab = tab_under_pointer(state, tab_strip);
  if (marker) input.list_top = marker->y0;
  input.settled = settled;
  const PageDragOutcome outcome = step_page_drag(drag, pages, places.tops, input);
  if (outcome.section) {
    state.outcomes.emplace_back(action::MovePageToSection{state.library->sections[*outcome.section].path, drag.page});
  } else if (outcome.reorder) {
    if (const std::optional<std::size_t> from = index_of(pages, drag.page))
      if (auto placement = dropped_page_placement(pages, *from, *outcome.reorder))
        state.outcomes.emplace_back(action::ReorderPages{{std::move(*placement)}});
  }
  if (outcome.selects && events.clicked) state.outcomes.emplace_back(action::GoToPage{*events.clicked});
  if (events.hovered) queue_page_prefetch(state, *events.hovered);
  if (outcome.section || outcome.reorder || events.clicked) request_redraw(state);
  // A released click ends at the next frame, which nothing else may ask for.
  if (drag_in_progress(drag) && drag.released) ui::ui_repaint_after(ui, std::chrono::milliseconds(16));
  ui::ui_pop(ui);
  if (!events.reveal) return std::nullopt;
  return page_row_id(panel, *events.reveal);
}

}  // namespace quillmere
