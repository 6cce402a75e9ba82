// Both grids share their input handling: the arrow keys and Enter are taken from the popup while it
// has the focus, the pointer highlights a cell only when it moved (so a resting pointer does not take
// the highlight back from the keys), a click chooses, and an Enter chooses the highlight unless a click
// already chose in the same frame.
#include "ui/popup/pickers.hpp"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "draw/model/colour.hpp"
#include "ui/access/access.hpp"
#include "ui/lib/declare.hpp"
#include "ui/lib/input.hpp"
#include "ui/lib/popup.hpp"
#include "ui/popup/panel.hpp"

namespace ui {

namespace pickers_detail {

constexpr float kCell = 22;
constexpr NamedKey kGridKeys[] = {NamedKey::ArrowLeft, NamedKey::ArrowRight, NamedKey::ArrowUp, NamedKey::ArrowDown,
                                  NamedKey::Enter};

Id cell_id(Id popup, std::size_t cell) { return ui_id_indexed(popup, "cell", cell); }

void require_size(std::uint32_t value) {
  if (value == 0) {
    std::fputs("Broken invariant: a grid is at least one cell wide and high\n", stderr);
    std::abort();
  }
}

struct GridInput {
  std::optional<std::size_t> highlighted;
  std::optional<std::size_t> chosen;
};

// Steps 1-5 of both grids; `step` moves the highlight by an arrow.
template <typename Step>
GridInput grid_input(UiContext& ctx, Id popup, std::size_t cells, Step&& step) {
  const Id owner[] = {popup};
  const std::vector<NamedKey> keys = ui_take_key_presses(ctx, owner, kGridKeys);
  GridInput in{ui_open_popup_entry(ctx, popup).highlighted, std::nullopt};
  for (std::size_t c = 0; c < cells; ++c) {
    const Id id = cell_id(popup, c);
    const UiResponse response = ui_response(ctx, id);
    if (ctx.hovered == id && ctx.pointer_moved) in.highlighted = c;
    if (response.clicked) in.chosen = c;
  }
  bool clicked = in.chosen.has_value();
  for (const NamedKey key : keys) {
    if (key == NamedKey::Enter) {
      if (!clicked && in.highlighted && !in.chosen) in.chosen = in.highlighted;
    } else if (!in.highlighted) {
      in.highlighted = 0;
    } else {
      in.highlighted = step(*in.highlighted, key);
    }
  }
  ui_open_popup_entry(ctx, popup).highlighted = in.highlighted;
  if (in.chosen) ui_close_popups(ctx, popup);
  return in;
}

NodeStyle cell_style() {
  NodeStyle cell;
  cell.width = SizeSpec::fixed(kCell, 1);
  cell.height = SizeSpec::fixed(kCell, 1);
  cell.padding = {3, 3};
  cell.flags = node_flag::clickable;
  cell.role = access_role::MenuItem;
  return cell;
}

NodeStyle grid_row() {
  NodeStyle row;
  row.width = SizeSpec::fill(1, 0);
  row.height = SizeSpec::fixed(kCell, 1);
  row.direction = kDirectionRow;
  return row;
}

NodeStyle inner(float radius) {
  NodeStyle style;
  style.width = SizeSpec::fill(1, 0);
  style.height = SizeSpec::fill(1, 0);
  style.radius = radius;
  return style;
}

std::string size_text(std::size_t columns, std::size_t rows) {
  return std::to_string(columns) + "x" + std::to_string(rows) + " Table";
}

}  // namespace pickers_detail

std::string table_picker_heading(std::optional<std::size_t> cell, std::uint32_t columns) {
  if (!cell) return "Insert Table";
  return pickers_detail::size_text(*cell % columns + 1, *cell / columns + 1);
}

std::string swatch_label(const Swatch& swatch) {
  if (!swatch.name.empty()) return std::string(swatch.name);
  const std::uint32_t packed = draw::pack_srgb8(swatch.color.r, swatch.color.g, swatch.color.b);
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", draw::packed_red(packed), draw::packed_green(packed),
                draw::packed_blue(packed));
  return text;
}

