#include "quillmere/app/views/templates/templates.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/services/page/small_commands.hpp"
#include "quillmere/app/views/page/controls.hpp"
#include "quillmere/app/views/shell/controls.hpp"
#include "quillmere/app/services/templates/template_art.hpp"

namespace quillmere {

namespace templates_detail {

// The band's quick tiles in order; "More templates" always ends the row after them.
constexpr TemplateTile kQuickTiles[] = {
    {TileKind::Design, "Ivy", 0, "Ivy"},
    {TileKind::Design, "Purple Clouds", 0, "Purple Clouds"},
    {TileKind::Design, "Notebook", 0, "Notebook"},
    {TileKind::SolidColor, "", 0, "Solid Color"},
    {TileKind::Design, "Informal Meeting Notes", 0, "Meeting"},
};
constexpr TemplateTile kMoreTile{TileKind::More, "", 0, "More templates"};

// Every swatch and tile of a colour is this many points of its row: 24 and a gap of 6.
constexpr float kSwatchStep = 30;
// A gallery tile with the gap after it.
constexpr float kGalleryStep = 164;
// The page the designs are laid out on, and the art's pixels a point over the thumbnail's scale, so
// that the art stays sharp on a screen of two pixels a point.
constexpr float kDesignPageWidth = 612;
constexpr float kArtFactor = 2;

// The plus of the "More templates" tile's green round badge, drawn in white.
constexpr std::string_view kPlusIcon =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M8 3V13M3 8H13" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round"/></svg>)svg";
constexpr float kBadgeSize = 36;
constexpr std::string_view kCloseLayers[] = {draw::icons::kClose};

ui::Rgba colorref_colour(std::uint32_t c) {
  return draw::srgb8_to_linear(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                               static_cast<std::uint8_t>(c >> 16));
}

const std::vector<PlacedArt>& design_art(TemplateThumbnails& thumbnails, const TemplateLook& look,
                                         std::string_view design) {
  auto [at, added] = thumbnails.try_emplace({std::string(design), look.dark});
  if (added) {
    if (const std::optional<canvas::TemplateDesign> found = canvas::find_template_design(design))
      at->second = template_art_placements(found->art, kTileThumbnailWidth / kDesignPageWidth, kArtFactor, look);
  }
  return at->second;
}

void fill_leaf(ui::UiContext& ui, ui::Id id, ui::Point at, ui::Point size, ui::Rgba fill) {
  ui::NodeStyle style;
  style.width = ui::SizeSpec::fixed(size.x);
  style.height = ui::SizeSpec::fixed(size.y);
  style.background = fill;
  style.flags = ui::node_flag::overlay;
  style.overlay_offset = at;
  ui::ui_add_node(ui, id, style);
  ui::ui_pop(ui);
}

// The thumbnail's content for its kind; `art` is false for a gallery tile scrolled out of sight.
void thumbnail_content(ui::UiContext& ui, TemplateThumbnails& thumbnails, const TemplateLook& look,
                       const TemplateTile& tile, bool art) {
  const ui::Id thumbnail = ui::ui_current_parent(ui);
  switch (tile.kind) {
    case TileKind::Design: {
      if (!art) break;
      const std::vector<PlacedArt>& placed = design_art(thumbnails, look, tile.design);
      for (std::size_t k = 0; k < placed.size(); ++k) {
        ui::NodeStyle piece;
        piece.width = ui::SizeSpec::fixed(placed[k].width);
        piece.height = ui::SizeSpec::fixed(placed[k].height);
        piece.image = &placed[k].image;
        piece.flags = ui::node_flag::overlay;
        piece.overlay_offset = {placed[k].x, placed[k].y};
        ui::ui_add_node(ui, ui::ui_id_indexed(thumbnail, "art", k), piece);
        ui::ui_pop(ui);
      }
      break;
    }
    case TileKind::SolidColor:
      for (std::size_t i = 0; i < 4; ++i)
        fill_leaf(ui, ui::ui_id_indexed(thumbnail, "band", i), {28.0f * static_cast<float>(i), 0},
                  {28, kTileThumbnailHeight}, page_colour_fill(look, i));
      break;
    case TileKind::More: {
      ui::NodeStyle badge;
      badge.width = ui::SizeSpec::fixed(kBadgeSize);
      badge.height = ui::SizeSpec::fixed(kBadgeSize);
      badge.radius = kBadgeSize / 2;
      badge.background = draw::srgb8_to_linear(0x2E, 0x9E, 0x5B);
      badge.icon = kPlusIcon;
      badge.text_color = ui::Rgba{1, 1, 1, 1};
      badge.text_align = ui::kAlignCentre;
      badge.flags = ui::node_flag::overlay;
      badge.overlay_offset = {(kTileThumbnailWidth - kBadgeSize) / 2, (kTileThumbnailHeight - kBadgeSize) / 2};
      ui::ui_add_node(ui, ui::ui_id_with(thumbnail, "badge"), badge);
      ui::ui_pop(ui);
      break;
    }
    case TileKind::PageColor:
      break;
  }
}

bool tile(ui::UiContext& ui, TemplateThumbnails& thumbnails, const TemplateLook& look, std::size_t index,
          const TemplateTile& tile, bool art) {
  const float width = template_tile_width(ui::ui_text_width(ui, tile.label).width);
  ui::NodeStyle column;
  column.width = ui::SizeSpec::fixed(width);
  column.height = ui::SizeSpec::fixed(kTileHeight);
  column.direction = ui::kDirectionColumn;
  const ui::Id id = ui::ui_add_node(ui, ui::ui_id_indexed(ui::ui_current_parent(ui), tile.label, index), column);

  ui::NodeStyle thumbnail;
  thumbnail.width = ui::SizeSpec::fixed(kTileThumbnailWidth);
  thumbnail.height = ui::SizeSpec::fixed(kTileThumbnailHeight);
  thumbnail.offset = {(width - kTileThumbnailWidth) / 2, 0};
  thumbnail.radius = 4;
  thumbnail.border_color = ui.theme.border;
  thumbnail.hover_border_color = ui.theme.focus;
  thumbnail.background = tile.kind == TileKind::PageColor ? page_colour_fill(look, tile.colour)
                         : tile.kind == TileKind::More    ? ui.theme.popup_background
                                                          : look.page;
  thumbnail.flags = ui::node_flag::clickable | ui::node_flag::clip_children;
  thumbnail.role = ui::access_role::Button;
  const ui::Id thumb = ui::ui_add_node(ui, ui::ui_id_with(id, "thumbnail"), thumbnail);
  if (ui::AccessNode* access = ui::ui_node_access(ui, thumb)) access->label = std::string(tile.label);
  thumbnail_content(ui, thumbnails, look, tile, art);
  ui::ui_pop(ui);

  ui::NodeStyle label;
  label.width = ui::SizeSpec::fixed(width);
  label.height = ui::SizeSpec::fixed(22);
  label.text = tile.label;
  label.text_align = ui::kAlignCentre;
  ui::ui_leaf(ui, ui::IdKey::of("label"), label);
  ui::ui_pop(ui);
  return ui::ui_response(ui, thumb).clicked;
}

std::optional<TemplateChoice> chosen(const TemplateTile& tile) {
  switch (tile.kind) {
    case TileKind::Design:
      return template_choice::Design{std::string(tile.design)};
    case TileKind::PageColor:
      return template_choice::PageColor{tile.colour};
    case TileKind::SolidColor:
      return template_choice::SolidColor{};
    case TileKind::More:
      return template_choice::More{};
  }
  return std::nullopt;
}

void begin_row(ui::UiContext& ui, ui::Id id, float gap) {
  ui::NodeStyle row;
  row.width = ui::SizeSpec::fit_children(1);
  row.height = ui::SizeSpec::fit_children(1);
  row.gap = gap;
  ui::ui_add_node(ui, id, row);
}

void colour_rows(ui::UiContext& ui, const TemplateLook& look, float available, std::optional<TemplateChoice>& choice) {
  const std::size_t per_row = swatches_per_row(available);
  const ui::Id parent = ui::ui_current_parent(ui);
  for (std::size_t first = 0, row = 0; first < std::size(kPageColors); first += per_row, ++row) {
    begin_row(ui, ui::ui_id_indexed(parent, "colors", row), kSwatchStep - 24);
    const ui::Id row_id = ui::ui_current_parent(ui);
    for (std::size_t i = first; i < std::min(first + per_row, std::size(kPageColors)); ++i) {
      ui::NodeStyle swatch;
      swatch.width = ui::SizeSpec::fixed(24);
      swatch.height = ui::SizeSpec::fixed(24);
      swatch.radius = 4;
      swatch.background = page_colour_fill(look, i);
      swatch.border_color = ui.theme.border;
      swatch.hover_border_color = ui.theme.focus;
      swatch.flags = ui::node_flag::clickable;
      swatch.role = ui::access_role::Button;
      const ui::Id id = ui::ui_add_node(ui, ui::ui_id_indexed(row_id, "swatch", i), swatch);
      ui::ui_pop(ui);
      if (ui::AccessNode* access = ui::ui_node_access(ui, id)) access->label = kPageColors[i].name;
      if (ui::ui_response(ui, id).clicked) choice = template_choice::PageColor{i};
    }
    ui::ui_pop(ui);
  }
}

// The band's card and the gallery's panel, over the page at `at`; its children go in a column.
void begin_panel(ui::UiContext& ui, std::string_view key, ui::Point at, std::pair<ui::SizeSpec, ui::SizeSpec> size,
                 ui::Point padding) {
  ui::NodeStyle panel = card_style(ui.theme);
  panel.width = size.first;
  panel.height = size.second;
  panel.overlay_offset = at;
  panel.radius = 6;
  panel.border_color = ui.theme.border;
  panel.padding = padding;
  panel.gap = 8;
  panel.direction = ui::kDirectionColumn;
  panel.flags |= ui::node_flag::clip_children;
  ui::ui_add_node(ui, ui::ui_id_with(ui::ui_current_parent(ui), key), panel);
}

// The band's round close button.
bool dismiss_button(ui::UiContext& ui) {
  ui::NodeStyle round;
  round.width = ui::SizeSpec::fixed(22);
  round.height = ui::SizeSpec::fixed(22);
  round.radius = 11;
  round.icon = draw::icons::kClose;
  round.text_color = ui.theme.text;
  round.text_align = ui::kAlignCentre;
  round.hover_background = ui::color_mix_35(ui.theme);
  round.flags = ui::node_flag::clickable;
  round.role = ui::access_role::Button;
  const ui::Id id = ui::ui_add_node(ui, ui::ui_id(ui, "dismiss"), round);
  ui::ui_pop(ui);
  if (ui::AccessNode* access = ui::ui_node_access(ui, id)) access->label = "Close";
  return ui::ui_response(ui, id).clicked;
}

bool close_button(ui::UiContext& ui) {
  const ui::Id id = control_id(ui, "close");
  const bool clicked = icon_button(ui, id, kCloseLayers, false).clicked;
  if (ui::AccessNode* access = ui::ui_node_access(ui, id)) access->label = "Close";
  return clicked;
}

}  // namespace templates_detail

