// The ribbon's panels that belong to the settings and themes: the paragraph style palette, the page
// colour popup (page colours, backgrounds, rule lines) and the sync status button. These are the
// forms the ribbon needs now; the theme list of the style palette, the custom colour picker and the
// design thumbnails come with the themes and templates panels.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/app/commands/command_item.hpp"
#include "quillmere/app/shell/controls.hpp"

namespace quillmere {

// The name of a style key, or none for a key that is not one of the named styles.
std::optional<std::string_view> style_name(std::string_view key);

// The style palette while `popup` is open: the named styles in the themes' slot order (a style
// command's index is its slot), the current one checked. Answers the
// style command chosen.
std::optional<CommandItem> styles_palette(ui::UiContext& ctx, ui::Id popup, const ui::Placement& placement,
                                           std::optional<std::string_view> current_style);

struct PageColour {
  std::string_view name;
  std::uint32_t colour;  // COLORREF
};
std::span<const PageColour, 16> page_colours();
std::span<const std::string_view> background_designs();
std::span<const std::string_view, 8> rule_line_presets();
// The built-in backgrounds, in the order of `background_designs`, as the choices that apply them.
std::vector<command_item::TemplateChoice> background_choices();

// A `size` × `size` node under the key "line" filled with `colour`, as the panel's colour samples are.
void swatch_node(ui::UiContext& ctx, ui::Rgba colour, float size);

// The page colour popup while `popup` is open: "Page Color" (none and the sixteen colours),
// "Background" (none and the designs) and "Rule Lines" (none and the eight presets).
std::optional<CommandItem> page_color_popup(ui::UiContext& ctx, ui::Id popup, const ui::Placement& placement,
                                             std::optional<std::uint32_t> page_colour);

// The "sync-button": a 22 × 22 button whose tooltip and accessible value are the state's title; the
// update text, when an update exists, is the tooltip's description and a dot in the corner. A click
// opens or closes the popup "sync-status".
struct SyncButtonLook {
  std::string title = "Checking for changes\u2026";
  std::optional<std::string> update;  // "{} is available", …
};
ui::Id sync_button_id();
void sync_status_button(ui::UiContext& ctx, const SyncButtonLook& look);

}  // namespace quillmere
