// Search matching: the user's search text as a list of folded terms, the search fold of text (case,
// accents, ligatures and quotation marks folded away), matches found in folded text and mapped back to
// byte ranges of the unfolded text, and the searchable text of a stored page. Everything here is a pure
// function of its arguments and runs on any thread.
//
// Folding keeps, for every byte it produces, the byte offset of the source character that produced it,
// so a match that covers only part of a character's fold (ss of ß) still maps to that whole character.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "canvas/editor/records.hpp"

namespace canvas {

// Terms already folded; never empty.
using SearchTerms = std::vector<std::string>;

struct FoldedText {
  std::string text;
  std::vector<std::uint64_t> source;  // per byte of `text`: the offset of the source character
};

// Byte offsets into unfolded UTF-8 text, end exclusive, both on character boundaries.
struct MatchRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  friend bool operator==(const MatchRange&, const MatchRange&) = default;
};

// Appends the search fold of one character: ASCII lower-cased with white space made a space, a few
// letters spelt out (æ as ae, ß as ss, ø as o), curly quotes made straight, other white space a space,
// and everything else its full lower-case form decomposed with its combining marks dropped.
void fold_char(char32_t c, std::string& out);

// The fold of a whole text with its offset map; ill-formed UTF-8 reads as U+FFFD per ill-formed part.
FoldedText fold_for_search(std::string_view text);

// Words outside quotation marks are terms each; the words of a quoted stretch form one phrase term,
// joined by single spaces. An unmatched quotation mark quotes to the end.
SearchTerms search_terms(std::string_view search);

// Every occurrence of every term in the folded text, merged where they overlap or touch, as ranges of
// the unfolded text in ascending order.
std::vector<MatchRange> find_text_matches(const SearchTerms& terms, std::string_view text);

// Whether a word begins at `offset` of `text`: at its start, or after a character that is neither a
// letter nor a digit.
bool is_word_start(std::string_view text, std::size_t offset);

// Whether every term occurs in the folded text at a word start; true for no terms.
bool contains_all_terms(const SearchTerms& terms, std::string_view text);

// Hits of an excerpt that starts `offset` bytes into a text of `full_length` bytes, carried into that
// text: a hit counts only when it lies within the excerpt and its shifted end stays within the text.
std::vector<MatchRange> hits_in_full_text(std::span<const MatchRange> hits, std::uint64_t excerpt_length,
                                          std::uint64_t offset, std::uint64_t full_length);

// The outline holding the text paragraph of that identity, and a selection of the paragraph's whole
// text; none when no editable outline holds it.
struct ParagraphSelection {
  ExGuid outline;
  OutlineSelection selection;
};
std::optional<ParagraphSelection> paragraph_selection(const PageEditor& editor, const ExGuid& paragraph);

// The text of every text paragraph of the page's outlines, table cells included, as lines joined by
// "\n", with the lines that hold nothing but white space left out.
std::string page_search_text(const onestore::Page& page);

}  // namespace canvas
