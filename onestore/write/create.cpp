// New section, table-of-contents and empty section images (laid out in create.hpp).
//
// Lists are written whole, one fragment each, in the order the transaction log names them, so the
// image grows front to back and nothing written is ever patched; only the header, which stays zero
// until the end, is filled in last.
#include "onestore/write/create.hpp"

#include <array>
#include <map>
#include <set>

#include "onestore/read/header.hpp"
#include "onestore/read/graph.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/store.hpp"
#include "onestore/support/checksum.hpp"
#include "onestore/support/text.hpp"
#include "onestore/write/edit_time.hpp"

namespace onestore {
namespace {

[[noreturn]] void broken_invariant(const char* what) { end_on_broken("image builder invariant", what); }

std::vector<std::uint8_t> ex_guid_bytes(const ExGuid& id) {
  std::vector<std::uint8_t> out;
  out.reserve(20);
  append_ex_guid(out, id);
  return out;
}
std::vector<std::uint8_t> u32_bytes(std::uint32_t v) {
  std::vector<std::uint8_t> out;
  push_le(out, v, 4);
  return out;
}

void align_image(std::vector<std::uint8_t>& image) { image.resize((image.size() + 7) / 8 * 8, 0); }


void add_entry(std::vector<std::uint8_t>& entries, std::uint32_t list_id, std::size_t count) {
  push_le(entries, list_id, 4);
  push_le(entries, count, 4);
}

bool is_object_reference(std::uint32_t id) {
  return is_reference_type(property_type(id)) && reference_stream_index(property_type(id)) == 0;
}
bool is_space_or_context_reference(std::uint32_t id) {
  return is_reference_type(property_type(id)) && reference_stream_index(property_type(id)) > 0;
}

// File names of a notebook never hold a NUL or a path separator.
bool plain_file_name(std::string_view name) { return name.find_first_of(std::string_view("\0/\\", 3)) == name.npos; }

// The full Unicode lower-case form (root locale) as UTF-16; ill-formed UTF-8 counts as U+FFFD.
// Builds the lists of one object space; `list` is its L.
class SpaceWriter {
 public:
  SpaceWriter(std::vector<std::uint8_t>& image, bool toc, const std::vector<Guid>& table, const RandomSource& random)
      : image_(image), toc_(toc), table_(table), random_(random) {}

  ExGuid resolve(CompactId id) const {
    const std::size_t index = id >> 8;
    if (index >= table_.size()) broken_invariant("every CompactId of a new image lies in its global ID table");
    return ExGuid{table_[index], id & kMaxCompactIdN};
  }

