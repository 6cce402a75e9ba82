#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "canvas/math/tests/math_fixture.hpp"
#include "onestore/onestore.hpp"

namespace {
namespace math_layout_test {

using namespace canvas;
using namespace canvas::testing;
namespace node = onestore::math_node;

using math_item::Glyphs;
using math_item::Rule;
using math_item::Stroke;

MathContext context() { return math_context(); }

std::vector<Rule> rules(const MathBox& box) { return items_of<Rule>(box); }
std::vector<Glyphs> runs(const MathBox& box) { return items_of<Glyphs>(box); }

TEST(MathMarkerBalance, CountsStartsAgainstEnds) {
  const std::string start = "\xEF\xB7\x90";      // U+FDD0
  const std::string separator = "\xEF\xB7\xAE";  // U+FDEE
  const std::string end = "\xEF\xB7\xAF";        // U+FDEF
  const struct {
    std::string text;
    std::int32_t balance;
  } cases[] = {
      {"", 0},
      {"a/b", 0},
      {start + "a" + separator + "b" + end, 0},
      {"x" + start + "a" + separator, 1},
      {end + "b" + end, -2},
      {start + start + "a" + end + separator + "\xF0\x9D\x91\x8E" + end, 0},  // nested, a four-byte letter
  };
  for (const auto& c : cases) EXPECT_EQ(math_marker_balance(c.text), c.balance) << c.text;
}

TEST(OffsetMathItems, MovesOriginsRuleCornersAndStrokeEnds) {
  std::vector<MathItem> items = {Rule{0, 0, 10, 1}, Glyphs{nullptr, 1.0f, 2.0f}, Stroke{1, 2, 3, 4, 0.5f}};
  const auto same = offset_math_items(items, 0, 0);
  EXPECT_EQ(std::get<Rule>(same[0]), (Rule{0, 0, 10, 1}));
  const auto moved = offset_math_items(items, 5, -2);
  EXPECT_EQ(std::get<Rule>(moved[0]), (Rule{5, -2, 15, -1}));
  const auto& run = std::get<Glyphs>(moved[1]);
  EXPECT_EQ(run.x, 6.0f);
  EXPECT_EQ(run.y, 0.0f);
  EXPECT_EQ(std::get<Stroke>(moved[2]), (Stroke{6, 0, 8, 2, 0.5f}));  // the width stays
}

TEST(LayOutMathArguments, OneLayoutPerArgumentAtTheOrigin) {
  auto none = lay_out_math_arguments(context(), {}, 11.0f);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  const std::vector<onestore::MathArgument> arguments = {{{node::Letter{U'a'}}}, {{node::Number{"12"}}}};
  auto laid_out = lay_out_math_arguments(context(), arguments, 11.0f);
  ASSERT_TRUE(laid_out);
  ASSERT_EQ(laid_out->size(), 2u);
  for (const MathBox& argument : *laid_out) {
    ASSERT_EQ(runs(argument).size(), 1u);
    EXPECT_EQ(runs(argument)[0].x, 0.0f);
    EXPECT_GT(argument.width, 0.0f);
    EXPECT_GT(argument.ascent, 0.0f);
  }
  EXPECT_GT((*laid_out)[1].width, (*laid_out)[0].width);  // two digits against one letter
  EXPECT_EQ(lay_out_math_arguments(context(), arguments, 0.0f).error(), LayoutError::InvalidFontSize);
}

TEST(LayOutMath, AFractionStacksItsArgumentsAroundARule) {
  const std::vector<onestore::MathNode> nodes = {
      {node::Object{16, {{{node::Letter{U'a'}}}, {{node::Letter{U'b'}}}}, std::nullopt, {U'/'}}}};
  auto fraction = lay_out_math(context(), nodes, 11.0f);
  ASSERT_TRUE(fraction);
  const auto bars = rules(*fraction);
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(bars[0].x0, 0.0f);
  EXPECT_NEAR(bars[0].x1, fraction->width, 1e-4);
  EXPECT_LT(bars[0].y1, 0.0f);  // on the math axis, above the baseline
  const auto parts = runs(*fraction);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_LT(parts[0].y + parts[0].text->lines[0].baseline, bars[0].y0);  // the numerator above the rule
  EXPECT_GT(parts[1].y, bars[0].y1);                                       // the denominator below it
}

TEST(LayOutMath, AScriptIsRaisedAndARowAdvances) {
  const std::vector<onestore::MathNode> nodes = {
      {node::Object{31, {{{node::Letter{U'x'}}}, {{node::Number{"2"}}}}, std::nullopt, {U'^'}}},
      {node::Character{U'+'}},
      {node::Letter{U'y'}}};
  auto laid_out = lay_out_math(context(), nodes, 11.0f);
  ASSERT_TRUE(laid_out);
  const auto parts = runs(*laid_out);
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_LT(parts[1].y, parts[0].y);  // the exponent stands higher than its base
  EXPECT_LT(parts[1].text->lines[0].height, parts[0].text->lines[0].height);  // and is smaller
  for (std::size_t i = 1; i < parts.size(); ++i) EXPECT_GT(parts[i].x, parts[i - 1].x);
  EXPECT_TRUE(rules(*laid_out).empty());
}

// The reference line: one space in plain text of the size.
TextLine reference_line(float size) {
  onestore::Format sized;
  sized.font_size = size;
  auto laid_out = lay_out_text(shared_fonts(), onestore::rich_text_with_format(" ", sized), {}, 100.0f);
  return laid_out ? laid_out->lines.front() : TextLine{};
}

TEST(LayOutEquation, LineMetricsAreTheInkPlusRoomOrAPlainLineWhicheverIsLarger) {
  const std::vector<onestore::MathNode> fraction = {
      {node::Object{16, {{{node::Letter{U'a'}}}, {{node::Letter{U'b'}}}}, std::nullopt, {}}}};
  const std::vector<onestore::MathNode> letter = {{node::Letter{U'x'}}};
  onestore::Format sized;
  sized.font_size = 20.0f;
  sized.color = 0x0000FFu;
  const struct {
    const char* name;
    std::vector<onestore::MathNode> nodes;
    onestore::Format base;
    float size;
  } cases[] = {
      {"a fraction is taller than a line", fraction, sized, 20.0f},
      {"a letter is as tall as a line", letter, sized, 20.0f},
      {"no size set: 11 points", fraction, {}, 11.0f},
  };
  for (const auto& c : cases) {
    const FormattedText text = onestore::equation_text(c.nodes, c.base);
    auto line = lay_out_equation(shared_fonts(), text);
    ASSERT_TRUE(line) << c.name;
    auto row = lay_out_math(context(), c.nodes, c.size);
    ASSERT_TRUE(row) << c.name;
    const TextLine reference = reference_line(c.size);
    const float baseline = reference.baseline - reference.top;
    const float ascent = std::max(0.15f * c.size + row->ascent, baseline);
    const float descent = std::max(0.15f * c.size + row->descent, reference.height - baseline);
    EXPECT_NEAR(line->baseline, ascent, 1e-4) << c.name;
    EXPECT_NEAR(line->height, ascent + descent, 1e-4) << c.name;
    EXPECT_NEAR(line->width, row->width, 1e-4) << c.name;
    EXPECT_EQ(line->colour, c.base.color) << c.name;
    ASSERT_EQ(line->items.size(), row->items.size()) << c.name;
    for (std::size_t i = 0; i < row->items.size(); ++i) {
      if (const auto* moved = std::get_if<Glyphs>(&line->items[i])) {
        EXPECT_NEAR(moved->y, std::get<Glyphs>(row->items[i]).y + ascent, 1e-4) << c.name;  // from the line's top
      }
    }
  }
  // The fraction's ink passes the line; a single letter's does not.
  FormattedText tall = onestore::equation_text(fraction, sized);
  auto tall_line = lay_out_equation(shared_fonts(), tall);
  ASSERT_TRUE(tall_line);
  EXPECT_GT(tall_line->height, reference_line(20.0f).height);
  auto empty = lay_out_equation(shared_fonts(), onestore::rich_text_with_format("", onestore::math_format(sized)));
  ASSERT_TRUE(empty);
  EXPECT_NEAR(empty->height, reference_line(20.0f).height, 1e-4);
  EXPECT_EQ(empty->width, 0.0f);
}

TEST(LayOutEquation, LaterRunsChangeNeitherSizeNorColourAndBadTextIsUnsupported) {
  const std::vector<onestore::MathNode> nodes = {{node::Letter{U'x'}}, {node::Character{U'+'}}, {node::Letter{U'y'}}};
  onestore::Format first;
  first.font_size = 12.0f;
  FormattedText text = onestore::equation_text(nodes, first);
  ASSERT_GE(text.spans.size(), 1u);
  for (std::size_t i = 1; i < text.spans.size(); ++i) {
    text.spans[i].format.font_size = 30.0f;
    text.spans[i].format.color = 0x00FF00u;
  }
  auto line = lay_out_equation(shared_fonts(), text);
  ASSERT_TRUE(line);
  auto row = lay_out_math(context(), nodes, 12.0f);
  ASSERT_TRUE(row);
  EXPECT_NEAR(line->width, row->width, 1e-4);
  EXPECT_EQ(line->colour, std::nullopt);
  const std::string never_ends = "\xEF\xB7\x90x";  // an object start without its end
  onestore::Format math = onestore::math_format(first);
  EXPECT_EQ(lay_out_equation(shared_fonts(), onestore::rich_text_with_format(never_ends, math)).error(),
            LayoutError::UnsupportedContent);
}

// Without Cambria Math and STIX Two Math the chain ends in the packaged math font; a text face would
// lay equations out without a MATH table and with other ink.
TEST(MathTextFace, IsTheInstalledMathFont) {
  auto face = math_text_face(context());
  ASSERT_TRUE(face);
  EXPECT_EQ(face->family, "DejaVu Math TeX Gyre");
  EXPECT_TRUE(face->path.ends_with("DejaVuMathTeXGyre.ttf")) << face->path;
  EXPECT_TRUE(face->math_table);
}

}  // namespace math_layout_test
}  // namespace
