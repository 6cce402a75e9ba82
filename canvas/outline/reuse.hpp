// Paragraph layout reuse: after an edit, a previous layout whose paragraph, number and widths are
// unchanged is copied (its shaped text shared) and moved to its new indent instead of being shaped
// again.
#pragma once

#include <expected>
#include <map>
#include <span>
#include <utility>

#include "canvas/outline/paragraph.hpp"

namespace canvas {

// Previous layouts by paragraph identity: the element each was made from and the layout.
using PreviousLayouts =
    std::map<onestore::ExGuid, std::pair<const onestore::PageParagraph*, const ParagraphLayout*>>;

// x becomes `x` and y 0; markers and tag pictures move by the change of x.
void move_paragraph_layout(ParagraphLayout& layout, float x);

// InvalidIndentation as the paragraph layout gives it; UnsupportedContent when there is nothing to reuse.
[[nodiscard]] std::expected<ParagraphLayout, LayoutError> reuse_paragraph_layout(
    const PreviousLayouts& previous, const onestore::PageParagraph& paragraph, const ListCounter* counter,
    std::span<const float> indents, float width);

[[nodiscard]] std::expected<ParagraphLayout, LayoutError> lay_out_paragraph_reusing(
    const PreviousLayouts& previous, const LayoutContext& context, const onestore::PageParagraph& paragraph,
    const ListCounter* counter, std::span<const float> indents, const Definitions& definitions, float width);

}  // namespace canvas
