// A window for the frame tests: a context whose frames the test declares through `declare`, each
// frame a step later on a clock of its own, with keyboard navigation on.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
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
  FocusNavigation navigation;
  std::function<void(TestWindow&)> declare = [](TestWindow&) {};

  TestWindow() = default;
  // Runs the first frame at once.
  explicit TestWindow(std::function<void(TestWindow&)> d) : declare(std::move(d)) { frame(); }

  void frame(std::chrono::milliseconds step = std::chrono::milliseconds(16)) {
    now += step;
    ui_begin_frame(ctx, {400, 300}, now, 1, &navigation);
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
  // Presses a named key, with Shift or not, and runs the next frame.
  void press(NamedKey key, bool shift = false) {
    ui_push_event(ctx, event::Modifiers{shift ? kModifierShift : 0u});
    ui_push_event(ctx, event::Key{std::nullopt, key, false});
    frame();
  }
  std::optional<Id> focused() const { return ctx.focused; }
};

}  // namespace ui::testing
