#include "ui/widgets/tooltip.hpp"

#include <algorithm>
#include <chrono>
#include <string>

#include "ui/access/role.hpp"
#include "ui/lib/declare.hpp"
#include "ui/lib/input.hpp"

namespace ui {

namespace tooltip_detail {

constexpr Duration kDelay = std::chrono::milliseconds(500);
// Already past, and longer ago than the frame end's 0.1 s fade: the tooltip shows fully opaque.
constexpr Duration kAtOnce = std::chrono::nanoseconds(100'000'001);

Instant at_once(Instant now) {
  if (now.time_since_epoch() < Duration::min() + kAtOnce) return now;
  return now - kAtOnce;
}

void give_words(AccessNode& node, std::string_view title, std::string_view shortcut,
                std::optional<std::string_view> description, bool first) {
  if (!node.label) node.label = std::string(title);
  if (!first) return;
  if (!shortcut.empty()) node.keyboard_shortcut = std::string(shortcut);
  if (description) node.description = std::string(*description);
}

void describe(UiContext& ctx, std::size_t owner, std::string_view title, std::string_view shortcut,
              std::optional<std::string_view> description) {
  if (ctx.nodes[owner].access) {
    give_words(*ctx.nodes[owner].access, title, shortcut, description, true);
    return;
  }
  bool first = true;
  for (std::size_t i = owner + 1; i < ctx.nodes.size(); ++i) {
    std::optional<AccessNode>& access = ctx.nodes[i].access;
    if (!access || is_container_role(access->role)) continue;
    give_words(*access, title, shortcut, description, first);
    first = false;
  }
}

bool owner_hovered(const UiContext& ctx, std::size_t owner) {
  if (!ctx.hovered || ctx.pressed) return false;
  for (std::size_t i = owner; i < ctx.nodes.size(); ++i)
    if (ctx.nodes[i].id == *ctx.hovered) return true;
  return false;
}

}  // namespace tooltip_detail

NodeStyle tooltip_panel_style(const UiTheme& theme, Rect anchor) {
  anchor.y1 += 4;
  NodeStyle panel;
  panel.placement = {placement_kind::Below, anchor};
  panel.width = SizeSpec::fit_children(1);
  panel.height = SizeSpec::fit_children(1);
  panel.direction = kDirectionColumn;
  panel.padding = {8, 5};
  panel.gap = 3;
  panel.radius = 4;
  panel.background = theme.popup_background;
  panel.border_color = theme.border;
  panel.shadow_color = theme.shadow;
  return panel;
}

void ui_tooltip_with(UiContext& ctx, std::optional<Rect> anchor, std::string_view title, std::string_view shortcut,
                     std::optional<std::string_view> description) {
  using namespace tooltip_detail;
  // 1. The owner.
  const std::vector<std::size_t>& children = ctx.nodes[ctx.parent_stack.back()].children;
  if (children.empty()) return;
  const std::size_t owner = children.back();
  const Id owner_id = ctx.nodes[owner].id;

  // 2. Accessibility.
  if (!anchor) describe(ctx, owner, title, shortcut, description);

  // 3. Hover.
  if (!owner_hovered(ctx, owner)) return;

  // 4-5. Timing.
  TooltipRequest& request = ctx.tooltip_request;
  std::optional<Instant> fresh;
  if (request.show == TooltipRequest::Show::From && request.show_from <= ctx.now) {
    if (request.anchor == owner_id) request.frame = ctx.frame;
    else fresh = at_once(ctx.now);
  } else if (request.show != TooltipRequest::Show::None && request.anchor == owner_id) {
    request.frame = ctx.frame;
    if (request.show == TooltipRequest::Show::Suppressed) return;
  } else {
    const bool recently_closed = ctx.tooltip_closed_at && ctx.now - std::min(*ctx.tooltip_closed_at, ctx.now) < kDelay;
    fresh = recently_closed ? at_once(ctx.now) : ctx.now + kDelay;
  }
  if (fresh) request = {owner_id, ctx.frame, TooltipRequest::Show::From, *fresh};

  // 6. Waiting.
  if (ctx.now < request.show_from) {
    if (!ctx.repaint_deadline || *ctx.repaint_deadline > request.show_from) ctx.repaint_deadline = request.show_from;
    return;
  }

  // 7. The panel, 4 points below its anchor.
  Rect at = anchor ? *anchor : Rect{};
  if (!anchor)
    if (const NodeState* state = ui_find_state(ctx, owner_id)) at = state->rect;
  ui_add_node(ctx, ui_id_with(owner_id, "tooltip"), tooltip_panel_style(ctx.theme, at));

  // 8. The title.
  const std::string heading = shortcut.empty() ? std::string(title) : std::string(title) + " (" + std::string(shortcut) + ")";
  NodeStyle title_style;
  title_style.text = heading;
  title_style.bold = 1;
  title_style.width = SizeSpec::content(1);
  title_style.height = SizeSpec::content(1);
  title_style.wrap = WrapMode::None;
  ui_add_node(ctx, ui_id(ctx, "title"), title_style);
  ui_pop(ctx);

  // 9. The description, wrapped at 280 points.
  if (description) {
    NodeStyle text;
    text.text = *description;
    text.width = SizeSpec::fixed(std::min(ui_text_width(ctx, *description).width, kTooltipWrapWidth), 1);
    text.height = SizeSpec::content(1);
    text.wrap = WrapMode::Wrap;
    ui_add_node(ctx, ui_id(ctx, "description"), text);
    ui_pop(ctx);
  }
  ui_pop(ctx);
}

void ui_tooltip(UiContext& ctx, std::string_view title, std::string_view shortcut,
                std::optional<std::string_view> description) {
  ui_tooltip_with(ctx, std::nullopt, title, shortcut, description);
}

void ui_tooltip_at(UiContext& ctx, Rect anchor, std::string_view title, std::optional<std::string_view> description) {
  ui_tooltip_with(ctx, anchor, title, {}, description);
}

}  // namespace ui
