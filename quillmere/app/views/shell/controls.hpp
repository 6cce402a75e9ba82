// The small controls every view of the window declares its buttons, drop-downs, combo boxes and check
// boxes through: each declares a fixed group of toolkit nodes with fixed sizes and theme colours and
// answers what happened to it this frame. They keep nothing between frames; hover values and open
// popups live in the toolkit's per-`Id` state. Child nodes are keyed by fixed texts under the control's
// own `Id` ("icon", "arrow", "button", "menu", "lit", "ring", "face", "text", "box", "label").
//
// Icons are lists of 16 × 16 SVG documents drawn over each other in the node's text colour; the strings
// must stay alive until the frame is drawn (built-in icons and cached tag art do).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ui/ui.hpp"

namespace quillmere {

using IconLayers = std::vector<std::string_view>;

// The chevron of drop-down arrows and the check mark of check boxes.
inline constexpr std::string_view kChevronIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M5 6.75L8 9.75L11 6.75" fill="none" )"
    R"(stroke="currentColor" stroke-width="1.25" stroke-linecap="round" stroke-linejoin="round"/></svg>)";
inline constexpr std::string_view kCheckIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M3.75 8.5L6.5 11.25L12.25 5" fill="none" )"
    R"(stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"/></svg>)";

inline constexpr float kButtonSize = 22;

// The colour of a control's idle face: the theme's button face when it shows at all.
std::optional<ui::Rgba> idle_face(const ui::UiTheme& theme);
// The colour with its alpha multiplied by 0.35.
ui::Rgba faded(ui::Rgba colour);

// The three ways a control is known under the current parent: a text key, a text and a number for
// controls repeated in a list, and an optional number (a command's place in the command table).
ui::Id control_id(const ui::UiContext& ctx, std::string_view key);
ui::Id control_id(const ui::UiContext& ctx, std::string_view key, std::uint64_t index);
ui::Id control_id(const ui::UiContext& ctx, std::optional<std::uint64_t> number);

// A 22 × 22 icon button, filled with the lit colour while lit or hovered; its toggled state is the lit
// flag. The icon colour defaults to the theme's text colour.
ui::UiResponse icon_button(ui::UiContext& ctx, ui::Id id, std::span<const std::string_view> icon, bool lit,
                           std::optional<ui::Rgba> icon_colour = std::nullopt);
ui::UiResponse icon_button(ui::UiContext& ctx, std::string_view key, std::span<const std::string_view> icon, bool lit,
                           std::optional<ui::Rgba> icon_colour = std::nullopt);
ui::UiResponse icon_button(ui::UiContext& ctx, std::string_view key, std::uint64_t index,
                           std::span<const std::string_view> icon, bool lit,
                           std::optional<ui::Rgba> icon_colour = std::nullopt);
ui::UiResponse icon_button(ui::UiContext& ctx, std::optional<std::uint64_t> number,
                           std::span<const std::string_view> icon, bool lit,
                           std::optional<ui::Rgba> icon_colour = std::nullopt);

// An icon of one or more layers drawn over each other in `colour`, `width` wide and a button high; no
// button around it.
void icon_leaf(ui::UiContext& ctx, ui::Id id, std::span<const std::string_view> icon, ui::Rgba colour,
               float width = kButtonSize);

// The node's toggled state for accessibility; none makes it no toggle at all.
void set_toggle_state(ui::UiContext& ctx, ui::Id id, std::optional<bool> toggled);

// The disabled icon button: the icon faded, no fill, never clicked; announced as disabled, and as a
// toggle in `toggled` when that is given.
ui::Id greyed_icon_button(ui::UiContext& ctx, ui::Id id, std::span<const std::string_view> icon,
                          std::optional<bool> toggled = std::nullopt);

