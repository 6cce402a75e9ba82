#include "onestore/page/math/math.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "onestore/page/linear/linear.hpp"
#include "onestore/page/text/unicode.hpp"

namespace onestore {
namespace {
namespace math_test {

using Nodes = std::vector<MathNode>;

MathNode L(char32_t c) { return MathNode{math_node::Letter{c}}; }
MathNode W(std::string text) { return MathNode{math_node::Word{std::move(text)}}; }
MathNode N(std::string digits) { return MathNode{math_node::Number{std::move(digits)}}; }
MathNode C(char32_t c) { return MathNode{math_node::Character{c}}; }
MathNode O(std::uint32_t kind, std::vector<char32_t> symbols, std::vector<Nodes> arguments,
           std::optional<std::uint8_t> columns = std::nullopt) {
  return MathNode{math_node::Object{kind, std::move(arguments), columns, std::move(symbols)}};
}

MathObject kind_only(std::uint32_t kind) { return MathObject{kind, std::nullopt, std::nullopt, {}}; }

std::string utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

TEST(LinearEquationText, KeywordsExpand) {
  const std::vector<std::pair<std::string, std::u32string>> cases{
      {"\\alpha+\\beta", U"α+β"}, {"\\alpha x", U"αx"}, {"\\foo", U"\\foo"}, {"\\ x", U"\\ x"}, {"\\Gamma\\gamma", U"Γγ"}};
  for (const auto& [text, expected] : cases) {
    const auto got = expand_math_keywords(text);
    EXPECT_EQ(std::u32string(got.begin(), got.end()), expected) << text;
  }
}

TEST(LinearEquationText, ExamplesParseIntoTheirNodes) {
  struct Case {
    std::u32string text;
    bool strict;
    Nodes expected;
  };
  const Nodes plus_ab{L('a'), C('+'), L('b')};
  const std::vector<Case> cases{
      {U"a/b", false, {O(16, {U'/'}, {{L('a')}, {L('b')}})}},
      {U"(a+b)/(c+d)", false, {O(16, {U'/'}, {plus_ab, {L('c'), C('+'), L('d')}})}},
      {U"x+a/b", false, {L('x'), C('+'), O(16, {U'/'}, {{L('a')}, {L('b')}})}},
      {U"a/ b", false, {O(16, {U'/'}, {{L('a')}, {}}), L('b')}},
      {U"a/ b", true, {L('a'), C('/'), C(' '), L('b')}},
      {U"x^2_i", false, {O(30, {U'_'}, {{L('x')}, {L('i')}, {N("2")}})}},
      {U"lim_(n→∞)", false, {O(19, {U'_'}, {{W("lim")}, {L('n'), C(U'→'), C(U'∞')}})}},
      {U"∑_(i=1)^n i", false, {O(21, {U'∑'}, {{L('i'), C('='), N("1")}, {L('n')}, {L('i')}})}},
      {U"∑▒x", false, {O(21, {U'∑'}, {{}, {}, {L('x')}})}},
      {U"∑", false, {C(U'∑')}},
      {U"√(3&x)", false, {O(25, {U'√'}, {{N("3")}, {L('x')}})}},
      {U"∛x", false, {O(25, {U'√'}, {{N("3")}, {L('x')}})}},
      {U"√", true, {C(U'√')}},
      {U"√", false, {O(25, {U'√'}, {{}, {}})}},
      {U"■(a&b@c)", false, {O(20, {U'■'}, {{L('a')}, {L('b')}, {L('c')}, {}}, 2)}},
      {U"█(x=1@y=2)", false, {O(15, {U'█'}, {{L('x'), C('='), N("1")}, {L('y'), C('='), N("2")}}, 1)}},
      {U"(a", false, {C('('), L('a')}},
      {U"sinx", false, {L('s'), L('i'), L('n'), L('x')}},
      {U"sin x", false, {W("sin"), C(' '), L('x')}},
      {U"x\u00A0\u0302", false, {O(10, {U'\u0302'}, {{L('x')}})}},
      {U"x \u0302", false, {O(10, {U'\u0302'}, {{L('x')}})}},
      {U"〖a+b〗", false, {L('a'), C('+'), L('b')}},
      {U"a┬b", false, {O(19, {U'┬'}, {{L('a')}, {L('b')}})}},
      {U"¯x", false, {O(23, {U'¯'}, {{L('x')}})}},
      {U"x^", true, {L('x'), C('^')}},
      {U"\U0001D44E", false, {L('a')}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_linear_equation(utf8(c.text), c.strict), c.expected) << utf8(c.text) << (c.strict ? " strict" : "");
  }
}

TEST(LinearEquationText, ArgumentsWrittenBareOrInParentheses) {
  const LinearWriter writer = [](std::span<const MathNode> nodes, std::string& out) {
    out += std::to_string(nodes.size());
    return true;
  };
  const std::vector<std::pair<Nodes, std::string>> cases{
      {{L('x')}, "1"},
      {{N("12")}, "1"},
      {{C('+')}, "(1)"},
      {{L('a'), L('b')}, "(2)"},
      {{}, "(0)"},
      {{O(25, {U'√'}, {{}, {L('x')}})}, "1"},
      {{O(13, {U'[', U']'}, {{L('x')}})}, "1"},
      {{O(13, {U'(', U')'}, {{L('x')}})}, "(1)"},
      {{O(16, {U'/'}, {{L('a')}, {L('b')}})}, "(1)"},
  };
  for (const auto& [argument, expected] : cases) {
    std::string out;
    EXPECT_TRUE(write_linear_argument(argument, out, writer));
    EXPECT_EQ(out, expected);
  }
}

Paragraph stored_equation(std::u32string text, std::vector<std::pair<std::size_t, MathObject>> runs) {
  // runs: (end in code points, math object)
  PieceBuilder builder;
  std::size_t from = 0;
  for (const auto& [end, math] : runs) {
    Format f;
    f.math_object = math;
    builder.add(utf8(std::u32string_view(text).substr(from, end - from)), f);
    from = end;
  }
  return std::move(builder).finish();
}

TEST(Equations, StoredTextReadsIntoNodesAndWritesBack) {
  const MathObject fraction{16, std::nullopt, std::nullopt, {U'/'}};
  const Paragraph stored = stored_equation(U"\uFDD0\U0001D44E\uFDEE\U0001D44F\uFDEF", {{1, fraction}, {5, kind_only(16)}});
  auto nodes = equation_objects(stored);
  ASSERT_TRUE(nodes) << nodes.error();
  EXPECT_EQ(*nodes, (Nodes{O(16, {U'/'}, {{L('a')}, {L('b')}})}));

  std::vector<MathPiece> pieces;
  equation_pieces(*nodes, false, 0, pieces);
  EXPECT_EQ(pieces, (std::vector<MathPiece>{
                        {utf8(U"\uFDD0"), MathObject{16, 2, std::nullopt, {U'/'}}, false},
                        {utf8(U"\U0001D44E\uFDEE"), kind_only(16), false},
                        {utf8(U"\U0001D44F\uFDEF"), MathObject{16, 1, std::nullopt, {}}, false},
                    }));
  // What is written reads back as the same nodes.
  auto again = equation_objects(equation_text(*nodes, Format{}));
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, *nodes);

