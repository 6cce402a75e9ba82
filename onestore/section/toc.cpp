// Reading, editing and writing a table of contents. The writing half runs the writer's steps in the
// order a section commit runs them, for the one object space of the file, in table-of-contents mode.
#include "onestore/section/toc.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include "onestore/document/decode.hpp"
#include "onestore/read/graph.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/properties.hpp"
#include "onestore/read/references.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/read/store.hpp"
#include "onestore/section/pages/stored.hpp"
#include "onestore/support/text.hpp"
#include "onestore/write/write.hpp"

namespace onestore {
namespace {

constexpr const char* kNotToc = "Choose a table-of-contents file";
constexpr const char* kMissingRoot = "Missing notebook TOC root";
constexpr const char* kIncompleteReference = "Incomplete notebook TOC reference";
constexpr const char* kAddNeedsName = "A TOC entry needs a section filename or group folder name and an identity";
constexpr const char* kAlreadyListsEntry = "The table of contents already lists that section or group";
constexpr const char* kRenameNeedsName = "A TOC entry needs a filename without path separators";
constexpr const char* kAlreadyListsName = "The table of contents already lists that name";
constexpr const char* kNoEntry = "The table of contents has no entry with that identity";
constexpr const char* kOrderedTwice = "An entry is ordered twice";
constexpr const char* kAlreadyListsIdentity = "The table of contents already lists that identity";
constexpr const char* kChecksumDamage = "Cannot write a file with transaction checksum damage";

// Where an entry without an ordering number sorts.
constexpr std::uint32_t kUnordered = 0xFFFFFFFF;
// The ExGuid number of every new entry object.
constexpr std::uint32_t kEntryObjectNumber = 10;

std::vector<std::uint8_t> u32_value(std::uint32_t value) {
  std::vector<std::uint8_t> bytes;
  append_u32(bytes, value);
  return bytes;
}

// --- Reading ---

// The root object space's table of contents as the working list, in display order.
Result<TocChanges> read_toc(const Document& document) {
  auto revision = active_root_object(document, document.root);
  if (!revision) return std::unexpected(revision.error());
  const DocumentRevision& active = **revision;
  auto role = active.roots.find(1);
  const kind::Toc* root = role == active.roots.end() ? nullptr : kind_of<kind::Toc>(active.objects, role->second);
  if (!root) return fail(kMissingRoot, 0);

  struct Listed {
    std::uint32_t order;
    TocEntry entry;
  };
  std::vector<Listed> listed;
  listed.reserve(root->entries.size());
  for (const ExGuid& id : root->entries) {
    const kind::Toc* entry = kind_of<kind::Toc>(active.objects, id);
    if (!entry || !entry->identity) return fail(kIncompleteReference, 0);
    listed.push_back(
        Listed{entry->order.value_or(kUnordered), TocEntry{*entry->identity, id, entry->filename.value_or("")}});
  }
  std::ranges::stable_sort(listed, {}, &Listed::order);

  TocChanges changes;
  changes.space = document.root;
  changes.root = role->second;
  changes.entries.reserve(listed.size());
  for (Listed& item : listed) changes.entries.push_back(std::move(item.entry));
  return changes;
}

// --- Edits ---

std::vector<TocEntry>::iterator find_identity(std::vector<TocEntry>& entries, const Guid& identity) {
  return std::ranges::find(entries, identity, &TocEntry::identity);
}

bool lists_identity(const std::vector<TocEntry>& entries, const Guid& identity) {
  return std::ranges::find(entries, identity, &TocEntry::identity) != entries.end();
}

// Whether an entry other than `except` (which may be null) is named `name`.
bool lists_name(const std::vector<TocEntry>& entries, std::string_view name, const TocEntry* except) {
  return std::ranges::any_of(entries, [&](const TocEntry& entry) {
    return &entry != except && ascii_iequal(entry.filename, name);
  });
}

// The object of a new entry: its own one-row table, identity, ordering number 0 (renumbered by the
// writer), name and, for a section, no colour chosen.
Result<std::pair<ExGuid, EditableObject>> new_entry_object(const toc_edit::AddEntry& add, const RandomSource& random) {
  auto guid = random();
  if (!guid) return std::unexpected(guid.error());
  const ExGuid id{*guid, kEntryObjectNumber};
  std::vector<PropertyUpdate> properties{
      {kTocIdentityPid, guid_value(add.identity)},
      {kTocOrderPid, u32_value(0)},
      {kTocFilenamePid, utf16le_bytes(add.name)},
  };
  if (!add.group) properties.push_back({kSectionColorPid, u32_value(kNoSectionColor)});
  auto bytes = encode_property_set(properties);
  if (!bytes) return std::unexpected(bytes.error());
  EditableObject object{std::move(*bytes),
                        std::make_shared<const GlobalIdTable>(std::vector<GlobalIdTable::Entry>{{0, *guid}}),
                        kTocEntryJcid};
  if (auto own = compact_id_for(object, id); !own) return std::unexpected(own.error());
  return std::pair{id, std::move(object)};
}

class EditApplier {
 public:
  EditApplier(TocChanges& changes, const RandomSource& random) : changes_(changes), random_(random) {}