std::size_t table_picker_step(std::size_t cell, NamedKey arrow, GridSize size) {
  const std::size_t x = cell % size.columns, y = cell / size.columns;
  switch (arrow) {
    case NamedKey::ArrowLeft: return x > 0 ? cell - 1 : cell;
    case NamedKey::ArrowRight: return x + 1 < size.columns ? cell + 1 : cell;
    case NamedKey::ArrowUp: return y > 0 ? cell - size.columns : cell;
    case NamedKey::ArrowDown: return y + 1 < size.rows ? cell + size.columns : cell;
    default: return cell;
  }
}

std::size_t swatch_grid_step(std::size_t cell, NamedKey arrow, std::size_t swatches, std::uint32_t columns) {
  switch (arrow) {
    case NamedKey::ArrowLeft: return cell == 0 ? 0 : cell - 1;
    case NamedKey::ArrowRight: return std::min(cell + 1, swatches);
    case NamedKey::ArrowUp: return cell < columns ? 0 : cell - columns;
    case NamedKey::ArrowDown:
      if (cell == 0) return swatches > 0 ? 1 : 0;
      return cell + columns <= swatches ? cell + columns : cell;
    default: return cell;
  }
}

std::optional<GridSize> ui_table_picker(UiContext& ctx, Id popup, const Placement& placement, GridSize size) {
  using namespace pickers_detail;
  if (!ui_popup_is_open(ctx, popup)) return std::nullopt;
  require_size(size.columns);
  require_size(size.rows);
  const std::size_t cells = std::size_t{size.columns} * size.rows;
  const GridInput in = grid_input(ctx, popup, cells, [&](std::size_t c, NamedKey k) { return table_picker_step(c, k, size); });
  if (in.chosen)
    return GridSize{static_cast<std::uint32_t>(*in.chosen % size.columns + 1),
                    static_cast<std::uint32_t>(*in.chosen / size.columns + 1)};

  const PopupStyle style = ui_popup_style(ctx.theme);
  ui_place_popup(ctx, popup, access_role::Menu, placement, kCell * static_cast<float>(size.columns) + 2 * style.padding);
  const std::string heading_text = table_picker_heading(in.highlighted, size.columns);
  NodeStyle heading;
  heading.text = heading_text;
  heading.width = SizeSpec::fill(1, 0);
  heading.height = SizeSpec::fixed(26, 1);
  heading.padding = {8, 0};
  heading.bold = 1;
  ui_add_node(ctx, ui_id(ctx, "heading"), heading);
  ui_pop(ctx);

  NodeStyle grid;
  grid.width = SizeSpec::fill(1, 0);
  grid.height = SizeSpec::fit_children(1);
  grid.direction = kDirectionColumn;
  const Id grid_id = ui_add_node(ctx, ui_id_with(popup, "grid"), grid);
  // The lit corner as plain numbers: two optionals read in one condition upset GCC 12's release warnings.
  const bool lit = in.highlighted.has_value();
  const std::size_t lit_x = lit ? *in.highlighted % size.columns : 0;
  const std::size_t lit_y = lit ? *in.highlighted / size.columns : 0;
  for (std::size_t y = 0; y < size.rows; ++y) {
    ui_add_node(ctx, ui_id_indexed(grid_id, "row", y), grid_row());
    for (std::size_t x = 0; x < size.columns; ++x) {
      const std::size_t i = y * size.columns + x;
      const Id id = cell_id(popup, i);
      ui_add_node(ctx, id, cell_style());
      if (AccessNode* access = ui_node_access(ctx, id)) access->label = size_text(x + 1, y + 1);
      NodeStyle square = inner(2);
      if (lit && x <= lit_x && y <= lit_y) {
        square.background = color_mix_35(ctx.theme);
        square.border_color = ctx.theme.focus;
      } else {
        square.background = ctx.theme.background;
        square.border_color = color_mix(ctx.theme.text, ctx.theme.popup_background, 0.7f);
      }
      ui_add_node(ctx, ui_id_with(id, "square"), square);
      ui_pop(ctx);
      ui_pop(ctx);
    }
    ui_pop(ctx);
  }
  ui_pop(ctx);
  if (in.highlighted) ui_set_active_descendant(ctx, popup, cell_id(popup, *in.highlighted));
  ui_pop(ctx);
  return std::nullopt;
}

