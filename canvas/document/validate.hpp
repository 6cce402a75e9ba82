// The structural check of a paragraph list, shared by the document builder and splice validation.
//
// A list passes when, paragraph by paragraph in order:
//   - its identity, its content's identity and, for a table, each row's identity followed by its cells'
//     are new to `seen` (which collects them): InvalidStructure otherwise;
//   - its level is not 0 and a parent, when named, is an earlier paragraph of the list or one of
//     `context` (searched from its end), at a lower level: InvalidStructure otherwise;
//   - a picture has a width (max_width, else the natural width) and a height (max_height, else the
//     natural height) that are positive and finite: UnsupportedContent otherwise;
//   - a table has rows, 1 to 255 columns each at least 36 points wide and finite, one cell per column in
//     every row (InvalidStructure otherwise), no cell with unsupported objects (UnsupportedContent) and no
//     cell without paragraphs (InvalidRange); each cell's list is checked in turn, one depth deeper.
// Lists deeper than 64 table levels fail with InvalidStructure. Work is an explicit stack of lists, so
// nested tables do not recurse; the first failure ends the check.
#pragma once

#include <cstdint>
#include <set>
#include <span>

#include "canvas/document/document.hpp"

namespace canvas {

inline constexpr std::uint64_t kMaxTableDepth = 64;
inline constexpr float kMinColumnWidth = 36.0f;
inline constexpr std::size_t kMaxColumns = 255;

EditResult<void> validate_paragraphs(std::span<const PageParagraph> paragraphs,
                                     std::span<const PageParagraph> context, std::uint64_t depth,
                                     std::set<ExGuid>& seen);

// The identities validate_paragraphs collects from one paragraph (its own, its content's, a table's rows
// and cells), without descending into cells.
template <class F>
void for_each_own_identity(const PageParagraph& paragraph, F&& visit) {
  visit(paragraph.id);
  visit(content_id(paragraph));
  if (const onestore::Table* table = table_of(paragraph)) {
    for (const onestore::TableRow& row : table->rows) {
      visit(row.id);
      for (const onestore::TableCell& cell : row.cells) visit(cell.id);
    }
  }
}

}  // namespace canvas
