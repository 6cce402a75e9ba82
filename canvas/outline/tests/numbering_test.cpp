#include "canvas/outline/numbering.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {
namespace numbering_test {

using canvas::LayoutError;
using canvas::list_number_text;

// U+FFFD, then the style character.
std::string format(std::string prefix, char32_t style, std::string suffix) {
  std::string out = std::move(prefix) + "\xEF\xBF\xBD";
  if (style < 0x80) {
    out.push_back(static_cast<char>(style));
  } else {
    out.push_back(static_cast<char>(0xC0 | (style >> 6)));
    out.push_back(static_cast<char>(0x80 | (style & 0x3F)));
  }
  return out + suffix;
}

TEST(ListNumbers, EveryStyle) {
  const struct {
    std::string format;
    std::uint32_t number;
    std::string text;
  } cases[] = {
      {format("", 0, "."), 7, "7."},
      {format("", 0, ""), 0, "0"},
      {format("", 0, ""), 4294967295u, "4294967295"},
      {format("(", 3, ")"), 28, "(BB)"},
      {format("", 3, ""), 1, "A"},
      {format("", 3, ""), 26, "Z"},
      {format("", 3, ""), 27, "AA"},
      {format("", 1, ""), 1999, "MCMXCIX"},
      {format("", 1, ""), 2024, "MMXXIV"},
      {format("", 1, ""), 5000, "MMMMM"},
      {format("", 1, ""), 4, "IV"},
      {format("", 2, ")"), 4, "iv)"},
      {format("", 2, ""), 27, "xxvii"},
      {format("", 4, ""), 52, "zz"},
      {format("", 4, ""), 53, "aaa"},
      {format("", 4, ""), 780, std::string(30, 'z')},
      {format("", 4, ""), 781, "a"},
      {format("", 5, ""), 0, "0th"},
      {format("", 5, ""), 1, "1st"},
      {format("", 5, ""), 11, "11th"},
      {format("", 5, ""), 12, "12th"},
      {format("", 5, ""), 13, "13th"},
      {format("", 5, ""), 21, "21st"},
      {format("", 5, ""), 22, "22nd"},
      {format("", 5, ""), 23, "23rd"},
      {format("", 5, ""), 101, "101st"},
      {format("", 5, ""), 112, "112th"},
      {format("", 6, "."), 1, "One."},
      {format("", 6, ""), 27, "Twenty-seven"},
      {format("", 6, ""), 110, "One hundred ten"},
      {format("", 6, ""), 307, "Three hundred seven"},
      {format("", 6, ""), 1000, "One thousand"},
      {format("", 6, ""), 1001, "One thousand one"},
      {format("", 6, ""), 21105, "Twenty-one thousand one hundred five"},
      {format("", 6, ""), 999999, "Nine hundred ninety-nine thousand nine hundred ninety-nine"},
      {format("", 7, ""), 1, "First"},
      {format("", 7, ""), 4, "Fourth"},
      {format("", 7, ""), 11, "Eleventh"},
      {format("", 7, ""), 12, "Twelfth"},
      {format("", 7, ""), 21, "Twenty-first"},
      {format("", 7, ""), 27, "Twenty-seventh"},
      {format("", 7, ""), 40, "Fortieth"},
      {format("", 7, ""), 58, "Fifty-eighth"},
      {format("", 7, ""), 100, "One hundredth"},
      {format("", 7, ""), 2000, "Two thousandth"},
      {format("", 22, ""), 5, "05"},
      {format("", 22, ""), 0, "00"},
      {format("", 22, ""), 27, "27"},
      {format("", 22, ""), 123, "123"},
      {format("Étape ", 0, " — \xEF\xBF\xBD"), 3, "Étape 3 — \xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    auto text = list_number_text(c.format, c.number);
    ASSERT_TRUE(text) << c.format << " " << c.number;
    EXPECT_EQ(*text, c.text) << c.number;
  }
}

TEST(ListNumbers, Refusals) {
  const struct {
    std::string format;
    std::uint32_t number;
    LayoutError error;
  } cases[] = {
      {"1.", 1, LayoutError::InvalidList},
      {"", 1, LayoutError::InvalidList},
      {"x\xEF\xBF\xBD", 1, LayoutError::UnsupportedContent},
      {format("", 8, ""), 1, LayoutError::UnsupportedContent},
      {format("", 21, ""), 1, LayoutError::UnsupportedContent},
      {format("", 0xE9, ""), 1, LayoutError::UnsupportedContent},
      {"\xEF\xBF\xBD\xFF", 1, LayoutError::UnsupportedContent},
      {format("", 1, ""), 0, LayoutError::UnsupportedContent},
      {format("", 1, ""), 1000000, LayoutError::UnsupportedContent},
      {format("", 2, ""), 0, LayoutError::UnsupportedContent},
      {format("", 3, ""), 0, LayoutError::UnsupportedContent},
      {format("", 4, ""), 0, LayoutError::UnsupportedContent},
      {format("", 6, ""), 0, LayoutError::UnsupportedContent},
      {format("", 6, ""), 1000000, LayoutError::UnsupportedContent},
      {format("", 7, ""), 1000000, LayoutError::UnsupportedContent},
      {format("", 7, ""), 4294967295u, LayoutError::UnsupportedContent},
  };
  for (const auto& c : cases) {
    auto text = list_number_text(c.format, c.number);
    ASSERT_FALSE(text) << c.format << " " << c.number;
    EXPECT_EQ(text.error(), c.error) << c.format << " " << c.number;
  }
}

TEST(ListNumbers, TheNumberingGalleryFormsEveryPreview) {
  // The application previews its nineteen formats with the numbers 1, 2 and 3.
  const struct {
    std::string format;
    const char* three;
  } gallery[] = {
      {format("", 0, "."), "3."},   {format("", 5, "."), "3rd."},   {format("", 4, "."), "c."},
      {format("", 3, "."), "C."},   {format("", 2, "."), "iii."},   {format("", 1, "."), "III."},
      {format("", 6, "."), "Three."}, {format("", 7, "."), "Third."}, {format("", 0, ")"), "3)"},
      {format("", 4, ")"), "c)"},   {format("", 3, ")"), "C)"},     {format("", 2, ")"), "iii)"},
      {format("", 1, ")"), "III)"}, {format("(", 0, ")"), "(3)"},   {format("(", 3, ")"), "(C)"},
      {format("(", 4, ")"), "(c)"}, {format("(", 2, ")"), "(iii)"}, {format("(", 1, ")"), "(III)"},
      {format("", 0, "-"), "3-"},
  };
  for (const auto& entry : gallery) {
    for (std::uint32_t n = 1; n <= 3; ++n) ASSERT_TRUE(list_number_text(entry.format, n)) << entry.format;
    EXPECT_EQ(*list_number_text(entry.format, 3), entry.three);
  }
}

}  // namespace numbering_test
}  // namespace
