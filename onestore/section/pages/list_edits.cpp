#include "onestore/section/pages/list_edits.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <variant>

#include "onestore/read/schema.hpp"
#include "onestore/section/active.hpp"
#include "onestore/section/pages.hpp"
#include "onestore/section/pages/new_page.hpp"
#include "onestore/section/pages/stored.hpp"
#include "onestore/section/working.hpp"

namespace onestore {

namespace {

constexpr const char* kOnePageWithLevel = "Each page space must contain one page with a valid level";
constexpr const char* kPageGone = "The selected page is no longer in the section";
constexpr const char* kOwnCopy = "Each page needs its own ordinary metadata copy";
constexpr const char* kNeedsIdentifier = "Page metadata needs its page identifier";
constexpr const char* kMetadataOverlap = "Page metadata identities overlap";

// The identifier bits of a property id (bits 0 to 25), without its type and value bit.
constexpr std::uint32_t property_number(std::uint32_t id) { return id & 0x03FFFFFFu; }

// An object's decoded form: the working view's when it has one, else decoded now. Page metadata and
// manifests carry no file data.
Result<DocumentObject> decoded_object(const ObjectSpaceState& state, const ExGuid& id, const StoredObject& stored) {
  if (const auto* working = std::get_if<WorkingRevision>(&state.revision)) {
    if (auto found = working->view.decoded.objects.find(id); found != working->view.decoded.objects.end()) {
      return found->second;
    }
  }
  return decode_kind(stored, false, PayloadSource::refusing("Page metadata holds no payload"));
}

// What the checks learn of one page.
struct CheckedPage {
  ExGuid manifest_id;
  ExGuid metadata_id;
  std::uint32_t manifest_jcid = 0;
  EditableObject manifest;
  EditableObject metadata;
  std::uint32_t level = 1;  // as stored
};

Result<void> set_u32(EditableObject& object, std::uint32_t id, std::uint32_t value) {
  const std::vector<std::uint8_t> bytes = le_value(value, 4);
  const PropertyUpdateView update(id, bytes);
  return patch_properties(object.bytes, std::span(&update, 1));
}

// The batch's checks that need no stored page: the lists' shapes and the edits' own values.
Result<std::map<ExGuid, const PageEdit*>> check_batch(std::span<const PageEdit> edits, std::vector<ExGuid>& removals) {
  if (!edits.empty() && !removals.empty()) return fail("Choose page placement or page removal for one operation", 0);
  const std::size_t count = removals.size();
  std::ranges::sort(removals);
  removals.erase(std::unique(removals.begin(), removals.end()), removals.end());
  const bool zero = std::ranges::any_of(removals, [](const ExGuid& id) { return id.guid.is_zero(); });
  if (removals.size() != count || zero) return fail("Choose distinct existing page spaces for removal", 0);
  std::map<ExGuid, const PageEdit*> edit_of;
  std::set<Guid> guids;
  for (const PageEdit& edit : edits) {
    if (auto checked = check_page_edit(edit); !checked) return std::unexpected(checked.error());
    if (!edit_of.emplace(edit.space, &edit).second || !guids.insert(edit.guid).second) {
      return fail("Use distinct page and edit identities within a batch", 0);
    }
  }
  return edit_of;
}

class PageListEdit {
 public:
  PageListEdit(OpenSection& section, WorkingRevision& working) : section_(section), working_(working) {}

  Result<PageListChanges> run(std::vector<ExGuid> order, std::span<const PageEdit> edits,
                              std::map<ExGuid, const PageEdit*> edit_of, std::vector<ExGuid> removals) {
    order_ = std::move(order);
    edits_ = edits;
    edit_of_ = std::move(edit_of);
    removals_ = std::move(removals);
    if (auto root = check_root(); !root) return std::unexpected(root.error());
    if (auto pages = check_pages(); !pages) return std::unexpected(pages.error());
    if (auto series = check_series(); !series) return std::unexpected(series.error());
    const std::vector<ExGuid> start = order_;
    levels_ = start_levels_;
    auto changed = apply_to_order();
    if (!changed) return std::unexpected(changed.error());
    if (order_ == start && levels_ == start_levels_) return PageListChanges{};
    return build();
  }

 private:
  const LoadedRevision& objects() const { return working_.objects.revision; }

  Result<void> check_root() {
    root_id_ = objects().roots.at(1);  // the page-space walk has checked the root
    auto decoded = working_.view.decoded.objects.find(root_id_);
    if (decoded == working_.view.decoded.objects.end()) end_on_broken("active view invariant", "every working object is decoded");
    root_ = &decoded->second;
    if (!kind_of<kind::Section>(*root_) || has_own_property(*root_, kReadOnlyFlag)) {
      return fail("Choose an editable section for page editing", 0);
    }
    return {};
  }