  // Writes lists L (section), L + 1 and L + 2, and gives the root list's reference to the space.
  Result<EncodedNode> write(const NewObjectSpace& space, std::uint32_t list, std::vector<std::uint8_t>& entries,
                            std::vector<EncodedNode>& hashed) {
    const std::map<CompactId, std::uint32_t> counts = reference_counts(space);
    const ExGuid gosid = resolve(space.identity);

    ExGuid group_id;
    if (!toc_) {
      auto g1 = random_();
      if (!g1) return std::unexpected(g1.error());
      group_id = ExGuid{*g1, 1};
    }

    std::vector<EncodedNode> group;
    group.reserve(space.objects.size() + table_.size() + 4);
    if (toc_) {
      const std::array<std::uint8_t, 1> zero{};
      if (auto added = append_file_node(group, kGlobalIdTableStart, zero); !added)
        return std::unexpected(added.error());
    } else {
      if (auto added = append_file_node(group, kObjectGroupStart, ex_guid_bytes(group_id)); !added) {
        return std::unexpected(added.error());
      }
      if (auto added = append_file_node(group, kGlobalIdTableStart2); !added) return std::unexpected(added.error());
    }
    for (std::size_t k = 0; k < table_.size(); ++k) {
      std::vector<std::uint8_t> payload;
      payload.reserve(20);
      push_le(payload, k, 4);
      append_guid(payload, table_[k]);
      if (auto added = append_file_node(group, kGlobalIdTableEntry, payload); !added)
        return std::unexpected(added.error());
    }
    if (auto added = append_file_node(group, kGlobalIdTableEnd); !added) return std::unexpected(added.error());

    std::uint32_t crc = 0xFFFFFFFFu;
    for (const NewObject& object : space.objects) {
      auto found = counts.find(object.id);
      const std::uint32_t ref_count = found == counts.end() ? 0 : found->second;
      if (auto declared = declare(object, ref_count, group, hashed); !declared)
        return std::unexpected(declared.error());
      if (!toc_) crc = crc32_update_u32(crc, ref_count);
    }

    std::optional<ChunkRef> group_list;
    const std::size_t group_count = group.size() + 1;
    if (!toc_) {
      if (auto added = append_file_node(group, kObjectGroupEnd); !added) return std::unexpected(added.error());
      auto placed = append_list_fragment(image_, list, group);
      if (!placed) return std::unexpected(placed.error());
      group_list = *placed;
    }

    auto g2 = random_();
    if (!g2) return std::unexpected(g2.error());
    const ExGuid rid{*g2, 1};
    std::vector<EncodedNode> manifest;
    manifest.reserve(group.size() + space.roots.size() + 8);
    {
      std::vector<std::uint8_t> payload = ex_guid_bytes(gosid);
      push_le(payload, 0, 4);
      if (auto added = append_file_node(manifest, kRevisionManifestListStart, payload); !added) {
        return std::unexpected(added.error());
      }
    }
    {
      std::vector<std::uint8_t> payload = ex_guid_bytes(rid);
      append_ex_guid(payload, ExGuid{});
      if (toc_) push_le(payload, 0, 8);
      push_le(payload, 1, 4);
      push_le(payload, 0, 2);
      if (auto added = append_file_node(manifest, toc_ ? kRevisionManifestStart4 : kRevisionManifestStart6, payload);
          !added) {
        return std::unexpected(added.error());
      }
    }
    if (toc_) {
      for (EncodedNode& node : group) manifest.push_back(std::move(node));
    } else {
      if (auto added =
              append_file_node(manifest, kObjectGroupListRef, list_reference(*group_list), ex_guid_bytes(group_id));
          !added) {
        return std::unexpected(added.error());
      }
      std::vector<std::uint8_t> payload;
      push_le(payload, 0, 4);
      push_le(payload, 0, 4);
      push_le(payload, crc ^ 0xFFFFFFFFu, 4);
      if (auto added =
              append_file_node(manifest, kDependencyOverrides, FileNodeRef{RefKind::Data, kNilStp, 0}, payload);
          !added) {
        return std::unexpected(added.error());
      }
    }
    for (const auto& [role, root] : space.roots) {
      std::vector<std::uint8_t> payload;
      if (toc_) {
        push_le(payload, root, 4);
      } else {
        append_ex_guid(payload, resolve(root));
      }
      push_le(payload, role, 4);
      if (auto added = append_file_node(manifest, toc_ ? kRootReferenceToc : kRootReference, payload); !added) {
        return std::unexpected(added.error());
      }
    }
    if (auto added = append_file_node(manifest, kRevisionManifestEnd); !added) return std::unexpected(added.error());
    auto manifest_list = append_list_fragment(image_, list + 1, manifest);
    if (!manifest_list) return std::unexpected(manifest_list.error());

    std::vector<EncodedNode> space_manifest;
    if (auto added = append_file_node(space_manifest, kObjectSpaceManifestListStart, ex_guid_bytes(gosid)); !added) {
      return std::unexpected(added.error());
    }
    if (auto added = append_file_node(space_manifest, kRevisionManifestListRef, list_reference(*manifest_list), {});
        !added) {
      return std::unexpected(added.error());
    }
    auto space_list = append_list_fragment(image_, list + 2, space_manifest);
    if (!space_list) return std::unexpected(space_list.error());

    if (!toc_) add_entry(entries, list, group_count);
    add_entry(entries, list + 1, manifest.size());
    add_entry(entries, list + 2, space_manifest.size());
    return encode_file_node(kObjectSpaceManifestListRef, list_reference(*space_list), ex_guid_bytes(gosid));
  }

