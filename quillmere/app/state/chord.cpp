#include "quillmere/app/state/chord.hpp"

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

namespace {

// The one character of a key text, or none when it holds more or fewer, or is not UTF-8.
std::optional<char32_t> single_character(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::size_t at = 0;
  const std::optional<char32_t> decoded = onestore::next_utf8_code_point(text, at);
  if (!decoded || at != text.size()) return std::nullopt;
  return *decoded;
}

std::optional<ChordKey> stored_named_key(std::string_view text) {
  for (std::size_t code = 1; code < kChordStoredKeyNames.size(); ++code)
    if (text == kChordStoredKeyNames[code]) return static_cast<ChordKey>(code);
  // The older form: the key's code, only where it cannot be a digit key.
  for (std::size_t code = 10; code < kChordStoredKeyNames.size(); ++code)
    if (text == std::to_string(code)) return static_cast<ChordKey>(code);
  return std::nullopt;
}

}  // namespace

std::string chord_storage_text(const Chord& chord) {
  std::string text;
  if (chord.control) text += "Control+";
  if (chord.alt) text += "Option+";
  if (chord.shift) text += "Shift+";
  if (chord.command) text += "Command+";
  if (const auto* named = std::get_if<ChordKey>(&chord.key)) {
    const auto code = static_cast<std::size_t>(*named);
    if (code < kChordStoredKeyNames.size()) text += kChordStoredKeyNames[code];
    return text;
  }
  onestore::append_utf8(text, static_cast<std::uint32_t>(std::get<char32_t>(chord.key)));
  return text;
}

std::optional<Chord> parse_chord_text(std::string_view text) {
  std::string_view modifiers;
  std::string_view key;
  if (text == "+" || text.ends_with("++")) {
    key = text.substr(text.size() - 1);
    modifiers = text.substr(0, text.size() - 1);
  } else if (const std::size_t plus = text.rfind('+'); plus != std::string_view::npos) {
    key = text.substr(plus + 1);
    modifiers = text.substr(0, plus);
  } else {
    key = text;
  }
  Chord chord;
  if (const std::optional<char32_t> character = single_character(key)) {
    chord.key = *character;
  } else if (const std::optional<ChordKey> named = stored_named_key(key)) {
    chord.key = *named;
  } else {
    return std::nullopt;
  }
  while (!modifiers.empty()) {
    const std::size_t plus = modifiers.find('+');
    const std::string_view piece = modifiers.substr(0, plus);
    modifiers = plus == std::string_view::npos ? std::string_view() : modifiers.substr(plus + 1);
    if (piece.empty()) continue;
    if (piece == "Shift") {
      chord.shift = true;
    } else if (piece == "Option") {
      chord.alt = true;
    } else if (piece == "Control") {
      chord.control = true;
    } else if (piece == "Command") {
      chord.command = true;
    } else {
      return std::nullopt;
    }
  }
  return chord;
}

}  // namespace quillmere
