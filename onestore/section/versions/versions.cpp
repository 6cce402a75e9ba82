#include "onestore/section/versions/versions.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include "onestore/read/references.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/pages.hpp"
#include "onestore/section/pages/stored.hpp"
#include "onestore/section/working.hpp"
#include "onestore/write/write.hpp"

namespace onestore {

namespace {

constexpr std::uint32_t kRevisionMetadataRole = 4;
constexpr const char* kNoPayload = "Version metadata holds no payload";

ExGuid masked(ExGuid id, const std::array<std::uint8_t, 16>& mask) {
  for (std::size_t i = 0; i < 16; ++i) id.guid.bytes[i] ^= mask[i];
  return id;
}
ExGuid context_of(const ExGuid& revision) { return masked(revision, kVersionContextMask); }
ExGuid proxy_of(const ExGuid& context) { return masked(context, kVersionProxyMask); }

SharedGlobalIdTable table_of_guids(std::initializer_list<Guid> guids) {
  std::vector<GlobalIdTable::Entry> entries;
  std::uint32_t index = 0;
  for (const Guid& guid : guids) entries.emplace_back(index++, guid);
  return std::make_shared<const GlobalIdTable>(std::move(entries));
}

// An object of the history revision: its pending change first, then its stored form; none when neither
// holds it as a property set.
Result<std::optional<DocumentObject>> history_object(const HistoryRevision& history, const ExGuid& id) {
  std::optional<StoredObject> pending;
  const StoredObject* object = nullptr;
  if (auto change = history.changes.find(id); change != history.changes.end()) {
    auto stored = stored_object_payload(change->second.jcid, change->second.bytes, change->second.global_ids);
    if (!stored) return std::optional<DocumentObject>{};
    object = &pending.emplace(std::move(*stored));
  } else if (auto stored = history.objects.objects.find(id); stored != history.objects.objects.end()) {
    object = &stored->second;
  }
  if (!object || !std::holds_alternative<object_data::Plain>(object->data)) return std::optional<DocumentObject>{};
  auto decoded = decode_kind(*object, false, PayloadSource::refusing(kNoPayload));
  if (!decoded) return std::unexpected(decoded.error());
  return std::optional<DocumentObject>(std::move(*decoded));
}

bool history_holds(const HistoryRevision& history, const ExGuid& id) {
  return history.changes.contains(id) || history.objects.objects.contains(id);
}

// The role-4 root of a revision decoded, when it is a RevisionMetadata object.
Result<std::optional<DocumentObject>> metadata_object(const LoadedRevision& revision) {
  auto root = revision.roots.find(kRevisionMetadataRole);
  if (root == revision.roots.end()) return std::optional<DocumentObject>{};
  auto object = revision.objects.find(root->second);
  if (object == revision.objects.end()) return std::optional<DocumentObject>{};
  auto decoded = decode_kind(object->second, false, PayloadSource::refusing(kNoPayload));
  if (!decoded) return std::unexpected(decoded.error());
  if (!kind_of<kind::RevisionMetadata>(*decoded)) return std::optional<DocumentObject>{};
  return std::optional<DocumentObject>(std::move(*decoded));
}

// The section as stored now, parsed from a copy of its current image; the copy must stay where it is.
struct StoredCopy {
  std::vector<std::uint8_t> image;
  RevisionStore store;
  Revisions revisions;
};

Result<std::unique_ptr<StoredCopy>> stored_copy(const OpenSection& section) {
  auto copy = std::make_unique<StoredCopy>();
  copy->image = current_image(section);
  auto store = parse_store(copy->image);
  if (!store) return std::unexpected(store.error());
  copy->store = std::move(*store);
  auto revisions = read_revisions(copy->store);
  if (!revisions) return std::unexpected(revisions.error());
  copy->revisions = std::move(*revisions);
  return copy;
}

// The revision holding a version: a label queued for the next commit, else the store's assignment.
Result<ExGuid> version_revision(const ObjectSpaceState& state, const Revisions& revisions, const ExGuid& page,
                                const ExGuid& version) {
  for (const auto& [revision, context] : state.queued_pairs) {
    if (context == version) return revision;
  }
  if (auto space = revisions.object_spaces.find(page); space != revisions.object_spaces.end()) {
    if (auto role = space->second.roles.find({version, 1}); role != space->second.roles.end()) return role->second;
  }
  return fail("A version's revision is not stored", 0);
}

// The same bytes in the open section: the last segment that covers their place in the image and holds
// them there.
Result<ByteView> section_bytes(const OpenSection& section, ByteView image, ByteView bytes) {
  if (bytes.empty()) return bytes;
  const auto at = static_cast<std::uint64_t>(bytes.data() - image.data());
  for (auto segment = section.segments.rbegin(); segment != section.segments.rend(); ++segment) {
    if (at < segment->offset || at - segment->offset > segment->bytes.size() ||
        bytes.size() > segment->bytes.size() - (at - segment->offset)) {
      continue;
    }
    const ByteView held = ByteView(segment->bytes).subspan(at - segment->offset, bytes.size());
    if (std::ranges::equal(held, bytes)) return held;
  }
  return fail("A version's bytes lie outside the section", 0);
}

// Points every object of a revision loaded from the copy at the open section's own bytes, so that it
// outlives the copy.
Result<void> objects_in_section(const OpenSection& section, const StoredCopy& copy, LoadedRevision& revision) {
  const ByteView image = copy.image;
  for (auto& [id, object] : revision.objects) {
    auto mapped = std::visit(
        [&](auto& data) -> Result<void> {
          using Data = std::decay_t<decltype(data)>;
          if constexpr (std::is_same_v<Data, object_data::FileData>) {
            auto reference = section_bytes(section, image, data.reference);
            if (!reference) return std::unexpected(reference.error());
            auto extension = section_bytes(section, image, data.extension);
            if (!extension) return std::unexpected(extension.error());
            data.reference = *reference;
            data.extension = *extension;
          } else {
            auto bytes = section_bytes(section, image, data.bytes);
            if (!bytes) return std::unexpected(bytes.error());
            data.bytes = *bytes;
          }
          return {};
        },
        object.data);
    if (!mapped) return std::unexpected(mapped.error());
  }
  return {};
}

// A version's stored revision, loaded from the copy and pointed at the section's bytes; a protected
// section's encrypted objects then take their clear bytes from its payload cache, as the current
// revisions do when the section opens.
Result<LoadedRevision> load_version(const OpenSection& section, const StoredCopy& copy, const ExGuid& page,
                                    const ExGuid& revision) {
  auto loaded = load_revision(copy.revisions, page, revision);
  if (!loaded) return std::unexpected(loaded.error());
  if (auto mapped = objects_in_section(section, copy, *loaded); !mapped) return std::unexpected(mapped.error());
  if (section.protection) return decrypt_loaded_revision(*section.protection, *section.arena, std::move(*loaded));
  return loaded;
}

const QueuedRevision* queued_version(const ObjectSpaceState& state, const ExGuid& version) {
  for (const QueuedRevision& queued : state.queued) {
    if (context_of(queued.rid) == version) return &queued;
  }
  return nullptr;
}

bool listed(const std::vector<ListedVersion>& versions, const ExGuid& version) {
  return std::ranges::any_of(versions, [&](const ListedVersion& v) { return v.version.version == version; });
}

// New version payloads decode before they are committed: the section's pending file data first.
PayloadSource version_payloads(const OpenSection& section) {
  return file_data_payloads(section.file_data, section.pending_file_data);
}

Result<VersionDocument> one_page(DecodedRevision document, LoadedRevision objects) {
  const std::vector<ExGuid> pages = manifest_pages(document);
  if (pages.size() != 1) return fail(kOneActivePage, 0);
  return VersionDocument{std::move(document), pages.front(), std::move(objects)};
}

std::vector<std::uint8_t> u32_bytes(std::uint32_t value) { return le_value(value, 4); }

// One restore: the checks that change nothing, then the changes, which the caller undoes on failure.
class Restore {
 public:
  Restore(OpenSection& section, std::string_view author, const ExGuid& page, const ExGuid& version, const Guid& guid)
      : section_(section), author_(author), page_(page), version_(version), guid_(guid) {}

