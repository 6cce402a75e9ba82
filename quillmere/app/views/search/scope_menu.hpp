// Where the notebook search looks: the scope button beside the search button, the menu of scopes it
// opens, and the labels the scopes go by. The scope chosen is a setting, saved when it is chosen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "notebook/notebook.hpp"
#include "ui/ui.hpp"

namespace quillmere {

struct AppState;
struct FramePalette;

// The labels of the search filter's numbers, in the order given; numbers 1 to 4 are the scopes from the
// section out to every notebook, 5 to 9 the dates, 0 the page group. A number past 9 has no label.
[[nodiscard]] std::vector<std::string_view> scope_labels(std::span<const std::uint8_t> filters);
// The label of a scope, as its menu row and the search's status show it.
[[nodiscard]] std::string_view search_scope_label(notebook::SearchScope scope);

// The "scope" popup, anchored at the scope button.
[[nodiscard]] ui::Id scope_popup_id();

// The scope menu's rows: the heading "Search In:", find on the page, the four scopes with the current
// one checked, and "Set This Scope as Default", shown but not choosable while the current scope is
// the default.
inline constexpr std::size_t kScopeMenuFindRow = 1;
inline constexpr std::size_t kScopeMenuFirstScope = 2;
inline constexpr std::size_t kScopeMenuDefaultRow = 6;
[[nodiscard]] std::vector<ui::MenuItem> scope_menu_rows(notebook::SearchScope current, notebook::SearchScope fallback);

// The "scope" icon button under the current parent, and its menu while that is open. A scope chosen
// becomes the search's and shows the results; "Set This Scope as Default" makes it the setting and
// saves. A failure to search the page for find on the page is written to standard error.
void search_scope_menu(AppState& state, const FramePalette& palette);

}  // namespace quillmere
