#include "quillmere/app/views/body/tab_row.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "draw/render/icon/builtin_icons.hpp"
#include "quillmere/app/views/body/window_body.hpp"
#include "quillmere/app/services/library/open_sections.hpp"
#include "quillmere/app/views/menus/command_controls.hpp"
#include "quillmere/app/views/shell/menu_rows.hpp"
#include "quillmere/app/state/section_colour.hpp"
#include "quillmere/app/views/navigation/navigation_menu.hpp"
#include "quillmere/app/views/page/page_area.hpp"
#include "quillmere/app/views/page_list/page_list.hpp"
#include "quillmere/app/views/search/search_pane.hpp"
#include "quillmere/app/views/sidebar/sidebar.hpp"
#include "quillmere/app/state/rename_openers.hpp"
#include "quillmere/app/services/window_title.hpp"

namespace quillmere {

namespace tab_row_detail {

constexpr float kSidebarWidth = 220;
constexpr float kTabHeight = 28;
constexpr float kDragThreshold = 4;
constexpr float kRenameFieldHeight = 24;  // the rename field's own height

ui::NodeStyle spacer(float width) {
  ui::NodeStyle style;
  style.width = ui::SizeSpec::fixed(std::max(width, 0.0f));
  style.height = ui::SizeSpec::fill(1);
  return style;
}

// The tab of the library's section `index` in `row` (the library's index of each tab), if it has one.
std::optional<std::size_t> tab_of(const std::vector<std::size_t>& row, std::size_t index) {
  const auto at = std::ranges::find(row, index);
  if (at == row.end()) return std::nullopt;
  return static_cast<std::size_t>(at - row.begin());
}

// The indicator the strip draws the held tab by.
ui::TabDrag strip_drag(const AppState& state, ui::Id strip) {
  if (!state.tab_drag || !state.tab_drag->moving) return {};
  const TabDragState& drag = *state.tab_drag;
  const bool following = !drag.cancelled && !drag.finished;
  const float left = ui::ui_last_rect(state.ui, strip).value_or(ui::Rect{}).x0;
  return {following ? ui::TabDragKind::Dragging : ui::TabDragKind::Dropping,
          state.ui.pointer_position.x - drag.grab.x - left, drag.index};
}

void recycle_header(AppState& state, const FramePalette& palette) {
  ui::UiContext& ui = state.ui;
  const bool back = body_icon_button(ui, "recycle back", draw::icons::kBackArrow, false, palette).clicked;
  if (ui::AccessNode* node = ui::ui_node_access(ui, ui::ui_id(ui, "recycle back")))
    node->label = std::string("Back to the Notebook");
  if (back) go_back_from_recycle_bin(state);
  const std::string name = section_display_name(state.library->path);
  const std::string heading = "Recycle Bin for \xE2\x80\x9C" + name + "\xE2\x80\x9D";
  ui::NodeStyle style;
  style.text = heading;
  style.width = ui::SizeSpec::content();
  style.height = ui::SizeSpec::fill(1);
  style.padding = {6, 6};
  style.text_color = palette_icon_colour(palette, ui.theme.strong_text);
  (void)ui::ui_leaf(ui, ui::IdKey::of("recycle heading"), style);
}

// The rename field over its tab, 7 points in and 3 down, while the tab was laid out last frame.
void rename_over_tab(AppState& state, const FramePalette& palette, ui::Id strip, const std::vector<std::size_t>& tabs) {
  ui::UiContext& ui = state.ui;
  SectionRename& rename = *state.section_rename;
  const std::optional<std::size_t> at = section_index(*state.library, rename.section);
  const std::optional<std::size_t> tab_at = at ? tab_of(tabs, *at) : std::nullopt;
  if (!tab_at) {
    state.section_rename.reset();  // another notebook is shown now, or the other side of its recycle bin
    return;
  }
  const std::optional<ui::Rect> tab = ui::ui_last_rect(ui, ui::ui_tab_id(strip, *tab_at));
  const std::optional<ui::Rect> row = ui::ui_last_rect(ui, tab_row_id());
  if (!tab || !row) return;
  ui::NodeStyle holder;
  holder.width = ui::SizeSpec::fixed(rename_holder_width(ui::ui_text_width(ui, rename.field.text).width));
  holder.height = ui::SizeSpec::fit_children();
  holder.flags = ui::node_flag::overlay;
  // 3 points down, but no lower than leaves the field whole inside the row, which clips.
  holder.overlay_offset = {tab->x0 + 7 - row->x0,
                           std::max(std::min(tab->y0 + 3, row->y1 - kRenameFieldHeight) - row->y0, 0.0f)};
  const ui::Id id = ui::ui_id(ui, "rename");
  ui::ui_add_node(ui, id, holder);
  const std::uint8_t ended = rename_field(ui, palette, rename.field, tab->x1 - tab->x0 - 6);
  ui::ui_pop(ui);
  if (rename.problem)
    if (const std::optional<ui::Rect> field = ui::ui_last_rect(ui, rename_field_id()))
      ui::ui_note(ui, *field, "Couldn't rename the section", *rename.problem);
  if (ended != kRenameEditing) rename_page(state, ended == kRenameCommitted);
}

// With `full` unset only the search box: a search under way outlives the frames of a section switch.
void tools(AppState& state, const FramePalette& palette, bool full) {
  ui::UiContext& ui = state.ui;
  ui::NodeStyle row;
  row.width = ui::SizeSpec::fit_children();
  row.height = ui::SizeSpec::fill(1);
  row.padding = {0, 3};
  row.gap = 2;
  ui::ui_add_node(ui, ui::ui_id(ui, "tools"), row);
  // The search box goes first: its button, or the find bar while the page is searched.
  if (auto searched = build_search_pane(state, palette); !searched) tell_failure_once(state, "Search failed", searched.error());
  if (!full) {
    ui::ui_pop(ui);
    return;
  }
  if (body_icon_button(ui, "new", draw::icons::kNewPage, false, palette).clicked) {
    state.outcomes.emplace_back(action::Run{Command::NewPage});
    request_redraw(state);
  }
  command_tooltip(ui, Command::NewPage);
  if (body_icon_button(ui, "toggle", state.page_list_shown ? draw::icons::kPageListShown : draw::icons::kPageListHidden,
                       false, palette)
          .clicked)
    state.page_list_shown = !state.page_list_shown;
  command_tooltip(ui, Command::PageList);
  ui::ui_pop(ui);
}

}  // namespace tab_row_detail

TabDragOutcome step_tab_drag(std::optional<TabDragState>& drag, const TabStripInput& input) {
  TabDragOutcome outcome;
  if (input.held) {
    if (!drag || drag->finished) {
      if (!input.pointer) {
        drag.reset();
      } else if (input.held_rect) {
        const draw::Rectangle& r = *input.held_rect;
        drag = TabDragState{*input.held, r, *input.pointer, {input.pointer->x - r.x0, input.pointer->y - r.y0}};
      }
    } else if (input.pointer) {
      const float dx = input.pointer->x - drag->press.x;
      const float dy = input.pointer->y - drag->press.y;
      if (std::hypot(dx, dy) > tab_row_detail::kDragThreshold) drag->moving = true;
    }
  } else if (drag && !drag->finished && !drag->moving) {
    drag.reset();  // a press and release in place: a plain click
  } else if (drag && drag->moving && !drag->finished) {
    drag->finished = true;
    if (!drag->cancelled && input.drop && *input.drop != drag->index) outcome.move = {{drag->index, *input.drop}};
  } else if (drag && drag->finished && input.settled) {
    drag.reset();
  }
  if (input.clicked && !(drag && drag->moving)) outcome.open = input.clicked;
  return outcome;
}

bool cancel_tab_drag(AppState& state) {
  if (!state.tab_drag || !state.tab_drag->moving || state.tab_drag->cancelled || state.tab_drag->finished)
    return false;
  state.tab_drag->cancelled = true;
  request_redraw(state);
  return true;
}

float rename_holder_width(float text_width) { return std::max(text_width + 10, 48.0f); }

void go_back_from_recycle_bin(AppState& state) {
  if (!state.library) return;
  const std::optional<std::size_t> back = first_section_outside_recycle_bin(*state.library);
  if (!back) return;
  state.library->pending = *back;
  state.outcomes.emplace_back(
      action::Library{library_action::OpenSection{state.library->path, state.library->sections[*back].path}});
  request_redraw(state);
}

float rail_width(float sidebar_width, float window_inset, bool navigation_bar_right) {
  if (navigation_bar_right) return 0;
  const float open = std::clamp(sidebar_width / tab_row_detail::kSidebarWidth, 0.0f, 1.0f);
  return (1 - open) * (22 - corner_width(window_inset) - 3);
}

float corner_width(float window_inset) { return std::max(window_inset - 6, 0.0f); }

float trail_width(float sidebar_width, bool navigation_bar_right, bool single_page, bool decorated) {
  float width = 0;
  if (navigation_bar_right && !single_page)
    width = 28 * (1 - std::clamp(sidebar_width / tab_row_detail::kSidebarWidth, 0.0f, 1.0f));
  return decorated ? width : width + 2;
}

ui::Id section_strip_id() { return ui::ui_id_with(ui::kRootId, "sections"); }

ui::Id build_tab_row(AppState& state, const FramePalette& palette, float sidebar_width, bool decorated) {
  using namespace tab_row_detail;
  ui::UiContext& ui = state.ui;
  if (!state.single_page)
    (void)ui::ui_leaf(ui, ui::IdKey::of("rail"), spacer(rail_width(sidebar_width, state.window_inset,
                                                                   state.navigation_bar_right)));
  (void)ui::ui_leaf(ui, ui::IdKey::of("corner"), spacer(corner_width(state.window_inset)));

  ShownLibrary* library = state.library ? &*state.library : nullptr;
  const bool notebook_open = state.section_view.has_value();
  // The section whose tab is selected: the one about to be shown, else the one shown or locked. The row
  // and the recycle bin's header go with it.
  std::size_t shown = 0;
  if (library) {
    shown = shown_section_index(*library);
    if (!notebook_open && state.locked_section)
      shown = section_index(*library, state.locked_section->path).value_or(shown);
  }
  if (library && notebook_open && shown < library->sections.size() &&
      is_recycle_bin_path(library->sections[shown].path))
    recycle_header(state, palette);

  std::vector<ui::TabSpec> tabs;
  std::vector<std::size_t> row;  // the library's index of each tab
  std::vector<RailSectionItem> items;  // what the tabs' texts point into
  std::size_t selected = 0;
  if (library && (notebook_open || state.locked_section)) {
    row = tab_row_sections(*library, shown);
    // A tab being renamed already reads as the name typed over it; a section with unread pages is bold.
    std::optional<PendingSectionName> renaming;
    if (state.section_rename)
      renaming = PendingSectionName{library->path, state.section_rename->section, state.section_rename->field.text};
    items = rail_section_items(sections_as_shown(*library), library->path, renaming, unread_markers(state));
    for (const std::size_t at : row) tabs.push_back({items[at].label, rgb_to_rgba(items[at].rgb), items[at].marked});
    selected = tab_of(row, shown).value_or(tabs.size());
  } else if (state.single_page) {
    tabs.push_back({"Temporary page", rgb_to_rgba(kDefaultSectionColour)});
  }

  const ui::Id strip = section_strip_id();
  const std::array<ui::Rgba, 4> page_colours{palette.top, palette.bottom, palette.tab, palette.edge};
  // The tab a dragged page would be dropped on is lit.
  std::optional<std::size_t> lit;
  if (library)
    if (const std::optional<std::size_t> under = section_tab_at_pointer(state, strip)) lit = tab_of(row, *under);
  const ui::TabStripResponse tabbed = ui::ui_tab_strip(ui, strip, tabs, selected, lit, strip_drag(state, strip),
                                                       kTabHeight, page_colours, palette.strip);
  if (ui::AccessNode* node = ui::ui_node_access(ui, strip)) node->label = std::string("Sections");
  if (state.section_rename && (!library || !notebook_open)) state.section_rename.reset();
  if (state.section_rename) rename_over_tab(state, palette, strip, row);

  ui::NodeStyle space;
  space.width = ui::SizeSpec::fill(1);
  space.height = ui::SizeSpec::fill(1);
  (void)ui::ui_leaf(ui, ui::IdKey::of("space"), space);
  if (notebook_open || state.search.results_open || state.search.find_mode) tools(state, palette, notebook_open);
  (void)ui::ui_leaf(ui, ui::IdKey::of("trail"),
                    spacer(trail_width(sidebar_width, state.navigation_bar_right, state.single_page, decorated)));

  if (!library || tabs.empty() || state.single_page) return tabbed.selected_id;
  // A tab's right-click opens the navigation menu of its section where the pointer is.
  if (tabbed.context_menu && tabbed.context_menu->first < row.size()) {
    const ShownSection& section = library->sections[row[tabbed.context_menu->first]];
    open_context_menu(state, NavigationTarget{TargetKind::Section, library->path, section.path, std::nullopt, section.name},
                      tabbed.context_menu->second);
  }
  if (notebook_open && tabbed.double_click && *tabbed.double_click < row.size())
    start_section_rename(state, row[*tabbed.double_click]);
  TabDragOutcome outcome;
  if (notebook_open) {
    TabStripInput input{tabbed.select, tabbed.pressed, tabbed.drop_index, tabbed.settled, std::nullopt, std::nullopt};
    if (ui.pointer_present) input.pointer = ui.pointer_position;
    if (tabbed.pressed) input.held_rect = ui::ui_last_rect(ui, ui::ui_tab_id(strip, *tabbed.pressed));
    outcome = step_tab_drag(state.tab_drag, input);
  } else {
    outcome.open = tabbed.select;  // the locked section's notebook: no drag here
  }
  if (outcome.move && outcome.move->first < row.size() && outcome.move->second < row.size() &&
      move_section(*library, row[outcome.move->first], row[outcome.move->second])) {
    library_action::ReorderSections order{library->path, parent_path(library->sections[library->current].path), {}};
    for (const ShownSection& section : library->sections)
      if (parent_path(section.path) == order.group) order.paths.push_back(section.path);
    state.outcomes.emplace_back(action::Library{std::move(order)});
  }
  if (outcome.open && *outcome.open < row.size()) {
    library->pending = row[*outcome.open];
    state.outcomes.emplace_back(
        action::Library{library_action::OpenSection{library->path, library->sections[*library->pending].path}});
  }
  return tabbed.selected_id;
}

}  // namespace quillmere
