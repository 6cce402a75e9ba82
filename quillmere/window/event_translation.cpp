// The pairing of key-downs with their text-inputs and the rest of SDL's events, as the header tells.
#include "quillmere/window/event_translation.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <utility>

namespace quillmere {

namespace event_translation_detail {

using draw::NamedKey;

std::optional<NamedKey> named_key(SDL_Keycode code) {
  static constexpr std::array<std::pair<SDL_Keycode, NamedKey>, 29> kNamed = {{
      {SDLK_ESCAPE, NamedKey::Escape},
      {SDLK_TAB, NamedKey::Tab},
      {SDLK_SPACE, NamedKey::Space},
      {SDLK_RETURN, NamedKey::Enter},
      {SDLK_KP_ENTER, NamedKey::Enter},
      {SDLK_RETURN2, NamedKey::Enter},
      {SDLK_BACKSPACE, NamedKey::Backspace},
      {SDLK_DELETE, NamedKey::Delete},
      {SDLK_LEFT, NamedKey::ArrowLeft},
      {SDLK_RIGHT, NamedKey::ArrowRight},
      {SDLK_UP, NamedKey::ArrowUp},
      {SDLK_DOWN, NamedKey::ArrowDown},
      {SDLK_HOME, NamedKey::Home},
      {SDLK_END, NamedKey::End},
      {SDLK_PAGEUP, NamedKey::PageUp},
      {SDLK_PAGEDOWN, NamedKey::PageDown},
      {SDLK_F3, NamedKey::F3},
      {SDLK_F6, NamedKey::F6},
      {SDLK_F7, NamedKey::F7},
      {SDLK_F11, NamedKey::F11},
      {SDLK_LCTRL, NamedKey::Modifier},
      {SDLK_RCTRL, NamedKey::Modifier},
      {SDLK_LSHIFT, NamedKey::Modifier},
      {SDLK_RSHIFT, NamedKey::Modifier},
      {SDLK_LALT, NamedKey::Modifier},
      {SDLK_RALT, NamedKey::Modifier},
      {SDLK_LGUI, NamedKey::Modifier},
      {SDLK_RGUI, NamedKey::Modifier},
      {SDLK_MODE, NamedKey::Modifier},
  }};
  for (const auto& [sdl, named] : kNamed)
    if (sdl == code) return named;
  // Keys without a character (F1, Insert, media keys ...) and SDL's unknown key.
  if ((code & SDLK_SCANCODE_MASK) != 0 || code == SDLK_UNKNOWN || code < 0x20 || code == 0x7f) return NamedKey::Other;
  return std::nullopt;
}

// A character key's logical key. SDL's key code is the unshifted character, and its key name that
// character in UTF-8 with a to z in upper case; they are lower case here unless Shift is held.
ui::UiKey character_key(SDL_Keycode code, std::uint32_t bits) {
  if (std::optional<NamedKey> named = named_key(code)) return *named;
  std::string text = SDL_GetKeyName(code);
  const bool letter = code >= 'a' && code <= 'z';
  if (letter && (bits & ui::kModifierShift) == 0) text[0] = static_cast<char>(code);
  return text;
}

std::optional<std::string> named_key_text(NamedKey key, std::uint32_t bits) {
  switch (key) {
    case NamedKey::Space:
      if ((bits & (ui::kModifierControl | ui::kModifierAlt | ui::kModifierSuper)) != 0) return std::nullopt;
      return " ";
    case NamedKey::Enter: return "\r";
    case NamedKey::Tab: return "\t";
    default: return std::nullopt;
  }
}

// Byte offset of the `characters`-th character of UTF-8 `text` (its end when it has fewer).
std::size_t byte_offset(std::string_view text, std::int32_t characters) {
  std::size_t at = 0;
  for (std::int32_t seen = 0; at < text.size() && seen < characters; ++seen) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return at;
}

std::uint16_t button_of(std::uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return ui::event::kPrimaryButton;
    case SDL_BUTTON_RIGHT: return ui::event::kSecondaryButton;
    case SDL_BUTTON_MIDDLE: return kMiddleButton;
    case SDL_BUTTON_X1: return kBackButton;
    case SDL_BUTTON_X2: return kForwardButton;
    default: return static_cast<std::uint16_t>(sdl_button + 2);  // beyond the five, in SDL's order
  }
}

bool is_window_event(const SDL_Event& e, SDL_WindowEventID id) {
  return e.type == SDL_WINDOWEVENT && e.window.event == id;
}

std::uint32_t window_of(const WindowEvent& event) {
  return std::visit([](const auto& e) { return e.window; }, event);
}

}  // namespace event_translation_detail

