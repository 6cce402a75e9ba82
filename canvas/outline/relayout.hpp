// The resumed walk: after an edit of an outline the editor lays out only the top-level paragraphs the
// edit changed. The walk starts from the element record before the changed range, reuses the previous
// layouts of unchanged paragraphs, and splices its partial layout into the previous one; the paragraphs
// after the range keep their layouts and only move, as long as the numbering they carry does not change
// (otherwise the range grows over them) and until the running position equals the previous pass's.
// A change of what hides its descendants, or a touched table outside the range, lays out everything.
//
// The result equals a full layout of the outline with the splice applied.
#pragma once

#include <cstdint>
#include <expected>
#include <set>
#include <span>

#include "canvas/outline/update.hpp"

namespace canvas {

struct Relayout {
  std::span<const onestore::PageParagraph> paragraphs;  // the outline's list before the splice
  const DocumentSplice* splice = nullptr;                // at the top level or in one cell; none: no change
  std::set<ExGuid> touched_tables;                       // identities of the tables the edit changed
  // The top-level paragraphs to lay out again, before the splice: the splice's range at the top level,
  // the paragraph whose table holds the cell for a cell.
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::span<const float> indents;
  bool fixed_width = false;
  float width = 0;
};

// What the resumed walk lays out anew, with the outline's extents after it; applying it cannot fail, so
// an edit can check the change against the piece and the present layout before it changes anything.
struct RelayoutPiece {
  PartialLayout partial;
  float content_width = 0;
  float text_right = 0;
};

// `strategy` Reuse for an edit, ReuseOnly for removing provisional paragraphs. `previous` is only read.
[[nodiscard]] std::expected<RelayoutPiece, LayoutError> relayout_piece(const OutlineLayout& previous,
                                                                       const Relayout& change,
                                                                       const LayoutContext& context,
                                                                       const Definitions& definitions,
                                                                       ParagraphStrategy strategy);
// The piece spliced into the layout it was made from.
void apply_relayout(OutlineLayout& layout, RelayoutPiece piece);
// Whether the layout with the piece applied holds a paragraph of that identity (`hint` is its likely
// index in `previous`).
bool piece_lays_out(const OutlineLayout& previous, const RelayoutPiece& piece, const ExGuid& paragraph,
                    std::uint64_t hint);

// relayout_piece applied to `previous`.
[[nodiscard]] std::expected<OutlineLayout, LayoutError> relayout_outline(OutlineLayout previous,
                                                                         const Relayout& change,
                                                                         const LayoutContext& context,
                                                                         const Definitions& definitions,
                                                                         ParagraphStrategy strategy);

// The walk's width for the edit relayout: the outline's reserved width, else its maximum, else 468.
float edit_relayout_width(const onestore::Layout& layout);

// An outline made of loose paragraphs the editor creates or pastes: indents [18, 0, 27, 27], no
// definitions, the given width fixed unless the run is one text paragraph with an empty text.
[[nodiscard]] std::expected<OutlineLayout, LayoutError> lay_out_new_outline(
    std::span<const onestore::PageParagraph> paragraphs, const LayoutContext& context, float width);

// The width an outline is set to when asked for `asked`: at least every table's last cell right edge
// plus 1.77 in its current layout.
float outline_width_for(const OutlineLayout& layout, float asked);

// An outline measured as it would be with a splice applied (at the top level or in one cell), for
// 65535 points so that no line wraps, at depth 1, its width not fixed.
[[nodiscard]] std::expected<OutlineLayout, LayoutError> measure_spliced_outline(
    std::span<const onestore::PageParagraph> paragraphs, const DocumentSplice& splice, std::span<const float> indents,
    const LayoutContext& context, const Definitions& definitions);

}  // namespace canvas
