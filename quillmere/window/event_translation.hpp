// SDL's events into the window events of window_event.hpp, one queued batch at a time.
//
// Keys. The toolkit wants one key press carrying both its logical key and the text it types; SDL sends
// a key-down and, for a key that types, a text-input event straight after it (both come from the one
// window-system key event, so they sit next to each other in the batch). The pairing:
// - a named key (Enter, Tab, Space, the arrows, Backspace, ...) is its key-down, with the text the
//   toolkit reads from it: " " for Space (unless Control, Alt or Super is held), "\r" for Enter, "\t"
//   for Tab; the text-input that answers it is dropped;
// - a character key held with Control, Alt or Super is a shortcut: its key-down, the character as the
//   key (upper case with Shift, as the logical key is), no text; an answering text-input is dropped;
// - any other character key is the text-input that answers its key-down: key and text are both the
//   typed text, so "H" with Shift and "é" from a dead key or a remapped key arrive as typed;
// - a text-input with no key-down before it (text from a key the library cannot name) is a press of
//   its text; one that ends an input-method composition is the composition's commit instead;
// - a character key-down that nothing answers (a dead key) is its character without text.
// Nothing is typed twice. A release reports the key its press reported.
//
// Wheels. SDL tells no device kind: a wheel of whole notches is a mouse wheel, reported as lines; one
// with a fraction of a notch is a touchpad's precise scroll (SDL gives the window system's pixels as
// tenths of a notch), reported as pixels, and so is every wheel while such a scroll goes on. The scroll
// starts with its first movement and ends once kScrollPause passes without another; the loop waits no
// longer than that and reports the end.
//
// Touches. Two fingers of one touch device moving apart or together are a pinch: each movement of either
// while exactly two are down gives the change of their distance over the distance before. A tap is one
// finger alone, lifted within kTapHold and kTapSlop of where it went down; a second tap of the same
// device that goes down within kDoubleTapGap of the first's lift and kTapSlop of its place is a double
// tap, reported as it lifts. A third tap starts the count again.
//
// Synthetic keys: SDL lets go of every held key just before it reports a lost focus, and presses the
// keys it finds held just after it reports a regained one; both runs are marked synthetic.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quillmere/window/window_event.hpp"

namespace quillmere {

// A window's size in pixels and pixels per SDL window unit (1 on X11, the buffer scale on Wayland).
struct WindowMetrics {
  std::uint32_t pixel_width = 0, pixel_height = 0;
  float pixel_ratio = 1;
};
using MetricsLookup = std::function<WindowMetrics(std::uint32_t window)>;

// The window system's pixels in one SDL wheel unit of a precise scroll.
inline constexpr float kPixelsPerWheelUnit = 10;
// The pause after which a touchpad's scroll counts as ended (SDL ticks, milliseconds).
inline constexpr std::uint32_t kScrollPause = 100;

// A tap's longest press (SDL ticks), the longest pause between the two taps of a double tap, and how far
// a tapping finger may move (a fraction of the window's width or height, as SDL's finger positions are).
inline constexpr std::uint32_t kTapHold = 300;
inline constexpr std::uint32_t kDoubleTapGap = 400;
inline constexpr float kTapSlop = 0.03f;

// The toolkit's modifier bits of SDL's modifier state.
std::uint32_t modifier_bits(std::uint16_t sdl_modifiers);

class EventTranslator {
 public:
  // `wake_type` is the event type that Wakers push.
  explicit EventTranslator(std::uint32_t wake_type) : wake_type_(wake_type) {}

  // One batch, in order. `redraws` are the windows whose redraw was asked for since the last batch:
  // each window's RedrawRequested is reported once, at its first place or at the end.
  std::vector<WindowEvent> translate(std::span<const SDL_Event> events, const MetricsLookup& metrics,
                                     std::span<const std::uint32_t> redraws = {});

  // A new window and its pixels per unit now, against which a later size change tells a scale change.
  void add_window(std::uint32_t window, float pixel_ratio) { ratios_[window] = pixel_ratio; }

  // Without permission the input method's compositions are not reported.
  void set_ime_allowed(bool allowed) { ime_allowed_ = allowed; }

  // Whether the batch ends on a key-down, whose text-input may not be queued yet. Should it still come
  // first in the next batch, it goes to that key-down as it would have in one batch.
  static bool awaits_text(std::span<const SDL_Event> events);

  // The SDL tick at which a touchpad's scroll going on ends, if one goes on.
  std::optional<std::uint32_t> scroll_due() const;
  // The end of the scroll going on, when `now` (SDL ticks) is at or after its due tick.
  std::optional<WindowEvent> end_scroll(std::uint32_t now);

 private:
  void key_down(std::span<const SDL_Event> events, std::size_t& index, bool synthetic, std::vector<WindowEvent>& out);
  void key_up(std::span<const SDL_Event> events, std::size_t index, std::vector<WindowEvent>& out);
  void modifiers(const SDL_KeyboardEvent& key, std::vector<WindowEvent>& out);
  void window(const SDL_WindowEvent& event, const MetricsLookup& metrics, std::vector<WindowEvent>& out);
  void wheel(const SDL_MouseWheelEvent& event, const MetricsLookup& metrics, std::vector<WindowEvent>& out);
  void touch(const SDL_TouchFingerEvent& event, std::vector<WindowEvent>& out);

  struct Scroll {
    std::uint32_t window = 0;
    std::uint32_t last = 0;  // the SDL tick of its last movement
  };
  struct Finger {
    float x = 0, y = 0;
  };
  // A finger that may be tapping: where and when it went down, and the end of the tap before it.
  struct Tap {
    std::int64_t finger = 0;
    float x = 0, y = 0;
    std::uint32_t down = 0;
    bool lone = true;  // no other finger went down while it was held, and it stayed put
  };
  struct Tapped {
    float x = 0, y = 0;
    std::uint32_t up = 0;
  };
  void tap(const SDL_TouchFingerEvent& event, std::size_t others, std::vector<WindowEvent>& out);

  std::uint32_t wake_type_;
  bool ime_allowed_ = true;
  bool composing_ = false;
  std::uint32_t modifiers_ = 0;
  bool last_down_takes_no_text_ = false;     // the last key-down was a named key, a shortcut or synthetic
  bool drop_leading_text_ = false;           // the last batch ended on such a key-down
  std::map<std::uint32_t, ui::UiKey> held_;  // by scancode: what each held key's press reported
  std::map<std::uint32_t, float> ratios_;    // by window
  std::map<std::uint32_t, bool> occluded_;   // by window
  std::optional<Scroll> scroll_;             // a touchpad's scroll going on
  std::map<std::int64_t, std::map<std::int64_t, Finger>> fingers_;  // by touch device, then finger
  std::map<std::int64_t, Tap> taps_;        // by touch device: the finger that may be tapping
  std::map<std::int64_t, Tapped> tapped_;   // by touch device: the tap a second one would double
};

}  // namespace quillmere