  // An empty first argument gets its separator as a piece of its own; Greek is written as italics and
  // read back as the code point written.
  std::vector<MathPiece> empty_first;
  equation_pieces({O(16, {U'/'}, {{}, {L(U'α')}})}, false, 0, empty_first);
  ASSERT_EQ(empty_first.size(), 3u);
  EXPECT_EQ(empty_first[1].text, utf8(U"\uFDEE"));
  EXPECT_EQ(empty_first[2].text, utf8(U"\U0001D6FC\uFDEF"));
  auto greek = equation_objects(stored_equation(U"\U0001D6FC", {{1, kind_only(0x90000000)}}));
  ASSERT_TRUE(greek);
  EXPECT_EQ(*greek, (Nodes{L(U'\U0001D6FC')}));
}

TEST(Equations, RunsOfLettersDigitsAndSpaces) {
  const std::vector<std::pair<std::u32string, Nodes>> cases{
      {U"", {}},
      {U"x2", {W("x"), N("2")}},
      {U"log2", {W("log"), N("2")}},
      {U"12ab34", {N("12"), W("ab"), N("34")}},
      {U"a\tb\u3000c", {W("a"), C(' '), W("b"), C(' '), W("c")}},
  };
  for (const auto& [text, expected] : cases) {
    auto nodes = equation_objects(rich_text_with_format(utf8(text), Format{}));
    ASSERT_TRUE(nodes);
    EXPECT_EQ(*nodes, expected) << utf8(text);
  }
}

TEST(Equations, BrokenMarkersAreRefused) {
  const MathObject kind = kind_only(16);
  const std::vector<std::pair<Paragraph, const char*>> cases{
      {rich_text_with_format(utf8(U"a\uFDEFb"), Format{}), "An equation object ends before it starts"},
      {rich_text_with_format(utf8(U"\uFDEE"), Format{}), "An equation argument separator has no object"},
      {rich_text_with_format(utf8(U"\uFDD0x"), Format{}), "An equation object has no run data"},
      {stored_equation(U"\uFDD0\uFDD0x\uFDEF", {{4, kind}}), "An equation object never ends"},
  };
  for (const auto& [text, message] : cases) {
    auto nodes = equation_objects(text);
    ASSERT_FALSE(nodes) << message;
    EXPECT_EQ(nodes.error(), (Error{0, message}));
  }
}

TEST(Equations, MathFormat) {
  Format base;
  base.bold = true;
  base.hyperlink_label = true;
  const Format f = math_format(base);
  EXPECT_EQ(f.font, "Cambria Math");
  EXPECT_EQ(f.italic, true);
  EXPECT_EQ(f.bold, true);
  EXPECT_EQ(f.hidden, false);
  EXPECT_FALSE(f.hyperlink_label);
  EXPECT_EQ(f.language, 0x1007Fu);
}

}  // namespace math_test
}  // namespace
}  // namespace onestore
