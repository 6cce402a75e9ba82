#include "onestore/section/open.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "onestore/document/decode.hpp"
#include "onestore/read/files.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/support/overloaded.hpp"
#include "onestore/write/rewrite.hpp"

namespace onestore {

namespace {

[[noreturn]] void broken(const char* what) { end_on_broken("section open invariant", what); }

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

Result<ResolvedObjects> load_resolved(ClearArena& arena, const Revisions& revisions, const ExGuid& space,
                                      const ExGuid& rid, ByteView image) {
  auto loaded = load_revision(revisions, space, rid);
  if (!loaded) return std::unexpected(loaded.error());
  return resolve_payloads(arena, std::move(*loaded), image);
}

// What the images of one open gather before the section is made.
struct Gathered {
  std::map<ExGuid, ObjectSpaceState> spaces;
  std::vector<FileDataEntry> file_data;
  std::optional<WriteState> writer;
  std::span<std::uint8_t> first_image;
  std::span<std::uint8_t> room;
  ExGuid root;
};

Result<void> open_one_image(ClearArena& arena, std::vector<std::uint8_t> bytes, Gathered& gathered) {
  // The first image is the first segment: room is kept after it for what commits append.
  const bool first = !gathered.writer;
  std::span<std::uint8_t> block = arena.allocate(bytes.size() + (first ? kSegmentRoom : 0));
  std::span<std::uint8_t> copy = block.first(bytes.size());
  if (!bytes.empty()) std::memcpy(copy.data(), bytes.data(), bytes.size());
  std::vector<std::uint8_t>().swap(bytes);
  const ByteView image = copy;

  auto store = parse_store(image);
  if (!store) return std::unexpected(store.error());
  if (!store->crc_mismatches.empty()) {
    return fail("Cannot write a file with transaction checksum damage", store->crc_mismatches.front());
  }
  if (store->header.is_toc) return fail("Choose a section file", 0);
  auto revisions = read_revisions(*store);
  if (!revisions) return std::unexpected(revisions.error());

  const RevisionTransform resolve = [&arena, image](LoadedRevision loaded) {
    return resolve_payloads(arena, std::move(loaded), image);
  };
  if (auto checked = resolve_object_spaces(*revisions, resolve); !checked) return std::unexpected(checked.error());

  for (const auto& [id, space] : revisions->object_spaces) {
    const std::optional<ExGuid> rid = assigned_revision(space, ExGuid{});
    if (!rid || gathered.spaces.contains(id)) continue;
    auto objects = load_resolved(arena, *revisions, id, *rid, image);
    if (!objects) return std::unexpected(objects.error());
    ObjectSpaceState state;
    if (const std::optional<ExGuid> history_rid = assigned_revision(space, version_history_context())) {
      auto history = load_resolved(arena, *revisions, id, *history_rid, image);
      if (!history) return std::unexpected(history.error());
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
        return fail("File-data object lacks a data reference", node.position);
      }
      Guid guid;
      std::memcpy(guid.bytes.data(), node.body.data(), 16);
      if (earlier.contains(guid)) continue;
      gathered.file_data.push_back(FileDataEntry{guid, file_data_content(image, node.reference)});
    }
  }

  if (!gathered.writer) {
    auto state = prepare_append(*store);
    if (!state) return std::unexpected(state.error());
    gathered.writer = std::move(*state);
    gathered.first_image = copy;
    gathered.room = block.subspan(bytes.size());
    gathered.root = revisions->root;
  }
  return {};
}

}  // namespace

Result<ResolvedObjects> resolve_payloads(ClearArena& arena, LoadedRevision loaded, ByteView image) {
  // A protected section's payload cache decrypts Encrypted objects here, into `arena`.
  (void)arena;
  for (const auto& [id, object] : loaded.objects) {
    const bool held = std::visit(overloaded{
                                     [&](const object_data::Plain& data) { return inside(image, data.bytes); },
                                     [&](const object_data::Encrypted& data) { return inside(image, data.bytes); },
                                     [&](const object_data::FileData& data) {
                                       return inside(image, data.reference) && inside(image, data.extension);
                                     },
                                 },
                                 object.data);
    if (!held) broken("the revision loader yields data inside the image");
  }
  return loaded;
}

Result<ByteView> file_data_content(ByteView image, const FileNodeRef& reference) {
  if (reference.stp > image.size() || reference.cb > image.size() - reference.stp) {
    return fail("Chunk extends outside the data area", reference.stp);
  }
  // A protected section's payload cache decrypts the stored bytes here.
  return read_file_data_object(image.subspan(reference.stp, reference.cb), reference.stp);
}

Result<OpenSection> open_section_images(std::shared_ptr<ClearArena> arena,
                                        std::vector<std::vector<std::uint8_t>> images) {
  if (!arena) broken("a section opens into an arena");
  Gathered gathered;
  for (std::vector<std::uint8_t>& image : images) {
    if (auto opened = open_one_image(*arena, std::move(image), gathered); !opened) {
      return std::unexpected(opened.error());
    }
  }
  if (!gathered.writer) return fail("Choose a section file", 0);

  std::stable_sort(gathered.file_data.begin(), gathered.file_data.end(),
                   [](const FileDataEntry& a, const FileDataEntry& b) { return a.guid < b.guid; });
  OpenSection section;
  for (const FileDataEntry& entry : gathered.file_data) section.file_data_ids.insert(entry.guid);
  section.file_data = std::make_shared<const std::vector<FileDataEntry>>(std::move(gathered.file_data));
  section.writer = std::move(*gathered.writer);
  section.segments.push_back(ImageSegment{0, gathered.first_image});
  section.segment_room = gathered.room;
  section.arena = std::move(arena);
  section.spaces = std::move(gathered.spaces);
  section.root = gathered.root;
  return section;
}

Result<OpenSection> open_section_image(std::shared_ptr<ClearArena> arena, std::vector<std::uint8_t> image) {
  std::vector<std::vector<std::uint8_t>> images;
  images.push_back(std::move(image));
  return open_section_images(std::move(arena), std::move(images));
}

}  // namespace onestore
