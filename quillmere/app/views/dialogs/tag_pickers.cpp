#include "quillmere/app/views/dialogs/tag_pickers.hpp"

#include <algorithm>

#include "quillmere/app/views/shell/tag_icons.hpp"

namespace quillmere {

namespace tag_pickers_detail {

constexpr std::array<std::array<std::uint16_t, kSymbolColumns>, kSymbolRows> kGrid{{
    {{0, 0, 0, 40, 13, 61, 41, 82, 62, 106, 107, 108, 124, 125, 126}},
    {{3, 2, 1, 43, 84, 64, 34, 75, 54, 109, 18, 110, 127, 128, 27}},
    {{6, 5, 4, 36, 77, 56, 46, 87, 67, 14, 15, 17, 129, 130, 131}},
    {{9, 8, 7, 42, 83, 63, 47, 88, 68, 21, 24, 111, 132, 133, 134}},
    {{12, 11, 10, 39, 81, 60, 38, 79, 58, 112, 22, 23, 135, 136, 137}},
    {{28, 69, 48, 29, 70, 49, 16, 80, 59, 113, 25, 26, 138, 139, 140}},
    {{30, 71, 50, 31, 72, 51, 37, 78, 57, 114, 115, 116, 141, 142, 143}},
    {{32, 73, 52, 33, 74, 53, 45, 86, 66, 117, 118, 119, 0, 0, 0}},
    {{94, 95, 96, 35, 76, 55, 100, 101, 102, 120, 19, 20, 0, 0, 0}},
    {{97, 98, 99, 44, 85, 65, 103, 104, 105, 121, 122, 123, 0, 0, 0}},
}};

// Colours are written as #RRGGBB and kept as COLORREF, the bytes the other way round.
constexpr std::uint32_t rgb(std::uint32_t value) {
  return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}

constexpr NamedColour kFontColours[] = {
    {"Black", rgb(0x000000)}, {"Brown", rgb(0x993300)}, {"Olive Green", rgb(0x333300)},
    {"Dark Green", rgb(0x003300)}, {"Dark Teal", rgb(0x003366)}, {"Dark Blue", rgb(0x000080)},
    {"Indigo", rgb(0x333399)}, {"Gray-80%", rgb(0x333333)}, {"Dark Red", rgb(0x800000)},
    {"Orange", rgb(0xFF6600)}, {"Dark Yellow", rgb(0x808000)}, {"Green", rgb(0x008000)},
    {"Teal", rgb(0x008080)}, {"Blue", rgb(0x0000FF)}, {"Blue-Gray", rgb(0x666699)},
    {"Gray-50%", rgb(0x808080)}, {"Red", rgb(0xFF0000)}, {"Light Orange", rgb(0xFF9900)},
    {"Lime", rgb(0x99CC00)}, {"Sea Green", rgb(0x339966)}, {"Aqua", rgb(0x33CCCC)},
    {"Light Blue", rgb(0x3366FF)}, {"Violet", rgb(0x800080)}, {"Gray-40%", rgb(0x969696)},
    {"Pink", rgb(0xFF00FF)}, {"Gold", rgb(0xFFCC00)}, {"Yellow", rgb(0xFFFF00)},
    {"Bright Green", rgb(0x00FF00)}, {"Turquoise", rgb(0x00FFFF)}, {"Sky Blue", rgb(0x00CCFF)},
    {"Plum", rgb(0x993366)}, {"Gray-25%", rgb(0xC0C0C0)}, {"Rose", rgb(0xFF99CC)}, {"Tan", rgb(0xFFCC99)},
    {"Light Yellow", rgb(0xFFFF99)}, {"Light Green", rgb(0xCCFFCC)}, {"Light Turquoise", rgb(0xCCFFFF)},
    {"Pale Blue", rgb(0x99CCFF)}, {"Lavender", rgb(0xCC99FF)}, {"White", rgb(0xFFFFFF)},
};
constexpr NamedColour kHighlights[] = {
    {"Yellow", rgb(0xFFFF00)}, {"Bright Green", rgb(0x00FF00)}, {"Sky Blue", rgb(0x00CCFF)},
    {"Pink", rgb(0xFF00FF)}, {"Blue", rgb(0x0000FF)}, {"Red", rgb(0xFF0000)}, {"Dark Blue", rgb(0x000080)},
    {"Teal", rgb(0x008080)}, {"Dark Green", rgb(0x003300)}, {"Violet", rgb(0x800080)},
    {"Dark Red", rgb(0x800000)}, {"Dark Yellow", rgb(0x808000)}, {"Gray-50%", rgb(0x808080)},
    {"Gray-25%", rgb(0xC0C0C0)}, {"Black", rgb(0x000000)},
};

constexpr float kCell = 23;
constexpr float kGroupGap = 8;
constexpr float kGroupWidth = 3 * kCell;
constexpr float kPadding = 6;

// A gap before every third cell but the first.
void group_gap(ui::UiContext& ctx, std::size_t column) {
  if (column == 0 || column % 3 != 0) return;
  ui::NodeStyle gap;
  gap.width = ui::SizeSpec::fixed(kGroupGap);
  gap.height = ui::SizeSpec::fixed(kCell);
  (void)ui::ui_leaf(ctx, ui::IdKey::indexed("gap", column), gap);
}

void empty_space(ui::UiContext& ctx, std::size_t column, float width) {
  ui::NodeStyle space;
  space.width = ui::SizeSpec::fixed(width);
  space.height = ui::SizeSpec::fixed(kCell);
  (void)ui::ui_leaf(ctx, ui::IdKey::indexed("space", column), space);
}

// A clickable cell showing `icon`, lit under the pointer, its name as tooltip; true when clicked.
bool picture_cell(ui::UiContext& ctx, ui::Id id, std::span<const std::string_view> icon, std::string_view name) {
  ui::NodeStyle cell;
  cell.width = ui::SizeSpec::fixed(kCell);
  cell.height = ui::SizeSpec::fixed(kCell);
  cell.radius = 3;
  cell.hover_background = ui::color_mix_35(ctx.theme);
  cell.flags = ui::node_flag::clickable;
  cell.role = ui::access_role::MenuItem;
  (void)ui::ui_add_node(ctx, id, cell);
  icon_leaf(ctx, ui::ui_id_with(id, "icon"), icon, ctx.theme.text, kCell);
  ui::ui_pop(ctx);
  ui::ui_tooltip(ctx, name, "", std::nullopt);
  return ui::ui_response(ctx, id).clicked;
}

ui::Id open_row(ui::UiContext& ctx, ui::Id id) {
  ui::NodeStyle row;
  row.width = ui::SizeSpec::fit_children();
  row.height = ui::SizeSpec::fixed(kCell);
  (void)ui::ui_add_node(ctx, id, row);
  return id;
}

}  // namespace tag_pickers_detail

const std::string_view kLetterIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M7 2H9L13 13H11.2L10.2 10H5.8L4.8 13H3Z)"
    R"(M6.4 8.4H9.6L8 3.8Z" fill="currentColor" fill-rule="evenodd"/></svg>)";
