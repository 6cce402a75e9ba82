// The box rules of the structures against the equation font's own numbers: at 10 points DejaVu Math
// TeX Gyre (1000 units to the em) gives these advances and ink extents, read from its glyph outlines.
//
//   text  width  ascent  descent       text  width  ascent  descent
//   𝑥     7.06   5.19    0             (     4.24   7.26    1.76
//   𝑎     6.55   5.34    0.14          ∑     9.73   8.00    2.50
//   𝑏     6.93   7.60    0.14          ∫     5.95   8.25    2.75
//   2     6.36   7.42    0             ˆ     5.00   8.00    0
//   sin   14.76  7.36    0.14          →     9.92   4.79    0
//   +     7.88   5.89    0.39
//
// Ink scales with the size: 𝑥 at 7 points is 4.942 wide, 3.633 high.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "canvas/math/tests/math_fixture.hpp"
#include "onestore/onestore.hpp"

namespace {
namespace math_structures_test {

using namespace canvas;
using namespace canvas::testing;
namespace node = onestore::math_node;
using math_item::Glyphs;
using math_item::Rule;
using math_item::Stroke;

constexpr float kSize = 10.0f;
constexpr float kNear = 2e-4f;

MathContext context() { return math_context(); }

onestore::MathNode letter(char32_t c) { return {node::Letter{c}}; }
onestore::MathNode number(std::string digits) { return {node::Number{std::move(digits)}}; }
onestore::MathNode word(std::string text) { return {node::Word{std::move(text)}}; }
onestore::MathNode object(std::uint32_t kind, std::vector<onestore::MathArgument> arguments,
                          std::vector<char32_t> symbols = {}, std::optional<std::uint8_t> columns = std::nullopt) {
  return {node::Object{kind, std::move(arguments), columns, std::move(symbols)}};
}
const onestore::MathArgument kX = {letter(U'x')};
const onestore::MathArgument kA = {letter(U'a')};
const onestore::MathArgument kB = {letter(U'b')};
const onestore::MathArgument kTwo = {number("2")};
const onestore::MathArgument kSin = {word("sin")};
const onestore::MathArgument kEmpty = {};

// Where a text's baseline lies in its box: its corner plus the line's baseline.
float baseline_of(const Glyphs& glyphs) { return glyphs.y + glyphs.text->lines.front().baseline; }

struct Extent {
  float width = 0;
  float ascent = 0;
  float descent = 0;
};

void expect_extent(const MathBox& box, Extent e, const std::string& name) {
  EXPECT_NEAR(box.width, e.width, kNear) << name;
  EXPECT_NEAR(box.ascent, e.ascent, kNear) << name;
  EXPECT_NEAR(box.descent, e.descent, kNear) << name;
}

std::vector<float> numbers(const Rule& r) { return {r.x0, r.y0, r.x1, r.y1}; }
std::vector<float> numbers(const Stroke& s) { return {s.x0, s.y0, s.x1, s.y1, s.width}; }

// The box's rules or strokes, in order, each number within kNear of the expected.
template <typename T>
void expect_items(const MathBox& box, const std::vector<T>& expected, const std::string& name) {
  const auto found = items_of<T>(box);
  ASSERT_EQ(found.size(), expected.size()) << name;
  for (std::size_t i = 0; i < found.size(); ++i) {
    const auto got = numbers(found[i]);
    const auto want = numbers(expected[i]);
    for (std::size_t j = 0; j < got.size(); ++j) {
      EXPECT_NEAR(got[j], want[j], kNear) << name << " item " << i << " number " << j;
    }
  }
}

TEST(ShapeMathText, InkExtentsAndAdvanceFromTheFont) {
  const struct {
    const char* text;
    float size;
    Extent extent;
  } cases[] = {
      {"\xF0\x9D\x91\xA5", 10, {7.06f, 5.19f, 0}},        // 𝑥: no ink below the baseline
      {"\xF0\x9D\x91\x94", 10, {7.22f, 5.34f, 2.22f}},    // 𝑔 has a descent
      {"\xE2\x88\x92", 10, {7.88f, 3.15f, 0}},            // − lies wholly above the baseline
      {"(", 10, {4.24f, 7.26f, 1.76f}},
      {"(", 20, {8.48f, 14.52f, 3.52f}},                  // twice the size, twice the ink
      {"sin", 10, {14.76f, 7.36f, 0.14f}},
      {"  ", 10, {6.34f, 0, 0}},                          // no outline: no ink, the full advance
  };
  for (const auto& c : cases) {
    auto box = shape_math_text(context(), c.text, c.size);
    ASSERT_TRUE(box) << c.text;
    expect_extent(*box, c.extent, c.text);
    const auto glyphs = items_of<Glyphs>(*box);
    ASSERT_EQ(glyphs.size(), 1u) << c.text;
    EXPECT_EQ(glyphs[0].x, 0.0f) << c.text;
    EXPECT_NEAR(baseline_of(glyphs[0]), 0.0f, kNear) << c.text;  // the line's baseline on y = 0
    EXPECT_EQ(text_of(glyphs[0]), c.text);
  }
}

TEST(LayOutMath, RowsSpaceOperatorsAndShowLettersInItalic) {
  const struct {
    const char* name;
    onestore::MathArgument row;
    Extent extent;
    std::vector<float> glyph_x;
    std::vector<std::string> texts;
  } cases[] = {
      {"empty", {}, {0, 0, 0}, {}, {}},
      {"leading minus", {{node::Character{0x2212}}, letter(U'x')}, {14.94f, 5.19f, 0}, {0, 7.88f},
       {"\xE2\x88\x92", "\xF0\x9D\x91\xA5"}},
      {"binary minus", {letter(U'a'), {node::Character{0x2212}}, letter(U'b')}, {25.804444f, 7.6f, 0.14f},
       {0, 8.772222f, 18.874444f}, {"\xF0\x9D\x91\x8E", "\xE2\x88\x92", "\xF0\x9D\x91\x8F"}},
      {"trailing relation", {letter(U'a'), {node::Character{U'='}}}, {17.207778f, 5.34f, 0.14f}, {0, 9.327778f},
       {"\xF0\x9D\x91\x8E", "="}},
      {"space", {letter(U'a'), {node::Character{U' '}}, letter(U'b')}, {15.48f, 7.6f, 0.14f}, {0, 8.55f},
       {"\xF0\x9D\x91\x8E", "\xF0\x9D\x91\x8F"}},
      {"h", {letter(U'h')}, {}, {0}, {"\xE2\x84\x8E"}},
      {"B", {letter(U'B')}, {}, {0}, {"\xF0\x9D\x90\xB5"}},
      {"greek", {letter(0x03B1)}, {}, {0}, {"\xCE\xB1"}},
      {"word", {word("sin")}, {14.76f, 7.36f, 0.14f}, {0}, {"sin"}},
  };
  for (const auto& c : cases) {
    auto box = lay_out_math(context(), c.row, kSize);
    ASSERT_TRUE(box) << c.name;
    if (c.extent.width > 0 || c.texts.empty()) expect_extent(*box, c.extent, c.name);
    const auto glyphs = items_of<Glyphs>(*box);
    ASSERT_EQ(glyphs.size(), c.texts.size()) << c.name;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      EXPECT_NEAR(glyphs[i].x, c.glyph_x[i], kNear) << c.name << " " << i;
      EXPECT_EQ(text_of(glyphs[i]), c.texts[i]) << c.name << " " << i;
    }
  }
  EXPECT_EQ(lay_out_math(context(), {}, 0.0f).error(), LayoutError::InvalidFontSize);
}

TEST(LayOutMath, EachStructureByItsBoxRule) {
  const struct {
    const char* name;
    onestore::MathNode object;
    Extent extent;
    std::vector<Rule> rules;
    std::vector<Stroke> strokes;
    std::vector<std::string> texts;  // of its glyph items, in drawing order
  } cases[] = {
      {"accent without a symbol", object(10, {kX}), {7.06f, 13.69f, 0}, {}, {}, {"\xF0\x9D\x91\xA5", "\xCB\x86"}},
      {"vector accent", object(10, {kX}, {0x20D7}), {9.92f, 10.48f, 0}, {}, {}, {"\xF0\x9D\x91\xA5", "\xE2\x86\x92"}},
      {"group", object(11, {kX}), {7.06f, 5.19f, 0}, {}, {}, {"\xF0\x9D\x91\xA5"}},
      {"border box", object(12, {kX}), {9.46f, 6.39f, 1.2f},
       {{0, -6.39f, 9.46f, -5.79f}, {0, 0.6f, 9.46f, 1.2f}, {0, -6.39f, 0.6f, 1.2f}, {8.86f, -6.39f, 9.46f, 1.2f}},
       {}, {"\xF0\x9D\x91\xA5"}},
      {"parentheses at their own size", object(13, {kX}, {U'(', U')'}), {15.54f, 7.01f, 2.01f}, {}, {},
       {"(", "\xF0\x9D\x91\xA5", ")"}},
      {"only an opening delimiter", object(13, {kA}, {U'('}), {10.79f, 7.01f, 2.01f}, {}, {},
       {"(", "\xF0\x9D\x91\x8E"}},
      {"delimiters around nothing", object(13, {}, {U'(', U')'}), {8.48f, 7.01f, 2.01f}, {}, {}, {"(", ")"}},
      {"equation array", object(15, {kX, kSin}), {14.76f, 9.845f, 4.845f}, {}, {},
       {"\xF0\x9D\x91\xA5", "sin"}},
      {"matrix, one column", object(20, {kX, kSin}), {14.76f, 9.845f, 4.845f}, {}, {}, {"\xF0\x9D\x91\xA5", "sin"}},
      {"matrix without cells", object(20, {}, {}, 3), {16.0f, 0, 0}, {}, {}, {}},
      {"matrix of five cells in two columns", object(20, {kX, kA, kB, kTwo, kSin}, {}, 2), {29.31f, 14.86f, 9.86f},
       {}, {}, {"\xF0\x9D\x91\xA5", "\xF0\x9D\x91\x8E", "\xF0\x9D\x91\x8F", "2", "sin"}},
      {"matrix of columns 0", object(20, {kX, kSin}, {}, 0), {14.76f, 9.845f, 4.845f}, {}, {},
       {"\xF0\x9D\x91\xA5", "sin"}},
      {"matrix of columns 1", object(20, {kX, kSin}, {}, 1), {14.76f, 9.845f, 4.845f}, {}, {},
       {"\xF0\x9D\x91\xA5", "sin"}},
      {"fraction", object(16, {kA, kB}), {8.93f, 9.48f, 6.74f}, {{0, -2.8f, 8.93f, -2.2f}}, {},
       {"\xF0\x9D\x91\x8E", "\xF0\x9D\x91\x8F"}},
      {"fraction, the other kind", object(26, {kA, kB}), {8.93f, 9.48f, 6.74f}, {{0, -2.8f, 8.93f, -2.2f}}, {},
       {"\xF0\x9D\x91\x8E", "\xF0\x9D\x91\x8F"}},
      {"lower limit", object(19, {kSin, kX}), {14.76f, 7.36f, 4.573f}, {}, {}, {"sin", "\xF0\x9D\x91\xA5"}},
      {"upper limit", object(33, {kSin, kX}), {14.76f, 11.793f, 0.14f}, {}, {}, {"sin", "\xF0\x9D\x91\xA5"}},
      {"sum with limits", object(21, {kX, kTwo, kX}, {0x2211}), {25.5875f, 17.6815f, 11.1205f}, {}, {},
       {"\xE2\x88\x91", "\xF0\x9D\x91\xA5", "2", "\xF0\x9D\x91\xA5"}},
      {"sum without a symbol or limits", object(21, {kEmpty, kEmpty, kX}), {25.5875f, 11.6875f, 6.6875f}, {}, {},
       {"\xE2\x88\x91", "\xF0\x9D\x91\xA5"}},
      {"integral with limits", object(21, {kX, kTwo, kX}, {0x222B}), {24.817f, 12.95f, 7.95f}, {}, {},
       {"\xE2\x88\xAB", "2", "\xF0\x9D\x91\xA5", "\xF0\x9D\x91\xA5"}},
      {"overbar", object(23, {kX}), {7.06f, 6.79f, 0}, {{0, -6.79f, 7.06f, -6.19f}}, {}, {"\xF0\x9D\x91\xA5"}},
      {"square root", object(25, {kX}), {11.36f, 6.39f, 0}, {{3.3f, -6.39f, 11.36f, -5.79f}},
       {{0, -2.3755f, 0.66f, -2.8755f, 0.6f}, {0.66f, -2.8755f, 1.925f, 0, 0.96f}, {1.925f, 0, 3.3f, -6.09f, 0.6f}},
       {"\xF0\x9D\x91\xA5"}},
      {"root with a degree", object(25, {kTwo, kX}), {12.34f, 7.5855f, 0}, {{4.28f, -6.39f, 12.34f, -5.79f}},
       {{0.98f, -2.3755f, 1.64f, -2.8755f, 0.6f}, {1.64f, -2.8755f, 2.905f, 0, 0.96f},
        {2.905f, 0, 4.28f, -6.09f, 0.6f}},
       {"\xF0\x9D\x91\xA5", "2"}},
      {"root of three arguments", object(25, {kTwo, kA, kX}), {11.36f, 6.39f, 0}, {{3.3f, -6.39f, 11.36f, -5.79f}},
       {{0, -2.3755f, 0.66f, -2.8755f, 0.6f}, {0.66f, -2.8755f, 1.925f, 0, 0.96f}, {1.925f, 0, 3.3f, -6.09f, 0.6f}},
       {"\xF0\x9D\x91\xA5"}},
      {"root with an empty degree", object(25, {kEmpty, kX}), {11.36f, 6.39f, 0}, {{3.3f, -6.39f, 11.36f, -5.79f}},
       {{0, -2.3755f, 0.66f, -2.8755f, 0.6f}, {0.66f, -2.8755f, 1.925f, 0, 0.96f}, {1.925f, 0, 3.3f, -6.09f, 0.6f}},
       {"\xF0\x9D\x91\xA5"}},
      {"subscript", object(29, {kX, kTwo}), {11.812f, 5.19f, 2.0f}, {}, {}, {"\xF0\x9D\x91\xA5", "2"}},
      {"superscript", object(31, {kX, kTwo}), {11.812f, 9.194f, 0}, {}, {}, {"\xF0\x9D\x91\xA5", "2"}},
      {"both scripts", object(30, {kX, kA, kTwo}), {11.945f, 9.194f, 3.098f}, {}, {},
       {"\xF0\x9D\x91\xA5", "2", "\xF0\x9D\x91\x8E"}},
      {"fraction of three", object(16, {kA, kB, kX}), {20.54f, 7.6f, 0.14f}, {}, {},
       {"\xF0\x9D\x91\x8E", "\xF0\x9D\x91\x8F", "\xF0\x9D\x91\xA5"}},
      {"fraction of one", object(16, {kA}, {U'+'}), {14.43f, 5.89f, 0.39f}, {}, {}, {"+", "\xF0\x9D\x91\x8E"}},
      {"superscript of three", object(31, {kX, kTwo, kA}), {19.97f, 7.42f, 0.14f}, {}, {},
       {"\xF0\x9D\x91\xA5", "2", "\xF0\x9D\x91\x8E"}},
      {"a kind without a rule", object(14, {kX}, {U'+'}), {14.94f, 5.89f, 0.39f}, {}, {}, {"+", "\xF0\x9D\x91\xA5"}},
  };
  for (const auto& c : cases) {
    auto box = lay_out_math(context(), std::span(&c.object, 1), kSize);
    ASSERT_TRUE(box) << c.name;
    expect_extent(*box, c.extent, c.name);
    expect_items(*box, c.rules, c.name);
    expect_items(*box, c.strokes, c.name);
    const auto glyphs = items_of<Glyphs>(*box);
    ASSERT_EQ(glyphs.size(), c.texts.size()) << c.name;
    for (std::size_t i = 0; i < glyphs.size(); ++i) EXPECT_EQ(text_of(glyphs[i]), c.texts[i]) << c.name << " " << i;
  }
}

// Where the parts go: the baselines and left edges of the glyph items of one structure.
TEST(LayOutMath, PartsStandWhereTheirRulePutsThem) {
  const struct {
    const char* name;
    onestore::MathNode object;
    std::vector<std::pair<float, float>> at;  // x, baseline y of each glyph item
  } cases[] = {
      {"accent centred over its base", object(10, {kX}), {{0, 0}, {1.03f, -5.69f}}},
      {"fraction", object(16, {kA, kB}), {{1.19f, -4.14f}, {1.0f, 6.6f}}},
      {"equation array flush left", object(15, {kX, kSin}), {{0, -4.655f}, {0, 4.705f}}},
      {"matrix centred", object(20, {kX, kSin}), {{3.85f, -4.655f}, {0, 4.705f}}},
      // Rows of ascent 5.34, 7.6, 7.36, each of descent 0.14, centred on the axis; columns 14.76 and 6.55.
      {"five cells in two columns", object(20, {kX, kA, kB, kTwo, kSin}, {}, 2),
       {{3.85f, -9.52f}, {22.76f, -9.52f}, {3.915f, 0.22f}, {22.855f, 0.22f}, {0, 9.72f}}},
      {"sum: limits below and above", object(21, {kX, kTwo, kX}, {0x2211}),
       {{0, 2.3125f}, {6.04275f, 11.1205f}, {6.28775f, -12.4875f}, {18.5275f, 0}}},
      {"integral: limits at its right", object(21, {kX, kTwo, kX}, {0x222B}),
       {{0, 2.725f}, {11.805f, -7.756f}, {9.805f, 7.95f}, {17.757f, 0}}},
      {"subscript alone", object(29, {kX, kTwo}), {{0, 0}, {7.36f, 2.0f}}},
      {"subscript beside a superscript", object(30, {kX, kA, kTwo}), {{0, 0}, {7.36f, -4.0f}, {7.36f, 3.0f}}},
      {"degree above the knee", object(25, {kTwo, kX}), {{4.78f, 0}, {0, -3.8755f}}},
  };
  for (const auto& c : cases) {
    auto box = lay_out_math(context(), std::span(&c.object, 1), kSize);
    ASSERT_TRUE(box) << c.name;
    const auto glyphs = items_of<Glyphs>(*box);
    ASSERT_EQ(glyphs.size(), c.at.size()) << c.name;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      EXPECT_NEAR(glyphs[i].x, c.at[i].first, kNear) << c.name << " " << i;
      EXPECT_NEAR(baseline_of(glyphs[i]), c.at[i].second, kNear) << c.name << " " << i;
    }
  }
}

