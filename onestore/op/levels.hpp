// Outline levels: a paragraph's level is not stored on it but on its parents (each container's child level)
// and on the outline groups that wrap children lying deeper than their siblings.
//
// A child's relative level is its content parent's child level (0x0C001C03, 1 when absent, as the page
// model reads it) plus the child levels of the outline groups between them; a paragraph's outline level is its content parent's outline
// level plus its relative level, and anything that is not a paragraph lies at level 0.
//
// Regrouping a container rewrites its child list from runs of its descendants: a child at the lowest
// relative level m stands in the container's list itself, each stretch of consecutive children at one
// deeper level L goes into a new outline group (0x00060019, a random GUID with n = 1) holding
//   0x14001D7A  the edit time (Time32)
//   0x0C001C03  L - m (one byte)
//   0x24001C20  the run's children
// and the container gets 0x24001C20 (its new list), 0x0C001C03 = m and 0x14001D7A, with the edit time on
// everything above it. Groups the container held before lose their reference; the commit's reference
// counts let them go, together with everything only they referred to.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "onestore/document/decode.hpp"
#include "onestore/op/apply.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/section/section.hpp"

namespace onestore {

// Consecutive children that share one relative level.
struct LevelRun {
  std::uint32_t level = 0;
  std::vector<ExGuid> children;
  friend bool operator==(const LevelRun&, const LevelRun&) = default;
};

// The lowest relative level and the runs.
struct LevelGroups {
  std::uint32_t lowest = 0;
  std::vector<LevelRun> runs;
  friend bool operator==(const LevelGroups&, const LevelGroups&) = default;
};

// The outline level of an object: 0 for anything but a paragraph. "A paragraph left its container" for a
// paragraph its content parent does not list; the failures of content_parent.
Expected<std::uint32_t, OpFailure> content_level(const PageOpContext& context, const ExGuid& object);

// Appends `parent`'s descendants that are not outline groups, in document order, each with its relative
// level plus `base`.
void child_levels(const DecodedRevision& decoded, const ExGuid& parent, std::uint32_t base,
                  std::vector<std::pair<ExGuid, std::uint32_t>>& out);

// The runs of `ids` at `levels` (in step, over the shorter of the two). "Outline levels lie 1 to 31
// deeper than their parent" for a lowest level of 0 or above 31 or a spread above 31; "Table cells hold
// no outline groups" for a cell's children at different levels.
Result<LevelGroups> group_by_levels(std::span<const ExGuid> ids, std::span<const std::uint32_t> levels,
                                    bool parent_is_cell);

// The changes that give `parent` the child list and outline groups of `groups`. The failures of
// editable_in, the edit time, random_guid, the property editing and update_object_properties.
Result<ObjectChanges> regroup_children(const WorkingRevision& working, const ExGuid& parent, const LevelGroups& groups);

// Rewrites `parent`'s child list and outline groups so that the named children lie at the given relative
// levels; other children keep theirs, names that are not below the parent are ignored, and nothing is
// written when every level stays as it is.
OpResult set_child_levels(const PageOpContext& context, const ExGuid& parent,
                          std::span<const std::pair<ExGuid, std::uint32_t>> levels);

// A paragraph's outline level: "A paragraph lies deeper than its parent" unless it lies below its content
// parent's level.
OpResult apply_level(const PageOpContext& context, const page_op::Level& op);

}  // namespace onestore