  // Everything that can refuse before the section changes. Nothing when the version is not listed.
  Result<bool> check() {
    auto versions = page_versions(section_, page_);
    if (!versions) return std::unexpected(versions.error());
    versions_ = std::move(*versions);
    if (!listed(versions_, version_)) return false;
    state_ = &section_.spaces.at(page_);
    if (queued_version(*state_, version_)) return fail("This version is still saving. Restore it in a moment.", 0);
    auto copy = stored_copy(section_);
    if (!copy) return std::unexpected(copy.error());
    copy_ = std::move(*copy);
    auto revision = version_revision(*state_, copy_->revisions, page_, version_);
    if (!revision) return std::unexpected(revision.error());
    version_rid_ = *revision;
    auto loaded = load_version(section_, *copy_, page_, version_rid_);
    if (!loaded) return std::unexpected(loaded.error());
    restored_ = std::move(*loaded);
    chain_length_ = revision_chain_length(copy_->revisions, page_, version_rid_);
    auto now = edit_time_now();
    if (!now) return std::unexpected(now.error());
    now_ = *now;

    const auto* working = std::get_if<WorkingRevision>(&state_->revision);
    pending_ = (working && !working->changed.empty()) || state_->forced;
    if (pending_) {
      filed_ = ExGuid{guid_, 1};
    } else if (state_->current) {
      filed_ = *state_->current;
    } else {
      return fail("A page never saved has no versions", 0);
    }
    if (!state_->history) return fail("The page has no version history", 0);
    if (!state_->history->objects.roots.contains(1)) return fail("The version history has no content", 0);
    if (identities_in_use()) return fail(kRestoreIdentityInUse, 0);
    return true;
  }

