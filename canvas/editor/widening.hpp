// Widening a selection to the next larger unit, and the next finding after the caret.
//
// The units around an element are element ranges: (first element index, end element index), the end
// exclusive. Around a text leaf they run from the innermost outward: the leaf's paragraph with its
// descendants when it has any, then for every table that holds it, innermost table first, the cell,
// the row and the whole table. A candidate widens a selection only when it strictly contains it: it
// starts no later, ends no earlier, and is not the selection itself.
//
// The check box of a note tag under a point is `checkbox_tag_at` of the outline layout's queries.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "canvas/document/document.hpp"
#include "canvas/editor/records.hpp"

namespace canvas {

struct ElementRange {
  std::uint64_t first = 0;
  std::uint64_t end = 0;  // exclusive
  friend bool operator==(const ElementRange&, const ElementRange&) = default;
};

// Appends to `out` the ranges that enclose element `target` in a paragraph list whose first text leaf is
// element `first`, innermost first. A leaf without descendants outside tables adds nothing.
void enclosing_ranges(std::span<const PageParagraph> paragraphs, std::uint64_t first, std::uint64_t target,
                      std::vector<ElementRange>& out);

// `selection` is ordered (start not after end).
bool strictly_contains(const TextRange& candidate, const TextRange& selection);

// The first range that, cut back to its last laid-out leaf, strictly contains the selection: from offset
// 0 of its first element to the end of that leaf's text. Leaves under a collapsed paragraph are not laid
// out and are passed over.
std::optional<TextRange> first_containing_range(std::span<const ElementRange> ranges, const TextRange& selection,
                                                const EditableOutline& outline);

// The first candidate that strictly contains the selection, tried in order: `first`, the ranges, `last`.
std::optional<TextRange> larger_selection(const TextRange& selection, const std::optional<TextRange>& first,
                                          std::span<const ElementRange> ranges, const std::optional<TextRange>& last,
                                          const EditableOutline& outline);

// The smallest range holding `range` (ordered) and every equation either end touches: a stretch of
// consecutive runs marked as math, touched by a position within it, its ends included.
[[nodiscard]] EditResult<TextRange> equation_ranges(const OutlineDocument& document, const TextRange& range);

// A spelling finding or search hit; `start` and `end` are byte offsets into its leaf's UTF-8 text.
struct Finding {
  std::uint64_t outline = 0;  // position among the page's editable outlines
  const OutlineDocument* document = nullptr;
  std::uint64_t element = 0;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint8_t kind = 0;
  friend bool operator==(const Finding&, const Finding&) = default;
};

struct FindingCaret {
  std::uint64_t outline = 0;
  std::uint64_t element = 0;
  std::uint32_t offset = 0;  // UTF-16
};

// A search's progress over the findings it is shown in order: the first one seen, kept so that the search
// can wrap around to it, and the caret the next finding must not lie before.
struct FindingSearch {
  std::optional<Finding> first;
  std::optional<FindingCaret> caret;
};

// The finding when it ends after the caret or starts at or after it (so one holding the caret counts);
// none when it lies before. Every finding passes through `search.first` once.
std::optional<Finding> next_finding_after(const Finding& finding, FindingSearch& search);

}  // namespace canvas
