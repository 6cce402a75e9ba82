#include "onestore/edit/outline.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <set>
#include <variant>

#include "onestore/edit/paragraph.hpp"
#include "onestore/read/properties.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/active.hpp"
#include "onestore/section/titles.hpp"
#include "onestore/support/overloaded.hpp"
#include "onestore/edit/title.hpp"

namespace onestore {

namespace {

std::vector<std::uint8_t> half_inches(float points) {
  std::vector<std::uint8_t> out;
  append_u32(out, std::bit_cast<std::uint32_t>(points / 36.0f));
  return out;
}

struct Update {
  std::uint32_t id = 0;
  std::vector<std::uint8_t> value;
};

// The edit's property updates, checked before anything is read.
Result<std::vector<Update>> updates_of(const OutlineEdit& edit) {
  return std::visit(
      overloaded{
          [](const outline_edit::Width& width) -> Result<std::vector<Update>> {
            if (!std::isfinite(width.points) || width.points < 36.0f) {
              return fail("Outline width must be finite and at least 36 points", 0);
            }
            const std::uint32_t user = (kWidthSetByUserPid & 0x7FFFFFFFu) | (width.user_set ? 0x80000000u : 0u);
            return std::vector<Update>{{kMaxWidthPid, half_inches(width.points)}, {user, {}}};
          },
          [](const outline_edit::Collapsed& collapsed) -> Result<std::vector<Update>> {
            return std::vector<Update>{{kCollapseStatePid, {static_cast<std::uint8_t>(collapsed.value ? 1 : 0)}}};
          },
          [](const outline_edit::Position& position) -> Result<std::vector<Update>> {
            if (!std::isfinite(position.x) || !std::isfinite(position.y)) {
              return fail("Outline coordinates must be finite", 0);
            }
            return std::vector<Update>{{kLayoutXPid, half_inches(position.x)}, {kLayoutYPid, half_inches(position.y)}};
          },
      },
      edit);
}

template <class... K>
bool is_any(const DocumentObject& object) {
  return (kind_of<K>(object) || ...);
}

}  // namespace

Result<ObjectChanges> edit_outline(const OutlineEdit& edit, const WorkingRevision& working, const ExGuid& target) {
  auto updates = updates_of(edit);
  if (!updates) return std::unexpected(updates.error());
  const auto& view = working.view;
  if (view.roots.size() != 1) return fail("Outline editing requires a single active page", 0);
  const ExGuid page = view.roots.front();
  if (auto editable = editable_page_of(view.decoded, view.parents, std::span(&page, 1), target); !editable) {
    return std::unexpected(editable.error());
  }
  const DocumentObject* object = decoded_object(working, target);
  const DocumentObject* page_object = decoded_object(working, page);
  if (!object || !page_object) return fail("Page content is unavailable", 0);
  const auto parents = referrers_of(working, target);
  const bool on_page = parents.size() == 1 && parents.front() == page &&
                       std::ranges::find(page_object->children, target) != page_object->children.end();
  if (std::holds_alternative<outline_edit::Collapsed>(edit)) {
    if (!kind_of<kind::Paragraph>(*object)) return fail("Select a paragraph for its saved expansion state", 0);
  } else if (std::holds_alternative<outline_edit::Width>(edit)) {
    if (!kind_of<kind::Outline>(*object) || !on_page) return fail("Select an ordinary outline directly on the page", 0);
  } else if (!is_any<kind::Outline, kind::Ink, kind::Attachment>(*object) || !on_page) {
    return fail("Select an ordinary outline, file or ink drawing directly on the page", 0);
  }

  std::vector<ExGuid> stack{target};
  std::set<ExGuid> visited;
  while (!stack.empty()) {
    const ExGuid id = stack.back();
    stack.pop_back();
    if (!visited.insert(id).second) return fail("Outline ancestry contains a cycle", 0);
    const auto up = referrers_of(working, id);
    if (id != page && up.size() != 1) return fail("Outline content must have one active parent", 0);
    const DocumentObject* at = decoded_object(working, id);
    if (!at) return fail("Page content is unavailable", 0);
    if (kind_of<kind::Title>(*at) || has_own_property(*at, kCannotBeSelectedFlag) ||
        has_own_property(*at, kTitleTextFlag) || has_own_property(*at, kDescendantsFixedFlag)) {
      return fail("Title or protected outline content cannot be changed here", 0);
    }
    stack.insert(stack.end(), up.begin(), up.end());
  }

  auto time = edit_time32();
  if (!time) return std::unexpected(time.error());
  const StoredObject* stored = stored_object(working, target);
  if (!stored) return fail("Page content is unavailable", 0);
  auto changed = editable_properties(*stored);
  if (!changed) return std::unexpected(changed.error());
  {
    std::vector<PropertyUpdateView> views;
    for (const Update& update : *updates) views.emplace_back(update.id, update.value);
    // Each update on its own, in order: a Boolean replaces the stored one whatever its value.
    for (const PropertyUpdateView& view_update : views) {
      if (auto patched = patch_properties(changed->bytes, std::span(&view_update, 1)); !patched) {
        return std::unexpected(patched.error());
      }
    }
  }
  if (std::holds_alternative<outline_edit::Width>(edit)) {
    static constexpr std::uint32_t kReserved[] = {kReservedWidthPid};
    if (auto removed = replace_properties(changed->bytes, kReserved); !removed) return std::unexpected(removed.error());
  }
  const auto* plain = std::get_if<object_data::Plain>(&stored->data);
  if (plain && changed->jcid == stored->jcid && std::ranges::equal(changed->bytes, plain->bytes)) return ObjectChanges{};

  ObjectChanges changes;
  if (auto stamped = stamp_modified(*changed, *time); !stamped) return std::unexpected(stamped.error());
  changes.emplace(target, std::move(*changed));
  for (const ExGuid& id : visited) {
    if (id == target) continue;
    auto entry = change_entry(changes, working, id);
    if (!entry) return std::unexpected(entry.error());
    if (auto stamped = stamp_modified(**entry, *time); !stamped) return std::unexpected(stamped.error());
  }
  if (std::holds_alternative<outline_edit::Position>(edit)) {
    auto entry = change_entry(changes, working, page);
    if (!entry) return std::unexpected(entry.error());
    auto parsed = parse_property_set((*entry)->bytes);
    if (!parsed) return std::unexpected(parsed.error());
    const bool has_origin = !parsed->sets.empty() && std::ranges::any_of(parsed->sets.front(), [](const PropertyEntry& p) {
      return property_key(p.id) == property_key(kMarginOriginXPid);
    });
    if (!has_origin) {
      const std::vector<std::uint8_t> x = u32_bytes(std::bit_cast<std::uint32_t>(1.0f));
      const std::vector<std::uint8_t> y = u32_bytes(std::bit_cast<std::uint32_t>(0.4f));
      const std::vector<PropertyUpdateView> origin{{kMarginOriginXPid, x}, {kMarginOriginYPid, y}};
      if (auto patched = patch_properties((*entry)->bytes, origin); !patched) return std::unexpected(patched.error());
    }
  }
  if (auto refreshed = refresh_cached_title(working, changes); !refreshed) {
    return std::unexpected(refreshed.error());
  }
  return changes;
}

}  // namespace onestore
