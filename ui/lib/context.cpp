// The context's creation, the frame begin and the parent stack.
#include "ui/lib/context.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "ui/lib/declare.hpp"
#include "ui/lib/input.hpp"

namespace ui {

namespace context_detail {

// The longest step one frame may ease by: a stalled frame must not make values jump.
constexpr float kLongestFrame = 0.1f;

UiNode root_node(const UiTheme& theme, WindowSize window) {
  UiNode root;
  root.id = kRootId;
  root.parent = 0;
  root.width = SizeSpec{0, window.width, 1};
  root.height = SizeSpec{0, window.height, 1};
  root.direction = kDirectionColumn;
  root.text_color = theme.text;
  return root;
}

}  // namespace context_detail

UiContext::UiContext(UiTheme theme_, Duration double_click_interval)
    : text(new_text_context()), theme(std::move(theme_)), now(Clock::now()), click_tracker(double_click_interval) {}

UiContext ui_new(UiTheme theme, Duration double_click_interval) {
  return UiContext(std::move(theme), double_click_interval);
}

std::expected<std::size_t, FontError> ui_register_font(UiContext& ctx, FontView data, std::string_view family) {
  return ui_register_font(ctx.text, std::move(data), family);
}

void ui_begin_frame(UiContext& ctx, WindowSize window, Instant now, float scale, KeyNavigation* navigation) {
  ++ctx.frame;
  const float elapsed = now > ctx.now ? std::chrono::duration<float>(now - ctx.now).count() : 0.0f;
  ctx.now = now;
  ctx.scale = scale;
  ctx.nodes.clear();
  ctx.nodes.push_back(context_detail::root_node(ctx.theme, window));
  ctx.parent_stack.assign(1, 0);
  ctx.responses.clear();
  ctx.repaint_deadline.reset();
  ctx.field_caret.reset();
  dispatch_input(ctx, navigation);
  retest_hover(ctx);
  ctx.frame_delta = std::min(elapsed, context_detail::kLongestFrame);
  ease_states(ctx);
}

Id ui_current_parent(const UiContext& ctx) {
  if (ctx.parent_stack.empty()) {
    std::fputs("The parent stack holds the root while a frame is declared\n", stderr);
    std::abort();
  }
  return ctx.nodes[ctx.parent_stack.back()].id;
}

Id ui_id(const UiContext& ctx, std::string_view text) { return ui_id_with(ui_current_parent(ctx), text); }

Id ui_id_pair(const UiContext& ctx, std::string_view first, std::string_view second) {
  return ui_id_pair_with(ui_current_parent(ctx), first, second);
}

void ui_pop(UiContext& ctx) {
  if (!ctx.parent_stack.empty()) ctx.parent_stack.pop_back();
}

UiResponse ui_leaf(UiContext& ctx, const IdKey& key, const NodeStyle& style) {
  const Id id = ui_add_node(ctx, ui_id_of(ui_current_parent(ctx), key), style);
  ui_pop(ctx);
  return ui_response(ctx, id);
}

void ui_add_shape(UiContext& ctx, Rect rect, Rgba colour, float radius) {
  if (ctx.parent_stack.empty()) return;
  ctx.nodes[ctx.parent_stack.back()].decorations.push_back({rect, colour, radius});
}

std::optional<Rect> ui_last_rect(const UiContext& ctx, Id id) {
  const NodeState* state = ui_find_state(ctx, id);
  return state ? std::optional<Rect>(state->rect) : std::nullopt;
}

std::optional<Rect> ui_field_caret_rect(const UiContext& ctx) {
  if (!ctx.field_caret || ctx.focused != ctx.field_caret->id) return std::nullopt;
  const NodeState* state = ui_find_state(ctx, ctx.field_caret->id);
  if (!state) return std::nullopt;
  const Rect& r = ctx.field_caret->rect;
  return Rect{state->rect.x0 + r.x0, state->rect.y0 + r.y0, state->rect.x0 + r.x1, state->rect.y0 + r.y1};
}

void ui_forget_unseen(UiContext& ctx) {
  std::erase_if(ctx.states, [&](const auto& entry) { return entry.first != kRootId && entry.second.last_seen != ctx.frame; });
  evict_stale_text(ctx.text, ctx.frame);
  std::erase_if(ctx.list_scrolls, [&](const auto& entry) { return !ctx.states.contains(entry.first); });
  for (std::size_t depth = 0; depth < ctx.popups.size(); ++depth) {
    if (!ctx.states.contains(ctx.popups[depth].id)) {
      cut_popups(ctx, depth);
      break;
    }
  }
}

void ui_drop_vanished_targets(UiContext& ctx) {
  for (std::optional<Id>* target : {&ctx.hovered, &ctx.pressed, &ctx.focused, &ctx.saved_focus})
    if (*target && !ctx.states.contains(**target)) target->reset();
}

NodeState& ui_node_state(UiContext& ctx, Id id) {
  auto [it, inserted] = ctx.states.try_emplace(id);
  if (inserted) it->second.id = id;
  return it->second;
}

NodeState& ui_touch_state(UiContext& ctx, Id id) {
  NodeState& state = ui_node_state(ctx, id);
  state.last_seen = ctx.frame;
  return state;
}

const NodeState* ui_find_state(const UiContext& ctx, Id id) {
  const auto found = ctx.states.find(id);
  return found == ctx.states.end() ? nullptr : &found->second;
}

}  // namespace ui