  Result<void> check_pages() {
    for (const ExGuid& space : order_) {
      auto held = section_.spaces.find(space);
      if (held == section_.spaces.end()) return fail("Object space has no active default revision", 0);
      const ObjectSpaceState& state = held->second;
      const LoadedRevision& revision = space_objects(state);
      auto manifest_root = revision.roots.find(1);
      auto metadata_root = revision.roots.find(2);
      if (manifest_root == revision.roots.end() || metadata_root == revision.roots.end()) return fail(kOnePageWithLevel, 0);
      auto manifest = revision.objects.find(manifest_root->second);
      auto metadata = revision.objects.find(metadata_root->second);
      if (manifest == revision.objects.end() || metadata == revision.objects.end()) return fail(kOnePageWithLevel, 0);
      auto manifest_kind = decoded_object(state, manifest->first, manifest->second);
      if (!manifest_kind) return std::unexpected(manifest_kind.error());
      if (manifest_kind->contents.size() != 1) return fail(kOnePageWithLevel, 0);
      auto metadata_kind = decoded_object(state, metadata->first, metadata->second);
      if (!metadata_kind) return std::unexpected(metadata_kind.error());
      auto manifest_set = editable_properties(manifest->second);
      if (!manifest_set) return std::unexpected(manifest_set.error());
      auto metadata_set = editable_properties(metadata->second);
      if (!metadata_set) return std::unexpected(metadata_set.error());
      const auto* page_metadata = kind_of<kind::Metadata>(*metadata_kind);
      if (!page_metadata) return fail("Choose ordinary pages with page metadata", 0);
      const std::uint32_t level = page_metadata->level.value_or(1);
      if (level < 1 || level > 3 || pages_.contains(space)) return fail(kOnePageWithLevel, 0);
      auto identifier = own_guid_property(metadata->second, kEntityGuidPid);
      if (!identifier) return std::unexpected(identifier.error());
      if (!*identifier) return fail(kNeedsIdentifier, 0);
      if (!identifiers_.emplace(**identifier, space).second) return fail("Pages must have distinct metadata identifiers", 0);
      start_levels_[space] = level;
      pages_.emplace(space, CheckedPage{manifest->first, metadata->first, manifest->second.jcid,
                                       std::move(*manifest_set), std::move(*metadata_set), level});
    }
    return {};
  }

  bool removed(const ExGuid& page) const { return std::ranges::binary_search(removals_, page); }

  Result<void> check_series() {
    for (const ExGuid& child : root_->children) {
      auto series = working_.view.decoded.objects.find(child);
      if (series == working_.view.decoded.objects.end() || series->second.child_spaces.empty()) continue;
      const std::vector<ExGuid>& spaces = series->second.child_spaces;
      for (std::size_t i = 0; i < spaces.size(); ++i) {
        auto level = start_levels_.find(spaces[i]);
        const bool top = level != start_levels_.end() && level->second == 1;
        if (i == 0 ? !top : (level == start_levels_.end() || top)) {
          return fail("A page series must start with its only top-level page", 0);
        }
      }
      if (auto kept = std::ranges::find_if(spaces, [&](const ExGuid& s) { return !removed(s); }); kept != spaces.end()) {
        kept_by_.emplace(*kept, child);
      }
      if (auto copies = check_copies(child, series->second, spaces); !copies) return std::unexpected(copies.error());
    }
    return {};
  }

  Result<void> check_copies(const ExGuid& series_id, const DocumentObject& series, const std::vector<ExGuid>& spaces) {
    if (series.extra.empty()) return {};
    const auto& own = series.extra.front();
    auto listed = std::ranges::find_if(
        own, [](const ExtraProperty& p) { return property_number(p.id) == property_number(kMetadataCopiesPid); });
    if (listed == own.end()) return {};
    const auto* copies = std::get_if<extra_value::ObjectIds>(&listed->value);
    if (!copies) return fail("Page metadata copies must be object references", 0);
    const bool exact = copies->ids.size() == spaces.size();
    if (!exact) stale_.insert(series_id);
    for (const ExGuid& copy : copies->ids) {
      if (!copies_seen_.insert(copy).second) return fail(kOwnCopy, 0);
      auto stored = objects().objects.find(copy);
      if (stored == objects().objects.end()) return fail(kOwnCopy, 0);
      auto decoded = working_.view.decoded.objects.find(copy);
      if (decoded == working_.view.decoded.objects.end() || !kind_of<kind::Metadata>(decoded->second)) {
        return fail(kOwnCopy, 0);
      }
      auto identifier = own_guid_property(stored->second, kEntityGuidPid);
      if (!identifier) return std::unexpected(identifier.error());
      if (!*identifier) return fail(kNeedsIdentifier, 0);
      auto page = identifiers_.find(**identifier);
      if (page == identifiers_.end() || std::ranges::find(spaces, page->second) == spaces.end()) {
        return fail("Metadata copy must identify a page in its series", 0);
      }
      const bool had = copy_of_.contains(page->second);
      if (had && exact) return fail(kOwnCopy, 0);
      copy_of_.insert_or_assign(page->second, copy);
    }
    return {};
  }

