// Each frame: the tabs' widths and slots, the scroll target (wheel, the selected tab brought into
// view once per selection, the drag's push at the edges), the strip node, the drop position, then the
// tabs in painting order (the others from last to first, the selected tab, the dragged one) so their
// overlapping slants lie right.
#include "ui/widgets/tab_strip.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/access/access.hpp"
#include "ui/lib/declare.hpp"
#include "ui/lib/input.hpp"

namespace ui {

namespace tab_strip_detail {

constexpr float kMargin = 3;
constexpr float kEdgeZone = 20;
constexpr Rgba kWhite{1, 1, 1, 1};

std::optional<float> stored(const UiContext& ctx, Id id) {
  const NodeState* state = ui_find_state(ctx, id);
  if (!state || !state->animated) return std::nullopt;
  return state->animated->current;
}

float snap_height(float value, float scale) {
  const float scaled = value * scale;
  return std::copysign(std::floor(std::abs(scaled) + 0.5f), scaled) / scale;
}

}  // namespace tab_strip_detail

Id ui_tab_id(Id strip, std::size_t index) { return ui_id_indexed(strip, "tab", index); }

TabStripResponse ui_tab_strip(UiContext& ctx, Id id, std::span<const TabSpec> tabs, std::size_t selected,
                              std::optional<std::size_t> highlight, const TabDrag& drag, float height,
                              const std::array<Rgba, 4>& page_colors, Rgba background) {
  using namespace tab_strip_detail;
  const float h = height;
  const float s = tab_slant(h);
  const std::size_t n = tabs.size();
  const bool dragging = drag.kind == TabDragKind::Dragging;
  const bool in_drag = drag.kind != TabDragKind::Idle;

  // Geometry.
  std::vector<float> x(n), w(n);
  float content = kMargin;
  for (std::size_t i = 0; i < n; ++i) {
    const ShapedTextHandle shaped =
        ui_shape_text(ctx.text, tabs[i].text, tabs[i].bold, false, std::nullopt, ctx.frame, ctx.theme.text_size);
    x[i] = content;
    w[i] = tab_width(shaped->width(), h);
    content += w[i];
  }
  content += s + kMargin;
  const NodeState* strip_state = ui_find_state(ctx, id);
  const float viewport = strip_state ? strip_state->rect.x1 - strip_state->rect.x0 : content;

  // Scrolling.
  const Id scroll_id = ui_id_with(id, "scroll");
  const Id shown_id = ui_id_with(id, "shown");
  float target = stored(ctx, scroll_id).value_or(0);
  const UiResponse strip_response = ui_response(ctx, id);
  for (const UiEvent& event : strip_response.events)
    if (const auto* turn = std::get_if<event::Wheel>(&event)) target -= turn->dx + turn->dy;
  const std::optional<float> shown = stored(ctx, shown_id);
  if (selected < n && (!shown || *shown != static_cast<float>(selected)))
    target = std::max(std::min(target, x[selected]), x[selected] + w[selected] + s - viewport);
  ui_snap_to(ctx, shown_id, static_cast<float>(selected));
  const float max_scroll = std::max(content - viewport, 0.0f);
  const float dragged_w = in_drag && drag.index < n ? w[drag.index] : 0;
  if (dragging) {
    const float m = std::min(drag.x - kEdgeZone, 0.0f) + std::max(drag.x + dragged_w - viewport + kEdgeZone, 0.0f);
    if (m != 0 && (target > 0 || m > 0) && (target < max_scroll || m < 0)) {
      ctx.animating = true;
      target += m * ctx.frame_delta * 8;
    }
  }
  target = std::clamp(target, 0.0f, max_scroll);
  ui_snap_to(ctx, scroll_id, target);
  const float offset = ui_animate_to(ctx, ui_id_with(id, "offset"), target);

  // The strip.
  NodeStyle strip;
  strip.width = SizeSpec::fixed(content, 0);
  strip.height = SizeSpec::fixed(h, 1);
  strip.flags = node_flag::scrollable | node_flag::clip_children;
  strip.background = background;
  strip.role = access_role::TabList;
  strip.fade = {offset > 0.5f ? kEdgeZone : 0.0f, offset < max_scroll - 0.5f ? kEdgeZone : 0.0f};
  ui_add_node(ctx, id, strip);

  TabStripResponse response;
  if (dragging) {
    const float centre = drag.x + offset + dragged_w / 2;
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i)
      if (i != drag.index && x[i] + w[i] / 2 < centre) ++count;
    response.drop_index = count;
  }

