#include "ui/paint/batches.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/text/text_context.hpp"

namespace ui {
namespace {
namespace batches_test {

namespace primitive = draw::primitive;

command::Box box(Rect rect, Rgba fill, float radius = 0) { return {rect, fill, radius, false, {}, false, {}}; }

const PrimitiveBatch& primitives_of(const RenderBatch& batch) { return std::get<PrimitiveBatch>(batch); }

TEST(Batches, StateAloneMakesNoBatch) {
  const std::vector<DrawCommand> list{command::Scissor{Rect{0, 0, 1, 1}}, command::Clip{},
                                      command::Transform{NodeTransform{}}, command::Scissor{}};
  EXPECT_TRUE(display_list_batches(list, 1, {}).empty());
}

TEST(Batches, EachScissorStartsABatch) {
  const std::vector<DrawCommand> list{command::Scissor{Rect{0, 0, 10, 10}}, box({0, 0, 5, 5}, {1, 0, 0, 1}),
                                      command::Scissor{Rect{0, 0, 20, 20}}, box({0, 0, 5, 5}, {0, 1, 0, 1})};
  const std::vector<RenderBatch> batches = display_list_batches(list, 1, {});
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(primitives_of(batches[0]).scissor, (Rect{0, 0, 10, 10}));
  EXPECT_EQ(primitives_of(batches[1]).scissor, (Rect{0, 0, 20, 20}));
  EXPECT_EQ(primitives_of(batches[1]).primitives.size(), 1u);
}

TEST(Batches, BoxesBecomeRectsBoxesAndGradients) {
  const Rect r{1, 2, 3, 4};
  const Rgba red{1, 0, 0, 1}, clear{1, 0, 0, 0}, blue{0, 0, 1, 1};
  struct Case {
    const char* name;
    command::Box box;
    std::vector<draw::RenderPrimitive> expected;
  };
  const Case cases[] = {
      {"square fill", box(r, red), {primitive::Rect{r, red}}},
      {"rounded fill", box(r, red, 4), {primitive::Box{primitive::BoxStyle::Fill, 0, r, 4, 4, red}}},
      {"nothing to fill", box(r, clear, 4), {}},
      // A border is one device pixel wide: half a point at scale 2.
      {"border only",
       {r, clear, 4, false, {}, true, blue},
       {primitive::Box{primitive::BoxStyle::Outline, 0.5f, r, 4, 4, blue}}},
      {"transparent border", {r, red, 0, false, {}, true, clear}, {primitive::Rect{r, red}}},
      {"gradient of a transparent fill", {r, clear, 2, true, blue, false, {}}, {primitive::Gradient{clear, blue, r, 2, 2}}},
  };
  for (const Case& c : cases) {
    const std::vector<DrawCommand> list{c.box};
    const std::vector<RenderBatch> batches = display_list_batches(list, 2, {});
    if (c.expected.empty()) {
      EXPECT_TRUE(batches.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(batches.size(), 1u) << c.name;
    const auto& got = primitives_of(batches[0]).primitives;
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i].index(), c.expected[i].index()) << c.name;
      std::visit(
          [&](const auto& want) {
            using T = std::decay_t<decltype(want)>;
            const T& have = std::get<T>(got[i]);
            if constexpr (std::is_same_v<T, primitive::Rect>) {
              EXPECT_EQ(have.rect, want.rect) << c.name;
              EXPECT_EQ(have.colour, want.colour) << c.name;
            } else if constexpr (std::is_same_v<T, primitive::Box>) {
              EXPECT_EQ(have.style, want.style) << c.name;
              EXPECT_EQ(have.width, want.width) << c.name;
              EXPECT_EQ(have.rect, want.rect) << c.name;
              EXPECT_EQ(have.rx, want.rx) << c.name;
              EXPECT_EQ(have.ry, want.ry) << c.name;
              EXPECT_EQ(have.colour, want.colour) << c.name;
            } else if constexpr (std::is_same_v<T, primitive::Gradient>) {
              EXPECT_EQ(have.top_colour, want.top_colour) << c.name;
              EXPECT_EQ(have.bottom_colour, want.bottom_colour) << c.name;
              EXPECT_EQ(have.rect, want.rect) << c.name;
              EXPECT_EQ(have.rx, want.rx) << c.name;
            } else {
              ADD_FAILURE() << c.name;
            }
          },
          c.expected[i]);
    }
  }
}

TEST(Batches, DrawablesCarryTheirFields) {
  TextContext text = new_text_context();
  const ShapedTextHandle shaped = ui_shape_text(text, "Save", false, false, std::nullopt, 1, 13);
  auto image = draw::rgba_image_buffer(1, 1, {0, 0, 0, 255});
  ASSERT_TRUE(image);
  const Rgba colour{0.5f, 0.25f, 1, 1};
  const draw::IconPalette palette{draw::LinearRgb{1, 0, 0}, std::nullopt, draw::LinearRgb{0, 0, 1}};
  const std::vector<DrawCommand> list{
      command::Line{{1, 2}, {3, 4}, colour},
      command::Image{{0, 0, 16, 16}, *image},
      command::Path{{5, 6}, colour, {0, 0, 0, 1}, PathMode::Blurred, 3, "M0 0H1V1H0Z"},
      command::Shadow{4, 12, {0, 4, 10, 14}, colour},
      command::Icon{{7, 8}, colour, "<svg/>"},
      command::Text{{9, 10}, {9, 10, 50, 30}, colour, shaped},
  };
  const std::vector<RenderBatch> batches = display_list_batches(list, 1, palette);
  ASSERT_EQ(batches.size(), 1u);
  const auto& p = primitives_of(batches[0]).primitives;
  ASSERT_EQ(p.size(), 6u);
  const auto& line = std::get<primitive::Line>(p[0]);
  EXPECT_EQ(line.a, (draw::Point{1, 2}));
  EXPECT_EQ(line.width, 1);
  EXPECT_FALSE(line.round_ends);
  EXPECT_EQ(std::get<primitive::Picture>(p[1]).picture, *image);
  const auto& path = std::get<primitive::Path>(p[2]);
  EXPECT_EQ(path.style, primitive::PathStyle::Glow);
  EXPECT_EQ(path.width, 3);
  EXPECT_EQ(path.data, "M0 0H1V1H0Z");
  EXPECT_EQ(path.origin, (draw::Point{5, 6}));
  EXPECT_EQ(path.bottom_colour, (Rgba{0, 0, 0, 1}));
  const auto& shadow = std::get<primitive::Shadow>(p[3]);
  EXPECT_EQ(shadow.radius, 4);
  EXPECT_EQ(shadow.blur, 12);
  const auto& icon = std::get<primitive::Icon>(p[4]);
  EXPECT_EQ(icon.palette, palette);
  EXPECT_EQ(icon.layers, std::vector<std::string>{"<svg/>"});
  EXPECT_EQ(icon.size, 16);
  const auto& glyphs = std::get<primitive::Text>(p[5]);
  EXPECT_EQ(glyphs.source.get(), shaped.get());
  EXPECT_EQ(glyphs.origin, (draw::Point{9, 10}));
  EXPECT_EQ(glyphs.bounds, (Rect{9, 10, 50, 30}));
}

TEST(Batches, SurfaceSplitsABatchKeepingItsState) {
  const std::vector<DrawCommand> list{command::Scissor{Rect{0, 0, 50, 50}},
                                      command::Clip{RoundedRect{{0, 0, 50, 50}, 6}},
                                      box({0, 0, 5, 5}, {1, 0, 0, 1}),
                                      command::Surface{42, {10, 10, 40, 40}},
                                      box({0, 0, 5, 5}, {0, 1, 0, 1})};
  const std::vector<RenderBatch> batches = display_list_batches(list, 1, {});
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(std::get<Placeholder>(batches[1]), (Placeholder{{10, 10, 40, 40}, 42}));
  for (const std::size_t i : {0u, 2u}) {
    EXPECT_EQ(primitives_of(batches[i]).scissor, (Rect{0, 0, 50, 50}));
    EXPECT_EQ(primitives_of(batches[i]).clip, (RoundedRect{{0, 0, 50, 50}, 6}));
  }
}

// Layers at scale 2: each case names the batch's state and the layer's expected fields.
TEST(BatchToLayer, AtScaleTwo) {
  struct Case {
    const char* name;
    std::optional<NodeTransform> transform;
    std::optional<Rect> scissor;
    std::optional<RoundedRect> clip;
    draw::Point translation;
    float scale;
    std::optional<Rect> layer_scissor;
    std::optional<draw::RoundedClip> layer_clip;
    std::optional<draw::LayerGroup> group;
  };
  const Case cases[] = {
      {"plain", std::nullopt, Rect{10, 20, 30, 40}, RoundedRect{{10, 20, 30, 40}, 3}, {0, 0}, 2,
       Rect{20, 40, 60, 80}, draw::RoundedClip{20, 40, 60, 80, 6}, std::nullopt},
      {"shrunk about (100, 50)", NodeTransform{100, 50, 0.5f, 0.2f, 0.25f}, Rect{100, 50, 200, 150},
       RoundedRect{{100, 50, 200, 150}, 6}, {100, 50}, 1, Rect{200, 100, 300, 200},
       draw::RoundedClip{200, 100, 300, 200, 6}, draw::LayerGroup{200, 100, 0.25f, 0.2f}},
      {"open layer", NodeTransform{10, 10, 1, 0, 1}, std::nullopt, std::nullopt, {0, 0}, 2, std::nullopt,
       std::nullopt, draw::LayerGroup{20, 20, 1, 0}},
  };
  for (const Case& c : cases) {
    PrimitiveBatch batch;
    batch.primitives.push_back(primitive::Rect{{100, 50, 200, 50}, {1, 1, 1, 1}});
    batch.transform = c.transform;
    batch.scissor = c.scissor;
    batch.clip = c.clip;
    const draw::RenderLayer layer = ui_batch_to_layer(batch, 2);
    EXPECT_EQ(layer.translation, c.translation) << c.name;
    EXPECT_EQ(layer.scale, c.scale) << c.name;
    EXPECT_EQ(layer.scissor, c.layer_scissor) << c.name;
    EXPECT_EQ(layer.clip, c.layer_clip) << c.name;
    EXPECT_EQ(layer.group, c.group) << c.name;
    EXPECT_EQ(layer.background, std::nullopt) << c.name;
    EXPECT_EQ(layer.primitives.size(), 1u) << c.name;
  }
  // The primitives land where the transform puts them: (100, 50) stays, (200, 50) comes half-way.
  PrimitiveBatch shrunk;
  shrunk.transform = NodeTransform{100, 50, 0.5f, 0, 1};
  const draw::RenderLayer layer = ui_batch_to_layer(std::move(shrunk), 2);
  EXPECT_EQ(draw::layer_point_to_pixels(layer, {100, 50}), (draw::Point{200, 100}));
  EXPECT_EQ(draw::layer_point_to_pixels(layer, {200, 50}), (draw::Point{300, 100}));
}

}  // namespace batches_test
}  // namespace
}  // namespace ui
