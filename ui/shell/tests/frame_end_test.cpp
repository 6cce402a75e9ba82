#include "ui/shell/tests/test_window.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "ui/access/focus.hpp"
#include "ui/access/role.hpp"
#include "ui/lib/declare.hpp"
#include "ui/lib/input.hpp"
#include "ui/lib/popup.hpp"
#include "ui/text/text_context.hpp"
#include "ui/theme/theme.hpp"

namespace ui {
namespace {
namespace frame_end_test {

using std::chrono::milliseconds;

NodeStyle sized(float w, float h) {
  NodeStyle s;
  s.width = SizeSpec::fixed(w);
  s.height = SizeSpec::fixed(h);
  return s;
}
NodeStyle button() {
  NodeStyle s = sized(40, 20);
  s.flags = node_flag::clickable;
  s.role = access_role::Button;
  s.background = Rgba{0.2f, 0.2f, 0.2f, 1};
  return s;
}
NodeStyle floating(std::int32_t kind, Rect anchor = {10, 10, 50, 30}) {
  NodeStyle s = sized(100, 60);
  s.placement = {kind, anchor};
  s.background = Rgba{0.3f, 0.3f, 0.3f, 1};
  return s;
}

using Window = testing::TestWindow;

// Declares the popup `key` (opening it first when asked) with one button inside.
Id popup(Window& w, std::string_view key, const NodeStyle& style, bool open_it) {
  const Id id = ui_id_with(0, key);
  if (open_it && !ui_popup_is_open(w.ctx, id)) ui_open_popup(w.ctx, id);
  if (!ui_popup_is_open(w.ctx, id)) return id;
  ui_add_node(w.ctx, id, style);
  w.leaf("inside", button());
  ui_pop(w.ctx);
  return id;
}

template <class T>
std::size_t count_of(const std::vector<DrawCommand>& list) {
  return static_cast<std::size_t>(
      std::count_if(list.begin(), list.end(), [](const DrawCommand& c) { return std::holds_alternative<T>(c); }));
}

TEST(FrameEnd, StatesTakeTheLayout) {
  Window w;
  Id hovering = 0, list = 0;
  w.declare = [&](Window& win) {
    NodeStyle style = button();
    style.hover_background = Rgba{1, 1, 1, 1};
    hovering = win.leaf("hovering", style);
    NodeStyle scrolled = sized(100, 50);
    scrolled.flags = node_flag::scrollable | node_flag::clip_children;
    scrolled.direction = kDirectionColumn;
    list = ui_add_node(win.ctx, ui_id(win.ctx, "list"), scrolled);
    for (int i = 0; i < 4; ++i) win.leaf("row" + std::to_string(i), sized(100, 30));
    ui_pop(win.ctx);
  };
  w.frame();
  const NodeState& state = w.ctx.states.at(hovering);
  EXPECT_EQ(state.rect, w.ctx.nodes[1].rect);
  EXPECT_TRUE(state.animate_hover);
  EXPECT_EQ(w.ctx.states.at(list).content_extent, 120);
  // Scrolling beyond the content is taken back to its end: 120 - 50.
  w.ctx.states.at(list).scroll_target = 500;
  w.ctx.states.at(list).scroll = -3;
  w.frame();
  EXPECT_EQ(w.ctx.states.at(list).scroll_target, 70);
  EXPECT_GE(w.ctx.states.at(list).scroll, 0);
}

TEST(FrameEnd, ForgetsWhatWasNotSeen) {
  Window w;
  bool second = true;
  w.declare = [&](Window& win) {
    win.leaf("first", button());
    if (second) {
      NodeStyle labelled = button();
      labelled.text = "Only in the first frame";
      win.leaf("second", labelled);
    }
  };
  w.frame();
  const Id gone = ui_id_with(0, "second");
  w.ctx.focused = gone;
  w.ctx.hovered = gone;
  w.ctx.pressed = gone;
  w.ctx.saved_focus = gone;
  w.ctx.list_scrolls[gone] = {};
  const std::size_t cached = text_cache_size(w.ctx.text);
  second = false;
  w.frame();
  EXPECT_FALSE(w.ctx.states.contains(gone));
  EXPECT_TRUE(w.ctx.states.contains(kRootId));
  EXPECT_TRUE(w.ctx.states.contains(ui_id_with(0, "first")));
  EXPECT_FALSE(w.ctx.list_scrolls.contains(gone));
  EXPECT_EQ(w.ctx.focused, std::nullopt);
  EXPECT_EQ(w.ctx.hovered, std::nullopt);
  EXPECT_EQ(w.ctx.pressed, std::nullopt);
  EXPECT_EQ(w.ctx.saved_focus, std::nullopt);
  // A shaped text lives one frame past its last use.
  EXPECT_EQ(text_cache_size(w.ctx.text), cached);
  w.frame();
  EXPECT_LT(text_cache_size(w.ctx.text), cached);
}

TEST(FrameEnd, PopupOpensAsALayerAboveTheBase) {
  Window w;
  bool open = true;
  w.declare = [&](Window& win) {
    win.leaf("base", button());
    popup(win, "menu", floating(placement_kind::Below), open);
  };
  w.frame();
  const Id menu = ui_id_with(0, "menu");
  ASSERT_EQ(w.ctx.layers.size(), 1u);
  const LayerRecord& layer = w.ctx.layers[0];
  EXPECT_EQ(layer.id, menu);
  EXPECT_EQ(layer.kind, placement_kind::Below);
  EXPECT_EQ(layer.start, 0u);
  EXPECT_EQ(w.ctx.base_command_count + layer.end, w.ctx.display_list.size());
  // The layer opens from 94 % with its tilt, fully transparent in the frame that opened it.
  const auto& transform = std::get<command::Transform>(w.ctx.display_list[w.ctx.base_command_count]);
  ASSERT_TRUE(transform.transform.has_value());
  EXPECT_EQ(transform.transform->opacity, 0);
  EXPECT_EQ(transform.transform->scale, 0.94f);
  EXPECT_TRUE(w.ctx.animating);
  // Only the layer's hit records take the pointer while it is open.
  EXPECT_EQ(w.ctx.pointer_floor, 1u);
  EXPECT_EQ(w.ctx.hit_records.size(), 2u);
  w.frame(milliseconds(200));
  EXPECT_EQ(std::get<command::Transform>(w.ctx.display_list[w.ctx.base_command_count]).transform->opacity, 1);
  EXPECT_FALSE(w.ctx.animating);
}

TEST(FrameEnd, AClosedPopupFadesOutAndIsCutFromTheStack) {
  Window w;
  bool declared = true;
  w.declare = [&](Window& win) {
    win.leaf("base", button());
    if (declared) popup(win, "menu", floating(placement_kind::Below), true);
  };
  const Id base = ui_id_with(0, "base");
  w.ctx.focused = base;
  w.frame();
  const Id menu = ui_id_with(0, "menu");
  ASSERT_EQ(w.ctx.focused, menu);
  w.frame(milliseconds(200));
  const std::size_t open_commands = w.ctx.display_list.size() - w.ctx.base_command_count;

  // The widget stops declaring it: the stack is cut and the focus goes back.
  declared = false;
  w.frame(milliseconds(16));
  EXPECT_TRUE(w.ctx.popups.empty());
  EXPECT_EQ(w.ctx.focused, base);
  EXPECT_TRUE(w.ctx.layers.empty());
  ASSERT_EQ(w.ctx.closing_popups.size(), 1u);
  EXPECT_EQ(w.ctx.closing_popups[0].closed_at, w.now);
  EXPECT_EQ(w.ctx.hit_records.size(), 1u);  // nothing of the closed layer takes input
  EXPECT_EQ(w.ctx.pointer_floor, 0u);
  // Drawn at full strength in the frame that noticed it, without its own transform, between two
  // transform commands of the fade.
  const std::size_t faded = w.ctx.display_list.size() - w.ctx.base_command_count;
  EXPECT_EQ(faded, open_commands);
  const auto& fade = std::get<command::Transform>(w.ctx.display_list[w.ctx.base_command_count]);
  EXPECT_EQ(fade.transform->opacity, 1);
  EXPECT_TRUE(w.ctx.animating);

  w.frame(milliseconds(60));  // half-way: (1 - 0.5)^3 remains
  EXPECT_NEAR(std::get<command::Transform>(w.ctx.display_list[w.ctx.base_command_count]).transform->opacity, 0.125f,
              1e-3f);
  w.frame(milliseconds(60));
  EXPECT_TRUE(w.ctx.closing_popups.empty());
  EXPECT_EQ(w.ctx.display_list.size(), w.ctx.base_command_count);
}

TEST(FrameEnd, APopupReopenedWhileFadingDropsItsOldRecord) {
  Window w;
  bool open = true;
  w.declare = [&](Window& win) { popup(win, "menu", floating(placement_kind::Below), open); };
  w.frame();
  const Id menu = ui_id_with(0, "menu");
  open = false;
  ui_close_popups(w.ctx, menu);
  w.frame();
  ASSERT_EQ(w.ctx.closing_popups.size(), 1u);
  open = true;
  w.frame();
  // Opening again animates, and the old record is drawn this once and then dropped.
  EXPECT_TRUE(w.ctx.closing_popups.empty());
  ASSERT_EQ(w.ctx.layers.size(), 1u);
  const std::size_t layer_end = w.ctx.base_command_count + w.ctx.layers[0].end;
  EXPECT_LT(layer_end, w.ctx.display_list.size());
  EXPECT_EQ(std::get<command::Transform>(w.ctx.display_list[w.ctx.base_command_count]).transform->opacity, 0);
}

TEST(FrameEnd, ModalLayerDarkensTheWindow) {
  Window w;
  w.declare = [&](Window& win) { popup(win, "dialog", floating(placement_kind::Modal), true); };
  w.frame();
  w.frame(milliseconds(120));  // p = 0.5: progress 1 - 0.5^3
  const auto& box = std::get<command::Box>(w.ctx.display_list[w.ctx.base_command_count]);
  EXPECT_EQ(box.rect, (Rect{0, 0, 400, 300}));
  EXPECT_NEAR(box.fill.a, 0.875f * w.ctx.theme.shadow.a, 1e-5f);
  EXPECT_EQ(w.ctx.layers[0].start, 1u);  // the darkening is not the layer's own
  const auto& transform = std::get<command::Transform>(w.ctx.display_list[w.ctx.base_command_count + 1]);
  EXPECT_NEAR(transform.transform->scale, 0.95f + 0.875f * 0.05f, 1e-6f);
}

TEST(FrameEnd, OwnLayersAreDrawnAboveTheirOpeningPopup) {
  Window w;
  w.declare = [&](Window& win) {
    const Id id = ui_id_with(0, "menu");
    if (!ui_popup_is_open(win.ctx, id)) ui_open_popup(win.ctx, id);
    ui_add_node(win.ctx, id, floating(placement_kind::Dropdown));
    NodeStyle own = sized(20, 20);
    own.flags = node_flag::own_layer;
    own.background = Rgba{1, 0, 0, 1};
    win.leaf("own", own);
    win.leaf("inside", button());
    ui_pop(win.ctx);
  };
  w.frame();
  const std::vector<DrawCommand>& list = w.ctx.display_list;
  ASSERT_GE(list.size(), 6u);
  // ... the layer, then the own layer's commands, then the paint state repeated.
  const std::size_t n = list.size();
  EXPECT_EQ(std::get<command::Transform>(list[n - 3]).transform, std::nullopt);
  EXPECT_EQ(std::get<command::Scissor>(list[n - 2]).rect, std::nullopt);
  EXPECT_EQ(std::get<command::Clip>(list[n - 1]).clip, std::nullopt);
  EXPECT_EQ(std::get<command::Box>(list[n - 5]).fill, (Rgba{1, 0, 0, 1}));
  EXPECT_TRUE(w.ctx.deferred_commands.empty());
  EXPECT_EQ(w.ctx.base_command_count + w.ctx.layers[0].end, n);
}

TEST(FrameEnd, TooltipIsPaintedLastAndItsEndRemembered) {
  Window w;
  bool request = true;
  Instant shown_from;
  w.declare = [&](Window& win) {
    const Id anchor = win.leaf("anchor", button());
    if (!request) return;
    TooltipRequest& r = win.ctx.tooltip_request;
    if (r.show == TooltipRequest::Show::None) {
      r.show = TooltipRequest::Show::From;
      r.show_from = shown_from = win.ctx.now;
    }
    r.anchor = anchor;
    r.frame = win.ctx.frame;
    NodeStyle tip = floating(placement_kind::AtPoint, {100, 100, 0, 0});
    tip.text = "Bold";
    ui_add_node(win.ctx, ui_id_with(anchor, "tooltip"), tip);
    ui_pop(win.ctx);
    popup(win, "menu", floating(placement_kind::Below), true);
  };
  w.frame();
  w.frame(milliseconds(50));
  // Not a layer; painted after the popup layer with a pure fade half-way in.
  ASSERT_EQ(w.ctx.layers.size(), 1u);
  const std::size_t layer_end = w.ctx.base_command_count + w.ctx.layers[0].end;
  ASSERT_LT(layer_end, w.ctx.display_list.size());
  const auto& fade = std::get<command::Transform>(w.ctx.display_list[layer_end]);
  EXPECT_EQ(fade.transform, (NodeTransform{0, 0, 1, 0, 0.5f}));
  EXPECT_EQ(count_of<command::Text>(w.ctx.display_list), 1u);
  request = false;
  w.frame();
  EXPECT_EQ(w.ctx.tooltip_closed_at, w.now);
  EXPECT_EQ(w.ctx.tooltip_request.show, TooltipRequest::Show::None);
}

TEST(FrameEnd, StepsInOrder) {
  // One frame with every product: the base layer, an open popup, a fading one, the focus order.
  Window w;
  bool old_open = true;
  w.declare = [&](Window& win) {
    win.leaf("base", button());
    popup(win, "old", floating(placement_kind::Beside), old_open);
    if (!old_open) popup(win, "new", floating(placement_kind::Below), true);
  };
  w.frame();
  old_open = false;
  ui_close_popups(w.ctx, ui_id_with(0, "old"));
  w.frame();
  const std::vector<DrawCommand>& list = w.ctx.display_list;
  // Base, then the new layer's range, then the fading old one behind its transform.
  ASSERT_EQ(w.ctx.layers.size(), 1u);
  EXPECT_EQ(w.ctx.layers[0].id, ui_id_with(0, "new"));
  const std::size_t layer_end = w.ctx.base_command_count + w.ctx.layers[0].end;
  ASSERT_LT(layer_end, list.size());
  EXPECT_TRUE(std::holds_alternative<command::Transform>(list[layer_end]));
  EXPECT_EQ(std::get<command::Transform>(list.back()).transform, std::nullopt);
  EXPECT_EQ(w.ctx.closing_popups.size(), 1u);
  EXPECT_EQ(w.ctx.pointer_floor, 1u);
  // The focus order sees the base button and the new popup's.
  ASSERT_EQ(w.ctx.focus_order.size(), 2u);
  EXPECT_EQ(w.ctx.focus_order[1].scope, ui_id_with(0, "new"));
}

}  // namespace frame_end_test
}  // namespace
}  // namespace ui
