// SDL's event batches into window events: the pairing of key-downs with their text, synthetic keys,
// the input method, and the pointer, wheel and window events, on hand-made batches.
#include "quillmere/window/event_translation.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace {
namespace event_translation_test {

using namespace quillmere;
using namespace quillmere::window_event;
using draw::NamedKey;

constexpr std::uint32_t kWindow = 7;
constexpr std::uint32_t kWake = SDL_USEREVENT + 3;

// Any distinct physical key per symbol will do here.
std::uint32_t scan(SDL_Keycode sym) { return static_cast<std::uint32_t>(sym) % 512; }

SDL_Event key(std::uint32_t type, SDL_Keycode sym, std::uint16_t mod = KMOD_NONE, std::uint8_t repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.windowID = kWindow;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = static_cast<SDL_Scancode>(scan(sym));
  e.key.keysym.mod = mod;
  return e;
}
SDL_Event down(SDL_Keycode sym, std::uint16_t mod = KMOD_NONE, std::uint8_t repeat = 0) {
  return key(SDL_KEYDOWN, sym, mod, repeat);
}
SDL_Event up(SDL_Keycode sym, std::uint16_t mod = KMOD_NONE) { return key(SDL_KEYUP, sym, mod); }

SDL_Event text(const char* typed) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = kWindow;
  std::strncpy(e.text.text, typed, sizeof e.text.text - 1);
  return e;
}

SDL_Event editing(const char* shown, int start, int length) {
  SDL_Event e{};
  e.type = SDL_TEXTEDITING;
  e.edit.windowID = kWindow;
  std::strncpy(e.edit.text, shown, sizeof e.edit.text - 1);
  e.edit.start = start;
  e.edit.length = length;
  return e;
}

SDL_Event window(SDL_WindowEventID id) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = kWindow;
  e.window.event = id;
  return e;
}

SDL_Event motion(int x, int y, std::uint32_t which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = kWindow;
  e.motion.which = which;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

SDL_Event button(std::uint8_t which_button, bool pressed, std::uint32_t which = 0) {
  SDL_Event e{};
  e.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = kWindow;
  e.button.which = which;
  e.button.button = which_button;
  return e;
}

SDL_Event wheel(float x, float y, bool flipped = false) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = kWindow;
  e.wheel.preciseX = x;
  e.wheel.preciseY = y;
  e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
  return e;
}

