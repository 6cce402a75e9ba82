// The layout pass, its measures and the floating placement.
//
// Index:
//   measures      in-flow children, padding, content extents, rigidity, minimum widths
//   placement     place_floating
//   the pass      collapse marks; per axis: text fitting, base sizes, floating limit, fills,
//                 fit-children, floating shrink, fitting children, positions; then the rectangles
//   frame         ui_layout_frame (the results kept per identity)
//   scrolling     ui_scroll_to, ui_scroll_to_show, ui_drop_index
#include "ui/layout/layout.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace ui {

namespace layout_detail {

// Room an icon or image takes before the text: 16 points and a 6-point gap.
constexpr float kIconAdvance = 22.0f;
constexpr float kIconSize = 16.0f;
// Floating nodes keep this far from each window edge.
constexpr float kEdge = 4.0f;

[[noreturn]] void broken(const char* invariant) {
  std::fprintf(stderr, "%s\n", invariant);
  std::abort();
}

int main_axis(const UiNode& n) { return n.direction == kDirectionColumn ? 1 : 0; }
float pad(const UiNode& n, int a) { return a == 0 ? n.padding.x : n.padding.y; }
float inner(const UiNode& n, int a) { return std::max(n.size[a] - 2 * pad(n, a), 0.0f); }
bool is(const UiNode& n, int a, SizeKind kind) { return n.spec(a).size_kind() == kind; }
bool has_picture(const UiNode& n) { return n.icon.has_value() || n.image.has_value(); }
float text_width(const UiNode& n) { return n.text ? n.text->width() : 0.0f; }
float text_height(const UiNode& n) { return n.text ? n.text->height() : 0.0f; }
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Counts in sums, maxima, shrinking and the flow of positions.
bool in_flow(const UiNode& c) { return !c.floating() && !c.has(node_flag::overlay) && !c.hidden; }

std::vector<std::size_t> flow_children(std::span<const UiNode> nodes, const UiNode& n) {
  std::vector<std::size_t> out;
  for (std::size_t c : n.children)
    if (in_flow(nodes[c])) out.push_back(c);
  return out;
}

// The children's extent on `a` (sum and gaps on the main axis, largest across), without padding.
float children_extent(std::span<const UiNode> nodes, const UiNode& n, int a) {
  float sum = 0, widest = 0;
  std::size_t count = 0;
  for (std::size_t c : n.children) {
    if (!in_flow(nodes[c])) continue;
    sum += nodes[c].size[a];
    widest = std::max(widest, nodes[c].size[a]);
    ++count;
  }
  if (a != main_axis(n)) return widest;
  return count > 1 ? sum + n.gap * static_cast<float>(count - 1) : sum;
}

float content_extent(std::span<const UiNode> nodes, const UiNode& n, int a) {
  return children_extent(nodes, n, a) + 2 * pad(n, a);
}

// The width of the node's own content: icon or image, then text.
float own_content_width(const UiNode& n) {
  if (has_picture(n)) return text_width(n) > 0 ? text_width(n) + kIconAdvance : kIconSize;
  return text_width(n);
}

float limit(float window) { return std::max(window - 8, 0.0f); }

bool dropdown_with_fixed_width(const UiNode& n) {
  return n.placement.kind == placement_kind::Dropdown && is(n, 0, SizeKind::Fixed);
}

// Shrinks `group` by up to `overflow`, each child in proportion to its size times its give; returns
// what was taken.
float shrink_group(std::span<UiNode> nodes, const std::vector<std::size_t>& group,
                   const std::vector<float>& rigidity, float overflow, int a) {
  float give = 0;
  for (std::size_t k = 0; k < group.size(); ++k) give += nodes[group[k]].size[a] * (1 - rigidity[k]);
  if (!(overflow > 0 && give > 0)) return 0;
  const float taken = std::min(overflow, give);
  for (std::size_t k = 0; k < group.size(); ++k) {
    UiNode& c = nodes[group[k]];
    c.size[a] -= taken * c.size[a] * (1 - rigidity[k]) / give;
  }
  return taken;
}

// The collapsible child to fold next: the smallest priority, the earlier one on ties.
std::optional<std::size_t> pick_collapse(std::span<const UiNode> nodes, const std::vector<std::size_t>& children) {
  std::optional<std::size_t> best;
  for (std::size_t c : children) {
    const UiNode& n = nodes[c];
    if (!n.collapse || nodes[n.children[0]].hidden) continue;
    if (!best || *n.collapse < *nodes[*best].collapse) best = c;
  }
  return best;
}

void fit_cross(std::span<UiNode> nodes, std::size_t index, const std::vector<std::size_t>& children, int a) {
  const UiNode& n = nodes[index];
  const bool fit_children = is(n, a, SizeKind::FitChildren);
  float available = inner(n, a);
  float dropdown_available = available;
  if (a == 0 && dropdown_with_fixed_width(n))
    dropdown_available = std::max(std::min(n.width.value, limit(nodes[0].size[0])) - 2 * pad(n, 0), 0.0f);
  for (std::size_t c : children) {
    const float room = nodes[c].has(node_flag::own_layer) ? available : dropdown_available;
    if (fit_children && is(nodes[c], a, SizeKind::Fill)) {
      nodes[c].size[a] = nodes[c].spec(a).value * room;
    } else if (nodes[c].size[a] > room) {
      const float excess = nodes[c].size[a] - room;
      nodes[c].size[a] -= excess * (1 - node_rigidity(nodes, c, a));
    }
  }
}

void fit_main(std::span<UiNode> nodes, std::size_t index, const std::vector<std::size_t>& children, int a) {
  std::vector<std::size_t> fills, others;
  for (std::size_t c : children) (is(nodes[c], a, SizeKind::Fill) ? fills : others).push_back(c);
  float overflow = children_extent(nodes, nodes[index], a) - inner(nodes[index], a);

  if (a == 0) {
    float fill_total = 0;
    for (std::size_t c : fills) fill_total += nodes[c].size[0];
    while (overflow > fill_total) {
      const std::optional<std::size_t> pick = pick_collapse(nodes, children);
      if (!pick) break;
      UiNode& folded = nodes[*pick];
      nodes[folded.children[0]].hidden = true;
      nodes[folded.children[1]].hidden = false;
      const float before = folded.size[0];
      folded.size[0] = nodes[folded.children[1]].size[0] + 2 * pad(folded, 0);
      overflow -= before - folded.size[0];
    }
  }

  std::vector<float> fill_rigidity;
  for (std::size_t c : fills) fill_rigidity.push_back(node_rigidity(nodes, c, a));
  overflow -= shrink_group(nodes, fills, fill_rigidity, overflow, a);

  std::vector<float> other_rigidity;
  for (std::size_t c : others) other_rigidity.push_back(node_rigidity(nodes, c, a));
  std::vector<float> tiers;
  for (float r : other_rigidity)
    if (r < 1) tiers.push_back(r);
  std::sort(tiers.begin(), tiers.end(), [](float x, float y) { return std::strong_order(x, y) < 0; });
  tiers.erase(std::unique(tiers.begin(), tiers.end(), [](float x, float y) { return std::strong_order(x, y) == 0; }),
              tiers.end());
  for (float tier : tiers) {
    std::vector<std::size_t> group;
    std::vector<float> group_rigidity;
    for (std::size_t k = 0; k < others.size(); ++k) {
      if (other_rigidity[k] == tier) {
        group.push_back(others[k]);
        group_rigidity.push_back(tier);
      }
    }
    overflow -= shrink_group(nodes, group, group_rigidity, overflow, a);
  }
}

void fit_texts(std::span<UiNode> nodes, TextContext& text, std::uint64_t frame) {
  for (UiNode& n : nodes) {
    if (!n.text || n.wrap == WrapMode::None) continue;
    const float available =
        std::max(n.size[0] - n.inset[0] - n.inset[2] - 2 * n.padding.x - (has_picture(n) ? kIconAdvance : 0.0f), 0.0f);
    if (!(n.text->width() > available)) continue;
    n.text = n.wrap == WrapMode::Wrap ? ui_wrap_text(*n.text, n.text_align, available)
                                      : ui_ellipsize_text(text, *n.text, frame, available);
  }
}

float base_size(const UiNode& n, int a) {
  switch (n.spec(a).size_kind()) {
    case SizeKind::Fill:
    case SizeKind::FitChildren: return 0;
    case SizeKind::Content: {
      const float own = a == 0 ? own_content_width(n)
                               : (has_picture(n) ? std::max(text_height(n), kIconSize) : text_height(n));
      return own + 2 * pad(n, a);
    }
    case SizeKind::Fixed:
      if (a == 0 && n.placement.kind == placement_kind::Dropdown) {
        const float anchor_width = n.placement.anchor.x1 - n.placement.anchor.x0;
        return anchor_width + n.progress * (n.spec(0).value - anchor_width);
      }
      return n.spec(a).value;
  }
  return 0;
}

void limit_floating(std::span<UiNode> nodes, int a) {
  const float most = limit(nodes[0].size[a]);
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    UiNode& n = nodes[i];
    if (!n.floating() || !(n.size[a] > most)) continue;
    n.size[a] = most;
    if (a == 1) n.flags |= node_flag::scrollable | node_flag::clip_children;
  }
}