  Result<void> operator()(const toc_edit::AddEntry& add) {
    changes_.structural = true;
    const bool named = is_valid_entry_name(add.name) && (add.group || ends_with_ascii_folded(add.name, ".one"));
    if (!named || add.identity.is_zero()) return fail(kAddNeedsName, 0);
    if (lists_identity(entries(), add.identity) || lists_name(entries(), add.name, nullptr)) {
      return fail(kAlreadyListsEntry, 0);
    }
    auto made = new_entry_object(add, random_);
    if (!made) return std::unexpected(made.error());
    auto& [id, object] = *made;
    changes_.added.insert_or_assign(id, std::move(object));
    entries().push_back(TocEntry{add.identity, id, add.name});
    return {};
  }

  Result<void> operator()(const toc_edit::RenameEntry& rename) {
    if (!is_valid_entry_name(rename.name)) return fail(kRenameNeedsName, 0);
    auto entry = find_identity(entries(), rename.identity);
    if (entry == entries().end()) return fail(kNoEntry, 0);
    if (lists_name(entries(), rename.name, &*entry)) return fail(kAlreadyListsName, 0);
    entry->filename = rename.name;
    changes_.name_changed.insert(entry->object);
    return {};
  }

  Result<void> operator()(const toc_edit::SetColor& set) {
    changes_.color = set.color;
    return {};
  }

  Result<void> operator()(const toc_edit::ReorderEntries& reorder) {
    changes_.structural = true;
    std::vector<TocEntry>& list = entries();
    std::vector<bool> named(list.size(), false);
    std::vector<TocEntry> ordered;
    ordered.reserve(list.size());
    for (const Guid& identity : reorder.identities) {
      auto entry = find_identity(list, identity);
      if (entry == list.end()) return fail(kNoEntry, 0);
      const auto at = static_cast<std::size_t>(entry - list.begin());
      if (named[at]) return fail(kOrderedTwice, 0);
      named[at] = true;
      ordered.push_back(*entry);
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (!named[i]) ordered.push_back(std::move(list[i]));
    }
    list = std::move(ordered);
    return {};
  }

  Result<void> operator()(const toc_edit::RemoveEntry& remove) {
    changes_.structural = true;
    auto entry = find_identity(entries(), remove.identity);
    if (entry == entries().end()) return fail(kNoEntry, 0);
    changes_.added.erase(entry->object);
    entries().erase(entry);
    return {};
  }

  Result<void> operator()(const toc_edit::ChangeIdentity& change) {
    auto entry = find_identity(entries(), change.identity);
    if (entry == entries().end()) return fail(kNoEntry, 0);
    if (change.new_identity.is_zero() || lists_identity(entries(), change.new_identity)) {
      return fail(kAlreadyListsIdentity, 0);
    }
    entry->identity = change.new_identity;
    changes_.identity_changed.insert(entry->object);
    return {};
  }

 private:
  std::vector<TocEntry>& entries() { return changes_.entries; }

