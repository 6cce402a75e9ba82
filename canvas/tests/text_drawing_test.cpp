// Laid-out paragraphs drawn through the renderer: line boxes, baselines, each cluster's box (blue for
// left-to-right text, orange for right-to-left), inline boxes (green), a selection (yellow) and a caret
// (red) as rectangles, and the text itself as a text primitive of the layout's glyph source, so that
// the glyphs show in these images once the renderer draws text.
#include <gtest/gtest.h>

#include "canvas/canvas.hpp"
#include "canvas/layout/tests/layout_fixture.hpp"
#include "draw/render/tests/test_renderer.hpp"

namespace {
namespace text_drawing_test {

using canvas::testing::font;
using canvas::testing::plain;
using canvas::testing::runs;

constexpr float kWidth = 150;
constexpr float kScale = 2;
constexpr std::size_t kAllowedPixels = 12;

draw::Rectangle rect(double x0, double y0, double x1, double y1) {
  return {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1)};
}

struct Scene {
  canvas::FormattedText text;
  std::vector<canvas::InlineBox> boxes;
  std::uint64_t selection_start = 0;
  std::uint64_t selection_end = 0;
  std::uint64_t caret = 0;
};

draw::RenderLayer draw_paragraph(const canvas::TextLayout& layout, const Scene& scene) {
  draw::RenderLayer layer;
  layer.scale = kScale;
  layer.translation = {4, 4};
  auto& out = layer.primitives;
  const draw::LinearRgba shades[] = {{0.92f, 0.92f, 0.92f, 1}, {0.85f, 0.9f, 0.97f, 1}};
  for (std::size_t l = 0; l < layout.lines.size(); ++l) {
    const auto& line = layout.lines[l];
    out.push_back(draw::primitive::Rect{rect(0, line.top, kWidth, line.top + line.height), shades[l % 2]});
  }
  for (const auto& range : canvas::range_rectangles(layout, scene.selection_start, scene.selection_end)) {
    out.push_back(draw::primitive::Rect{rect(range.x0, range.y0, range.x1, range.y1), {1.0f, 0.85f, 0.2f, 1}});
  }
  // Each cluster as tall as its run's size, raised or lowered by its run's shift.
  const auto& shaped = layout.layout->shaped();
  const auto& styles = layout.layout->styles();
  for (std::size_t l = 0; l < shaped.lines().size(); ++l) {
    const auto& line = shaped.lines()[l];
    for (const auto& segment : line.pieces) {
      const auto& run = shaped.shaped().runs[segment.run];
      if (run.font == nullptr) continue;  // inline boxes and hard breaks
      const draw::LinearRgba colour =
          (run.level & 1) != 0 ? draw::LinearRgba{0.9f, 0.45f, 0.1f, 1} : draw::LinearRgba{0.15f, 0.3f, 0.8f, 1};
      const float baseline = line.baseline - styles[segment.run].brush.shift;
      float x = segment.x;
      std::uint32_t glyph = segment.first_glyph;
      for (std::uint32_t c = segment.first_cluster; c < segment.first_cluster + segment.cluster_count; ++c) {
        float advance = 0;
        for (std::uint32_t g = 0; g < run.clusters[c].glyph_count; ++g) advance += run.advances[glyph++];
        out.push_back(
            draw::primitive::Rect{rect(x + 0.4, baseline - run.size * 0.7, x + advance - 0.4, baseline), colour});
        x += advance;
      }
    }
  }
  for (const auto& placed : layout.boxes) {
    const auto& box = scene.boxes[placed.box_index];
    const auto& line = layout.lines[placed.line];
    out.push_back(draw::primitive::Rect{
        rect(placed.x, line.baseline - box.ascent, placed.x + box.width, line.baseline + box.descent),
        {0.1f, 0.6f, 0.2f, 1}});
  }
  for (const auto& line : layout.lines) {
    out.push_back(
        draw::primitive::Rect{rect(0, line.baseline - 0.25, kWidth, line.baseline + 0.25), {0.3f, 0.3f, 0.3f, 1}});
  }
  const auto caret = canvas::text_layout_caret(layout, scene.caret, false, 1);
  out.push_back(draw::primitive::Rect{rect(caret.x0, caret.y0, caret.x1, caret.y1), {0.85f, 0.05f, 0.05f, 1}});
  out.push_back(draw::primitive::Text{layout.layout, {0, 0}, {0, 0, 0, 1}, std::nullopt});
  return layer;
}

TEST(TextDrawing, AParagraphOfEachKind) {
  onestore::Format super = font("Calibri", 12);
  super.superscript = true;
  onestore::Format sub = font("Calibri", 12);
  sub.subscript = true;
  onestore::Format centred = font("Times New Roman", 12);
  centred.alignment = 1;
  onestore::Format link = font("Arial", 11);
  link.hyperlink = true;
  const struct {
    const char* name;
    Scene scene;
  } cases[] = {
      {"wrapped",
       {plain("A paragraph of Calibri text that wraps over a few lines at the width.", font("Calibri", 11)),
        {},
        12,
        40,
        30}},
      {"sizes",
       {runs({{"Small ", font("Calibri", 8)},
              {"Large ", font("Calibri", 20)},
              {"x", font("Calibri", 12)},
              {"2", super},
              {" H", font("Calibri", 12)},
              {"2", sub},
              {"O mono", font("Courier New", 10)}}),
        {},
        6,
        12,
        19}},
      {"right_to_left", {plain("שלום עולם, זוהי פסקה בעברית שנשברת לשורות", font("Arial", 12)), {}, 0, 19, 9}},
      {"mixed", {plain("English then עברית 123 and عربي back to English", font("Calibri", 12)), {}, 8, 30, 13}},
      {"inline_box",
       {plain("Text with a \xEF\xBF\xBC box inside a line", font("Calibri", 11)), {{12, 24, 18, 6}}, 0, 0, 15}},
      {"centred_link", {runs({{"Centred Tinos text and ", centred}, {"a link in Arimo", link}}), {}, 23, 38, 0}},
  };
  for (const auto& c : cases) {
    auto layout = canvas::lay_out_text(canvas::testing::shared_fonts(), c.scene.text, c.scene.boxes, kWidth);
    ASSERT_TRUE(layout) << c.name;
    const float height = layout->lines.back().top + layout->lines.back().height;
    const draw::TargetSize size{static_cast<std::uint32_t>((kWidth + 4) * kScale),
                                static_cast<std::uint32_t>((height + 4) * kScale + 8)};
    const std::vector<draw::RenderLayer> layers = {draw_paragraph(*layout, c.scene)};
    const auto drawn = draw::testing::draw_frame(layers, size);
    ASSERT_TRUE(drawn.result) << c.name;
    EXPECT_TRUE(
        draw::testing::matches_reference(std::string("text_") + c.name, drawn.image, kAllowedPixels, "../canvas"))
        << c.name;
  }
}

}  // namespace text_drawing_test
}  // namespace
