#include "onestore/section/open.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "onestore/document/decode.hpp"
#include "onestore/read/files.hpp"
#include "onestore/read/properties.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/support/overloaded.hpp"
#include "onestore/write/rewrite.hpp"

namespace onestore {

namespace {

[[noreturn]] void broken_open(const char* what) { end_on_broken("section open invariant", what); }

bool inside(ByteView image, ByteView bytes) {
  if (bytes.empty()) return true;
  const auto* begin = image.data();
  return bytes.data() >= begin && bytes.data() + bytes.size() <= begin + image.size();
}

std::optional<ExGuid> assigned_revision(const ObjectSpace& space, const ExGuid& context) {
  auto found = space.roles.find({context, 1});
  if (found == space.roles.end()) return std::nullopt;
  return found->second;
}

Result<ResolvedObjects> load_resolved(ClearArena& arena, PayloadCache* cache, const Revisions& revisions,
                                      const ExGuid& space, const ExGuid& rid, ByteView image) {
  auto loaded = load_revision(revisions, space, rid);
  if (!loaded) return std::unexpected(loaded.error());
  return resolve_payloads(arena, cache, std::move(*loaded), image);
}

// How the object-space check sees a protected section opened without its protection. The check reads
// nothing of an object but its references, and an encrypted payload keeps its reference streams in the
// clear (protected/crypto/payloads.hpp): each encrypted object is shown to the check as a property set of
// those streams and one reference array per stream that takes all of it. The forms the check is shown
// live in `forms`, which the open drops after the check; the objects the section keeps stay as stored.
class ClearReferences {
 public:
  explicit ClearReferences(ClearArena& forms) : forms_(forms) {}

  Result<LoadedRevision> operator()(LoadedRevision revision) const {
    for (auto& [id, object] : revision.objects) {
      const auto* encrypted = std::get_if<object_data::Encrypted>(&object.data);
      if (!encrypted) continue;
      auto form = references_form(encrypted->bytes);
      if (!form) return std::unexpected(form.error());
      object.data = object_data::Plain{*form};
    }
    return revision;
  }

 private:
  Result<ByteView> references_form(ByteView payload) const {
    StoreCursor cursor(payload, 0);
    auto streams = read_reference_streams(cursor);
    if (!streams) return std::unexpected(streams.error());
    const auto end = static_cast<std::size_t>(cursor.offset());
    constexpr PropertyType kArrays[] = {PropertyType::ObjectIds, PropertyType::ObjectSpaceIds, PropertyType::ContextIds};
    const std::size_t counts[] = {streams->objects.bytes.size() / 4, streams->object_spaces.bytes.size() / 4,
                                  streams->contexts.bytes.size() / 4};
    std::vector<std::uint8_t> form(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(end));
    std::vector<std::uint8_t> values;
    std::uint16_t properties = 0;
    std::vector<std::uint8_t> ids;
    for (std::size_t stream = 0; stream < 3; ++stream) {
      if (counts[stream] == 0) continue;
      ++properties;
      push_le(ids, type_bits(kArrays[stream]) << 26, 4);
      push_le(values, counts[stream], 4);
    }
    push_le(form, properties, 2);
    form.insert(form.end(), ids.begin(), ids.end());
    form.insert(form.end(), values.begin(), values.end());
    return forms_.copy(form);
  }

