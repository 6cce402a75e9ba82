// The word rules of the spelling check: which words of a request go to the spell-check backend, how two
// words compare (so that a word repeated after itself is found: `repeated_words` of the outline queries
// with `same_word`), and how a language tag becomes the language identifier stored in text runs.
// Everything here is a pure function of its arguments: the spelling thread runs the word rules, the UI
// thread the language lookups.
//
// Language identifiers are the Windows language code identifiers of the locale identifier list, from a
// table of 100 tags searched in a fixed order; tags compare with ASCII letters folded.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace canvas {

// One word candidate of a text, by bytes; the spans between words carry `word` unset. `tag` is the
// language or run the word scanner gave it.
struct WordSpan {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint32_t tag = 0;
  bool word = false;
  friend bool operator==(const WordSpan&, const WordSpan&) = default;
};
// One text to check, with one skip byte per span (1: the scanner ruled the word out).
struct SpellingPiece {
  std::string text;
  std::vector<WordSpan> spans;
  std::vector<std::uint8_t> skip;
};
// A word for the backend: a view into its piece's text, which must outlive it.
struct CheckedWord {
  std::string_view text;
  std::uint32_t tag = 0;
  friend bool operator==(const CheckedWord&, const CheckedWord&) = default;
};

// The words of the pieces, in order, that are words and not skipped. A span off a character boundary of
// its text, or running backwards, is a broken invariant: the scanner made it from that same text.
std::vector<CheckedWord> words_to_check(std::span<const SpellingPiece> pieces);

// Each character replaced by its full lower-case mapping, the apostrophes U+0027, U+02BC and U+2019 all
// made U+0027.
std::string normalize_word(std::string_view word);
// Whether the two words normalise to the same bytes.
bool same_word(std::string_view a, std::string_view b);

// The identifier of the first table row whose tag is `primary`; none when no row's is.
std::optional<std::uint32_t> language_id_for_primary(std::string_view primary);
// For each further subtag present, in the order given (the script, then the region), the tag made of the
// primary subtag, "-" and that subtag looked up the same way; the first found. None when none is found:
// the caller then tries the primary subtag alone.
std::optional<std::uint32_t> language_identifier(std::string_view primary,
                                                 std::span<const std::optional<std::string_view>> subtags);

// A locale's language tag ("en-GB", "zh-Hant-TW", "de_CH") as a language identifier: the primary subtag
// with its script (4 characters) and region (2 or 3), the last of each kind counting, then the primary
// subtag alone; 1033 (US English) when the table has neither.
std::uint32_t language_id_for_tag(std::string_view tag);

}  // namespace canvas
