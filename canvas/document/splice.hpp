// Splices: the one way an outline document changes. A splice is validated without changing anything,
// then applied in place, which keeps both index tables current by splicing and shifting them and returns
// the inverse splice: same container and start, the removed paragraphs, end = start + the number of new
// paragraphs, and the column widths the tables had. Applying the inverse restores the document exactly.
//
// A splice passes validation when its container exists; start <= end <= the list's length; the list
// keeps a paragraph; the new paragraphs pass validate_paragraphs with the paragraphs before `start` as
// parents they may name; every paragraph after the range whose parent was replaced finds that parent
// among the new paragraphs, at a lower level; no identity of the new paragraphs occurs elsewhere in the
// document (the replaced paragraphs' own may be used again); every table named in `column_widths`
// exists after the splice outside the new paragraphs with as many columns as widths given, each finite
// and at least 36; and the new texts fit 32-bit UTF-16 offsets.
#pragma once

#include <map>
#include <vector>

#include "canvas/document/document.hpp"

namespace canvas {

EditResult<void> validate_splice(const OutlineDocument& document, const DocumentSplice& splice);
// `splice` must have passed validate_splice; a cell that does not exist ends the program.
DocumentSplice apply_splice(OutlineDocument& document, DocumentSplice splice);
// validate_splice, then apply_splice; a refused splice is dropped and the document is unchanged.
EditResult<DocumentSplice> apply_document_ops(OutlineDocument& document, DocumentSplice splice);

// Exchanges, pairwise for as many columns as both have, the widths of every table (at any depth) named
// in the map with the map's; twice restores the first state.
void swap_column_widths(std::vector<PageParagraph>& paragraphs, std::map<ExGuid, std::vector<float>>& widths);
// The first cell with the identity, depth-first through the tables, each cell's paragraphs searched
// before the next cell.
std::vector<PageParagraph>* find_cell_paragraphs(std::vector<PageParagraph>& paragraphs, const ExGuid& cell);

}  // namespace canvas