  Result<void> apply() {
    record_in_snapshot(section_, page_);
    auto working = working_revision(section_, page_);
    if (!working) return std::unexpected(working.error());
    auto filed = file_replaced_content(**working);
    if (!filed) return std::unexpected(filed.error());
    if (auto history = add_version(*filed); !history) return std::unexpected(history.error());
    auto restored = working_revision_of(section_, page_, restored_, chain_length_);
    if (!restored) return std::unexpected(restored.error());
    state_->revision = std::move(*restored);
    state_->forced = version_rid_;
    return stamp_restored_content();
  }

 private:
  // A GUID is new for this restore when none of the identities a restore names with it is taken: the
  // revision it may file, the two authors, and the new proxy.
  bool identities_in_use() const {
    if (guid_.is_zero()) return true;
    const ExGuid revision{guid_, 1};
    if (auto space = copy_->revisions.object_spaces.find(page_); space != copy_->revisions.object_spaces.end()) {
      if (space->second.revisions.contains(revision)) return true;
    }
    for (const QueuedRevision& queued : state_->queued) {
      if (queued.rid == revision) return true;
    }
    const ExGuid content_author{guid_, 2};
    if (space_objects(*state_).objects.contains(content_author) || restored_.objects.contains(content_author)) return true;
    const ExGuid proxy = proxy_of(context_of(filed_));
    const HistoryRevision& history = *state_->history;
    if (history_holds(history, ExGuid{guid_, 3}) || history_holds(history, proxy)) return true;
    return std::ranges::any_of(versions_, [&](const ListedVersion& v) { return v.proxy == proxy; });
  }

  // Files the content the restore replaces: the working changes as a revision of their own, queued for
  // the next commit, or the current revision as stored. Gives that content's time and author properties.
  struct Filed {
    std::uint64_t modified = 0;
    std::optional<std::vector<std::uint8_t>> author;  // the content author's property set
  };

  Result<Filed> file_replaced_content(WorkingRevision& working) {
    Filed filed{now_.filetime, std::nullopt};
    if (pending_) {
      auto prepared = prepare_space_commit(section_.writer, *section_.arena, working.objects, working.changed,
                                           working.baseline, true);
      if (!prepared) return std::unexpected(prepared.error());
      if (!*prepared) end_on_broken("version restore invariant", "a forced preparation writes a revision");
      QueuedRevision queued;
      queued.rid = filed_;
      queued.dependency = state_->forced ? state_->forced : state_->current;
      queued.objects = working.baseline;
      queued.changes = std::move((*prepared)->update);
      queued.changed_data = std::move((*prepared)->changed_data);
      queued.new_objects = std::move((*prepared)->new_objects);
      state_->queued.push_back(std::move(queued));
    } else {
      auto current = load_revision(copy_->revisions, page_, filed_);
      if (!current) return std::unexpected(current.error());
      auto metadata = metadata_object(*current);
      if (!metadata) return std::unexpected(metadata.error());
      if (*metadata) {
        filed.modified = kind_of<kind::RevisionMetadata>(**metadata)->modified_filetime.value_or(now_.filetime);
        if (const auto& author = (*metadata)->author_most_recent) {
          auto object = current->objects.find(*author);
          if (object != current->objects.end() && object->second.jcid == kAuthorJcid) {
            auto editable = editable_properties(object->second);
            if (!editable) return std::unexpected(editable.error());
            filed.author = std::move(editable->bytes);
          }
        }
      }
    }
    state_->queued_pairs.emplace_back(filed_, context_of(filed_));
    return filed;
  }