 private:
  // Counted within the space: one per root naming the object, one per CompactID of an object-reference
  // property.
  static std::map<CompactId, std::uint32_t> reference_counts(const NewObjectSpace& space) {
    std::map<CompactId, std::uint32_t> counts;
    for (const auto& [role, root] : space.roots) ++counts[root];
    for (const NewObject& object : space.objects) {
      for (const PropertyUpdate& property : object.properties) {
        if (!is_object_reference(property.id)) continue;
        for (std::size_t i = 0; i + 4 <= property.value.size(); i += 4) ++counts[load_u32(property.value.data() + i)];
      }
    }
    return counts;
  }

  Result<void> declare(const NewObject& object, std::uint32_t ref_count, std::vector<EncodedNode>& group,
                       std::vector<EncodedNode>& hashed) {
    auto encoded = encode_property_set(object.properties);
    if (!encoded) return std::unexpected(encoded.error());
    if (encoded->size() >= kChunkLimit) return fail("Chunk exceeds the encoded length limit", 0);
    align_image(image_);
    const ChunkRef chunk{image_.size(), encoded->size()};
    image_.insert(image_.end(), encoded->begin(), encoded->end());

    bool has_objects = false;
    bool has_spaces = false;
    for (const PropertyUpdate& property : object.properties) {
      if (property.value.empty()) continue;
      has_objects = has_objects || is_object_reference(property.id);
      has_spaces = has_spaces || is_space_or_context_reference(property.id);
    }

    std::vector<std::uint8_t> payload;
    payload.reserve(29);
    push_le(payload, object.id, 4);
    if (toc_) {
      push_le(payload, kTocDeclarationJci | (has_objects ? kTocDeclarationHasOids : 0), 4);
      push_le(payload, 0, 2);
      push_le(payload, ref_count, 4);
      return append_file_node(group, kTocDeclaration, data_reference(chunk), payload);
    }
    push_le(payload, object.jcid, 4);
    push_le(payload, declaration_flags(has_objects, has_spaces), 1);
    push_le(payload, ref_count, 4);
    if (!(object.jcid & kJcidIsReadOnly)) return append_file_node(group, kDeclaration, data_reference(chunk), payload);

    const std::array<std::uint8_t, 16> digest = md5_digest(*encoded);
    payload.insert(payload.end(), digest.begin(), digest.end());
    if (auto added = append_file_node(group, kReadOnlyDeclaration, data_reference(chunk), payload); !added)
      return added;
    return append_file_node(hashed, kHashedChunkDescriptor, data_reference(chunk), digest);
  }

