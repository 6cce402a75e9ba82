#include "quillmere/app/templates/templates.hpp"

#include <algorithm>
#include <span>
#include <string>

#include "quillmere/app/app_state.hpp"
#include "quillmere/app/commands/small_commands.hpp"
#include "quillmere/app/page/controls.hpp"
#include "quillmere/app/shell/controls.hpp"
#include "quillmere/app/templates/template_art.hpp"

namespace quillmere {

namespace templates_detail {

// The band's designs: (design name, tile label).
constexpr std::pair<const char*, const char*> kQuickDesigns[] = {
    {"Ivy", "Ivy"}, {"Purple Clouds", "Purple Clouds"}, {"Notebook", "Notebook"}};
constexpr std::pair<const char*, const char*> kMeetingDesign{"Informal Meeting Notes", "Meeting"};

TextButtonLook tile_look(const ui::UiTheme& theme, const TemplateLook& look) {
  TextButtonLook tile;
  tile.fill = look.page;
  tile.hover = ui::color_mix(look.page, theme.focus, 0.15f);
  tile.text = look.page_text;
  tile.height = 28;
  return tile;
}

void begin_card(ui::UiContext& ui, ui::Id id, ui::Point at, ui::SizeSpec width, ui::SizeSpec height) {
  ui::NodeStyle card = card_style(ui.theme);
  card.width = width;
  card.height = height;
  card.overlay_offset = at;
  card.radius = 6;
  card.border_color = ui.theme.border;
  card.flags |= ui::node_flag::clip_children;
  ui::ui_add_node(ui, id, card);
}

void begin_row(ui::UiContext& ui, std::string_view key) {
  ui::NodeStyle row;
  row.width = ui::SizeSpec::fill(1);
  row.height = ui::SizeSpec::fit_children(1);
  row.gap = 6;
  ui::ui_add_node(ui, ui::ui_id(ui, key), row);
}

void colour_row(ui::UiContext& ui, const TemplateLook& look, std::optional<TemplateChoice>& choice) {
  begin_row(ui, "colours");
  const ui::Id row = ui::ui_current_parent(ui);
  for (std::size_t i = 0; i < std::size(kPageColors); ++i) {
    const std::uint32_t c = kPageColors[i].colorref;
    TextButtonLook swatch = tile_look(ui.theme, look);
    swatch.fill = draw::srgb8_to_linear(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                        static_cast<std::uint8_t>(c >> 16));
    swatch.hover = ui::color_mix(*swatch.fill, ui.theme.focus, 0.3f);
    swatch.text = draw::LinearRgba{0, 0, 0, 0};
    swatch.width = 24;
    swatch.height = 24;
    swatch.access_label = kPageColors[i].name;
    if (text_button(ui, ui::ui_id_indexed(row, "colour", i), " ", swatch).clicked) choice = template_choice::PageColor{i};
  }
  ui::ui_pop(ui);
}

bool close_button(ui::UiContext& ui) {
  TextButtonLook close = card_button_look(ui.theme);
  close.access_label = "Close";
  return text_button(ui, ui::ui_id(ui, "close"), "\u00D7", close).clicked;
}

}  // namespace templates_detail

bool is_template(const TemplateChoice& choice) {
  return std::holds_alternative<template_choice::Design>(choice) || std::holds_alternative<template_choice::PageColor>(choice);
}

std::optional<TemplateChoice> template_band(ui::UiContext& ui, const FramePalette&, const TemplateLook& look,
                                            ui::Point position, float width, bool colours) {
  using namespace templates_detail;
  std::optional<TemplateChoice> choice;
  begin_card(ui, ui::ui_id_with(ui::ui_current_parent(ui), "templates"), position, ui::SizeSpec::fixed(std::max(width, 0.0f)),
             ui::SizeSpec::fit_children(1));
  begin_row(ui, "tiles");
  const ui::Id row = ui::ui_current_parent(ui);
  const TextButtonLook tile = tile_look(ui.theme, look);
  std::size_t index = 0;
  for (const auto& [design, label] : kQuickDesigns)
    if (text_button(ui, ui::ui_id_indexed(row, label, index++), label, tile).clicked) choice = template_choice::Design{design};
  if (text_button(ui, ui::ui_id_indexed(row, "Solid Color", index++), "Solid Color", tile).clicked) choice = template_choice::SolidColor{};
  if (text_button(ui, ui::ui_id_indexed(row, kMeetingDesign.second, index++), kMeetingDesign.second, tile).clicked)
    choice = template_choice::Design{kMeetingDesign.first};
  if (text_button(ui, ui::ui_id_indexed(row, "More templates", index++), "More templates", tile).clicked) choice = template_choice::More{};
  if (close_button(ui)) choice = template_choice::Dismiss{};
  ui::ui_pop(ui);
  if (colours) colour_row(ui, look, choice);
  ui::ui_pop(ui);
  return choice;
}

std::optional<TemplateChoice> template_gallery(ui::UiContext& ui, const FramePalette&, const TemplateLook& look,
                                               ui::Point size, bool alone) {
  using namespace templates_detail;
  std::optional<TemplateChoice> choice;
  begin_card(ui, ui::ui_id_with(ui::ui_current_parent(ui), "gallery"), {0, 0}, ui::SizeSpec::fixed(size.x),
             ui::SizeSpec::fixed(size.y));
  begin_row(ui, "heading");
  ui::NodeStyle title;
  title.text = alone ? "Backgrounds" : "Page Templates";
  title.bold = 1;
  title.width = ui::SizeSpec::fill(1);
  title.height = ui::SizeSpec::fixed(24);
  ui::ui_leaf(ui, ui::IdKey::of("title"), title);
  if (close_button(ui)) choice = template_choice::Dismiss{};
  ui::ui_pop(ui);

  // The designs, as many to a row as fit at 150 points each, then the page colours' row.
  const std::vector<TemplateGalleryCell> cells = gallery_cells(canvas::template_designs(), kPageColors, alone);
  const std::size_t designs = static_cast<std::size_t>(
      std::ranges::count(cells, GalleryCellKind::Design, &TemplateGalleryCell::kind));
  const std::size_t per_row = std::max<std::size_t>(1, static_cast<std::size_t>((size.x - 16) / 156));
  TextButtonLook tile = tile_look(ui.theme, look);
  tile.width = 150;
  for (std::size_t first = 0; first < designs; first += per_row) {
    ui::NodeStyle row;
    row.width = ui::SizeSpec::fill(1);
    row.height = ui::SizeSpec::fit_children(1);
    row.gap = 6;
    const ui::Id row_id = ui::ui_add_node(ui, ui::ui_id_indexed(ui::ui_current_parent(ui), "row", first), row);
    for (std::size_t i = first; i < std::min(first + per_row, designs); ++i)
      if (text_button(ui, ui::ui_id_indexed(row_id, "design", i), cells[i].name, tile).clicked)
        choice = template_choice::Design{cells[i].key};
    ui::ui_pop(ui);
  }
  if (designs < cells.size()) colour_row(ui, look, choice);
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

std::expected<void, std::string> apply_template_choice(AppState& state, const TemplateChoice& choice) {
  if (!state.canvas) return {};
  if (const auto* colour = std::get_if<template_choice::PageColor>(&choice)) {
    if (colour->index >= std::size(kPageColors)) return std::unexpected(std::string("No such page colour"));
    return set_page_background(state, kPageColors[colour->index].colorref, std::nullopt, std::nullopt);
  }
  const auto* design = std::get_if<template_choice::Design>(&choice);
  if (!design) return {};
  std::optional<canvas::TemplateDesign> found = canvas::find_template_design(design->name);
  if (!found) return std::unexpected(std::string(kTemplateNotAvailable));
  return start_template_art_job(state, {std::move(*found)}, TemplateArtUse::Apply);
}

}  // namespace quillmere
