// Rows are found by binary search on their tops y(r) = r × h + separators(r) × separator height,
// which grow with r, so a list of thousands of rows costs only the rows in view.
#include "ui/popup/scrolled_list.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/lib/declare.hpp"
#include "ui/lib/input.hpp"
#include "ui/popup/menu_row.hpp"

namespace ui {

namespace scrolled_list_detail {

struct Geometry {
  const FilterRows& rows;
  double h;
  std::size_t n() const { return rows.row_count(); }
  double top(std::size_t r) const { return rows.row_top(r, h); }
  double bottom(std::size_t r) const { return top(r) + h; }
  // The first row whose bottom is greater than `y`; n when there is none.
  std::size_t first_bottom_after(double y) const {
    std::size_t lo = 0, hi = n();
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (bottom(mid) > y) hi = mid;
      else lo = mid + 1;
    }
    return lo;
  }
  bool enabled(std::size_t r) const { return row_enabled(rows.items[rows.visible[r]]); }
  std::optional<std::size_t> first_enabled_from(std::size_t r) const {
    for (; r < n(); ++r)
      if (enabled(r)) return r;
    return std::nullopt;
  }
  // The last enabled row at or before `r` (r < n).
  std::optional<std::size_t> last_enabled_upto(std::size_t r) const {
    for (std::size_t i = r + 1; i-- > 0;)
      if (enabled(i)) return i;
    return std::nullopt;
  }
};

}  // namespace scrolled_list_detail

std::optional<std::size_t> list_key_target(const FilterRows& rows, float row_height, NamedKey key,
                                           std::optional<std::size_t> from_row, double view, double viewport) {
  using scrolled_list_detail::Geometry;
  const Geometry g{rows, row_height};
  const std::size_t n = g.n();
  if (n == 0) return std::nullopt;
  const std::size_t page = std::max<std::size_t>(static_cast<std::size_t>(std::floor(viewport / row_height)), 1);
  switch (key) {
    case NamedKey::ArrowDown:
      if (from_row) return *from_row + 1 < n ? g.first_enabled_from(*from_row + 1) : std::nullopt;
      return g.first_enabled_from(g.first_bottom_after(view));
    case NamedKey::ArrowUp: {
      if (from_row) return *from_row > 0 ? g.last_enabled_upto(*from_row - 1) : std::nullopt;
      // The last row wholly in view: the one before the first whose bottom passes the view's end.
      const std::size_t past = g.first_bottom_after(view + viewport);
      return g.last_enabled_upto(past > 0 ? past - 1 : 0);
    }
    case NamedKey::Home:
      return g.first_enabled_from(0);
    case NamedKey::End:
      return g.last_enabled_upto(n - 1);
    case NamedKey::PageDown: {
      const std::size_t start = from_row ? std::min(*from_row + page, n - 1) : 0;
      if (const auto found = g.first_enabled_from(start)) return found;
      return start > 0 ? g.last_enabled_upto(start - 1) : std::nullopt;
    }
    case NamedKey::PageUp: {
      const std::size_t start = from_row ? std::min(*from_row > page ? *from_row - page : 0, n - 1) : 0;
      if (const auto found = g.last_enabled_upto(start)) return found;
      return g.first_enabled_from(start + 1);
    }
    default:
      return std::nullopt;
  }
}

