// The texts made of file names, addresses, dialog filters and typed answers.
#include "quillmere/desktop/file_texts.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {
namespace file_texts_test {

using namespace quillmere;

TEST(FileTexts, PercentEncodingKeepsOnlyTheUnreservedBytesAndSlashes) {
  struct Case {
    std::string text;
    std::string encoded;
  };
  const Case cases[] = {
      {"a b/\u00fc", "a%20b/%C3%BC"},
      {"", ""},
      {"Az09-._~/", "Az09-._~/"},
      {"100%#?&=+", "100%25%23%3F%26%3D%2B"},
      {std::string("nul\0x", 5), "nul%00x"},
      {"\\:@", "%5C%3A%40"},
  };
  for (const Case& c : cases) EXPECT_EQ(percent_encode(c.text), c.encoded) << c.text;
}

TEST(FileTexts, TitlesAndRecordingNamesAsFileNames) {
  struct Case {
    std::string title, file, recording;
  };
  const Case cases[] = {
      {"Plan: week\t2", "Plan- week 2", "Plan: week\t2"},
      {R"(a"b*c/d:e<f>g?h\i|j)", "a-b-c-d-e-f-g-h-i-j", R"(a"b*c_d:e<f>g?h_i|j)"},
      {"   ", "   ", "   "},
      {std::string("x\0y", 3), "x y", "x_y"},
      {"del\x7F and \u0080\u009F", "del  and   ", "del\x7F and \u0080\u009F"},
      {"caf\u00e9 \u00a0\u2019", "caf\u00e9 \u00a0\u2019", "caf\u00e9 \u00a0\u2019"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(title_file_name(c.title), c.file) << c.title;
    EXPECT_EQ(recording_file_name(c.title), c.recording) << c.title;
  }
}

TEST(FileTexts, PathsAfterAPrefixAndDialogPatterns) {
  const std::vector<std::string> texts{"file:///home/a", "file://C:\\notes\\b.one", "smb://srv/x", "file://"};
  EXPECT_EQ(paths_after_prefix(texts, "file://"), (std::vector<std::string>{"/home/a", "C:/notes/b.one", ""}));
  EXPECT_TRUE(paths_after_prefix(texts, "ftp://").empty());
  const std::string_view extensions[] = {"one", "onetoc2"};
  EXPECT_EQ(extension_patterns(extensions), (std::vector<std::string>{"*.one", "*.onetoc2"}));
  EXPECT_TRUE(extension_patterns({}).empty());
}

TEST(FileTexts, DigitRunsReadEveryRunOfDigitsAndNoSign) {
  struct Case {
    std::string text;
    std::vector<std::int32_t> numbers;
  };
  const Case cases[] = {
      {"14:30", {14, 30}},
      {"2026-10-01", {2026, 10, 1}},
      {"-5", {5}},
      {"11111111111", {2147483647}},
      {"2147483647 2147483648", {2147483647, 2147483647}},
      {"000000000000000000042", {42}},
      {"no digits", {}},
      {"", {}},
      {"\u0663 7\u00b2", {7}},
      {"a1b22c", {1, 22}},
  };
  for (const Case& c : cases) EXPECT_EQ(digit_runs(c.text), c.numbers) << c.text;
}

TEST(FileTexts, ColourValuesAreDecimalTriplesOrSixHexadecimalDigits) {
  using quillmere::ColorValue;
  struct Case {
    std::string text;
    std::optional<ColorValue> colour;
  };
  const Case cases[] = {
      {"255,128,0", ColorValue{255, 128, 0}},
      {" 255 ,\t128 , 0 ", ColorValue{255, 128, 0}},
      {"255,128,0,7", ColorValue{255, 128, 0}},
      {"1,2,3,x,", ColorValue{1, 2, 3}},
      {"+1,+2,+3", ColorValue{1, 2, 3}},
      {"256,0,0", std::nullopt},
      {"1,2", std::nullopt},
      {"1,,3", std::nullopt},
      {"+,2,3", std::nullopt},
      {"-1,2,3", std::nullopt},
      {"1,2,3x", std::nullopt},
      {"", std::nullopt},
      {"#FF8000", ColorValue{255, 128, 0}},
      {"#ff8000", ColorValue{255, 128, 0}},
      {"#+FF800", ColorValue{0x0F, 0xF8, 0x00}},
      {"#FFF", std::nullopt},
      {"#FF80000", std::nullopt},
      {"#FF80G0", std::nullopt},
      {" #FF8000", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(quillmere::parse_color_value(c.text), c.colour) << c.text;
}

TEST(FileTexts, AnswersAreTrimmedOfUnicodeWhiteSpaceAndReadAsUtf8) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"  a b \n", "a b"},
      {"\u00a0\u3000a\u2028", "a"},
      {"\u200b a", "\u200b a"},  // a zero-width space is no white space
      {"a\xff", "a\uFFFD"},
      {"\xc3", "\uFFFD"},
      {"\xe2\x80", "\uFFFD\uFFFD"},
      {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},  // a surrogate
      {"\xc0\xaf", "\uFFFD\uFFFD"},              // an overlong "/"
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(quillmere::trim_white_space(quillmere::replace_invalid_utf8(c.bytes)), c.text) << c.bytes;
}

}  // namespace file_texts_test
}  // namespace
