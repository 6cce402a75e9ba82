#include "canvas/outline/symbols.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {
namespace symbols_test {

std::string symbol(std::string_view text) {
  std::string out;
  canvas::symbol_font_text(text, out);
  return out;
}
std::string wingdings(std::string_view text) {
  std::string out;
  canvas::wingdings_font_text(text, out);
  return out;
}
std::string controls(std::string_view text) {
  std::string out;
  canvas::replace_control_characters(text, out);
  return out;
}

TEST(SymbolFonts, SymbolCodesBecomeTheirCharacters) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"a", "\xCE\xB1"},                                  // α
      {"p", "\xCF\x80"},                                  // π
      {"0123456789+,./:;<=>", "0123456789+,./:;<=>"},     // identity entries
      {"\"", "\xE2\x88\x80"},                             // ∀
      {"\xC3\x92\xC3\x93\xC3\x94", "\xC2\xAE\xC2\xA9\xE2\x84\xA2"},  // 0xD2..0xD4: ® © ™
      {"\xC3\xA2\xC3\xA3\xC3\xA4", "\xC2\xAE\xC2\xA9\xE2\x84\xA2"},  // 0xE2..0xE4: ® © ™
      {"\xC3\xB0", "\xEF\xA3\xBF"},                       // 0xF0: U+F8FF
      {"\xC3\xA1\xC3\xB1", "\xE3\x80\x88\xE3\x80\x89"},   // 0xE1, 0xF1: U+3008, U+3009
      {"\x7F\xC2\x80\xC2\x9F\xC3\xBF\xC4\x80", "\x7F\xC2\x80\xC2\x9F\xC3\xBF\xC4\x80"},  // no entry
      {"\xEF\x80\xA1", "\xEF\x80\xA1"},                   // U+F021 is not a code
      {"~", "\xE2\x88\xBC"},
      {"\xC2\xA0\xC3\xBE", "\xE2\x82\xAC\xE2\x8E\xAD"},   // 0xA0 €, 0xFE
  };
  for (const auto& c : cases) EXPECT_EQ(symbol(c.in), c.out) << c.in;
}

TEST(SymbolFonts, WingdingsCodesMoveToThePrivateUseArea) {
  EXPECT_EQ(wingdings("\x1F"), "\x1F");
  EXPECT_EQ(wingdings(" "), "\xEF\x80\xA0");       // U+F020
  EXPECT_EQ(wingdings("\xC3\xBF"), "\xEF\x83\xBF");  // U+00FF → U+F0FF
  EXPECT_EQ(wingdings("\xC4\x80"), "\xC4\x80");    // U+0100 stays
}

TEST(SymbolFonts, TheFontNameChoosesTheMapping) {
  EXPECT_EQ(canvas::map_symbol_font_text("SYMBOL", "a"), "\xCE\xB1");
  EXPECT_EQ(canvas::map_symbol_font_text("Wingdings 3", "l"), "\xEF\x81\xAC");
  EXPECT_EQ(canvas::map_symbol_font_text("wingdings2", "l"), "\xEF\x81\xAC");
  EXPECT_EQ(canvas::map_symbol_font_text("Wingding", "l"), "l");
  EXPECT_EQ(canvas::map_symbol_font_text("Wingdings", "l"), "\xEF\x81\xAC");
  EXPECT_EQ(canvas::map_symbol_font_text("Symbola", "a"), "a");
}

// Without the Wingdings font, the bullet gallery's codes of each Wingdings font draw as the characters
// Unicode has for their pictures; with it, and for codes without such a character, the Private Use
// forms stay. Symbol text is the same either way.
TEST(SymbolFonts, AMissingWingdingsFontDrawsItsCodesAsTheirUnicodeCharacters) {
  const struct {
    const char* font;
    const char* text;
    bool present;
    const char* drawn;
  } cases[] = {
      {"Wingdings", "l", false, "\u25CF"},           // ●
      {"Wingdings", "v", false, "\u2756"},           // ❖
      {"Wingdings", "w", false, "\u2B25"},           // ⬥
      {"Wingdings", "\u00A7", false, "\u25AA"},      // ▪
      {"Wingdings", "\u00B2", false, "\u27E1"},      // ⟡
      {"Wingdings", "\u00D8", false, "\u27A2"},      // ➢
      {"Wingdings", "\u00FC", false, "\u2714"},      // ✔
      {"Wingdings", "JKL", false, "\u263A\U0001F610\u2639"},
      {"WINGDINGS", "(*", false, "\u260E\u2709"},
      {"Wingdings 2", "\u009C\u009D", false, "\u2B58\u29BF"},
      {"wingdings2", "P", false, "\u2714"},
      {"Wingdings 3", "}", false, "\u25B8"},
      {"Wingdings 3", "l", false, "\uF06C"},          // no stand-in in the third font
      {"Wingdings", "\u00B7", false, "\uF0B7"},      // a code with no close character
      {"Wingdings", "\u0100a", false, "\u0100\u264B"},  // U+0100 stays; a is the fourth sign
      {"Wingdings", "l", true, "\uF06C"},             // the font draws its own codes
      {"Symbol", "a", false, "\u03B1"},
      {"Wingding", "l", false, "l"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(canvas::displayed_symbol_font_text(c.font, c.text, c.present), c.drawn) << c.font << " " << c.text;
}

TEST(SymbolFonts, ControlCharactersBecomeSpaces) {
  EXPECT_EQ(controls("a\tb"), "a b");
  EXPECT_EQ(controls("a\nb\r"), "a b ");
  EXPECT_EQ(controls("\xC2\x85"), " ");
  EXPECT_EQ(controls("\x7F"), " ");
  EXPECT_EQ(controls("\xC2\xA0"), "\xC2\xA0");
  // A malformed byte is kept, so nothing the user typed is lost.
  EXPECT_EQ(controls("a\xFF" "b"), "a\xFF" "b");
}

}  // namespace symbols_test
}  // namespace
