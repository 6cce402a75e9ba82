// The reader and writer conventions of the cache JSON, seen through small records.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notebook/json/tests/json_support.hpp"

namespace notebook {
namespace {
namespace reader_test {

using namespace onestore;
using testing::bytes_of;
using testing::outcome;
using testing::read_both;
using testing::refusal;

TEST(CacheJsonWriter, LayoutOfNothingIsSixNullsAndNumbersGetTheirPoint) {
  auto empty = read_both<Layout>("{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*to_cache_json(*empty),
            R"({"x":null,"y":null,"max_width":null,"width_set_by_user":null,"max_height":null,"reserved_width":null})");
  auto whole = read_both<Layout>(R"({"x":72})");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->x, 72.0f);
  EXPECT_EQ(to_cache_json(*whole)->substr(0, 9), R"({"x":72.0)");
}

TEST(CacheJsonWriter, FloatsInShortestDigits) {
  const struct {
    float value;
    const char* text;
  } cases[] = {{0.1f, "0.1"},       {100.0f, "100.0"},   {-2.5f, "-2.5"},    {1e16f, "1e16"},
               {1.5e-7f, "1.5e-7"}, {3.0e38f, "3e38"},   {0.0f, "0.0"},      {-0.0f, "-0.0"},
               {16777216.0f, "16777216.0"}, {0.001f, "0.001"}};
  for (const auto& c : cases) {
    Layout layout;
    layout.x = c.value;
    auto text = to_cache_json(layout);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->substr(5, text->find(',') - 5), c.text);
    auto back = read_both<Layout>(*text);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::signbit(*back->x), std::signbit(c.value));
    EXPECT_EQ(*back->x, c.value);
  }
}

TEST(CacheJsonWriter, StringEscapes) {
  Paragraph p;
  p.text = std::string("line\nquote\"back\\\x01 tab\t\b\f\r é/");
  EXPECT_EQ(*to_cache_json(p), R"({"text":"line\nquote\"back\\\u0001 tab\t\b\f\r é/","spans":[]})");
  testing::expect_round_trip(p);
}

TEST(CacheJsonWriter, RefusesWhatCannotBeReadBack) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  RuleLines rules{nan, 0, vertical_rule::Margin{1}};
  EXPECT_EQ(outcome(to_cache_json(rules)), "invalid value: floating point `NaN`, expected a finite f32");
  Outline outline;
  outline.indents = {1.0f, inf};
  EXPECT_EQ(outcome(to_cache_json(outline)), "invalid value: floating point `inf`, expected a finite f32");
  InkStroke stroke;
  stroke.points = {{0.0f, -inf}};
  EXPECT_EQ(outcome(to_cache_json(stroke)), "invalid value: floating point `-inf`, expected a finite f32");
  Ink ink;
  ink.shape = ink_shape::Closed{{1.0f, 0.0f, nan, 1.0f, 0.0f, 0.0f}, {}};
  EXPECT_EQ(outcome(to_cache_json(ink)), "invalid value: floating point `NaN`, expected a finite f32");
  // An optional float is written null and reads back absent.
  Layout layout;
  layout.x = nan;
  layout.y = inf;
  auto text = to_cache_json(layout);
  ASSERT_TRUE(text);
  auto back = read_both<Layout>(*text);
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->x);
  EXPECT_FALSE(back->y);
}

// Ink nested in ink: each level is an object and its `groups` array.
Ink nested_ink(std::size_t levels) {
  Ink ink;
  for (std::size_t i = 1; i < levels; ++i) {
    Ink outer;
    outer.groups.push_back(std::move(ink));
    ink = std::move(outer);
  }
  return ink;
}

TEST(CacheJsonWriter, RefusesNestingTheReadersWouldNotFollow) {
  // An Ink of n levels nests 2n - 1 objects and arrays, its layout one more.
  auto deep = to_cache_json(nested_ink(63));
  EXPECT_TRUE(deep) << outcome(deep);
  if (deep) {
    EXPECT_TRUE(read_both<Ink>(*deep));
  }
  EXPECT_EQ(outcome(to_cache_json(nested_ink(64))), "a value nested deeper than 127 levels cannot be read back");
}

