// The layout of one row of a menu or list popup, inside the row node the scrolled list declares: an
// optional rule above it, the body with the icon column, the label (on a chip for colour menus) and
// the shortcut or sub-menu mark, and the row's accessibility.
#pragma once

#include <cstdint>

#include "ui/lib/context.hpp"
#include "ui/popup/rows.hpp"

namespace ui {

struct MenuRowRef {
  std::size_t item = 0;
  std::size_t row = 0;
  bool highlighted = false;
};

// `role` is the whole popup's: a dialog-role popup's rows are list box options.
void ui_menu_row(UiContext& ctx, const PopupStyle& style, const FilterRows& rows, std::uint8_t role,
                 const MenuRowRef& row);

// The check mark of checked rows.
inline constexpr std::string_view kCheckMarkSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\">"
    "<path d=\"M3.75 8.5L6.5 11.25L12.25 5\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.5\" "
    "stroke-linecap=\"round\" stroke-linejoin=\"round\"/></svg>";

inline constexpr std::string_view kSubmenuMark = "\u203A";

}  // namespace ui
