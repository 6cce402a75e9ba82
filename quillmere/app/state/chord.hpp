// A key chord: a key and four modifier flags. The key is a character (a Unicode scalar, letters in lower
// case, a shifted symbol stored as the key that carries it with Shift set) or one of fifteen named keys,
// numbered as the toolkit numbers them (1 Tab ... 15 F11). The flags are Shift, Alt, the macOS Control
// key (never set on this system) and the primary modifier, shown as "Ctrl".
#pragma once

#include <cstdint>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "draw/model/ui_key.hpp"

namespace quillmere {

// The named keys a chord can name are the toolkit's, Tab (1) to F11 (15); the others name no chord.
using ChordKey = draw::NamedKey;

// The names chord texts give the named keys, by code (index 0 unused).
inline constexpr std::array<std::string_view, 16> kChordKeyNames{
    "",   "Tab",  "Space", "Enter", "Backspace", "Delete",    "Left", "Right",
    "Up", "Down", "Home",  "End",   "Page Up",   "Page Down", "F7",   "F11"};

struct Chord {
  std::variant<char32_t, ChordKey> key = U'\0';
  bool shift = false;
  bool alt = false;
  bool control = false;  // the macOS Control key
  bool command = false;  // the primary modifier: Ctrl here
  friend constexpr bool operator==(const Chord&, const Chord&) = default;
};

// A chord from its text as chord_text writes it ("Ctrl+Shift+P", "Alt+Left", "F7"; a letter in either
// case); none for a text that is no chord.
constexpr std::optional<Chord> parse_chord(std::string_view text) {
  Chord result;
  for (bool more = true; more;) {
    more = false;
    for (auto [prefix, flag] : {std::pair{std::string_view("Ctrl+"), &result.command},
                                std::pair{std::string_view("Alt+"), &result.alt},
                                std::pair{std::string_view("Shift+"), &result.shift}}) {
      if (text.size() > prefix.size() && text.starts_with(prefix)) {
        *flag = true;
        text.remove_prefix(prefix.size());
        more = true;
      }
    }
  }
  for (std::size_t code = 1; code < kChordKeyNames.size(); ++code) {
    if (text == kChordKeyNames[code]) {
      // Built whole and assigned: clang 16 refuses libstdc++'s switch of the active alternative in a
      // constant expression.
      result.key = decltype(result.key)(static_cast<ChordKey>(code));
      return result;
    }
  }
  if (text.size() != 1 || static_cast<unsigned char>(text[0]) >= 0x80) return std::nullopt;
  char c = text[0];
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  result.key = static_cast<char32_t>(c);
  return result;
}

// "Ctrl+", "Alt+" and "Shift+" for the flags set, in that order, then the key's name or the character in
// upper case: "Ctrl+Alt+Shift+N", "Alt+Left", "F7", "Ctrl+,".
std::string chord_text(const Chord& chord);

// The stored form of a chord, as the settings' "keys" hold it:
//   "Control+" "Option+" "Shift+" "Command+"   the flags set (macOS Control, Alt, Shift, the primary
//                                              modifier), in this order
//   then the key                               a character as itself (UTF-8, case kept), or a named
//                                              key's stored name ("Tab", "ArrowLeft", "PageUp", "F11")
// so Ctrl+B is "Command+b", Alt+Left "Option+ArrowLeft", Ctrl+Shift+= "Shift+Command+=". A "+" key is
// written as itself after the last separator ("Command++", or "+" alone); the reader takes a final "++"
// (or a lone "+") as that key rather than as an empty one.
//
// Reading also takes the older form in which a named key was written as its code: only 10 to 15
// (Home ... F11) are read that way. The codes 1 to 9 were written as one digit and cannot be told from
// the digit keys, so a single digit is always the digit key.
inline constexpr std::array<std::string_view, 16> kChordStoredKeyNames{
    "",          "Tab",  "Space", "Enter",  "Backspace", "Delete",   "ArrowLeft", "ArrowRight",
    "ArrowUp",   "ArrowDown", "Home", "End", "PageUp",    "PageDown", "F7",        "F11"};
std::string chord_storage_text(const Chord& chord);
// None for a text that is no chord: an unknown or wrongly cased modifier name, an empty key, a key of
// more than one character that names no key.
std::optional<Chord> parse_chord_text(std::string_view text);

}  // namespace quillmere
