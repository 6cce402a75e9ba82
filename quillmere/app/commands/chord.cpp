#include "quillmere/app/commands/chord.hpp"

#include "onestore/onestore.hpp"

namespace quillmere {

std::string chord_text(const Chord& chord) {
  std::string text;
  if (chord.command) text += "Ctrl+";
  if (chord.alt) text += "Alt+";
  if (chord.shift) text += "Shift+";
  if (const auto* named = std::get_if<ChordKey>(&chord.key)) {
    const auto code = static_cast<std::size_t>(*named);
    if (code < kChordKeyNames.size()) text += kChordKeyNames[code];
    return text;
  }
  char32_t c = std::get<char32_t>(chord.key);
  if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
  onestore::append_utf8(text, static_cast<std::uint32_t>(c));
  return text;
}

}  // namespace quillmere
