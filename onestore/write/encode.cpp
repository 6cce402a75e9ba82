// The store writer, the node and fragment encoders and the revision encoder (what they write is in
// encode.hpp).
//
// The writer only ever grows its append buffer and its patch list: structures appended in this commit
// are changed in the buffer (a list extended twice in one commit), structures of the existing image
// through patches, so the image itself is untouched until the transaction is applied.
#include "onestore/write/encode.hpp"

#include <algorithm>
#include <map>
#include <utility>
#include <variant>

#include "onestore/read/properties.hpp"
#include "onestore/read/references.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/support/checksum.hpp"
#include "onestore/support/overloaded.hpp"

namespace onestore {
namespace {

static_assert(static_cast<std::uint32_t>(RefKind::None) == 0 && static_cast<std::uint32_t>(RefKind::Data) == 1 &&
                  static_cast<std::uint32_t>(RefKind::List) == 2,
              "a reference's kind is its node's BaseType");

[[noreturn]] void broken_writer(const char* what) { end_on_broken("store writer invariant", what); }

// Little-endian bytes of a node payload or fragment.
class Bytes {
 public:
  Bytes() = default;
  explicit Bytes(std::size_t capacity) { data.reserve(capacity); }
  Bytes& u8(std::uint8_t v) {
    data.push_back(v);
    return *this;
  }
  Bytes& u16(std::uint16_t v) { return le(v, 2); }
  Bytes& u32(std::uint32_t v) { return le(v, 4); }
  Bytes& u64(std::uint64_t v) { return le(v, 8); }
  Bytes& bytes(ByteView b) {
    data.insert(data.end(), b.begin(), b.end());
    return *this;
  }
  Bytes& guid(const Guid& g) {
    append_guid(data, g);
    return *this;
  }
  Bytes& ex_guid(const ExGuid& id) {
    append_ex_guid(data, id);
    return *this;
  }
  Bytes& zeros(std::size_t n) {
    data.insert(data.end(), n, 0);
    return *this;
  }
  std::vector<std::uint8_t> data;

