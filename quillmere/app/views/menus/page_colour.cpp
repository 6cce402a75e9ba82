// The page colour gallery: its lists, its cells, the rule-line pictures, the custom colour picker and
// the panel that joins them.
//
// Index
//   1. The lists (colours, presets, designs, cells, current cells)
//   2. The gallery's cells and the rule-line pictures
//   3. The custom colour picker
//   4. The panel
#include "quillmere/app/views/menus/page_colour.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <utility>

#include "canvas/canvas.hpp"
#include "quillmere/app/views/shell/controls.hpp"
#include "quillmere/app/views/templates/templates.hpp"

namespace quillmere {

// ---------------------------------------------------------------------------------------------------
// 1. The lists

namespace page_colour_detail {

// #RRGGBB written as COLORREF, and back: red and blue trade places.
constexpr std::uint32_t rgb(std::uint32_t hex) {
  return ((hex >> 16) & 0xFF) | (hex & 0xFF00) | ((hex & 0xFF) << 16);
}

// The templates' table, the one list of the page colours.
constexpr std::array<PageColour, 16> kPageColours = [] {
  static_assert(std::size(kPageColors) == 16);
  std::array<PageColour, 16> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = {kPageColors[i].name, kPageColors[i].colorref};
  return colours;
}();

constexpr std::array<std::string_view, 7> kDesigns{"Ivy",    "Purple Clouds", "Notebook", "Blue Clouds",
                                                   "Tulips", "Bamboo",        "Sparks"};

const std::span<const RuleLinePreset, 8> kPresets = rule_line_preset_table();
constexpr std::array<std::string_view, 8> kPresetNames{"Narrow Ruled", "College Ruled", "Standard Ruled",
                                                       "Wide Ruled",   "Small Grid",    "Medium Grid",
                                                       "Large Grid",   "Very Large Grid"};

constexpr std::size_t kColourCells = 1 + kPageColours.size() + 1;
constexpr std::size_t kBackgroundCells = 1 + kDesigns.size() + 1;
constexpr std::size_t kRuleCells = 1 + decltype(kPresets)::extent;

bool is_grid(const onestore::RuleLines& lines) {
  return std::holds_alternative<onestore::vertical_rule::Grid>(lines.vertical);
}

}  // namespace page_colour_detail

using namespace page_colour_detail;

std::span<const PageColour, 16> page_colours() { return kPageColours; }
std::span<const std::string_view, 8> rule_line_presets() { return kPresetNames; }

std::array<GalleryGroup, 3> background_groups() {
  return {{{"Page Color", kColourCells, 9, 40, 32},
           {"Background", kBackgroundCells, 3, 120, 92},
           {"Rule Lines", kRuleCells, 9, 40, 40}}};
}

std::vector<BackgroundItem> background_items() {
  std::vector<BackgroundItem> items;
  items.emplace_back(background_item::Color{});
  for (const PageColour& c : kPageColours) items.emplace_back(background_item::Color{c.colour});
  items.emplace_back(background_item::CustomColor{});
  items.emplace_back(background_item::Design{});
  for (std::string_view design : kDesigns) items.emplace_back(background_item::Design{design});
  items.emplace_back(background_item::ShowAll{});
  items.emplace_back(background_item::Rules{});
  for (std::uint8_t p = 0; p < kPresets.size(); ++p) items.emplace_back(background_item::Rules{p});
  return items;
}

std::vector<std::size_t> current_background_cells(std::span<const BackgroundItem> items,
                                                  std::optional<std::uint32_t> page_colour,
                                                  const std::optional<onestore::RuleLines>& rule_lines) {
  std::vector<std::size_t> current;
  if (page_colour) {
    std::optional<std::size_t> swatch, custom;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (const auto* c = std::get_if<background_item::Color>(&items[i]); c && c->colour == page_colour) swatch = i;
      if (std::holds_alternative<background_item::CustomColor>(items[i])) custom = i;
    }
    if (swatch) {
      current.push_back(*swatch);
    } else if (custom) {
      current.push_back(*custom);
    }
  }
  if (rule_lines) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      const auto* r = std::get_if<background_item::Rules>(&items[i]);
      if (!r || !r->preset) continue;
      const onestore::RuleLines& preset = kPresets[*r->preset].lines;
      // Exactly as 32-bit floats: a spacing typed elsewhere marks nothing.
      if (is_grid(preset) == is_grid(*rule_lines) && preset.spacing == rule_lines->spacing) {
        current.push_back(i);
        break;
      }
    }
  }
  return current;
}

