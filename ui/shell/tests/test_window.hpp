// A window for the frame, widget and popup tests: a context of its own whose frames the test declares
// through `declare`, each frame a step later on a clock of its own (16 ms unless given), keyboard
// navigation on, and the input a user gives (pointer moves, presses, keys, typed text), each queued
// for the next frame.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ui/access/focus.hpp"
#include "ui/lib/declare.hpp"
#include "ui/lib/input.hpp"
#include "ui/shell/frame_end.hpp"
#include "ui/theme/theme.hpp"

namespace ui::testing {

struct TestWindow {
  UiContext ctx = ui_new(theme_dark(), std::chrono::milliseconds(400));
  Instant now = Clock::now();
  WindowSize size{400, 300};
  float scale = 1;
  FocusNavigation navigation;
  std::function<void(TestWindow&)> declare = [](TestWindow&) {};

  TestWindow() = default;
  // Runs the first frame at once.
  explicit TestWindow(std::function<void(TestWindow&)> d, WindowSize s = {400, 300})
      : size(s), declare(std::move(d)) {
    frame();
  }

  void frame(std::chrono::milliseconds step = std::chrono::milliseconds(16)) {
    now += step;
    ui_begin_frame(ctx, size, now, scale, &navigation);
    declare(*this);
    ui_end_frame(ctx);
  }

  Id leaf(std::string_view key, const NodeStyle& style) {
    const Id id = ui_add_node(ctx, ui_id(ctx, key), style);
    ui_pop(ctx);
    return id;
  }
  // A top-level `Id`.
  static Id id_of(std::string_view key) { return ui_id_with(0, key); }
  std::optional<Id> focused() const { return ctx.focused; }

  // Queued input; the next frame dispatches it.
  void move(Point p) { ui_push_event(ctx, event::PointerMoved{p}); }
  void button(bool pressed, std::uint16_t which = event::kPrimaryButton) {
    ui_push_event(ctx, event::PointerButton{now, which, pressed});
  }
  void modifiers(std::uint32_t bits) { ui_push_event(ctx, event::Modifiers{bits}); }
  void key(NamedKey key, std::optional<std::string> text = std::nullopt) {
    ui_push_event(ctx, event::Key{std::move(text), key, false});
  }
  void character(std::string text) { ui_push_event(ctx, event::Key{text, text, false}); }

  // A press and release at `p` in one frame.
  void click(Point p, std::uint16_t which = event::kPrimaryButton) {
    move(p);
    button(true, which);
    button(false, which);
    frame();
  }
  // Each character of `text` typed as a key of its own, in one frame.
  void type(std::string_view text) {
    for (char c : text) character(std::string(1, c));
    frame();
  }
  // A named key with modifier bits, then a frame; the modifiers are let go for the next frame.
  void press(NamedKey key, std::uint32_t bits = 0, std::optional<std::string> text = std::nullopt) {
    modifiers(bits);
    key_with(key, std::move(text));
  }
  void key_with(NamedKey named, std::optional<std::string> text) {
    key(named, std::move(text));
    frame();
    modifiers(0);
  }
};

}  // namespace ui::testing
