// One outline cut in two at a top-level paragraph, and two outlines joined back into one. The second
// outline of a split stands where its paragraphs stood, directly below the first; a join puts the
// second's paragraphs back at the end of the first and takes the second off the page. Both lay the
// outlines out before they change anything and record their page operations; the journal's replay calls
// them for its split and join entries.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <utility>
#include <vector>

#include "canvas/editor/records.hpp"

namespace canvas {

// Where the second outline of a split stands and whether the split may cut through a family.
struct SplitPlacement {
  std::optional<onestore::Point> position;  // none: directly below the first outline, at its x
  // A paragraph whose parent stays in the first outline becomes a root of the second (its parent is
  // recorded); without this such a cut is refused.
  bool cut_families = false;
};

// The paragraphs of `outline` from `paragraph` on (0 < paragraph < its top-level count) become the new
// outline `second`, which no outline may have yet; it keeps the first's indents, widths and settings and
// its reference follows the first's in the object list. InvalidRange for a missing outline, an index out
// of range or a taken identity, InvalidStructure for a cut through a family that the placement does not
// allow; nothing changes then. One record per root of the second outline, each handing `value` through.
// The store sees the second outline made with one placeholder paragraph, the roots moved in before it
// and the placeholder deleted, so that no identity leaves the page and comes back within one change.
[[nodiscard]] std::expected<std::vector<SplitRecord>, EditorError> split_outline(
    PageEditor& editor, const LayoutContext& context, const ExGuid& outline, std::uint64_t paragraph,
    std::uint64_t value, const ExGuid& second, const SplitPlacement& placement = {});

// The paragraph index where the joined paragraphs begin and the value the split was given: the second
// outline's paragraphs go back to the end of the first, each recorded one under the parent its record
// names. The store sees each root of the second moved back and then the emptied second deleted, so no
// stored outline is left without paragraphs. InvalidRange when either outline is missing or is being
// edited as a working copy; the records stay the caller's.
[[nodiscard]] std::expected<std::pair<std::uint64_t, std::uint64_t>, EditorError> join_outlines(
    PageEditor& editor, const LayoutContext& context, const ExGuid& outline, const ExGuid& second,
    const std::vector<SplitRecord>& records);

}  // namespace canvas