float fill_size(std::span<const UiNode> nodes, std::size_t index, int a) {
  const UiNode& n = nodes[index];
  const UiNode& parent = nodes[n.parent];
  if (is(parent, a, SizeKind::FitChildren) && a != main_axis(parent) && !n.has(node_flag::overlay) &&
      !n.floating() && !(a == 1 && parent.has(node_flag::scrollable)))
    return 0;  // stretched when the parent fits its children
  std::size_t ancestor = n.parent;
  while (ancestor != 0 && is(nodes[ancestor], a, SizeKind::FitChildren)) ancestor = nodes[ancestor].parent;
  const UiNode& from = nodes[ancestor];
  float base = from.size[a];
  if (a == 0 && dropdown_with_fixed_width(from) && !n.has(node_flag::own_layer))
    base = std::min(from.width.value, limit(nodes[0].size[0]));
  return n.spec(a).value * std::max(base - 2 * pad(from, a), 0.0f);
}

void shrink_floating(std::span<UiNode> nodes, int a) {
  const float window = nodes[0].size[a];
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    UiNode& n = nodes[i];
    if (!n.floating()) continue;
    const bool centred = n.placement.kind == placement_kind::Modal || n.placement.kind == placement_kind::Centered;
    const float target = a == 1 && centred ? 0.75f * window : limit(window);
    const float excess = n.size[a] - target;
    if (excess > 0) n.size[a] -= excess * (1 - clamp01(n.spec(a).rigidity));
  }
  limit_floating(nodes, a);
}