std::uint32_t modifier_bits(std::uint16_t m) {
  std::uint32_t bits = 0;
  if ((m & KMOD_SHIFT) != 0) bits |= ui::kModifierShift;
  if ((m & KMOD_CTRL) != 0) bits |= ui::kModifierControl;
  if ((m & KMOD_ALT) != 0) bits |= ui::kModifierAlt;
  if ((m & KMOD_GUI) != 0) bits |= ui::kModifierSuper;
  return bits;
}

bool EventTranslator::awaits_text(std::span<const SDL_Event> events) {
  return !events.empty() && events.back().type == SDL_KEYDOWN;
}

void EventTranslator::modifiers(const SDL_KeyboardEvent& key, std::vector<WindowEvent>& out) {
  const std::uint32_t bits = modifier_bits(key.keysym.mod);
  if (bits == modifiers_) return;
  modifiers_ = bits;
  out.push_back(window_event::ModifiersChanged{key.windowID, bits});
}

void EventTranslator::key_down(std::span<const SDL_Event> events, std::size_t& index, bool synthetic,
                               std::vector<WindowEvent>& out) {
  using namespace event_translation_detail;
  const SDL_KeyboardEvent& down = events[index].key;
  modifiers(down, out);
  const bool answered = index + 1 < events.size() && events[index + 1].type == SDL_TEXTINPUT;
  const SDL_Keycode code = down.keysym.sym;
  window_event::KeyInput input{.window = down.windowID,
                               .key = {},
                               .pressed = true,
                               .synthetic = synthetic,
                               .scancode = static_cast<std::uint32_t>(down.keysym.scancode)};
  input.key.repeat = down.repeat != 0;
  const bool shortcut = (modifiers_ & (ui::kModifierControl | ui::kModifierAlt | ui::kModifierSuper)) != 0;
  last_down_takes_no_text_ = true;
  if (std::optional<NamedKey> named = named_key(code)) {
    input.key.key = *named;
    if (!synthetic) input.key.text = named_key_text(*named, modifiers_);
  } else if (shortcut || synthetic || !answered) {
    // A plain key-down without its text yet takes a late one as typed.
    last_down_takes_no_text_ = shortcut || synthetic;
    input.key.key = character_key(code, modifiers_);
  } else {
    last_down_takes_no_text_ = false;
    std::string typed = events[index + 1].text.text;
    input.key.text = typed;
    input.key.key = std::move(typed);
  }
  if (answered) ++index;  // the text-input is this press's
  held_[input.scancode] = input.key.key;
  out.push_back(std::move(input));
}

void EventTranslator::key_up(std::span<const SDL_Event> events, std::size_t index, std::vector<WindowEvent>& out) {
  using namespace event_translation_detail;
  const SDL_KeyboardEvent& up = events[index].key;
  modifiers(up, out);
  std::size_t next = index + 1;
  while (next < events.size() && events[next].type == SDL_KEYUP) ++next;
  const bool synthetic = next < events.size() && is_window_event(events[next], SDL_WINDOWEVENT_FOCUS_LOST);
  window_event::KeyInput input{.window = up.windowID,
                               .key = {},
                               .pressed = false,
                               .synthetic = synthetic,
                               .scancode = static_cast<std::uint32_t>(up.keysym.scancode)};
  if (auto held = held_.find(input.scancode); held != held_.end()) {
    input.key.key = std::move(held->second);
    held_.erase(held);
  } else {
    input.key.key = character_key(up.keysym.sym, modifiers_);
  }
  out.push_back(std::move(input));
}

