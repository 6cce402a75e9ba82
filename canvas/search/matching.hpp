// Search matching: the one fold every text search of the program compares in (case, accents, ligature
// letters and typographic quotes folded away, every kind of white space but the line feed made a space),
// the user's search text as a list of folded terms, matches found in folded text and mapped back to byte
// ranges of the unfolded text, and the word-start rule by which a term counts as found. Everything here
// is a pure function of its arguments and runs on any thread.
//
// Folding keeps, for every byte it produces, the byte offset of the source character that produced it
// (the position map), so a match that covers only part of a character's fold (one s of the ss of ß)
// still maps to that whole character.
//
// A query is a list of folded terms; an empty list matches nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace canvas {

// Terms already folded; never empty.
using SearchTerms = std::vector<std::string>;

struct FoldedText {
  std::string text;
  std::vector<std::uint64_t> source;  // the position map: per byte of `text`, the offset of its source character
};

// Byte offsets, end exclusive, both on character boundaries.
struct MatchRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  friend bool operator==(const MatchRange&, const MatchRange&) = default;
};

// Unicode White_Space (tab to carriage return, space, and the rest of the property): where search
// terms part and where snippets are cut.
bool is_search_white_space(char32_t c);

// Appends the search fold of one character: ASCII lower-cased with tab, vertical tab, form feed and
// carriage return made a space (the line feed kept), a few letters spelt out (æ as ae, ß as ss, ø as o,
// đ as d, ı as i, ł as l, œ as oe), typographic apostrophes and quotes made ASCII, other white space a
// space, and everything else its full lower-case form decomposed canonically with the combining marks
// of the five combining-mark blocks dropped. A letter the lower-casing yields is not spelt out again.
void fold_char(char32_t c, std::string& out);

// Every character of the text folded in order; ill-formed UTF-8 reads as U+FFFD per ill-formed part.
std::string fold_text(std::string_view text);
// The same fold with its position map.
FoldedText fold_with_positions(std::string_view text);

// Words outside quotation marks are terms each; the words of a quoted stretch form one phrase term,
// joined by single spaces. An unmatched quotation mark quotes to the end.
SearchTerms search_terms(std::string_view search);

// The source range of the folded bytes [start, end): from the source character of `start` to the end of
// the source character of byte end - 1. Requires start < map length and 1 <= end <= map length (the
// program stops otherwise).
MatchRange source_byte_range(std::string_view source, std::span<const std::uint64_t> positions, std::uint64_t start,
                             std::uint64_t end);

// Every occurrence of every term in a text already folded (each term's occurrences found left to right,
// not overlapping one another), sorted and merged where they overlap or touch, as ranges of that text.
std::vector<MatchRange> find_folded_matches(std::span<const std::string> terms, std::string_view folded);
// Where the first of those ranges starts; none without a match.
std::optional<std::uint64_t> first_folded_match(std::span<const std::string> terms, std::string_view folded);
// The same as find_folded_matches on a text folded here, the ranges mapped back to the text as given
// (source_byte_range).
std::vector<MatchRange> find_text_matches(std::span<const std::string> terms, std::string_view text);
// The same, given `folded`, which is fold_text(text) (a line of an index entry's folded text, say): the
// text is not folded again, and only its characters up to the last match are walked to map the ranges.
std::vector<MatchRange> find_text_matches(std::span<const std::string> terms, std::string_view text,
                                          std::string_view folded);

// Whether a word starts at `offset` of `text` (folded or not; an offset on a character boundary, at most
// the text's length: anything else stops the program): at the start; after a character that is not
// alphanumeric (an ASCII letter or digit, Alphabetic, or of the categories Nd, Nl, No); after a CJK
// character (kana, the unified ideographs and their extensions, compatibility ideographs); or, before
// the end, at a CJK character. CJK text has no spaces between its words.
bool starts_at_word_boundary(std::string_view text, std::size_t offset);

// Whether the folded word occurs in the folded text at a word start, occurrences tried left to right,
// each search going on after the end of the one before.
bool contains_at_word_start(std::string_view word, std::string_view folded);

// Whether every term occurs in the text (folded here) at a word start; true for no terms.
bool contains_all_terms(std::span<const std::string> terms, std::string_view text);

// Hits of an excerpt that starts `offset` bytes into a text of `full_length` bytes, carried into that
// text: a hit counts only when it lies within the excerpt and its shifted end stays within the text.
std::vector<MatchRange> hits_in_full_text(std::span<const MatchRange> hits, std::uint64_t excerpt_length,
                                          std::uint64_t offset, std::uint64_t full_length);

}  // namespace canvas