const std::string_view kHighlighterIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M9.5 2L13 5.5L7.5 11L4 7.5Z" )"
    R"(fill="none" stroke="currentColor" stroke-width="1.2" stroke-linejoin="round"/><path d="M4 7.5L7.5 11L6 12.5H3.5)"
    R"(L2.5 11.5Z" fill="currentColor"/></svg>)";

std::string_view tag_symbol_name(std::uint16_t code) {
  return canvas::note_tag_shape_name(code).value_or(std::string_view{});
}

const std::array<std::array<std::uint16_t, kSymbolColumns>, kSymbolRows>& tag_symbol_grid() {
  return tag_pickers_detail::kGrid;
}

std::span<const NamedColour> tag_font_colours() { return tag_pickers_detail::kFontColours; }
std::span<const NamedColour> tag_highlight_colours() { return tag_pickers_detail::kHighlights; }

SymbolChoice symbol_picker_popup(ui::UiContext& ctx, ui::Id popup, std::optional<ui::Rect> anchor, bool extras) {
  using namespace tag_pickers_detail;
  if (!ui::ui_popup_is_open(ctx, popup)) return {};
  const ui::PopupStyle style = ui::ui_popup_style(ctx.theme);
  const float width = kSymbolColumns * kCell + 4 * kGroupGap + 2 * std::max(style.padding, kPadding);
  ui::ui_place_popup(ctx, popup, ui::access_role::Menu, popup_below(ctx, anchor), width);
  if (ui::AccessNode* node = ui::ui_node_access(ctx, popup)) node->label = "Symbol";
  SymbolChoice choice;
  for (std::size_t r = 0; r < kSymbolRows; ++r) {
    (void)open_row(ctx, ui::ui_id_indexed(popup, "row", r));
    for (std::size_t c = 0; c < kSymbolColumns; ++c) {
      const std::uint16_t code = kGrid[r][c];
      if (r == 0 && code == 0) {
        // The first group of the first row is "None", or room for it; the other gaps of that row go.
        if (c != 0) continue;
        if (!extras) {
          empty_space(ctx, c, kGroupWidth);
          continue;
        }
        const ui::Id none = ui::ui_id_with(ui::ui_current_parent(ctx), "none");
        ui::NodeStyle cell;
        cell.width = ui::SizeSpec::fixed(kGroupWidth);
        cell.height = ui::SizeSpec::fixed(kCell);
        cell.radius = 3;
        cell.text = "None";
        cell.text_align = ui::kAlignCentre;
        cell.hover_background = ui::color_mix_35(ctx.theme);
        cell.flags = ui::node_flag::clickable;
        cell.role = ui::access_role::MenuItem;
        (void)ui::ui_add_node(ctx, none, cell);
        ui::ui_pop(ctx);
        if (ui::ui_response(ctx, none).clicked) choice = {SymbolChoice::Kind::Symbol, 0, 0};
        continue;
      }
      group_gap(ctx, c);
      if (code == 0) {
        empty_space(ctx, c, kCell);
        continue;
      }
      const std::vector<std::string>& art = canvas::tag_art(canvas::tag_code(code, false, true));
      const IconLayers icon(art.begin(), art.end());
      if (picture_cell(ctx, ui::ui_id_indexed(ui::ui_current_parent(ctx), "cell", code), icon, tag_symbol_name(code)))
        choice = {SymbolChoice::Kind::Symbol, code, 0};
    }
    ui::ui_pop(ctx);
  }
  if (extras) {
    ui::NodeStyle heading;
    heading.width = ui::SizeSpec::fill(1, 0);
    heading.height = ui::SizeSpec::fixed(24);
    heading.text = "Quillmere Symbols";
    heading.text_color = ctx.theme.muted_text;
    heading.bold = 1;
    (void)ui::ui_leaf(ctx, ui::IdKey::of("quillmere"), heading);
    (void)open_row(ctx, ui::ui_id_with(popup, "extras"));
    const std::span<const ExtraPicture> pictures = extra_pictures();
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      group_gap(ctx, i);
      const TagIcon* icon = tag_icon_svg(pictures[i].name);
      const IconLayers layers = icon ? icon->plain : IconLayers{};
      if (picture_cell(ctx, ui::ui_id_indexed(ui::ui_current_parent(ctx), "extra", i), layers, pictures[i].name))
        choice = {SymbolChoice::Kind::Extra, 0, i};
    }
    ui::ui_pop(ctx);
    ui::NodeStyle space;
    space.width = ui::SizeSpec::fixed(1);
    space.height = ui::SizeSpec::fixed(6);
    (void)ui::ui_leaf(ctx, ui::IdKey::of("space"), space);
    if (text_label(ctx, ui::ui_id_with(popup, "picture"), "Custom Image\u2026").clicked)
      choice = {SymbolChoice::Kind::CustomImage, 0, 0};
  }
  ui::ui_pop(ctx);
  if (choice.kind != SymbolChoice::Kind::Nothing) ui::ui_close_popups(ctx, popup);
  return choice;
}