// ---------------------------------------------------------------------------------------------------
// 2. The gallery's cells and the rule-line pictures

namespace page_colour_detail {

// Eight sectors round a white centre, drawn as paths.
constexpr std::string_view kRainbowIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)"
    R"(<path d="M8 8L8 0A8 8 0 0 1 13.657 2.343Z" fill="#FF4D4D"/>)"
    R"(<path d="M8 8L13.657 2.343A8 8 0 0 1 16 8Z" fill="#FFA53D"/>)"
    R"(<path d="M8 8L16 8A8 8 0 0 1 13.657 13.657Z" fill="#FFE14D"/>)"
    R"(<path d="M8 8L13.657 13.657A8 8 0 0 1 8 16Z" fill="#5FD35F"/>)"
    R"(<path d="M8 8L8 16A8 8 0 0 1 2.343 13.657Z" fill="#4DC3FF"/>)"
    R"(<path d="M8 8L2.343 13.657A8 8 0 0 1 0 8Z" fill="#5A6CFF"/>)"
    R"(<path d="M8 8L0 8A8 8 0 0 1 2.343 2.343Z" fill="#B45AFF"/>)"
    R"(<path d="M8 8L2.343 2.343A8 8 0 0 1 8 0Z" fill="#FF5AC8"/>)"
    R"(<path d="M8 5.5A2.5 2.5 0 1 1 8 10.5A2.5 2.5 0 1 1 8 5.5Z" fill="#FFFFFF"/>)"
    R"(</svg>)";

ui::Id text_cell(ui::UiContext& ctx, std::string_view key, std::string_view text, ui::SizeSpec height) {
  ui::NodeStyle s;
  s.width = ui::SizeSpec::fill();
  s.height = height;
  s.text = text;
  s.font_size = ctx.theme.text_size - 2;
  s.text_align = ui::kAlignCentre;
  s.wrap = ui::WrapMode::Wrap;
  const ui::Id id = ui::ui_add_node(ctx, ui::ui_id(ctx, key), s);
  ui::ui_pop(ctx);
  return id;
}

void name_node(ui::UiContext& ctx, ui::Id id, std::string_view name) {
  if (ui::AccessNode* access = ui::ui_node_access(ctx, id)) access->label = std::string(name);
}

// The page's own paper behind a rule-line picture and a design's thumbnail.
constexpr ui::Rgba kPaper{1, 1, 1, 1};

void colour_cell(ui::UiContext& ctx, ui::Id cell, const background_item::Color& item) {
  if (!item.colour) {
    (void)text_cell(ctx, "none", "None", ui::SizeSpec::fill());
    return;
  }
  ui::NodeStyle s;
  s.width = ui::SizeSpec::fill();
  s.height = ui::SizeSpec::fill();
  s.radius = 2;
  s.background = colorref_to_rgba(*item.colour);
  s.border_color = ctx.theme.border;
  (void)ui::ui_add_node(ctx, ui::ui_id(ctx, "swatch"), s);
  ui::ui_pop(ctx);
  for (const PageColour& c : kPageColours)
    if (c.colour == *item.colour) name_node(ctx, cell, c.name);
}

void custom_cell(ui::UiContext& ctx, ui::Id cell) {
  ui::NodeStyle s;
  s.width = ui::SizeSpec::fixed(16);
  s.height = ui::SizeSpec::fixed(16);
  s.icon = kRainbowIcon;
  s.offset = {8, 4};
  (void)ui::ui_add_node(ctx, ui::ui_id(ctx, "rainbow"), s);
  ui::ui_pop(ctx);
  name_node(ctx, cell, "Custom Color");
}

// A design's art on a page shown 700 points wide in a cell's 112-point thumbnail.
constexpr float kThumbnailScale = 112.0f / 700.0f;

