// Input dispatch at frame begin, responses, focus, easing and repaint requests.
#include "ui/lib/input.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/lib/overloaded.hpp"

namespace ui {

namespace input_detail {

// A press within this many points of the previous one, on each axis, continues a multi-click.
constexpr float kClickSlop = 4.0f;

bool holds(const Rect& r, Point p) { return r.x0 <= p.x && p.x < r.x1 && r.y0 <= p.y && p.y < r.y1; }

ResponseRecord& record_of(UiContext& ctx, Id id) { return ctx.responses[id]; }

void file_for_focused(UiContext& ctx, const UiEvent& event) {
  if (ctx.focused) record_of(ctx, *ctx.focused).events.push_back(event);
}

void file_left(UiContext& ctx, std::optional<Id> id) { ui_route_event(ctx, id, event::PointerLeft{}); }

// A press or a wheel turn cancels a tooltip that is requested or showing.
void suppress_tooltip(UiContext& ctx) {
  if (ctx.tooltip_request.show != TooltipRequest::Show::None)
    ctx.tooltip_request.show = TooltipRequest::Show::Suppressed;
  ctx.tooltip_closed_at.reset();
}

// A press closes every popup above the topmost one under the pointer, or all of them.
void close_popups_outside(UiContext& ctx) {
  std::size_t keep = 0;
  for (std::size_t i = ctx.popups.size(); i-- > 0;) {
    const NodeState* state = ui_find_state(ctx, ctx.popups[i].id);
    if (state && input_detail::holds(state->rect, ctx.pointer_position)) {
      keep = i + 1;
      break;
    }
  }
  cut_popups(ctx, keep);
}

void pointer_moved(UiContext& ctx, const UiEvent& event, Point p) {
  ctx.pointer_present = true;
  ctx.pointer_position = p;
  ctx.pointer_moved = true;
  const std::optional<Id> hit = ui_hit_test(ctx, p);
  if (ctx.hovered && ctx.hovered != hit && ctx.hovered != ctx.pressed) file_left(ctx, ctx.hovered);
  ctx.hovered = hit;
  ui_route_event(ctx, ctx.pressed ? ctx.pressed : hit, event);
}

void pointer_left(UiContext& ctx) {
  ctx.pointer_present = false;
  if (ctx.pressed) return;
  file_left(ctx, ctx.hovered);
  ctx.hovered.reset();
}

void button_pressed(UiContext& ctx, const UiEvent& event, const event::PointerButton& button) {
  suppress_tooltip(ctx);
  if (!ctx.pointer_present) return;
  ctx.focus_visible = false;
  if (!ctx.popups.empty()) close_popups_outside(ctx);
  const std::optional<Id> hit = ui_hit_test(ctx, ctx.pointer_position);
  if (hit) {
    if (button.button == event::kPrimaryButton) {
      ctx.pressed = hit;
      ResponseRecord& record = record_of(ctx, *hit);
      record.press_began = true;
      record.click_count = draw::count_clicks(ctx.click_tracker, button.time, ctx.pointer_position, kClickSlop);
      const HitRecord* first = first_hit_record(ctx, *hit);
      if (first && (first->sense & kSenseEdit) != 0) ctx.focused = hit;
    } else if (button.button == event::kSecondaryButton) {
      record_of(ctx, *hit).context_click = ctx.pointer_position;
    }
  }
  ui_route_event(ctx, hit, event);
}

void button_released(UiContext& ctx, const UiEvent& event) {
  if (!ctx.pressed) {
    ui_route_event(ctx, ctx.hovered, event);
    return;
  }
  const Id pressed = *ctx.pressed;
  const std::optional<Id> hit =
      ctx.pointer_present ? ui_hit_test(ctx, ctx.pointer_position) : std::optional<Id>{};
  if (hit == pressed) record_of(ctx, pressed).clicked = true;
  ui_route_event(ctx, pressed, event);
  ctx.pressed.reset();
  ctx.hovered = hit;
  if (hit != pressed) file_left(ctx, pressed);
}

void wheel(UiContext& ctx, const UiEvent& event, const event::Wheel& turn) {
  suppress_tooltip(ctx);
  if (!ctx.pointer_present) return;
  const std::optional<Id> hit = hit_test(ctx, ctx.pointer_position, kSenseScroll | kSenseEvents);
  if (!hit) return;
  const HitRecord* first = first_hit_record(ctx, *hit);
  if (first && (first->sense & kSenseEvents) == 0) {
    NodeState& state = ui_node_state(ctx, *hit);
    const float range = std::max(state.content_extent - (state.rect.y1 - state.rect.y0), 0.0f);
    state.scroll_target = std::clamp(state.scroll_target - turn.dy, 0.0f, range);
  }
  record_of(ctx, *hit).events.push_back(event);
}

void key(UiContext& ctx, const UiEvent& event, const event::Key& press, KeyNavigation* navigation) {
  if (std::holds_alternative<NamedKey>(press.key)) {
    if (navigation && navigation->consume_key(ctx, press)) return;
    if (std::get<NamedKey>(press.key) == NamedKey::Escape && !ctx.popups.empty()) {
      cut_popups(ctx, ctx.popups.size() - 1);
      return;
    }
  }
  file_for_focused(ctx, event);
}

void modifiers(UiContext& ctx, const UiEvent& event, const event::Modifiers& bits) {
  ctx.modifiers = bits.bits;
  for (const HitRecord& record : ctx.hit_records)
    if ((record.sense & kSenseEvents) != 0) record_of(ctx, record.id).events.push_back(event);
}

void dispatch(UiContext& ctx, const UiEvent& event, KeyNavigation* navigation) {
  std::visit(overloaded{
                 [&](const event::Access& request) {
                   if (navigation) navigation->apply_access(ctx, request);
                 },
                 [&](const event::PointerMoved& move) { pointer_moved(ctx, event, move.position); },
                 [&](const event::Pressure&) { ui_route_event(ctx, ctx.pressed ? ctx.pressed : ctx.hovered, event); },
                 [&](const event::PointerLeft&) { pointer_left(ctx); },
                 [&](const event::PointerButton& button) {
                   if (button.pressed)
                     button_pressed(ctx, event, button);
                   else
                     button_released(ctx, event);
                 },
                 [&](const event::Wheel& turn) { wheel(ctx, event, turn); },
                 [&](const event::Key& press) { key(ctx, event, press, navigation); },
                 [&](const event::InputMethod&) { file_for_focused(ctx, event); },
                 [&](const event::Modifiers& bits) { modifiers(ctx, event, bits); },
             },
             event);
}

}  // namespace input_detail

draw::EditModifiers edit_chord(std::uint32_t modifiers) {
  return draw::edit_modifiers((modifiers & kModifierShift) != 0, (modifiers & kModifierControl) != 0,
                              (modifiers & kModifierAlt) != 0);
}

void ui_push_event(UiContext& ctx, UiEvent event) {
  if (const auto* bits = std::get_if<event::Modifiers>(&event)) ctx.modifiers = bits->bits;
  ctx.input_queue.push_back(std::move(event));
}

std::optional<Id> hit_test(const UiContext& ctx, Point point, std::uint32_t wanted) {
  for (std::size_t i = ctx.hit_records.size(); i-- > ctx.pointer_floor;) {
    const HitRecord& record = ctx.hit_records[i];
    if ((record.sense & wanted) != 0 && input_detail::holds(record.rect, point)) return record.id;
  }
  return std::nullopt;
}

std::optional<Id> ui_hit_test(const UiContext& ctx, Point point) {
  return hit_test(ctx, point, kSenseClick | kSenseEvents);
}

const HitRecord* first_hit_record(const UiContext& ctx, Id id) {
  for (const HitRecord& record : ctx.hit_records)
    if (record.id == id) return &record;
  return nullptr;
}

void ui_route_event(UiContext& ctx, std::optional<Id> id, const UiEvent& event) {
  if (!id) return;
  const HitRecord* first = first_hit_record(ctx, *id);
  if (!first || (first->sense & kSenseEvents) == 0) return;
  input_detail::record_of(ctx, *id).events.push_back(event);
}

UiResponse ui_response(UiContext& ctx, Id id) {
  ResponseRecord record;
  if (auto found = ctx.responses.find(id); found != ctx.responses.end()) {
    record = std::move(found->second);
    ctx.responses.erase(found);
  }
  return UiResponse{
      .events = std::move(record.events),
      .context_click = record.context_click,
      .hovered = ctx.hovered == id,
      .press_began = record.press_began,
      .clicked = record.clicked,
      .pressed = ctx.pressed == id,
      .focused = ctx.focused == id,
      .click_count = record.click_count,
  };
}

void ui_focus(UiContext& ctx, Id id) {
  NodeState& state = ui_touch_state(ctx, id);
  state.edit.pending_selection = std::pair<std::uint64_t, std::uint64_t>{0, std::numeric_limits<std::uint64_t>::max()};
  ctx.focused = id;
}

bool ui_focused_editable(const UiContext& ctx) {
  if (!ctx.focused) return false;
  const HitRecord* first = first_hit_record(ctx, *ctx.focused);
  return first && (first->sense & kSenseEdit) != 0 && (first->sense & kSenseEvents) == 0;
}

float ui_animate_to(UiContext& ctx, Id id, float target) {
  NodeState& state = ui_touch_state(ctx, id);
  if (!state.animated) state.animated = EasedValue{target, target};
  state.animated->target = target;
  if (state.animated->current != target) ctx.animating = true;
  return state.animated->current;
}

float ui_snap_to(UiContext& ctx, Id id, float value) {
  NodeState& state = ui_touch_state(ctx, id);
  state.animated = EasedValue{value, value};
  return value;
}

void ui_request_repaint_at(UiContext& ctx, Instant when) {
  if (!ctx.repaint_deadline || when < *ctx.repaint_deadline) ctx.repaint_deadline = when;
}

void ui_repaint_after(UiContext& ctx, Duration delay) { ui_request_repaint_at(ctx, ctx.now + delay); }

void cut_popups(UiContext& ctx, std::size_t depth) {
  if (depth >= ctx.popups.size()) return;
  ctx.focused = ctx.popups[depth].saved_focus;
  ctx.popups.resize(depth);
}

void dispatch_input(UiContext& ctx, KeyNavigation* navigation) {
  ctx.pointer_moved = false;
  ctx.had_input = !ctx.input_queue.empty();
  std::vector<UiEvent> queue = std::move(ctx.input_queue);
  ctx.input_queue.clear();
  for (const UiEvent& event : queue) input_detail::dispatch(ctx, event, navigation);
}

void retest_hover(UiContext& ctx) {
  if (ctx.pointer_moved || ctx.pressed || !ctx.pointer_present) return;
  const std::optional<Id> hit = ui_hit_test(ctx, ctx.pointer_position);
  if (hit == ctx.hovered) return;
  input_detail::file_left(ctx, ctx.hovered);
  ctx.hovered = hit;
}

float ease_factor(float dt) { return 1.0f - std::exp2(-dt / kEaseHalfLife); }

bool ease_step(float& value, float target, float k, float threshold) {
  if (std::fabs(target - value) >= threshold) {
    value += k * (target - value);
    return true;
  }
  value = target;
  return false;
}

void ease_states(UiContext& ctx) {
  const float k = ease_factor(ctx.frame_delta);
  bool moving = false;
  for (auto& [id, state] : ctx.states) {
    const bool lit = ctx.hovered == id && (!ctx.pressed || ctx.pressed == id);
    const float hover_target = lit ? 1.0f : 0.0f;
    if (!state.animate_hover) state.hover = hover_target;
    moving |= ease_step(state.hover, hover_target, k, kHoverSettle);
    moving |= ease_step(state.scroll, state.scroll_target, k, kScrollSettle);
    if (state.animated) moving |= ease_step(state.animated->current, state.animated->target, k, kAnimatedSettle);
  }
  ctx.animating = moving;
}

}  // namespace ui