 private:
  Bytes& le(std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i) data.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
};

std::array<std::uint8_t, 12> chunk_link(std::uint64_t stp, std::uint64_t cb) {
  std::array<std::uint8_t, 12> link{};
  for (int i = 0; i < 8; ++i) link[i] = static_cast<std::uint8_t>(stp >> (8 * i));
  store_u32(link.data() + 8, static_cast<std::uint32_t>(cb));
  return link;
}

void align_append(StoreWriter& writer) {
  const std::uint64_t misalignment = (writer.base + writer.append.size()) % 8;
  if (misalignment != 0) writer.append.resize(writer.append.size() + (8 - misalignment), 0);
}

std::uint64_t nodes_length(std::span<const EncodedNode> nodes) {
  std::uint64_t total = 0;
  for (const EncodedNode& node : nodes) total += node.size();
  return total;
}

}  // namespace

void append_guid(std::vector<std::uint8_t>& out, const Guid& guid) {
  out.insert(out.end(), guid.bytes.begin(), guid.bytes.end());
}

void append_ex_guid(std::vector<std::uint8_t>& out, const ExGuid& id) {
  append_guid(out, id.guid);
  append_u32(out, id.n);
}

FileNodeRef list_reference(ChunkRef fragment) { return FileNodeRef{RefKind::List, fragment.stp, fragment.cb}; }
FileNodeRef data_reference(ChunkRef chunk) { return FileNodeRef{RefKind::Data, chunk.stp, chunk.cb}; }

std::uint8_t declaration_flags(bool object_references, bool space_or_context_references) {
  return (object_references ? kDeclarationHasOids : 0) | (space_or_context_references ? kDeclarationHasOsids : 0);
}

// --- Writer and lists ---

StoreWriter::StoreWriter(WriteState write_state)
    : state(std::move(write_state)), base(state.length), header(state.header) {
  append.reserve(65536);
  const std::uint64_t log_end = (state.log_stp + state.log_cb + 7) / 8 * 8;
  if (log_end >= state.length) {
    const std::uint64_t first = state.log_stp + std::max<std::uint64_t>(state.log_cb, kHeaderSize) + 32;
    if (first > state.length) append.resize(first - state.length, 0);
  }
}

Result<EncodedNode> encode_file_node(std::uint16_t id, const FileNodeRef& reference, ByteView payload) {
  const bool referenced = reference.kind != RefKind::None;
  const std::uint64_t size = payload.size() + (referenced ? 16 : 4);
  if (size >= kFileNodeSizeLimit) return fail("File node exceeds the format size limit", 0);
  if (referenced && reference.cb >= kChunkLimit) return fail("Chunk exceeds the encoded length limit", 0);
  const std::uint32_t word = kFileNodeReserved | static_cast<std::uint32_t>(reference.kind) << kFileNodeBaseTypeShift |
                             static_cast<std::uint32_t>(size) << kFileNodeSizeShift | (id & kFileNodeIdMask);
  Bytes node(static_cast<std::size_t>(size));
  node.u32(word);
  if (referenced) node.u64(reference.stp).u32(static_cast<std::uint32_t>(reference.cb));
  node.bytes(payload);
  return std::move(node.data);
}

Result<void> append_file_node(std::vector<EncodedNode>& nodes, std::uint16_t id, const FileNodeRef& reference,
                              ByteView payload) {
  auto node = encode_file_node(id, reference, payload);
  if (!node) return std::unexpected(node.error());
  nodes.push_back(std::move(*node));
  return {};
}

Result<void> append_file_node(std::vector<EncodedNode>& nodes, std::uint16_t id, ByteView payload) {
  return append_file_node(nodes, id, FileNodeRef{}, payload);
}

std::vector<std::uint8_t> encode_list_fragment(std::uint32_t list_id, std::uint32_t sequence,
                                               std::span<const EncodedNode> nodes) {
  Bytes fragment(static_cast<std::size_t>(kFragmentNodesAt + nodes_length(nodes) + 7 + kFragmentTrailer));
  fragment.u64(kFragmentHeaderMagic).u32(list_id).u32(sequence);
  for (const EncodedNode& node : nodes) fragment.bytes(node);
  while (fragment.data.size() % 8 != 4) fragment.u8(0);
  fragment.u64(kNilStp).u32(0).u64(kFragmentFooterMagic);
  return std::move(fragment.data);
}

void store_bytes_at(StoreWriter& writer, std::uint64_t offset, ByteView bytes) {
  if (offset >= writer.base) {
    const std::uint64_t at = offset - writer.base;
    if (at > writer.append.size() || bytes.size() > writer.append.size() - at) {
      broken_writer("a write into appended bytes reaches past them");
    }
    std::copy(bytes.begin(), bytes.end(), writer.append.begin() + static_cast<std::ptrdiff_t>(at));
    return;
  }
  writer.patches.push_back(Patch{offset, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
}

Result<ChunkRef> append_chunk(StoreWriter& writer, ByteView bytes) {
  return append_chunk(writer, std::span(&bytes, 1));
}

Result<ChunkRef> append_chunk(StoreWriter& writer, std::span<const ByteView> parts) {
  std::uint64_t size = 0;
  for (const ByteView part : parts) size += part.size();
  if (size >= kChunkLimit) return fail("Chunk exceeds the encoded length limit", 0);
  align_append(writer);
  const ChunkRef chunk{writer.base + writer.append.size(), size};
  for (const ByteView part : parts) writer.append.insert(writer.append.end(), part.begin(), part.end());
  return chunk;
}

Result<StartedList> start_file_node_list(StoreWriter& writer, std::span<const EncodedNode> nodes) {
  if (writer.state.last_list_id == 0xFFFFFFFFu) return fail("File-node list identities are exhausted", 0);
  const std::uint32_t list_id = ++writer.state.last_list_id;
  const std::vector<std::uint8_t> fragment = encode_list_fragment(list_id, 0, nodes);
  auto chunk = append_chunk(writer, fragment);
  if (!chunk) return std::unexpected(chunk.error());
  writer.list_counts.push_back(ListCount{list_id, nodes.size()});
  StartedList started;
  started.fragment = *chunk;
  started.tail =
      ListTail{chunk->stp, chunk->cb, list_id, 1, nodes.size(), chunk->stp + kFragmentNodesAt + nodes_length(nodes)};
  return started;
}

Result<ListTail> extend_file_node_list(StoreWriter& writer, const ListTail& tail, std::span<const EncodedNode> nodes) {
  const std::vector<std::uint8_t> fragment = encode_list_fragment(tail.list_id, tail.next_sequence, nodes);
  auto chunk = append_chunk(writer, fragment);
  if (!chunk) return std::unexpected(chunk.error());

  const std::uint64_t link = tail.stp + tail.cb - kFragmentTrailer;
  if (link >= tail.end + 4) {
    auto terminator = encode_file_node(kChunkTerminatorFnd, FileNodeRef{}, {});
    if (!terminator) return std::unexpected(terminator.error());
    store_bytes_at(writer, tail.end, *terminator);
  }
  store_bytes_at(writer, link, chunk_link(chunk->stp, chunk->cb));
  if (tail.next_sequence == 0xFFFFFFFFu) return fail("File-node fragment sequences are exhausted", 0);

  const ListTail extended{chunk->stp,
                          chunk->cb,
                          tail.list_id,
                          tail.next_sequence + 1,
                          tail.count + nodes.size(),
                          chunk->stp + kFragmentNodesAt + nodes_length(nodes)};
  writer.list_counts.push_back(ListCount{tail.list_id, extended.count});
  return extended;
}

Result<void> append_to_revision_list(StoreWriter& writer, const ExGuid& space, bool new_space,
                                     std::span<const EncodedNode> nodes) {
  if (!new_space) {
    const ListTail* known = writer.state.spaces.find(space);
    if (!known) return fail("Object space is absent from the root list", 0);
    auto extended = extend_file_node_list(writer, *known, nodes);
    if (!extended) return std::unexpected(extended.error());
    writer.state.spaces.insert_or_assign(space, *extended);
    return {};
  }

  auto revisions = start_file_node_list(writer, nodes);
  if (!revisions) return std::unexpected(revisions.error());
  const std::vector<std::uint8_t> gosid = Bytes(20).ex_guid(space).data;
  std::vector<EncodedNode> manifest_nodes;
  manifest_nodes.reserve(2);
  if (auto added = append_file_node(manifest_nodes, kObjectSpaceManifestListStart, gosid); !added) return added;
  if (auto added = append_file_node(manifest_nodes, kRevisionManifestListRef, list_reference(revisions->fragment), {});
      !added) {
    return added;
  }

  auto manifest = start_file_node_list(writer, manifest_nodes);
  if (!manifest) return std::unexpected(manifest.error());
  auto root = encode_file_node(kObjectSpaceManifestListRef, list_reference(manifest->fragment), gosid);
  if (!root) return std::unexpected(root.error());
  writer.root_additions.push_back(std::move(*root));
  writer.state.spaces.insert_or_assign(space, revisions->tail);
  return {};
}

// --- Revision encoding ---

std::array<std::uint8_t, 44> role_and_context_payload(const ExGuid& rid, const ExGuid& context) {
  const std::vector<std::uint8_t> bytes = Bytes(44).ex_guid(rid).u32(1).ex_guid(context).data;
  std::array<std::uint8_t, 44> payload{};
  std::copy(bytes.begin(), bytes.end(), payload.begin());
  return payload;
}

std::uint32_t crc32_update_u32(std::uint32_t crc, std::uint32_t value) {
  std::array<std::uint8_t, 4> le{};
  store_u32(le.data(), value);
  return store_crc_update(crc, le, false);
}

namespace {

const GlobalIdTable& table_of(const StoredObject& object) { return table_of(object.global_ids); }

// Entry by entry: index, then the GUID bytes; a table that is a prefix of another comes first.
struct TableOrder {
  bool operator()(const GlobalIdTable* a, const GlobalIdTable* b) const {
    return std::ranges::lexicographical_compare(a->entries(), b->entries());
  }
};


struct WrittenObject {
  const ExGuid* id;
  const StoredObject* object;
};

// The one table of a .onetoc2 revision: GUIDs in byte order, index = position.
struct TocTable {
  std::vector<Guid> guids;
  GlobalIdTable table;

  std::optional<std::uint32_t> index_of(const Guid& guid) const {
    auto it = std::lower_bound(guids.begin(), guids.end(), guid);
    if (it == guids.end() || *it != guid) return std::nullopt;
    return static_cast<std::uint32_t>(it - guids.begin());
  }
};

Result<std::uint32_t> toc_compact_id(const TocTable& table, const ExGuid& id) {
  auto index = table.index_of(id.guid);
  if (!index) return fail("Object identity is absent from its global ID table", 0);
  return compact_id_at(*index, id);
}

// A table-of-contents property set with every CompactID renumbered from the object's table to the
// revision's.
Result<std::vector<std::uint8_t>> renumbered_property_set(ByteView bytes, const GlobalIdTable& own,
                                                          const TocTable& table) {
  auto parsed = parse_property_set(bytes);
  if (!parsed) return std::unexpected(parsed.error());
  std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
  for (const auto& set : parsed->sets) {
    for (const PropertyEntry& entry : set) {
      const auto* references = std::get_if<property_value::References>(&entry.value);
      if (!references) continue;
      const std::size_t at = static_cast<std::size_t>(references->ids.data() - bytes.data());
      for (std::size_t i = 0; i < references->ids.size(); i += 4) {
        const std::uint32_t compact_id = load_u32(out.data() + at + i);
        auto id = resolve_compact_id(compact_id, own, 0);
        if (!id) return std::unexpected(id.error());
        auto index = table.index_of(id->guid);
        if (!index) return fail("Object identity is absent from its global ID table", 0);
        store_u32(out.data() + at + i, (compact_id & kMaxCompactIdN) | (*index << 8));
      }
    }
  }
  return out;
}

class RevisionEncoder {
 public:
  RevisionEncoder(StoreWriter& writer, const RevisionPlan& plan, std::span<const ImageRegion> regions,
                  const RevisionProtection* protection, std::vector<EncodedNode>& out, const RandomSource& random)
      : writer_(writer),
        plan_(plan),
        revision_(*plan.objects),
        regions_(regions),
        protection_(protection),
        out_(out),
        random_(random),
        toc_(writer.state.toc),
        compact_all_(plan.changes->compact_all) {}

  Result<EncodedRevision> encode() {
    if (auto listed = list_objects(); !listed) return std::unexpected(listed.error());
    if (toc_) {
      if (auto made = make_toc_table(); !made) return std::unexpected(made.error());
    }

    EncodedRevision result;
    if (plan_.rid) {
      result.rid = *plan_.rid;
    } else {
      auto guid = random_();
      if (!guid) return std::unexpected(guid.error());
      result.rid = ExGuid{*guid, 1};
    }
    ExGuid dependency;
    if (!compact_all_) {
      if (!plan_.dependency) return fail("A dependent revision needs the revision it follows", 0);
      dependency = *plan_.dependency;
    }

    if (plan_.new_space) {
      if (auto node = emit(kRevisionManifestListStart, Bytes(24).ex_guid(plan_.space).u32(0).data); !node) {
        return std::unexpected(node.error());
      }
    }
    if (auto started = emit_start(result.rid, dependency); !started) return std::unexpected(started.error());
    if (protection_) {
      const ChunkRef key = protection_->key_data_reference();
      if (auto node = append_file_node(out_, kEncryptionKey, data_reference(key), {}); !node)
        return std::unexpected(node.error());
    }

    if (toc_) {
      if (auto group = encode_toc_group(); !group) return std::unexpected(group.error());
    } else {
      for (const auto& [table, members] : groups()) {
        if (auto group = encode_group(*table, members); !group) return std::unexpected(group.error());
      }
    }

    if (compact_all_) {
      for (const auto& [role, root] : revision_.roots) {
        Bytes payload(24);
        std::uint16_t id = kRootReference;
        if (toc_) {
          auto compact_id = compact_id_in(root, toc_table_.table);
          if (!compact_id) return std::unexpected(compact_id.error());
          payload.u32(*compact_id);
          id = kRootReferenceToc;
        } else {
          payload.ex_guid(root);
        }
        payload.u32(role);
        if (auto node = emit(id, payload.data); !node) return std::unexpected(node.error());
      }
    }
    if (auto end = emit(kRevisionManifestEnd, {}); !end) return std::unexpected(end.error());
    result.new_data = std::move(new_data_);
    return result;
  }

 private:
  Result<void> emit(std::uint16_t id, ByteView payload) { return append_file_node(out_, id, payload); }

  Result<void> list_objects() {
    if (compact_all_) {
      written_.reserve(revision_.objects.size());
      for (const auto& [id, object] : revision_.objects) {
        if (toc_ && (!std::holds_alternative<object_data::Plain>(object.data) || object.jcid != kTocEntryJcid)) {
          return fail("TOC checkpoint requires table-of-contents property objects", 0);
        }
        written_.push_back(WrittenObject{&id, &object});
      }
      return {};
    }
    written_.reserve(plan_.changes->changed.size());
    for (const ExGuid& id : plan_.changes->changed) {
      auto found = revision_.objects.find(id);
      if (found == revision_.objects.end()) broken_writer("a changed object is missing from its revision");
      written_.push_back(WrittenObject{&found->first, &found->second});
    }
    return {};
  }

  Result<void> make_toc_table() {
    std::vector<Guid>& guids = toc_table_.guids;
    for (const WrittenObject& written : written_) {
      for (const auto& [index, guid] : table_of(*written.object).entries()) guids.push_back(guid);
    }
    std::sort(guids.begin(), guids.end());
    guids.erase(std::unique(guids.begin(), guids.end()), guids.end());
    if (guids.size() > std::size_t{kMaxCompactIdIndex} + 1)
      return fail("Global ID table exceeds CompactID capacity", 0);
    std::vector<GlobalIdTable::Entry> entries;
    entries.reserve(guids.size());
    for (std::size_t i = 0; i < guids.size(); ++i) entries.emplace_back(static_cast<std::uint32_t>(i), guids[i]);
    toc_table_.table = GlobalIdTable(std::move(entries));
    return {};
  }

  // The written objects by equal tables, in table order; objects keep their order within a group.
  std::map<const GlobalIdTable*, std::vector<WrittenObject>, TableOrder> groups() const {
    std::map<const GlobalIdTable*, std::vector<WrittenObject>, TableOrder> by_table;
    for (const WrittenObject& written : written_) by_table[&table_of(*written.object)].push_back(written);
    return by_table;
  }

  Result<void> emit_start(const ExGuid& rid, const ExGuid& dependency) {
    if (toc_ && protection_) broken_writer("a table of contents is never protected");
    const std::uint16_t encoding = protection_ ? kOdcsEncrypted : kOdcsPlain;
    Bytes payload(64);
    payload.ex_guid(rid).ex_guid(dependency);
    std::uint16_t id = kRevisionManifestStart6;
    if (toc_) {
      payload.zeros(8);
      id = kRevisionManifestStart4;
    }
    payload.u32(plan_.role).u16(encoding);
    if (!toc_ && !plan_.context.is_zero()) {
      payload.ex_guid(plan_.context);
      id = kRevisionManifestStart7;
    }
    return emit(id, payload.data);
  }

  Result<void> encode_group(const GlobalIdTable& table, const std::vector<WrittenObject>& members) {
    auto group_guid = random_();
    if (!group_guid) return std::unexpected(group_guid.error());
    const ExGuid group_id{*group_guid, 1};
    const std::vector<std::uint8_t> group_payload = Bytes(20).ex_guid(group_id).data;

    std::vector<EncodedNode> nodes;
    nodes.reserve(members.size() + 8);
    if (auto node = append_file_node(nodes, kObjectGroupStart, group_payload); !node) return node;
    if (auto node = append_file_node(nodes, kGlobalIdTableStart2, {}); !node) return node;

    // Only the entries the group uses: its objects' own GUIDs and every index their references name.
    std::vector<std::uint32_t> used;
    for (const WrittenObject& written : members) {
      if (auto own = global_id_index(table, written.id->guid)) used.push_back(*own);
      if (const auto* plain = std::get_if<object_data::Plain>(&written.object->data)) {
        auto indices = referenced_table_indices(plain->bytes);
        if (!indices) return std::unexpected(indices.error());
        used.insert(used.end(), indices->begin(), indices->end());
      }
    }
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    for (std::uint32_t index : used) {
      const Guid* guid = table.find(index);
      if (!guid) continue;  // the declaration that names it reports the missing entry
      if (auto node = append_file_node(nodes, kGlobalIdTableEntry, Bytes(20).u32(index).guid(*guid).data); !node)
        return node;
    }
    if (auto node = append_file_node(nodes, kGlobalIdTableEnd, {}); !node) return node;

    std::uint32_t crc = 0xFFFFFFFFu;
    for (const WrittenObject& written : members) {
      auto compact_id = compact_id_in(*written.id, table);
      if (!compact_id) return std::unexpected(compact_id.error());
      auto declared = declaration(written, *compact_id, nodes);
      if (!declared) return std::unexpected(declared.error());
      crc = crc32_update_u32(crc, written.object->ref_count);
    }
    if (auto node = append_file_node(nodes, kObjectGroupEnd, {}); !node) return node;

    auto list = start_file_node_list(writer_, nodes);
    if (!list) return std::unexpected(list.error());
    if (auto node = append_file_node(out_, kObjectGroupListRef, list_reference(list->fragment), group_payload); !node) {
      return node;
    }
    return append_file_node(out_, kDependencyOverrides, FileNodeRef{RefKind::Data, kNilStp, 0},
                            Bytes(12).u32(0).u32(0).u32(crc ^ 0xFFFFFFFFu).data);
  }

  Result<void> encode_toc_group() {
    if (auto node = emit(kGlobalIdTableStart, Bytes(1).u8(0).data); !node) return node;
    for (const auto& [index, guid] : toc_table_.table.entries()) {
      if (auto node = emit(kGlobalIdTableEntry, Bytes(20).u32(index).guid(guid).data); !node) return node;
    }
    if (auto node = emit(kGlobalIdTableEnd, {}); !node) return node;
    for (const WrittenObject& written : written_) {
      auto compact_id = toc_compact_id(toc_table_, *written.id);
      if (!compact_id) return std::unexpected(compact_id.error());
      if (auto declared = declaration(written, *compact_id, out_); !declared) return declared;
    }
    return {};
  }

  Result<void> declaration(const WrittenObject& written, std::uint32_t compact_id, std::vector<EncodedNode>& nodes) {
    return std::visit(
        overloaded{
            [&](const object_data::Plain& plain) { return property_declaration(written, plain, compact_id, nodes); },
            [](const object_data::Encrypted&) -> Result<void> {
              return fail("Encrypted objects cannot be checkpointed", 0);
            },
            [&](const object_data::FileData& file) {
              return file_data_declaration(*written.object, file, compact_id, nodes);
            },
        },
        written.object->data);
  }

  static Result<void> file_data_declaration(const StoredObject& object, const object_data::FileData& file,
                                            std::uint32_t compact_id, std::vector<EncodedNode>& nodes) {
    if (file.reference.size() % 2 != 0 || file.extension.size() % 2 != 0) {
      broken_writer("file-data texts are whole UTF-16 code units");
    }
    Bytes payload(24 + file.reference.size() + file.extension.size());
    payload.u32(compact_id).u32(object.jcid).u32(object.ref_count);
    payload.u32(static_cast<std::uint32_t>(file.reference.size() / 2)).bytes(file.reference);
    payload.u32(static_cast<std::uint32_t>(file.extension.size() / 2)).bytes(file.extension);
    return append_file_node(nodes, kFileDataDeclaration, payload.data);
  }

  Result<void> property_declaration(const WrittenObject& written, const object_data::Plain& plain,
                                    std::uint32_t compact_id, std::vector<EncodedNode>& nodes) {
    const StoredObject& object = *written.object;
    auto references = resolve_property_references(object);
    if (!references) return std::unexpected(references.error());
    const bool has_objects = !references->objects.empty();
    const bool has_spaces = !references->object_spaces.empty() || !references->contexts.empty();

    auto chunk = data_chunk(written, plain.bytes);
    if (!chunk) return std::unexpected(chunk.error());

    Bytes payload(40);
    std::uint16_t id = 0;
    if (toc_) {
      if (compact_all_ || plan_.new_objects.contains(*written.id)) {
        id = kTocDeclaration;
        payload.u32(compact_id).u32(kTocDeclarationJci | (has_objects ? kTocDeclarationHasOids : 0));
        payload.u16(0).u32(object.ref_count);
      } else {
        id = kTocRevision;
        payload.u32(compact_id).u32(declaration_flags(has_objects, has_spaces)).u32(object.ref_count);
      }
    } else {
      payload.u32(compact_id).u32(object.jcid).u8(declaration_flags(has_objects, has_spaces)).u32(object.ref_count);
      id = kDeclaration;
      if (object.jcid & kJcidIsReadOnly) {
        id = kReadOnlyDeclaration;
        const std::size_t padding = protection_ ? (8 - plain.bytes.size() % 8) % 8 : 0;
        payload.bytes(md5_digest(plain.bytes, padding));
      }
    }
    return append_file_node(nodes, id, data_reference(*chunk), payload.data);
  }

  // Where the object's data is to be found: appended anew, or where the current image holds it.
  Result<ChunkRef> data_chunk(const WrittenObject& written, ByteView bytes) {
    if (toc_) {
      auto renumbered = renumbered_property_set(bytes, table_of(*written.object), toc_table_);
      if (!renumbered) return std::unexpected(renumbered.error());
      return append_chunk(writer_, *renumbered);
    }
    if (plan_.changed_data.contains(*written.id)) {
      Result<ChunkRef> chunk;
      if (protection_) {
        auto encrypted = protection_->encrypt_object_data(bytes);
        if (!encrypted) return std::unexpected(encrypted.error());
        chunk = append_chunk(writer_, *encrypted);
      } else {
        chunk = append_chunk(writer_, bytes);
      }
      if (!chunk) return chunk;
      new_data_.push_back(NewObjectData{*written.id, *chunk});
      return chunk;
    }
    ByteView stored = bytes;
    if (protection_) {
      auto form = protection_->protected_stored_form(bytes);
      if (!form) return fail("Protected object has no stored form", 0);
      stored = *form;
    }
    return stored_data_location(regions_, stored);
  }

  StoreWriter& writer_;
  const RevisionPlan& plan_;
  const LoadedRevision& revision_;
  std::span<const ImageRegion> regions_;
  const RevisionProtection* protection_;
  std::vector<EncodedNode>& out_;
  const RandomSource& random_;
  const bool toc_;
  const bool compact_all_;

  std::vector<WrittenObject> written_;
  TocTable toc_table_;
  std::vector<NewObjectData> new_data_;
};

}  // namespace

Result<EncodedRevision> encode_revision(StoreWriter& writer, const RevisionPlan& plan,
                                        std::span<const ImageRegion> regions, const RevisionProtection* protection,
                                        std::vector<EncodedNode>& out) {
  return encode_revision(writer, plan, regions, protection, out, random_guid);
}

Result<EncodedRevision> encode_revision(StoreWriter& writer, const RevisionPlan& plan,
                                        std::span<const ImageRegion> regions, const RevisionProtection* protection,
                                        std::vector<EncodedNode>& out, const RandomSource& random) {
  if (!plan.objects || !plan.changes) broken_writer("a revision plan names its objects and changes");
  return RevisionEncoder(writer, plan, regions, protection, out, random).encode();
}

}  // namespace onestore
