#include "onestore/op/levels.hpp"

#include <algorithm>

#include "onestore/edit/edit.hpp"
#include "onestore/edit/paragraph.hpp"
#include "onestore/op/apply_entries.hpp"
#include "onestore/op/properties.hpp"
#include "onestore/op/structure.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/pages/stored.hpp"
#include "onestore/write/declare.hpp"
#include "onestore/write/edit.hpp"

namespace onestore {

namespace {

constexpr const char* kLevelRange = "Outline levels lie 1 to 31 deeper than their parent";
constexpr std::uint32_t kDeepestRelative = 31;

const DocumentObject& decoded_at(const DecodedRevision& decoded, const ExGuid& id) {
  const auto found = decoded.objects.find(id);
  if (found == decoded.objects.end()) end_on_broken("outline levels", "a listed child has a decoded form");
  return found->second;
}

// Writes `updates`, with the child list as `children` stored in `object`'s own table in front of them.
Result<void> set_children(EditableObject& object, std::span<const ExGuid> children,
                          std::span<const PropertyUpdateView> updates) {
  auto list = references_value(object, children);
  if (!list) return std::unexpected(list.error());
  std::vector<PropertyUpdateView> all{{kChildrenPid, *list}};
  all.insert(all.end(), updates.begin(), updates.end());
  return patch_properties(object.bytes, all);
}

}  // namespace

void child_levels(const DecodedRevision& decoded, const ExGuid& parent, std::uint32_t base,
                  std::vector<std::pair<ExGuid, std::uint32_t>>& out) {
  const DocumentObject& object = decoded_at(decoded, parent);
  const std::uint32_t own = base + child_level(object);
  for (const ExGuid& child : object.children) {
    if (kind_of<kind::OutlineGroup>(decoded_at(decoded, child))) {
      child_levels(decoded, child, own, out);
    } else {
      out.emplace_back(child, own);
    }
  }
}

Expected<std::uint32_t, OpFailure> content_level(const PageOpContext& context, const ExGuid& object) {
  std::uint32_t level = 0;
  ExGuid current = object;
  // Upwards, one content parent at a time, adding each paragraph's relative level, until an object that
  // is not a paragraph.
  for (;;) {
    auto working = working_revision_for(context);
    if (!working) return std::unexpected(working.error());
    const DecodedRevision& decoded = (*working)->view.decoded;
    const auto found = decoded.objects.find(current);
    if (found == decoded.objects.end() || !kind_of<kind::Paragraph>(found->second)) return level;
    auto parent = content_parent(context, current);
    if (!parent) return std::unexpected(parent.error());
    std::vector<std::pair<ExGuid, std::uint32_t>> children;
    child_levels(decoded, *parent, 0, children);
    const auto listed = std::ranges::find(children, current, &std::pair<ExGuid, std::uint32_t>::first);
    if (listed == children.end()) return refuse("A paragraph left its container");
    level += listed->second;
    current = *parent;
  }
}

Result<LevelGroups> group_by_levels(std::span<const ExGuid> ids, std::span<const std::uint32_t> levels,
                                    bool parent_is_cell) {
  const std::size_t count = std::min(ids.size(), levels.size());
  if (count == 0) return fail(kLevelRange, 0);
  const auto [lowest, highest] = std::minmax_element(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(count));
  const std::uint32_t m = *lowest;
  if (m == 0 || m > kDeepestRelative || *highest - m > kDeepestRelative) return fail(kLevelRange, 0);
  if (parent_is_cell && *highest != m) return fail("Table cells hold no outline groups", 0);
  LevelGroups groups{m, {}};
  for (std::size_t i = 0; i < count; ++i) {
    if (groups.runs.empty() || levels[i] == m || levels[i] != groups.runs.back().level) {
      groups.runs.push_back(LevelRun{levels[i], {}});
    }
    groups.runs.back().children.push_back(ids[i]);
  }
  return groups;
}

Result<ObjectChanges> regroup_children(const WorkingRevision& working, const ExGuid& parent, const LevelGroups& groups) {
  if (auto editable = editable_in(working, parent); !editable) return std::unexpected(editable.error());
  auto now = edit_stamp();
  if (!now) return std::unexpected(now.error());
  const std::vector<std::uint8_t> time = le_value(*now, 4);
  auto holder = editable_copy(working, parent);
  if (!holder) return std::unexpected(holder.error());

  ObjectChanges changes;
  std::vector<ExGuid> list;
  for (const LevelRun& run : groups.runs) {
    if (run.level == groups.lowest) {
      list.insert(list.end(), run.children.begin(), run.children.end());
      continue;
    }
    auto guid = random_guid();
    if (!guid) return std::unexpected(guid.error());
    const ExGuid group{*guid, 1};
    const std::vector<PropertyUpdate> values{{kModifiedPid, time},
                                             {kLevelPid, {static_cast<std::uint8_t>(run.level - groups.lowest)}}};
    if (auto added = add_new_object(group, kOutlineGroupJcid, values, changes); !added) {
      return std::unexpected(added.error());
    }
    if (auto set = set_children(changes.at(group), run.children, {}); !set) return std::unexpected(set.error());
    list.push_back(group);
  }
  const std::vector<std::uint8_t> lowest{static_cast<std::uint8_t>(groups.lowest)};
  const PropertyUpdateView own[] = {{kLevelPid, lowest}, {kModifiedPid, time}};
  if (auto set = set_children(*holder, list, own); !set) return std::unexpected(set.error());
  changes.insert_or_assign(parent, std::move(*holder));
  if (auto stamped = update_object_properties(working.objects.revision.objects, working.view.parents, parent, *now, changes);
      !stamped) {
    return std::unexpected(stamped.error());
  }
  return changes;
}

OpResult set_child_levels(const PageOpContext& context, const ExGuid& parent,
                          std::span<const std::pair<ExGuid, std::uint32_t>> levels) {
  LevelGroups groups;
  {
    auto working = working_revision_for(context);
    if (!working) return std::unexpected(working.error());
    const DecodedRevision& decoded = (*working)->view.decoded;
    std::vector<std::pair<ExGuid, std::uint32_t>> current;
    child_levels(decoded, parent, 0, current);
    const bool cell = kind_of<kind::Cell>(decoded_at(decoded, parent)) != nullptr;
    std::vector<ExGuid> ids;
    std::vector<std::uint32_t> wanted;
    bool changed = false;
    for (const auto& [child, level] : current) {
      const auto named = std::ranges::find(levels, child, &std::pair<ExGuid, std::uint32_t>::first);
      ids.push_back(child);
      wanted.push_back(named == levels.end() ? level : named->second);
      changed = changed || wanted.back() != level;
    }
    if (!changed) return {};
    auto grouped = group_by_levels(ids, wanted, cell);
    if (!grouped) return bare(grouped.error());
    groups = std::move(*grouped);
  }
  return apply_command(context, [&](const WorkingRevision& working) { return regroup_children(working, parent, groups); });
}

OpResult apply_level(const PageOpContext& context, const page_op::Level& op) {
  auto parent = content_parent(context, op.paragraph);
  if (!parent) return std::unexpected(parent.error());
  auto parent_level = content_level(context, *parent);
  if (!parent_level) return std::unexpected(parent_level.error());
  if (op.level <= *parent_level) return refuse("A paragraph lies deeper than its parent");
  const std::pair<ExGuid, std::uint32_t> wanted{op.paragraph, op.level - *parent_level};
  return set_child_levels(context, *parent, std::span(&wanted, 1));
}

}  // namespace onestore
