#include "canvas/outline/equation_content.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/outline/tests/outline_fixture.hpp"

namespace {
namespace equation_content_test {

using canvas::RestyleSpan;
using canvas::SpanKind;
using onestore::Format;

const std::string kStart = "\xEF\xB7\x90";  // U+FDD0
const std::string kSeparator = "\xEF\xB7\xAE";
const std::string kEnd = "\xEF\xB7\xAF";

Format math() {
  Format f;
  f.math = true;
  return f;
}

// A paragraph from (text, math) pieces; neighbours must differ in their format.
onestore::Paragraph runs(std::initializer_list<std::pair<std::string, bool>> pieces) {
  onestore::Paragraph out;
  for (const auto& [text, is_math] : pieces) {
    out.text += text;
    out.spans.push_back({out.text.size(), is_math ? math() : Format{}});
  }
  return out;
}

TEST(EquationContent, AnEquationIsAStretchOfMathRunsHoldingAnObject) {
  Format big = math();
  big.font_size = 20;
  const std::string fraction = kStart + "a" + kSeparator + "b" + kEnd;
  // Two math runs side by side with different formats are one stretch.
  onestore::Paragraph joined = runs({{"x ", false}, {fraction, true}});
  joined.text += "+1";
  joined.spans.push_back({joined.text.size(), big});
  const struct {
    const char* name;
    onestore::Paragraph text;
    std::vector<RestyleSpan> ranges;
  } cases[] = {
      {"no math", runs({{"plain", false}}), {}},
      {"math without an object stays text", runs({{"a ", false}, {"a\xC2\xB2+b", true}}), {}},
      {"one object", runs({{"a ", false}, {fraction, true}, {" b", false}}),
       {{2, 2 + fraction.size(), SpanKind::Equation}}},
      {"two stretches", runs({{fraction, true}, {" and ", false}, {"y", true}, {" then ", false}, {fraction, true}}),
       {{0, fraction.size(), SpanKind::Equation},
        {fraction.size() + 12, 2 * fraction.size() + 12, SpanKind::Equation}}},
      {"neighbouring math runs", joined, {{2, joined.text.size(), SpanKind::Equation}}},
  };
  for (const auto& c : cases) EXPECT_EQ(canvas::equation_content().ranges(c.text), c.ranges) << c.name;
}

// "a " and then a fraction a/b built by the equation writer in `base`.
onestore::Paragraph with_fraction(const Format& base) {
  namespace node = onestore::math_node;
  const std::vector<onestore::MathNode> nodes = {
      {node::Object{16, {{{node::Letter{U'a'}}}, {{node::Letter{U'b'}}}}, std::nullopt, {U'/'}}}};
  onestore::Paragraph out = onestore::rich_text_with_format("a ", Format{});
  EXPECT_TRUE(onestore::append_text(out, onestore::equation_text(nodes, base)));
  return out;
}

TEST(EquationContent, LaysOutAtItsFirstRunsSizeOrLeavesItOut) {
  Format large;
  large.font_size = 22;
  const onestore::Paragraph at_11_text = with_fraction(Format{}), at_22_text = with_fraction(large);
  auto& fonts = canvas::testing::shared_fonts();
  const std::vector<RestyleSpan> ranges = canvas::equation_content().ranges(at_11_text);
  ASSERT_EQ(ranges, (std::vector<RestyleSpan>{{2, at_11_text.text.size(), SpanKind::Equation}}));
  const auto at_11 = canvas::equation_content().lay_out_equation(fonts, at_11_text, ranges[0]);
  const auto at_22 = canvas::equation_content().lay_out_equation(fonts, at_22_text, ranges[0]);
  ASSERT_TRUE(at_11 && at_22);
  EXPECT_EQ(at_11->range, ranges[0]);
  EXPECT_NE(at_11->drawing, nullptr);
  EXPECT_GT(at_22->width, at_11->width * 1.5f);
  EXPECT_GT(at_11->ascent + at_11->descent, 11.0f);  // a numerator over a denominator
  // Markers whose runs carry no object cannot be laid out; the paragraph then leaves the equation out.
  const onestore::Paragraph bare = runs({{"a ", false}, {kStart + "a" + kSeparator + "b" + kEnd, true}});
  EXPECT_FALSE(canvas::equation_content().lay_out_equation(fonts, bare, {2, bare.text.size(), SpanKind::Equation}));
}

// In a paragraph the text of a laid-out equation shrinks under its box; the text of a stretch whose
// layout fails stays text at its own size.
TEST(EquationContent, AParagraphShrinksOnlyTheTextOfLaidOutEquations) {
  const std::string fraction = kStart + "a" + kSeparator + "b" + kEnd;
  const struct {
    const char* name;
    onestore::Paragraph text;
    std::size_t equations;
    bool shrunk;
  } cases[] = {
      {"laid out", with_fraction(Format{}), 1, true},
      {"markers without an object", runs({{"a ", false}, {fraction, true}}), 0, false},
      {"no math", runs({{"a b", false}}), 0, false},
  };
  const canvas::LayoutContext context{canvas::testing::shared_fonts(), &canvas::equation_content()};
  for (const auto& c : cases) {
    canvas::testing::Ids ids;
    auto laid_out = canvas::lay_out_paragraph(context, canvas::testing::text_paragraph(ids, c.text, 1), nullptr, {},
                                              {}, 400);
    ASSERT_TRUE(laid_out) << c.name;
    EXPECT_EQ(laid_out->equations.size(), c.equations) << c.name;
    EXPECT_EQ(laid_out->text_layout.boxes.size(), c.equations) << c.name;
    float smallest = 1e9f;
    for (const ui::ShapedRun& run : laid_out->text_layout.layout->shaped().shaped().runs) {
      if (run.font) smallest = std::min(smallest, run.size);
    }
    EXPECT_EQ(smallest < 1.0f, c.shrunk) << c.name << ": " << smallest;
  }
}

}  // namespace equation_content_test
}  // namespace
