// Menus: rows of `MenuItem`s in an open popup, shown through the filter list with a width worked out
// from their labels and shortcuts. The application opens a menu (`ui_open_popup`) and calls
// `ui_menu_popup` every frame while it is open; choosing a row, a press outside or Escape closes it.
// A sub-menu row chooses nothing: it records a sub-menu request in the menu's entry, and the
// application opens the sub-popup with the row's `Id` as its anchor.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "ui/lib/context.hpp"
#include "ui/popup/rows.hpp"

namespace ui {

// The row chosen this frame; absent when nothing was or the popup is not open. With a placeholder the
// menu has a query field.
std::optional<std::size_t> ui_menu_popup(UiContext& ctx, Id popup, const Placement& placement,
                                         std::span<const MenuItem> items,
                                         std::optional<std::string_view> placeholder = std::nullopt);

// The menu's panel width for its items and placement.
float menu_width(UiContext& ctx, const Placement& placement, std::span<const MenuItem> items);

}  // namespace ui