struct ThumbnailCache {
  std::mutex lock;
  std::map<std::pair<std::string, float>, std::vector<PlacedArt>> art;
};

ThumbnailCache& thumbnail_cache() {
  static ThumbnailCache cache;
  return cache;
}

// Rendered once per design and pixel density: the renderer keys its textures by the pictures' identities,
// so the same pictures must come back every frame.
std::vector<PlacedArt> template_thumbnails(std::string_view design, float pixels_per_point) {
  ThumbnailCache& cache = thumbnail_cache();
  const std::lock_guard hold(cache.lock);
  const auto key = std::make_pair(std::string(design), pixels_per_point);
  auto found = cache.art.find(key);
  if (found == cache.art.end()) {
    std::vector<PlacedArt> placed;
    if (const std::optional<canvas::TemplateDesign> found_design = canvas::find_template_design(design)) {
      const TemplateLook look{kPaper, ui::Rgba{0, 0, 0, 1}, false};
      placed = template_art_placements(found_design->art, kThumbnailScale, pixels_per_point, look);
    }
    found = cache.art.emplace(key, std::move(placed)).first;
  }
  return found->second;
}

void design_cell(ui::UiContext& ctx, const background_item::Design& item) {
  if (!item.name) {
    (void)text_cell(ctx, "none", "None", ui::SizeSpec::fill());
    return;
  }
  ui::NodeStyle thumb;
  thumb.width = ui::SizeSpec::fill();
  thumb.height = ui::SizeSpec::fill(1, 0);
  thumb.radius = 2;
  thumb.background = kPaper;
  thumb.border_color = ctx.theme.border;
  thumb.flags = ui::node_flag::clip_children;
  const ui::Id id = ui::ui_add_node(ctx, ui::ui_id(ctx, "thumbnail"), thumb);
  const std::vector<PlacedArt> art = template_thumbnails(*item.name, ctx.scale > 0 ? ctx.scale : 1.0f);
  for (std::size_t i = 0; i < art.size(); ++i) {
    ui::NodeStyle picture;
    picture.width = ui::SizeSpec::fixed(art[i].width);
    picture.height = ui::SizeSpec::fixed(art[i].height);
    picture.image = &art[i].image;
    picture.flags = ui::node_flag::overlay;
    picture.overlay_offset = {art[i].x, art[i].y};
    (void)ui::ui_add_node(ctx, ui::ui_id_indexed(id, "art", i), picture);
    ui::ui_pop(ctx);
  }
  ui::ui_pop(ctx);
  (void)text_cell(ctx, "label", *item.name, ui::SizeSpec::fixed(18));
}

void rules_cell(ui::UiContext& ctx, ui::Id cell, const background_item::Rules& item) {
  if (!item.preset) {
    (void)text_cell(ctx, "none", "None", ui::SizeSpec::fill());
    return;
  }
  ui::NodeStyle s;
  s.width = ui::SizeSpec::fixed(32);
  s.height = ui::SizeSpec::fixed(32);
  s.background = kPaper;
  s.border_color = ctx.theme.border;
  (void)ui::ui_add_node(ctx, ui::ui_id(ctx, "lines"), s);
  rule_line_thumbnail(ctx, kPaper, kPresets[*item.preset].lines);
  ui::ui_pop(ctx);
  name_node(ctx, cell, kPresets[*item.preset].name);
}

// A rule colour as the page keeps it (0xRRGGBB) against the background, as the page draws it.
ui::Rgba adjusted(std::uint32_t colour, ui::Rgba background) {
  const draw::LinearRgba reference{background.r, background.g, background.b, background.a};
  const draw::LinearRgba c = canvas::rule_line_color(rgb(colour), reference);
  return ui::Rgba{c.r, c.g, c.b, c.a};
}

}  // namespace page_colour_detail