  Result<void> add_version(Filed& filed) {
    const ExGuid context = context_of(filed_);
    const ExGuid proxy = proxy_of(context);
    const ExGuid author_id{guid_, 3};
    EditableObject author{{}, table_of_guids({guid_}), kAuthorJcid};
    if (filed.author) {
      author.bytes = std::move(*filed.author);
    } else {
      auto bytes = encode_property_set(author_properties(author_));
      if (!bytes) return std::unexpected(bytes.error());
      author.bytes = std::move(*bytes);
    }
    const SharedGlobalIdTable table = table_of_guids({proxy.guid, guid_, context.guid});
    auto author_ref = compact_id_in(author_id, *table);
    if (!author_ref) return std::unexpected(author_ref.error());
    auto context_ref = compact_id_in(context, *table);
    if (!context_ref) return std::unexpected(context_ref.error());
    const std::vector<PropertyUpdate> properties = {
        {kCreatedPid, u32_bytes(now_.time32)}, {kLastModifiedStampPid, le_value(filed.modified, 8)},
        {kAuthorMostRecentPid, u32_bytes(*author_ref)}, {kVersionContextPid, u32_bytes(*context_ref)}};
    auto proxy_bytes = encode_property_set(properties);
    if (!proxy_bytes) return std::unexpected(proxy_bytes.error());

    HistoryRevision& history = *state_->history;
    const ExGuid root_id = history.objects.roots.at(1);
    EditableObject root;
    if (auto pending = history.changes.find(root_id); pending != history.changes.end()) {
      root = pending->second;
    } else {
      auto stored = editable_properties(history.objects.objects.at(root_id));
      if (!stored) return std::unexpected(stored.error());
      root = std::move(*stored);
    }
    std::vector<ExGuid> children = {proxy};
    for (const ListedVersion& listed : versions_) children.push_back(listed.proxy);
    if (auto set = set_reference_list(root, kChildrenPid, children); !set) return std::unexpected(set.error());
    history.changes.insert_or_assign(root_id, std::move(root));
    history.changes.insert_or_assign(proxy, EditableObject{std::move(*proxy_bytes), table, kVersionProxyJcid});
    history.changes.insert_or_assign(author_id, std::move(author));
    return {};
  }

  // The restored content's revision metadata names the restore's time and author.
  Result<void> stamp_restored_content() {
    const auto& working = std::get<WorkingRevision>(state_->revision);
    const LoadedRevision& objects = working.objects.revision;
    std::map<ExGuid, EditableObject> changes;
    auto root = objects.roots.find(kRevisionMetadataRole);
    if (root != objects.roots.end()) {
      auto object = objects.objects.find(root->second);
      if (object != objects.objects.end() && object->second.jcid == kRevisionMetadataJcid) {
        auto metadata = editable_properties(object->second);
        if (!metadata) return std::unexpected(metadata.error());
        const ExGuid author_id{guid_, 2};
        auto author_ref = compact_id_for(*metadata, author_id);
        if (!author_ref) return std::unexpected(author_ref.error());
        const std::vector<std::uint8_t> modified = le_value(now_.filetime, 8);
        const std::vector<std::uint8_t> author = u32_bytes(*author_ref);
        const PropertyUpdateView updates[] = {{kLastModifiedStampPid, modified}, {kAuthorMostRecentPid, author}};
        if (auto patched = patch_properties(metadata->bytes, updates); !patched) return std::unexpected(patched.error());
        auto author_bytes = encode_property_set(author_properties(author_));
        if (!author_bytes) return std::unexpected(author_bytes.error());
        changes.emplace(root->second, std::move(*metadata));
        changes.emplace(author_id, EditableObject{std::move(*author_bytes), table_of_guids({guid_}), kAuthorJcid});
      }
    }
    auto applied = apply_object_changes(section_, page_, {}, std::move(changes));
    if (!applied) return std::unexpected(applied.error());
    return {};
  }

