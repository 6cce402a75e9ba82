#include "onestore/section/reprotect.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <variant>

#include "onestore/protected/cache.hpp"
#include "onestore/protected/cipher.hpp"
#include "onestore/read/files.hpp"
#include "onestore/read/graph.hpp"
#include "onestore/read/header.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/read/store.hpp"
#include "onestore/section/open.hpp"
#include "onestore/support/arena.hpp"
#include "onestore/write/create.hpp"
#include "onestore/write/header_identity.hpp"
#include "onestore/write/rewrite.hpp"

namespace onestore {
namespace {

using Renames = std::map<Guid, Guid>;

// The identity under the new space GUIDs: a space GUID is replaced, the number kept; any other stays.
ExGuid renamed(const Renames& spaces, const ExGuid& id) {
  auto found = spaces.find(id.guid);
  return found == spaces.end() ? id : ExGuid{found->second, id.n};
}

// The space's assignments grouped by the revision they name, the default assignment's group first and
// first in its group, the others in ascending order.
std::vector<std::pair<ExGuid, std::vector<RevisionLabel>>> labelled_revisions(const ObjectSpace& space) {
  std::vector<std::pair<ExGuid, RevisionLabel>> assignments;
  const std::pair<ExGuid, std::uint32_t> default_key{ExGuid{}, 1};
  if (auto found = space.roles.find(default_key); found != space.roles.end()) {
    assignments.emplace_back(found->second, RevisionLabel{ExGuid{}, 1});
  }
  for (const auto& [key, rid] : space.roles) {
    if (key != default_key) assignments.emplace_back(rid, RevisionLabel{key.first, key.second});
  }
  std::vector<std::pair<ExGuid, std::vector<RevisionLabel>>> groups;
  for (const auto& [rid, label] : assignments) {
    auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == rid; });
    if (group == groups.end()) group = groups.insert(groups.end(), {rid, {}});
    group->second.push_back(label);
  }
  return groups;
}

class Rewrite {
 public:
  Rewrite(const RevisionStore& store, const Revisions& revisions, PayloadCache* cache, const RandomSource& random)
      : store_(store), revisions_(revisions), cache_(cache), random_(random) {}

  ProtectionResult<std::vector<std::uint8_t>> run(const std::optional<SectionProtection>& protection) {
    for (const auto& [id, space] : revisions_.object_spaces) {
      if (space_renames_.contains(id.guid)) continue;
      auto fresh = random_();
      if (!fresh) return store_failure(fresh.error());
      space_renames_.emplace(id.guid, *fresh);
    }
    const std::vector<Guid> declared = file_data_guids(store_);
    for (const Guid& guid : declared) {
      auto fresh = random_();
      if (!fresh) return store_failure(fresh.error());
      file_renames_.insert_or_assign(guid, *fresh);
    }

    std::vector<RewrittenSpace> spaces;
    for (const auto& [id, space] : revisions_.object_spaces) {
      RewrittenSpace& rewritten = spaces.emplace_back();
      rewritten.gosid = renamed(space_renames_, id);
      for (auto& [rid, labels] : labelled_revisions(space)) {
        auto revision = rewritten_revision(id, rid, std::move(labels));
        if (!revision) return store_failure(revision.error());
        rewritten.revisions.push_back(std::move(*revision));
      }
    }

    const std::vector<FileNode> candidates = file_data_candidates(store_);
    std::vector<FilePayload> files;
    for (const auto& [old_guid, new_guid] : file_renames_) {
      auto stored = find_file_data_object(store_, candidates, old_guid);
      if (!stored) return store_failure(stored.error());
      ByteView bytes = *stored;
      if (cache_) {
        auto clear = decrypted_file_payload(*cache_, arena_, bytes);
        if (!clear) return store_failure(clear.error());
        bytes = *clear;
      }
      files.push_back(FilePayload{new_guid, bytes});
    }

    const HeaderAncestor ancestor{store_.header.guidAncestor, store_.header.crcName};
    auto base = build_empty_section_image(renamed(space_renames_, revisions_.root), ancestor);
    if (!base) return store_failure(base.error());
    std::optional<ProtectionKeyHooks> hooks;
    if (protection) hooks.emplace(*protection);
    auto image = rewrite_section(*base, spaces, files, hooks ? &*hooks : nullptr);
    if (!image) return store_failure(image.error());
    return std::move(*image);
  }

 private:
  Result<RewrittenRevision> rewritten_revision(const ExGuid& space, const ExGuid& rid, std::vector<RevisionLabel> labels) {
    auto loaded = load_revision(revisions_, space, rid);
    if (!loaded) return std::unexpected(loaded.error());
    if (cache_) {
      loaded = decrypt_loaded_revision(*cache_, arena_, std::move(*loaded));
      if (!loaded) return std::unexpected(loaded.error());
    }
    auto reachable = reachable_object_ids(*loaded);
    if (!reachable) return std::unexpected(reachable.error());

    RewrittenRevision revision;
    revision.labels = std::move(labels);
    for (const auto& [role, root] : loaded->roots) revision.roots.emplace(role, renamed(space_renames_, root));
    for (const ExGuid& id : *reachable) {
      StoredObject object = loaded->objects.at(id);
      object.global_ids = renamed_table(object.global_ids);
      if (auto* file = std::get_if<object_data::FileData>(&object.data)) {
        auto reference = renamed_reference(*file);
        if (!reference) return std::unexpected(reference.error());
        file->reference = *reference;
      }
      revision.objects.insert_or_assign(renamed(space_renames_, id), std::move(object));
    }
    return revision;
  }