  std::vector<std::uint8_t>& image_;
  const bool toc_;
  const std::vector<Guid>& table_;
  const RandomSource& random_;
};

}  // namespace

// --- New sections and tables of contents ---

Result<std::vector<std::uint8_t>> create_section_image(std::string_view name, std::optional<std::uint32_t> color) {
  return create_section_image(name, color, random_guid);
}

Result<std::vector<std::uint8_t>> create_section_image(std::string_view name, std::optional<std::uint32_t> color,
                                                       const RandomSource& random) {
  if (!plain_file_name(name) || !ends_with_ascii_folded(name, ".one")) return fail("Invalid section name", 0);
  auto now = edit_time_now();
  if (!now) return std::unexpected(now.error());
  auto section_guid = random();
  if (!section_guid) return std::unexpected(section_guid.error());

  std::vector<std::uint8_t> time(8);
  put_le(time.data(), now->filetime, 8);
  NewObjectSpace space;
  space.identity = 0x00000001;
  space.objects.push_back(
      NewObject{{{kEntityGuidPid, {section_guid->bytes.begin(), section_guid->bytes.end()}},
                 {kSectionCreatedPid, std::move(time)}},
                0x0000000A,
                kSectionJcid});
  space.objects.push_back(NewObject{
      {{kSchemaReadRevisionPid, u32_bytes(kSchemaRevision)},
       {kSchemaWriteRevisionPid, u32_bytes(kSchemaRevision)},
       {kSectionColorPid, u32_bytes(color.value_or(kNoSectionColor))}},
      0x0000000B,
      kSectionMetadataJcid});
  space.roots = {{1, 0x0000000A}, {2, 0x0000000B}};
  return build_store_image(name, false, std::span<const NewObjectSpace>(&space, 1), random);
}

Result<std::vector<std::uint8_t>> create_toc_image(std::string_view name, std::span<const NewTocEntry> entries) {
  return create_toc_image(name, entries, random_guid);
}

Result<std::vector<std::uint8_t>> create_toc_image(std::string_view name, std::span<const NewTocEntry> entries,
                                                   const RandomSource& random) {
  if (!plain_file_name(name) || !ends_with_ascii_folded(name, ".onetoc2") || entries.size() > kMaxTocEntries) {
    return fail("Invalid table-of-contents filename or section count", 0);
  }

  NewObjectSpace space;
  space.identity = 0x00000001;
  space.objects.reserve(entries.size() + 1);
  std::set<std::u16string> names;
  std::set<Guid> identities;
  std::vector<std::uint8_t> children;
  children.reserve(entries.size() * 4);
  std::uint32_t i = 0;
  for (const NewTocEntry& entry : entries) {
    ++i;
    const bool valid = plain_file_name(entry.name) && !entry.name.empty() &&
                       ends_with_ascii_folded(entry.name, ".one") && names.insert(full_lower_case(entry.name)).second &&
                       !entry.identity.is_zero() && identities.insert(entry.identity).second;
    if (!valid) return fail("Invalid or duplicate section filename or identity", 0);
    const CompactId id = (i << 8) | 0x0A;
    space.objects.push_back(NewObject{{{kTocIdentityPid, {entry.identity.bytes.begin(), entry.identity.bytes.end()}},
                                       {kTocOrderPid, u32_bytes(i)},
                                       {kTocFilenamePid, utf16le_bytes(entry.name)},
                                       {kSectionColorPid, u32_bytes(kNoSectionColor)}},
                                      id,
                                      kTocEntryJcid});
    push_le(children, id, 4);
  }
  space.objects.push_back(NewObject{{{kTocEntriesPid, std::move(children)}}, 0x0000000A, kTocEntryJcid});
  space.roots = {{1, 0x0000000A}};
  return build_store_image(name, true, std::span<const NewObjectSpace>(&space, 1), random);
}

// --- Whole images ---

Result<std::vector<std::uint8_t>> build_store_image(std::string_view name, bool is_toc,
                                                    std::span<const NewObjectSpace> spaces) {
  return build_store_image(name, is_toc, spaces, random_guid);
}

Result<std::vector<std::uint8_t>> build_store_image(std::string_view name, bool is_toc,
                                                    std::span<const NewObjectSpace> spaces,
                                                    const RandomSource& random) {
  if (spaces.empty()) broken_invariant("a new image holds at least one object space");
  CompactId largest = 0;
  for (const NewObjectSpace& space : spaces) {
    largest = std::max(largest, space.identity);
    for (const NewObject& object : space.objects) largest = std::max(largest, object.id);
  }
  auto table = random_guid_table(largest >> 8, random);
  if (!table) return std::unexpected(table.error());

  std::vector<std::uint8_t> image(kHeaderSize, 0);
  SpaceWriter writer(image, is_toc, *table, random);
  const ExGuid root_space = writer.resolve(spaces.front().identity);

  std::uint32_t list = kFirstFileNodeListId;
  std::vector<EncodedNode> root_nodes;
  root_nodes.reserve(spaces.size() + 1);
  std::vector<EncodedNode> hashed;
  std::vector<std::uint8_t> entries;
  for (const NewObjectSpace& space : spaces) {
    auto reference = writer.write(space, list, entries, hashed);
    if (!reference) return std::unexpected(reference.error());
    root_nodes.push_back(std::move(*reference));
    list += 3;
  }

  if (auto added = append_file_node(root_nodes, kObjectSpaceManifestRoot, ex_guid_bytes(root_space)); !added) {
    return std::unexpected(added.error());
  }
  auto root_list = append_list_fragment(image, list, root_nodes);
  if (!root_list) return std::unexpected(root_list.error());
  add_entry(entries, list, root_nodes.size());

  std::optional<ChunkRef> hashed_list;
  if (!hashed.empty()) {
    auto placed = append_list_fragment(image, list + 1, hashed);
    if (!placed) return std::unexpected(placed.error());
    hashed_list = *placed;
    add_entry(entries, list + 1, hashed.size());
  }

  if (auto written =
          write_store_header(image, is_toc, entries, hashed_list, *root_list, name_crc32(Guid{}, name), random);
      !written) {
    return std::unexpected(written.error());
  }

  auto store = parse_store(image);
  if (!store) return std::unexpected(store.error());
  auto revisions = read_revisions(*store);
  if (!revisions) return std::unexpected(revisions.error());
  if (auto resolved = resolve_object_spaces(*revisions); !resolved) return std::unexpected(resolved.error());
  return image;
}

Result<void> write_store_header(std::vector<std::uint8_t>& image, bool is_toc, ByteView entries,
                                std::optional<ChunkRef> hashed_chunk_list, ChunkRef root_list,
                                const HeaderAncestor& ancestor) {
  return write_store_header(image, is_toc, entries, hashed_chunk_list, root_list, ancestor, random_guid);
}

Result<void> write_store_header(std::vector<std::uint8_t>& image, bool is_toc, ByteView entries,
                                std::optional<ChunkRef> hashed_chunk_list, ChunkRef root_list,
                                const HeaderAncestor& ancestor, const RandomSource& random) {
  if (image.size() < kHeaderSize) broken_invariant("an image under construction starts with its header");
  const std::uint32_t crc =
      is_toc ? store_crc_update(0, entries, true) : store_crc_update(0xFFFFFFFFu, entries, false) ^ 0xFFFFFFFFu;
  const std::uint64_t log_size = entries.size() + 8 + 12;
  if (log_size > 0xFFFFFFFFu) return fail("Chunk exceeds the encoded length limit", 0);
  std::array<Guid, 3> guids;  // guidFile, guidFileVersion, guidDenyReadFileVersion
  for (Guid& guid : guids) {
    auto drawn = random();
    if (!drawn) return std::unexpected(drawn.error());
    guid = *drawn;
  }

  align_image(image);
  const ChunkRef log{image.size(), log_size};
  image.reserve(image.size() + log_size);
  image.insert(image.end(), entries.begin(), entries.end());
  push_le(image, kLogSentinelSrc, 4);
  push_le(image, crc, 4);
  push_le(image, kNilStp, 8);
  push_le(image, 0, 4);

  std::uint8_t* h = image.data();
  const auto put_guid = [h](std::size_t at, const Guid& guid) {
    std::copy(guid.bytes.begin(), guid.bytes.end(), h + at);
  };
  const auto put_ref = [h](std::size_t at, ChunkRef ref) {
    put_le(h + at, ref.stp, 8);
    put_le(h + at + 8, ref.cb, 4);
  };
  put_guid(header_offset::guidFileType, is_toc ? toc_file_type() : section_file_type());
  put_guid(header_offset::guidFile, guids[0]);
  put_guid(header_offset::guidFileFormat, store_file_format());
  const std::uint32_t version = is_toc ? kTocReaderVersion : kSectionReaderVersion;
  for (std::size_t at : {64, 68, 72, 76}) put_le(h + at, version, 4);
  put_le(h + 88, kLegacyNilStp, 4);  // fcrLegacyTransactionLog
  put_le(h + header_offset::cTransactionsInLog, 1, 4);
  put_le(h + 112, kLegacyNilStp, 4);  // fcrLegacyFileNodeListRoot
  const std::array<std::uint8_t, 20> stored_ancestor = ancestor.stored();
  std::copy(stored_ancestor.begin(), stored_ancestor.end(), h + header_offset::guidAncestor);
  if (hashed_chunk_list) put_ref(header_offset::fcrHashedChunkList, *hashed_chunk_list);
  put_ref(header_offset::fcrTransactionLog, log);
  put_ref(header_offset::fcrFileNodeListRoot, root_list);
  put_le(h + header_offset::cbExpectedFileLength, image.size(), 8);
  put_guid(header_offset::guidFileVersion, guids[1]);
  put_le(h + header_offset::nFileVersionGeneration, 1, 8);
  put_guid(header_offset::guidDenyReadFileVersion, guids[2]);
  return {};
}

Result<ChunkRef> append_list_fragment(std::vector<std::uint8_t>& image, std::uint32_t list_id,
                                      std::span<const EncodedNode> nodes) {
  const std::vector<std::uint8_t> fragment = encode_list_fragment(list_id, 0, nodes);
  if (fragment.size() >= kChunkLimit) return fail("Chunk exceeds the encoded length limit", 0);
  align_image(image);
  const ChunkRef placed{image.size(), fragment.size()};
  image.insert(image.end(), fragment.begin(), fragment.end());
  return placed;
}

Result<std::vector<std::uint8_t>> build_empty_section_image(const ExGuid& space, const HeaderAncestor& ancestor) {
  return build_empty_section_image(space, ancestor, random_guid);
}

Result<std::vector<std::uint8_t>> build_empty_section_image(const ExGuid& space, const HeaderAncestor& ancestor,
                                                            const RandomSource& random) {
  // The three lists take the first ids, in the order the log names them.
  const std::uint32_t revision_id = kFirstFileNodeListId;
  const std::uint32_t manifest_id = kFirstFileNodeListId + 1;
  const std::uint32_t root_id = kFirstFileNodeListId + 2;
  std::vector<std::uint8_t> image(kHeaderSize, 0);
  const std::vector<std::uint8_t> gosid = ex_guid_bytes(space);

  std::vector<EncodedNode> revisions;
  std::vector<std::uint8_t> start = gosid;
  push_le(start, 0, 4);
  if (auto added = append_file_node(revisions, kRevisionManifestListStart, start); !added) {
    return std::unexpected(added.error());
  }
  auto revision_list = append_list_fragment(image, revision_id, revisions);
  if (!revision_list) return std::unexpected(revision_list.error());

  std::vector<EncodedNode> manifest;
  if (auto added = append_file_node(manifest, kObjectSpaceManifestListStart, gosid); !added) {
    return std::unexpected(added.error());
  }
  if (auto added = append_file_node(manifest, kRevisionManifestListRef, list_reference(*revision_list), {}); !added) {
    return std::unexpected(added.error());
  }
  auto manifest_list = append_list_fragment(image, manifest_id, manifest);
  if (!manifest_list) return std::unexpected(manifest_list.error());

  std::vector<EncodedNode> root;
  if (auto added = append_file_node(root, kObjectSpaceManifestListRef, list_reference(*manifest_list), gosid); !added) {
    return std::unexpected(added.error());
  }
  if (auto added = append_file_node(root, kObjectSpaceManifestRoot, gosid); !added)
    return std::unexpected(added.error());
  auto root_list = append_list_fragment(image, root_id, root);
  if (!root_list) return std::unexpected(root_list.error());

  std::vector<std::uint8_t> entries;
  add_entry(entries, revision_id, revisions.size());
  add_entry(entries, manifest_id, manifest.size());
  add_entry(entries, root_id, root.size());
  if (auto written = write_store_header(image, false, entries, std::nullopt, *root_list, ancestor, random); !written) {
    return std::unexpected(written.error());
  }
  return image;
}

}  // namespace onestore
