// Find on the open page: every occurrence of a query in the page editor's outlines, in reading order, as
// ranges the editor selects by (outline, element index, UTF-16 offsets); and the selection of a whole
// paragraph found by its identity. Both only read the editor; they run on the UI thread.
//
// Outlines are read top to bottom, then left to right (an unset coordinate counts as 0; IEEE total
// order, so -0 comes before +0; outlines at one place keep the editor's order). Within an outline only
// the text paragraphs that are laid out (shown) are searched, each as its search text (hidden runs left
// out), and a match never spans paragraphs. A paragraph the page model breaks (its runs out of order, or
// its index naming no such paragraph) is left out with an error value; the search goes on.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "canvas/editor/records.hpp"
#include "canvas/search/page_text.hpp"

namespace canvas {

struct FoundRange {
  ExGuid outline;
  std::uint64_t start_paragraph = 0;  // element index of the outline
  std::uint32_t start = 0;            // UTF-16 offset in that paragraph's text
  std::uint64_t end_paragraph = 0;    // always start_paragraph
  std::uint32_t end = 0;              // UTF-16 offset just after the match
  std::uint8_t flags = 0;             // 0 for every search match
  friend bool operator==(const FoundRange&, const FoundRange&) = default;
};

struct PageFindings {
  std::vector<FoundRange> ranges;  // outlines in page order, paragraphs in document order, matches in text order
  std::vector<SkippedParagraph> skipped;
};

// No terms, or no editable outlines: nothing found. A match whose ends are no UTF-16 offsets is dropped.
PageFindings find_in_page(const PageEditor& editor, std::span<const std::string> terms);

// The outline holding the text paragraph of that identity, and a selection of the paragraph's whole
// text; none when no editable outline holds it.
struct ParagraphSelection {
  ExGuid outline;
  OutlineSelection selection;
};
std::optional<ParagraphSelection> paragraph_selection(const PageEditor& editor, const ExGuid& paragraph);

}  // namespace canvas