// The disabled form of a ribbon drop-down: the icon faded (in the theme's text colour unless
// `icon_colour` is given) and, with `arrow`, the faded chevron; 22 points wide, 32 with the arrow. Not
// clickable; announced as disabled, and as having a popup with the arrow. Keyed as the caller keys the
// enabled control it stands for (`control_id`).
ui::Id icon_arrow_button(ui::UiContext& ctx, ui::Id id, std::span<const std::string_view> icon, bool arrow = true,
                         std::optional<ui::Rgba> icon_colour = std::nullopt);

// A 32 × 22 icon-and-arrow face whose press opens `popup`; lit while `lit` or while the popup is open.
// Answers where the popup goes: below the face's last rectangle, moved left by the popup's inset.
ui::Placement split_button(ui::UiContext& ctx, ui::Id id, std::span<const std::string_view> icon, bool lit,
                           ui::Id popup);
// Below `anchor` moved left by the popup panel's content inset, so the popup's rows line up with it.
ui::Placement popup_below(const ui::UiContext& ctx, std::optional<ui::Rect> anchor);

// A button with a separate menu part: "button" runs the control's command, "menu" opens `popup`. The
// face fades in while hovered or `active`; the ring around both fades in while the menu part is hovered
// or the popup is open. `colour_bar` draws a bar under the icon. Answers the "button" part's response.
ui::UiResponse menu_button(ui::UiContext& ctx, ui::Id id, std::string_view label,
                           std::span<const std::string_view> icon, std::optional<ui::Rgba> colour_bar, bool active,
                           ui::Id popup);

// A text and arrow box whose press opens `popup`; a disabled one ignores presses and is faded. `width`
// is the box's width in points.
void combo_box(ui::UiContext& ctx, ui::Id id, std::string_view label, std::string_view value, float width,
               ui::Id popup, bool enabled = true);
// The same box sized as the caller says (filling its space, fitted to its text…).
void combo_box(ui::UiContext& ctx, ui::Id id, std::string_view label, std::string_view value, ui::SizeSpec width,
               ui::Id popup, bool enabled = true);
// The font family box: a combo box with the label "Font" that fills its space up to 140 points.
void font_family_box(ui::UiContext& ctx, ui::Id id, std::string_view text, ui::Id popup, bool enabled = true);

// How a text button looks; `push_button_look` is the dialogs' push button, `card_button_look` the
// flat button over a card.
struct TextButtonLook {
  std::optional<ui::Rgba> fill;
  std::optional<ui::Rgba> hover;
  std::optional<ui::Rgba> hover_border;
  std::optional<ui::Rgba> text;  // absent: the theme's text colour
  float height = 24;
  std::optional<float> width;  // absent: the text's width
  float padding = 8;           // left and right
  std::optional<std::string_view> access_label;  // absent: the text
};
// 2 em high, 0.75 em of padding each side, on the control colour (the theme's `border`), lit and
// ringed in the focus colour under the pointer.
TextButtonLook push_button_look(const ui::UiTheme& theme);
// Transparent, lit with the theme's first tone.
TextButtonLook card_button_look(const ui::UiTheme& theme);

// A push button showing a text, in the push button's look.
ui::UiResponse text_button(ui::UiContext& ctx, ui::Id id, std::string_view text);
ui::UiResponse text_button(ui::UiContext& ctx, ui::Id id, std::string_view text, const TextButtonLook& look);
// A text that answers clicks, without a face of its own.
ui::UiResponse text_label(ui::UiContext& ctx, ui::Id id, std::string_view text);

// A check box and its label ("box", "label"); the response is the whole row's.
ui::UiResponse check_box(ui::UiContext& ctx, ui::Id id, std::string_view label, bool checked);

// Opens the sub-popup of a menu row: after the pointer has rested 200 ms on a row that has one, or at
// once when the row is selected and the sub-menu key is pressed. `submenu_of` names a row's sub-popup
// (none: the row has none). Nothing happens while `popup` is not open.
void menu_submenus(ui::UiContext& ctx, ui::Id popup, std::span<const ui::MenuItem> rows,
                   const std::function<std::optional<ui::Id>(std::size_t)>& submenu_of);

}  // namespace quillmere