  // A table naming the new space GUIDs; tables shared by many objects are renamed once.
  SharedGlobalIdTable renamed_table(const SharedGlobalIdTable& table) {
    if (!table) return table;
    auto [at, added] = tables_.try_emplace(table.get());
    if (!added) return at->second;
    std::vector<GlobalIdTable::Entry> entries;
    entries.reserve(table->size());
    bool changed = false;
    for (const auto& [index, guid] : table->entries()) {
      auto found = space_renames_.find(guid);
      changed = changed || found != space_renames_.end();
      entries.emplace_back(index, found == space_renames_.end() ? guid : found->second);
    }
    at->second = changed ? std::make_shared<const GlobalIdTable>(std::move(entries)) : table;
    held_tables_.push_back(table);  // keeps the key's address from being reused while the map lives
    return at->second;
  }

  // An internal reference names the file's new GUID; any other reference stays as stored.
  Result<ByteView> renamed_reference(const object_data::FileData& file) {
    auto reference = decode_file_data_reference(file.reference);
    if (!reference) return std::unexpected(reference.error());
    const auto* internal = std::get_if<file_data_reference::Internal>(&*reference);
    if (!internal) return file.reference;
    auto renamed_file = file_renames_.find(internal->guid);
    if (renamed_file == file_renames_.end()) return file.reference;
    const std::string text = std::string(kInternalFileReference.substr(0, kInternalFileReference.size() - 1)) +
                             guid_text(renamed_file->second);
    std::span<std::uint8_t> units = arena_.allocate(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
      units[2 * i] = static_cast<std::uint8_t>(text[i]);
      units[2 * i + 1] = 0;
    }
    return ByteView(units);
  }

  const RevisionStore& store_;
  const Revisions& revisions_;
  PayloadCache* cache_;
  const RandomSource& random_;
  ClearArena arena_;  // clear payloads and new reference texts, wiped when the rewrite ends
  Renames space_renames_;
  Renames file_renames_;
  std::map<const GlobalIdTable*, SharedGlobalIdTable> tables_;
  std::vector<SharedGlobalIdTable> held_tables_;
};

}  // namespace

ProtectionResult<std::vector<std::uint8_t>> rewrite_protected_section(ByteView image,
                                                                      const std::optional<SectionProtection>& old_protection,
                                                                      const std::optional<SectionProtection>& new_protection,
                                                                      const RandomSource& random) {
  auto store = parse_store(image);
  if (!store) return store_failure(store.error());
  if (!store->crc_mismatches.empty()) return store_failure("Cannot write a file with transaction checksum damage", 0);
  // A table of contents is never protected, and written as a section it would stop being one.
  if (store->header.is_toc) return store_failure("Choose a section file", 0);
  auto revisions = read_revisions(*store);
  if (!revisions) return store_failure(revisions.error());
  auto container = find_key_container(*store);
  if (!container) return std::unexpected(container.error());

  SharedPayloadCache cache;
  if (!old_protection && *container) return protection_failure(ProtectionError::wrong_password());
  if (old_protection && !*container) return store_failure("The section is not protected", 0);
  if (old_protection) {
    auto opened = open_payload_cache(*store, *old_protection);
    if (!opened) return std::unexpected(opened.error());
    cache = std::move(*opened);
  }

  auto written = Rewrite(*store, *revisions, cache.get(), random).run(new_protection);
  if (!written) return std::unexpected(written.error());

  // Proved by opening it, into an arena of its own that goes with the opened section.
  auto arena = std::make_shared<ClearArena>();
  if (new_protection) {
    auto opened = open_protected_section_image(arena, *written, *new_protection);
    if (!opened) return std::unexpected(opened.error());
  } else {
    auto opened = open_section_image(arena, *written);
    if (!opened) return store_failure(opened.error());
  }
  return written;
}

ProtectionResult<std::vector<std::uint8_t>> rewrite_protected_section(ByteView image,
                                                                      const std::optional<SectionProtection>& old_protection,
                                                                      const std::optional<SectionProtection>& new_protection) {
  return rewrite_protected_section(image, old_protection, new_protection, random_guid);
}

ProtectionResult<std::vector<std::uint8_t>> rewrite_section_in_place(ByteView image,
                                                                     const std::optional<SectionProtection>& protection) {
  auto store = parse_store(image);
  if (!store) return store_failure(store.error());
  auto revisions = read_revisions(*store);
  if (!revisions) return store_failure(revisions.error());
  // The rewrite draws one GUID per distinct space GUID in ascending space order, then one per declared
  // file data object in the store's order: handing each its own GUID back renames nothing.
  std::vector<Guid> same;
  std::set<Guid> seen;
  for (const auto& [id, space] : revisions->object_spaces)
    if (seen.insert(id.guid).second) same.push_back(id.guid);
  for (const Guid& guid : file_data_guids(*store)) same.push_back(guid);
  std::size_t next = 0;
  const RandomSource kept = [&]() -> Result<Guid> {
    if (next == same.size()) return std::unexpected(Error{0, "A rewrite kept fewer identities than the section has"});
    return same[next++];
  };
  auto written = rewrite_protected_section(image, protection, protection, kept);
  if (!written) return std::unexpected(written.error());
  // The new skeleton's guidFile is fresh; the section keeps its own. No checksum covers the header.
  std::copy_n(image.begin() + header_offset::guidFile, 16, written->begin() + header_offset::guidFile);
  return written;
}

}  // namespace onestore