void EventTranslator::window(const SDL_WindowEvent& e, const MetricsLookup& metrics, std::vector<WindowEvent>& out) {
  const std::uint32_t id = e.windowID;
  const auto occlude = [&](bool occluded) {
    bool& now = occluded_[id];
    if (now == occluded) return;
    now = occluded;
    out.push_back(window_event::Occluded{id, occluded});
  };
  const auto check_scale = [&](const WindowMetrics& m) {
    auto [known, fresh] = ratios_.try_emplace(id, m.pixel_ratio);
    if (!fresh && known->second != m.pixel_ratio) {
      known->second = m.pixel_ratio;
      out.push_back(window_event::ScaleChanged{id, m.pixel_ratio});
    }
  };
  switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      const WindowMetrics m = metrics(id);
      check_scale(m);
      out.push_back(window_event::Resized{id, m.pixel_width, m.pixel_height});
      break;
    }
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: check_scale(metrics(id)); break;
    case SDL_WINDOWEVENT_CLOSE: out.push_back(window_event::CloseRequested{id}); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: out.push_back(window_event::FocusChanged{id, true}); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: out.push_back(window_event::FocusChanged{id, false}); break;
    case SDL_WINDOWEVENT_LEAVE: out.push_back(window_event::PointerLeft{id}); break;
    case SDL_WINDOWEVENT_EXPOSED: out.push_back(window_event::RedrawRequested{id}); break;
    case SDL_WINDOWEVENT_HIDDEN:
    case SDL_WINDOWEVENT_MINIMIZED: occlude(true); break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED: occlude(false); break;
    default: break;  // moved, entered, taken, hit-tested: nothing the application reacts to
  }
}

void EventTranslator::wheel(const SDL_MouseWheelEvent& e, const MetricsLookup& metrics, std::vector<WindowEvent>& out) {
  if (e.which == SDL_TOUCH_MOUSEID) return;
  // SDL counts x to the right; turned towards the content's motion, as y already is.
  const float flip = e.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
  const float dx = -e.preciseX * flip, dy = e.preciseY * flip;
  const bool notches = dx == std::trunc(dx) && dy == std::trunc(dy);
  if (notches && !scroll_) {
    out.push_back(window_event::WheelLines{e.windowID, dx, dy});
    return;
  }
  const double pixels = kPixelsPerWheelUnit * metrics(e.windowID).pixel_ratio;
  const ScrollPhase phase = scroll_ ? ScrollPhase::Moved : ScrollPhase::Started;
  scroll_ = Scroll{e.windowID, e.timestamp};
  out.push_back(window_event::WheelPixels{e.windowID, dx * pixels, dy * pixels, phase});
}

void EventTranslator::tap(const SDL_TouchFingerEvent& e, std::size_t others, std::vector<WindowEvent>& out) {
  const auto near = [](float x0, float y0, float x1, float y1) {
    return std::abs(x0 - x1) <= kTapSlop && std::abs(y0 - y1) <= kTapSlop;
  };
  const auto held = taps_.find(e.touchId);
  if (e.type == SDL_FINGERDOWN) {
    if (others == 0) taps_[e.touchId] = Tap{e.fingerId, e.x, e.y, e.timestamp, true};
    else if (held != taps_.end()) held->second.lone = false;  // a second finger: a pinch, no tap
    return;
  }
  if (held == taps_.end() || held->second.finger != e.fingerId) return;
  if (!near(held->second.x, held->second.y, e.x, e.y)) held->second.lone = false;
  if (e.type == SDL_FINGERMOTION) return;
  const Tap done = held->second;
  taps_.erase(held);
  const auto ticks = [](std::uint32_t from, std::uint32_t to) { return static_cast<std::int64_t>(to) - from; };
  if (!done.lone || ticks(done.down, e.timestamp) > kTapHold) {
    tapped_.erase(e.touchId);
    return;
  }
  const auto before = tapped_.find(e.touchId);
  if (before != tapped_.end() && ticks(before->second.up, done.down) <= kDoubleTapGap &&
      near(before->second.x, before->second.y, done.x, done.y)) {
    tapped_.erase(before);
    out.push_back(window_event::DoubleTap{e.windowID});
    return;
  }
  tapped_[e.touchId] = Tapped{done.x, done.y, e.timestamp};
}

void EventTranslator::touch(const SDL_TouchFingerEvent& e, std::vector<WindowEvent>& out) {
  std::map<std::int64_t, Finger>& fingers = fingers_[e.touchId];
  tap(e, fingers.size() - (fingers.contains(e.fingerId) ? 1 : 0), out);
  if (e.type == SDL_FINGERUP) {
    fingers.erase(e.fingerId);
    if (fingers.empty()) fingers_.erase(e.touchId);
    return;
  }
  const auto spread = [&] {
    const Finger& a = fingers.begin()->second;
    const Finger& b = std::next(fingers.begin())->second;
    return std::hypot(a.x - b.x, a.y - b.y);
  };
  const bool pair = e.type == SDL_FINGERMOTION && fingers.size() == 2 && fingers.contains(e.fingerId);
  const float before = pair ? spread() : 0;
  fingers[e.fingerId] = Finger{e.x, e.y};
  if (pair && before > 0) out.push_back(window_event::Pinch{e.windowID, spread() / before - 1});
}

