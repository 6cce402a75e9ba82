#include "canvas/outline/drawing.hpp"

#include <gtest/gtest.h>

#include "canvas/outline/tests/outline_fixture.hpp"

namespace {
namespace drawing_test {

using namespace canvas;
using namespace canvas::testing;

std::string picture_of(const TagIcon& tag) { return "<svg>" + std::to_string(tag.shape) + "</svg>"; }

TEST(OutlineDrawing, AOneCellTableHasOnlyItsBorder) {
  Ids ids;
  OutlineLayout layout = laid_out(outline_of(one(table_paragraph(ids, {{one(text_paragraph(ids, "a"))}}))));
  std::vector<draw::RenderPrimitive> out;
  draw_table_grid(layout, out, {10, 20}, {});
  ASSERT_EQ(out.size(), 1u);
  const auto& box = std::get<draw::primitive::Box>(out[0]);
  const CellBox& cell = layout.tables[0].cells[0];
  EXPECT_EQ(box.rect, (draw::Rectangle{10 + cell.left - 0.375f, 20 + cell.top - 0.375f, 10 + cell.right + 0.375f,
                                       20 + cell.bottom + 0.375f}));
  EXPECT_EQ(box.rx, 3.6f);
  EXPECT_EQ(box.width, 0.75f);
  EXPECT_EQ(box.colour, draw::srgb8_to_linear(163, 163, 163));
}

TEST(OutlineDrawing, InnerLinesOfATwoByTwoTable) {
  Ids ids;
  OutlineLayout layout = laid_out(outline_of(one(table_paragraph(
      ids, {{one(text_paragraph(ids, "a")), one(text_paragraph(ids, "b"))},
            {one(text_paragraph(ids, "c")), one(text_paragraph(ids, "d"))}}))));
  std::vector<draw::RenderPrimitive> out;
  draw_table_grid(layout, out, {0, 0}, {{0, 0, 0}, {1, 1, 1}});
  // The border, then per cell a right line unless last in its row, a bottom line unless in the last row.
  ASSERT_EQ(out.size(), 5u);
  const auto& right = std::get<draw::primitive::Rect>(out[1]);
  const CellBox& first = layout.tables[0].cells[0];
  EXPECT_EQ(right.rect, (draw::Rectangle{first.right - 0.375f, first.top, first.right + 0.375f, first.bottom}));
  // S 0, O 1: every channel becomes t = 1 - the grey's mean.
  const draw::LinearRgba grey = draw::srgb8_to_linear(163, 163, 163);
  EXPECT_FLOAT_EQ(right.colour.r, 1 - (grey.r + grey.g + grey.b) / 3);
}

TEST(OutlineDrawing, TheTagColumnShift) {
  OutlineLayout layout;
  EXPECT_EQ(tag_column_shift(layout), 0.0f);
  ParagraphLayout one_tag, three_tags;
  one_tag.tags = {TagIcon{"", -36, 0, 0, 0, 1, 12, 0}};
  three_tags.tags = {TagIcon{"", -36, 0, 0, 0, 1, 12, 0}, TagIcon{"", -24, 0, 0, 0, 1, 12, 1},
                     TagIcon{"", -12, 0, 0, 0, 1, 12, 0}};
  layout.paragraphs.push_back(std::move(one_tag));
  layout.paragraphs.push_back(std::move(three_tags));
  EXPECT_EQ(tag_column_shift(layout), -24.0f);
  std::vector<draw::RenderPrimitive> out;
  for (const TagIcon& tag : layout.paragraphs[1].tags) draw_tag_picture(tag, out, {100, 0}, -24, picture_of);
  EXPECT_EQ(std::get<draw::primitive::Icon>(out[0]).position.x, 100 - 24 - 36);
  EXPECT_EQ(std::get<draw::primitive::Icon>(out[1]).colour.a, 0.45f);  // dimmed
  EXPECT_EQ(std::get<draw::primitive::Icon>(out[2]).colour.a, 1.0f);
  EXPECT_EQ(std::get<draw::primitive::Icon>(out[2]).layers, std::vector<std::string>{"<svg>1</svg>"});
}

TEST(OutlineDrawing, HighlightsAreCulledAndClippedToTheirCell) {
  Ids ids;
  onestore::Format yellow;
  yellow.highlight = 0x00FFFF;
  PageParagraph highlighted = text_paragraph(ids, "marked");
  highlighted.format = yellow;
  PageParagraph in_cell = text_paragraph(ids, "in a cell");
  in_cell.format = yellow;
  std::vector<PageParagraph> paragraphs;
  paragraphs.push_back(std::move(highlighted));
  paragraphs.push_back(table_paragraph(ids, {{one(std::move(in_cell))}}));
  OutlineLayout layout = laid_out(outline_of(std::move(paragraphs)), {}, 400);
  const draw::LinearRgba white{1, 1, 1, 1};
  std::vector<draw::RenderPrimitive> out;
  draw_outline_highlights(layout, out, {0, 0}, 0, 1000, white, {1, 1, 0, 1});
  ASSERT_EQ(out.size(), 2u);
  const auto& whole = std::get<draw::primitive::Rect>(out[0]);
  EXPECT_EQ(whole.rect.x0, 0);
  EXPECT_EQ(whole.rect.x1, layout.width);
  const auto& clipped = std::get<draw::primitive::Rect>(out[1]);
  const CellBox& cell = layout.tables[0].cells[0];
  EXPECT_EQ(clipped.rect.x0, cell.left - 2.7f);
  EXPECT_EQ(clipped.rect.x1, std::min(layout.width, cell.right + 4.62f));
  const float first_bottom = last_line_bottom(layout.paragraphs[0].text_layout);
  out.clear();
  draw_outline_highlights(layout, out, {0, 0}, first_bottom + 100, 2000, white, {});
  EXPECT_TRUE(out.empty() || std::get<draw::primitive::Rect>(out[0]).rect.y0 > first_bottom);
  out.clear();
  draw_outline_highlights(layout, out, {0, 0}, first_bottom + 50, first_bottom + 51, white, {});
  EXPECT_FALSE(out.empty());
}

TEST(OutlineDrawing, HighlightColoursFollowThePage) {
  const std::uint32_t yellow = 0x00FFFF;  // red low
  const draw::LinearRgba on_white = adapt_highlight_color(yellow, {1, 1, 1, 1});
  EXPECT_NEAR(on_white.r, 1, 1e-3);
  EXPECT_NEAR(on_white.g, 1, 1e-3);
  EXPECT_NEAR(on_white.b, 0, 1e-3);
  const draw::LinearRgba on_black = adapt_highlight_color(yellow, {0, 0, 0, 1});
  EXPECT_LT(on_black.r + on_black.g + on_black.b, 0.2f);
}

// The paragraphs the band can reach are those the per-paragraph test accepts, none left out; stacked
// paragraphs give exactly that run, cells side by side the whole list.
TEST(OutlineDrawing, TheParagraphsNearABand) {
  Ids ids;
  std::vector<PageParagraph> stacked;
  for (int i = 0; i < 40; ++i) {
    const std::string text = i % 3 == 0 ? std::string()
                             : i % 3 == 1 ? "short"
                                          : "a paragraph long enough to wrap onto a second line and then a third one";
    stacked.push_back(sized_text(ids, text, text_format(i % 5 == 0 ? 24.0f : 11.0f)));
  }
  const OutlineLayout plain = laid_out(outline_of(std::move(stacked)), {}, 200);
  const OutlineLayout table = laid_out(outline_of(one(table_paragraph(
      ids, {{one(text_paragraph(ids, "a")), one(text_paragraph(ids, "b"))},
            {one(text_paragraph(ids, "c")), one(text_paragraph(ids, "d"))}}))));
  ASSERT_FALSE(table.tables.empty());
  const float h = plain.height;
  const struct {
    float offset, top, bottom, margin;
  } bands[] = {{0, -INFINITY, INFINITY, 0}, {0, 0, h, 0},          {0, h / 3, h / 2, 0},   {0, h / 3, h / 2, 72},
               {0, -500, -1, 0},            {0, h + 1, h + 500, 0}, {0, -500, -1, 72},      {250, h / 2, h, 0},
               {-90, 10, 11, 0},            {0, h / 2, h / 2, 0},   {0, h / 2, h / 3, 0},   {0, 0, 0, 0}};
  for (const OutlineLayout* layout : {&plain, &table}) {
    for (const auto& band : bands) {
      SCOPED_TRACE(::testing::Message() << "band " << band.top << ".." << band.bottom << " at " << band.offset
                                      << (layout == &table ? " (table)" : ""));
      const LaidOutRange near = paragraphs_near_band(*layout, band.offset, band.top, band.bottom, band.margin);
      ASSERT_LE(near.first, near.last);
      ASSERT_LE(near.last, layout->paragraphs.size());
      std::vector<std::size_t> accepted;
      for (std::size_t i = 0; i < layout->paragraphs.size(); ++i) {
        if (paragraph_near_band(layout->paragraphs[i], band.offset, band.top, band.bottom, band.margin)) {
          accepted.push_back(i);
          EXPECT_TRUE(near.first <= i && i < near.last) << "paragraph " << i << " left out";
        }
      }
      if (layout == &table) {
        EXPECT_EQ(near.first, 0u);
        EXPECT_EQ(near.last, layout->paragraphs.size());
      } else if (accepted.empty()) {
        EXPECT_EQ(near.first, near.last);
      } else {
        EXPECT_EQ(near.first, accepted.front());
        EXPECT_EQ(near.last, accepted.back() + 1);
      }
    }
  }
}

TEST(OutlineDrawing, TheContentsRightEdge) {
  Ids ids;
  std::vector<PageParagraph> paragraphs;
  paragraphs.push_back(picture_paragraph(ids, 200, 10, std::nullopt));
  OutlineLayout layout = laid_out(outline_of(std::move(paragraphs), {0, 0}));
  EXPECT_EQ(outline_content_right(layout), 200);
  EXPECT_EQ(outline_content_right(OutlineLayout{}), 0);
}

}  // namespace drawing_test
}  // namespace
