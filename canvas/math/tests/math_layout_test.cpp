#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/layout/tests/layout_fixture.hpp"
#include "canvas/math/math_layout.hpp"
#include "onestore/onestore.hpp"

namespace {
namespace math_layout_test {

using namespace canvas;
using canvas::testing::shared_fonts;
namespace node = onestore::math_node;

std::vector<MathRule> rules(const MathLayout& layout) {
  std::vector<MathRule> out;
  for (const MathItem& item : layout.items)
    if (const auto* rule = std::get_if<MathRule>(&item)) out.push_back(*rule);
  return out;
}
std::vector<const MathGlyphRun*> runs(const MathLayout& layout) {
  std::vector<const MathGlyphRun*> out;
  for (const MathItem& item : layout.items)
    if (const auto* run = std::get_if<MathGlyphRun>(&item)) out.push_back(run);
  return out;
}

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

TEST(OffsetMathItems, MovesOriginsAndRuleEdges) {
  std::vector<MathItem> items = {MathRule{0, 0, 10, 1}, MathGlyphRun{nullptr, {0, -8, 6, 2}, 1.0f, 2.0f}};
  const auto same = offset_math_items(items, 0, 0);
  EXPECT_EQ(std::get<MathRule>(same[0]), (MathRule{0, 0, 10, 1}));
  const auto moved = offset_math_items(items, 5, -2);
  EXPECT_EQ(std::get<MathRule>(moved[0]), (MathRule{5, -2, 15, -1}));
  const auto& run = std::get<MathGlyphRun>(moved[1]);
  EXPECT_EQ(run.x, 6.0f);
  EXPECT_EQ(run.y, 0.0f);
  EXPECT_EQ(run.bounds, (LayoutRect{0, -8, 6, 2}));  // relative to the origin, so unchanged
}

TEST(LayOutMathArguments, OneLayoutPerArgumentAtTheOrigin) {
  auto none = lay_out_math_arguments(shared_fonts(), {}, 11.0f);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  const std::vector<onestore::MathArgument> arguments = {{{node::Letter{U'a'}}}, {{node::Number{"12"}}}};
  auto laid_out = lay_out_math_arguments(shared_fonts(), arguments, 11.0f);
  ASSERT_TRUE(laid_out);
  ASSERT_EQ(laid_out->size(), 2u);
  for (const MathLayout& argument : *laid_out) {
    ASSERT_EQ(runs(argument).size(), 1u);
    EXPECT_EQ(runs(argument)[0]->x, 0.0f);
    EXPECT_GT(argument.width, 0.0f);
    EXPECT_GT(argument.ascent, 0.0f);
  }
  EXPECT_GT((*laid_out)[1].width, (*laid_out)[0].width);  // two digits against one letter
  EXPECT_EQ(lay_out_math_arguments(shared_fonts(), arguments, 0.0f).error(), LayoutError::InvalidFontSize);
}

TEST(LayOutMath, AFractionStacksItsArgumentsAroundARule) {
  const std::vector<onestore::MathNode> nodes = {
      {node::Object{16, {{{node::Letter{U'a'}}}, {{node::Letter{U'b'}}}}, std::nullopt, {U'/'}}}};
  auto fraction = lay_out_math(shared_fonts(), nodes, 10.0f, 50.0f, 11.0f);
  ASSERT_TRUE(fraction);
  const auto bars = rules(*fraction);
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(bars[0].left, 10.0f);
  EXPECT_NEAR(bars[0].right, 10.0f + fraction->width, 1e-4);
  EXPECT_LT(bars[0].bottom, 50.0f);  // on the math axis, above the baseline
  const auto parts = runs(*fraction);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_LT(parts[0]->y + parts[0]->bounds.y1, bars[0].top + 1e-4);    // the numerator above the rule
  EXPECT_GT(parts[1]->y, bars[0].bottom - 1e-4);                       // the denominator below it
  EXPECT_GT(fraction->ascent + fraction->descent, 2 * 11.0f);          // taller than a line of text
}

TEST(LayOutMath, AScriptIsRaisedAndARowAdvances) {
  const std::vector<onestore::MathNode> nodes = {
      {node::Object{31, {{{node::Letter{U'x'}}}, {{node::Number{"2"}}}}, std::nullopt, {U'^'}}},
      {node::Character{U'+'}},
      {node::Letter{U'y'}}};
  auto laid_out = lay_out_math(shared_fonts(), nodes, 0.0f, 0.0f, 11.0f);
  ASSERT_TRUE(laid_out);
  const auto parts = runs(*laid_out);
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_LT(parts[1]->y, parts[0]->y);  // the exponent stands higher than its base
  EXPECT_LT(parts[1]->bounds.y1, parts[0]->bounds.y1);  // and is smaller
  for (std::size_t i = 1; i < parts.size(); ++i) EXPECT_GT(parts[i]->x, parts[i - 1]->x);
  EXPECT_TRUE(rules(*laid_out).empty());
}

}  // namespace math_layout_test
}  // namespace
