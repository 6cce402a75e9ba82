// Character mappings applied before text is laid out or inserted: text set in the Symbol font becomes
// the Unicode characters its codes stand for, the codes of a Wingdings font move into the Private Use
// Area (U+F020 to U+F0FF), and control characters inserted into a paragraph become spaces. Each maps one
// character at a time, keeps the number of characters and copies what it does not cover; each appends
// to the caller's text.
//
// The Private Use forms draw only in the Wingdings fonts themselves. Where the system lacks the font,
// the codes whose pictures Unicode has are drawn as those characters instead, so a fallback font shows
// a bullet rather than an empty box; a code without such a character stays as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace canvas {

// The Symbol font's codes 0x20 to 0x7E and 0xA0 to 0xFE; other characters unchanged.
void symbol_font_text(std::string_view text, std::string& out);
// 0x20 to 0xFF become U+F020 to U+F0FF.
void wingdings_font_text(std::string_view text, std::string& out);
// Below U+0020 and U+007F to U+009F become a space.
void replace_control_characters(std::string_view text, std::string& out);

// By the font's name: "symbol" in any case maps by the Symbol table, a name longer than eight bytes
// that starts with "wingdings" in any case by the Wingdings rule; any other name keeps the text.
std::string map_symbol_font_text(std::string_view font, std::string_view text);

enum class WingdingsFont : std::uint8_t { One, Two, Three };
// The Wingdings font a name that `map_symbol_font_text` maps by the Wingdings rule names: "Wingdings 2"
// and "Wingdings 3" (in any case, the digit also after a hyphen or directly) the second and third,
// every other such name the first; none for a name that rule does not take.
std::optional<WingdingsFont> wingdings_font(std::string_view font);
// The Private Use forms of the font's codes that Unicode has a character for become that character.
void wingdings_unicode_text(WingdingsFont font, std::string_view text, std::string& out);

// The text as it is drawn in `font`: `map_symbol_font_text`, then, when the font is a Wingdings font the
// system does not have (`font_present` false), the Unicode stand-ins of its codes.
std::string displayed_symbol_font_text(std::string_view font, std::string_view text, bool font_present);

}  // namespace canvas