std::string nested_arrays(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(CacheJsonReader, NestingLimit) {
  // The object is one level: 126 arrays inside make 127 levels, read and skipped.
  EXPECT_EQ(refusal<Layout>(R"({"skipped":)" + nested_arrays(126) + "}"), "ok");
  EXPECT_EQ(refusal<Layout>(R"({"skipped":)" + nested_arrays(127) + "}"), "recursion limit exceeded");
  // Where the value is read as a record, the first fault is met before the depth.
  EXPECT_EQ(refusal<Layout>(nested_arrays(128)), "invalid type: sequence, expected f32");
  // The value tree of whole files.
  EXPECT_TRUE(onestore::json::parse_value_bytes(bytes_of(nested_arrays(127))));
  EXPECT_EQ(outcome(onestore::json::parse_value_bytes(bytes_of(nested_arrays(128)))), "recursion limit exceeded");
}

TEST(CacheJsonReader, Conventions) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      // The array form and its length.
      {"[null,null,null,null,null,null]", "ok"},
      {"[1,2,3,true,4,5]", "ok"},
      {"[null,null,null,null,null]", "invalid length 5, expected struct Layout with 6 elements"},
      {"[null,null,null,null,null,null,null]", "trailing characters"},
      {"[]", "invalid length 0, expected struct Layout with 6 elements"},
      // Keys.
      {R"({"x":1,"x":2})", "duplicate field `x`"},
      {R"({"x":null,"x":null})", "duplicate field `x`"},
      {R"({"x":1,"x":)", "duplicate field `x`"},  // before its value is read
      {R"({"X":"any","unknown":{"a":[1,{"b":null}]},"y":2})", "ok"},
      {R"({"x":1,})", "trailing comma"},
      {R"({"x" 1})", "expected `:`"},
      {R"({x:1})", "key must be a string"},
      {R"({"x":1 "y":2})", "expected `,` or `}`"},
      // Values.
      {R"({"width_set_by_user":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"x":"72"})", "invalid type: string \"72\", expected f32"},
      {R"({"x":1e39})", "invalid value: floating point `1e39`, expected a finite f32"},
      {R"({"x":-1e-60})", "ok"},
      {R"({"x":01})", "invalid number"},
      {R"({"x":1.})", "invalid number"},
      {R"({"x":nul})", "expected ident"},
      {R"({"x":)", "EOF while parsing a value"},
      {R"({"x":1)", "EOF while parsing an object"},
      {"", "EOF while parsing a value"},
      {"null", "invalid type: null, expected struct Layout"},
      {"\"Layout\"", "invalid type: string \"Layout\", expected struct Layout"},
      // After the value.
      {"{} \t\r\n", "ok"},
      {"{} {}", "trailing characters"},
      {"{}x", "trailing characters"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal<Layout>(c.text), c.expected) << c.text;
}

TEST(CacheJsonReader, IntegersAreExact) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"18446744073709551615", "ok"},
      {"-0", "ok"},
      {"18446744073709551616", "invalid type: floating point `1.8446744073709552e19`, expected u64"},
      {"-99999999999999999999", "invalid type: floating point `-1e20`, expected u64"},
      {"-1", "invalid value: integer `-1`, expected u64"},
      {"1.0", "invalid type: floating point `1.0`, expected u64"},
      {"1e3", "invalid type: floating point `1000.0`, expected u64"},
      {"\"1\"", "invalid type: string \"1\", expected u64"},
  };
  for (const auto& c : cases) {
    const std::string text = std::string(R"({"end":)") + c.text + R"(,"format":{}})";
    EXPECT_EQ(refusal<Span>(text), c.expected) << text;
  }
  EXPECT_EQ(read_both<Span>(R"({"end":18446744073709551615,"format":{}})")->end, 18446744073709551615ull);
  EXPECT_EQ(read_both<Span>(R"({"end":-0,"format":{}})")->end, 0u);
}

TEST(CacheJsonReader, FloatsAreTheNearestToTheirDigits) {
  // Halfway between 1 and the next float, rounded through a double, gives 1; the digits are above it.
  EXPECT_EQ(read_both<Layout>(R"({"x":1.0000000596046448})")->x, 1.00000012f);
  EXPECT_EQ(read_both<Layout>(R"({"x":16777217})")->x, 16777216.0f);
  EXPECT_EQ(read_both<Layout>(R"({"x":0.1})")->x, 0.1f);
  EXPECT_EQ(read_both<Layout>(R"({"x":-3})")->x, -3.0f);
}