  std::vector<std::size_t> order;
  for (std::size_t i = n; i-- > 0;)
    if (i != selected && !(in_drag && i == drag.index)) order.push_back(i);
  if (selected < n && !(in_drag && selected == drag.index)) order.push_back(selected);
  if (in_drag && drag.index < n) order.push_back(drag.index);

  for (const std::size_t i : order) {
    const TabSpec& tab = tabs[i];
    const bool is_dragged = in_drag && i == drag.index;
    const bool is_selected = i == selected;
    // 1. Slide.
    const Id slide = ui_id_pair_with(id, "x", tab.text);
    float eased = 0;
    if (dragging && is_dragged) {
      eased = ui_snap_to(ctx, slide, drag.x + offset);
    } else {
      float slot = x[i];
      if (dragging && response.drop_index) {
        const std::size_t drop = *response.drop_index;
        if (drag.index < i && i <= drop) slot -= dragged_w;
        if (drop <= i && i < drag.index) slot += dragged_w;
      }
      eased = ui_animate_to(ctx, slide, slot);
      if (drag.kind == TabDragKind::Dropping && is_dragged && std::abs(eased - slot) >= 0.5f) response.settled = false;
    }
    // 2-3. Raise and height.
    const float open = ui_animate_to(ctx, ui_id_pair_with(id, "open", tab.text), is_selected || is_dragged ? 1.0f : 0.0f);
    const float tab_height = snap_height(h - 6 + 4 * open, ctx.scale);
    // 4. Colours.
    const std::array<Rgba, 5> p = theme_palette(ctx.theme, tab.color);
    const Rgba fill = color_mix(p[2], is_selected ? page_colors[0] : p[0], open);
    const Rgba strong = ctx.theme.strong_text;
    NodeStyle node;
    node.background = highlight == i ? color_mix(p[0], kWhite, 0.08f) : color_mix(fill, kWhite, 0.08f);
    node.gradient_end = fill;
    if (!is_selected) node.hover_background = color_mix(p[0], kWhite, 0.08f);
    node.text_color = color_mix(color_mix(strong, fill, 0.2f), strong, open);
    node.border_color = color_mix(color_mix(p[2], p[3], 0.55f), is_selected ? page_colors[3] : p[3], open);
    if (open > 0) node.shadow_color = Rgba{0, 0, 0, open * (is_dragged && in_drag ? 0.5f : 0.35f)};
    // 5. The tab.
    node.shape = {ShapeKind::Tab, s};
    node.radius = 4;
    node.width = SizeSpec::fixed(w[i], 1);
    node.height = SizeSpec::fixed(tab_height, 1);
    node.padding = {10, 0};
    node.flags = node_flag::clickable | node_flag::overlay;
    node.overlay_offset = {eased - offset, h - tab_height};
    node.text = tab.text;
    node.bold = tab.bold ? 1 : 0;
    node.role = access_role::Tab;
    const Id tab_id = ui_tab_id(id, i);
    ui_add_node(ctx, tab_id, node);
    ui_pop(ctx);
    if (AccessNode* access = ui_node_access(ctx, tab_id)) access->selected = is_selected;
    // 6. What happened to it.
    const UiResponse r = ui_response(ctx, tab_id);
    if (r.clicked && !is_selected) response.select = i;
    if (r.context_click) response.context_menu = std::pair{i, *r.context_click};
    if (r.pressed) response.pressed = i;
    if (r.press_began && r.click_count >= 1) response.double_click = i;
  }

  ui_pop(ctx);
  response.selected_id = ui_tab_id(id, selected);
  return response;
}

}  // namespace ui
