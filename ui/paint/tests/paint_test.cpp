#include "ui/paint/paint.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "ui/paint/popup_transform.hpp"
#include "ui/theme/theme.hpp"

namespace ui {
namespace {
namespace paint_test {

// A laid-out tree built by hand: each node gets the rectangle given and a state, as declaration and
// the layout pass would leave them.
struct Scene {
  UiContext ctx = ui_new(theme_dark(), std::chrono::milliseconds(400));

  Scene() {
    UiNode root;
    root.rect = {0, 0, 400, 300};
    ctx.nodes.push_back(root);
    ctx.states[0].id = 0;
  }
  std::size_t add(std::size_t parent, Id id, Rect rect, UiNode node = {}) {
    node.id = id;
    node.parent = parent;
    node.rect = rect;
    ctx.nodes.push_back(std::move(node));
    const std::size_t index = ctx.nodes.size() - 1;
    ctx.nodes[parent].children.push_back(index);
    ctx.states[id].id = id;
    return index;
  }
  std::vector<DrawCommand> paint(std::size_t index = 0) {
    ctx.display_list.clear();
    ui_paint(ctx, index, std::nullopt, std::nullopt);
    return ctx.display_list;
  }
};

// The command kinds in order, as one letter each, so a sequence reads at a glance.
std::string kinds(const std::vector<DrawCommand>& commands) {
  static constexpr const char* kLetters = "SCTBLIPHNXU";  // Scissor Clip Transform Box Line Image Path sHadow
                                                          // iNcon teXt sUrface
  std::string out;
  for (const DrawCommand& c : commands) out += kLetters[c.index()];
  return out;
}

void expect_near(Rgba actual, Rgba expected) {
  EXPECT_NEAR(actual.r, expected.r, 1e-3f);
  EXPECT_NEAR(actual.g, expected.g, 1e-3f);
  EXPECT_NEAR(actual.b, expected.b, 1e-3f);
  EXPECT_NEAR(actual.a, expected.a, 1e-3f);
}

TEST(Paint, HoverBlendsTheFillWithPremultipliedAlpha) {
  struct Case {
    float hover;
    Rgba fill;
  };
  for (const Case c : {Case{0, {1, 0, 0, 1}}, Case{0.5f, {0.6667f, 0, 0.3333f, 0.75f}}, Case{1, {0, 0, 1, 0.5f}}}) {
    Scene scene;
    UiNode node;
    node.background = Rgba{1, 0, 0, 1};
    node.hover_background = Rgba{0, 0, 1, 0.5f};
    scene.add(0, 7, {10, 10, 50, 30}, node);
    scene.ctx.states[7].hover = c.hover;
    const std::vector<DrawCommand> list = scene.paint();
    ASSERT_EQ(kinds(list), "B") << c.hover;
    expect_near(std::get<command::Box>(list[0]).fill, c.fill);
  }
}

TEST(Paint, BorderAndGradientFollowTheHover) {
  Scene scene;
  UiNode node;
  node.background = Rgba{0.5f, 0.5f, 0.5f, 1};
  node.hover_background = Rgba{1, 1, 1, 1};
  node.gradient_end = Rgba{0.25f, 0.25f, 0.25f, 1};
  node.border_color = Rgba{0, 0, 0, 1};
  node.hover_border_color = Rgba{1, 0, 0, 1};
  node.radius = 4;
  scene.add(0, 7, {10, 10, 50, 30}, node);
  scene.ctx.states[7].hover = 1;
  const std::vector<DrawCommand> list = scene.paint();
  ASSERT_EQ(kinds(list), "B");
  const auto& box = std::get<command::Box>(list[0]);
  expect_near(box.fill, {1, 1, 1, 1});
  EXPECT_TRUE(box.has_gradient);
  // The gradient end moves as far as the fill did: 0.25 + (1 - 0.5).
  expect_near(box.gradient_end, {0.75f, 0.75f, 0.75f, 1});
  EXPECT_TRUE(box.has_border);
  expect_near(box.border, {1, 0, 0, 1});
  EXPECT_EQ(box.radius, 4);
}

TEST(Paint, ShadowWithoutAnyBox) {
  Scene scene;
  UiNode node;
  node.shadow_color = Rgba{0, 0, 0, 0.5f};
  node.radius = 3;
  node.inset = {1, 2, 3, 4};
  scene.add(0, 7, {10, 10, 50, 30}, node);
  const std::vector<DrawCommand> list = scene.paint();
  ASSERT_EQ(kinds(list), "H");
  const auto& shadow = std::get<command::Shadow>(list[0]);
  EXPECT_EQ(shadow.rect, (Rect{11, 12, 47, 26}));  // the inset box
  EXPECT_EQ(shadow.blur, 3);
  EXPECT_EQ(shadow.radius, 3);
}

TEST(Paint, ShadowsOfFloatingLayers) {
  struct Case {
    std::int32_t kind;
    float blur, offset;
  };
  // A modal layer's own; any other floating layer the theme's popup shadows (blur 12, 4 down).
  for (const Case c : {Case{placement_kind::Modal, 12, 4}, Case{placement_kind::Below, 12, 4}}) {
    Scene scene;
    UiNode node;
    node.shadow_color = Rgba{0, 0, 0, 0.5f};
    node.placement.kind = c.kind;
    scene.add(0, 7, {10, 10, 50, 30}, node);
    const std::vector<DrawCommand> list = scene.paint(1);
    ASSERT_EQ(kinds(list), "HSCCS") << c.kind;
    const auto& shadow = std::get<command::Shadow>(list[0]);
    EXPECT_EQ(shadow.blur, c.blur);
    EXPECT_EQ(shadow.rect, (Rect{10, 10 + c.offset, 50, 30 + c.offset}));
  }
}

TEST(Paint, TabShapeIsAPath) {
  Scene scene;
  UiNode node;
  node.shape = {ShapeKind::Tab, 4};
  node.radius = 4;
  node.background = Rgba{0.2f, 0.2f, 0.2f, 1};
  node.border_color = Rgba{0.5f, 0.5f, 0.5f, 1};
  node.shadow_color = Rgba{0, 0, 0, 0.5f};
  scene.add(0, 7, {10, 20, 40, 30}, node);
  const std::vector<DrawCommand> list = scene.paint();
  ASSERT_EQ(kinds(list), "PPP");
  const auto& shadow = std::get<command::Path>(list[0]);
  EXPECT_EQ(shadow.mode, PathMode::Blurred);
  EXPECT_EQ(shadow.width, 3);
  const auto& fill = std::get<command::Path>(list[1]);
  EXPECT_EQ(fill.mode, PathMode::Filled);
  EXPECT_EQ(fill.origin, (Point{10, 20}));
  EXPECT_EQ(fill.text, shape_path_text(false, 30, 10, 4, 4));
  EXPECT_EQ(fill.colour_b, fill.colour_a);
  const auto& border = std::get<command::Path>(list[2]);
  EXPECT_EQ(border.mode, PathMode::Stroked);
  EXPECT_EQ(border.width, 1);
}

TEST(Paint, FadeStripsWeighTheContentAgainstTheBackground) {
  Scene scene;
  UiNode node;
  node.background = Rgba{0.2f, 0.3f, 0.4f, 0.5f};
  node.fade = {0, 2.4f};  // right edge only: 2 strips
  scene.add(0, 7, {0, 0, 100, 20}, node);
  const std::vector<DrawCommand> list = scene.paint();
  ASSERT_EQ(kinds(list), "BPBPB");
  struct Strip {
    float x, weight;
  };
  const Strip strips[] = {{99, 0.84375f}, {98, 0.15625f}};
  for (std::size_t i = 0; i < 2; ++i) {
    const float w = strips[i].weight, a = 0.5f * w;
    const auto& erase = std::get<command::Path>(list[1 + 2 * i]);
    EXPECT_EQ(erase.mode, PathMode::Erased);
    EXPECT_EQ(erase.origin, (Point{strips[i].x, 0}));
    EXPECT_EQ(erase.text, "M0 0H1V20H0Z");
    EXPECT_NEAR(erase.colour_a.a, 1 - (1 - w) / (1 - a), 1e-6f);
    const auto& box = std::get<command::Box>(list[2 + 2 * i]);
    EXPECT_EQ(box.rect, (Rect{strips[i].x, 0, strips[i].x + 1, 20}));
    EXPECT_NEAR(box.fill.a, a, 1e-6f);
    EXPECT_EQ(box.fill.g, 0.3f);
  }
}

TEST(Paint, OpaqueFadeErasesNothing) {
  Scene scene;
  UiNode node;
  node.background = Rgba{0.2f, 0.3f, 0.4f, 1};
  node.fade = {1.5f, 0};  // 1.5 rounds to 2
  scene.add(0, 7, {0, 0, 100, 20}, node);
  const std::vector<DrawCommand> list = scene.paint();
  // Over an opaque background each strip's own alpha already hides the content by its weight: the
  // erasing paths take nothing away.
  ASSERT_EQ(kinds(list), "BPBPB");
  EXPECT_EQ(std::get<command::Path>(list[1]).origin, (Point{0, 0}));
  EXPECT_EQ(std::get<command::Path>(list[1]).colour_a.a, 0);
  EXPECT_EQ(std::get<command::Path>(list[3]).colour_a.a, 0);
  EXPECT_EQ(std::get<command::Box>(list[4]).rect, (Rect{1, 0, 2, 20}));
}

TEST(Paint, FocusRingOnlyWhereTheKeyboardMovedTheFocus) {
  struct Case {
    const char* name;
    bool focus_visible;
    bool access;
    std::uint32_t flags;
    bool ring;
  };
  const Case cases[] = {
      {"keyboard focus", true, true, node_flag::clickable, true},
      {"pointer focus", false, true, node_flag::clickable, false},
      {"no accessibility node", true, false, node_flag::clickable, false},
      {"surface", true, true, node_flag::surface, false},
  };
  for (const Case& c : cases) {
    Scene scene;
    UiNode node;
    node.radius = 4;
    node.flags = c.flags;
    if (c.access) node.access = AccessNode{};
    scene.add(0, 7, {10, 10, 90.5f, 32.25f}, node);
    scene.ctx.focused = 7;
    scene.ctx.focus_visible = c.focus_visible;
    const std::vector<DrawCommand> list = scene.paint();
    const bool has_ring = !list.empty() && std::holds_alternative<command::Path>(list.back());
    ASSERT_EQ(has_ring, c.ring) << c.name;
    if (!c.ring) continue;
    const auto& ring = std::get<command::Path>(list.back());
    EXPECT_EQ(ring.origin, (Point{8, 8}));
    EXPECT_EQ(ring.mode, PathMode::Stroked);
    EXPECT_EQ(ring.width, 2);
    EXPECT_EQ(ring.colour_a, scene.ctx.theme.focus);
    EXPECT_EQ(ring.text, shape_path_text(true, 84.5f, 26.25f, 0, 6));
  }
}

TEST(Paint, ContentIconImageAndText) {
  Scene scene;
  UiNode node;
  node.icon = "<svg/>";
  node.padding = {8, 0};
  node.text_align = kAlignCentre;
  node.text_color = Rgba{1, 1, 1, 1};
  scene.add(0, 7, {0, 0, 100, 24}, node);
  const std::vector<DrawCommand> list = scene.paint();
  ASSERT_EQ(kinds(list), "N");
  // No text: the content is the 16-point icon, centred between 8 and 92.
  EXPECT_EQ(std::get<command::Icon>(list[0]).position, (Point{42, 4}));

  Scene image_scene;
  UiNode with_image;
  auto image = draw::rgba_image_buffer(1, 1, {0, 0, 0, 255});
  ASSERT_TRUE(image);
  with_image.image = *image;
  with_image.padding = {2, 3};
  image_scene.add(0, 7, {0, 0, 40, 30}, with_image);
  const std::vector<DrawCommand> drawn = image_scene.paint();
  ASSERT_EQ(kinds(drawn), "I");
  // Without text an image fills the content box.
  EXPECT_EQ(std::get<command::Image>(drawn[0]).rect, (Rect{2, 3, 38, 27}));
}

TEST(Paint, ClipsChildrenHitRecordsAndSurfaces) {
  Scene scene;
  UiNode clipper;
  clipper.flags = node_flag::clip_children;
  const std::size_t outer = scene.add(0, 1, {0, 0, 100, 50}, clipper);
  UiNode button;
  button.flags = node_flag::clickable;
  button.cursor = 3;
  scene.add(outer, 2, {80, 40, 120, 60}, button);
  UiNode hidden;
  hidden.hidden = true;
  hidden.background = Rgba{1, 1, 1, 1};
  scene.add(outer, 3, {0, 0, 10, 10}, hidden);
  UiNode floating;
  floating.placement.kind = placement_kind::Below;
  floating.background = Rgba{1, 1, 1, 1};
  scene.add(outer, 4, {0, 0, 10, 10}, floating);
  UiNode surface;
  surface.flags = node_flag::surface;
  scene.add(outer, 5, {-10, 0, 20, 20}, surface);

  const std::vector<DrawCommand> list = scene.paint(outer);
  // Scissor to the clipper, the surface's placeholder, the scissor taken back; nothing of the hidden or
  // floating children.
  ASSERT_EQ(kinds(list), "SUS");
  EXPECT_EQ(std::get<command::Scissor>(list[0]).rect, (Rect{0, 0, 100, 50}));
  EXPECT_EQ(std::get<command::Surface>(list[1]).rect, (Rect{0, 0, 20, 20}));
  EXPECT_EQ(std::get<command::Scissor>(list[2]).rect, std::nullopt);
  ASSERT_EQ(scene.ctx.hit_records.size(), 2u);
  EXPECT_EQ(scene.ctx.hit_records[0].rect, (Rect{80, 40, 100, 50}));  // the visible part
  EXPECT_EQ(scene.ctx.hit_records[0].cursor, 3);
  EXPECT_EQ(ui_cursor_for(scene.ctx, 2), 3);
  EXPECT_EQ(ui_cursor_for(scene.ctx, 5), 255);
  EXPECT_EQ(ui_cursor_for(scene.ctx, 9), 0);
  EXPECT_EQ(ui_cursor_for(scene.ctx, std::nullopt), 0);
}

TEST(Paint, CursorNoneIsTheDefault) {
  Scene scene;
  UiNode node;
  node.flags = node_flag::clickable;
  scene.add(0, 2, {0, 0, 10, 10}, node);
  (void)scene.paint();
  EXPECT_EQ(ui_cursor_for(scene.ctx, 2), 0);
}

TEST(Paint, InvisibleNodeGivesItsChildrenAnEmptyClip) {
  Scene scene;
  UiNode clipper;
  clipper.flags = node_flag::clip_children | node_flag::clickable;
  const std::size_t outer = scene.add(0, 1, {200, 200, 300, 300}, clipper);
  UiNode child;
  child.flags = node_flag::clickable;
  scene.add(outer, 2, {200, 200, 210, 210}, child);
  scene.ctx.display_list.clear();
  ui_paint(scene.ctx, outer, Rect{0, 0, 100, 100}, std::nullopt);
  EXPECT_EQ(kinds(scene.ctx.display_list), "SS");
  EXPECT_EQ(std::get<command::Scissor>(scene.ctx.display_list[0]).rect, (Rect{200, 200, 200, 200}));
  EXPECT_TRUE(scene.ctx.hit_records.empty());
}

TEST(Paint, FloatingLayerTransformAndOwnLayers) {
  Scene scene;
  UiNode layer;
  layer.placement.kind = placement_kind::Below;
  layer.transform = NodeTransform{5, 5, 0.94f, 0.2f, 0};
  layer.radius = 6;
  const std::size_t popup = scene.add(0, 1, {0, 0, 100, 50}, layer);
  UiNode own;
  own.flags = node_flag::own_layer;
  own.background = Rgba{1, 1, 1, 1};
  scene.add(popup, 2, {0, 0, 10, 10}, own);
  const std::vector<DrawCommand> list = scene.paint(popup);
  ASSERT_EQ(kinds(list), "TSCCST");
  EXPECT_EQ(std::get<command::Transform>(list[0]).transform, layer.transform);
  EXPECT_EQ(std::get<command::Clip>(list[2]).clip, (RoundedRect{{0, 0, 100, 50}, 6}));
  EXPECT_EQ(std::get<command::Transform>(list[5]).transform, std::nullopt);
  // The own layer's commands wait to be drawn above the transformed layer.
  EXPECT_EQ(kinds(scene.ctx.deferred_commands), "TBT");
  EXPECT_EQ(std::get<command::Transform>(scene.ctx.deferred_commands[2]).transform, layer.transform);
}

TEST(PopupTransform, OpeningMotionByPlacement) {
  const Rect layer{10, 40, 110, 140};
  struct Case {
    const char* name;
    std::int32_t kind;
    Rect anchor;
    TransformManner manner;
    float t;
    NodeTransform expected;
  };
  const Case cases[] = {
      {"below, closed", placement_kind::Below, {20, 20, 60, 40}, TransformManner::Default, 0, {20, 40, 0.94f, 0.2f, 0}},
      {"below, open", placement_kind::Below, {20, 20, 60, 40}, TransformManner::Default, 1, {20, 40, 1, 0, 1}},
      {"below, half", placement_kind::Below, {20, 20, 60, 40}, TransformManner::Default, 0.5f,
       {20, 40, 0.97f, 0.1f, 0.5f}},
      {"below, fade only", placement_kind::Below, {20, 20, 60, 40}, TransformManner::FadeOnly, 0.5f,
       {20, 40, 1, 0, 0.5f}},
      // Opened above its anchor: the origin clamps to the bottom edge and the tilt turns round.
      {"below, flipped", placement_kind::Below, {20, 150, 60, 170}, TransformManner::Default, 0,
       {20, 140, 0.94f, -0.2f, 0}},
      {"beside", placement_kind::Beside, {0, 50, 10, 60}, TransformManner::Default, 0, {10, 50, 0.94f, 0.2f, 0}},
      {"dropdown", placement_kind::Dropdown, {20, 20, 60, 40}, TransformManner::Default, 0, {20, 40, 1, 0.2f, 0}},
      {"at point", placement_kind::AtPoint, {200, 90, 0, 0}, TransformManner::Default, 0, {110, 90, 0.94f, 0.2f, 0}},
      {"modal", placement_kind::Modal, {}, TransformManner::Default, 0, {60, 40, 0.95f, 0.2f, 0}},
      {"centered", placement_kind::Centered, {}, TransformManner::Default, 1, {60, 40, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    const NodeTransform t = popup_transform({c.kind, c.anchor}, layer, c.manner, c.t);
    EXPECT_EQ(t.origin_x, c.expected.origin_x) << c.name;
    EXPECT_EQ(t.origin_y, c.expected.origin_y) << c.name;
    EXPECT_NEAR(t.scale, c.expected.scale, 1e-6f) << c.name;
    EXPECT_NEAR(t.offset_y, c.expected.offset_y, 1e-6f) << c.name;
    EXPECT_EQ(t.opacity, c.expected.opacity) << c.name;
  }
}

TEST(StrokePath, OpenPolylineRoundsOnlyItsInnerCorners) {
  const std::vector<PathPoint> points{{0, 0, 5}, {20, 0, 5}, {20, 20, 5}};
  const Rgba colour{1, 0, 0, 1};
  const std::vector<DrawCommand> open = stroke_path_commands(points, false, colour);
  ASSERT_EQ(kinds(open), "LLP");
  EXPECT_EQ(std::get<command::Line>(open[0]).from, (Point{0, 0}));
  EXPECT_EQ(std::get<command::Line>(open[0]).to, (Point{15, 0}));
  EXPECT_EQ(std::get<command::Line>(open[1]).from, (Point{20, 5}));
  EXPECT_EQ(std::get<command::Line>(open[1]).to, (Point{20, 20}));
  const auto& corner = std::get<command::Path>(open[2]);
  EXPECT_EQ(corner.origin, (Point{20, 0}));
  EXPECT_EQ(corner.text, "M-5 0C-2.238577 0 0 2.2385762 0 5");
  // Closed, every corner is rounded and the last edge comes back to the first point.
  EXPECT_EQ(kinds(stroke_path_commands(points, true, colour)), "LLLPPP");
}

TEST(InsertCommand, GoesInAtTheBaseCount) {
  Scene scene;
  scene.ctx.display_list = {command::Scissor{}, command::Clip{}};
  scene.ctx.base_command_count = 1;
  ui_insert_command(scene.ctx, command::Line{});
  const std::vector<PathPoint> points{{0, 0, 0}, {1, 1, 0}};
  ui_stroke_path(scene.ctx, points, false, Rgba{});
  EXPECT_EQ(kinds(scene.ctx.display_list), "SLLC");
  EXPECT_EQ(scene.ctx.base_command_count, 3u);
}

}  // namespace paint_test
}  // namespace
}  // namespace ui
