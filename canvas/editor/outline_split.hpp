// One outline cut in two at a top-level paragraph, and two outlines joined back into one. The second
// outline of a split stands where its paragraphs stood, directly below the first; a join puts the
// second's paragraphs back at the end of the first and takes the second off the page. Both lay the
// outlines out before they change anything and record their page operations; the journal's replay calls
// them for its split and join entries.
#pragma once

#include <cstdint>
#include <expected>
#include <utility>
#include <vector>

#include "canvas/editor/records.hpp"

namespace canvas {

// The paragraphs of `outline` from `paragraph` on (0 < paragraph < its top-level count, none of them a
// child of a paragraph before it) become the new outline `second`, which no outline may have yet.
// InvalidRange for a missing outline, an index out of range or a taken identity, InvalidStructure for a
// cut through a family; nothing changes then. The records hand `value` through to the join.
[[nodiscard]] std::expected<std::vector<SplitRecord>, EditorError> split_outline(
    PageEditor& editor, const LayoutContext& context, const ExGuid& outline, std::uint64_t paragraph,
    std::uint64_t value, const ExGuid& second);

// The paragraph index where the joined paragraphs begin and the value the split was given. InvalidRange
// when either outline is missing or is being edited as a working copy; the records stay the caller's.
[[nodiscard]] std::expected<std::pair<std::uint64_t, std::uint64_t>, EditorError> join_outlines(
    PageEditor& editor, const LayoutContext& context, const ExGuid& outline, const ExGuid& second,
    const std::vector<SplitRecord>& records);

}  // namespace canvas
