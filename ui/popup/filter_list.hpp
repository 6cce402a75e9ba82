// The filter list: the toolkit's one list popup, which menus, drop-downs, pickers and the command
// palette show their rows through. An optional query field at the top filters and ranks the rows by
// fuzzy matching; a prefix at the query's start picks one of several modes, each with its own rows
// (the palette searches pages, and commands after ">"). One row is highlighted, arrows and page keys
// move it, Enter or a click chooses it, and choosing closes the popup's chain. The query and the
// highlight live in the popup's stack entry, the scroll position in the list's memory and the caret
// in the query field's state.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/lib/context.hpp"
#include "ui/popup/fuzzy.hpp"
#include "ui/popup/rows.hpp"

namespace ui {

struct FilterMode {
  std::string_view prefix;
  std::span<const MenuItem> items;
};

struct FilterChoice {
  std::size_t mode = 0;
  std::size_t item = 0;
  friend bool operator==(const FilterChoice&, const FilterChoice&) = default;
};

// Shows the open popup's list and returns what was chosen this frame. The last mode must have the
// empty prefix. With a placeholder the popup has a query field.
std::optional<FilterChoice> ui_filter_list(UiContext& ctx, Id popup, std::uint8_t role, const Placement& placement,
                                           std::span<const FilterMode> modes,
                                           std::optional<std::string_view> placeholder, float width, float row_height);

enum class PaletteOutcomeKind : std::uint8_t { Chosen = 0, Actions = 1, Nothing = 2 };
struct PaletteOutcome {
  PaletteOutcomeKind kind = PaletteOutcomeKind::Nothing;
  FilterChoice choice;  // Chosen and Actions
};

// The centred palette: a dialog with a query field whose rows open an actions sub-popup on a
// secondary click or Control+K.
PaletteOutcome ui_palette(UiContext& ctx, Id popup, std::span<const FilterMode> modes, std::string_view placeholder);
Id ui_palette_actions_id(Id popup);

// Opens the popup with `query` typed and the caret after it.
void ui_open_filter_popup(UiContext& ctx, Id popup, std::string_view query);
std::optional<std::string> ui_popup_query(const UiContext& ctx, Id popup);

// The index of the first mode whose prefix begins the query; a query no mode takes is a broken
// invariant.
std::size_t filter_mode_of(std::span<const FilterMode> modes, std::string_view query);

// The items the search text shows, in row order: every item without words; with words, the items
// that are neither headings nor unsearchable and match every word, best first, equal scores in item
// order.
std::vector<std::size_t> filter_visible(const FuzzyPattern& pattern, std::span<const MenuItem> items);

}  // namespace ui