// A delimiter keeps its natural glyph until twice the content's larger reach from the axis passes
// 1.15 em; past it the drawn ink covers that extent (a size variant of the font, its parts stacked, or
// for a character without variants the glyph shaped larger), never far beyond it, centred on the axis.
TEST(StretchDelimiter, CoversItsContentAndStaysOnTheAxis) {
  const auto natural = [](char32_t c) {
    auto shaped = shape_math_text(context(), std::string(c == U'(' ? "(" : c == U'[' ? "[" : "x"), kSize);
    EXPECT_TRUE(shaped);
    return shaped ? Extent{shaped->width, shaped->ascent, shaped->descent} : Extent{};
  };
  enum class Drawn { Natural, FromTheFont, ShapedLarger };
  const struct {
    const char* name;
    char32_t c;
    float em;  // the content's extent about the axis; 0: empty content
    Drawn drawn;
  } cases[] = {
      {"empty", U'(', 0, Drawn::Natural},
      {"half an em", U'(', 0.5f, Drawn::Natural},
      {"1.15 em exactly", U'(', 1.15f, Drawn::Natural},
      {"two em", U'(', 2, Drawn::FromTheFont},
      {"four em", U'(', 4, Drawn::FromTheFont},
      {"three em", U'(', 3, Drawn::FromTheFont},
      {"eight em", U'(', 8, Drawn::FromTheFont},
      {"bracket, four em", U'[', 4, Drawn::FromTheFont},
      {"bracket, eight em", U'[', 8, Drawn::FromTheFont},
      {"no variants, two em", U'x', 2, Drawn::ShapedLarger},
      {"no variants, eight em", U'x', 8, Drawn::ShapedLarger},
  };
  constexpr float kAxis = 0.25f * kSize;
  for (const auto& c : cases) {
    const float half = c.em * kSize / 2;
    const float ascent = c.em > 0 ? kAxis + half : 0.0f;
    const float descent = c.em > 0 ? half - kAxis : 0.0f;
    auto box = stretch_delimiter(context(), ascent, descent, kSize, c.c);
    ASSERT_TRUE(box) << c.name;
    EXPECT_NEAR(box->ascent - box->descent, 2 * kAxis, 1e-3) << c.name;  // centred on the axis
    const auto glyphs = items_of<Glyphs>(*box);
    const auto from_font = items_of<math_item::FontGlyphs>(*box);
    if (c.drawn == Drawn::FromTheFont) {
      EXPECT_TRUE(glyphs.empty()) << c.name;
      EXPECT_EQ(from_font.size(), 1u) << c.name;
    } else {
      EXPECT_EQ(glyphs.size(), 1u) << c.name;
      EXPECT_TRUE(from_font.empty()) << c.name;
    }
    const float ink = box->ascent + box->descent;
    if (c.drawn == Drawn::Natural) {
      const Extent e = natural(c.c);
      EXPECT_NEAR(box->width, e.width, kNear) << c.name;
      EXPECT_NEAR(ink, e.ascent + e.descent, kNear) << c.name;
      EXPECT_NEAR(glyphs[0].text->layout->shaped().shaped().runs.front().size, kSize, 1e-3) << c.name;
      continue;
    }
    EXPECT_GE(box->ascent + 1e-3f, ascent) << c.name;
    EXPECT_GE(box->descent + 1e-3f, descent) << c.name;
    EXPECT_LE(ink, c.em * kSize * 1.25f) << c.name;
    EXPECT_GT(box->width, 0) << c.name;
  }
}

TEST(StackLimits, CentresTheNarrowerPartsOnTheWidest) {
  const MathBox base{{}, 10, 4, 1};
  const MathBox wide{{}, 14, 2, 3};
  const MathBox narrow{{}, 4, 2, 1};
  const struct {
    const char* name;
    std::optional<MathBox> below;
    std::optional<MathBox> above;
    Extent extent;
  } cases[] = {
      {"neither", std::nullopt, std::nullopt, {10, 4, 1}},
      {"below, wider", wide, std::nullopt, {14, 4, 1 + 0.8f + 2 + 3}},
      {"above, narrower", std::nullopt, narrow, {10, 4 + 0.8f + 1 + 2, 1}},
  };
  for (const auto& c : cases) expect_extent(stack_limits(kSize, base, c.below, c.above), c.extent, c.name);
}

}  // namespace math_structures_test
}  // namespace
