// The searchable text of paragraphs and of stored pages: what a reader sees of a paragraph (its text
// without the bytes of its hidden runs) and the page's text that the search index folds and the
// results' snippets are cut from.
//
// A page model read from a file another program wrote is not trusted to keep its runs in order: a
// paragraph whose run ends go backwards, fall inside a character or past its text is left out with an
// error value naming it, and the rest of the page is read on.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/document/document.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

enum class SearchTextError : std::uint8_t {
  RunsOutOfOrder,   // a run ends before the run ahead of it
  RunOffCharacter,  // a run ends inside a character or past the text
  NotAParagraph,    // the element an outline names at that index is no text paragraph of that identity
};

// What the user reads.
std::string_view display_text(SearchTextError error);

// A paragraph a search walk left out, and why.
struct SkippedParagraph {
  ExGuid paragraph;
  SearchTextError error = SearchTextError::RunsOutOfOrder;
  friend bool operator==(const SkippedParagraph&, const SkippedParagraph&) = default;
};

// Appends the paragraph's text without the bytes of its hidden runs (runs walked in order; text after
// the last run's end is not the paragraph's). With `offsets`, appends for every byte appended its offset
// in the paragraph's text. On failure nothing is appended to either.
[[nodiscard]] std::expected<void, SearchTextError> paragraph_search_text(const FormattedText& text, std::string& out,
                                                                         std::vector<std::uint64_t>* offsets = nullptr);

struct PageSearchText {
  std::string text;
  std::vector<SkippedParagraph> skipped;  // in walk order
};

// What page_text tells its caller of each paragraph of the outlines as it walks them: the paragraph and
// its search text (empty for a table's or an object's paragraph, and for a skipped one).
using ParagraphTextVisit = std::function<void(const PageParagraph& paragraph, std::string_view search_text)>;

// The searchable text of a stored page: the search text of every text paragraph of its outlines (object
// order, table cells included), then the names of its attached files and the recognised text of its
// pictures, in object order; lines that hold nothing but white space are left out and the rest joined
// by single line feeds.
PageSearchText page_text(const onestore::Page& page, const ParagraphTextVisit& visit = {});
// The same text written into `text` (cleared first, its capacity kept, so that a caller walking many
// pages reuses one buffer); returns the skipped paragraphs.
std::vector<SkippedParagraph> page_text_into(const onestore::Page& page, std::string& text,
                                             const ParagraphTextVisit& visit = {});

}  // namespace canvas