void place_children(std::span<UiNode> nodes, std::size_t index, int a) {
  const float window = nodes[0].size[a];
  const UiNode& n = nodes[index];
  float shift = 0;
  if (a == 0 && dropdown_with_fixed_width(n))
    shift = place_floating(n.placement, 0, n.width.value, n.width.value, window) - n.position[0];
  const int along = main_axis(n);
  float cursor = pad(n, a);
  for (std::size_t c : n.children) {
    UiNode& child = nodes[c];
    float& at = child.position[a];
    if (child.floating()) {
      const float size = is(child, a, SizeKind::Fixed) ? child.spec(a).value : child.size[a];
      at = place_floating(child.placement, a, size, child.size[a], window);
    } else if (child.has(node_flag::overlay)) {
      at = a == 0 ? child.overlay_offset.x : child.overlay_offset.y;
    } else if (child.hidden) {
      at = pad(n, a);
    } else if (a == along) {
      at = cursor;
      cursor += child.size[a] + n.gap;
    } else {
      at = pad(n, a);
    }
    if (!child.has(node_flag::own_layer)) at += shift;
  }
  if (a == 1) nodes[index].content_extent = content_extent(nodes, n, 1);
}

void lay_out_axis(std::span<UiNode> nodes, TextContext& text,
                  std::uint64_t frame, int a) {
  if (a == 1) fit_texts(nodes, text, frame);
  for (UiNode& n : nodes) n.size[a] = base_size(n, a);
  limit_floating(nodes, a);
  for (std::size_t i = 1; i < nodes.size(); ++i)
    if (is(nodes[i], a, SizeKind::Fill)) nodes[i].size[a] = fill_size(nodes, i, a);
  for (std::size_t i = nodes.size(); i-- > 0;)
    if (is(nodes[i], a, SizeKind::FitChildren)) nodes[i].size[a] = content_extent(nodes, nodes[i], a);
  if (nodes.size() > 1) shrink_floating(nodes, a);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const UiNode& n = nodes[i];
    if (n.children.empty() || (a == 1 && n.has(node_flag::scrollable))) continue;
    const std::vector<std::size_t> children = flow_children(nodes, n);
    if (a == main_axis(n))
      fit_main(nodes, i, children, a);
    else
      fit_cross(nodes, i, children, a);
  }
  for (std::size_t i = 0; i < nodes.size(); ++i) place_children(nodes, i, a);
}

