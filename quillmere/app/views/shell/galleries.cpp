// The gallery skeleton and the bullets, numbering and pens cells.
#include "quillmere/app/views/shell/galleries.hpp"

#include <algorithm>
#include <cmath>

#include "canvas/canvas.hpp"

namespace quillmere {

namespace galleries_detail {

constexpr float kHeadingHeight = 22;

std::size_t total(std::span<const GalleryGroup> groups) {
  std::size_t n = 0;
  for (const GalleryGroup& g : groups) n += g.count;
  return n;
}

std::size_t columns_at(std::span<const GalleryGroup> groups, std::size_t item) {
  std::size_t sum = 0;
  for (const GalleryGroup& g : groups) {
    sum += g.count;
    if (sum > item) return std::max<std::size_t>(g.columns, 1);
  }
  return 1;
}

void none_cell(ui::UiContext& ctx) {
  ui::NodeStyle s;
  s.width = ui::SizeSpec::fill();
  s.height = ui::SizeSpec::fill();
  s.text = "None";
  s.text_align = ui::kAlignCentre;
  (void)ui::ui_add_node(ctx, ui::ui_id(ctx, "none"), s);
  ui::ui_pop(ctx);
}

// The library row of an item of a recent-then-None-then-library gallery; none for the None cell.
std::optional<std::size_t> library_row(std::span<const std::uint64_t> recent, std::size_t item) {
  if (item < recent.size()) return static_cast<std::size_t>(recent[item]);
  if (item == recent.size()) return std::nullopt;
  return item - recent.size() - 1;
}

std::vector<GalleryGroup> list_groups(std::string_view recent_heading, std::size_t recent,
                                      std::string_view library_heading, std::size_t library, float width,
                                      float height) {
  std::vector<GalleryGroup> groups;
  if (recent > 0) groups.push_back({recent_heading, recent, 5, width, height});
  groups.push_back({library_heading, library + 1, 5, width, height});
  return groups;
}

}  // namespace galleries_detail

using namespace galleries_detail;

ui::Rgba colorref_to_rgba(std::uint32_t colour) {
  return draw::srgb8_to_linear(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

std::vector<ColorGridItem> color_grid_items(std::span<const NamedColour> colours, const ui::UiTheme& theme,
                                            std::optional<std::uint32_t> current) {
  std::vector<ColorGridItem> items;
  items.reserve(colours.size());
  for (const NamedColour& c : colours) {
    const ui::Rgba swatch = ui::theme_palette(theme, colorref_to_rgba(c.colour))[4];
    items.push_back({c.name, swatch, ui::chip_label_colour(swatch), c.colour, current == c.colour});
  }
  return items;
}

std::vector<ui::MenuItem> color_grid_menu_items(std::span<const NamedColour> colours, const ui::UiTheme& theme,
                                                std::optional<std::uint32_t> current) {
  std::vector<ui::MenuItem> rows;
  rows.reserve(colours.size());
  for (const ColorGridItem& item : color_grid_items(colours, theme, current))
    rows.push_back(ui::MenuItem{.label = item.label,
                                .text_color = item.text,
                                .chip_color = item.swatch,
                                .checked = item.checked ? ui::CheckState::Checked : ui::CheckState::Unchecked});
  return rows;
}

std::optional<std::optional<std::uint32_t>> colour_picker_popup(ui::UiContext& ctx, ui::Id popup,
                                                                const ui::Placement& placement,
                                                                std::string_view none_label,
                                                                std::span<const NamedColour> colours,
                                                                std::uint32_t columns) {
  std::vector<ui::Swatch> swatches;
  swatches.reserve(colours.size());
  for (const NamedColour& c : colours) swatches.push_back({colorref_to_rgba(c.colour), c.name});
  const ui::SwatchOutcome outcome = ui::ui_swatch_grid(ctx, popup, placement, none_label, swatches, columns);
  if (outcome.kind == ui::SwatchOutcomeKind::LabelChosen) return std::optional<std::uint32_t>{};
  if (outcome.kind != ui::SwatchOutcomeKind::SwatchChosen) return std::nullopt;
  for (std::size_t i = 0; i < swatches.size(); ++i)
    if (swatches[i].color == outcome.color) return std::optional<std::uint32_t>{colours[i].colour};
  return std::optional<std::uint32_t>{};
}

std::size_t gallery_step(std::span<const GalleryGroup> groups, std::optional<std::size_t> selection,
                         std::span<const std::size_t> current, ui::NamedKey key) {
  const std::size_t n = total(groups);
  if (n == 0) return 0;
  const std::size_t last = n - 1;
  const std::size_t from = selection ? *selection : (current.empty() ? 0 : current.front());
  const std::size_t columns = columns_at(groups, from);
  switch (key) {
    case ui::NamedKey::ArrowLeft:
      return from == 0 ? 0 : from - 1;
    case ui::NamedKey::ArrowRight:
      return std::min(from + 1, last);
    case ui::NamedKey::ArrowUp:
      return from < columns ? 0 : from - columns;
    case ui::NamedKey::ArrowDown:
      return std::min(from + columns, last);
    default:
      return std::min(from, last);
  }
}

std::optional<std::size_t> gallery_popup(ui::UiContext& ctx, ui::Id popup, const ui::Placement& placement,
                                         std::span<const GalleryGroup> groups, std::span<const std::size_t> current,
                                         const GalleryCell& cell) {
  if (!ui::ui_popup_is_open(ctx, popup)) return std::nullopt;
  const std::size_t n = total(groups);
  const ui::NamedKey keys[] = {ui::NamedKey::ArrowLeft, ui::NamedKey::ArrowRight, ui::NamedKey::ArrowUp,
                               ui::NamedKey::ArrowDown, ui::NamedKey::Enter};
  const ui::Id owners[] = {popup};
  const std::vector<ui::NamedKey> presses = ui::ui_take_key_presses(ctx, owners, keys);
  std::optional<std::size_t> selection = ui::ui_open_popup_entry(ctx, popup).highlighted;
  std::optional<std::size_t> chosen;
  for (std::size_t i = 0; i < n; ++i) {
    const ui::UiResponse r = ui::ui_response(ctx, ui::ui_id_indexed(popup, "cell", i));
    if (r.hovered && ctx.pointer_moved) selection = i;
    if (r.clicked) chosen = i;
  }
  for (const ui::NamedKey key : presses) {
    if (key == ui::NamedKey::Enter) {
      if (!chosen) chosen = selection;
    } else {
      selection = gallery_step(groups, selection, current, key);
    }
  }
  ui::ui_open_popup_entry(ctx, popup).highlighted = selection;
  if (chosen) {
    ui::ui_close_popups(ctx, popup);
    return chosen;
  }

  const ui::UiTheme& theme = ctx.theme;
  const ui::PopupStyle style = ui::ui_popup_style(theme);
  float width = 0;
  for (const GalleryGroup& g : groups) width = std::max(width, static_cast<float>(g.columns) * g.cell_width);
  ui::ui_place_popup(ctx, popup, ui::access_role::Menu, placement, width + 2 * style.padding);
  const ui::Rgba lit = ui::color_mix_35(theme);
  std::size_t item = 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const GalleryGroup& group = groups[g];
    ui::NodeStyle heading;
    heading.width = ui::SizeSpec::fill(1, 0);
    heading.height = ui::SizeSpec::fixed(kHeadingHeight);
    heading.padding = {4, 0};
    heading.text = group.heading;
    heading.text_color = theme.muted_text;
    heading.font_size = theme.text_size - 2;
    heading.bold = 1;
    (void)ui::ui_add_node(ctx, ui::ui_id_indexed(popup, "heading", g), heading);
    ui::ui_pop(ctx);
    const std::size_t columns = std::max<std::size_t>(group.columns, 1);
    const std::size_t rows = (group.count + columns - 1) / columns;
    for (std::size_t r = 0; r < rows; ++r) {
      ui::NodeStyle row;
      row.width = ui::SizeSpec::fill(1, 0);
      row.height = ui::SizeSpec::fixed(group.cell_height);
      (void)ui::ui_add_node(ctx, ui::ui_id_indexed(ui::ui_id_indexed(popup, "row", g), "row", r), row);
      const std::size_t cells = std::min(columns, group.count - r * columns);
      for (std::size_t c = 0; c < cells; ++c, ++item) {
        const bool is_current = std::find(current.begin(), current.end(), item) != current.end();
        ui::NodeStyle s;
        s.width = ui::SizeSpec::fixed(group.cell_width);
        s.height = ui::SizeSpec::fixed(group.cell_height);
        s.padding = {4, 4};
        s.radius = 4;
        s.direction = ui::kDirectionColumn;
        s.flags = ui::node_flag::clickable;
        s.role = ui::access_role::MenuItem;
        if (selection == item) s.background = lit;
        if (is_current) s.border_color = theme.focus;
        const ui::Id id = ui::ui_add_node(ctx, ui::ui_id_indexed(popup, "cell", item), s);
        cell(ctx, item);
        ui::ui_pop(ctx);
        if (is_current) {
          if (ui::AccessNode* access = ui::ui_node_access(ctx, id)) access->selected = true;
        }
      }
      ui::ui_pop(ctx);
    }
  }
  ui::ui_set_active_descendant(
      ctx, popup, selection ? std::optional(ui::ui_id_indexed(popup, "cell", *selection)) : std::nullopt);
  ui::ui_pop(ctx);
  return std::nullopt;
}

std::optional<std::size_t> bullet_gallery(ui::UiContext& ctx, ui::Id popup, const ui::Placement& placement,
                                          std::span<const std::uint64_t> recent,
                                          std::optional<std::size_t> current,
                                          std::span<const std::string> glyphs) {
  const auto& library = canvas::format_gallery::kBullets;
  const std::vector<GalleryGroup> groups =
      list_groups("Recently Used Bullets", recent.size(), "Bullet Library", library.size(), 36, 36);
  std::vector<std::size_t> marks;
  if (current) marks.push_back(*current);
  return gallery_popup(ctx, popup, placement, groups, marks, [&](ui::UiContext& c, std::size_t item) {
    const std::optional<std::size_t> row = library_row(recent, item);
    if (!row || *row >= library.size()) return none_cell(c);
    ui::NodeStyle s;
    s.width = ui::SizeSpec::fill();
    s.height = ui::SizeSpec::fill();
    s.font_size = 18;
    s.font_family = library[*row].font;
    s.text = *row < glyphs.size() ? std::string_view(glyphs[*row]) : library[*row].text;
    s.text_align = ui::kAlignCentre;
    (void)ui::ui_add_node(c, ui::ui_id(c, "glyph"), s);
    ui::ui_pop(c);
  });
}

std::optional<std::size_t> numbering_gallery(ui::UiContext& ctx, ui::Id popup, const ui::Placement& placement,
                                             std::span<const std::uint64_t> recent,
                                             std::optional<std::size_t> current) {
  const auto& library = canvas::format_gallery::kNumberings;
  const std::vector<GalleryGroup> groups =
      list_groups("Recently Used Number Formats", recent.size(), "Numbering Library", library.size(), 72, 56);
  std::vector<std::size_t> marks;
  if (current) marks.push_back(*current);
  const ui::Rgba bar = ctx.theme.muted_text;
  return gallery_popup(ctx, popup, placement, groups, marks, [&](ui::UiContext& c, std::size_t item) {
    const std::optional<std::size_t> row = library_row(recent, item);
    if (!row || *row >= library.size()) return none_cell(c);
    const std::string format = canvas::format_gallery::numbering_text(library[*row]);
    for (std::uint32_t n = 1; n <= 3; ++n) {
      ui::NodeStyle line;
      line.width = ui::SizeSpec::fill();
      line.height = ui::SizeSpec::fixed(16);
      line.gap = 3;
      (void)ui::ui_add_node(c, ui::ui_id_indexed(ui::ui_current_parent(c), "line", n), line);
      const std::string number = canvas::list_number_text(format, n).value_or("");
      ui::NodeStyle text;
      text.width = ui::SizeSpec::content();
      text.height = ui::SizeSpec::fill();
      text.font_size = 11;
      text.text = number;
      (void)ui::ui_add_node(c, ui::ui_id(c, "number"), text);
      ui::ui_pop(c);
      // A line of text: one point tall between its margins, short of the cell's edge by 2.
      ui::NodeStyle rule;
      rule.width = ui::SizeSpec::fill(1, 0);
      rule.height = ui::SizeSpec::fill();
      rule.inset = {0, 8, 2, 7};
      rule.background = bar;
      (void)ui::ui_add_node(c, ui::ui_id(c, "text"), rule);
      ui::ui_pop(c);
      ui::ui_pop(c);
    }
  });
}

float pen_stroke_thickness(const PenCell& pen) {
  if (pen.highlighter) return 10;
  return std::clamp(pen.width / 25, 1.5f, 4.0f);
}

std::optional<std::size_t> pen_gallery(ui::UiContext& ctx, ui::Id popup, const ui::Placement& placement,
                                       std::span<const PenCell> pens, std::optional<std::size_t> current) {
  const GalleryGroup groups[] = {{"Pens", pens.size(), 5, 40, 24}};
  std::vector<std::size_t> marks;
  if (current) marks.push_back(*current);
  const ui::Rgba plain = ctx.theme.text;
  return gallery_popup(ctx, popup, placement, groups, marks, [&](ui::UiContext& c, std::size_t item) {
    const PenCell& pen = pens[item];
    const float thickness = pen_stroke_thickness(pen);
    ui::NodeStyle space;
    space.width = ui::SizeSpec::fill();
    space.height = ui::SizeSpec::fill(1, 0);
    (void)ui::ui_add_node(c, ui::ui_id(c, "above"), space);
    ui::ui_pop(c);
    ui::NodeStyle stroke;
    stroke.width = ui::SizeSpec::fill(1, 0);
    stroke.height = ui::SizeSpec::fixed(thickness);
    stroke.inset = {2, 0, 2, 0};
    stroke.radius = thickness / 2;
    stroke.background = pen.colour ? colorref_to_rgba(*pen.colour) : plain;
    (void)ui::ui_add_node(c, ui::ui_id(c, "stroke"), stroke);
    ui::ui_pop(c);
    (void)ui::ui_add_node(c, ui::ui_id(c, "below"), space);
    ui::ui_pop(c);
  });
}

}  // namespace quillmere