  ClearArena& forms_;
};

// What the images of one open gather before the section is made.
struct Gathered {
  std::map<ExGuid, ObjectSpaceState> spaces;
  std::vector<FileDataEntry> file_data;
  std::optional<WriteState> writer;
  SharedPayloadCache cache;  // built from the first image when a protection is given
  bool locked = false;       // encrypted revisions met without a cache
  std::span<std::uint8_t> first_image;
  std::span<std::uint8_t> room;
  ExGuid root;
};

ProtectionResult<void> open_one_image(ClearArena& arena, std::vector<std::uint8_t> bytes,
                                      const std::optional<SectionProtection>& protection, Gathered& gathered) {
  // The first image is the first segment: room is kept after it for what commits append. The copy is
  // where the cache finds payloads and read-only hashes, so it stays where it is for the arena's life.
  const bool first = !gathered.writer;
  std::span<std::uint8_t> block = arena.allocate(bytes.size() + (first ? kSegmentRoom : 0));
  std::span<std::uint8_t> copy = block.first(bytes.size());
  if (!bytes.empty()) std::memcpy(copy.data(), bytes.data(), bytes.size());
  std::vector<std::uint8_t>().swap(bytes);
  const ByteView image = copy;

  auto store = parse_store(image);
  if (!store) return store_failure(store.error());
  if (!store->crc_mismatches.empty()) {
    return store_failure("Cannot write a file with transaction checksum damage", store->crc_mismatches.front());
  }
  if (store->header.is_toc) return store_failure("Choose a section file", 0);
  auto revisions = read_revisions(*store);
  if (!revisions) return store_failure(revisions.error());
  if (protection && !gathered.cache) {
    auto cache = open_payload_cache(*store, *protection);
    if (!cache) return std::unexpected(cache.error());
    gathered.cache = std::move(*cache);
  }
  PayloadCache* const cache = gathered.cache.get();
  if (!cache) {
    for (const auto& [id, space] : revisions->object_spaces) {
      for (const auto& [rid, manifest] : space.revisions) gathered.locked = gathered.locked || manifest.encrypted;
    }
  }

  {
    ClearArena forms;
    const ClearReferences references(forms);
    const RevisionTransform resolve = [&arena, cache, image, &references](LoadedRevision loaded) -> Result<LoadedRevision> {
      auto resolved = resolve_payloads(arena, cache, std::move(loaded), image);
      if (!resolved || cache) return resolved;
      return references(std::move(*resolved));
    };
    if (auto checked = resolve_object_spaces(*revisions, resolve); !checked) return store_failure(checked.error());
  }

  for (const auto& [id, space] : revisions->object_spaces) {
    const std::optional<ExGuid> rid = assigned_revision(space, ExGuid{});
    if (!rid || gathered.spaces.contains(id)) continue;
    auto objects = load_resolved(arena, cache, *revisions, id, *rid, image);
    if (!objects) return store_failure(objects.error());
    ObjectSpaceState state;
    if (const std::optional<ExGuid> history_rid = assigned_revision(space, version_history_context())) {
      auto history = load_resolved(arena, cache, *revisions, id, *history_rid, image);
      if (!history) return store_failure(history.error());
      state.history = HistoryRevision{*history_rid, std::move(*history),
                                      revision_chain_length(*revisions, id, *history_rid), {}};
    }
    state.revision = StoredSpaceRevision{revision_chain_length(*revisions, id, *rid), std::move(*objects)};
    state.current = *rid;
    gathered.spaces.emplace(id, std::move(state));
  }

  // File data objects of this image whose identity no earlier image supplied.
  std::set<Guid> earlier;
  for (const FileDataEntry& entry : gathered.file_data) earlier.insert(entry.guid);
  for (const auto& [list_id, list] : store->lists) {
    for (const FileNode& node : list.nodes) {
      if (node.id != kFileDataStoreObjectRef) continue;
      if (node.reference.kind == RefKind::Data && node.reference.is_absent()) continue;
      if (node.reference.kind != RefKind::Data || node.body.size() < 16) {
        return store_failure("File-data object lacks a data reference", node.position);
      }
      Guid guid;
      std::memcpy(guid.bytes.data(), node.body.data(), 16);
      if (earlier.contains(guid)) continue;
      gathered.file_data.push_back(FileDataEntry{guid, file_data_content(arena, cache, image, node.reference)});
    }
  }

  if (!gathered.writer) {
    auto state = prepare_append(*store);
    if (!state) return store_failure(state.error());
    gathered.writer = std::move(*state);
    gathered.first_image = copy;
    gathered.room = block.subspan(copy.size());
    gathered.root = revisions->root;
  }
  return {};
}

}  // namespace

Result<ResolvedObjects> resolve_payloads(ClearArena& arena, PayloadCache* cache, LoadedRevision loaded,
                                         ByteView image) {
  for (const auto& [id, object] : loaded.objects) {
    const bool held = std::visit(overloaded{
                                     [&](const object_data::Plain& data) { return inside(image, data.bytes); },
                                     [&](const object_data::Encrypted& data) { return inside(image, data.bytes); },
                                     [&](const object_data::FileData& data) {
                                       return inside(image, data.reference) && inside(image, data.extension);
                                     },
                                 },
                                 object.data);
    if (!held) broken_open("the revision loader yields data inside the image");
  }
  if (!cache) return loaded;
  return decrypt_loaded_revision(*cache, arena, std::move(loaded));
}

Result<ByteView> file_data_content(ClearArena& arena, const PayloadCache* cache, ByteView image,
                                   const FileNodeRef& reference) {
  if (reference.stp > image.size() || reference.cb > image.size() - reference.stp) {
    return fail("Chunk extends outside the data area", reference.stp);
  }
  auto stored = read_file_data_object(image.subspan(reference.stp, reference.cb), reference.stp);
  if (!stored || !cache) return stored;
  return decrypted_file_payload(*cache, arena, *stored);
}

ProtectionResult<OpenSection> open_section_images(std::shared_ptr<ClearArena> arena,
                                                  std::vector<std::vector<std::uint8_t>> images,
                                                  const std::optional<SectionProtection>& protection) {
  if (!arena) broken_open("a section opens into an arena");
  Gathered gathered;
  for (std::vector<std::uint8_t>& image : images) {
    if (auto opened = open_one_image(*arena, std::move(image), protection, gathered); !opened) {
      return std::unexpected(opened.error());
    }
  }
  if (!gathered.writer) return store_failure("Choose a section file", 0);

  std::stable_sort(gathered.file_data.begin(), gathered.file_data.end(),
                   [](const FileDataEntry& a, const FileDataEntry& b) { return a.guid < b.guid; });
  OpenSection section;
  for (const FileDataEntry& entry : gathered.file_data) section.file_data_ids.insert(entry.guid);
  section.file_data = std::make_shared<const std::vector<FileDataEntry>>(std::move(gathered.file_data));
  section.writer = std::move(*gathered.writer);
  section.segments.push_back(ImageSegment{0, gathered.first_image, gathered.first_image});
  section.segment_room = gathered.room;
  section.arena = std::move(arena);
  section.spaces = std::move(gathered.spaces);
  section.protection = std::move(gathered.cache);
  section.locked = gathered.locked;
  section.root = gathered.root;
  return section;
}

Result<OpenSection> open_section_image(std::shared_ptr<ClearArena> arena, std::vector<std::uint8_t> image) {
  std::vector<std::vector<std::uint8_t>> images;
  images.push_back(std::move(image));
  return as_store_result(open_section_images(std::move(arena), std::move(images), std::nullopt));
}

ProtectionResult<OpenSection> open_protected_section_image(std::shared_ptr<ClearArena> arena,
                                                           std::vector<std::uint8_t> image,
                                                           const SectionProtection& protection) {
  std::vector<std::vector<std::uint8_t>> images;
  images.push_back(std::move(image));
  return open_section_images(std::move(arena), std::move(images), protection);
}

}  // namespace onestore