void place_rectangles(std::span<UiNode> nodes, const std::unordered_map<Id, NodeState>& states, float scale) {
  nodes[0].rect = Rect{0, 0, snap_to_pixels(nodes[0].size[0], scale), snap_to_pixels(nodes[0].size[1], scale)};
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    UiNode& n = nodes[i];
    const UiNode& parent = nodes[n.parent];
    if (n.hidden || parent.hidden) {
      n.hidden = true;
      n.rect = parent.rect;
      continue;
    }
    float scroll = 0;
    if (parent.has(node_flag::scrollable) && !n.has(node_flag::overlay)) {
      const auto state = states.find(parent.id);
      if (state != states.end()) scroll = state->second.scroll;
    }
    const float x0 = parent.rect.x0 + n.position[0] + n.offset.x;
    const float y0 = parent.rect.y0 + n.position[1] - scroll + n.offset.y;
    n.rect = Rect{snap_to_pixels(x0, scale), snap_to_pixels(y0, scale), snap_to_pixels(x0 + n.size[0], scale),
                  snap_to_pixels(y0 + n.size[1], scale)};
  }
}

// Sum with gaps in a row, the largest in a column, over in-flow children (hidden ones too).
float children_min_width(std::span<const UiNode> nodes, const UiNode& n) {
  float sum = 0, widest = 0;
  std::size_t count = 0;
  for (std::size_t c : n.children) {
    const UiNode& child = nodes[c];
    if (child.floating() || child.has(node_flag::overlay)) continue;
    const float w = node_min_width(nodes, c);
    sum += w;
    widest = std::max(widest, w);
    ++count;
  }
  if (n.direction == kDirectionColumn) return widest;
  return count > 1 ? sum + n.gap * static_cast<float>(count - 1) : sum;
}

}  // namespace layout_detail

float snap_to_pixels(float v, float scale) { return std::round(v * scale) / scale; }

float node_rigidity(std::span<const UiNode> nodes, std::size_t index, int axis) {
  const UiNode& n = nodes[index];
  float rigidity = layout_detail::clamp01(n.spec(axis).rigidity);
  if (layout_detail::is(n, axis, SizeKind::FitChildren) && axis == layout_detail::main_axis(n) && n.size[axis] > 0) {
    float give = 0;
    for (std::size_t c : n.children)
      if (layout_detail::in_flow(nodes[c])) give += nodes[c].size[axis] * (1 - node_rigidity(nodes, c, axis));
    rigidity = std::min(rigidity, 1 - give / n.size[axis]);
  }
  return rigidity;
}

float node_min_width(std::span<const UiNode> nodes, std::size_t index) {
  const UiNode& n = nodes[index];
  const float padding = 2 * n.padding.x;
  if (n.collapse) {
    if (n.children.size() < 2) layout_detail::broken("A collapsible node has its full and its compact form");
    return node_min_width(nodes, n.children[1]) + padding;
  }
  switch (n.width.size_kind()) {
    case SizeKind::Fill:
    case SizeKind::FitChildren: return layout_detail::children_min_width(nodes, n) + padding;
    case SizeKind::Fixed: return n.width.value * layout_detail::clamp01(n.width.rigidity);
    case SizeKind::Content:
      return (layout_detail::own_content_width(n) + padding) * layout_detail::clamp01(n.width.rigidity);
  }
  return 0;
}

float content_min_width(std::span<const UiNode> nodes, std::size_t index) {
  return layout_detail::children_min_width(nodes, nodes[index]) + 2 * nodes[index].padding.x;
}

std::optional<float> ui_natural_width(const UiContext& ctx, Id id) {
  for (std::size_t i = 0; i < ctx.nodes.size(); ++i)
    if (ctx.nodes[i].id == id) return content_min_width(ctx.nodes, i);
  return std::nullopt;
}

