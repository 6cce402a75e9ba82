// The page colour gallery of the ribbon and its custom colour picker. The gallery gives the shown page
// a background colour (the sixteen page colours, none, or one of the user's own), a background design
// (the seven designs, none, or every page template) and rule lines (four ruled and four grid patterns,
// or none). It only answers a choice; the executor changes the page.
//
// The picker mixes a colour by hue, lightness and saturation. Its state (hue in degrees, saturation and
// lightness from 0 to 1) lives in its popup entry: made from the starting colour on its first frame,
// dropped when it closes, so reopening it starts from the page's colour again.
//
// Colours are COLORREF values (red in the lowest byte), as the page model keeps them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "onestore/onestore.hpp"
#include "quillmere/app/state/command_item.hpp"
#include "quillmere/app/views/shell/galleries.hpp"
#include "quillmere/app/state/rule_lines.hpp"
#include "ui/ui.hpp"

namespace quillmere {

struct PageColour {
  std::string_view name;
  std::uint32_t colour;  // COLORREF
};
// The sixteen named page colours, in gallery order.
std::span<const PageColour, 16> page_colours();

// The display names of the presets.
std::span<const std::string_view, 8> rule_line_presets();

// One cell of the gallery, in group order.
namespace background_item {
struct Color {
  std::optional<std::uint32_t> colour;  // none: the page's colour taken away
  friend bool operator==(const Color&, const Color&) = default;
};
struct CustomColor {
  friend bool operator==(const CustomColor&, const CustomColor&) = default;
};
struct Design {
  std::optional<std::string_view> name;  // none: the page's background pictures taken away
  friend bool operator==(const Design&, const Design&) = default;
};
struct ShowAll {
  friend bool operator==(const ShowAll&, const ShowAll&) = default;
};
struct Rules {
  std::optional<std::uint8_t> preset;  // none: the rule lines taken away
  friend bool operator==(const Rules&, const Rules&) = default;
};
}  // namespace background_item
using BackgroundItem = std::variant<background_item::Color, background_item::CustomColor, background_item::Design,
                                    background_item::ShowAll, background_item::Rules>;

// The three groups ("Page Color", "Background", "Rule Lines") and their cells.
std::array<GalleryGroup, 3> background_groups();
std::vector<BackgroundItem> background_items();

// The cells marked as current for a page: the swatch of the page's colour (Custom Color for a colour
// none of the sixteen), and the preset of the page's kind of rule lines with exactly its spacing.
std::vector<std::size_t> current_background_cells(std::span<const BackgroundItem> items,
                                                  std::optional<std::uint32_t> page_colour,
                                                  const std::optional<onestore::RuleLines>& rule_lines);

// The gallery while `popup` is open: the index of the chosen cell (the popup closes), or none.
std::optional<std::size_t> background_gallery(ui::UiContext& ctx, ui::Id popup, const ui::Placement& placement,
                                              std::span<const GalleryGroup> groups,
                                              std::span<const BackgroundItem> items,
                                              std::span<const std::size_t> current);

// A preset's 32 × 32 picture under the current node (one unit is 4 points of the page), its lines
// adjusted for contrast against `background`.
void rule_line_thumbnail(ui::UiContext& ctx, ui::Rgba background, const onestore::RuleLines& lines);

// The colour of a hue, saturation and lightness, each channel rounded; and "#RRGGBB" of a colour.
std::uint32_t picker_colour(const std::array<float, 3>& hsl);
std::string colour_hex_text(std::uint32_t colour);

// The key of the custom colour picker's popup under the gallery's, and the colour it starts from when
// the page has none.
ui::Id custom_colour_popup_id(ui::Id gallery);
inline constexpr std::uint32_t kCustomColourStart = 0x00F8EEDD;  // #DDEEF8

// The picker while `popup` is open, titled `title`, placed at `anchor`: the colour when Apply is clicked
// or Enter pressed (the popup closes), else none.
std::optional<std::uint32_t> custom_color_picker(ui::UiContext& ctx, ui::Id popup, const ui::Placement& anchor,
                                                 std::string_view title, std::uint32_t start);

// The ribbon's page colour panel: the picker when it is open (its colour becomes the page's), then the
// gallery. A chosen cell answers the page colour, rule lines or design it names; Custom Color opens the
// picker and Show All the templates panel (as `command_item::ShowTemplates`).
std::optional<CommandItem> page_color_panel(ui::UiContext& ctx, ui::Id popup, const ui::Placement& placement,
                                            std::optional<std::uint32_t> page_colour,
                                            const std::optional<onestore::RuleLines>& rule_lines);

}  // namespace quillmere