ListClick ui_scrolled_list(UiContext& ctx, Id list, const NodeStyle& style, const ScrolledListInput& input,
                           std::optional<std::size_t>& highlighted) {
  using scrolled_list_detail::Geometry;
  const FilterRows& rows = input.rows;
  const Geometry g{rows, input.row_height};
  const double h = input.row_height;
  const std::size_t n = g.n();
  const auto row_of = [&](std::size_t item) -> std::optional<std::size_t> {
    return item < rows.position.size() ? rows.position[item] : std::nullopt;
  };

  // 1. Viewport and maximum scroll.
  double viewport = 0;
  if (style.height.size_kind() == SizeKind::Fixed) viewport = style.height.value;
  else if (const std::optional<Rect> last = ui_last_rect(ctx, list)) viewport = last->y1 - last->y0;
  const double content = g.top(n);
  const double max_scroll = std::max(content - viewport, 0.0);

  // 2. The memory.
  const auto found = ctx.list_scrolls.find(list);
  const bool existed = found != ctx.list_scrolls.end();
  ListScroll scroll = existed ? std::move(found->second) : ListScroll{};
  if (existed) ctx.list_scrolls.erase(found);

  // 3. Keep the view steady.
  std::optional<double> steady;
  if (scroll.anchor) {
    for (const auto& [item, offset] : scroll.rows) {
      if (item != *scroll.anchor) continue;
      if (offset >= 0 && offset < viewport)
        if (const auto r = row_of(item)) steady = g.top(*r) - offset;
      break;
    }
  }
  if (!steady && scroll.current > 0) {
    for (const auto& [item, offset] : scroll.rows) {
      if (offset + h <= 0) continue;
      if (const auto r = row_of(item)) {
        steady = g.top(*r) - offset;
        break;
      }
    }
  }
  if (steady) {
    scroll.target += *steady - scroll.current;
    scroll.current = *steady;
  }
  scroll.target = std::clamp(scroll.target, 0.0, max_scroll);
  scroll.current = std::clamp(scroll.current, 0.0, max_scroll);

  // 4. The wheel.
  for (const UiEvent& event : ui_response(ctx, list).events)
    if (const auto* turn = std::get_if<event::Wheel>(&event))
      scroll.target = std::clamp(scroll.target - turn->dy, 0.0, max_scroll);

  // 5. The pointer on last frame's rows.
  ListClick click;
  for (const auto& [item, offset] : scroll.rows) {
    const UiResponse response = ui_response(ctx, ui_id_number(list, item));
    const auto r = row_of(item);
    if (!r || !row_enabled(rows.items[item])) continue;
    if (input.hover_highlights && response.hovered && ctx.pointer_moved) {
      highlighted = item;
      scroll.anchor = item;
    }
    if (response.clicked) {
      highlighted = item;
      click = {true, *r};
    }
  }

  // 6. Keys.
  for (const NamedKey key : input.keys) {
    const std::optional<std::size_t> from = highlighted ? row_of(*highlighted) : std::nullopt;
    if (const auto to = list_key_target(rows, input.row_height, key, from, scroll.current, viewport))
      highlighted = rows.visible[*to];
  }

  // 7. Follow a highlight that changed.
  if (highlighted) {
    if (highlighted != scroll.anchor)
      if (const auto r = row_of(*highlighted)) {
        const double top = g.top(*r);
        const double low = std::min(top + h - viewport, top);
        scroll.target = std::clamp(std::clamp(scroll.target, low, top), 0.0, max_scroll);
      }
    scroll.anchor = highlighted;
  } else {
    scroll.anchor.reset();
  }

  // 8. Ease.
  const double f = std::exp2(-static_cast<double>(ctx.frame_delta) / kEaseHalfLife);
  if (existed && std::abs(scroll.target - scroll.current) >= kScrollSettle)
    scroll.current += (1 - f) * (scroll.target - scroll.current);
  else
    scroll.current = scroll.target;
  if (scroll.current != scroll.target) ctx.animating = true;

  // 9. The list node.
  NodeStyle node = style;
  node.flags |= node_flag::scrollable | node_flag::clip_children;
  if (max_scroll > 0) node.padding.x += 6;
  ui_add_node(ctx, list, node);

  // 10. The rows in view.
  std::vector<std::pair<std::size_t, double>> declared;
  if (n > 0) {
    const std::size_t first = g.first_bottom_after(scroll.current);
    const std::size_t last = std::min(g.first_bottom_after(scroll.current + viewport), n - 1);
    for (std::size_t r = first; r <= last && r < n; ++r) {
      const std::size_t item = rows.visible[r];
      const double offset = g.top(r) - scroll.current;
      NodeStyle row;
      row.width = SizeSpec::fill(1, 0);
      row.height = SizeSpec::fixed(input.row_height, 1);
      row.flags = node_flag::overlay | (row_enabled(rows.items[item]) ? node_flag::clickable : 0u);
      row.overlay_offset = {0, static_cast<float>(offset)};
      ui_add_node(ctx, ui_id_number(list, item), row);
      ui_menu_row(ctx, input.style, rows, input.role, {item, r, highlighted == item});
      ui_pop(ctx);
      declared.emplace_back(item, offset);
    }
  }

  // 11. The thumb.
  const std::optional<Rect> box = ui_last_rect(ctx, list);
  if (max_scroll > 0 && box && (box->y1 - box->y0) - 20 > 0) {
    const double track = (box->y1 - box->y0) - 20;
    const double length = std::min(std::max(viewport * track / (viewport + max_scroll), 28.0), track);
    const double travel = track - length;
    const auto thumb_top = [&] { return 4 + std::clamp(scroll.current / max_scroll, 0.0, 1.0) * travel; };
    const Id thumb = ui_id_with(list, "bar");
    const UiResponse response = ui_response(ctx, thumb);
    if (ctx.pointer_present) {
      const double pointer = ctx.pointer_position.y - box->y0;
      if (response.press_began) ui_snap_to(ctx, thumb, static_cast<float>(pointer - thumb_top()));
      if (response.pressed) {
        const NodeState* state = ui_find_state(ctx, thumb);
        const double grab = state && state->animated ? state->animated->current : 0.0;
        const double moved =
            std::clamp((pointer - grab - 4) / std::max(travel, double{std::numeric_limits<float>::epsilon()}), 0.0,
                       1.0) *
            max_scroll;
        for (auto& entry : declared) entry.second -= moved - scroll.current;
        scroll.current = scroll.target = moved;
      }
    }
    const Rgba colour = color_mix(ctx.theme.muted_text, ctx.theme.border, 0.5f);
    NodeStyle bar;
    bar.flags = node_flag::overlay | node_flag::clickable;
    bar.overlay_offset = {(box->x1 - box->x0) - 10, static_cast<float>(thumb_top())};
    bar.width = SizeSpec::fixed(6, 1);
    bar.height = SizeSpec::fixed(static_cast<float>(length), 1);
    bar.radius = 3;
    bar.background = colour;
    bar.hover_background = Rgba{colour.r, colour.g, colour.b, std::min(colour.a * 1.6f, 1.0f)};
    bar.cursor = 0;
    ui_add_node(ctx, thumb, bar);
    ui_pop(ctx);
  }

  // 12. Done.
  ui_pop(ctx);
  scroll.rows = std::move(declared);
  ctx.list_scrolls[list] = std::move(scroll);
  return click;
}

}  // namespace ui
