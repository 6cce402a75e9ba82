// The template offer of a blank page: a band of a few designs with a toggle for the page colours, and a
// gallery of every design (in the band's place, or on its own as "Backgrounds"). Each reports what the
// user chose this frame; the page area decides what the choice does to the offer, and
// `apply_template_choice` carries a chosen template out on the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "canvas/canvas.hpp"
#include "onestore/onestore.hpp"

#include "quillmere/app/state/page_state.hpp"
#include "quillmere/app/services/templates/template_art.hpp"
#include "quillmere/app/state/thumbnails.hpp"
#include "ui/ui.hpp"

namespace quillmere {

struct AppState;

// A template to put on the page: a design or a page colour.
bool is_template(const TemplateChoice& choice);

// What the offer is drawn with: the page's two colours (background, then text) and whether the page is dark.
struct TemplateLook {
  ui::Rgba page{};
  ui::Rgba page_text{};
  bool dark = false;
};

// --- Tiles, the band and the gallery ---

// What a tile shows: a design's art, one page colour, the colour bands of "Solid Color", or the
// "More templates" badge. The numbers are the choices' kinds.
enum class TileKind : std::uint8_t { Design = 0, PageColor = 1, SolidColor = 2, More = 3 };
struct TemplateTile {
  TileKind kind = TileKind::Design;
  std::string_view design;  // the design's name, for a design
  std::size_t colour = 0;   // into kPageColors, for a page colour
  std::string_view label;
};

inline constexpr float kTileThumbnailWidth = 112;
inline constexpr float kTileThumbnailHeight = 84;
inline constexpr float kTileHeight = 106;

// A tile is as wide as its label and 4 points more, and never narrower than its thumbnail.
[[nodiscard]] float template_tile_width(float label_width);
// How many of the band's quick tiles (widths in order) fit beside "More templates" in `available`
// points: none when "More templates" and the first do not fit, else the first and each next while it
// fits; the first that does not ends the row.
[[nodiscard]] std::size_t quick_tiles_shown(float more_width, std::span<const float> quick_widths, float available);
// Page colour swatches to a row of the band's colour row, at least 1.
[[nodiscard]] std::size_t swatches_per_row(float available);
// Tiles to a row of the gallery `width` wide, at least 1.
[[nodiscard]] std::size_t gallery_columns(float width);
// The fill of a page colour's tile or swatch. On a dark page the colour keeps its hue, twice as strong,
// at the lightness of the page a little raised, so it reads as that colour among dark tiles.
[[nodiscard]] ui::Rgba page_colour_fill(const TemplateLook& look, std::size_t colour);

// One tile at `index` of its row; true when its thumbnail was clicked. A design's art comes from
// `thumbnails`, drawn there on its first use.
bool template_tile(ui::UiContext& ui, TemplateThumbnails& thumbnails, const TemplateLook& look, std::size_t index,
                   const TemplateTile& tile);

// The band at `position` (window points) with `available` points of width; `colours` shows the page
// colour rows under it.
std::optional<TemplateChoice> templates_strip(ui::UiContext& ui, TemplateThumbnails& thumbnails, const TemplateLook& look,
                                              ui::Point position, float available, bool colours);
// The gallery over an area `size` large, at the current parent's origin; `backgrounds` titles it
// "Backgrounds" and leaves the page colours out, else "Page Templates". The art of tiles outside the
// visible part of its grid is drawn once they scroll in.
std::optional<TemplateChoice> templates_gallery(ui::UiContext& ui, TemplateThumbnails& thumbnails,
                                                const TemplateLook& look, ui::Point size, bool backgrounds);

// --- The lists behind the offer ---

// The deletions that take a page's background pictures off it, in page order: applying a template
// replaces them.
[[nodiscard]] std::vector<onestore::PageOp> background_image_deletes(std::span<const onestore::PageObject> objects);

// A design's art placed for a preview (PlacedArt, thumbnails.hpp).
[[nodiscard]] std::vector<PlacedArt> template_art_placements(std::span<const canvas::TemplateArt> art, float scale,
                                                             float factor, const TemplateLook& look);
inline constexpr float kPreviewMarginX = 72;
inline constexpr float kPreviewMarginY = 40;

// A cell of the template gallery: a design by its name, or a page colour by its place in the list.
enum class GalleryCellKind : std::uint8_t { Design, Colour };
struct TemplateGalleryCell {
  GalleryCellKind kind = GalleryCellKind::Design;
  std::string key;   // the design's name, or the colour's index from 0
  std::string name;  // shown
  friend bool operator==(const TemplateGalleryCell&, const TemplateGalleryCell&) = default;
};
// The designs in order, then, unless `backgrounds_only` (the "Backgrounds" gallery), the page colours.
[[nodiscard]] std::vector<TemplateGalleryCell> gallery_cells(std::span<const canvas::TemplateDesign> designs,
                                                             std::span<const PageColorEntry> colours,
                                                             bool backgrounds_only);




}  // namespace quillmere
