// What the toolkit keeps for one `Id` across frames. Widgets are declared anew every frame; their
// rectangle, scroll offset, hover fade, eased value and text-edit state live here, in the context's
// `states` map, while the `Id` is seen every frame (the frame end removes the others).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "draw/model/geometry.hpp"
#include "ui/lib/event.hpp"
#include "ui/lib/id.hpp"
#include "ui/text/selection.hpp"

namespace ui {

// Points; x to the right, y down.
using Rect = draw::Rectangle;

// The text-edit state of a text field; all empty in a new state.
struct TextEditState {
  // Applied at the field's next declaration; `ui_focus` asks for everything (0, largest offset).
  std::optional<std::pair<std::uint64_t, std::uint64_t>> pending_selection;
  TextSelection selection;
  std::optional<std::pair<TextPosition, TextPosition>> word_anchor;  // the word a double click chose
  // The selection the last primary press made, and that press's click count.
  TextPosition drag_anchor;
  TextPosition drag_focus;
  std::uint8_t drag_clicks = 0;
  // The input method's composition: shown in place of the selection until it is committed or
  // withdrawn, never part of the caller's text. Its cursor is a byte range of it, when given.
  std::string preedit;
  std::optional<std::pair<std::size_t, std::size_t>> preedit_cursor;
  friend bool operator==(const TextEditState&, const TextEditState&) = default;
};

struct EasedValue {
  float current = 0;
  float target = 0;
  friend bool operator==(const EasedValue&, const EasedValue&) = default;
};

struct NodeState {
  Id id = 0;
  TextEditState edit;
  std::uint64_t last_seen = 0;  // frame in which the `Id` was last declared, focused, opened or animated
  Rect rect;                    // after the last layout pass
  std::optional<EasedValue> animated;
  float hover = 0;  // 0..1
  float scroll = 0;
  float scroll_target = 0;
  float content_extent = 0;  // content height the last layout measured
  bool animate_hover = false;
  std::optional<Instant> active_since;
};

// Half-life of every eased value: 30 ms.
inline constexpr float kEaseHalfLife = 0.03f;
// How close a channel must come before it snaps to its target.
inline constexpr float kHoverSettle = 0.002f;
inline constexpr float kScrollSettle = 0.25f;
inline constexpr float kAnimatedSettle = 0.005f;

// The step factor of one frame of `dt` seconds: 1 - 2^(-dt / 0.03).
float ease_factor(float dt);
// Moves `value` by `k` of the way to `target`, or onto it when within `threshold`; true while moving.
bool ease_step(float& value, float target, float k, float threshold);

}  // namespace ui
