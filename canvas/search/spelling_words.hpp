// The word rules of the spelling check: the words of a paragraph (with their language and whether they
// hold a lower-case letter), which of them go to the spell-check backend, how two words compare (so that a
// word repeated after itself is found: `repeated_words` of the outline queries with `same_word`), the
// paragraph's findings from the backend's answers, and how language tags and identifiers meet: the
// identifier stored in text runs for a locale's tag, the installed dictionary for a run's identifier.
// Everything here is a pure function of its arguments, apart from the backend's word check that
// `spell_check_text` is handed: the spelling thread runs the word rules, the UI thread the language
// lookups and, for an immediate check, the word rules too.
//
// Language identifiers are the Windows language code identifiers of the locale identifier list, from a
// table of 100 tags searched in a fixed order (the first row with an identifier is its tag); tags compare
// with ASCII letters folded.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/editor/queries.hpp"

namespace canvas {

// --- Words of a paragraph ---

// The language of text whose run names none: US English.
inline constexpr std::uint32_t kDefaultLanguage = 1033;

// One scanned word, by bytes of its paragraph's text.
struct SpellingWord {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint32_t language = kDefaultLanguage;  // of the run holding the first byte
  bool has_lowercase = false;
  friend bool operator==(const SpellingWord&, const SpellingWord&) = default;
};

// The words of a paragraph in text order. White space, and text in hidden or math runs, separates
// chunks; a chunk that looks like an address (holding "://", starting with "www.", holding a backslash,
// or an at sign after its first byte with a full stop after it) has no words. Inside a chunk a word is a
// run of word characters (punctuation, symbols and the like separate), an apostrophe followed by a letter
// continuing it; a word holding a digit, another number, a CJK ideograph or kana, or a character of the
// supplementary ideographic planes is left out. Text past the last run counts as a run with no format.
std::vector<SpellingWord> scan_words(const FormattedText& paragraph);

// --- Words for the backend and their comparison ---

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

// --- Findings ---

// The backend's word check: one flag per word, 1 for a misspelled word (a word whose language has no
// dictionary is not misspelled).
using WordCheck = std::function<std::vector<std::uint8_t>(std::span<const CheckedWord> words)>;

// Each paragraph's findings, in text order: a word that repeats the word before it (only white space
// between them, `same_word`) is a repeated-word finding and is not checked; every other word that holds a
// lower-case letter is checked, all paragraphs' words in one call, and a misspelled one is a finding. A
// check that answers with another number of flags than it was given words is a broken invariant.
std::vector<std::vector<SpellingMark>> spell_check_text(std::span<const FormattedText> paragraphs,
                                                        const WordCheck& check);

// --- Language identifiers and dictionaries ---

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

// The identifier of the first candidate tag that is a table row's tag (lengths equal, ASCII letters
// folded); none when no candidate is.
std::optional<std::uint32_t> lcid_for_tags(std::span<const std::string_view> candidates);

// The installed dictionary for a language identifier: the row's tag with "-" written "_" (en-GB is en_GB);
// the tag itself when it has a region, else en_US for en and xx_XX for any other language xx. Tried
// against the installed names (with "-" written "_", compared exactly, the first in the given order
// winning): that full name, then the language alone, then the first name starting with the language and
// "_". The name comes back as installed. An identifier the table lacks has no dictionary.
std::optional<std::string> choose_dictionary(std::uint32_t language, std::span<const std::string> installed);

}  // namespace canvas
