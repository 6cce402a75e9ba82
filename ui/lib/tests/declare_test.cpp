#include "ui/lib/declare.hpp"

#include <gtest/gtest.h>

#include "ui/lib/lib.hpp"

namespace ui {
namespace {
namespace declare_test {

using std::chrono::milliseconds;

struct Frame {
  UiContext ctx = ui_new(theme_dark(), milliseconds(400));
  Frame() { ui_begin_frame(ctx, {300, 200}, ctx.now, 1); }
};

TEST(Declare, TheRootIsAFixedRigidColumnOfTheWindow) {
  Frame f;
  ASSERT_EQ(f.ctx.nodes.size(), 1u);
  const UiNode& root = f.ctx.nodes[0];
  EXPECT_EQ(root.id, kRootId);
  EXPECT_EQ(root.parent, 0u);
  EXPECT_EQ(root.width.size_kind(), SizeKind::Fixed);
  EXPECT_EQ(root.width.value, 300);
  EXPECT_EQ(root.height.value, 200);
  EXPECT_EQ(root.width.rigidity, 1);
  EXPECT_EQ(root.direction, kDirectionColumn);
  EXPECT_EQ(root.text_color, f.ctx.theme.text);
  EXPECT_FALSE(root.access);
  EXPECT_EQ(f.ctx.parent_stack, (std::vector<std::size_t>{0}));
}

TEST(Declare, LeafPopsExactlyWhatItPushed) {
  Frame f;
  const UiResponse r = ui_leaf(f.ctx, IdKey::of("a"), NodeStyle{});
  EXPECT_FALSE(r.clicked);
  EXPECT_EQ(f.ctx.parent_stack, (std::vector<std::size_t>{0}));
  ASSERT_EQ(f.ctx.nodes.size(), 2u);
  EXPECT_EQ(f.ctx.nodes[1].id, ui_id_with(0, "a"));
  EXPECT_EQ(f.ctx.nodes[0].children, (std::vector<std::size_t>{1}));
}

TEST(Declare, DeclarationCreatesTheStateWithAZeroRectangle) {
  Frame f;
  const Id id = ui_id(f.ctx, "new");
  EXPECT_FALSE(ui_last_rect(f.ctx, id));
  ui_add_node(f.ctx, id, NodeStyle{});
  EXPECT_EQ(ui_last_rect(f.ctx, id), (Rect{0, 0, 0, 0}));
  EXPECT_EQ(ui_find_state(f.ctx, id)->last_seen, f.ctx.frame);
}

TEST(Declare, FloatingNodesHangUnderTheRoot) {
  Frame f;
  const Id outer = ui_add_node(f.ctx, ui_id(f.ctx, "outer"), NodeStyle{});
  ui_add_node(f.ctx, ui_id(f.ctx, "inner"), NodeStyle{});
  const Id menu = ui_add_node(f.ctx, ui_id(f.ctx, "menu"), NodeStyle{.placement = {placement_kind::Below, {}}});
  EXPECT_EQ(f.ctx.nodes[3].id, menu);
  EXPECT_EQ(f.ctx.nodes[3].parent, 0u);
  EXPECT_EQ(f.ctx.nodes[0].children, (std::vector<std::size_t>{1, 3}));
  EXPECT_EQ(f.ctx.nodes[2].children, (std::vector<std::size_t>{}));
  // It is still on the parent stack, above the node it was declared in.
  EXPECT_EQ(f.ctx.parent_stack, (std::vector<std::size_t>{0, 1, 2, 3}));
  (void)outer;
}

TEST(Declare, SameIdTwiceGivesTwoNodesAndOneState) {
  Frame f;
  ui_leaf(f.ctx, IdKey::of("twin"), NodeStyle{});
  ui_leaf(f.ctx, IdKey::of("twin"), NodeStyle{});
  EXPECT_EQ(f.ctx.nodes.size(), 3u);
  EXPECT_EQ(f.ctx.nodes[1].id, f.ctx.nodes[2].id);
  EXPECT_EQ(f.ctx.states.count(f.ctx.nodes[1].id), 1u);
}

TEST(Declare, StyleBecomesTheNode) {
  Frame f;
  const Rgba red{1, 0, 0, 1};
  NodeStyle style{.text_color = red,
                  .width = SizeSpec::fixed(40),
                  .height = SizeSpec::fill(0.5f),
                  .padding = {3, 2},
                  .radius = 4,
                  .background = Rgba{0, 0, 1, 1},
                  .flags = node_flag::clickable,
                  .gap = 6,
                  .direction = kDirectionColumn,
                  .collapse = 2u,
                  .cursor = 3,
                  .role = 7};
  ui_leaf(f.ctx, IdKey::of("styled"), style);
  const UiNode& n = f.ctx.nodes[1];
  EXPECT_EQ(n.text_color, red);
  EXPECT_EQ(n.width.value, 40);
  EXPECT_EQ(n.height.size_kind(), SizeKind::Fill);
  EXPECT_EQ(n.padding, (Point{3, 2}));
  EXPECT_EQ(n.flags, node_flag::clickable);
  EXPECT_EQ(n.collapse, 2u);
  EXPECT_EQ(n.cursor, 3);
  ASSERT_TRUE(n.access);
  EXPECT_EQ(n.access->role, 7);
  EXPECT_EQ(n.progress, 1);
  EXPECT_FALSE(n.text);
  ui_leaf(f.ctx, IdKey::of("plain"), NodeStyle{});
  EXPECT_FALSE(f.ctx.nodes[2].access) << "role 255 names none";
  EXPECT_EQ(f.ctx.nodes[2].text_color, f.ctx.theme.text);
  EXPECT_EQ(SizeSpec{9}.size_kind(), SizeKind::Content) << "unknown kinds are Content";
}

TEST(Declare, ShapesDecorateTheNodeOnTop) {
  Frame f;
  ui_add_node(f.ctx, ui_id(f.ctx, "box"), NodeStyle{});
  ui_add_shape(f.ctx, {1, 2, 3, 4}, Rgba{0, 1, 0, 1}, 2);
  ui_pop(f.ctx);
  ASSERT_EQ(f.ctx.nodes[1].decorations.size(), 1u);
  EXPECT_EQ(f.ctx.nodes[1].decorations[0].rect, (Rect{1, 2, 3, 4}));
  EXPECT_EQ(f.ctx.nodes[1].decorations[0].radius, 2);
}

TEST(Declare, DropdownGrowsOnlyWhileItsPopupOpens) {
  Frame f;
  const Id list = ui_id(f.ctx, "list");
  const NodeStyle dropdown{.width = SizeSpec::fixed(100), .placement = {placement_kind::Dropdown, {0, 0, 40, 20}}};
  ui_add_node(f.ctx, list, dropdown);
  ui_pop(f.ctx);
  EXPECT_EQ(f.ctx.nodes[1].progress, 1) << "not on the stack";
  ui_open_popup(f.ctx, list);
  ui_begin_frame(f.ctx, {300, 200}, f.ctx.popups[0].opened_at + milliseconds(80), 1);
  ui_add_node(f.ctx, list, dropdown);
  ui_pop(f.ctx);
  EXPECT_FLOAT_EQ(f.ctx.nodes[1].progress, 1 - 0.125f);
  EXPECT_TRUE(f.ctx.animating);
}

TEST(Declare, ActiveTimeCountsFromTheFirstActiveFrame) {
  Frame f;
  const Instant start = f.ctx.now;
  const Id id = 42;
  EXPECT_EQ(ui_active_time(f.ctx, id, true), Duration::zero());
  ui_begin_frame(f.ctx, {300, 200}, start + milliseconds(16), 1);
  EXPECT_EQ(ui_active_time(f.ctx, id, true), milliseconds(16));
  EXPECT_EQ(ui_active_time(f.ctx, id, false), Duration::zero());
  EXPECT_FALSE(ui_find_state(f.ctx, id)->active_since);
  EXPECT_EQ(ui_find_state(f.ctx, id)->last_seen, f.ctx.frame);
}

TEST(Declare, TextIsShapedAtTheThemeSize) {
  Frame f;
  EXPECT_EQ(ui_text_width(f.ctx, "").width, 0);
  const TextExtent word = ui_text_width(f.ctx, "Hello");
  EXPECT_GT(word.width, 0);
  EXPECT_GT(word.height, 0);
  ui_leaf(f.ctx, IdKey::of("label"), NodeStyle{.text = "Hello"});
  ASSERT_TRUE(f.ctx.nodes[1].text);
  EXPECT_EQ(f.ctx.nodes[1].text->key().size, 13.0f);
  EXPECT_EQ(f.ctx.nodes[1].text->width(), word.width);
  ui_leaf(f.ctx, IdKey::of("big"), NodeStyle{.font_size = 20.0f, .bold = 1, .text = "Hello"});
  EXPECT_EQ(f.ctx.nodes[2].text->key().size, 20.0f);
  EXPECT_TRUE(f.ctx.nodes[2].text->key().bold);
}

TEST(FrameEnd, UnseenStatesTextAndPopupsAreForgotten) {
  Frame f;
  ui_node_state(f.ctx, kRootId).rect = {0, 0, 300, 200};
  ui_focus(f.ctx, 5);
  ui_open_popup(f.ctx, 10);
  ui_open_sub_popup(f.ctx, 11, 10, 3);
  f.ctx.list_scrolls[11] = ListScroll{};
  f.ctx.list_scrolls[77] = ListScroll{};
  (void)ui_text_width(f.ctx, "Hello");
  ui_forget_unseen(f.ctx);
  EXPECT_EQ(f.ctx.popups.size(), 2u) << "both marked seen when opened";
  EXPECT_EQ(f.ctx.list_scrolls.count(77), 0u);
  EXPECT_EQ(text_cache_size(f.ctx.text), 1u);

  // The next frame declares only the submenu's parent.
  ui_begin_frame(f.ctx, {300, 200}, f.ctx.now, 1);
  ui_leaf(f.ctx, IdKey::of("x"), NodeStyle{});
  ui_touch_state(f.ctx, 10);
  ui_forget_unseen(f.ctx);
  ASSERT_EQ(f.ctx.popups.size(), 1u);
  EXPECT_EQ(f.ctx.popups[0].id, 10u);
  EXPECT_EQ(f.ctx.focused, 10u) << "from the cut entry";
  EXPECT_EQ(f.ctx.list_scrolls.count(11), 0u);
  EXPECT_TRUE(f.ctx.states.contains(kRootId)) << "the root is never declared yet survives";
  EXPECT_EQ(text_cache_size(f.ctx.text), 1u) << "used in the frame before";

  ui_begin_frame(f.ctx, {300, 200}, f.ctx.now, 1);
  ui_forget_unseen(f.ctx);
  EXPECT_TRUE(f.ctx.popups.empty());
  EXPECT_EQ(f.ctx.focused, 5u);
  EXPECT_EQ(text_cache_size(f.ctx.text), 0u);
  EXPECT_EQ(f.ctx.states.size(), 1u);
}

TEST(FrameEnd, TargetsWithoutAStateVanish) {
  Frame f;
  ui_touch_state(f.ctx, 1);
  f.ctx.hovered = 1;
  f.ctx.pressed = 2;
  f.ctx.focused = 1;
  f.ctx.saved_focus = 3;
  ui_drop_vanished_targets(f.ctx);
  EXPECT_EQ(f.ctx.hovered, 1u);
  EXPECT_FALSE(f.ctx.pressed) << "its node was not declared";
  EXPECT_EQ(f.ctx.focused, 1u);
  EXPECT_FALSE(f.ctx.saved_focus);
}

}  // namespace declare_test
}  // namespace
}  // namespace ui
