#include "draw/model/frame.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <type_traits>

namespace draw {
namespace {
namespace frame_test {

// Readers dispatch on the variant index (the PDF writer's table numbers them): the order is fixed.
static_assert(std::is_same_v<std::variant_alternative_t<0, RenderPrimitive>, primitive::Text>);
static_assert(std::is_same_v<std::variant_alternative_t<1, RenderPrimitive>, primitive::Icon>);
static_assert(std::is_same_v<std::variant_alternative_t<2, RenderPrimitive>, primitive::Path>);
static_assert(std::is_same_v<std::variant_alternative_t<3, RenderPrimitive>, primitive::Rect>);
static_assert(std::is_same_v<std::variant_alternative_t<4, RenderPrimitive>, primitive::Box>);
static_assert(std::is_same_v<std::variant_alternative_t<5, RenderPrimitive>, primitive::Gradient>);
static_assert(std::is_same_v<std::variant_alternative_t<6, RenderPrimitive>, primitive::Shadow>);
static_assert(std::is_same_v<std::variant_alternative_t<7, RenderPrimitive>, primitive::Picture>);
static_assert(std::is_same_v<std::variant_alternative_t<8, RenderPrimitive>, primitive::Line>);
static_assert(std::is_same_v<std::variant_alternative_t<9, RenderPrimitive>, primitive::Taper>);
static_assert(std::is_same_v<std::variant_alternative_t<10, RenderPrimitive>, primitive::Highlight>);
static_assert(std::variant_size_v<RenderPrimitive> == 11);

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(ValidateLayer, ScaleTranslationAndScissorMustBeFinite) {
  struct Case {
    const char* name;
    float scale;
    Point translation;
    std::optional<Rectangle> scissor;
    bool ok;
  };
  for (const Case& c : {
           Case{"plain", 1, {0, 0}, std::nullopt, true},
           Case{"scaled and moved", 2.5f, {-100, 3e9f}, Rectangle{-5, -5, 1e9f, 0}, true},
           // An inverted or off-target scissor is not the layer's fault: it just draws nothing.
           Case{"inverted scissor", 1, {0, 0}, Rectangle{10, 10, 0, 0}, true},
           Case{"zero scale", 0, {0, 0}, std::nullopt, false},
           Case{"negative scale", -1, {0, 0}, std::nullopt, false},
           Case{"NaN scale", kNaN, {0, 0}, std::nullopt, false},
           Case{"infinite scale", kInf, {0, 0}, std::nullopt, false},
           Case{"NaN translation", 1, {0, kNaN}, std::nullopt, false},
           Case{"infinite translation", 1, {-kInf, 0}, std::nullopt, false},
           Case{"NaN scissor", 1, {0, 0}, Rectangle{0, 0, kNaN, 1}, false},
           Case{"infinite scissor", 1, {0, 0}, Rectangle{0, 0, 10, kInf}, false},
       }) {
    RenderLayer layer;
    layer.scale = c.scale;
    layer.translation = c.translation;
    layer.scissor = c.scissor;
    auto valid = validate_layer(layer);
    EXPECT_EQ(valid.has_value(), c.ok) << c.name;
    if (!valid) {
      EXPECT_EQ(valid.error(), render_error(RenderErrorKind::InvalidLayer)) << c.name;
    }
  }
}

TEST(LayerDrawsOffscreen, OnlyWhenItFadesOrFlips) {
  struct Case {
    std::optional<LayerGroup> group;
    bool offscreen;
  };
  for (const Case& c : {Case{std::nullopt, false}, Case{LayerGroup{5, 5, 1, 0}, false},
                        Case{LayerGroup{0, 0, 0.5f, 0}, true}, Case{LayerGroup{0, 0, 1, 3.14f}, true},
                        Case{LayerGroup{0, 0, 1, -0.01f}, true}, Case{LayerGroup{0, 0, 0, 0}, true}}) {
    RenderLayer layer;
    layer.group = c.group;
    EXPECT_EQ(layer_draws_offscreen(layer), c.offscreen);
  }
}

TEST(LayerRectToPixels, ScalesThenTranslates) {
  RenderLayer layer;
  layer.scale = 2;
  layer.translation = {10, -4};
  EXPECT_EQ(layer_rect_to_pixels(layer, {1, 2, 3, 5}), (Rectangle{12, 0, 16, 6}));
  EXPECT_EQ(layer_point_to_pixels(layer, {-5, 0.5f}), (Point{0, -3}));
}

TEST(BlendModeOf, EachDrawKind) {
  struct Case {
    DrawKind kind;
    BlendMode blend;
  };
  for (Case c : {Case{DrawKind::Atlas, BlendMode::Alpha}, Case{DrawKind::Picture, BlendMode::Premultiplied},
                 Case{DrawKind::Group, BlendMode::Premultiplied}, Case{DrawKind::Erase, BlendMode::Erase},
                 Case{DrawKind::Highlight, BlendMode::Multiply}}) {
    EXPECT_EQ(blend_mode_of(c.kind), c.blend) << static_cast<int>(c.kind);
  }
}

}  // namespace frame_test
}  // namespace
}  // namespace draw