bool is_template(const TemplateChoice& choice) {
  return std::holds_alternative<template_choice::Design>(choice) || std::holds_alternative<template_choice::PageColor>(choice);
}

float template_tile_width(float label_width) { return std::max(label_width + 4, kTileThumbnailWidth); }

std::size_t quick_tiles_shown(float more_width, std::span<const float> quick_widths, float available) {
  if (quick_widths.empty()) return 0;
  float running = more_width + 20 + quick_widths.front() + 12;
  if (available < running) return 0;
  std::size_t shown = 1;
  while (shown < quick_widths.size() && running + quick_widths[shown] + 12 <= available) running += quick_widths[shown++] + 12;
  return shown;
}

std::size_t swatches_per_row(float available) {
  return static_cast<std::size_t>(std::max(1.0f, std::floor((available - 20 + 6) / templates_detail::kSwatchStep)));
}

std::size_t gallery_columns(float width) {
  return static_cast<std::size_t>(std::max(1.0f, std::floor(((width - 48) - 20 + 12) / templates_detail::kGalleryStep)));
}

ui::Rgba page_colour_fill(const TemplateLook& look, std::size_t colour) {
  const ui::Rgba own = templates_detail::colorref_colour(kPageColors[colour % std::size(kPageColors)].colorref);
  if (!look.dark) return own;
  const draw::OkLab page = draw::linear_srgb_to_oklab(look.page.r, look.page.g, look.page.b);
  const draw::OkLab hue = draw::linear_srgb_to_oklab(own.r, own.g, own.b);
  const draw::LinearRgb dark = draw::oklab_to_linear_srgb(page.l + 0.04f, 2 * hue.a, 2 * hue.b);
  return {dark.r, dark.g, dark.b, 1};
}