float place_floating(const Placement& placement, int axis, float size, float current, float window) {
  using layout_detail::kEdge;
  const float sz = std::min(size, layout_detail::limit(window));
  const float maxpos = std::max(window - kEdge - sz, kEdge);
  const std::int32_t kind = placement.kind;
  if (kind == placement_kind::Modal || kind == placement_kind::Centered || kind > placement_kind::Centered)
    return axis == 0 ? std::max((window - sz) / 2, kEdge) : std::clamp(window / 8, kEdge, maxpos);
  const Rect& anchor = placement.anchor;
  float start = axis == 0 ? anchor.x0 : anchor.y0;
  float end = axis == 0 ? anchor.x1 : anchor.y1;
  if (kind == placement_kind::AtPoint) end = start;
  const bool swap = (axis == 1 && (kind == placement_kind::Below || kind == placement_kind::AtPoint)) ||
                    (axis == 0 && kind == placement_kind::Beside);
  const float preferred = swap ? end : start;
  const float alternative = swap ? start : end;
  const float shown = std::min(current, sz);
  if (preferred + sz <= window - kEdge) return std::max(preferred, kEdge);
  // The far edge rests on the alternative side.
  if (alternative - sz >= kEdge) return sz + std::min(alternative - sz, maxpos) - shown;
  return sz + std::clamp(preferred, kEdge, maxpos) - shown;
}

void ui_layout_pass(std::span<UiNode> nodes, const std::unordered_map<Id, NodeState>& states, TextContext& text,
                    std::uint64_t frame, float scale) {
  if (nodes.empty()) return;
  for (const UiNode& n : nodes) {
    if (!n.collapse) continue;
    if (n.children.size() < 2) layout_detail::broken("A collapsible node has its full and its compact form");
    nodes[n.children[1]].hidden = true;
  }
  layout_detail::lay_out_axis(nodes, text, frame, 0);
  layout_detail::lay_out_axis(nodes, text, frame, 1);
  layout_detail::place_rectangles(nodes, states, scale);
}

void ui_layout_frame(UiContext& ctx) {
  ui_layout_pass(ctx.nodes, ctx.states, ctx.text, ctx.frame, ctx.scale);
  for (const UiNode& n : ctx.nodes) {
    NodeState& state = ui_node_state(ctx, n.id);
    state.rect = n.rect;
    state.animate_hover = n.hover_background.has_value() || n.hover_border_color.has_value();
    if (!n.has(node_flag::scrollable)) continue;
    state.content_extent = n.content_extent;
    const float range = std::max(n.content_extent - (n.rect.y1 - n.rect.y0), 0.0f);
    state.scroll = std::clamp(state.scroll, 0.0f, range);
    state.scroll_target = std::clamp(state.scroll_target, 0.0f, range);
  }
}

namespace layout_detail {

// The container's scroll eased towards `to`, within its content.
void scroll_towards(UiContext& ctx, NodeState& box, float to) {
  const float range = std::max(box.content_extent - (box.rect.y1 - box.rect.y0), 0.0f);
  box.scroll_target = std::clamp(to, 0.0f, range);
  if (box.scroll_target != box.scroll) ctx.animating = true;
}

}  // namespace layout_detail

void ui_scroll_to(UiContext& ctx, Id container, Id target) {
  const NodeState* into = ui_find_state(ctx, target);
  if (!into || !ui_find_state(ctx, container)) return;
  NodeState& box = ui_node_state(ctx, container);
  layout_detail::scroll_towards(ctx, box, into->rect.y0 - box.rect.y0 + box.scroll);
}

void ui_scroll_to_show(UiContext& ctx, Id container, Id target, float margin) {
  const NodeState* into = ui_find_state(ctx, target);
  if (!into || !ui_find_state(ctx, container)) return;
  NodeState& box = ui_node_state(ctx, container);
  // The target's span in the content, against the view the scroll is going to.
  const float top = into->rect.y0 - margin - box.rect.y0 + box.scroll;
  const float bottom = into->rect.y1 + margin - box.rect.y0 + box.scroll;
  const float view = box.rect.y1 - box.rect.y0;
  float to = box.scroll_target;
  if (top < to) {
    to = top;
  } else if (bottom > to + view) {
    to = bottom - view;
  }
  layout_detail::scroll_towards(ctx, box, to);
}

std::size_t ui_drop_index(std::span<const DropItem> items, std::size_t dragged, float x) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (i != dragged && items[i].start + items[i].size / 2 < x) ++count;
  return count;
}

}  // namespace ui
