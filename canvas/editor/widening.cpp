// Widening a selection to the next larger unit, and the next finding after the caret. Everything here
// only reads the document and the outline's layout.
#include "canvas/editor/widening.hpp"

#include <algorithm>
#include <utility>

#include "canvas/document/edits.hpp"
#include "canvas/editor/equations.hpp"
#include "canvas/outline/queries.hpp"

namespace canvas {

void enclosing_ranges(std::span<const PageParagraph> paragraphs, std::uint64_t first, std::uint64_t target,
                      std::vector<ElementRange>& out) {
  if (paragraphs.empty() || target < first) return;
  // The holder is the last paragraph with leaves that starts at or before the target.
  std::optional<std::size_t> holder;
  std::uint64_t holder_start = first;
  std::uint64_t at = first;
  for (std::size_t i = 0; i < paragraphs.size() && at <= target; ++i) {
    const std::uint64_t leaves = count_leaves(paragraphs.subspan(i, 1));
    if (leaves > 0) {
      holder = i;
      holder_start = at;
    }
    at += leaves;
  }
  if (!holder) return;
  const PageParagraph& paragraph = paragraphs[*holder];
  if (const onestore::Table* table = table_of(paragraph)) {
    std::uint64_t cursor = holder_start;
    for (const onestore::TableRow& row : table->rows) {
      const std::uint64_t row_first = cursor;
      std::optional<ElementRange> cell_range;
      const onestore::TableCell* cell_holding = nullptr;
      for (const onestore::TableCell& cell : row.cells) {
        const std::uint64_t leaves = count_leaves(cell.paragraphs);
        if (!cell_range && target >= cursor && target < cursor + leaves) {
          cell_range = ElementRange{cursor, cursor + leaves};
          cell_holding = &cell;
        }
        cursor += leaves;
      }
      if (!cell_range) continue;
      // Inner units first: the recursion appends before this table's own three ranges.
      enclosing_ranges(cell_holding->paragraphs, cell_range->first, target, out);
      out.push_back(*cell_range);
      out.push_back({row_first, cursor});
      out.push_back({holder_start, holder_start + count_leaves(paragraphs.subspan(*holder, 1))});
      return;
    }
    return;
  }
  const std::uint64_t end = subtree_end(paragraphs, *holder);
  if (end <= *holder + 1) return;
  out.push_back({holder_start, holder_start + count_leaves(paragraphs.subspan(*holder, end - *holder))});
}

bool strictly_contains(const TextRange& candidate, const TextRange& selection) {
  return candidate.start <= selection.start && candidate.end >= selection.end && !(candidate == selection);
}

std::optional<TextRange> first_containing_range(std::span<const ElementRange> ranges, const TextRange& selection,
                                                const EditableOutline& outline) {
  for (const ElementRange& range : ranges) {
    const auto last = previous_paragraph_end(outline.document, outline.layout, range.first, range.end);
    if (!last) continue;
    const TextRange candidate{{range.first, 0}, {last->first, last->second}};
    if (strictly_contains(candidate, selection)) return candidate;
  }
  return std::nullopt;
}

std::optional<TextRange> larger_selection(const TextRange& selection, const std::optional<TextRange>& first,
                                          std::span<const ElementRange> ranges, const std::optional<TextRange>& last,
                                          const EditableOutline& outline) {
  if (first && strictly_contains(*first, selection)) return first;
  if (auto widened = first_containing_range(ranges, selection, outline)) return widened;
  if (last && strictly_contains(*last, selection)) return last;
  return std::nullopt;
}

namespace widening_detail {

// The equation stretch (UTF-16 start and end) that holds the position, or none.
EditResult<std::optional<std::pair<std::uint32_t, std::uint32_t>>> equation_around(const OutlineDocument& document,
                                                                                   const TextPosition& position) {
  const FormattedText* text = paragraph_text(document, position.element);
  if (!text) return std::unexpected(EditError::InvalidRange);
  auto equation = equation_at(*text, position.offset);
  if (!equation) return std::unexpected(equation.error());
  if (!*equation) return std::nullopt;
  return std::pair{(*equation)->start, (*equation)->end};
}

}  // namespace widening_detail

EditResult<TextRange> equation_ranges(const OutlineDocument& document, const TextRange& range) {
  TextRange out = range;
  auto first = widening_detail::equation_around(document, range.start);
  if (!first) return std::unexpected(first.error());
  if (*first) out.start.offset = std::min(out.start.offset, (*first)->first);
  auto last = widening_detail::equation_around(document, range.end);
  if (!last) return std::unexpected(last.error());
  if (*last) out.end.offset = std::max(out.end.offset, (*last)->second);
  return out;
}

std::optional<Finding> next_finding_after(const Finding& finding, FindingSearch& search) {
  if (!search.first) search.first = finding;
  if (!search.caret) return finding;
  const FindingCaret& caret = *search.caret;
  if (finding.outline != caret.outline) {
    if (finding.outline < caret.outline) return std::nullopt;
    return finding;
  }
  const std::optional<ElementRef> leaf = finding.document ? find_element(*finding.document, finding.element)
                                                          : std::nullopt;
  const onestore::TextObject* text = leaf ? text_object(*leaf->paragraph) : nullptr;
  if (!text) {
    const bool before = finding.element < caret.element || (finding.element == caret.element && caret.offset != 0);
    if (before) return std::nullopt;
    return finding;
  }
  if (finding.element > caret.element) return finding;
  if (finding.element < caret.element) return std::nullopt;
  // A finding whose offsets no longer fit its leaf's text is stale and is passed over.
  const auto end = onestore::utf16_offset(text->text.text, finding.end);
  const auto start = onestore::utf16_offset(text->text.text, finding.start);
  if (!end || !start) return std::nullopt;
  if (caret.offset < *end || *start >= caret.offset) return finding;
  return std::nullopt;
}

}  // namespace canvas
