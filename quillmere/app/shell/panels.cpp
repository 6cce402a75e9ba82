#include "quillmere/app/shell/panels.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "draw/render/icon/builtin_icons.hpp"
#include "notebook/notebook.hpp"
#include "quillmere/app/menus/menu_rows.hpp"
#include "quillmere/app/shell/galleries.hpp"

namespace quillmere {

namespace panels_detail {

// #RRGGBB written as COLORREF.
constexpr std::uint32_t rgb(std::uint32_t hex) {
  return ((hex >> 16) & 0xFF) | (hex & 0xFF00) | ((hex & 0xFF) << 16);
}

constexpr std::array<PageColour, 16> kPageColours{{
    {"Blue", rgb(0xEDF5FE)},     {"Red", rgb(0xFFEEEF)},      {"Lemon", rgb(0xFDFDDD)},
    {"Apple", rgb(0xECF9E5)},    {"Blue Mist", rgb(0xE5EDF3)}, {"Magenta", rgb(0xFBEDF6)},
    {"Yellow", rgb(0xFFFADF)},   {"Green", rgb(0xECF0E5)},    {"Silver", rgb(0xE9E9ED)},
    {"Purple", rgb(0xF3E9FF)},   {"Tan", rgb(0xF9F4E7)},      {"Cyan", rgb(0xE5EFEB)},
    {"Purple Mist", rgb(0xE8E3EB)}, {"Red Chalk", rgb(0xEFDEDE)}, {"Orange", rgb(0xFBF2E1)},
    {"Teal", rgb(0xD4F9F2)},
}};

constexpr std::array<std::string_view, 7> kDesigns{"Ivy",     "Purple Clouds", "Notebook", "Blue Clouds",
                                                   "Tulips",  "Bamboo",        "Sparks"};
constexpr std::array<std::string_view, 8> kRulePresets{"Narrow Ruled", "College Ruled", "Standard Ruled",
                                                       "Wide Ruled",   "Small Grid",    "Medium Grid",
                                                       "Large Grid",   "Very Large Grid"};
// Line gaps of the presets' thumbnails, in points of the 32-point cell.
constexpr std::array<float, 8> kRuleGaps{4, 6, 8, 11, 3, 7, 10, 14};

void cell_text(ui::UiContext& ctx, std::string_view key, std::string_view text) {
  ui::NodeStyle s;
  s.width = ui::SizeSpec::fill();
  s.height = ui::SizeSpec::fill();
  s.text = text;
  s.font_size = ctx.theme.text_size - 2;
  s.text_align = ui::kAlignCentre;
  s.wrap = ui::WrapMode::Wrap;
  (void)ui::ui_add_node(ctx, ui::ui_id(ctx, key), s);
  ui::ui_pop(ctx);
}

void rule_thumbnail(ui::UiContext& ctx, std::size_t preset) {
  ui::NodeStyle s;
  s.width = ui::SizeSpec::fill();
  s.height = ui::SizeSpec::fill();
  s.background = ui::Rgba{1, 1, 1, 1};
  s.border_color = ctx.theme.border;
  (void)ui::ui_add_node(ctx, ui::ui_id(ctx, "lines"), s);
  const float gap = kRuleGaps[preset];
  const ui::Rgba line{0.55f, 0.7f, 0.85f, 1};
  for (float y = 3; y < 31; y += gap) ui::ui_add_shape(ctx, ui::Rect{0, y, 32, y + 1}, line, 0);
  if (preset >= 4) {
    for (float x = 3; x < 31; x += gap) ui::ui_add_shape(ctx, ui::Rect{x, 0, x + 1, 32}, line, 0);
  } else {
    ui::ui_add_shape(ctx, ui::Rect{7, 0, 8, 32}, ui::Rgba{0.9f, 0.45f, 0.45f, 1}, 0);
  }
  ui::ui_pop(ctx);
}

}  // namespace panels_detail

using namespace panels_detail;

std::optional<std::string_view> style_name(std::string_view key) {
  for (const notebook::StyleSlot& s : notebook::kStyleSlots)
    if (s.key == key) return s.label;
  return std::nullopt;
}

std::optional<CommandItem> styles_palette(ui::UiContext& ctx, ui::Id popup, const ui::Placement& placement,
                                           std::optional<std::string_view> current_style) {
  if (!ui::ui_popup_is_open(ctx, popup)) return std::nullopt;
  std::vector<std::string_view> labels;
  for (const notebook::StyleSlot& s : notebook::kStyleSlots) labels.push_back(s.label);
  const std::optional<std::string_view> current = current_style ? style_name(*current_style) : std::nullopt;
  // No style of the list: the empty label, which no row has, so none is marked.
  const std::vector<ui::MenuItem> rows = combo_entries(labels, current.value_or(std::string_view()));
  const std::optional<std::size_t> chosen = ui::ui_menu_popup(ctx, popup, placement, rows);
  if (!chosen) return std::nullopt;
  return command_item::Command{Command::style(*chosen)};
}

std::span<const PageColour, 16> page_colours() { return kPageColours; }
std::span<const std::string_view> background_designs() { return kDesigns; }
std::span<const std::string_view, 8> rule_line_presets() { return kRulePresets; }

std::vector<command_item::TemplateChoice> background_choices() {
  std::vector<command_item::TemplateChoice> choices;
  for (std::string_view design : kDesigns) choices.push_back({std::string(design)});
  return choices;
}

void swatch_node(ui::UiContext& ctx, ui::Rgba colour, float size) {
  ui::NodeStyle s;
  s.width = ui::SizeSpec::fixed(size);
  s.height = ui::SizeSpec::fixed(size);
  s.background = colour;
  (void)ui::ui_leaf(ctx, ui::IdKey::of("line"), s);
}

std::optional<CommandItem> page_color_popup(ui::UiContext& ctx, ui::Id popup, const ui::Placement& placement,
                                             std::optional<std::uint32_t> page_colour) {
  constexpr std::size_t kColours = 1 + kPageColours.size();
  constexpr std::size_t kBackgrounds = 1 + kDesigns.size();
  const GalleryGroup groups[] = {{"Page Color", kColours, 9, 40, 32},
                                 {"Background", kBackgrounds, 4, 90, 40},
                                 {"Rule Lines", 1 + kRulePresets.size(), 9, 40, 40}};
  std::vector<std::size_t> current;
  if (!page_colour) {
    current.push_back(0);
  } else {
    for (std::size_t i = 0; i < kPageColours.size(); ++i)
      if (kPageColours[i].colour == *page_colour) current.push_back(1 + i);
  }
  const std::optional<std::size_t> chosen =
      gallery_popup(ctx, popup, placement, groups, current, [&](ui::UiContext& c, std::size_t item) {
        if (item == 0 || item == kColours || item == kColours + kBackgrounds) return cell_text(c, "none", "None");
        if (item < kColours) {
          ui::NodeStyle s;
          s.width = ui::SizeSpec::fill();
          s.height = ui::SizeSpec::fill();
          s.radius = 2;
          s.background = colorref_to_rgba(kPageColours[item - 1].colour);
          s.border_color = c.theme.border;
          const ui::Id id = ui::ui_add_node(c, ui::ui_id(c, "swatch"), s);
          ui::ui_pop(c);
          if (ui::AccessNode* access = ui::ui_node_access(c, id)) access->label = std::string(kPageColours[item - 1].name);
          return;
        }
        if (item < kColours + kBackgrounds) return cell_text(c, "label", kDesigns[item - kColours - 1]);
        rule_thumbnail(c, item - kColours - kBackgrounds - 1);
      });
  if (!chosen) return std::nullopt;
  const std::size_t item = *chosen;
  if (item < kColours) {
    return command_item::PageColorChoice{item == 0 ? std::nullopt : std::optional(kPageColours[item - 1].colour)};
  }
  if (item < kColours + kBackgrounds) {
    if (item == kColours) return command_item::TemplateChoice{""};
    return background_choices()[item - kColours - 1];
  }
  const std::size_t preset = item - kColours - kBackgrounds;
  if (preset == 0) return command_item::RuleLinesChoice{std::nullopt};
  return command_item::RuleLinesChoice{static_cast<std::uint8_t>(preset - 1)};
}

ui::Id sync_button_id() { return ui::ui_id_with(ui::kRootId, "sync-button"); }

void sync_status_button(ui::UiContext& ctx, const SyncButtonLook& look) {
  const ui::Id popup = ui::ui_id_with(ui::kRootId, "sync-status");
  const ui::Id id = sync_button_id();
  const bool open = ui::ui_popup_is_open(ctx, popup);
  // The picture stays the server's: the state is told by the tooltip and the accessible value.
  const IconLayers icon{draw::icons::kServer};
  const ui::UiResponse response = icon_button(ctx, id, icon, open);
  set_toggle_state(ctx, id, std::nullopt);
  if (look.update) {
    // The dot in the button's corner: a box painted over the button's own face.
    for (auto node = ctx.nodes.rbegin(); node != ctx.nodes.rend(); ++node) {
      if (node->id != id) continue;
      node->decorations.push_back({ui::Rect{kButtonSize - 8, 1, kButtonSize - 1, 8}, ctx.theme.focus, 3.5f});
      break;
    }
  }
  ui::ui_tooltip(ctx, look.title, "", look.update ? std::optional<std::string_view>(*look.update) : std::nullopt);
  if (ui::AccessNode* access = ui::ui_node_access(ctx, id)) {
    access->label = "Notebook Sync Status";
    access->value = look.title;
    if (look.update) access->description = "Quillmere " + *look.update;
    access->has_popup_menu = true;
    access->expanded = open;
  }
  if (!response.clicked) return;
  if (open) {
    ui::ui_close_popups(ctx, popup);
  } else {
    ui::ui_open_popup(ctx, popup);
  }
}

}  // namespace quillmere
