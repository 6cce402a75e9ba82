// What the event loop reports: one record per window-system happening the application reacts to, each
// naming the window it concerns (`window`, the window's id; 0 for `Woken`, which concerns none).
//
// Positions and sizes are physical pixels; wheel lines are the wheel's own notches. Keys follow the
// toolkit's model: one `KeyInput` per key press, carrying the logical key and the text it types, as
// the event loop's key pairing makes them (event_translation.hpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <variant>

#include "ui/ui.hpp"

namespace quillmere {

// Buttons beyond the toolkit's primary and secondary ones, in the toolkit's numbering.
inline constexpr std::uint16_t kMiddleButton = 2;
inline constexpr std::uint16_t kBackButton = 3;
inline constexpr std::uint16_t kForwardButton = 4;

// Where a touchpad's scroll stands: its first movement, the ones after it, its end (the fingers lifted)
// or its cancelling.
enum class ScrollPhase : std::uint8_t { Started, Moved, Ended, Cancelled };

namespace window_event {

struct Resized {
  std::uint32_t window = 0;
  std::uint32_t width = 0, height = 0;
  friend bool operator==(const Resized&, const Resized&) = default;
};
struct CloseRequested {
  std::uint32_t window = 0;
  friend bool operator==(const CloseRequested&, const CloseRequested&) = default;
};
struct DroppedFile {
  std::uint32_t window = 0;
  std::filesystem::path path;
  friend bool operator==(const DroppedFile&, const DroppedFile&) = default;
};
struct FocusChanged {
  std::uint32_t window = 0;
  bool focused = false;
  friend bool operator==(const FocusChanged&, const FocusChanged&) = default;
};
struct KeyInput {
  std::uint32_t window = 0;
  ui::event::Key key;
  bool pressed = true;
  // Made up by the window system rather than typed: the keys found held when the focus comes back, and
  // those let go for the window when it leaves. They type nothing.
  bool synthetic = false;
  std::uint32_t scancode = 0;  // the physical key (USB usage page 7 code)
  friend bool operator==(const KeyInput&, const KeyInput&) = default;
};
struct ModifiersChanged {
  std::uint32_t window = 0;
  std::uint32_t bits = 0;  // ui::kModifierShift, kModifierControl, kModifierAlt, kModifierSuper
  friend bool operator==(const ModifiersChanged&, const ModifiersChanged&) = default;
};
struct InputMethod {
  std::uint32_t window = 0;
  ui::event::InputMethod event;
  friend bool operator==(const InputMethod&, const InputMethod&) = default;
};
struct PointerMoved {
  std::uint32_t window = 0;
  double x = 0, y = 0;
  friend bool operator==(const PointerMoved&, const PointerMoved&) = default;
};
struct PointerLeft {
  std::uint32_t window = 0;
  friend bool operator==(const PointerLeft&, const PointerLeft&) = default;
};
// Positive moves the content right and down, revealing what lies left and above (a wheel turned away
// from the user gives dy > 0).
struct WheelLines {
  std::uint32_t window = 0;
  float dx = 0, dy = 0;
  friend bool operator==(const WheelLines&, const WheelLines&) = default;
};
// Pixel deltas of a touchpad that reports them, signed as WheelLines. The window library tells no
// phase: a scroll starts with its first movement and ends, with a movement of none, once
// kScrollPause passes without another (event_translation.hpp).
struct WheelPixels {
  std::uint32_t window = 0;
  double dx = 0, dy = 0;
  ScrollPhase phase = ScrollPhase::Moved;
  friend bool operator==(const WheelPixels&, const WheelPixels&) = default;
};
// Two fingers on a touch surface moved apart or together: the page zooms by 1 + delta, delta being
// the change of their distance over the distance before.
struct Pinch {
  std::uint32_t window = 0;
  float delta = 0;
  friend bool operator==(const Pinch&, const Pinch&) = default;
};
// One finger tapped twice, quickly and at about one place, on a touch surface: the page's zoom toggles.
struct DoubleTap {
  std::uint32_t window = 0;
  friend bool operator==(const DoubleTap&, const DoubleTap&) = default;
};
struct PointerButton {
  std::uint32_t window = 0;
  std::uint16_t button = ui::event::kPrimaryButton;
  bool pressed = true;
  friend bool operator==(const PointerButton&, const PointerButton&) = default;
};
struct ScaleChanged {
  std::uint32_t window = 0;
  float scale = 1;
  friend bool operator==(const ScaleChanged&, const ScaleChanged&) = default;
};
// The desktop's light or dark preference for the window. The present window library reports none;
// the application follows the desktop's appearance itself.
struct ThemeChanged {
  std::uint32_t window = 0;
  bool dark = false;
  friend bool operator==(const ThemeChanged&, const ThemeChanged&) = default;
};
struct Occluded {
  std::uint32_t window = 0;
  bool occluded = false;
  friend bool operator==(const Occluded&, const Occluded&) = default;
};
// The window must be drawn: asked with Window::request_redraw (once however often it was asked since
// the last report) or because the window system lost its pixels.
struct RedrawRequested {
  std::uint32_t window = 0;
  friend bool operator==(const RedrawRequested&, const RedrawRequested&) = default;
};
// A Waker was woken since the last report (once however often).
struct Woken {
  std::uint32_t window = 0;
  friend bool operator==(const Woken&, const Woken&) = default;
};

}  // namespace window_event

using WindowEvent = std::variant<window_event::Resized, window_event::CloseRequested, window_event::DroppedFile,
                                 window_event::FocusChanged, window_event::KeyInput, window_event::ModifiersChanged,
                                 window_event::InputMethod, window_event::PointerMoved, window_event::PointerLeft,
                                 window_event::WheelLines, window_event::WheelPixels, window_event::Pinch,
                                 window_event::DoubleTap,
                                 window_event::PointerButton,
                                 window_event::ScaleChanged, window_event::ThemeChanged, window_event::Occluded,
                                 window_event::RedrawRequested, window_event::Woken>;

}  // namespace quillmere