SwatchOutcome ui_swatch_grid(UiContext& ctx, Id popup, const Placement& placement, std::string_view label,
                             std::span<const Swatch> swatches, std::uint32_t columns) {
  using namespace pickers_detail;
  if (!ui_popup_is_open(ctx, popup)) return {};
  require_size(columns);
  const std::size_t n = swatches.size();
  const GridInput in =
      grid_input(ctx, popup, n + 1, [&](std::size_t c, NamedKey k) { return swatch_grid_step(c, k, n, columns); });
  if (in.chosen) {
    if (*in.chosen == 0) return {SwatchOutcomeKind::LabelChosen, {}};
    return {SwatchOutcomeKind::SwatchChosen, swatches[*in.chosen - 1].color};
  }

  const PopupStyle style = ui_popup_style(ctx.theme);
  ui_place_popup(ctx, popup, access_role::Menu, placement, kCell * static_cast<float>(columns) + 2 * style.padding);
  NodeStyle text_row;
  text_row.text = label;
  text_row.width = SizeSpec::fill(1, 0);
  text_row.height = SizeSpec::fixed(26, 1);
  text_row.padding = {8, 0};
  text_row.radius = 4;
  text_row.flags = node_flag::clickable;
  text_row.role = access_role::MenuItem;
  if (in.highlighted == 0u) text_row.background = color_mix_35(ctx.theme);
  ui_add_node(ctx, cell_id(popup, 0), text_row);
  ui_pop(ctx);
  for (std::size_t k = 0; k * columns < n; ++k) {
    ui_add_node(ctx, ui_id_indexed(popup, "row", k), grid_row());
    for (std::size_t j = k * columns; j < std::min<std::size_t>((k + 1) * columns, n); ++j) {
      const std::size_t c = j + 1;
      const Id id = cell_id(popup, c);
      NodeStyle cell = cell_style();
      cell.radius = 4;
      if (in.highlighted == c) cell.background = color_mix_35(ctx.theme);
      ui_add_node(ctx, id, cell);
      if (AccessNode* access = ui_node_access(ctx, id)) access->label = swatch_label(swatches[j]);
      NodeStyle colour = inner(2);
      colour.background = swatches[j].color;
      colour.border_color = color_mix(swatches[j].color, ctx.theme.text, 0.25f);
      ui_add_node(ctx, ui_id_with(id, "swatch"), colour);
      ui_pop(ctx);
      ui_pop(ctx);
    }
    ui_pop(ctx);
  }
  if (in.highlighted) ui_set_active_descendant(ctx, popup, cell_id(popup, *in.highlighted));
  ui_pop(ctx);
  return {};
}

HslColour rgb_to_hsl(std::uint32_t packed) {
  const draw::Hsl hsl = draw::encoded_to_hsl(draw::packed_red(packed) / 255.0f, draw::packed_green(packed) / 255.0f,
                                             draw::packed_blue(packed) / 255.0f);
  return {hsl.hue, hsl.saturation, hsl.lightness};
}

std::uint32_t hsl_to_rgb(float hue, float saturation, float lightness) {
  const draw::EncodedRgb rgb = draw::hsl_to_encoded(hue, saturation, lightness);
  return std::uint32_t{draw::round8(rgb.r)} | std::uint32_t{draw::round8(rgb.g)} << 8 |
         std::uint32_t{draw::round8(rgb.b)} << 16;
}

}  // namespace ui