TEST(CacheJsonReader, Strings) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {R"("a\"b\\c\/d\b\f\n\r\t")", "a\"b\\c/d\b\f\n\r\t"},
      {R"("\u00e9\u20AC")", "é€"},
      {R"("\ud834\udd1e")", "\U0001D11E"},
      {"\"é\"", "é"},
  };
  for (const auto& c : cases) {
    const std::string text = std::string(R"({"text":)") + c.text + R"(,"spans":[]})";
    auto p = read_both<Paragraph>(text);
    ASSERT_TRUE(p) << text << ": " << outcome(p);
    EXPECT_EQ(p->text, c.expected);
  }
  const struct {
    const char* text;
    const char* expected;
  } refusals[] = {
      {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string"},
      {R"("\ud834")", "lone surrogate in hex escape"},
      {R"("\udd1e")", "lone surrogate in hex escape"},
      {R"("\ud834\u0041")", "lone surrogate in hex escape"},
      {R"("\x")", "invalid escape"},
      {R"("\u12G4")", "invalid escape"},
  };
  for (const auto& c : refusals) {
    const std::string text = std::string(R"({"text":)") + c.text + R"(,"spans":[]})";
    EXPECT_EQ(refusal<Paragraph>(text), c.expected) << text;
  }
  EXPECT_EQ(refusal<Paragraph>(R"({"text":"abc)"), "EOF while parsing a string");
  EXPECT_EQ(refusal<Paragraph>(R"({"text":"abc\)"), "EOF while parsing a string");
}

TEST(CacheJsonReader, ByteReaderChecksEveryString) {
  const std::string bad = "\xC3\x28";     // a lead byte without its continuation
  const std::string overlong = "\xC0\xAF";  // "/" in two bytes
  const std::string surrogate = "\xED\xA0\x80";
  for (const std::string& bytes : {bad, overlong, surrogate}) {
    for (const std::string& text : {R"({"text":")" + bytes + R"(","spans":[]})",
                                    R"({"text":"","spans":[],")" + bytes + R"(":1})",
                                    R"({"text":"","spans":[],"skipped":["a\n)" + bytes + R"("]})",
                                    R"({"text":"\u00e9)" + bytes + R"(","spans":[]})"}) {
      auto by_bytes = from_cache_json_bytes<Paragraph>(bytes_of(text));
      EXPECT_EQ(outcome(by_bytes), "invalid unicode code point") << text;
      EXPECT_TRUE(from_cache_json_text<Paragraph>(text)) << text;
    }
  }
}

TEST(CacheJsonReader, PositionsAreWhereReadingStopped) {
  auto r = from_cache_json_text<Layout>("{\n  \"x\": \"a\"}");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().line, 2u);
  EXPECT_EQ(r.error().column, 8u);
  EXPECT_EQ(to_string(r.error()), "invalid type: string \"a\", expected f32 at line 2 column 8");
  auto missing = from_cache_json_text<RuleLines>("{\"spacing\":1,\n\"color\":2}");
  ASSERT_FALSE(missing);
  EXPECT_EQ(to_string(missing.error()), "missing field `vertical` at line 2 column 11");
}

TEST(CacheJsonReader, EnumerationForms) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {R"({"Margin":5})", "ok"},
      {R"({"Grid":{"spacing":1,"color":2}})", "ok"},
      {R"({"Grid":[1,2]})", "ok"},
      {R"("Margin")", "invalid type: unit variant, expected newtype variant"},
      {R"("Grid")", "invalid type: unit variant, expected struct variant"},
      {R"({"Grid":{"spacing":1}})", "missing field `color`"},
      {R"({"Margin":5,"Grid":{"spacing":1,"color":2}})", "expected value"},
      {R"({})", "expected value"},
      {R"({"Lines":1})", "unknown variant `Lines`, expected `Margin` or `Grid`"},
      {R"(5)", "expected value"},
      {R"(null)", "expected value"},
      {R"({"Margin":5)", "EOF while parsing an object"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal<VerticalRule>(c.text), c.expected) << c.text;
  const struct {
    const char* text;
    const char* expected;
  } dates[] = {
      {R"("Date")", "ok"},
      {R"({"Time":null})", "ok"},
      {R"({"Time":{}})", "invalid type: map, expected unit"},
      {R"({"Time":0})", "invalid type: integer `0`, expected unit"},
      {R"("date")", "unknown variant `date`, expected `Date` or `Time`"},
  };
  for (const auto& c : dates) EXPECT_EQ(refusal<DateField>(c.text), c.expected) << c.text;
}

}  // namespace reader_test
}  // namespace
}  // namespace notebook
