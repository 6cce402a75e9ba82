// Laid-out outlines drawn through the renderer: paragraph highlights (one clipped to its table cell),
// highlighted runs, table grids (light and dark themes), list markers, note-tag pictures of paragraphs,
// tables and pictures in their shared column, picture and attached-file boxes, and each paragraph's
// line boxes, so that the geometry shows while the text shows only once the renderer draws glyphs.
#include <gtest/gtest.h>

#include "canvas/canvas.hpp"
#include "canvas/document/tests/fixture.hpp"
#include "canvas/layout/tests/layout_fixture.hpp"
#include "draw/render/tests/test_renderer.hpp"

namespace {
namespace outline_drawing_test {

using namespace canvas;
using namespace canvas::testing;

constexpr float kWidth = 260;
constexpr float kScale = 2;
constexpr float kMargin = 40;  // room left of the outline for markers and tags
constexpr std::size_t kAllowedPixels = 12;

std::string tag_svg(const TagIcon& tag) {
  const std::string body = tag.ticked ? R"x(<path d="M2 2H14V14H2Z" fill="#2f7d32"/><path d="M4 8L7 11L12 4" fill="none" stroke="#ffffff" stroke-width="2"/>)x"
                           : tag.shape == 13 ? R"x(<path d="M8 1L10 6H15L11 9L13 15L8 11L3 15L5 9L1 6H6Z" fill="#e6a700"/>)x"
                                             : R"x(<path d="M2 2H14V14H2Z" fill="none" stroke="#555555" stroke-width="1.5"/>)x";
  return R"x(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)x" + body + "</svg>";
}

struct Theme {
  draw::LinearRgba page;
  draw::LinearRgba text;
  draw::LinearRgba line_box;
  GridTransform grid;
};

draw::RenderLayer draw_outline(const OutlineLayout& layout, const Theme& theme) {
  draw::RenderLayer layer;
  layer.scale = kScale;
  auto& out = layer.primitives;
  const draw::Point origin{kMargin, 6};
  out.push_back(draw::primitive::Rect{{0, 0, kWidth + kMargin + 10, layout.height + 12}, theme.page});
  for (const ParagraphLayout& p : layout.paragraphs) {
    for (const TextLine& line : p.text_layout.lines) {
      out.push_back(draw::primitive::Rect{{origin.x + p.x, origin.y + p.y + line.top,
                                           origin.x + p.x + text_width(p.text_layout),
                                           origin.y + p.y + line.top + line.height},
                                          theme.line_box});
    }
  }
  draw_outline_highlights(layout, out, origin, 0, layout.height, theme.page, {1, 0.9f, 0.1f, 1});
  draw_table_grid(layout, out, origin, theme.grid);
  for (const ObjectLayout& object : layout.objects) {
    out.push_back(draw::primitive::Box{draw::primitive::BoxStyle::Outline, 1,
                                       {origin.x + object.box.left, origin.y + object.box.top,
                                        origin.x + object.box.right, origin.y + object.box.bottom},
                                       2, 2, {0.2f, 0.45f, 0.85f, 1}});
  }
  const float shift = tag_column_shift(layout);
  for (const ParagraphLayout& p : layout.paragraphs) {
    for (const ListMarker& marker : p.markers) {
      out.push_back(draw::primitive::Rect{{origin.x + marker.x, origin.y + p.y + marker.y,
                                           origin.x + marker.x + marker.width,
                                           origin.y + p.y + marker.y + last_line_bottom(marker.layout)},
                                          theme.line_box});
      out.push_back(draw::primitive::Text{marker.layout.layout, {origin.x + marker.x, origin.y + p.y + marker.y},
                                          theme.text, std::nullopt});
    }
    for (const TagIcon& tag : p.tags) draw_tag_picture(tag, out, {origin.x, origin.y + p.y}, shift, tag_svg);
    out.push_back(draw::primitive::Text{p.text_layout.layout, {origin.x + p.x, origin.y + p.y}, theme.text,
                                        std::nullopt});
  }
  draw_object_tags(layout, out, origin, tag_svg);
  return layer;
}

TEST(OutlineDrawing, HighlightsGridsAndTags) {
  Ids ids;
  Definitions definitions;
  onestore::kind::TagDefinition box_tag;
  box_tag.shape = 1;
  const ExGuid box = ids.next();
  definitions[box] = {box_tag, {}};
  onestore::kind::TagDefinition star_tag;
  star_tag.shape = 13;
  const ExGuid star = ids.next();
  definitions[star] = {star_tag, {}};
  onestore::kind::List numbers;
  numbers.format = std::string("\xEF\xBF\xBD") + std::string(1, '\0') + ".";
  const ExGuid list = ids.next();
  definitions[list] = {numbers, {}};
  const auto tag = [](ExGuid definition, std::uint16_t status) {
    onestore::Tag t;
    t.definition = definition;
    t.status = status;
    return t;
  };

  std::vector<PageParagraph> paragraphs;
  PageParagraph first = text_paragraph(ids, "A highlighted paragraph with two tags beside it");
  first.format.highlight = 0x80FFFF;
  first.tags = {tag(box, 1), tag(star, 0)};
  paragraphs.push_back(std::move(first));
  onestore::Format marked;
  marked.highlight = 0x00FF00;
  paragraphs.push_back(text_paragraph(ids, pieces({{"Some ", {}}, {"marked", marked}, {" words", {}}})));
  for (const char* text : {"First item", "Second item"}) {
    PageParagraph item = text_paragraph(ids, text, 2);
    item.lists = {list};
    paragraphs.push_back(std::move(item));
  }
  PageParagraph highlighted_cell = text_paragraph(ids, "highlighted cell");
  highlighted_cell.format.highlight = 0xFFC0C0;
  PageParagraph table = table_paragraph(
      ids, {{one(text_paragraph(ids, "a")), one(std::move(highlighted_cell))},
            {one(text_paragraph(ids, "c")), one(text_paragraph(ids, "a cell of two lines, wrapped at its width"))}},
      90);
  table.tags = {tag(star, 2)};
  paragraphs.push_back(std::move(table));
  PageParagraph picture = picture_paragraph(ids, 60, 30, std::nullopt);
  std::get<onestore::Image>(picture.content).tags = {tag(box, 0)};
  paragraphs.push_back(std::move(picture));
  onestore::Outline outline;
  outline.paragraphs = std::move(paragraphs);
  outline.indents = {0, 0, 27};

  const LayoutContext context{shared_fonts(), nullptr};
  auto layout = lay_out_outline(outline, context, definitions, kWidth);
  ASSERT_TRUE(layout) << layout_error_name(layout.error());
  const struct {
    const char* name;
    Theme theme;
  } themes[] = {
      {"light", {{1, 1, 1, 1}, {0, 0, 0, 1}, {0.93f, 0.93f, 0.93f, 1}, {}}},
      {"dark",
       {{0.02f, 0.02f, 0.03f, 1}, {0.85f, 0.85f, 0.85f, 1}, {0.06f, 0.06f, 0.07f, 1}, {{0.5f, 0.5f, 0.5f}, {0, 0, 0}}}},
  };
  for (const auto& t : themes) {
    const draw::TargetSize size{static_cast<std::uint32_t>((kWidth + kMargin + 10) * kScale),
                                static_cast<std::uint32_t>((layout->height + 12) * kScale)};
    const std::vector<draw::RenderLayer> layers = {draw_outline(*layout, t.theme)};
    const auto drawn = draw::testing::draw_frame(layers, size);
    ASSERT_TRUE(drawn.result) << t.name;
    EXPECT_TRUE(draw::testing::matches_reference(std::string("outline_") + t.name, drawn.image, kAllowedPixels,
                                                 "../canvas"))
        << t.name;
  }
}

}  // namespace outline_drawing_test
}  // namespace
