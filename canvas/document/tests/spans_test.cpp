#include "canvas/document/spans.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/document/extent.hpp"
#include "canvas/document/tests/fixture.hpp"

namespace {
namespace spans_test {

using namespace canvas;
using namespace canvas::testing;

Format centred_bold() {
  Format f = bold();
  f.alignment = 1;
  return f;
}

struct SpanCase {
  const char* name;
  std::vector<TextPiece> spans;
  FormattedText expected;
};

TEST(TextFromSpans, MergesNeighboursOfEqualCharacterFormat) {
  const std::vector<SpanCase> cases = {
      {"no spans", {}, FormattedText{"", {{0, Format{}}}}},
      {"two bold spans", {{"one", bold()}, {" two", bold()}}, FormattedText{"one two", {{7, bold()}}}},
      {"an empty plain span before a bold one", {{"", Format{}}, {"word", bold()}}, FormattedText{"word", {{4, bold()}}}},
      {"a bold span before an empty plain one", {{"word", bold()}, {"", Format{}}}, FormattedText{"word", {{4, bold()}}}},
      {"only empty spans keep the last", {{"", bold()}, {"", Format{}}}, FormattedText{"", {{0, Format{}}}}},
      {"different formats stay apart", {{"a", bold()}, {"b", Format{}}, {"c", bold()}},
       FormattedText{"abc", {{1, bold()}, {2, Format{}}, {3, bold()}}}},
      // Paragraph fields do not part runs; the first run's format stays.
      {"alignment alone differs", {{"ab", bold()}, {"cd", centred_bold()}}, FormattedText{"abcd", {{4, bold()}}}},
      {"multi-byte text", {{"\xC3\xA9", bold()}, {"\xF0\x9F\x98\x80", Format{}}},
       FormattedText{"\xC3\xA9\xF0\x9F\x98\x80", {{2, bold()}, {6, Format{}}}}},
  };
  for (const SpanCase& c : cases) EXPECT_EQ(text_from_spans(c.spans), c.expected) << c.name;
}

TEST(TextFromSpans, ParagraphRunsTakeTheParagraphsFormatUnderneath) {
  Format paragraph;
  paragraph.font = "Calibri";
  paragraph.bold = false;
  paragraph.alignment = 2;
  paragraph.space_before = 6.0f;
  Format run = bold();
  run.alignment = 1;
  run.space_before = 3.0f;
  const FormattedText text = pieces({{"ab", run}, {"cd", Format{}}});
  Format first = paragraph;
  first.bold = true;
  Format second = paragraph;
  EXPECT_EQ(text_from_paragraph_runs(text, paragraph), (FormattedText{"abcd", {{2, first}, {4, second}}}));
}

TEST(LinkFieldAddress, LeavesOutWhatCouldEndOrOpenAField) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://example.org/a b", "https://example.org/a b"},
      {"a\"b\t\xEF\xB7\x9F", "a%22b"},
      {"\x01\x1F\x7F\xC2\x80\xC2\x9F", ""},
      {"\xC2\xA0\xC3\xA9\xF0\x9F\x98\x80", "\xC2\xA0\xC3\xA9\xF0\x9F\x98\x80"},  // U+00A0 and above stay
      {"x\"\"", "x%22%22"},
  };
  for (const auto& [address, cleaned] : cases) EXPECT_EQ(link_field_address(address), cleaned) << address;
}

onestore::InkStroke stroke(std::vector<onestore::Point> points, float width, float height, std::vector<float> pressure = {}) {
  onestore::InkStroke s;
  s.points = std::move(points);
  s.width = width;
  s.height = height;
  s.pressure = std::move(pressure);
  return s;
}

TEST(DrawingExtent, StrokeWidthsAndGroups) {
  onestore::Ink ink;
  ink.strokes.push_back(stroke({{10, 10}, {20, 30}}, 2, 4));
  // Pressure 0 gives a factor of 0.25, pressure 1 of 1.75; the third point has no pressure value.
  ink.strokes.push_back(stroke({{0, 0}, {5, 5}, {8, 8}}, 4, 2, {0.0f, 1.0f}));
  onestore::Ink group;
  group.strokes.push_back(stroke({{100, 100}, {110, 90}}, 1, 1));
  onestore::Ink nested;
  nested.strokes.push_back(stroke({{200, 200}}, 2, 2));
  group.groups.push_back(nested);
  ink.groups.push_back(group);
  ink.groups.push_back(onestore::Ink{});  // nothing to measure

  const std::vector<PageRect> expected = {
      {8, 8, 12, 12},         {18, 28, 22, 32},  {-0.5f, -0.5f, 0.5f, 0.5f}, {1.5f, 1.5f, 8.5f, 8.5f},
      {6, 6, 10, 10},         {99.5f, 89.5f, 201, 201},
  };
  EXPECT_EQ(drawing_extent(ink), expected);
  EXPECT_EQ(drawing_group_extent(ink), (PageRect{-0.5f, -0.5f, 201, 201}));
  EXPECT_TRUE(drawing_extent(onestore::Ink{}).empty());
  EXPECT_FALSE(drawing_group_extent(onestore::Ink{}).has_value());
}

TEST(DrawingExtent, UnionIgnoresNaN) {
  EXPECT_EQ(rect_union({{NAN, 0, 1, NAN}, {-1, -2, 3, 4}}), (PageRect{-1, -2, 3, 4}));
}

}  // namespace spans_test
}  // namespace
