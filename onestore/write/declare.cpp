// Settles the objects of a commit and keeps their global ID tables consistent with their CompactIDs.
//
// Tables are small, so a GUID is looked up by scanning a table in index order. A table is held as
// shared_ptr<const>: adding an entry always builds a new table for the one object that needs it, so no
// holder of the old table ever sees it change. Edits are parsed only where a pass needs their
// references; nothing parsed outlives a pass that might move the bytes it views.
#include "onestore/write/declare.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "onestore/read/files.hpp"
#include "onestore/read/properties.hpp"
#include "onestore/read/references.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/support/overloaded.hpp"
#include "onestore/support/text.hpp"

namespace onestore {

namespace {

constexpr const char* kAbsentIdentity = "Object identity is absent from its global ID table";
constexpr const char* kExtensionTooLarge = "Object extension exceeds CompactID capacity";
constexpr const char* kInvalidDeclaration = "Invalid property object declaration";

[[noreturn]] void broken_declaration(const char* what) { end_on_broken("object declaration invariant", what); }


bool has_references(const PropertySet& parsed) {
  for (const auto& set : parsed.sets) {
    for (const auto& entry : set) {
      if (std::holds_alternative<property_value::References>(entry.value)) return true;
    }
  }
  return false;
}

// Byte strings with their JCID, ordered as read_only_index orders its keys.
struct JcidBytes {
  std::uint32_t jcid = 0;
  ByteView bytes;
  friend bool operator<(const JcidBytes& a, const JcidBytes& b) {
    if (a.jcid != b.jcid) return a.jcid < b.jcid;
    return std::ranges::lexicographical_compare(a.bytes, b.bytes);
  }
};

// Pass 1: the checks of one edit against the revision it joins.
Result<void> check_edit(const ObjectGraph& graph, const ExGuid& id, const EditableObject& object, bool is_section) {
  const auto stored = graph.revision.objects.find(id);
  if (stored != graph.revision.objects.end()) {
    if (stored->second.jcid & kJcidIsReadOnly) return fail("Read-only object requires a new identity", 0);
    if (object.jcid != stored->second.jcid || !std::holds_alternative<object_data::Plain>(stored->second.data)) {
      return fail("An existing object's type cannot be changed", 0);
    }
  } else if (!is_section && object.jcid != kTocEntryJcid) {
    return fail("New objects in a table of contents are its entries", 0);
  }
  const GlobalIdTable& table = table_of(object.global_ids);
  for (const auto& entry : table.entries()) {
    if (entry.first > kMaxCompactIdIndex) return fail(kInvalidDeclaration, 0);
  }
  auto own = compact_id_in(id, table);
  if (!own) return std::unexpected(own.error());
  if (is_file_data_jcid(object.jcid)) {
    if (!is_section) return fail("File-data objects require a section file", 0);
    auto declaration = parse_file_data_declaration(object.bytes);
    if (!declaration) return std::unexpected(declaration.error());
    return {};
  }
  if (!(object.jcid & kJcidIsPropertySet)) return fail(kInvalidDeclaration, 0);
  auto parsed = parse_property_set(object.bytes);
  if (!parsed) return std::unexpected(parsed.error());
  return {};
}

// Pass 2: new identity -> the identity that stands for it.
Result<std::map<ExGuid, ExGuid>> find_shared_read_only(const ObjectGraph& graph,
                                                       const std::map<ExGuid, EditableObject>& edits) {
  std::map<ExGuid, ExGuid> replacements;
  // The smallest considered edit of each JCID and bytes: edits are visited in ascending order, so the
  // first one entered is the smallest.
  std::map<JcidBytes, ExGuid> first_like;
  for (const auto& [id, object] : edits) {
    if (!(object.jcid & kJcidIsReadOnly) || graph.revision.objects.contains(id)) continue;
    auto parsed = parse_property_set(object.bytes);
    if (!parsed) return std::unexpected(parsed.error());
    if (has_references(*parsed)) continue;

    std::optional<ExGuid> standing;
    if (const auto by_jcid = graph.read_only_index.find(object.jcid); by_jcid != graph.read_only_index.end()) {
      const auto by_bytes = by_jcid->second.find(object.bytes);
      if (by_bytes != by_jcid->second.end() && !by_bytes->second.empty()) standing = *by_bytes->second.begin();
    }
    const auto [earlier, inserted] = first_like.try_emplace(JcidBytes{object.jcid, object.bytes}, id);
    if (!standing && !inserted) {
      const auto chained = replacements.find(earlier->second);
      standing = chained != replacements.end() ? chained->second : earlier->second;
    }
    if (standing) replacements.emplace(id, *standing);
  }
  return replacements;
}

// Pass 4: object references to replaced identities made to name the identities standing for them.
Result<void> rewrite_replaced_references(EditableObject& object, const std::map<ExGuid, ExGuid>& replacements) {
  // (CompactID of a replaced identity in this object's table, the identity standing for it), by CompactID.
  std::vector<std::pair<std::uint32_t, ExGuid>> pairs;
  const GlobalIdTable& table = table_of(object.global_ids);
  for (const auto& [replaced, standing] : replacements) {
    const auto index = global_id_index(table, replaced.guid);
    if (!index) continue;
    auto compact = compact_id_at(*index, replaced);
    if (!compact) return std::unexpected(compact.error());
    pairs.emplace_back(*compact, standing);
  }
  if (pairs.empty()) return {};
  // Equal CompactIDs come from equal identities, so sorting keeps "the first pair" unambiguous.
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  auto parsed = parse_property_set(object.bytes);
  if (!parsed) return std::unexpected(parsed.error());
  // Rewriting four bytes in place never moves the bytes the parse views.
  std::uint8_t* base = object.bytes.data();
  for (const auto& set : parsed->sets) {
    for (const auto& entry : set) {
      const auto* refs = std::get_if<property_value::References>(&entry.value);
      if (!refs || refs->stream != ReferenceStream::Objects) continue;
      for (std::size_t k = 0; k < refs->ids.size(); k += 4) {
        const std::uint32_t compact = load_u32(refs->ids.data() + k);
        const auto match = std::lower_bound(pairs.begin(), pairs.end(), compact,
                                            [](const auto& p, std::uint32_t c) { return p.first < c; });
        if (match == pairs.end() || match->first != compact) continue;
        auto rewritten = compact_id_for(object, match->second);
        if (!rewritten) return std::unexpected(rewritten.error());
        store_u32(base + (refs->ids.data() - object.bytes.data()) + k, *rewritten);
      }
    }
  }
  return {};
}

// Pass 5: whether an edit declares exactly what the store holds for a reachable object.
Result<bool> is_unchanged(const ObjectGraph& graph, const ExGuid& id, const EditableObject& object) {
  if (!graph.counts.contains(id)) return false;
  const auto stored = graph.revision.objects.find(id);
  if (stored == graph.revision.objects.end()) return false;
  const auto* plain = std::get_if<object_data::Plain>(&stored->second.data);
  if (!plain || !std::ranges::equal(plain->bytes, object.bytes)) return false;
  if (stored->second.global_ids == object.global_ids) return true;
  auto indices = referenced_table_indices(object.bytes);
  if (!indices) return std::unexpected(indices.error());
  const GlobalIdTable& old_table = table_of(stored->second.global_ids);
  const GlobalIdTable& new_table = table_of(object.global_ids);
  for (std::uint32_t index : *indices) {
    const Guid* a = old_table.find(index);
    const Guid* b = new_table.find(index);
    if ((a == nullptr) != (b == nullptr) || (a && *a != *b)) return false;
  }
  return true;
}

// Table contents in index order, then GUID bytes; a prefix first.
struct TableContentsLess {
  bool operator()(const GlobalIdTable* a, const GlobalIdTable* b) const {
    return std::ranges::lexicographical_compare(a->entries(), b->entries());
  }
};

template <class Identities>
Result<void> narrow_tables(std::map<ExGuid, StoredObject>& objects, const Identities& identities) {
  std::map<const GlobalIdTable*, std::vector<std::pair<ExGuid, StoredObject*>>, TableContentsLess> groups;
  for (const ExGuid& id : identities) {
    const auto found = objects.find(id);
    if (found == objects.end()) broken_declaration("an identity to narrow has no object");
    groups[&table_of(found->second.global_ids)].emplace_back(id, &found->second);
  }

  std::vector<std::uint32_t> needed;
  for (const auto& [table, members] : groups) {
    needed.clear();
    for (const auto& [id, object] : members) {
      const auto index = global_id_index(*table, id.guid);
      if (!index) return fail(kAbsentIdentity, 0);
      if (auto compact = compact_id_at(*index, id); !compact) return std::unexpected(compact.error());
      needed.push_back(*index);
      if (const auto* plain = std::get_if<object_data::Plain>(&object->data)) {
        auto indices = referenced_table_indices(plain->bytes);
        if (!indices) return std::unexpected(indices.error());
        needed.insert(needed.end(), indices->begin(), indices->end());
      }
    }
    std::sort(needed.begin(), needed.end());
    needed.erase(std::unique(needed.begin(), needed.end()), needed.end());

    const auto entries = table->entries();
    if (std::ranges::equal(entries, needed, std::equal_to<>{}, [](const auto& e) { return e.first; })) continue;
    std::vector<GlobalIdTable::Entry> kept;
    kept.reserve(std::min(needed.size(), entries.size()));
    for (std::uint32_t index : needed) {
      if (const Guid* guid = table->find(index)) kept.emplace_back(index, *guid);
    }
    // `table` may be one of the members' own tables, so every member takes the new one only after it
    // has been built.
    const auto narrowed = std::make_shared<const GlobalIdTable>(std::move(kept));
    for (const auto& member : members) member.second->global_ids = narrowed;
  }
  return {};
}


}  // namespace

const GlobalIdTable& table_of(const SharedGlobalIdTable& table) {
  static const GlobalIdTable kEmpty;
  return table ? *table : kEmpty;
}

std::optional<std::uint32_t> global_id_index(const GlobalIdTable& table, const Guid& guid) {
  for (const auto& [index, entry] : table.entries()) {
    if (entry == guid) return index;
  }
  return std::nullopt;
}

Result<std::uint32_t> compact_id_at(std::uint32_t index, const ExGuid& id) {
  if (id.n > kMaxCompactIdN) return fail(kExtensionTooLarge, 0);
  return (index << 8) | id.n;
}

Result<std::uint32_t> compact_id_in(const ExGuid& id, const GlobalIdTable& table) {
  const auto index = global_id_index(table, id.guid);
  if (!index) return fail(kAbsentIdentity, 0);
  return compact_id_at(*index, id);
}

Result<std::map<ExGuid, EditableObject>> normalize_object_edits(const ObjectGraph& graph,
                                                                std::map<ExGuid, EditableObject> edits,
                                                                bool is_section) {
  for (const auto& [id, object] : edits) {
    auto checked = check_edit(graph, id, object, is_section);
    if (!checked) return std::unexpected(checked.error());
  }

  auto replacements = find_shared_read_only(graph, edits);
  if (!replacements) return std::unexpected(replacements.error());
  for (const auto& replaced : *replacements) edits.erase(replaced.first);

  if (!replacements->empty()) {
    for (auto& [id, object] : edits) {
      if (is_file_data_jcid(object.jcid)) continue;
      auto rewritten = rewrite_replaced_references(object, *replacements);
      if (!rewritten) return std::unexpected(rewritten.error());
    }
  }

  for (auto it = edits.begin(); it != edits.end();) {
    auto unchanged = is_unchanged(graph, it->first, it->second);
    if (!unchanged) return std::unexpected(unchanged.error());
    it = *unchanged ? edits.erase(it) : std::next(it);
  }
  return edits;
}

Result<std::uint32_t> compact_id_for(EditableObject& object, const ExGuid& id) {
  const GlobalIdTable& table = table_of(object.global_ids);
  if (auto index = global_id_index(table, id.guid)) return compact_id_at(*index, id);

  // The lowest index not in use: with indices sorted and unique, position k holds index k up to the
  // first gap.
  const auto entries = table.entries();
  std::size_t gap = 0;
  while (gap < entries.size() && entries[gap].first == gap) ++gap;
  if (gap > kMaxGlobalIdIndex || id.guid.is_zero()) {
    return fail("Object identity cannot be added to the global ID table", 0);
  }
  std::vector<GlobalIdTable::Entry> extended;
  extended.reserve(entries.size() + 1);
  extended.insert(extended.end(), entries.begin(), entries.begin() + gap);
  extended.emplace_back(static_cast<std::uint32_t>(gap), id.guid);
  extended.insert(extended.end(), entries.begin() + gap, entries.end());
  object.global_ids = std::make_shared<const GlobalIdTable>(std::move(extended));
  return compact_id_in(id, *object.global_ids);
}

Result<void> narrow_global_id_tables(std::map<ExGuid, StoredObject>& objects, std::span<const ExGuid> identities) {
  return narrow_tables(objects, identities);
}

Result<void> narrow_global_id_tables(std::map<ExGuid, StoredObject>& objects, const std::set<ExGuid>& identities) {
  return narrow_tables(objects, identities);
}

Result<ChunkRef> stored_data_location(std::span<const ImageRegion> regions, ByteView bytes) {
  const auto start = reinterpret_cast<std::uintptr_t>(bytes.data());
  for (const ImageRegion& region : regions) {
    const auto base = reinterpret_cast<std::uintptr_t>(region.bytes.data());
    if (start >= base && start - base <= region.bytes.size() && bytes.size() <= region.bytes.size() - (start - base)) {
      return ChunkRef{region.offset + (start - base), bytes.size()};
    }
  }
  return fail("Stored object data lies outside the store", 0);
}

Result<EditableObject> file_data_reference_property(const Guid& guid, std::string_view reference,
                                                    std::string_view extension) {
  if (reference.empty() || reference.find('\0') != std::string_view::npos ||
      extension.find('\0') != std::string_view::npos) {
    return fail("File-data references and extensions are nonempty and contain no NUL", 0);
  }
  // utf16le_bytes ends each text with a zero unit, which the declaration does not keep.
  const auto reference_units = utf16le_bytes(reference);
  const auto extension_units = utf16le_bytes(extension);
  const ByteView a = ByteView(reference_units).first(reference_units.size() - 2);
  const ByteView b = ByteView(extension_units).first(extension_units.size() - 2);
  if (a.size() > 0xFFFFFFFFu || b.size() > 0xFFFFFFFFu) broken_declaration("file-data texts fit a 32-bit length");

  EditableObject record;
  record.bytes.reserve(8 + a.size() + b.size());
  append_u32(record.bytes, static_cast<std::uint32_t>(a.size()));
  append_bytes(record.bytes, a);
  append_u32(record.bytes, static_cast<std::uint32_t>(b.size()));
  append_bytes(record.bytes, b);
  record.global_ids = std::make_shared<const GlobalIdTable>(std::vector<GlobalIdTable::Entry>{{0, guid}});
  record.jcid = kPictureFileJcid;
  return record;
}

Result<EditableObject> editable_object_with_identity(const ExGuid& id, const StoredObject& object) {
  auto record = std::visit(
      overloaded{
          [&](const object_data::Plain& plain) -> Result<EditableObject> {
            return EditableObject{std::vector<std::uint8_t>(plain.bytes.begin(), plain.bytes.end()), object.global_ids,
                                  object.jcid};
          },
          [](const object_data::Encrypted&) -> Result<EditableObject> {
            return fail("Page edits only produce property objects", 0);
          },
          [&](const object_data::FileData& file) -> Result<EditableObject> {
            const auto reference = utf16_to_utf8(utf16_units_le(file.reference));
            if (!reference) return fail("Invalid UTF-16 file-data declaration", 0);
            const auto extension = utf16_to_utf8(utf16_units_le(file.extension));
            if (!extension) return fail("Invalid UTF-16 file-data declaration", 0);
            auto declared = file_data_reference_property(id.guid, *reference, *extension);
            if (declared) declared->jcid = object.jcid;
            return declared;
          },
      },
      object.data);
  if (!record) return record;
  auto own = compact_id_for(*record, id);
  if (!own) return std::unexpected(own.error());
  return record;
}

Result<void> reencode_property_set(EditableObject& target, const EditableObject& source, std::uint32_t property) {
  auto parsed_source = parse_property_set(source.bytes);
  if (!parsed_source) return std::unexpected(parsed_source.error());

  EditableObject work{target.bytes, target.global_ids, target.jcid};
  auto removed = replace_properties(work.bytes, std::span<const std::uint32_t>(&property, 1));
  if (!removed) return std::unexpected(removed.error());

  auto source_layout = property_set_layout(source.bytes, *parsed_source);
  if (!source_layout) return std::unexpected(source_layout.error());
  const auto place = std::ranges::find_if(
      source_layout->root, [&](const PropertyPlace& p) { return property_key(p.id) == property_key(property); });
  if (place == source_layout->root.end()) {
    target = std::move(work);
    return {};
  }

  const GlobalIdTable& source_table = table_of(source.global_ids);
  std::array<std::vector<std::uint32_t>, 3> translated;
  for (std::size_t j = 0; j < 3; ++j) {
    const ByteView run = place->references[j];
    translated[j].reserve(run.size() / 4);
    for (std::size_t k = 0; k < run.size(); k += 4) {
      const std::uint32_t compact = load_u32(run.data() + k);
      auto id = resolve_compact_id(compact, source_table, k);
      if (!id) return std::unexpected(id.error());
      auto in_target = compact_id_for(work, *id);
      if (!in_target) return std::unexpected(in_target.error());
      translated[j].push_back(*in_target);
    }
  }

  auto parsed_work = parse_property_set(work.bytes);
  if (!parsed_work) return std::unexpected(parsed_work.error());
  const std::size_t kept = parsed_work->sets[0].size();
  if (kept >= kMaxSetProperties) return fail("Root property count exceeds the format limit", 0);

  auto work_layout = property_set_layout(work.bytes, *parsed_work);
  if (!work_layout) return std::unexpected(work_layout.error());
  const std::array<bool, 3>& present = work_layout->present;
  const std::array<StreamRange, 3>& ranges = work_layout->streams;

  std::size_t last = 0;
  for (std::size_t j = 0; j < 3; ++j) {
    if (present[j] || !translated[j].empty()) last = j;
  }
  std::array<std::uint32_t, 3> headers{};
  std::uint64_t length = 0;
  for (std::size_t j = 0; j <= last; ++j) {
    const std::uint64_t total = ranges[j].bytes.size() / 4 + translated[j].size();
    if (total > kStreamCountMask) return fail("Reference stream exceeds the format limit", 0);
    std::uint32_t header = static_cast<std::uint32_t>(total);
    if (present[j]) header |= load_u32(work.bytes.data() + ranges[j].offset - 4) & kStreamReservedBits;
    if (j == 0 && last == 0) header |= kOsidStreamNotPresent;
    if (j < 2 && last == 2) header |= kExtendedStreamsPresent;
    headers[j] = header;
    length += 4 + 4 * total;
  }

  const ByteView work_ids = parsed_work->root_ids;
  const std::size_t work_data_at = static_cast<std::size_t>(work_ids.data() - work.bytes.data()) + work_ids.size();
  const ByteView work_data =
      ByteView(work.bytes).subspan(work_data_at, work.bytes.size() - parsed_work->padding.size() - work_data_at);
  length += 2 + work_ids.size() + 4 + work_data.size() + place->data.size();

  std::vector<std::uint8_t> image;
  image.reserve((length + 7) & ~std::uint64_t{7});
  for (std::size_t j = 0; j <= last; ++j) {
    append_u32(image, headers[j]);
    append_bytes(image, ranges[j].bytes);
    for (std::uint32_t compact : translated[j]) append_u32(image, compact);
  }
  append_u16(image, static_cast<std::uint16_t>(kept + 1));
  append_bytes(image, work_ids);
  append_u32(image, place->id);
  append_bytes(image, work_data);
  append_bytes(image, place->data);
  image.resize((image.size() + 7) & ~std::size_t{7}, 0);

  auto check = parse_property_set(image);
  if (!check) return std::unexpected(check.error());
  target.bytes = std::move(image);
  target.global_ids = std::move(work.global_ids);
  target.jcid = work.jcid;
  return {};
}

}  // namespace onestore
