#include "quillmere/app/search/scope_menu.hpp"

#include <array>
#include <cstdio>

#include "quillmere/app/app_state.hpp"
#include "quillmere/app/body/frame_palette.hpp"
#include "quillmere/app/body/window_body.hpp"
#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/menus/menu_rows.hpp"

namespace quillmere {

namespace scope_menu_detail {

constexpr std::array<std::string_view, 10> kFilterLabels = {
    "This page group",  "This section",      "This section group", "This notebook",     "All notebooks",
    "Today's notes",    "Yesterday's notes", "This week's notes",  "Last week's notes", "Older notes",
};
constexpr std::array kScopes = {notebook::SearchScope::Section, notebook::SearchScope::Group,
                                notebook::SearchScope::Notebook, notebook::SearchScope::All};

std::uint8_t filter_of(notebook::SearchScope scope) { return static_cast<std::uint8_t>(static_cast<std::uint8_t>(scope) + 1); }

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
  const std::uint8_t filter = scope_menu_detail::filter_of(scope);
  return scope_labels(std::span(&filter, 1)).front();
}

ui::Id scope_popup_id() { return ui::ui_id_with(ui::kRootId, "scope"); }

void search_scope_menu(AppState& state, const FramePalette& palette) {
  using namespace scope_menu_detail;
  ui::UiContext& ui = state.ui;
  const ui::Id popup = scope_popup_id();
  const bool open = ui::ui_popup_is_open(ui, popup);
  const ui::Id button = ui::ui_id(ui, "scope");
  const ui::UiResponse clicked = body_icon_button(ui, "scope", draw::icons::kDropdownArrow, open, palette);
  ui::ui_tooltip(ui, "Search In", "", search_scope_label(state.search.search_scope));
  if (ui::AccessNode* access = ui::ui_node_access(ui, button)) {
    access->label = "Search In";
    access->value = std::string(search_scope_label(state.search.search_scope));
    access->has_popup_menu = true;
    access->expanded = open;
  }
  if (clicked.clicked && !open) {
    state.search.scope_anchor = ui::ui_last_rect(ui, button).value_or(ui::Rect{});
    ui::ui_open_popup(ui, popup);
    request_redraw(state);
  }
  if (!ui::ui_popup_is_open(ui, popup)) return;

  std::vector<std::string_view> labels;
  for (const notebook::SearchScope scope : kScopes) labels.push_back(search_scope_label(scope));
  const std::vector<ui::MenuItem> rows = combo_entries(labels, search_scope_label(state.search.search_scope));
  const std::optional<std::size_t> chosen =
      ui::ui_menu_popup(ui, popup, ui::Placement{ui::placement_kind::Below, state.search.scope_anchor}, rows);
  if (!chosen || *chosen >= kScopes.size()) return;
  state.search.search_scope = kScopes[*chosen];
  // The next frame's search runs over the new scope; the choice outlives the window.
  if (auto saved = save_settings(state); !saved) std::fprintf(stderr, "%s\n", saved.error().c_str());
  request_redraw(state);
}

}  // namespace quillmere