std::optional<std::uint32_t> EventTranslator::scroll_due() const {
  if (!scroll_) return std::nullopt;
  return scroll_->last + kScrollPause;
}

std::optional<WindowEvent> EventTranslator::end_scroll(std::uint32_t now) {
  if (!scroll_ || now - scroll_->last < kScrollPause) return std::nullopt;
  const std::uint32_t window = scroll_->window;
  scroll_.reset();
  return window_event::WheelPixels{window, 0, 0, ScrollPhase::Ended};
}

std::vector<WindowEvent> EventTranslator::translate(std::span<const SDL_Event> events, const MetricsLookup& metrics,
                                                    std::span<const std::uint32_t> redraws) {
  using namespace event_translation_detail;
  std::vector<WindowEvent> out;
  bool woken = false;
  bool regained = false;  // inside the run of key-downs right after a regained focus
  std::size_t i = 0;
  if (std::exchange(drop_leading_text_, false) && !events.empty() && events[0].type == SDL_TEXTINPUT) i = 1;
  for (; i < events.size(); ++i) {
    const SDL_Event& e = events[i];
    if (e.type != SDL_KEYDOWN) regained = false;
    switch (e.type) {
      case SDL_KEYDOWN: key_down(events, i, regained, out); break;
      case SDL_KEYUP: key_up(events, i, out); break;
      case SDL_TEXTINPUT: {
        std::string text = e.text.text;
        if (composing_) {
          composing_ = false;
          out.push_back(
              window_event::InputMethod{e.text.windowID, {ui::event::InputMethodKind::Preedit, {}, std::nullopt}});
          out.push_back(window_event::InputMethod{e.text.windowID,
                                                  {ui::event::InputMethodKind::Commit, std::move(text), std::nullopt}});
        } else {
          ui::event::Key key{.text = text, .key = text, .repeat = false};
          out.push_back(window_event::KeyInput{e.text.windowID, std::move(key), true, false, 0});
        }
        break;
      }
      case SDL_TEXTEDITING: {
        if (!ime_allowed_) break;
        const std::string_view text = e.edit.text;
        composing_ = !text.empty();
        std::optional<std::pair<std::size_t, std::size_t>> cursor;
        if (composing_) cursor = {byte_offset(text, e.edit.start), byte_offset(text, e.edit.start + e.edit.length)};
        out.push_back(window_event::InputMethod{e.edit.windowID,
                                                {ui::event::InputMethodKind::Preedit, std::string(text), cursor}});
        break;
      }
      case SDL_MOUSEMOTION: {
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // touches are not pointer moves
        const double ratio = metrics(e.motion.windowID).pixel_ratio;
        out.push_back(window_event::PointerMoved{e.motion.windowID, e.motion.x * ratio, e.motion.y * ratio});
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        out.push_back(
            window_event::PointerButton{e.button.windowID, button_of(e.button.button), e.type == SDL_MOUSEBUTTONDOWN});
        break;
      case SDL_MOUSEWHEEL: wheel(e.wheel, metrics, out); break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: touch(e.tfinger, out); break;
      case SDL_WINDOWEVENT:
        window(e.window, metrics, out);
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) regained = true;
        break;
      case SDL_DROPFILE:
        if (e.drop.file != nullptr) out.push_back(window_event::DroppedFile{e.drop.windowID, e.drop.file});
        break;
      default:
        if (e.type == wake_type_) woken = true;
        break;  // SDL's quit (the application decides when to end), clipboard updates, devices
    }
  }
  drop_leading_text_ = !events.empty() && events.back().type == SDL_KEYDOWN && last_down_takes_no_text_;
  // One redraw per window, at its first place.
  std::vector<std::uint32_t> drawn;
  std::erase_if(out, [&](const WindowEvent& event) {
    if (!std::holds_alternative<window_event::RedrawRequested>(event)) return false;
    const std::uint32_t id = window_of(event);
    if (std::ranges::find(drawn, id) != drawn.end()) return true;
    drawn.push_back(id);
    return false;
  });
  for (const std::uint32_t id : redraws) {
    if (std::ranges::find(drawn, id) != drawn.end()) continue;
    drawn.push_back(id);
    out.push_back(window_event::RedrawRequested{id});
  }
  if (woken) out.push_back(window_event::Woken{});
  return out;
}

}  // namespace quillmere
