// Grid galleries: popups that show choices as cells in rows under headings, driven by the pointer and
// the arrow keys, marking the choices in force, and answering the index of the chosen cell. The
// ribbon's Bullets, Numbering and Pens buttons open them.
//
// Items are numbered over all groups in order. The keyboard selection lives in the popup's entry, so
// it lasts while the popup stays open and starts empty when it opens.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "quillmere/app/state/named_colour.hpp"
#include "ui/ui.hpp"

namespace quillmere {

struct GalleryGroup {
  std::string_view heading;
  std::size_t count = 0;
  std::size_t columns = 1;
  float cell_width = 0;
  float cell_height = 0;
};

// Declares a cell's content inside the cell node, for item `item`.
using GalleryCell = std::function<void(ui::UiContext&, std::size_t item)>;

// Where an arrow key moves the selection: Left and Right by one, Up and Down by the column count of the
// group holding it, never before the first item nor past the last. With no selection the move starts
// from the first current item, else from item 0.
std::size_t gallery_step(std::span<const GalleryGroup> groups, std::optional<std::size_t> selection,
                         std::span<const std::size_t> current, ui::NamedKey key);

// The gallery while `popup` is open: the chosen item (the popup closes), or none.
std::optional<std::size_t> gallery_popup(ui::UiContext& ctx, ui::Id popup, const ui::Placement& placement,
                                         std::span<const GalleryGroup> groups, std::span<const std::size_t> current,
                                         const GalleryCell& cell);

// The three galleries of the ribbon. Bullets and numbering: the recent entries (library rows), then
// "None", then the library rows; pens: the 15 pens.
struct PenCell {
  std::optional<std::uint32_t> colour;  // COLORREF
  float width = 0;                      // hundredths of a millimetre
  bool highlighter = false;
};
// `glyphs`: the library rows as they are drawn, one per row; empty: their stored texts.
std::optional<std::size_t> bullet_gallery(ui::UiContext& ctx, ui::Id popup, const ui::Placement& placement,
                                          std::span<const std::uint64_t> recent,
                                          std::optional<std::size_t> current,
                                          std::span<const std::string> glyphs = {});
std::optional<std::size_t> numbering_gallery(ui::UiContext& ctx, ui::Id popup, const ui::Placement& placement,
                                             std::span<const std::uint64_t> recent,
                                             std::optional<std::size_t> current);
std::optional<std::size_t> pen_gallery(ui::UiContext& ctx, ui::Id popup, const ui::Placement& placement,
                                       std::span<const PenCell> pens, std::optional<std::size_t> current);

// The thickness a pen's stroke is drawn with in its cell: 10 for a highlighter, else the width / 25
// within 1.5 .. 4.
float pen_stroke_thickness(const PenCell& pen);

// A COLORREF (red in the lowest byte) as a linear colour.
ui::Rgba colorref_to_rgba(std::uint32_t colour);

// A cell of a grid of named colours: the colour's name, its swatch in the shade the theme shows that
// colour in (the last step of its palette), the label's colour on it (light on a dark swatch, dark on a
// light one), and checked when it is the current colour.
struct ColorGridItem {
  std::string_view label;
  ui::Rgba swatch;
  ui::Rgba text;
  std::uint32_t colour = 0;  // the COLORREF
  bool checked = false;
};
[[nodiscard]] std::vector<ColorGridItem> color_grid_items(std::span<const NamedColour> colours,
                                                          const ui::UiTheme& theme,
                                                          std::optional<std::uint32_t> current);
// The same cells as menu rows: each label on a chip of its swatch, with its check box.
[[nodiscard]] std::vector<ui::MenuItem> color_grid_menu_items(std::span<const NamedColour> colours,
                                                              const ui::UiTheme& theme,
                                                              std::optional<std::uint32_t> current);

// The swatch grid of `colours` while `popup` is open: none while nothing is chosen, none inside for the
// no-colour row (`none_label`), else the chosen swatch's COLORREF. A swatch is matched back by its
// converted colour; the first equal entry wins.
std::optional<std::optional<std::uint32_t>> colour_picker_popup(ui::UiContext& ctx, ui::Id popup,
                                                                const ui::Placement& placement,
                                                                std::string_view none_label,
                                                                std::span<const NamedColour> colours,
                                                                std::uint32_t columns);

}  // namespace quillmere
