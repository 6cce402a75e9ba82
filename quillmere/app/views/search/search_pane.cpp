#include "quillmere/app/views/search/search_pane.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "draw/render/icon/builtin_icons.hpp"
#include "quillmere/app/views/body/window_body.hpp"
#include "quillmere/app/commands/command.hpp"
#include "quillmere/app/views/menus/command_controls.hpp"
#include "quillmere/app/views/page/page_area.hpp"
#include "quillmere/app/views/pane/task_pane.hpp"
#include "quillmere/app/views/search/results_list.hpp"
#include "quillmere/app/views/search/scope_menu.hpp"
#include "quillmere/app/services/search/search.hpp"
#include "quillmere/app/views/shell/controls.hpp"

namespace quillmere {

namespace search_pane_detail {

constexpr float kPopupWidth = 460;
constexpr float kFieldHeight = 26;
constexpr float kFindFieldWidth = 180;
// The box in the tab row: the field and the scope button, as high as the row's buttons.
constexpr float kBoxFieldWidth = 200;
constexpr float kBoxHeight = 22;
constexpr float kBoxGap = 2;
constexpr ui::Rgba kCountFill{1.0f, 224.0f / 255, 90.0f / 255, 1};
constexpr ui::Rgba kCountText{32.0f / 255, 32.0f / 255, 32.0f / 255, 1};

// The menu arrow turned over: the previous match, above the next.
constexpr std::string_view kChevronUp =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M5 9.5L8 6.5L11 9.5" fill="none" )"
    R"(stroke="currentColor" stroke-width="1.25"/></svg>)";

constexpr std::array kListKeys = {draw::NamedKey::ArrowUp, draw::NamedKey::ArrowDown, draw::NamedKey::PageUp,
                                  draw::NamedKey::PageDown, draw::NamedKey::Enter};
constexpr std::array kFindKeys = {draw::NamedKey::Enter, draw::NamedKey::F3, draw::NamedKey::Escape};

ui::NodeStyle field_style(const ui::UiTheme& theme, ui::SizeSpec width) {
  ui::NodeStyle field;
  field.width = width;
  field.height = ui::SizeSpec::fixed(kFieldHeight);
  field.background = theme.field_background;
  field.border_color = theme.border;
  field.radius = 4;
  field.padding = {6, 4};
  return field;
}

ui::NodeStyle label_style(std::string_view text, std::optional<ui::Rgba> colour) {
  ui::NodeStyle label;
  label.text = text;
  label.text_color = colour;
  label.width = ui::SizeSpec::content();
  label.height = ui::SizeSpec::fixed(22);
  label.padding = {4, 3};
  label.role = ui::access_role::Label;
  return label;
}

// Leaving the popup or the find bar: the page takes the keyboard again, and unless the results pane
// shows them the query and the scope go back to how they were before the search.
std::expected<void, std::string> leave_search(AppState& state) {
  SearchState& search = state.search;
  search.find_mode = false;
  search.find_match.reset();
  ui::ui_focus(state.ui, page_node_id());
  request_redraw(state);
  if (state.pane.mode == PaneMode::SearchResults) return {};
  search.search_query.clear();
  search.search_scope = search.default_scope;
  return refresh_page_hits(state, false);
}

std::vector<LibraryHandle> open_libraries(const AppState& state) {
  return state.open_libraries;
}

// A result chosen: its page opened at its match, the popup closed, the page holding the keyboard.
std::expected<void, std::string> choose_result(AppState& state, std::size_t row) {
  const SearchResult chosen = state.search.search_results[row];
  state.search.result_row = row;
  auto opened = open_result_target(state, chosen.key, chosen.page, std::nullopt);
  close_results_popup(state);
  ui::ui_focus(state.ui, page_node_id());
  request_redraw(state);
  return opened;
}

void keep_first_failure(std::expected<void, std::string>& kept, std::expected<void, std::string> next) {
  if (kept && !next) kept = std::move(next);
}

void find_bar(AppState& state, const FramePalette& palette, std::expected<void, std::string>& result) {
  ui::UiContext& ui = state.ui;
  SearchState& search = state.search;
  const std::size_t matches = search.page_hits.size();

  const std::string count = find_count_text(search.search_query, search.find_match, matches);
  ui::NodeStyle count_style = label_style(count, kCountText);
  count_style.background = kCountFill;
  count_style.radius = 3;
  (void)ui::ui_leaf(ui, ui::IdKey::of("count"), count_style);

  bool back = false;
  bool move = false;
  if (matches > 0) {
    if (body_icon_button(ui, "previous", kChevronUp, false, palette).clicked) move = back = true;
    if (ui::AccessNode* access = ui::ui_node_access(ui, ui::ui_id(ui, "previous"))) access->label = std::string("Previous Match");
    if (body_icon_button(ui, "next", draw::icons::kDropdownArrow, false, palette).clicked) move = true;
    if (ui::AccessNode* access = ui::ui_node_access(ui, ui::ui_id(ui, "next"))) access->label = std::string("Next Match");
  }

  const ui::Id field = ui::ui_id(ui, "find-field");
  if (std::exchange(search.focus_find, false)) ui::ui_focus(ui, field);
  const std::string before = search.search_query;
  const std::vector<draw::NamedKey> keys = ui::ui_take_key_presses(ui, std::span(&field, 1), kFindKeys);
  (void)ui::ui_text_field(ui, field, search.search_query, "", field_style(ui.theme, ui::SizeSpec::fixed(kFindFieldWidth)));
  if (ui::AccessNode* access = ui::ui_node_access(ui, field)) access->label = std::string("Find on Page");
  bool leave = false;
  for (const draw::NamedKey key : keys) {
    if (key == draw::NamedKey::Escape) leave = true;
    if (key == draw::NamedKey::Enter || key == draw::NamedKey::F3) {
      move = true;
      back = (ui.modifiers & ui::kModifierShift) != 0;
    }
  }

  if (body_icon_button(ui, "close", draw::icons::kClose, false, palette).clicked) leave = true;
  if (ui::AccessNode* access = ui::ui_node_access(ui, ui::ui_id(ui, "close"))) access->label = std::string("Close");

  if (leave) {
    close_results_popup(state);
    keep_first_failure(result, leave_search(state));
    return;
  }
  if (search.search_query != before) {
    search.find_match.reset();
    keep_first_failure(result, refresh_page_hits(state, false));
    request_redraw(state);
    return;
  }
  if (!move || search.page_hits.empty()) return;
  search.find_match = step_find_match(search.find_match, search.page_hits.size(), back);
  keep_first_failure(result, reveal_search_match(state, search.page_hits[*search.find_match]));
  // Revealing selects on the page; the typing stays in the field.
  ui::ui_focus(ui, field);
  request_redraw(state);
}

// The notebook search's field, in the tab row or at the popup's top: bound to the query, its placeholder
// naming the scope and the shortcut of "Search Notebooks".
ui::UiResponse search_field(AppState& state, ui::Id field, const ui::NodeStyle& style) {
  ui::UiContext& ui = state.ui;
  SearchState& search = state.search;
  const std::string placeholder = "Search " + std::string(search_scope_label(search.search_scope)) + " (" +
                                  shortcut_label(Command::Search) + ")";
  const ui::UiResponse response = ui::ui_text_field(ui, field, search.search_query, placeholder, style);
  if (ui::AccessNode* access = ui::ui_node_access(ui, field)) access->label = std::string("Search");
  return response;
}

// The box while nothing hangs off it: the field and the scope button. A click in the field, or the focus
// coming to it, opens the results popup, whose own field then takes the typing.
void closed_box(AppState& state, const FramePalette& palette) {
  ui::UiContext& ui = state.ui;
  ui::NodeStyle style = field_style(ui.theme, ui::SizeSpec::fixed(kBoxFieldWidth));
  style.height = ui::SizeSpec::fixed(kBoxHeight);
  style.padding = {6, 3};
  const ui::UiResponse field = search_field(state, ui::ui_id(ui, "search-field"), style);
  search_scope_menu(state, palette);
  if (field.clicked || field.press_began || field.focused) show_search_results(state);
}

void results_popup(AppState& state, const FramePalette& palette, ui::Id box, std::expected<void, std::string>& result) {
  ui::UiContext& ui = state.ui;
  SearchState& search = state.search;
  const ui::Id popup = search_results_popup_id();
  const ui::Rect anchor = ui::ui_last_rect(ui, box).value_or(ui::Rect{});
  const float width = std::max(anchor.x1 - anchor.x0, kPopupWidth);
  // 4 above and left of the box's corner; a popup too wide for the room to its right ends 4 right of
  // the box instead, so it always stands over the box. (A popup below its anchor keeps 4 from it.)
  const float top = anchor.y0 - 4;
  const ui::Rect over{anchor.x0 - 4, top - 4, anchor.x1 + 4, top - 4};
  ui::ui_place_popup(ui, popup, ui::access_role::Dialog, ui::Placement{ui::placement_kind::Below, over}, width);
  if (ui::AccessNode* access = ui::ui_node_access(ui, popup)) access->label = std::string("Search");

  // The field and the scope button.
  ui::NodeStyle row;
  row.width = ui::SizeSpec::fill(1);
  row.height = ui::SizeSpec::fit_children();
  row.gap = 4;
  ui::ui_add_node(ui, ui::ui_id(ui, "box"), row);
  const ui::Id field = ui::ui_id(ui, "search-field");
  // The list's keys are taken before the field would use them itself.
  const std::vector<draw::NamedKey> keys = ui::ui_take_key_presses(ui, std::span(&field, 1), kListKeys);
  (void)search_field(state, field, field_style(ui.theme, ui::SizeSpec::fill(1)));
  search_scope_menu(state, palette);
  ui::ui_pop(ui);

  keep_first_failure(result, run_notebook_search(state));
  const std::string_view query = trim_blank(search.search_query);
  const std::size_t count = search.search_results.size();

  // What the search is doing, and where.
  ui::NodeStyle status_row;
  status_row.width = ui::SizeSpec::fill(1);
  status_row.height = ui::SizeSpec::fit_children();
  ui::ui_add_node(ui, ui::ui_id(ui, "status"), status_row);
  const SearchStatus status = search_status(query, search_index_busy(search), count, search.search_scope);
  (void)ui::ui_leaf(ui, ui::IdKey::of("state"), label_style(status.state, ui.theme.muted_text));
  ui::NodeStyle scope = label_style(status.scope, ui.theme.focus);
  scope.flags = ui::node_flag::clickable;
  scope.role = ui::access_role::Button;
  const ui::Id scope_label = ui::ui_id(ui, "scope");
  if (ui::ui_leaf(ui, ui::IdKey::of("scope"), scope).clicked) {
    search.scope_anchor = ui::ui_last_rect(ui, scope_label).value_or(ui::Rect{});
    ui::ui_open_popup(ui, scope_popup_id());
    request_redraw(state);
  }
  ui::ui_pop(ui);

  ui::NodeStyle space;
  space.width = ui::SizeSpec::fill(1);
  space.height = ui::SizeSpec::fixed(4);
  (void)ui::ui_leaf(ui, ui::IdKey::of("space"), space);
  const std::string find_text = "Find on page: " + shortcut_label(Command::Find);
  ui::NodeStyle find = label_style(find_text, std::nullopt);
  find.width = ui::SizeSpec::fill(1);
  find.flags = ui::node_flag::clickable;
  find.role = ui::access_role::Button;
  find.hover_background = ui::color_mix_35(ui.theme);
  find.radius = 4;
  if (ui::ui_leaf(ui, ui::IdKey::of("find"), find).clicked) {
    keep_first_failure(result, close_search_results(state, true));
    ui::ui_pop(ui);
    return;
  }

  if (count > 0) {
    const std::size_t titles = static_cast<std::size_t>(std::ranges::count(search.search_results, true, &SearchResult::title_match));
    const ResultHeadings headings{"Title contains: " + std::string(query) + " (" + std::to_string(titles) + ")",
                                  "Body contains: " + std::string(query) + " (" + std::to_string(count - titles) + ")"};
    const std::size_t heading_count = titles > 0 && titles < count ? 2 : 1;
    const std::optional<ui::Rect> window = ui::ui_last_rect(ui, ui::kRootId);
    const float height = results_list_height(count, heading_count,
                                             window ? std::optional<float>(window->y1 - window->y0) : std::nullopt, top);
    const std::vector<LibraryHandle> libraries = open_libraries(state);
    const ResultRowSource source{
        [&](const SearchResult& shown) { return search_location_label(libraries, shown.key); },
        [&](SearchResult& shown) { give_result_texts(search, shown); },
    };
    const std::optional<std::size_t> was = search.result_row;
    const float list_width = width - 2 * ui::ui_popup_style(ui.theme).padding;
    const ResultsListAnswer answer = search_results_list(ui, ui::ui_id(ui, "rows"), search.search_results, source,
                                                         headings, list_width, height, keys, was, true);
    search.result_row = answer.selected;
    const bool enter = std::ranges::find(keys, draw::NamedKey::Enter) != keys.end();
    if (answer.clicked || enter) {
      keep_first_failure(result, choose_result(state, answer.selected.value_or(0)));
      ui::ui_pop(ui);
      return;
    }
    // Walking the rows with the keys shows each page while the popup stays.
    if (answer.selected && answer.selected != was && !keys.empty())
      keep_first_failure(result, open_search_result(state, *answer.selected));
  }

  const std::string pane_text = "Open Search Results Pane (" + shortcut_label(Command::SearchResults) + ")";
  ui::NodeStyle pane = label_style(pane_text, std::nullopt);
  pane.flags = ui::node_flag::clickable;
  pane.role = ui::access_role::Button;
  pane.hover_background = ui::color_mix_35(ui.theme);
  pane.radius = 4;
  if (ui::ui_leaf(ui, ui::IdKey::of("pane"), pane).clicked) {
    // The pane is what Alt+O shows; the popup leaves the query to it.
    if (state.pane.mode != PaneMode::SearchResults) toggle_task_pane(state, false);
    search.find_mode = false;
    close_results_popup(state);
    update_search_sources(state, true);
    request_redraw(state);
  }
  ui::ui_pop(ui);  // the popup
}

}  // namespace search_pane_detail

bool search_index_busy(const SearchState& search) {
  const std::shared_ptr<std::atomic<bool>>& busy = search.index.busy;
  return busy && busy->load();
}

SearchStatus search_status(std::string_view query, bool busy, std::size_t results, notebook::SearchScope scope) {
  const std::string shown(search_scope_label(scope));
  if (trim_blank(query).empty()) return {"Search In:", shown + " (change)"};
  if (busy) return {"Searching:", results > 0 ? shown + " (change)" : shown};
  if (results > 0) return {"Finished:", shown + " (change)"};
  return {"No matches:", shown};
}

std::string find_count_text(std::string_view query, std::optional<std::size_t> current, std::size_t matches) {
  if (trim_blank(query).empty()) return "Find on page";
  // Until a step picks a match the count stands at the first, where a step forward goes.
  if (matches > 0) return "Match " + std::to_string(current.value_or(0) + 1) + " of " + std::to_string(matches);
  return "No matches. Try " + shortcut_label(Command::Search);
}

std::optional<std::size_t> step_find_match(std::optional<std::size_t> current, std::size_t count, bool back) {
  if (count == 0) return std::nullopt;
  if (!current) return back ? count - 1 : 0;
  return (*current + (back ? count - 1 : 1)) % count;
}

float results_list_height(std::size_t rows, std::size_t headings, std::optional<float> window_height, float popup_top) {
  const float content = kResultRowHeight * static_cast<float>(rows) + (headings >= 2 ? 48.0f : 24.0f);
  return std::min(content, std::max(kResultRowHeight, window_height.value_or(600) - popup_top - 80));
}

std::expected<void, std::string> build_search_pane(AppState& state, const FramePalette& palette) {
  using namespace search_pane_detail;
  ui::UiContext& ui = state.ui;
  SearchState& search = state.search;
  std::expected<void, std::string> result;
  const ui::Id popup = search_results_popup_id();
  // A click outside or Escape closed the popup since the last frame.
  if (search.results_open && !ui::ui_popup_is_open(ui, popup)) {
    close_results_popup(state);
    keep_first_failure(result, leave_search(state));
  }

  ui::NodeStyle holder;
  holder.width = ui::SizeSpec::fit_children();
  holder.height = ui::SizeSpec::fit_children();
  holder.gap = kBoxGap;
  const ui::Id box = ui::ui_id(ui, "search");
  ui::ui_add_node(ui, box, holder);
  if (search.find_mode) {
    find_bar(state, palette, result);
  } else if (ui::ui_popup_is_open(ui, popup)) {
    // The field stands at the top of the popup meanwhile; this keeps the row as it was.
    ui::NodeStyle covered;
    covered.width = ui::SizeSpec::fixed(kBoxFieldWidth + kBoxGap + kButtonSize);
    covered.height = ui::SizeSpec::fixed(kBoxHeight);
    (void)ui::ui_leaf(ui, ui::IdKey::of("covered"), covered);
  } else {
    closed_box(state, palette);
  }
  ui::ui_pop(ui);

  if (!search.find_mode && ui::ui_popup_is_open(ui, popup)) results_popup(state, palette, box, result);
  return result;
}

}  // namespace quillmere
