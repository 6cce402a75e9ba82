// The toolkit's input events and what a frame's input did to one widget.
//
// Input arrives between frames (`ui_push_event`) and is dispatched when the next frame begins: each
// event is hit-tested against the previous frame's hit list and filed, with its consequences (a press,
// a click, a click count, a context-menu request), in the `ResponseRecord` of the `Id` it reached. A
// widget takes its record once per frame with `ui_response`, which adds whether the `Id` is hovered,
// pressed and focused.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "draw/edit/motion.hpp"
#include "draw/model/geometry.hpp"
#include "draw/model/ui_key.hpp"
#include "ui/lib/id.hpp"

namespace ui {

using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;
using Duration = Clock::duration;
using Point = draw::Point;
using draw::NamedKey;
using draw::UiKey;

// Modifier bits of the window system's modifiers event, as `UiContext::modifiers` holds them.
inline constexpr std::uint32_t kModifierShift = 0x4;
inline constexpr std::uint32_t kModifierControl = 0x20;
inline constexpr std::uint32_t kModifierAlt = 0x100;
inline constexpr std::uint32_t kModifierSuper = 0x800;

// The one mapping of the toolkit's modifier bits onto the editing rules' chord bits.
draw::EditModifiers edit_chord(std::uint32_t modifiers);

namespace event {

enum class AccessAction : std::uint8_t { Click, Focus, SetValue };

// An assistive technology's request, delivered through the accessibility bridge.
struct Access {
  AccessAction action = AccessAction::Click;
  Id target = 0;
  std::optional<std::string> data;  // the value of SetValue
  friend bool operator==(const Access&, const Access&) = default;
};

struct PointerMoved {
  Point position;
  friend bool operator==(const PointerMoved&, const PointerMoved&) = default;
};

// A touchpad's force stage and pressure.
struct Pressure {
  std::int32_t stage = 0;
  float pressure = 0;
  friend bool operator==(const Pressure&, const Pressure&) = default;
};

struct PointerLeft {
  friend bool operator==(const PointerLeft&, const PointerLeft&) = default;
};

inline constexpr std::uint16_t kPrimaryButton = 0;
inline constexpr std::uint16_t kSecondaryButton = 1;

struct PointerButton {
  Instant time;
  std::uint16_t button = kPrimaryButton;
  bool pressed = true;
  friend bool operator==(const PointerButton&, const PointerButton&) = default;
};

// Scroll deltas in points; the vertical one scrolls.
struct Wheel {
  float dx = 0;
  float dy = 0;
  friend bool operator==(const Wheel&, const Wheel&) = default;
};

// A key press: the text it types, if any, and the logical key.
struct Key {
  std::optional<std::string> text;
  UiKey key;
  bool repeat = false;
  friend bool operator==(const Key&, const Key&) = default;
};

enum class InputMethodKind : std::uint8_t { Enabled, Preedit, Commit, Disabled };

// The input method's pre-edit text (with its cursor as a byte range, when shown) or committed text.
struct InputMethod {
  InputMethodKind kind = InputMethodKind::Commit;
  std::string text;
  std::optional<std::pair<std::size_t, std::size_t>> cursor;
  friend bool operator==(const InputMethod&, const InputMethod&) = default;
};

struct Modifiers {
  std::uint32_t bits = 0;
  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

}  // namespace event

using UiEvent = std::variant<event::Access, event::PointerMoved, event::Pressure, event::PointerLeft,
                             event::PointerButton, event::Wheel, event::Key, event::InputMethod,
                             event::Modifiers>;

// What this frame's input did to one `Id`.
struct ResponseRecord {
  std::vector<UiEvent> events;        // in arrival order
  std::optional<Point> context_click;  // where a secondary press landed
  bool press_began = false;            // a primary press landed
  bool clicked = false;                // press and release both landed, or activated from the keyboard
  std::uint8_t click_count = 0;        // 0 single, 1 double, 2 triple
};

struct UiResponse {
  std::vector<UiEvent> events;
  std::optional<Point> context_click;
  bool hovered = false;
  bool press_began = false;
  bool clicked = false;
  bool pressed = false;
  bool focused = false;
  std::uint8_t click_count = 0;
};

}  // namespace ui
