#include "quillmere/app/views/search/scope_menu.hpp"

#include <array>
#include <cstdio>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/views/body/frame_palette.hpp"
#include "quillmere/app/views/body/window_body.hpp"
#include "quillmere/app/services/settings/saved_settings.hpp"
#include "quillmere/app/commands/command.hpp"
#include "quillmere/app/views/shell/menu_rows.hpp"
#include "quillmere/app/services/search/search.hpp"
#include "quillmere/app/views/search/search_pane.hpp"

namespace quillmere {

namespace scope_menu_detail {

constexpr std::array<std::string_view, 10> kFilterLabels = {
    "This page group",  "This section",      "This section group", "This notebook",     "All notebooks",
    "Today's notes",    "Yesterday's notes", "This week's notes",  "Last week's notes", "Older notes",
};
constexpr std::array kScopes = {notebook::SearchScope::Section, notebook::SearchScope::Group,
                                notebook::SearchScope::Notebook, notebook::SearchScope::All};

}  // namespace scope_menu_detail

std::vector<std::string_view> scope_labels(std::span<const std::uint8_t> filters) {
  std::vector<std::string_view> labels;
  labels.reserve(filters.size());
  for (const std::uint8_t filter : filters)
    labels.push_back(filter < scope_menu_detail::kFilterLabels.size() ? scope_menu_detail::kFilterLabels[filter]
                                                                      : std::string_view{});
  return labels;
}

std::string_view search_scope_label(notebook::SearchScope scope) {
  switch (scope) {
    case notebook::SearchScope::Section: return "This Section";
    case notebook::SearchScope::Group: return "This Section Group";
    case notebook::SearchScope::Notebook: return "This Notebook";
    case notebook::SearchScope::All: return "All Notebooks";
  }
  return {};
}

ui::Id scope_popup_id() { return ui::ui_id_with(ui::kRootId, "scope"); }

std::vector<ui::MenuItem> scope_menu_rows(notebook::SearchScope current, notebook::SearchScope fallback) {
  using namespace scope_menu_detail;
  // The rows borrow their texts: the label from the command table, the shortcut (which the key map may
  // change) from here, until the next call.
  const CommandRow& find = command_row(Command::Find);
  static std::string find_shortcut;
  find_shortcut = shortcut_label(Command::Find);
  std::vector<ui::MenuItem> rows;
  ui::MenuItem heading;
  heading.label = "Search In:";
  heading.heading = true;
  rows.push_back(heading);
  ui::MenuItem find_row;
  find_row.label = find.label;
  find_row.shortcut = find_shortcut;
  rows.push_back(find_row);
  for (const notebook::SearchScope scope : kScopes) {
    ui::MenuItem row;
    row.label = search_scope_label(scope);
    row.checked = scope == current ? ui::CheckState::Checked : ui::CheckState::Unchecked;
    row.current = scope == current;
    row.separator_before = scope == kScopes.front();
    rows.push_back(row);
  }
  ui::MenuItem set_default;
  set_default.label = "Set This Scope as Default";
  set_default.separator_before = true;
  set_default.disabled = current == fallback;
  rows.push_back(set_default);
  return rows;
}

void search_scope_menu(AppState& state, const FramePalette& palette) {
  using namespace scope_menu_detail;
  ui::UiContext& ui = state.ui;
  SearchState& search = state.search;
  const ui::Id popup = scope_popup_id();
  const bool open = ui::ui_popup_is_open(ui, popup);
  const ui::Id button = ui::ui_id(ui, "scope");
  const ui::UiResponse clicked = body_icon_button(ui, "scope", draw::icons::kDropdownArrow, open, palette);
  ui::ui_tooltip(ui, "Search In", "", search_scope_label(search.search_scope));
  if (ui::AccessNode* access = ui::ui_node_access(ui, button)) {
    access->label = "Search In";
    access->value = std::string(search_scope_label(search.search_scope));
    access->has_popup_menu = true;
    access->expanded = open;
  }
  if (clicked.clicked && !open) {
    search.scope_anchor = ui::ui_last_rect(ui, button).value_or(ui::Rect{});
    ui::ui_open_popup(ui, popup);
    request_redraw(state);
  }
  if (!ui::ui_popup_is_open(ui, popup)) return;

  const std::vector<ui::MenuItem> rows = scope_menu_rows(search.search_scope, search.default_scope);
  const std::optional<std::size_t> chosen =
      ui::ui_menu_popup(ui, popup, ui::Placement{ui::placement_kind::Below, search.scope_anchor}, rows);
  if (!chosen || *chosen >= rows.size() || !ui::row_enabled(rows[*chosen])) return;
  request_redraw(state);
  if (*chosen == kScopeMenuFindRow) {
    if (auto found = close_search_results(state, true); !found) tell_failure("Search failed", found.error());
    return;
  }
  if (*chosen == kScopeMenuDefaultRow) {
    search.default_scope = search.search_scope;
    keep_settings(state);
    return;
  }
  // The next search runs over the new scope, in the popup, which opens for it.
  search.search_scope = kScopes[*chosen - kScopeMenuFirstScope];
  show_search_results(state);
}

}  // namespace quillmere