  Result<void> apply_to_order() {
    for (const ExGuid& page : removals_) {
      if (!pages_.contains(page)) return fail(kPageGone, 0);
    }
    std::erase_if(order_, [&](const ExGuid& page) { return removed(page); });
    if (!removals_.empty() && !order_.empty()) levels_[order_.front()] = 1;
    for (const PageEdit& edit : edits_) {
      auto at = std::ranges::find(order_, edit.space);
      if (at == order_.end()) return fail(kPageGone, 0);
      levels_[edit.space] = edit.level;
      const auto* before = std::get_if<page_position::Before>(&edit.position);
      if (!before) continue;
      order_.erase(at);
      if (!before->page) {
        order_.push_back(edit.space);
        continue;
      }
      auto anchor = std::ranges::find(order_, *before->page);
      if (order_.empty() || anchor == order_.end()) return fail("The movement anchor is no longer in the section", 0);
      order_.insert(anchor, edit.space);
    }
    if (!order_.empty() && levels_.at(order_.front()) != 1) {
      return fail("The section's first page must have indentation level 1", 0);
    }
    return {};
  }

  Result<void> add_section_change(const ExGuid& id, EditableObject object, const char* overlap) {
    if (!section_changes_.emplace(id, std::move(object)).second) return fail(overlap, 0);
    return {};
  }

  Result<PageListChanges> build() {
    std::vector<std::vector<ExGuid>> groups;
    for (const ExGuid& page : order_) {
      if (levels_.at(page) == 1 || groups.empty()) groups.emplace_back();
      groups.back().push_back(page);
    }
    for (const ExGuid& page : removals_) {
      CheckedPage& listed = pages_.at(page);
      if (listed.manifest_jcid != kManifestJcid) return fail("Choose ordinary pages for removal", 0);
      auto empty = encode_property_set({});
      if (!empty) return std::unexpected(empty.error());
      listed.manifest.bytes = std::move(*empty);
      const PropertyUpdateView deleted(kDeletedPageFlag, {});
      if (auto patched = patch_properties(listed.metadata.bytes, std::span(&deleted, 1)); !patched) {
        return std::unexpected(patched.error());
      }
      page_changes_[page].insert_or_assign(listed.manifest_id, listed.manifest);
      page_changes_[page].insert_or_assign(listed.metadata_id, listed.metadata);
    }
    std::vector<ExGuid> series_list;
    for (const std::vector<ExGuid>& group : groups) {
      auto built = build_group(group, series_list);
      if (!built) return std::unexpected(built.error());
    }
    if (series_list != root_->children) {
      auto root = editable_properties(objects().objects.at(root_id_));
      if (!root) return std::unexpected(root.error());
      if (auto set = set_reference_list(*root, kChildrenPid, series_list); !set) return std::unexpected(set.error());
      section_changes_.insert_or_assign(root_id_, std::move(*root));
    }
    PageListChanges changes;
    if (!section_changes_.empty()) changes.emplace_back(section_.root, std::move(section_changes_));
    for (auto& [space, objects] : page_changes_) changes.emplace_back(space, std::move(objects));
    std::ranges::sort(changes, [](const auto& a, const auto& b) { return a.first < b.first; });
    return changes;
  }