std::optional<ui::Rect> picker_button(ui::UiContext& ctx, std::string_view label, std::span<const std::string_view> icon,
                                      std::optional<ui::Rgba> bar, ui::Id popup) {
  const ui::Id id = ui::ui_id(ctx, "picker");
  const bool open = ui::ui_popup_is_open(ctx, popup);
  ui::NodeStyle s;
  s.width = ui::SizeSpec::fit_children();
  s.height = ui::SizeSpec::fixed(kButtonSize);
  s.radius = 4;
  s.border_color = ctx.theme.border;
  s.background = open ? std::optional(ui::color_mix_35(ctx.theme)) : idle_face(ctx.theme);
  s.hover_background = ui::color_mix_35(ctx.theme);
  s.flags = ui::node_flag::clickable;
  s.role = ui::access_role::Button;
  (void)ui::ui_add_node(ctx, id, s);
  const ui::Id glyph = ui::ui_id_with(id, "icon");
  icon_leaf(ctx, glyph, icon, ctx.theme.text, kButtonSize);
  if (bar) {
    // Drawn over the icon node's lower edge, under the glyph.
    ui::NodeStyle stripe;
    stripe.width = ui::SizeSpec::fixed(16);
    stripe.height = ui::SizeSpec::fixed(3);
    stripe.background = *bar;
    stripe.flags = ui::node_flag::overlay;
    stripe.overlay_offset = {3, 16};
    (void)ui::ui_leaf(ctx, ui::IdKey::of("bar"), stripe);
  }
  const std::string_view arrow[] = {kChevronIcon};
  icon_leaf(ctx, ui::ui_id_with(id, "arrow"), arrow, ctx.theme.muted_text, 12);
  ui::ui_pop(ctx);
  ui::ui_set_popup_owner(ctx, id, popup);
  if (ui::AccessNode* node = ui::ui_node_access(ctx, id)) {
    node->label = std::string(label);
    node->expanded = open;
  }
  if (ui::ui_response(ctx, id).press_began) ui::ui_open_popup(ctx, popup);
  return ui::ui_last_rect(ctx, id);
}

}  // namespace quillmere
