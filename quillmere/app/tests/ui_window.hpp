// A toolkit context driven the way a window drives it, for the tests of the window's controls: each
// frame a step later on a clock of its own, declared by the test's function, with the pointer input a
// user gives queued for the next frame. Also the lookups the tests make in the last frame's nodes.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ui/ui.hpp"

namespace quillmere::ui_testing {

struct UiWindow {
  ui::UiContext ctx = ui::ui_new(ui::theme_light(), std::chrono::milliseconds(400));
  ui::Instant now = ui::Clock::now();
  ui::WindowSize size{1440, 300};
  float scale = 1;
  std::function<void(UiWindow&)> declare = [](UiWindow&) {};

  void frame(std::chrono::milliseconds step = std::chrono::milliseconds(16)) {
    now += step;
    ui::ui_begin_frame(ctx, size, now, scale);
    declare(*this);
    ui::ui_end_frame(ctx);
  }
  // Frames enough for popups to open and eased values to arrive.
  void settle(int frames = 30) {
    for (int i = 0; i < frames; ++i) frame();
  }
  void move(ui::Point p) { ui::ui_push_event(ctx, ui::event::PointerMoved{p}); }
  // A press and release at `p`, without a frame.
  void queue_click(ui::Point p) {
    move(p);
    ui::ui_push_event(ctx, ui::event::PointerButton{now, ui::event::kPrimaryButton, true});
    ui::ui_push_event(ctx, ui::event::PointerButton{now, ui::event::kPrimaryButton, false});
  }
  // Each character typed as a key of its own, in one frame.
  void type(std::string_view text) {
    for (char c : text) ui::ui_push_event(ctx, ui::event::Key{std::string(1, c), std::string(1, c), false});
    frame();
  }
  void click(ui::Point p) {
    queue_click(p);
    frame();
  }
  // The centre of the node's last rectangle; the origin when it has none.
  ui::Point centre(ui::Id id) const {
    const ui::Rect r = ui::ui_last_rect(ctx, id).value_or(ui::Rect{});
    return {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
  }
  // Laid out in the last frame with some size, and not inside a form the layout folded away.
  bool shown(ui::Id id) const {
    const std::optional<ui::Rect> r = ui::ui_last_rect(ctx, id);
    if (!r || r->x1 <= r->x0 || r->y1 <= r->y0) return false;
    const ui::UiNode* n = node(id);
    if (!n) return false;
    for (std::size_t at = static_cast<std::size_t>(n - ctx.nodes.data());; at = ctx.nodes[at].parent) {
      if (ctx.nodes[at].hidden) return false;
      if (at == 0) return true;
    }
  }
  // The node of the last frame with `id`.
  const ui::UiNode* node(ui::Id id) const {
    for (const ui::UiNode& n : ctx.nodes)
      if (n.id == id) return &n;
    return nullptr;
  }
  const ui::AccessNode* access(ui::Id id) const {
    const ui::UiNode* n = node(id);
    return n && n->access ? &*n->access : nullptr;
  }
};

}  // namespace quillmere::ui_testing