  Result<void> build_group(const std::vector<ExGuid>& group, std::vector<ExGuid>& series_list) {
    const ExGuid& first = group.front();
    auto edit = edit_of_.find(first);
    const bool moved = edit != edit_of_.end() && !std::holds_alternative<page_position::Keep>(edit->second->position);
    auto kept = kept_by_.find(first);
    const bool fresh = moved || kept == kept_by_.end();
    ExGuid series_id;
    EditableObject series;
    bool rewrite = true;
    if (fresh) {
      if (edit == edit_of_.end()) return fail("A new series must start at an edited page", 0);
      const Guid guid = edit->second->guid;
      series_id = ExGuid{guid, 1};
      if (objects().objects.contains(series_id)) return fail("The new page-series identity already exists", 0);
      const std::vector<PropertyUpdate> identity = {PropertyUpdate{kEntityGuidPid, guid_value(guid)}};
      auto bytes = encode_property_set(identity);
      if (!bytes) return std::unexpected(bytes.error());
      series = EditableObject{std::move(*bytes),
                              std::make_shared<const GlobalIdTable>(std::vector<GlobalIdTable::Entry>{{0, guid}}),
                              kPageSeriesJcid};
    } else {
      series_id = kept->second;
      auto stored = editable_properties(objects().objects.at(series_id));
      if (!stored) return std::unexpected(stored.error());
      series = std::move(*stored);
      const DocumentObject& decoded = working_.view.decoded.objects.at(series_id);
      rewrite = decoded.child_spaces != group || stale_.contains(series_id);
      if (!rewrite && !levels_or_copies_differ(group)) {
        series_list.push_back(series_id);
        return {};
      }
    }
    series_list.push_back(series_id);

    bool every_copy_existed = true;
    std::vector<ExGuid> copies;
    for (const ExGuid& page : group) {
      CheckedPage& listed = pages_.at(page);
      if (fresh && page == first) {
        if (auto copied = reencode_property_set(series, listed.metadata, kSectionCreatedPid); !copied) {
          return std::unexpected(copied.error());
        }
      }
      const std::uint32_t level = levels_.at(page);
      if (level != start_levels_.at(page)) {
        if (auto set = set_u32(listed.metadata, kPageLevelPid, level); !set) return std::unexpected(set.error());
        page_changes_[page].insert_or_assign(listed.metadata_id, listed.metadata);
      }
      auto existing = copy_of_.find(page);
      const bool derived = existing == copy_of_.end();
      every_copy_existed = every_copy_existed && !derived;
      const ExGuid copy_id = derived ? metadata_copy_identity(page.guid) : existing->second;
      EditableObject copy = listed.metadata;
      copy.jcid = kMetadataJcid;
      if (auto stored = objects().objects.find(copy_id); stored != objects().objects.end()) {
        if (stored->second.jcid != kMetadataJcid || (derived && copies_seen_.contains(copy_id))) {
          return fail(kMetadataOverlap, 0);
        }
        auto own = editable_properties(stored->second);
        if (!own) return std::unexpected(own.error());
        copy = std::move(*own);
      }
      if (auto set = set_u32(copy, kPageLevelPid, level); !set) return std::unexpected(set.error());
      if (auto entered = compact_id_for(copy, copy_id); !entered) return std::unexpected(entered.error());
      if (auto added = add_section_change(copy_id, std::move(copy), kMetadataOverlap); !added) {
        return std::unexpected(added.error());
      }
      copies.push_back(copy_id);
    }
    if (!fresh && !rewrite && every_copy_existed) return {};
    if (auto set = set_reference_list(series, kChildSpacesPid, group); !set) return std::unexpected(set.error());
    if (auto set = set_reference_list(series, kMetadataCopiesPid, copies); !set) return std::unexpected(set.error());
    return add_section_change(series_id, std::move(series), "Page-series and metadata identities overlap");
  }

  // Whether a kept series whose pages stay as they are still needs its pages' levels written: a level
  // changed, or a copy's level differs from its page's.
  bool levels_or_copies_differ(const std::vector<ExGuid>& group) const {
    for (const ExGuid& page : group) {
      if (levels_.at(page) != start_levels_.at(page)) return true;
      auto copy = copy_of_.find(page);
      if (copy == copy_of_.end()) continue;
      const auto* metadata = kind_of<kind::Metadata>(working_.view.decoded.objects, copy->second);
      if (metadata && metadata->level.value_or(1) != levels_.at(page)) return true;
    }
    return false;
  }

  OpenSection& section_;
  WorkingRevision& working_;
  ExGuid root_id_;
  const DocumentObject* root_ = nullptr;
  std::vector<ExGuid> order_;
  std::span<const PageEdit> edits_;  // in batch order
  std::map<ExGuid, const PageEdit*> edit_of_;
  std::vector<ExGuid> removals_;  // sorted
  std::map<ExGuid, CheckedPage> pages_;
  std::map<ExGuid, std::uint32_t> start_levels_;
  std::map<ExGuid, std::uint32_t> levels_;
  std::map<Guid, ExGuid> identifiers_;
  std::map<ExGuid, ExGuid> kept_by_;
  std::map<ExGuid, ExGuid> copy_of_;
  std::set<ExGuid> copies_seen_;
  std::set<ExGuid> stale_;
  std::map<ExGuid, EditableObject> section_changes_;
  std::map<ExGuid, std::map<ExGuid, EditableObject>> page_changes_;
};

}  // namespace

Result<PageListChanges> edit_page_list(OpenSection& section, std::span<const PageEdit> edits,
                                       std::span<const ExGuid> removals) {
  auto order = section_page_spaces(section);
  if (!order) return std::unexpected(order.error());
  std::vector<ExGuid> removing(removals.begin(), removals.end());
  auto edit_of = check_batch(edits, removing);
  if (!edit_of) return std::unexpected(edit_of.error());
  auto working = working_revision(section, section.root);
  if (!working) return std::unexpected(working.error());
  return PageListEdit(section, **working).run(std::move(*order), edits, std::move(*edit_of), std::move(removing));
}

}  // namespace onestore