  TocChanges& changes_;
  const RandomSource& random_;
};

// --- Writing ---

// The writer's form of a revision's objects: reference counts are taken when the chain length is not
// zero, and the chain length starts the count of incremental updates, so that a revision at the end of
// a chain of 512 is followed by a full one. Objects the roots do not reach are dropped, so that they
// are never declared again.
Result<ObjectGraph> prune_unreachable_objects(LoadedRevision revision, std::uint32_t chain_length) {
  auto graph = prepare_object_graph(std::move(revision), chain_length);
  if (!graph || chain_length == 0) return graph;
  std::erase_if(graph->revision.objects, [&](const auto& object) { return !graph->counts.contains(object.first); });
  return graph;
}

// Whether the entry's stored ordering number is `position`.
Result<bool> ordered_at(const EditableObject& object, std::uint32_t position) {
  auto parsed = parse_property_set(object.bytes);
  if (!parsed) return std::unexpected(parsed.error());
  for (const PropertyEntry& property : parsed->sets.front()) {
    if (property_key(property.id) != property_key(kTocOrderPid)) continue;
    const auto* value = std::get_if<property_value::Bytes>(&property.value);
    return value && value->bytes.size() == 4 && load_u32(value->bytes.data()) == position;
  }
  return false;
}

// The entry's object as this batch leaves it, and whether it is to be written.
Result<std::pair<EditableObject, bool>> entry_object(const TocChanges& changes, const LoadedRevision& loaded,
                                                     const TocEntry& entry, std::uint32_t position) {
  EditableObject object;
  bool write = false;
  if (auto added = changes.added.find(entry.object); added != changes.added.end()) {
    object = added->second;
    write = true;
  } else {
    auto stored = loaded.objects.find(entry.object);
    if (stored == loaded.objects.end()) return fail(kIncompleteReference, 0);
    auto editable = editable_properties(stored->second);
    if (!editable) return std::unexpected(editable.error());
    object = std::move(*editable);
  }

  std::vector<PropertyUpdate> updates;
  if (changes.structural) {
    auto in_place = ordered_at(object, position);
    if (!in_place) return std::unexpected(in_place.error());
    if (!*in_place) updates.push_back({kTocOrderPid, u32_value(position)});
  }
  if (changes.name_changed.contains(entry.object)) updates.push_back({kTocFilenamePid, utf16le_bytes(entry.filename)});
  if (changes.identity_changed.contains(entry.object)) {
    updates.push_back({kTocIdentityPid, guid_value(entry.identity)});
  }
  if (!updates.empty()) {
    if (auto patched = patch_properties(object.bytes, property_update_views(updates)); !patched) {
      return std::unexpected(patched.error());
    }
    write = true;
  }
  return std::pair{std::move(object), write};
}

// The new root and every entry object to be written, by identity.
Result<std::map<ExGuid, EditableObject>> changed_objects(const TocChanges& changes, const LoadedRevision& loaded) {
  auto stored_root = loaded.objects.find(changes.root);
  if (stored_root == loaded.objects.end()) return fail(kMissingRoot, 0);
  auto root = editable_properties(stored_root->second);
  if (!root) return std::unexpected(root.error());

  std::map<ExGuid, EditableObject> changed;
  std::vector<std::uint8_t> references;
  references.reserve(4 * changes.entries.size());
  std::uint32_t position = 0;
  for (const TocEntry& entry : changes.entries) {
    auto object = entry_object(changes, loaded, entry, ++position);
    if (!object) return std::unexpected(object.error());
    auto compact_id = compact_id_for(*root, entry.object);
    if (!compact_id) return std::unexpected(compact_id.error());
    append_u32(references, *compact_id);
    if (object->second) changed.insert_or_assign(entry.object, std::move(object->first));
  }

  std::vector<PropertyUpdateView> updates{{kTocEntriesPid, references}};
  std::vector<std::uint8_t> color;
  if (changes.color) {
    color = u32_value(*changes.color);
    updates.emplace_back(kSectionColorPid, color);
  }
  if (auto patched = patch_properties(root->bytes, updates); !patched) return std::unexpected(patched.error());
  changed.insert_or_assign(changes.root, std::move(*root));
  return changed;
}

}  // namespace

bool is_valid_entry_name(std::string_view name) {
  return !name.empty() && name.find_first_of(std::string_view("\0/\\", 3)) == name.npos && name != "." &&
         name != "..";
}

Result<std::optional<Transaction>> edit_toc(ByteView image, std::span<const TocEdit> edits) {
  return edit_toc(image, edits, random_guid);
}

Result<std::optional<Transaction>> edit_toc(ByteView image, std::span<const TocEdit> edits,
                                            const RandomSource& random) {
  auto store = parse_store(image);
  if (!store) return std::unexpected(store.error());
  if (!store->header.is_toc) return fail(kNotToc, 0);
  auto revisions = read_revisions(*store);
  if (!revisions) return std::unexpected(revisions.error());
  if (auto resolved = resolve_object_spaces(*revisions); !resolved) return std::unexpected(resolved.error());
  auto document = decode_document(*revisions);
  if (!document) return std::unexpected(document.error());
  auto changes = read_toc(*document);
  if (!changes) return std::unexpected(changes.error());

  EditApplier apply(*changes, random);
  for (const TocEdit& edit : edits) {
    if (auto applied = std::visit(apply, edit); !applied) return std::unexpected(applied.error());
  }

  auto written = write_toc_changes(*revisions, *changes, random);
  if (!written) return written;
  if (*written) {
    // The transaction must leave a file the reader accepts before anyone publishes it.
    auto after = image_after(image, &**written);
    if (!after) return std::unexpected(after.error());
    if (auto checked = check_store_image(*after); !checked) return std::unexpected(checked.error());
  }
  return written;
}

Result<std::optional<Transaction>> write_toc_changes(const Revisions& revisions, const TocChanges& changes) {
  return write_toc_changes(revisions, changes, random_guid);
}

Result<std::optional<Transaction>> write_toc_changes(const Revisions& revisions, const TocChanges& changes,
                                                     const RandomSource& random) {
  const RevisionStore& store = *revisions.store;
  if (!store.crc_mismatches.empty()) return fail(kChecksumDamage, store.crc_mismatches.front());
  auto current = active_default_revision(revisions, changes.space);
  if (!current) return std::unexpected(current.error());
  auto loaded = load_revision(revisions, changes.space, *current);
  if (!loaded) return std::unexpected(loaded.error());
  auto edits = changed_objects(changes, *loaded);
  if (!edits) return std::unexpected(edits.error());

  auto state = prepare_append(store);
  if (!state) return std::unexpected(state.error());
  StoreWriter writer(std::move(*state));
  auto graph = prune_unreachable_objects(std::move(*loaded), revision_chain_length(revisions, changes.space, *current));
  if (!graph) return std::unexpected(graph.error());
  auto declared = normalize_object_edits(*graph, std::move(*edits), false);
  if (!declared) return std::unexpected(declared.error());

  // Everything the batch asked for may already be stored: then no revision is written.
  if (!declared->empty()) {
    std::set<ExGuid> changed_data;
    std::set<ExGuid> new_objects;
    std::vector<std::pair<ExGuid, StoredObject>> replacements;
    replacements.reserve(declared->size());
    for (const auto& [id, object] : *declared) {
      changed_data.insert(id);
      if (!graph->revision.objects.contains(id)) new_objects.insert(id);
      // Views `declared`, which outlives the encoding.
      auto stored = stored_object_payload(object.jcid, object.bytes, object.global_ids);
      if (!stored) return std::unexpected(stored.error());
      replacements.emplace_back(id, std::move(*stored));
    }
    auto update = count_object_references(*graph, std::move(replacements));
    if (!update) return std::unexpected(update.error());

    // The encoder writes one table of every written object's entries; narrowed first, it holds only what
    // they use, so the GUIDs of removed entries do not stay in the file.
    Result<void> narrowed;
    if (update->compact_all) {
      std::vector<ExGuid> all;
      all.reserve(graph->revision.objects.size());
      for (const auto& [id, object] : graph->revision.objects) all.push_back(id);
      narrowed = narrow_global_id_tables(graph->revision.objects, std::span<const ExGuid>(all));
    } else {
      narrowed = narrow_global_id_tables(graph->revision.objects, update->changed);
    }
    if (!narrowed) return std::unexpected(narrowed.error());

    RevisionPlan plan;
    if (!update->compact_all) plan.dependency = *current;
    plan.objects = &graph->revision;
    plan.changes = &*update;
    plan.changed_data = std::move(changed_data);
    plan.new_objects = std::move(new_objects);
    plan.space = changes.space;
    const std::vector<ImageRegion> regions{{0, store.image}};
    std::vector<EncodedNode> nodes;
    auto encoded = encode_revision(writer, plan, regions, nullptr, nodes, random);
    if (!encoded) return std::unexpected(encoded.error());
    if (auto placed = append_to_revision_list(writer, changes.space, false, nodes); !placed) {
      return std::unexpected(placed.error());
    }
  }

  if (auto files = write_file_data_objects(writer, {}, nullptr); !files) return std::unexpected(files.error());
  auto built = build_transaction(std::move(writer), random);
  if (!built) return std::unexpected(built.error());
  if (!*built) return std::optional<Transaction>{};
  return std::optional<Transaction>{std::move((*built)->transaction)};
}

}  // namespace onestore
