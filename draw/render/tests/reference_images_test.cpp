// Reference images of frames drawn through the whole GPU path, one scene of primitives each. Pixels
// whose coverage is an exact tie may round either way, so a few may differ.
#include <gtest/gtest.h>

#include <numbers>

#include "draw/render/tests/test_renderer.hpp"

namespace draw {
namespace {
namespace reference_images_test {

using primitive::BoxStyle;
using testing::draw_frame;
using testing::solid_picture;

constexpr TargetSize kSize{128, 96};
constexpr std::size_t kAllowedPixels = 12;

constexpr LinearRgba kBlue{0.05f, 0.2f, 0.7f, 1};
constexpr LinearRgba kRed{0.8f, 0.05f, 0.05f, 1};
constexpr LinearRgba kGreen{0.05f, 0.45f, 0.1f, 1};
constexpr LinearRgba kYellow{1.0f, 0.85f, 0.05f, 1};
constexpr LinearRgba kGrey{0.3f, 0.3f, 0.3f, 1};
constexpr LinearRgba kWhite{1, 1, 1, 1};

RenderLayer layer_of(std::vector<RenderPrimitive> primitives, float scale = 1, Point translation = {}) {
  RenderLayer layer;
  layer.primitives = std::move(primitives);
  layer.scale = scale;
  layer.translation = translation;
  return layer;
}

::testing::AssertionResult drawn_like(const std::string& name, const std::vector<RenderLayer>& layers,
                                      TargetSize size = kSize) {
  const auto drawn = draw_frame(layers, size);
  if (!drawn.result) return ::testing::AssertionFailure() << "the frame failed: " << drawn.result.error();
  return testing::matches_reference(name, drawn.image, kAllowedPixels, "render");
}

TEST(RenderedFrame, Boxes) {
  // Top row: equal radii, unequal radii (elliptical corners), radii (0, 5) drawn square. Bottom row: a
  // rounded outline, a dashed one, a gradient from red to yellow.
  EXPECT_TRUE(drawn_like("boxes", {layer_of({
                                      primitive::Box{BoxStyle::Fill, 0, {6, 6, 40, 42}, 8, 8, kBlue},
                                      primitive::Box{BoxStyle::Fill, 0, {46, 6, 82, 42}, 14, 5, kBlue},
                                      primitive::Box{BoxStyle::Fill, 0, {88, 6, 122, 42}, 0, 5, kBlue},
                                      primitive::Box{BoxStyle::Outline, 3, {6, 52, 40, 90}, 8, 8, kGreen},
                                      primitive::Box{BoxStyle::DashedOutline, 2, {46, 52, 82, 90}, 6, 6, kRed},
                                      primitive::Gradient{kRed, kYellow, {88, 52, 122, 90}, 6, 6},
                                  })}));
}

TEST(RenderedFrame, BoxesAtTwiceTheScale) {
  // The same layer units at scale 2, moved: radii, outline width and dashes all double; a radius past
  // the half size makes a stadium, and an outline wider than half the box fills it.
  EXPECT_TRUE(drawn_like("boxes_scaled", {layer_of({
                                             primitive::Box{BoxStyle::Fill, 0, {0, 0, 24, 10}, 50, 50, kBlue},
                                             primitive::Box{BoxStyle::DashedOutline, 1, {28, 0, 56, 18}, 3, 3, kRed},
                                             primitive::Box{BoxStyle::Outline, 9, {0, 22, 24, 40}, 2, 2, kGreen},
                                             primitive::Box{BoxStyle::Outline, 1.5f, {28, 22, 56, 40}, 6, 3, kGrey},
                                         },
                                                  2, {6, 4})}));
}

TEST(RenderedFrame, ShadowsUnderCards) {
  // A soft shadow with rounded corners under a white card, a sharp-cornered one, and a solid rectangle.
  EXPECT_TRUE(drawn_like("shadows", {layer_of({
                                        primitive::Rect{{0, 0, 128, 96}, {0.85f, 0.87f, 0.9f, 1}},
                                        primitive::Shadow{{14, 18, 58, 70}, {0, 0, 0, 0.5f}, 8, 10},
                                        primitive::Box{BoxStyle::Fill, 0, {12, 14, 56, 66}, 8, 8, kWhite},
                                        primitive::Shadow{{74, 18, 114, 58}, {0, 0, 0, 0.6f}, 0, 4},
                                        primitive::Rect{{72, 14, 112, 54}, kWhite},
                                        primitive::Rect{{72, 66, 112, 84}, kBlue},
                                    })}));
}

TEST(RenderedFrame, Segments) {
  // Round and square ends, a dot and a square of zero length, a taper from 12 to 3, a taper of equal
  // widths (a round line), a hairline, and a highlighter stroke darkening a blue bar and white paper.
  EXPECT_TRUE(drawn_like("segments", {layer_of({
                                         primitive::Line{{10, 10}, {50, 20}, 6, kGrey, true},
                                         primitive::Line{{10, 26}, {50, 36}, 6, kGrey, false},
                                         primitive::Line{{64, 16}, {64, 16}, 10, kRed, true},
                                         primitive::Line{{84, 16}, {84, 16}, 10, kRed, false},
                                         primitive::Taper{{10, 52}, {56, 70}, 12, 3, kGreen, false},
                                         primitive::Taper{{70, 40}, {118, 30}, 6, 6, kGreen, false},
                                         primitive::Line{{70, 50}, {118, 56}, 0.2f, kGrey, true},
                                         primitive::Rect{{70, 66, 120, 74}, kBlue},
                                         primitive::Highlight{kYellow, {66, 70}, {122, 84}, 10},
                                     })}));
}

TEST(RenderedFrame, ClipsAndScissors) {
  // A rounded clip cuts a gradient and a line that reach past it; a scissored layer draws only its left
  // half, cut at a fractional edge rounded outwards.
  RenderLayer clipped = layer_of({
      primitive::Gradient{kBlue, kGreen, {0, 0, 128, 96}, 0, 0},
      primitive::Line{{0, 90}, {128, 0}, 8, kYellow, true},
  });
  clipped.clip = RoundedClip{16, 8, 112, 70, 20};
  RenderLayer scissored = layer_of({primitive::Rect{{0, 76, 128, 90}, kRed}});
  scissored.scissor = Rectangle{0, 0, 63.5f, 96};
  EXPECT_TRUE(drawn_like("clips_and_scissors", {clipped, scissored}));
}

TEST(RenderedFrame, OffscreenGroupFaded) {
  // Two overlapping opaque boxes faded together over a grey band: where they overlap the group shows
  // the upper box at half opacity, not both.
  RenderLayer group = layer_of({
      primitive::Rect{{10, 10, 60, 50}, kRed},
      primitive::Box{BoxStyle::Fill, 0, {35, 25, 95, 70}, 10, 10, kBlue},
  });
  group.group = LayerGroup{64, 48, 0.5f, 0};
  EXPECT_TRUE(drawn_like("group_faded", {layer_of({primitive::Rect{{0, 40, 128, 56}, kGrey}}), group}));
}

TEST(RenderedFrame, OffscreenGroupFlipped) {
  // A card turned about the horizontal line through the target's middle: its upper half comes nearer
  // and wider, its lower half recedes and narrows, and both are foreshortened.
  RenderLayer group = layer_of({
      primitive::Box{BoxStyle::Fill, 0, {24, 12, 104, 84}, 10, 10, kBlue},
      primitive::Line{{34, 24}, {94, 72}, 6, kYellow, true},
      primitive::Line{{34, 72}, {94, 24}, 6, kWhite, false},
  });
  group.group = LayerGroup{64, 48, 1, 0.7f};
  EXPECT_TRUE(drawn_like("group_flipped", {group}));
}

TEST(RenderedFrame, PicturesPastTheBudgetShowTheirPlaceholderFrames) {
  // 257 distinct pictures in a grid of 8-pixel cells: the first 256 drawn, the last left as its frame.
  std::vector<RgbaImage> pictures;
  RenderLayer layer;
  for (std::uint32_t i = 0; i < 257; ++i) {
    pictures.push_back(solid_picture(
        2, 2, {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 7), 255}));
    const float x = static_cast<float>(i % 20) * 8, y = static_cast<float>(i / 20) * 8;
    layer.primitives.push_back(primitive::Picture{pictures.back(), {x, y, x + 7, y + 7}});
  }
  // One more, large and repeated: already counted, so it still shows.
  layer.primitives.push_back(primitive::Picture{pictures[3], {116, 106, 156, 118}});
  EXPECT_TRUE(drawn_like("picture_budget", {layer}, {160, 120}));
}

}  // namespace reference_images_test
}  // namespace
}  // namespace draw