bool template_tile(ui::UiContext& ui, TemplateThumbnails& thumbnails, const TemplateLook& look, std::size_t index,
                   const TemplateTile& tile) {
  return templates_detail::tile(ui, thumbnails, look, index, tile, true);
}

std::optional<TemplateChoice> templates_strip(ui::UiContext& ui, TemplateThumbnails& thumbnails, const TemplateLook& look,
                                              ui::Point position, float available, bool colours) {
  using namespace templates_detail;
  std::optional<TemplateChoice> choice;
  begin_panel(ui, "templates", position, {ui::SizeSpec::fit_children(1), ui::SizeSpec::fit_children(1)}, {10, 10});

  std::vector<float> widths;
  for (const TemplateTile& quick : kQuickTiles) widths.push_back(template_tile_width(ui::ui_text_width(ui, quick.label).width));
  const float more = template_tile_width(ui::ui_text_width(ui, kMoreTile.label).width);
  const std::size_t shown = quick_tiles_shown(more, widths, available);

  begin_row(ui, ui::ui_id(ui, "tiles"), 12);
  for (std::size_t i = 0; i <= shown; ++i) {
    const TemplateTile& each = i < shown ? kQuickTiles[i] : kMoreTile;
    if (tile(ui, thumbnails, look, i, each, true)) choice = chosen(each);
  }
  if (dismiss_button(ui)) choice = template_choice::Dismiss{};
  ui::ui_pop(ui);
  if (colours) colour_rows(ui, look, available, choice);
  ui::ui_pop(ui);
  return choice;
}

