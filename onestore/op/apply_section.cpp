// Section operations: new pages, page-list placements and removals, the section colour, and restoring and
// deleting page versions, each delegated to the section layer's page, placement and version services in a
// fixed order. Every section operation runs tracked (apply.cpp), so a failure in a later step takes back
// what the earlier steps of the same operation changed.
//
// A page's Boolean metadata flags live in two places, kept in step by set_page_metadata_flag: the page
// space's metadata (role-2 root, carrying the page GUID in 0x1C001C30) and its copy in the section's own
// space, which the page series that lists the page's space names in 0x24003442.
//
// An imported page is created as an ordinary new page, then filled from its page model (fill.hpp, which
// also records and removes conflict pages).
#include <algorithm>

#include "onestore/op/apply.hpp"
#include "onestore/op/fill.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/pages.hpp"
#include "onestore/section/pages/list_edits.hpp"
#include "onestore/section/pages/new_page.hpp"
#include "onestore/section/pages/stored.hpp"
#include "onestore/section/spaces.hpp"
#include "onestore/section/versions/versions.hpp"
#include "onestore/section/working.hpp"
#include "onestore/support/overloaded.hpp"

namespace onestore {

namespace {

OpResult apply_page_list_changes(OpenSection& section, PageListChanges changes) {
  for (auto& [space, objects] : changes) {
    if (auto done = changes_applied(apply_object_changes(section, space, {}, std::move(objects))); !done) return done;
  }
  return {};
}

OpResult create_page(OpenSection& section, const PageCreation& creation) {
  auto page = insert_new_page(section, creation);
  if (!page) return bare(page.error());
  auto section_changes = apply_object_changes(section, section.root, {}, std::move(page->section_changes));
  if (auto done = changes_applied(section_changes); !done) return done;
  if (auto added = add_object_space(section, ExGuid{creation.guid, 1}, page->roles, std::move(page->page_objects));
      !added) {
    return bare(added.error());
  }
  return {};
}

OpResult import_page(OpenSection& section, std::string_view author, const section_op::Import& op) {
  if (auto created = create_page(section, op.creation); !created) return created;
  return fill_page_from_model(section, author, ExGuid{op.creation.guid, 1}, op.page);
}

OpResult place_pages(OpenSection& section, std::span<const PageEdit> edits) {
  auto changes = edit_page_list(section, edits, {});
  if (!changes) return bare(changes.error());
  return apply_page_list_changes(section, std::move(*changes));
}

OpResult delete_pages(OpenSection& section, std::span<const ExGuid> pages) {
  auto conflicts = list_pages_with_metadata(section);
  if (!conflicts) return bare(conflicts.error());
  std::vector<ExGuid> removals;
  for (const ExGuid& page : pages) {
    const auto of = std::ranges::find_if(*conflicts, [&](const PageConflicts& listed) {
      return std::ranges::any_of(listed.conflicts, [&](const ConflictPage& c) { return c.space == page; });
    });
    if (of == conflicts->end()) {
      removals.push_back(page);
    } else if (auto removed = remove_conflict_page(section, of->page, page); !removed) {
      return removed;
    }
  }
  if (removals.empty()) return {};
  auto changes = edit_page_list(section, {}, removals);
  if (!changes) return bare(changes.error());
  return apply_page_list_changes(section, std::move(*changes));
}

OpResult color_section(OpenSection& section, const std::optional<std::uint32_t>& color) {
  auto working = working_revision(section, section.root);
  if (!working) return bare(working.error());
  const auto& roots = (*working)->view.decoded.roots;
  const auto root = roots.find(2);
  const auto& objects = (*working)->objects.revision.objects;
  if (root == roots.end() || !objects.contains(root->second)) {
    return bare(Error{0, "The section has no metadata to color"});
  }
  auto editable = editable_properties(objects.at(root->second));
  if (!editable) return bare(editable.error());
  const std::vector<std::uint8_t> value = le_value(color.value_or(kNoSectionColor), 4);
  const PropertyUpdateView update(kSectionColorPid, value);
  if (auto patched = patch_properties(editable->bytes, std::span(&update, 1)); !patched) return bare(patched.error());
  ObjectChanges changes;
  changes.emplace(root->second, std::move(*editable));
  return changes_applied(apply_object_changes(section, section.root, {}, std::move(changes)));
}

OpResult restore_version(OpenSection& section, std::string_view author, const section_op::RestoreVersion& op) {
  auto restored = restore_page_version(section, author, op.page, op.version, op.guid);
  if (!restored) return bare(restored.error());
  if (const auto* missing = std::get_if<restore_outcome::Missing>(&*restored)) return not_on_page(missing->version);
  if (auto flagged = set_page_metadata_flag(section, op.page, kVersionPagesFlag, true); !flagged) {
    return bare(flagged.error());
  }
  return {};
}

OpResult delete_versions(OpenSection& section, const section_op::DeleteVersions& op) {
  auto listed = page_versions(section, op.page);
  if (!listed) return bare(listed.error());
  for (const ExGuid& version : op.versions) {
    if (std::ranges::none_of(*listed, [&](const ListedVersion& v) { return v.version.version == version; })) {
      return not_on_page(version);
    }
  }
  std::vector<ExGuid> kept;
  for (const ListedVersion& v : *listed) {
    if (std::ranges::find(op.versions, v.version.version) == op.versions.end()) kept.push_back(v.proxy);
  }

  record_in_snapshot(section, op.page);
  const auto state = section.spaces.find(op.page);
  if (state == section.spaces.end() || !state->second.history) {
    return bare(Error{0, "The page has no version history"});
  }
  HistoryRevision& history = *state->second.history;
  const auto root = history.objects.roots.find(1);
  if (root == history.objects.roots.end()) return bare(Error{0, "The version history has no content"});
  EditableObject changed;
  if (auto pending = history.changes.find(root->second); pending != history.changes.end()) {
    changed = pending->second;
  } else {
    const auto stored = history.objects.objects.find(root->second);
    if (stored == history.objects.objects.end()) return bare(Error{0, "The version history has no content"});
    auto editable = editable_properties(stored->second);
    if (!editable) return bare(editable.error());
    changed = std::move(*editable);
  }
  if (kept.empty()) {
    const std::uint32_t id = kChildrenPid;
    if (auto removed = replace_properties(changed.bytes, std::span(&id, 1)); !removed) return bare(removed.error());
  } else if (auto set = set_reference_list(changed, kChildrenPid, kept); !set) {
    return bare(set.error());
  }
  history.changes.insert_or_assign(root->second, std::move(changed));
  if (kept.empty()) {
    if (auto flagged = set_page_metadata_flag(section, op.page, kVersionPagesFlag, false); !flagged) {
      return bare(flagged.error());
    }
  }
  return {};
}

// The copy of the page's metadata that the section's own space lists for `page`, by its page GUID.
Result<std::optional<ExGuid>> metadata_copy_of(const WorkingRevision& root, const ExGuid& page, const Guid& guid) {
  for (const auto& [id, object] : root.view.decoded.objects) {
    if (std::ranges::find(object.child_spaces, page) == object.child_spaces.end()) continue;
    for (const ExGuid& copy : object_reference_list(object, kMetadataCopiesPid)) {
      const auto stored = root.objects.revision.objects.find(copy);
      if (stored == root.objects.revision.objects.end()) continue;
      auto identifier = own_guid_property(stored->second, kEntityGuidPid);
      if (!identifier) return std::unexpected(identifier.error());
      if (*identifier == guid) return copy;
    }
  }
  return std::nullopt;
}

Result<void> set_flag_on(OpenSection& section, const ExGuid& space, const ExGuid& object, std::uint32_t flag,
                         bool value) {
  auto working = working_revision(section, space);
  if (!working) return std::unexpected(working.error());
  const auto& objects = (*working)->objects.revision.objects;
  const auto stored = objects.find(object);
  if (stored == objects.end()) return fail("Page content is unavailable", 0);
  auto flagged = set_flag_property(stored->second, flag, value);
  if (!flagged) return std::unexpected(flagged.error());
  ObjectChanges changes;
  changes.emplace(object, std::move(*flagged));
  if (auto done = apply_object_changes(section, space, {}, std::move(changes)); !done) {
    return std::unexpected(done.error());
  }
  return {};
}

}  // namespace

Result<void> set_page_metadata_flag(OpenSection& section, const ExGuid& page, std::uint32_t flag, bool value) {
  constexpr const char* kNeedsIdentifier = "Page metadata needs its page identifier";
  auto working = working_revision(section, page);
  if (!working) return std::unexpected(working.error());
  const auto& roots = (*working)->objects.revision.roots;
  const auto metadata = roots.find(2);
  if (metadata == roots.end()) return fail(kNeedsIdentifier, 0);
  const auto stored = (*working)->objects.revision.objects.find(metadata->second);
  if (stored == (*working)->objects.revision.objects.end()) return fail(kNeedsIdentifier, 0);
  auto guid = own_guid_property(stored->second, kEntityGuidPid);
  if (!guid) return std::unexpected(guid.error());
  if (!*guid) return fail(kNeedsIdentifier, 0);
  const Guid page_guid = **guid;
  const ExGuid metadata_id = metadata->second;
  if (auto set = set_flag_on(section, page, metadata_id, flag, value); !set) return set;

  auto root = working_revision(section, section.root);
  if (!root) return std::unexpected(root.error());
  auto copy = metadata_copy_of(**root, page, page_guid);
  if (!copy) return std::unexpected(copy.error());
  if (!*copy) return {};
  return set_flag_on(section, section.root, **copy, flag, value);
}

OpResult apply_section_op(OpenSection& section, std::string_view author, const SectionOp& op) {
  return std::visit(overloaded{
                        [&](const section_op::Create& o) { return create_page(section, o.creation); },
                        [&](const section_op::Import& o) { return import_page(section, author, o); },
                        [&](const section_op::Conflict& o) { return record_conflict_page(section, author, o); },
                        [&](const section_op::Pages& o) { return place_pages(section, o.edits); },
                        [&](const section_op::Delete& o) { return delete_pages(section, o.pages); },
                        [&](const section_op::Color& o) { return color_section(section, o.value); },
                        [&](const section_op::RestoreVersion& o) { return restore_version(section, author, o); },
                        [&](const section_op::DeleteVersions& o) { return delete_versions(section, o); },
                    },
                    op);
}

}  // namespace onestore