void rule_line_thumbnail(ui::UiContext& ctx, ui::Rgba background, const onestore::RuleLines& lines) {
  constexpr float kSide = 32;
  constexpr float kUnitsPerHalfInch = 9;  // 36 points at a quarter
  const float step = lines.spacing * kUnitsPerHalfInch;
  if (step > 0) {
    const ui::Rgba colour = adjusted(lines.color, background);
    for (float y = 3.6f; y < kSide; y += step) ui::ui_add_shape(ctx, ui::Rect{0, y, kSide, y + 1}, colour, 0);
  }
  if (const auto* g = std::get_if<onestore::vertical_rule::Grid>(&lines.vertical)) {
    const float across = g->spacing * kUnitsPerHalfInch;
    if (across > 0) {
      const ui::Rgba colour = adjusted(g->color, background);
      for (float x = std::fmod(9.0f, across); x < kSide; x += across)
        ui::ui_add_shape(ctx, ui::Rect{x, 0, x + 1, kSide}, colour, 0);
    }
  } else if (const auto* m = std::get_if<onestore::vertical_rule::Margin>(&lines.vertical)) {
    ui::ui_add_shape(ctx, ui::Rect{8, 0, 9, kSide}, adjusted(m->color, background), 0);
  }
}

std::optional<std::size_t> background_gallery(ui::UiContext& ctx, ui::Id popup, const ui::Placement& placement,
                                              std::span<const GalleryGroup> groups,
                                              std::span<const BackgroundItem> items,
                                              std::span<const std::size_t> current) {
  return gallery_popup(ctx, popup, placement, groups, current, [&](ui::UiContext& c, std::size_t i) {
    if (i >= items.size()) return;
    const ui::Id cell = ui::ui_current_parent(c);
    std::visit(onestore::overloaded{
                   [&](const background_item::Color& item) { colour_cell(c, cell, item); },
                   [&](const background_item::CustomColor&) { custom_cell(c, cell); },
                   [&](const background_item::Design& item) { design_cell(c, item); },
                   [&](const background_item::ShowAll&) {
                     (void)text_cell(c, "label", "Show All\u2026", ui::SizeSpec::fill());
                   },
                   [&](const background_item::Rules& item) { rules_cell(c, cell, item); },
               },
               items[i]);
  });
}

// ---------------------------------------------------------------------------------------------------
// 3. The custom colour picker

std::uint32_t picker_colour(const std::array<float, 3>& hsl) { return ui::hsl_to_rgb(hsl[0], hsl[1], hsl[2]); }

std::string colour_hex_text(std::uint32_t colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  return text;
}

ui::Id custom_colour_popup_id(ui::Id gallery) { return ui::ui_id_with(gallery, "custom"); }

namespace page_colour_detail {

constexpr float kFieldWidth = 256;
constexpr float kFieldHeight = 128;
constexpr float kBarHeight = 14;
constexpr std::size_t kFieldColumns = 64;
constexpr std::size_t kBarSegments = 32;

ui::Rgba hsl_rgba(float hue, float saturation, float lightness) {
  return colorref_to_rgba(ui::hsl_to_rgb(hue, saturation, lightness));
}

// Two outlined circles centred on `at`: a white ring inside a dark translucent one, which shows on any
// colour.
void picker_marker(ui::UiContext& ctx, ui::Point at) {
  struct Ring {
    float size;
    ui::Rgba border;
  };
  const Ring rings[] = {{12, ui::Rgba{0, 0, 0, 0.6f}}, {10, ui::Rgba{1, 1, 1, 1}}};
  for (std::size_t i = 0; i < 2; ++i) {
    ui::NodeStyle s;
    s.width = ui::SizeSpec::fixed(rings[i].size);
    s.height = ui::SizeSpec::fixed(rings[i].size);
    s.radius = rings[i].size / 2;
    s.border_color = rings[i].border;
    s.flags = ui::node_flag::overlay;
    s.overlay_offset = {at.x - rings[i].size / 2, at.y - rings[i].size / 2};
    (void)ui::ui_add_node(ctx, ui::ui_id_indexed(ui::ui_current_parent(ctx), "ring", i), s);
    ui::ui_pop(ctx);
  }
}

// Where the pointer lies across and down `id`'s last rectangle, each clamped to 0..1.
// A press and its release within one frame count too.
std::optional<ui::Point> held_fraction(ui::UiContext& ctx, ui::Id id) {
  const ui::UiResponse response = ui::ui_response(ctx, id);
  if (!response.pressed && !response.press_began && !response.clicked) return std::nullopt;
  const std::optional<ui::Rect> r = ui::ui_last_rect(ctx, id);
  if (!r || r->x1 <= r->x0 || r->y1 <= r->y0) return std::nullopt;
  const float x = (ctx.pointer_position.x - r->x0) / (r->x1 - r->x0);
  const float y = (ctx.pointer_position.y - r->y0) / (r->y1 - r->y0);
  return ui::Point{std::clamp(x, 0.0f, 1.0f), std::clamp(y, 0.0f, 1.0f)};
}

ui::Id box(ui::UiContext& ctx, ui::Id id, float width, float height, std::uint32_t flags = 0) {
  ui::NodeStyle s;
  s.width = ui::SizeSpec::fixed(width);
  s.height = ui::SizeSpec::fixed(height);
  s.flags = flags;
  return ui::ui_add_node(ctx, id, s);
}

}  // namespace page_colour_detail