std::optional<TemplateChoice> templates_gallery(ui::UiContext& ui, TemplateThumbnails& thumbnails,
                                                const TemplateLook& look, ui::Point size, bool backgrounds) {
  using namespace templates_detail;
  std::optional<TemplateChoice> choice;
  begin_panel(ui, "gallery", {24, 24},
              {ui::SizeSpec::fixed(std::max(size.x - 48, 0.0f)), ui::SizeSpec::fixed(std::max(size.y - 48, 0.0f))},
              {10, 24});

  ui::NodeStyle header;
  header.width = ui::SizeSpec::fill(1);
  header.height = ui::SizeSpec::fit_children(1);
  ui::ui_add_node(ui, ui::ui_id(ui, "header"), header);
  ui::NodeStyle title;
  title.text = backgrounds ? "Backgrounds" : "Page Templates";
  title.bold = 1;
  title.width = ui::SizeSpec::fill(1);
  title.height = ui::SizeSpec::fixed(24);
  ui::ui_leaf(ui, ui::IdKey::of("title"), title);
  if (close_button(ui)) choice = template_choice::Dismiss{};
  ui::ui_pop(ui);

  ui::NodeStyle grid;
  grid.width = ui::SizeSpec::fill(1);
  grid.height = ui::SizeSpec::fill(1);
  grid.direction = ui::kDirectionColumn;
  grid.gap = 12;
  grid.flags = ui::node_flag::scrollable | ui::node_flag::clip_children;
  const ui::Id grid_id = ui::ui_add_node(ui, ui::ui_id(ui, "grid"), grid);
  const std::optional<ui::Rect> seen = ui::ui_last_rect(ui, grid_id);

  const std::vector<TemplateGalleryCell> cells = gallery_cells(canvas::template_designs(), kPageColors, backgrounds);
  const std::size_t columns = gallery_columns(size.x);
  for (std::size_t first = 0, row = 0; first < cells.size(); first += columns, ++row) {
    const ui::Id row_id = ui::ui_id_indexed(grid_id, "row", row);
    // Art only for rows in sight: drawing all the designs at once would hold up the frame.
    const std::optional<ui::Rect> at = ui::ui_last_rect(ui, row_id);
    const bool art = seen && at && at->y1 >= seen->y0 && at->y0 <= seen->y1;
    begin_row(ui, row_id, 12);
    for (std::size_t i = first; i < std::min(first + columns, cells.size()); ++i) {
      const TemplateGalleryCell& cell = cells[i];
      const bool design = cell.kind == GalleryCellKind::Design;
      const TemplateTile each{design ? TileKind::Design : TileKind::PageColor, design ? std::string_view(cell.key) : "",
                              design ? 0 : static_cast<std::size_t>(std::stoul(cell.key)), cell.name};
      if (tile(ui, thumbnails, look, i - first, each, art)) choice = chosen(each);
    }
    ui::ui_pop(ui);
  }
  ui::ui_pop(ui);
  ui::ui_pop(ui);
  return choice;
}

std::vector<onestore::PageOp> background_image_deletes(std::span<const onestore::PageObject> objects) {
  std::vector<onestore::PageOp> deletes;
  for (const onestore::PageObject& object : objects)
    if (const auto* image = std::get_if<onestore::Image>(&object); image != nullptr && image->background)
      deletes.emplace_back(onestore::page_op::Delete{image->id});
  return deletes;
}

std::vector<PlacedArt> template_art_placements(std::span<const canvas::TemplateArt> art, float scale, float factor,
                                               const TemplateLook& look) {
  std::vector<PlacedArt> placed;
  for (const canvas::TemplateArt& item : art) {
    std::optional<canvas::NamedArtRender> drawn =
        canvas::render_named_template_art(item.name, item.size, look.page, look.page_text, scale * factor);
    if (!drawn) continue;
    placed.push_back({std::move(drawn->image), (item.x + kPreviewMarginX) * scale, (item.y + kPreviewMarginY) * scale,
                      drawn->width * scale, drawn->height * scale});
  }
  return placed;
}

std::vector<TemplateGalleryCell> gallery_cells(std::span<const canvas::TemplateDesign> designs,
                                               std::span<const PageColorEntry> colours, bool backgrounds_only) {
  std::vector<TemplateGalleryCell> cells;
  for (const canvas::TemplateDesign& design : designs)
    cells.push_back({GalleryCellKind::Design, design.name, design.name});
  if (backgrounds_only) return cells;
  for (std::size_t i = 0; i < colours.size(); ++i)
    cells.push_back({GalleryCellKind::Colour, std::to_string(i), colours[i].name});
  return cells;
}

}  // namespace quillmere
