// Tooltips: a small floating panel under the node the pointer rests on, with a bold title, the
// shortcut in parentheses and an optional description that wraps at 280 points. The application asks
// for it right after declaring the node (its owner, the current parent's last child), every frame;
// the panel shows once the owner has been hovered for 0.5 s, at once when the pointer comes from
// another tooltip or one closed less than 0.5 s ago, and not again while the pointer stays on an owner
// it was pressed on. The frame end fades it in over 0.1 s and paints it above everything, and forgets
// a request that was not renewed. The same call gives the owner its accessible label and description
// whether or not the panel shows.
#pragma once

#include <optional>
#include <string_view>

#include "ui/lib/context.hpp"

namespace ui {

// The tooltip of the current parent's last child, anchored at its rectangle of the last layout.
void ui_tooltip(UiContext& ctx, std::string_view title, std::string_view shortcut,
                std::optional<std::string_view> description);
// The same at an explicit anchor in window coordinates, without a shortcut or accessibility.
void ui_tooltip_at(UiContext& ctx, Rect anchor, std::string_view title, std::optional<std::string_view> description);
void ui_tooltip_with(UiContext& ctx, std::optional<Rect> anchor, std::string_view title, std::string_view shortcut,
                     std::optional<std::string_view> description);

inline constexpr float kTooltipWrapWidth = 280;

// The tooltip's panel: a column 4 points below the anchor, in the theme's popup colours. Notes share it.
NodeStyle tooltip_panel_style(const UiTheme& theme, Rect anchor);

}  // namespace ui
