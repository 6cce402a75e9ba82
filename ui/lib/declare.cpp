// Node declaration, popup opening progress, text measuring and active times.
#include "ui/lib/declare.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "ui/lib/popup.hpp"

namespace ui {

namespace declare_detail {

float seconds_between(Instant from, Instant to) { return std::chrono::duration<float>(to - from).count(); }

float ease_out_cubic(float p) { return 1.0f - (1.0f - p) * (1.0f - p) * (1.0f - p); }

UiNode node_of(const UiContext& ctx, Id id, const NodeStyle& style, std::size_t parent, float progress,
               ShapedTextHandle text) {
  UiNode node;
  if (style.role != kNoRole) {
    node.access.emplace();
    node.access->role = style.role;
  }
  node.shape = style.shape;
  node.collapse = style.collapse;
  node.width = style.width;
  node.height = style.height;
  node.id = id;
  node.parent = parent;
  node.text = std::move(text);
  node.text_color = style.text_color.value_or(ctx.theme.text);
  node.inset = style.inset;
  node.icon = style.icon;
  if (style.image) node.image = *style.image;
  node.padding = style.padding;
  node.overlay_offset = style.overlay_offset;
  node.offset = style.offset;
  node.fade = style.fade;
  node.background = style.background;
  node.gradient_end = style.gradient_end;
  node.shadow_color = style.shadow_color;
  node.hover_background = style.hover_background;
  node.border_color = style.border_color;
  node.hover_border_color = style.hover_border_color;
  node.placement = style.placement;
  node.flags = style.flags;
  node.radius = style.radius;
  node.gap = style.gap;
  node.progress = progress;
  node.direction = style.direction;
  node.text_align = style.text_align;
  node.wrap = style.wrap;
  node.cursor = style.cursor;
  return node;
}

}  // namespace declare_detail

std::optional<OpeningProgress> popup_opening(Instant opened_at, Instant now, std::int32_t kind,
                                             const PopupStyle& style) {
  const float elapsed = declare_detail::seconds_between(opened_at, now);
  const bool centred = kind == placement_kind::Modal || kind == placement_kind::Centered;
  if (centred || style.animation == PopupAnimation::Default) {
    const float p = std::min(elapsed / (centred ? 0.24f : 0.16f), 1.0f);
    return OpeningProgress{declare_detail::ease_out_cubic(p), p < 1};
  }
  if (style.animation == PopupAnimation::Custom) {
    const float p = std::min(elapsed / style.open_duration, 1.0f);
    return OpeningProgress{p, p < 1};
  }
  if (style.animation == PopupAnimation::None) return OpeningProgress{1, false};
  return std::nullopt;
}

std::optional<float> ui_popup_progress(UiContext& ctx, Id id, const Placement& placement) {
  const PopupEntry* entry = ui_popup_entry(ctx, id);
  if (!entry) return std::nullopt;
  const std::optional<OpeningProgress> progress =
      popup_opening(entry->opened_at, ctx.now, placement.kind, ui_popup_style(ctx.theme));
  if (!progress) return 1.0f;
  if (progress->running) ctx.animating = true;
  return progress->value;
}

Id ui_add_node(UiContext& ctx, Id id, const NodeStyle& style) {
  ShapedTextHandle text;
  if (style.text)
    text = ui_shape_text(ctx.text, *style.text, style.bold != 0, style.italic != 0, style.font_family, ctx.frame,
                         style.font_size.value_or(ctx.theme.text_size));
  std::size_t parent = 0;
  float progress = 1;
  if (!style.placement.floating()) {
    if (ctx.parent_stack.empty()) {
      std::fputs("An in-flow node is declared under a parent: the parent stack is never empty\n", stderr);
      std::abort();
    }
    parent = ctx.parent_stack.back();
  } else if (style.placement.kind == placement_kind::Dropdown &&
             ui_popup_style(ctx.theme).animation == PopupAnimation::Default) {
    progress = ui_popup_progress(ctx, id, style.placement).value_or(1.0f);
  }
  ui_touch_state(ctx, id);
  const std::size_t index = ctx.nodes.size();
  ctx.nodes.push_back(declare_detail::node_of(ctx, id, style, parent, progress, std::move(text)));
  ctx.nodes[parent].children.push_back(index);
  ctx.parent_stack.push_back(index);
  return id;
}

TextExtent ui_text_width(UiContext& ctx, std::string_view text) {
  const ShapedTextHandle shaped = ui_shape_text(ctx.text, text, false, false, std::nullopt, ctx.frame, ctx.theme.text_size);
  return {shaped->width(), shaped->height()};
}

Duration ui_active_time(UiContext& ctx, Id id, bool active) {
  NodeState& state = ui_touch_state(ctx, id);
  if (!active) {
    state.active_since.reset();
    return Duration::zero();
  }
  if (!state.active_since) state.active_since = ctx.now;
  return ctx.now - *state.active_since;
}

}  // namespace ui