  OpenSection& section_;
  std::string_view author_;
  ExGuid page_;
  ExGuid version_;
  Guid guid_;
  std::vector<ListedVersion> versions_;
  ObjectSpaceState* state_ = nullptr;
  std::unique_ptr<StoredCopy> copy_;
  ExGuid version_rid_;
  LoadedRevision restored_;
  std::uint32_t chain_length_ = 1;
  EditTime now_;
  bool pending_ = false;
  ExGuid filed_;
};

}  // namespace

Result<std::vector<ListedVersion>> page_versions(const OpenSection& section, const ExGuid& page) {
  std::vector<ListedVersion> versions;
  auto held = section.spaces.find(page);
  if (held == section.spaces.end() || !held->second.history) return versions;
  const HistoryRevision& history = *held->second.history;
  auto root_id = history.objects.roots.find(1);
  if (root_id == history.objects.roots.end()) return versions;
  auto root = history_object(history, root_id->second);
  if (!root) return std::unexpected(root.error());
  if (!*root) return versions;
  for (const ExGuid& child : (*root)->children) {
    auto object = history_object(history, child);
    if (!object) return std::unexpected(object.error());
    if (!*object) return fail("A version proxy is unavailable", 0);
    const auto* proxy = kind_of<kind::VersionProxy>(**object);
    if (!proxy) return fail("A version history lists another kind of object", 0);
    std::optional<std::string> author;
    if ((*object)->author_most_recent) {
      auto named = history_object(history, *(*object)->author_most_recent);
      if (!named) return std::unexpected(named.error());
      if (*named) {
        if (const auto* kind = kind_of<kind::Author>(**named)) author = kind->name;
      }
    }
    versions.push_back(ListedVersion{child, PageVersion{proxy->modified_filetime, std::move(author), proxy->context}});
  }
  return versions;
}

Result<std::vector<PageVersions>> section_page_versions(OpenSection& section) {
  auto pages = list_pages(section);
  if (!pages) return std::unexpected(pages.error());
  std::vector<PageVersions> all;
  for (const PageListEntry& entry : *pages) {
    auto versions = page_versions(section, entry.page);
    if (!versions) return std::unexpected(versions.error());
    if (versions->empty()) continue;
    PageVersions& page = all.emplace_back(PageVersions{entry.page, {}});
    for (ListedVersion& listed : *versions) page.versions.push_back(std::move(listed.version));
  }
  return all;
}

Result<VersionDocument> page_version_document(const OpenSection& section, const ExGuid& page,
                                              const ExGuid& version) {
  auto versions = page_versions(section, page);
  if (!versions) return std::unexpected(versions.error());
  if (!listed(*versions, version)) return fail("The page has no such version", 0);
  const ObjectSpaceState& state = section.spaces.at(page);
  if (const QueuedRevision* queued = queued_version(state, version)) {
    auto decoded = decode_revision(page, queued->objects.revision, false, version_payloads(section));
    if (!decoded) return std::unexpected(decoded.error());
    return one_page(std::move(*decoded), queued->objects.revision);
  }
  auto copy = stored_copy(section);
  if (!copy) return std::unexpected(copy.error());
  auto revision = version_revision(state, (*copy)->revisions, page, version);
  if (!revision) return std::unexpected(revision.error());
  auto loaded = load_version(section, **copy, page, *revision);
  if (!loaded) return std::unexpected(loaded.error());
  auto decoded = decode_revision(page, *loaded, false, version_payloads(section));
  if (!decoded) return std::unexpected(decoded.error());
  return one_page(std::move(*decoded), std::move(*loaded));
}

Result<RestoreOutcome> restore_page_version(OpenSection& section, std::string_view author, const ExGuid& page,
                                            const ExGuid& version, const Guid& guid) {
  if (section.failed) return fail(kFailedEditLeftSection, 0);
  Restore restore(section, author, page, version, guid);
  auto checked = restore.check();
  if (!checked) return std::unexpected(checked.error());
  if (!*checked) return RestoreOutcome{restore_outcome::Missing{version}};
  // What the restore changes is the page space alone; it is put back as it was when a step fails.
  ObjectSpaceState before = section.spaces.at(page);
  if (auto applied = restore.apply(); !applied) {
    section.spaces.insert_or_assign(page, std::move(before));
    section.failed = false;
    return std::unexpected(applied.error());
  }
  return RestoreOutcome{restore_outcome::Restored{}};
}

Result<std::optional<kind::RevisionMetadata>> revision_metadata(const LoadedRevision& revision) {
  auto metadata = metadata_object(revision);
  if (!metadata) return std::unexpected(metadata.error());
  if (!*metadata) return std::optional<kind::RevisionMetadata>{};
  return std::optional<kind::RevisionMetadata>(*kind_of<kind::RevisionMetadata>(**metadata));
}

std::optional<kind::RevisionMetadata> revision_metadata(const DecodedRevision& revision) {
  auto root = revision.roots.find(kRevisionMetadataRole);
  if (root == revision.roots.end()) return std::nullopt;
  const auto* metadata = kind_of<kind::RevisionMetadata>(revision.objects, root->second);
  if (!metadata) return std::nullopt;
  return *metadata;
}

ExGuid xor_guid(ExGuid& identity, const Guid& mask) {
  for (std::size_t i = 0; i < 16; ++i) identity.guid.bytes[i] ^= mask.bytes[i];
  return identity;
}

}  // namespace onestore
