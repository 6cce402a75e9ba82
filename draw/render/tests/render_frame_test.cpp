#include "draw/render/render_frame.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <numbers>

#include "draw/render/tests/test_renderer.hpp"

namespace draw {
namespace {
namespace render_frame_test {

using testing::draw_frame;
using testing::solid_picture;
using testing::test_renderer;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr TargetSize kSize{64, 48};
constexpr LinearRgba kInk{0.1f, 0.2f, 0.3f, 1};

RenderLayer layer_of(std::vector<RenderPrimitive> primitives) {
  RenderLayer layer;
  layer.primitives = std::move(primitives);
  return layer;
}

primitive::Rect rect(float x0, float y0, float x1, float y1) { return {{x0, y0, x1, y1}, kInk}; }

const FrameState& built() { return test_renderer().frame; }

TEST(RenderFrame, RefusesBadTargetsAndLayers) {
  struct Case {
    const char* name;
    TargetSize size;
    ClearColor clear;
    void (*spoil)(RenderLayer&);
  };
  const Case cases[] = {
      {"zero width", {0, 48}, {1, 1, 1, 1}, [](RenderLayer&) {}},
      {"zero height", {64, 0}, {1, 1, 1, 1}, [](RenderLayer&) {}},
      {"clear colour of no number", kSize, {1, kNaN, 1, 1}, [](RenderLayer&) {}},
      {"zero scale", kSize, {1, 1, 1, 1}, [](RenderLayer& l) { l.scale = 0; }},
      {"negative scale", kSize, {1, 1, 1, 1}, [](RenderLayer& l) { l.scale = -1; }},
      {"infinite scale", kSize, {1, 1, 1, 1}, [](RenderLayer& l) { l.scale = kInf; }},
      {"translation of no number", kSize, {1, 1, 1, 1}, [](RenderLayer& l) { l.translation.y = kNaN; }},
      {"infinite scissor", kSize, {1, 1, 1, 1}, [](RenderLayer& l) { l.scissor = Rectangle{0, 0, kInf, 10}; }},
      {"clip of no number", kSize, {1, 1, 1, 1}, [](RenderLayer& l) { l.clip = RoundedClip{0, 0, 10, 10, kNaN}; }},
      {"flip of no number", kSize, {1, 1, 1, 1}, [](RenderLayer& l) { l.group = LayerGroup{0, 0, 1, kNaN}; }},
      {"infinite group origin", kSize, {1, 1, 1, 1}, [](RenderLayer& l) { l.group = LayerGroup{kInf, 0, 0.5f, 0}; }},
  };
  for (const Case& c : cases) {
    // The layer's picture is inverted too: a bad layer is found before any primitive is read.
    RenderLayer layer = layer_of({rect(0, 0, 10, 10), primitive::Picture{solid_picture(1, 1, {}), {10, 10, 0, 0}}});
    c.spoil(layer);
    const auto drawn = draw_frame(std::span(&layer, 1), c.size, c.clear);
    ASSERT_FALSE(drawn.result) << c.name;
    EXPECT_EQ(drawn.result.error(), render_error(RenderErrorKind::InvalidLayer)) << c.name;
  }
}

TEST(RenderFrame, RefusesBadPrimitives) {
  struct Case {
    const char* name;
    RenderPrimitive primitive;
  };
  const Case cases[] = {
      {"inverted rectangle", rect(20, 0, 10, 10)},
      {"rectangle of no number", rect(0, kNaN, 10, 10)},
      {"inverted picture", primitive::Picture{solid_picture(1, 1, {}), {0, 10, 10, 0}}},
      {"picture off the target but infinite", primitive::Picture{solid_picture(1, 1, {}), {-kInf, 0, -10, 10}}},
      {"box of negative radius", primitive::Box{primitive::BoxStyle::Fill, 0, {0, 0, 10, 10}, -1, 1, kInk}},
      {"gradient with a colour of no number",
       primitive::Gradient{kInk, {0, 0, kNaN, 1}, {0, 0, 10, 10}, 2, 2}},
      {"shadow without blur", primitive::Shadow{{0, 0, 10, 10}, kInk, 2, 0}},
      {"line to nowhere", primitive::Line{{0, 0}, {kNaN, 0}, 1, kInk, true}},
      {"taper of infinite width", primitive::Taper{{0, 0}, {10, 0}, kInf, 1, kInk, true}},
      {"highlight of no colour", primitive::Highlight{{kNaN, 0, 0, 1}, {0, 0}, {10, 0}, 4}},
  };
  for (const Case& c : cases) {
    RenderLayer layer = layer_of({rect(0, 0, 10, 10), c.primitive});
    const auto drawn = draw_frame(std::span(&layer, 1), kSize);
    ASSERT_FALSE(drawn.result) << c.name;
    EXPECT_EQ(drawn.result.error(), render_error(RenderErrorKind::InvalidPrimitive)) << c.name;
  }
}

TEST(RenderFrame, FilesPrimitivesIntoFewDrawCalls) {
  const RgbaImage red = solid_picture(1, 1, {255, 0, 0, 255});
  const RgbaImage blue = solid_picture(1, 1, {0, 0, 255, 255});
  const primitive::Highlight highlight{kInk, {0, 5}, {20, 5}, 4};
  RenderLayer scissored = layer_of({rect(0, 0, 10, 10)});
  scissored.scissor = Rectangle{0.5f, 0, 20, 20.5f};
  struct Case {
    const char* name;
    std::vector<RenderLayer> layers;
    std::vector<std::tuple<DrawKind, std::uint32_t, std::uint32_t>> calls;  // kind, first, end
  };
  const Case cases[] = {
      {"shapes share one call", {layer_of({rect(0, 0, 10, 10), rect(5, 5, 20, 20)})}, {{DrawKind::Atlas, 0, 12}}},
      {"a highlighter stroke blends apart",
       {layer_of({rect(0, 0, 10, 10), highlight, rect(5, 5, 20, 20)})},
       {{DrawKind::Atlas, 0, 6}, {DrawKind::Highlight, 6, 12}, {DrawKind::Atlas, 12, 18}}},
      {"layers with one scissor share a call",
       {layer_of({rect(0, 0, 10, 10)}), layer_of({rect(5, 5, 20, 20)})},
       {{DrawKind::Atlas, 0, 12}}},
      {"another scissor is another call",
       {layer_of({rect(0, 0, 10, 10)}), scissored},
       {{DrawKind::Atlas, 0, 6}, {DrawKind::Atlas, 6, 12}}},
      {"one picture twice shares a call",
       {layer_of({primitive::Picture{red, {0, 0, 10, 10}}, primitive::Picture{red, {10, 0, 20, 10}}})},
       {{DrawKind::Picture, 0, 12}}},
      {"two pictures are two calls",
       {layer_of({primitive::Picture{red, {0, 0, 10, 10}}, primitive::Picture{blue, {10, 0, 20, 10}}})},
       {{DrawKind::Picture, 0, 6}, {DrawKind::Picture, 6, 12}}},
      {"shapes off the target add nothing",
       {layer_of({rect(-20, 0, -10, 10), rect(0, -20, 10, -10), rect(0, 0, 10, 10)})},
       {{DrawKind::Atlas, 0, 6}}},
      {"a layer whose scissor lies off the target is skipped",
       {[] {
         RenderLayer l = layer_of({rect(0, 0, 10, 10)});
         l.scissor = Rectangle{70, 0, 90, 10};
         return l;
       }()},
       {}},
  };
  for (const Case& c : cases) {
    const auto drawn = draw_frame(c.layers, kSize);
    ASSERT_TRUE(drawn.result) << c.name << ": " << drawn.result.error();
    ASSERT_EQ(built().draw_list.size(), c.calls.size()) << c.name;
    for (std::size_t i = 0; i < c.calls.size(); ++i) {
      const DrawCall& call = built().draw_list[i];
      EXPECT_EQ(std::tuple(call.kind, call.first_vertex, call.end_vertex), c.calls[i]) << c.name << " " << i;
    }
    EXPECT_TRUE(built().offscreen_groups.empty()) << c.name;
  }
}

TEST(RenderFrame, ATaperOfEqualWidthsIsARoundLine) {
  // Its own flag is the PDF writer's: on the GPU a taper's ends are always round.
  auto vertices_of = [](RenderPrimitive primitive) {
    const RenderLayer layer = layer_of({std::move(primitive)});
    EXPECT_TRUE(draw_frame(std::span(&layer, 1), kSize).result);
    return built().vertices.list;
  };
  const auto line = vertices_of(primitive::Line{{5, 5}, {40, 30}, 4, kInk, true});
  const auto taper = vertices_of(primitive::Taper{{5, 5}, {40, 30}, 4, 4, kInk, false});
  ASSERT_EQ(taper.size(), line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    EXPECT_EQ(taper[i].position, line[i].position) << i;
    EXPECT_EQ(taper[i].shape, line[i].shape) << i;
    EXPECT_EQ(taper[i].blur, line[i].blur) << i;
  }
}

TEST(RenderFrame, ScissorsRoundOutwardsAndStayOnTheTarget) {
  struct Case {
    std::optional<Rectangle> scissor;
    Scissor expected;
  };
  const Case cases[] = {
      {{}, {0, 0, 64, 48}},
      {Rectangle{0.5f, 1.5f, 10.2f, 20.9f}, {0, 1, 11, 20}},
      {Rectangle{-10, -10, 100, 100}, {0, 0, 64, 48}},
      {Rectangle{70, 0, 90, 10}, {64, 0, 0, 10}},
      {Rectangle{20, 10, 10, 30}, {20, 10, 0, 20}},
      {Rectangle{-1e30f, 5, 1e30f, 6}, {0, 5, 64, 1}},
  };
  for (const Case& c : cases) {
    RenderLayer layer;
    layer.scissor = c.scissor;
    EXPECT_EQ(layer_scissor(layer, kSize), c.expected);
  }
}

TEST(RenderFrame, FadingAndFlippingLayersDrawIntoGroups) {
  const LayerGroup faded{32, 24, 0.5f, 0};
  const LayerGroup flipped{32, 24, 1, 0.5f};
  auto grouped = [](std::optional<LayerGroup> group) {
    RenderLayer l = layer_of({rect(10, 10, 30, 30)});
    l.group = group;
    return l;
  };
  struct Case {
    const char* name;
    std::vector<RenderLayer> layers;
    std::size_t groups;
    std::vector<DrawKind> calls;
    std::size_t vertices;
  };
  const Case cases[] = {
      {"opacity 1 and angle 0 draw directly", {grouped(LayerGroup{32, 24, 1, 0}), grouped({})}, 0,
       {DrawKind::Atlas}, 12},
      {"equal groups share a texture", {grouped(faded), grouped(faded)}, 1, {DrawKind::Group}, 18},
      {"a flip is 32 strips", {grouped(flipped)}, 1, {DrawKind::Group}, 6 + 192},
      {"another group is another texture", {grouped(faded), grouped(flipped)}, 2, {DrawKind::Group, DrawKind::Group},
       6 + 6 + 6 + 192},
      {"a layer after a group is drawn apart", {grouped(faded), grouped({})}, 1, {DrawKind::Group, DrawKind::Atlas},
       18},
      {"a group of nothing adds nothing", {[] {
                                             RenderLayer l = layer_of({rect(-30, 10, -20, 30)});
                                             l.group = LayerGroup{0, 0, 0.5f, 0};
                                             return l;
                                           }()},
       0, {}, 0},
  };
  for (const Case& c : cases) {
    const auto drawn = draw_frame(c.layers, kSize);
    ASSERT_TRUE(drawn.result) << c.name << ": " << drawn.result.error();
    EXPECT_EQ(built().offscreen_groups.size(), c.groups) << c.name;
    std::vector<DrawKind> kinds;
    for (const DrawCall& call : built().draw_list) kinds.push_back(call.kind);
    EXPECT_EQ(kinds, c.calls) << c.name;
    EXPECT_EQ(built().vertices.list.size(), c.vertices) << c.name;
  }
}

TEST(RenderFrame, AFadedGroupIsOneQuadOverWhatItDrew) {
  RenderLayer layer = layer_of({rect(10.5f, 12, 30, 30.5f)});
  layer.group = LayerGroup{0, 0, 0.25f, 0};
  ASSERT_TRUE(draw_frame(std::span(&layer, 1), kSize).result);
  ASSERT_EQ(built().draw_list.size(), 1u);
  const DrawCall& call = built().draw_list[0];
  EXPECT_EQ(call.key, 0u);
  EXPECT_EQ(std::tuple(call.scissor_x, call.scissor_y, call.scissor_width, call.scissor_height),
            std::tuple(0u, 0u, 64u, 48u));
  // The group's bounds rounded outwards: (10, 12)–(30, 31), sampled where they were drawn.
  const DrawVertex& top_left = built().vertices.list[call.first_vertex];
  const DrawVertex& bottom_right = built().vertices.list[call.first_vertex + 2];
  EXPECT_EQ(top_left.uv, (std::array<float, 2>{10.0f / 64, 12.0f / 48}));
  EXPECT_EQ(bottom_right.uv, (std::array<float, 2>{30.0f / 64, 31.0f / 48}));
  EXPECT_EQ(top_left.color, (std::array<float, 4>{0.25f, 0.25f, 0.25f, 0.25f}));
  ASSERT_EQ(built().offscreen_groups[0].size(), 1u);
  EXPECT_EQ(built().offscreen_groups[0][0].end_vertex, 6u);
}

TEST(RenderFrame, KeepsWithinTheVertexBuffer) {
  // 10,920 rectangles are 65,520 vertices: a fading group's one quad still fits, a flip's 32 do not.
  std::vector<RenderPrimitive> many(10'920, rect(0, 0, 1, 1));
  struct Case {
    const char* name;
    std::size_t extra_rects;
    std::optional<LayerGroup> group;
    bool fits;
  };
  const Case cases[] = {
      {"65,526 then one more quad", 1, {}, true},
      {"65,532 then one more quad", 2, {}, true},
      {"65,538 would not fit", 3, {}, false},
      {"a fading group's quad", 0, LayerGroup{0, 0, 0.5f, 0}, true},
      {"a flipped group's strips", 0, LayerGroup{0, 0, 1, 0.3f}, false},
  };
  for (const Case& c : cases) {
    RenderLayer layer = layer_of(many);
    layer.primitives.resize(many.size() + c.extra_rects, rect(0, 0, 1, 1));
    layer.group = c.group;
    const auto drawn = draw_frame(std::span(&layer, 1), kSize);
    EXPECT_EQ(drawn.result.has_value(), c.fits) << c.name;
    if (!c.fits) {
      EXPECT_EQ(drawn.result.error(), render_error(RenderErrorKind::FrameTooLarge)) << c.name;
    }
  }
}

TEST(RenderFrame, PicturesPastTheBudgetAreLeftAsPlaceholderFrames) {
  std::vector<RgbaImage> pictures;
  for (std::uint32_t i = 0; i < 257; ++i) {
    pictures.push_back(solid_picture(1, 1, {static_cast<std::uint8_t>(i), 0, 0, 255}));
  }
  auto frame_of = [&](std::size_t count, bool repeat_first) {
    RenderLayer layer;
    for (std::size_t i = 0; i < count; ++i) layer.primitives.push_back(primitive::Picture{pictures[i], {0, 0, 4, 4}});
    if (repeat_first) layer.primitives.push_back(primitive::Picture{pictures[0], {4, 0, 8, 4}});
    // Not visible: never counted.
    layer.primitives.push_back(primitive::Picture{pictures[256], {70, 0, 80, 4}});
    return layer;
  };
  struct Case {
    const char* name;
    std::size_t count;
    bool repeat_first;
    std::uint32_t left_out;
  };
  const Case cases[] = {
      {"256 pictures fit", 256, false, 0},
      {"the same picture twice counts once", 256, true, 0},
      {"the 257th is left out", 257, false, 1},
  };
  for (const Case& c : cases) {
    const RenderLayer layer = frame_of(c.count, c.repeat_first);
    const auto drawn = draw_frame(std::span(&layer, 1), kSize);
    ASSERT_TRUE(drawn.result) << c.name << ": " << drawn.result.error();
    EXPECT_EQ(drawn.result->pictures_left_out, c.left_out) << c.name;
    // Each picture a quad; the one left out its frame's border and fill, drawn from the atlas.
    EXPECT_EQ(built().vertices.list.size(), 6 * (c.count + c.repeat_first) + 6 * c.left_out) << c.name;
    EXPECT_EQ(built().draw_list.back().kind, c.left_out ? DrawKind::Atlas : DrawKind::Picture) << c.name;
  }
}

TEST(RenderFrame, PicturesPastTheByteBudgetAreLeftOutToo) {
  // Two pictures of 32 MiB fill the budget exactly; the next four bytes do not fit, a repeat does.
  const RgbaImage half_a = solid_picture(2048, 4096, {0, 0, 255, 255});
  const RgbaImage half_b = solid_picture(2048, 4096, {0, 255, 0, 255});
  const RgbaImage small = solid_picture(1, 1, {255, 0, 0, 255});
  const RenderLayer layer = layer_of({primitive::Picture{half_a, {0, 0, 16, 16}}, primitive::Picture{half_b, {16, 0, 32, 16}},
                                      primitive::Picture{small, {32, 0, 48, 16}},
                                      primitive::Picture{half_a, {48, 0, 64, 16}}});
  const auto drawn = draw_frame(std::span(&layer, 1), kSize);
  ASSERT_TRUE(drawn.result) << drawn.result.error();
  EXPECT_EQ(drawn.result->pictures_left_out, 1u);
  EXPECT_EQ(testing::pixel(drawn.image, 40, 8), (std::array<std::uint8_t, 4>{243, 247, 250, 255}));
  EXPECT_EQ(testing::pixel(drawn.image, 56, 8), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
}

TEST(RenderFrame, PictureTexturesMakeRoomAndLetReleasedPicturesGo) {
  auto shown = [](const std::vector<RgbaImage>& pictures) {
    RenderLayer layer;
    for (const RgbaImage& p : pictures) layer.primitives.push_back(primitive::Picture{p, {0, 0, 4, 4}});
    return layer;
  };
  std::vector<RgbaImage> first, second;
  for (std::uint8_t i = 0; i < 200; ++i) {
    first.push_back(solid_picture(1, 1, {i, 0, 0, 255}));
    second.push_back(solid_picture(1, 1, {0, i, 0, 255}));
  }
  for (const auto* pictures : {&first, &second}) {
    const RenderLayer layer = shown(*pictures);
    const auto drawn = draw_frame(std::span(&layer, 1), kSize);
    ASSERT_TRUE(drawn.result) << drawn.result.error();
    EXPECT_EQ(drawn.result->pictures_left_out, 0u);
    EXPECT_LE(test_renderer().pictures.textures.size(), 256u);
  }
  first.clear();
  second.clear();
  const RenderLayer empty;
  ASSERT_TRUE(draw_frame(std::span(&empty, 1), kSize).result);
  EXPECT_TRUE(test_renderer().pictures.textures.empty());
  EXPECT_EQ(test_renderer().pictures.bytes, 0u);
}

TEST(RenderFrame, RefusesPicturesLargerThanTheDeviceTextures) {
  const std::uint32_t limit = max_texture_dimension(test_renderer().gpu);
  const RenderLayer layer = layer_of({primitive::Picture{solid_picture(limit + 1, 1, {}), {0, 0, 10, 10}}});
  const auto drawn = draw_frame(std::span(&layer, 1), kSize);
  ASSERT_FALSE(drawn.result);
  EXPECT_EQ(drawn.result.error(), render_error(RenderErrorKind::ImageTooLarge));
}

TEST(RenderFrame, AtlasOverflowResetsThenDoublesUpToTheLimit) {
  const auto ok = std::expected<void, RenderError>{};
  const auto full = std::expected<void, RenderError>(std::unexpected(render_error(RenderErrorKind::AtlasFull)));
  const auto other = std::expected<void, RenderError>(std::unexpected(render_error(RenderErrorKind::FrameTooLarge)));
  struct Case {
    const char* name;
    const std::expected<void, RenderError>& attempt;
    bool reset;
    std::uint32_t row_top, size, max;
    AfterAttempt next;
  };
  const Case cases[] = {
      {"drawn", ok, false, 1500, 2048, 8192, AfterAttempt::Submit},
      {"drawn after a reset, rows at half", ok, true, 1024, 2048, 8192, AfterAttempt::Submit},
      {"drawn after a reset, rows past half", ok, true, 1025, 2048, 8192, AfterAttempt::EnlargeAtlas},
      {"rows past half at the limit", ok, true, 5000, 8192, 8192, AfterAttempt::Submit},
      {"first overflow", full, false, 0, 2048, 8192, AfterAttempt::ResetAtlas},
      {"overflow after a reset", full, true, 0, 2048, 8192, AfterAttempt::EnlargeAtlas},
      {"overflow up to the limit", full, true, 0, 4096, 8192, AfterAttempt::EnlargeAtlas},
      {"overflow at the limit", full, true, 0, 8192, 8192, AfterAttempt::Fail},
      {"overflow on a small device", full, true, 0, 2048, 4000, AfterAttempt::Fail},
      {"any other failure", other, false, 0, 2048, 8192, AfterAttempt::Fail},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(after_attempt(c.attempt, c.reset, c.row_top, c.size, c.max), c.next) << c.name;
  }
}

}  // namespace render_frame_test
}  // namespace
}  // namespace draw
