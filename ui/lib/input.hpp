// Input dispatch, responses, focus, eased values and repaint requests.
//
// When a frame begins each queued event is hit-tested against the previous frame's hit list (from the
// last record down to `pointer_floor`) and filed for the `Id` it reached. A primary press captures the
// pointer until its release: moves and pressure go to the pressed `Id`, and no other node shows a
// hover highlight meanwhile. Raw events are filed only for `Id`s whose first hit record has
// `kSenseEvents`; keys and input-method events go to the focused `Id` whatever its sense.
#pragma once

#include <optional>

#include "ui/lib/context.hpp"

namespace ui {

// Queues an event for the next frame; a Modifiers event also sets `modifiers` at once.
void ui_push_event(UiContext& ctx, UiEvent event);

// The topmost hit record at or after `pointer_floor` whose sense has any of `wanted` and whose
// rectangle holds the point (x0 ≤ x < x1, y0 ≤ y < y1).
std::optional<Id> hit_test(const UiContext& ctx, Point point, std::uint32_t wanted);
// The pointer test: clickable or surface records.
std::optional<Id> ui_hit_test(const UiContext& ctx, Point point);
// The first hit record of `id`, if it has one.
const HitRecord* first_hit_record(const UiContext& ctx, Id id);

// Files `event` for `id` when its first hit record takes raw events.
void ui_route_event(UiContext& ctx, std::optional<Id> id, const UiEvent& event);

// Takes the `Id`'s record of this frame (an empty one when there is none, also on a second call) and
// adds whether it is hovered, pressed and focused.
UiResponse ui_response(UiContext& ctx, Id id);

// Focuses `id` and asks its text field, if it is one, to select everything.
void ui_focus(UiContext& ctx, Id id);
// Something is focused and its first hit record is editable text, not a surface.
bool ui_focused_editable(const UiContext& ctx);

// The current eased value of `id`, heading for `target` from the next frame on.
float ui_animate_to(UiContext& ctx, Id id, float target);
// Sets the eased value without easing; returns it.
float ui_snap_to(UiContext& ctx, Id id, float value);

// A frame is wanted no later than `now + delay`, or `when`; the earliest request wins.
void ui_repaint_after(UiContext& ctx, Duration delay);
void ui_request_repaint_at(UiContext& ctx, Instant when);

// Cuts the popup stack at `depth` (focus returns to that entry's saved focus); nothing when `depth`
// is not below the stack's height. Every closing path ends here.
void cut_popups(UiContext& ctx, std::size_t depth);

// The parts of the frame begin that this layer owns, for the frame begin and its tests: the queued
// events dispatched in order, the hover re-test under a still pointer, and one easing step of every
// state by `frame_delta`.
void dispatch_input(UiContext& ctx, KeyNavigation* navigation);
void retest_hover(UiContext& ctx);
void ease_states(UiContext& ctx);

}  // namespace ui
