// Character mappings applied before text is laid out or inserted: text set in the Symbol font becomes
// the Unicode characters its codes stand for, the codes of a Wingdings font move into the Private Use
// Area (U+F020 to U+F0FF), and control characters inserted into a paragraph become spaces. Each maps one
// character at a time, keeps the number of characters and copies what it does not cover; each appends
// to the caller's text.
#pragma once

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

}  // namespace canvas