std::optional<std::uint32_t> custom_color_picker(ui::UiContext& ctx, ui::Id popup, const ui::Placement& anchor,
                                                 std::string_view title, std::uint32_t start) {
  if (!ui::ui_popup_is_open(ctx, popup)) return std::nullopt;
  ui::PopupEntry& entry = ui::ui_open_popup_entry(ctx, popup);
  if (!entry.extra) {
    const ui::HslColour from = ui::rgb_to_hsl(start);
    entry.extra = std::array<float, 3>{from.hue, from.saturation, from.lightness};
  }
  std::array<float, 3> hsl = *entry.extra;
  const ui::Id field = ui::ui_id_with(popup, "field");
  const ui::Id bar = ui::ui_id_with(popup, "saturation");
  if (const std::optional<ui::Point> at = held_fraction(ctx, field)) {
    hsl[0] = at->x * 360;
    hsl[2] = 1 - at->y;
  }
  if (const std::optional<ui::Point> at = held_fraction(ctx, bar)) hsl[1] = at->x;
  entry.extra = hsl;
  const std::uint32_t colour = picker_colour(hsl);

  const ui::Id owners[] = {popup};
  const ui::NamedKey keys[] = {ui::NamedKey::Enter};
  bool apply = !ui::ui_take_key_presses(ctx, owners, keys).empty();
  apply = apply || ui::ui_response(ctx, ui::ui_id_with(ui::ui_id_with(popup, "footer"), "apply")).clicked;
  if (apply) {
    ui::ui_close_popups(ctx, popup);
    return colour;
  }

  const ui::PopupStyle style = ui::ui_popup_style(ctx.theme);
  ui::ui_place_popup(ctx, popup, ui::access_role::Dialog, anchor, kFieldWidth + 2 * style.padding);
  ui::NodeStyle heading;
  heading.width = ui::SizeSpec::fill(1, 0);
  heading.height = ui::SizeSpec::fixed(22);
  heading.text = title;
  heading.bold = 1;
  (void)ui::ui_add_node(ctx, ui::ui_id_with(popup, "heading"), heading);
  ui::ui_pop(ctx);

  // Lightness against hue at full saturation: white at the top, the pure hue across the middle, black
  // at the foot. Columns overlap half a point so no seam shows.
  (void)box(ctx, field, kFieldWidth, kFieldHeight, ui::node_flag::clickable);
  constexpr float kColumn = kFieldWidth / kFieldColumns;
  for (std::size_t c = 0; c < kFieldColumns; ++c) {
    const float hue = (static_cast<float>(c) + 0.5f) / kFieldColumns * 360;
    const float x = static_cast<float>(c) * kColumn;
    constexpr std::size_t kBands = 16;
    for (std::size_t b = 0; b < kBands; ++b) {
      const float y0 = static_cast<float>(b) * kFieldHeight / kBands;
      const float lightness = 1 - (static_cast<float>(b) + 0.5f) / kBands;
      ui::ui_add_shape(ctx, ui::Rect{x, y0, x + kColumn + 0.5f, y0 + kFieldHeight / kBands + 0.5f},
                       hsl_rgba(hue, 1, lightness), 0);
    }
  }
  picker_marker(ctx, {hsl[0] / 360 * kFieldWidth, (1 - hsl[2]) * kFieldHeight});
  ui::ui_pop(ctx);

  (void)box(ctx, bar, kFieldWidth, kBarHeight, ui::node_flag::clickable);
  constexpr float kSegment = kFieldWidth / kBarSegments;
  for (std::size_t s = 0; s < kBarSegments; ++s) {
    const float x = static_cast<float>(s) * kSegment;
    ui::ui_add_shape(ctx, ui::Rect{x, 0, x + kSegment + 0.5f, kBarHeight},
                     hsl_rgba(hsl[0], static_cast<float>(s) / (kBarSegments - 1), hsl[2]), 0);
  }
  picker_marker(ctx, {hsl[1] * kFieldWidth, kBarHeight / 2});
  ui::ui_pop(ctx);

  ui::NodeStyle footer;
  footer.width = ui::SizeSpec::fill(1, 0);
  footer.height = ui::SizeSpec::fixed(26);
  footer.gap = 8;
  const ui::Id row = ui::ui_add_node(ctx, ui::ui_id_with(popup, "footer"), footer);
  ui::NodeStyle preview;
  preview.width = ui::SizeSpec::fixed(52);
  preview.height = ui::SizeSpec::fixed(26);
  preview.radius = 3;
  preview.background = colorref_to_rgba(colour);
  preview.border_color = ctx.theme.border;
  (void)ui::ui_add_node(ctx, ui::ui_id_with(row, "preview"), preview);
  ui::ui_pop(ctx);
  const std::string hex = colour_hex_text(colour);
  ui::NodeStyle text;
  text.width = ui::SizeSpec::fill(1, 0);
  text.height = ui::SizeSpec::fill();
  text.text = hex;
  const ui::Id hex_id = ui::ui_add_node(ctx, ui::ui_id_with(row, "hex"), text);
  ui::ui_pop(ctx);
  if (ui::AccessNode* access = ui::ui_node_access(ctx, hex_id)) access->value = hex;
  (void)text_button(ctx, ui::ui_id_with(row, "apply"), "Apply");
  ui::ui_pop(ctx);
  ui::ui_pop(ctx);
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------------
// 4. The panel

std::optional<CommandItem> page_color_panel(ui::UiContext& ctx, ui::Id popup, const ui::Placement& placement,
                                            std::optional<std::uint32_t> page_colour,
                                            const std::optional<onestore::RuleLines>& rule_lines) {
  // The picker is declared after the gallery, so that opening it from the gallery's cell shows it in
  // the same frame (a popup left undeclared in the frame it opens is closed again). The two are never
  // open together: choosing a cell closes the gallery.
  const ui::Id custom = custom_colour_popup_id(popup);
  const auto picker = [&]() -> std::optional<CommandItem> {
    const std::optional<std::uint32_t> mixed =
        custom_color_picker(ctx, custom, placement, "Custom Color", page_colour.value_or(kCustomColourStart));
    if (!mixed) return std::nullopt;
    return command_item::PageColorChoice{*mixed};
  };

  const std::array<GalleryGroup, 3> groups = background_groups();
  const std::vector<BackgroundItem> items = background_items();
  const std::vector<std::size_t> current = current_background_cells(items, page_colour, rule_lines);
  const std::optional<std::size_t> chosen = background_gallery(ctx, popup, placement, groups, items, current);
  if (!chosen || *chosen >= items.size()) return picker();
  return std::visit(
      onestore::overloaded{
          [](const background_item::Color& item) -> std::optional<CommandItem> {
            return command_item::PageColorChoice{item.colour};
          },
          [&](const background_item::CustomColor&) -> std::optional<CommandItem> {
            ui::ui_open_popup(ctx, custom);
            return picker();
          },
          [](const background_item::Design& item) -> std::optional<CommandItem> {
            return command_item::TemplateChoice{std::string(item.name.value_or(""))};
          },
          [](const background_item::ShowAll&) -> std::optional<CommandItem> { return command_item::ShowTemplates{}; },
          [](const background_item::Rules& item) -> std::optional<CommandItem> {
            return command_item::RuleLinesChoice{item.preset};
          },
      },
      items[*chosen]);
}

}  // namespace quillmere