SDL_Event finger(std::uint32_t type, std::int64_t id, float x, float y) {
  SDL_Event e{};
  e.tfinger.type = type;
  e.tfinger.windowID = kWindow;
  e.tfinger.touchId = 7;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event of_type(std::uint32_t type) {
  SDL_Event e{};
  e.type = type;
  return e;
}

KeyInput pressed(ui::UiKey k, std::optional<std::string> typed, SDL_Keycode sym, bool synthetic = false) {
  return KeyInput{kWindow, ui::event::Key{std::move(typed), std::move(k), false}, true, synthetic, scan(sym)};
}
KeyInput released(ui::UiKey k, SDL_Keycode sym, bool synthetic = false) {
  return KeyInput{kWindow, ui::event::Key{std::nullopt, std::move(k), false}, false, synthetic, scan(sym)};
}
// Text with no key-down before it has no physical key.
KeyInput typed_alone(const std::string& t) { return KeyInput{kWindow, ui::event::Key{t, t, false}, true, false, 0}; }

ModifiersChanged mods(std::uint32_t bits) { return {kWindow, bits}; }
InputMethod ime(ui::event::InputMethodKind kind, std::string t,
                std::optional<std::pair<std::size_t, std::size_t>> cursor = std::nullopt) {
  return {kWindow, {kind, std::move(t), cursor}};
}

struct Case {
  const char* name;
  std::vector<std::vector<SDL_Event>> batches;  // translated in turn by one translator
  std::vector<WindowEvent> expected;            // every batch's events, in order
  float ratio = 1;
};

TEST(EventTranslation, BatchesBecomeTheEventsTheToolkitReads) {
  using ui::kModifierControl;
  using ui::kModifierShift;
  using enum ui::event::InputMethodKind;
  const std::vector<Case> cases = {
      {"a character key is the text that answers it, once",
       {{down(SDLK_h, KMOD_LSHIFT), text("H")}},
       {mods(kModifierShift), pressed("H", "H", SDLK_h)}},
      {"a key-down nothing answers (a dead key) types nothing",
       {{down(SDLK_a), down(0xe9), down(SDLK_1, KMOD_LSHIFT)}},
       {pressed("a", std::nullopt, SDLK_a), pressed("é", std::nullopt, 0xe9), mods(kModifierShift),
        pressed("1", std::nullopt, SDLK_1)}},
      {"a repeated key says so",
       {{down(SDLK_a, KMOD_NONE, 1), text("a")}},
       {KeyInput{kWindow, {"a", "a", true}, true, false, scan(SDLK_a)}}},
      {"Control with a character is a shortcut without text; its text-input is dropped",
       {{down(SDLK_LCTRL, KMOD_LCTRL), down(SDLK_a, KMOD_LCTRL), text("a")}},
       {mods(kModifierControl), pressed(NamedKey::Modifier, std::nullopt, SDLK_LCTRL),
        pressed("a", std::nullopt, SDLK_a)}},
      {"a shortcut with Shift names the upper-case letter",
       {{down(SDLK_z, KMOD_LCTRL | KMOD_LSHIFT)}},
       {mods(kModifierControl | kModifierShift), pressed("Z", std::nullopt, SDLK_z)}},
      {"Alt with a character is a shortcut too",
       {{down(SDLK_f, KMOD_LALT), text("f")}},
       {mods(ui::kModifierAlt), pressed("f", std::nullopt, SDLK_f)}},
      {"AltGr types what it types", {{down(SDLK_e, KMOD_MODE), text("€")}}, {pressed("€", "€", SDLK_e)}},
      {"Space is the named key with its text; the text-input is dropped",
       {{down(SDLK_SPACE), text(" ")}},
       {pressed(NamedKey::Space, " ", SDLK_SPACE)}},
      {"Control-Space types nothing",
       {{down(SDLK_SPACE, KMOD_LCTRL), text(" ")}},
       {mods(kModifierControl), pressed(NamedKey::Space, std::nullopt, SDLK_SPACE)}},
      {"Enter, Tab and the keypad's Enter carry their control texts; arrows, F3 and F6 none",
       {{down(SDLK_RETURN), down(SDLK_TAB), down(SDLK_KP_ENTER), down(SDLK_LEFT), down(SDLK_F3), down(SDLK_F6),
         down(SDLK_F1)}},
       {pressed(NamedKey::Enter, "\r", SDLK_RETURN), pressed(NamedKey::Tab, "\t", SDLK_TAB),
        pressed(NamedKey::Enter, "\r", SDLK_KP_ENTER), pressed(NamedKey::ArrowLeft, std::nullopt, SDLK_LEFT),
        pressed(NamedKey::F3, std::nullopt, SDLK_F3), pressed(NamedKey::F6, std::nullopt, SDLK_F6),
        pressed(NamedKey::Other, std::nullopt, SDLK_F1)}},
      {"a text-input late for its named key or shortcut, first in the next batch, is still theirs",
       {{down(SDLK_SPACE)}, {text(" "), text("x")}, {down(SDLK_q, KMOD_LCTRL)}, {text("q")}},
       {pressed(NamedKey::Space, " ", SDLK_SPACE), typed_alone("x"), mods(kModifierControl),
        pressed("q", std::nullopt, SDLK_q)}},
      {"a character key-down left at a batch's end types once, by its late text",
       {{down(SDLK_k)}, {text("k")}},
       {pressed("k", std::nullopt, SDLK_k), typed_alone("k")}},
      {"text with no key-down before it is a press of that text", {{text("日")}}, {typed_alone("日")}},
      {"a release reports what its press reported",
       {{down(SDLK_h, KMOD_LSHIFT), text("H")}, {up(SDLK_h)}},
       {mods(kModifierShift), pressed("H", "H", SDLK_h), mods(0), released("H", SDLK_h)}},
      {"keys found held when the focus comes back are synthetic and type nothing",
       {{window(SDL_WINDOWEVENT_FOCUS_GAINED), down(SDLK_LCTRL, KMOD_LCTRL), down(SDLK_w, KMOD_LCTRL), motion(1, 1),
         down(SDLK_x, KMOD_LCTRL)}},
       {FocusChanged{kWindow, true}, mods(kModifierControl),
        pressed(NamedKey::Modifier, std::nullopt, SDLK_LCTRL, true), pressed("w", std::nullopt, SDLK_w, true),
        PointerMoved{kWindow, 1, 1}, pressed("x", std::nullopt, SDLK_x)}},
      {"keys let go just before the focus leaves are synthetic",
       {{up(SDLK_a), up(SDLK_b), window(SDL_WINDOWEVENT_FOCUS_LOST), up(SDLK_c)}},
       {released("a", SDLK_a, true), released("b", SDLK_b, true), FocusChanged{kWindow, false}, released("c", SDLK_c)}},
      {"a composition's pre-edit counts its cursor in bytes, and its text-input commits it",
       {{editing("にほ", 1, 1)}, {text("日本")}},
       {ime(Preedit, "にほ", std::pair<std::size_t, std::size_t>{3, 6}), ime(Preedit, ""), ime(Commit, "日本")}},
      {"a composition emptied ends it: the next text is typed",
       {{editing("に", 1, 0), editing("", 0, 0), text("n")}},
       {ime(Preedit, "に", std::pair<std::size_t, std::size_t>{3, 3}), ime(Preedit, ""), typed_alone("n")}},
      {"pointer positions are pixels; touches are not the pointer's",
       {{motion(10, 20), motion(5, 5, SDL_TOUCH_MOUSEID), button(SDL_BUTTON_RIGHT, true),
         button(SDL_BUTTON_LEFT, false), button(SDL_BUTTON_MIDDLE, true), button(SDL_BUTTON_X1, true),
         button(SDL_BUTTON_LEFT, true, SDL_TOUCH_MOUSEID)}},
       {PointerMoved{kWindow, 20, 40}, PointerButton{kWindow, ui::event::kSecondaryButton, true},
        PointerButton{kWindow, ui::event::kPrimaryButton, false}, PointerButton{kWindow, kMiddleButton, true},
        PointerButton{kWindow, kBackButton, true}},
       2},
      {"a wheel turned towards the user, one to the right, and a flipped one",
       {{wheel(0, -1), wheel(1, 0), wheel(0, 2, true)}},
       {WheelLines{kWindow, -0.0f, -1}, WheelLines{kWindow, -1, 0}, WheelLines{kWindow, 0, -2}}},
      {"a fraction of a notch is a touchpad's pixels: the first starts its scroll, and while it goes on a "
       "whole notch is pixels too; two pixels a unit at a ratio of 2",
       {{wheel(-0.5f, 0.25f), wheel(0, 1)}},
       {WheelPixels{kWindow, 10, 5, ScrollPhase::Started}, WheelPixels{kWindow, 0, 20, ScrollPhase::Moved}},
       2},
      {"two fingers apart from 0.125 to 0.25 and back to 0.1875 pinch by +1 and -0.25; a third finger, or "
       "one alone, pinches nothing",
       {{finger(SDL_FINGERDOWN, 1, 0.125f, 0.5f), finger(SDL_FINGERMOTION, 1, 0.25f, 0.5f),
         finger(SDL_FINGERDOWN, 2, 0.375f, 0.5f), finger(SDL_FINGERMOTION, 2, 0.5f, 0.5f),
         finger(SDL_FINGERMOTION, 2, 0.4375f, 0.5f), finger(SDL_FINGERDOWN, 3, 0.9f, 0.9f),
         finger(SDL_FINGERMOTION, 2, 0.8f, 0.5f), finger(SDL_FINGERUP, 3, 0.9f, 0.9f),
         finger(SDL_FINGERUP, 2, 0.8f, 0.5f), finger(SDL_FINGERMOTION, 1, 0.1f, 0.5f)}},
       {Pinch{kWindow, 1}, Pinch{kWindow, -0.25f}}},
      {"window events; a hidden window is occluded once; one redraw however often exposed",
       {{window(SDL_WINDOWEVENT_SIZE_CHANGED), window(SDL_WINDOWEVENT_EXPOSED), window(SDL_WINDOWEVENT_CLOSE),
         window(SDL_WINDOWEVENT_LEAVE), window(SDL_WINDOWEVENT_HIDDEN), window(SDL_WINDOWEVENT_MINIMIZED),
         window(SDL_WINDOWEVENT_EXPOSED), window(SDL_WINDOWEVENT_RESTORED), window(SDL_WINDOWEVENT_MOVED),
         window(SDL_WINDOWEVENT_SHOWN)}},
       {Resized{kWindow, 200, 100}, RedrawRequested{kWindow}, CloseRequested{kWindow}, PointerLeft{kWindow},
        Occluded{kWindow, true}, Occluded{kWindow, false}},
       2},
      {"wakes are reported once, after the rest; SDL's quit is not the application's",
       {{of_type(kWake), of_type(SDL_QUIT), of_type(kWake), motion(3, 4)}},
       {PointerMoved{kWindow, 3, 4}, Woken{}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventTranslator translator(kWake);
    const MetricsLookup metrics = [&](std::uint32_t) {
      return WindowMetrics{static_cast<std::uint32_t>(100 * c.ratio), static_cast<std::uint32_t>(50 * c.ratio),
                           c.ratio};
    };
    std::vector<WindowEvent> got;
    for (const auto& batch : c.batches) {
      std::vector<WindowEvent> some = translator.translate(batch, metrics);
      got.insert(got.end(), some.begin(), some.end());
    }
    EXPECT_EQ(got, c.expected);
  }
}

// A touchpad's scroll ends once kScrollPause passes without a movement: the end is a movement of none,
// reported once; a whole notch after it is a mouse wheel's again.
TEST(EventTranslation, ATouchpadsScrollEndsAfterAPause) {
  EventTranslator translator(kWake);
  const MetricsLookup metrics = [](std::uint32_t) { return WindowMetrics{100, 50, 1}; };
  SDL_Event moved = wheel(0, 0.5f);
  moved.wheel.timestamp = 1000;
  EXPECT_EQ(translator.translate(std::vector<SDL_Event>{moved}, metrics),
            (std::vector<WindowEvent>{WheelPixels{kWindow, 0, 5, ScrollPhase::Started}}));
  EXPECT_EQ(translator.scroll_due(), 1000 + kScrollPause);
  EXPECT_EQ(translator.end_scroll(1000 + kScrollPause - 1), std::nullopt);
  EXPECT_EQ(translator.end_scroll(1000 + kScrollPause), std::optional<WindowEvent>(WheelPixels{kWindow, 0, 0, ScrollPhase::Ended}));
  EXPECT_EQ(translator.end_scroll(5000), std::nullopt);
  EXPECT_EQ(translator.scroll_due(), std::nullopt);
  EXPECT_EQ(translator.translate(std::vector<SDL_Event>{wheel(0, 1)}, metrics),
            (std::vector<WindowEvent>{WheelLines{kWindow, -0.0f, 1}}));
}

// Taps of one finger: two quick ones at about one place are a double tap, reported as the second lifts;
// a tap held too long, a pause too long, a second tap too far away, a finger that slid or a second
// finger down (a pinch) make none, and a third quick tap starts a new count.
TEST(EventTranslation, TwoQuickTapsOfOneFingerAreADoubleTap) {
  struct Touch {
    std::uint32_t type;
    std::int64_t finger;
    float x, y;
    std::uint32_t tick;
  };
  const auto tap = [](float x, float y, std::uint32_t down, std::uint32_t up, std::int64_t id = 1) {
    return std::vector<Touch>{{SDL_FINGERDOWN, id, x, y, down}, {SDL_FINGERUP, id, x, y, up}};
  };
  const auto join = [](std::initializer_list<std::vector<Touch>> parts) {
    std::vector<Touch> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  struct TapCase {
    const char* name;
    std::vector<Touch> touches;
    int double_taps;
  };
  const std::vector<TapCase> cases = {
      {"two quick taps", join({tap(0.5f, 0.5f, 1000, 1080), tap(0.51f, 0.5f, 1200, 1260)}), 1},
      {"at the gap's end", join({tap(0.5f, 0.5f, 1000, 1080), tap(0.5f, 0.5f, 1080 + kDoubleTapGap, 1500)}), 1},
      {"a pause too long", join({tap(0.5f, 0.5f, 1000, 1080), tap(0.5f, 0.5f, 1081 + kDoubleTapGap, 1500)}), 0},
      {"the first held too long", join({tap(0.5f, 0.5f, 1000, 1001 + kTapHold), tap(0.5f, 0.5f, 1400, 1450)}), 0},
      {"the second held too long", join({tap(0.5f, 0.5f, 1000, 1080), tap(0.5f, 0.5f, 1200, 1201 + kTapHold)}), 0},
      {"the second elsewhere", join({tap(0.5f, 0.5f, 1000, 1080), tap(0.6f, 0.5f, 1200, 1260)}), 0},
      {"two fingers", join({tap(0.5f, 0.5f, 1000, 1080), tap(0.5f, 0.5f, 1200, 1260, 2)}), 1},
      {"a slid finger",
       join({tap(0.5f, 0.5f, 1000, 1080),
             {{SDL_FINGERDOWN, 1, 0.5f, 0.5f, 1200}, {SDL_FINGERMOTION, 1, 0.6f, 0.5f, 1220},
              {SDL_FINGERMOTION, 1, 0.5f, 0.5f, 1240}, {SDL_FINGERUP, 1, 0.5f, 0.5f, 1260}}}),
       0},
      {"a second finger down meanwhile",
       join({tap(0.5f, 0.5f, 1000, 1080),
             {{SDL_FINGERDOWN, 1, 0.5f, 0.5f, 1200}, {SDL_FINGERDOWN, 2, 0.7f, 0.5f, 1210},
              {SDL_FINGERUP, 2, 0.7f, 0.5f, 1230}, {SDL_FINGERUP, 1, 0.5f, 0.5f, 1260}}}),
       0},
      {"three quick taps", join({tap(0.5f, 0.5f, 1000, 1050), tap(0.5f, 0.5f, 1100, 1150), tap(0.5f, 0.5f, 1200, 1250)}),
       1},
      {"four quick taps",
       join({tap(0.5f, 0.5f, 1000, 1050), tap(0.5f, 0.5f, 1100, 1150), tap(0.5f, 0.5f, 1200, 1250),
             tap(0.5f, 0.5f, 1300, 1350)}),
       2},
  };
  const MetricsLookup metrics = [](std::uint32_t) { return WindowMetrics{100, 50, 1}; };
  for (const TapCase& c : cases) {
    EventTranslator translator(kWake);
    int double_taps = 0;
    for (const Touch& t : c.touches) {
      SDL_Event e = finger(t.type, t.finger, t.x, t.y);
      e.tfinger.timestamp = t.tick;
      for (const WindowEvent& got : translator.translate(std::vector<SDL_Event>{e}, metrics)) {
        EXPECT_EQ(got, WindowEvent(DoubleTap{kWindow})) << c.name;
        if (t.type != SDL_FINGERUP) ADD_FAILURE() << c.name << ": reported before the lift";
        ++double_taps;
      }
    }
    EXPECT_EQ(double_taps, c.double_taps) << c.name;
  }
}

TEST(EventTranslation, AskedRedrawsJoinTheExposedOnesOnce) {
  EventTranslator translator(kWake);
  const MetricsLookup metrics = [](std::uint32_t) { return WindowMetrics{}; };
  const std::vector<SDL_Event> batch = {window(SDL_WINDOWEVENT_EXPOSED), motion(1, 2)};
  const std::vector<std::uint32_t> asked = {kWindow, 9, 9};
  const std::vector<WindowEvent> expected = {RedrawRequested{kWindow}, PointerMoved{kWindow, 1, 2}, RedrawRequested{9}};
  EXPECT_EQ(translator.translate(batch, metrics, asked), expected);
}

TEST(EventTranslation, AChangedPixelRatioIsAScaleChange) {
  EventTranslator translator(kWake);
  WindowMetrics now{800, 600, 1};
  const MetricsLookup metrics = [&](std::uint32_t) { return now; };
  const std::vector<SDL_Event> resized = {window(SDL_WINDOWEVENT_SIZE_CHANGED)};
  const std::vector<SDL_Event> moved = {window(SDL_WINDOWEVENT_DISPLAY_CHANGED)};
  EXPECT_EQ(translator.translate(resized, metrics), (std::vector<WindowEvent>{Resized{kWindow, 800, 600}}));
  now = {1600, 1200, 2};
  EXPECT_EQ(translator.translate(moved, metrics), (std::vector<WindowEvent>{ScaleChanged{kWindow, 2}}));
  EXPECT_EQ(translator.translate(resized, metrics), (std::vector<WindowEvent>{Resized{kWindow, 1600, 1200}}));

  // A window made at one ratio whose first size change comes at another.
  EventTranslator fresh(kWake);
  fresh.add_window(kWindow, 1);
  EXPECT_EQ(fresh.translate(resized, metrics),
            (std::vector<WindowEvent>{ScaleChanged{kWindow, 2}, Resized{kWindow, 1600, 1200}}));
}

TEST(EventTranslation, WithoutPermissionTheInputMethodComposesNothing) {
  EventTranslator translator(kWake);
  translator.set_ime_allowed(false);
  const MetricsLookup metrics = [](std::uint32_t) { return WindowMetrics{}; };
  const std::vector<SDL_Event> batch = {editing("に", 1, 0), text("に")};
  EXPECT_EQ(translator.translate(batch, metrics), (std::vector<WindowEvent>{typed_alone("に")}));
}

TEST(EventTranslation, AKeyDownLeftLastAwaitsItsText) {
  const std::vector<std::pair<std::vector<SDL_Event>, bool>> cases = {
      {{}, false},           {{down(SDLK_a)}, true}, {{down(SDLK_a), text("a")}, false}, {{down(SDLK_RETURN)}, true},
      {{up(SDLK_a)}, false},
  };
  for (const auto& [batch, awaits] : cases) EXPECT_EQ(EventTranslator::awaits_text(batch), awaits);
}

}  // namespace event_translation_test
}  // namespace
