// A section opened for editing: its write state, its image as segments and patches, the file data
// objects it holds, one state per object space (the stored revision, or a working revision that took it
// over), the rollback snapshot of the edit being applied and the failed-edit flag.
//
// Everything the section's objects point at lives in its ClearArena, which outlives the section: the
// image copy, the bytes each commit appends, new property data and new file data. Nothing there moves, so
// views of stored objects, segments and decoded payloads stay valid across commits. Each commit's patches
// are also written into the segments they fall in (they only relink list fragments, never object data),
// so the segments read as the current image but for its header, which `writer` holds. A commit's appended
// bytes extend the last segment when they fit the room kept after it.
//
// New file data handed over with an owner is not copied: the section keeps the owner in `held` for as
// long as it is open (a replay passes them on), views the bytes where they are, and a commit stores each
// large payload in its image as a segment of its own over those same bytes (or over its ciphertext), so
// that it is copied once, into the transaction's appended bytes.
//
// A protected section keeps its payload cache beside the spaces. The cache, and the writer's lookups of
// stored ciphertext through it, know payloads and clear bytes by their addresses, which is why nothing
// handed out here may ever move: the image is copied once into the arena when it is opened (open.cpp),
// appended bytes go into arena room that only ever grows in place (commit.cpp), and the arena never moves
// or frees a block before it is dropped (support/arena.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "onestore/document/payloads.hpp"
#include "onestore/protected/cache.hpp"
#include "onestore/read/graph.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/store.hpp"
#include "onestore/section/active.hpp"
#include "onestore/support/arena.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/write/write.hpp"

namespace onestore {

// A file data object of the image: its identity and its bytes, or the failure met reading them, which is
// reported to whoever looks the identity up.
struct FileDataEntry {
  Guid guid;
  Result<ByteView> content;
};

// The content of the one entry with `guid` among entries sorted by GUID. "File-data object is not
// declared" when there is none, "Duplicate file-data identity" when two share it; both at 0.
Result<ByteView> file_data_lookup(std::span<const FileDataEntry> entries, const Guid& guid);

using SharedFileData = std::shared_ptr<const std::vector<FileDataEntry>>;

// Where a section's decoders find embedded files: the file data added to the working revision first (new
// pictures decode before they are committed), then the section's file data.
PayloadSource file_data_payloads(SharedFileData file_data, std::vector<std::pair<Guid, ByteView>> added = {});

// A revision loaded and its payloads resolved.
using ResolvedObjects = LoadedRevision;

// No working revision yet: the current revision as stored, and the length of its dependency chain (1 to
// 512; 512 also stands for longer chains).
struct StoredSpaceRevision {
  std::uint32_t chain_length = 1;
  ResolvedObjects objects;
};

// The editable revision of one object space. `objects` and `baseline` are object sets in the writer's
// form: the objects with their reachable counts, the read-only index and the counter of count updates
// that decides when a commit writes a full revision.
struct WorkingRevision {
  ActiveView view;
  std::vector<std::pair<Guid, ByteView>> new_file_data;  // bytes in the section's arena or held, order added
  SharedFileData file_data;
  ObjectGraph objects;   // as the edits leave them
  ObjectGraph baseline;  // as last stored (for a space never stored: its roots, no objects)
  std::set<ExGuid> changed;
};

// The revision of the version-history context, and the changes pending for it.
struct HistoryRevision {
  ExGuid rid;
  ResolvedObjects objects;
  std::uint32_t chain_length = 1;
  std::map<ExGuid, EditableObject> changes;
};

// A revision prepared outside the space's working revision, written by the next commit as it stands.
struct QueuedRevision {
  ExGuid rid;
  std::optional<ExGuid> dependency;
  ExGuid context;  // zero: the default context
  std::uint32_t role = 1;
  ObjectGraph objects;
  ReferenceUpdate changes;
  std::set<ExGuid> changed_data;  // objects whose property data is new
  std::set<ExGuid> new_objects;   // objects declared for the first time
};

struct ObjectSpaceState {
  std::variant<StoredSpaceRevision, WorkingRevision> revision;
  std::optional<HistoryRevision> history;
  std::vector<QueuedRevision> queued;
  std::vector<std::pair<ExGuid, ExGuid>> queued_pairs;  // (revision, context) to declare on commit
  std::optional<ExGuid> current;    // absent: the space has never been stored, the next commit declares it
  std::optional<ExGuid> forced;
  std::optional<ExGuid> committed;
};

// A part of the section image: its file offset and bytes, in the arena (`in_arena`, the same bytes
// writable) or those of a payload the section holds (`in_arena` empty).
struct ImageSegment {
  std::uint64_t offset = 0;
  std::span<const std::uint8_t> bytes;
  std::span<std::uint8_t> in_arena;
};

// The spaces as they were before the edit being applied first changed them; absent: the space did not
// exist.
struct SectionSnapshot {
  std::map<ExGuid, std::optional<ObjectSpaceState>> spaces;
  std::size_t pending_file_data = 0;
};

// Arena bytes kept after the last segment for the bytes later commits append, so that a commit extends
// the last segment instead of adding one and the segments stay few however many commits there are.
inline constexpr std::size_t kSegmentRoom = std::size_t{1} << 18;

// Payloads from this size up become segments of their own over bytes the section keeps; smaller ones are
// copied into the arena with the bytes around them, so that small files do not split the image into many
// segments.
inline constexpr std::size_t kSharedPayloadSize = std::size_t{1} << 16;

struct OpenSection {
  WriteState writer;
  std::optional<SectionSnapshot> snapshot;
  std::vector<ImageSegment> segments;
  std::span<std::uint8_t> segment_room;  // right after the last segment's bytes
  std::vector<Patch> patches;
  std::vector<std::pair<Guid, ByteView>> pending_file_data;  // bytes in the arena or held
  std::shared_ptr<ClearArena> arena;
  std::vector<std::shared_ptr<const void>> held;  // the owners of new file data not copied into the arena
  SharedFileData file_data;  // sorted by GUID
  std::set<Guid> file_data_ids;
  std::map<ExGuid, ObjectSpaceState> spaces;
  // A protected section's payload cache, built once when it was opened with its protection; null for a
  // section opened in the clear. Shared with the commit's payload cipher.
  SharedPayloadCache protection;
  // A protected section opened without its protection: read as stored, and refusing every commit that
  // would write, since it could only write in the clear into a protected file.
  bool locked = false;
  ExGuid root;
  bool failed = false;
};

inline constexpr const char* kFailedEditLeftSection = "A failed edit left the section to be reopened";
inline constexpr const char* kLockedSection = "Open the protected section with its password before changing it";

// The section's whole current image: the segments in order, the patches laid over them, the writer's
// header over the first 1024 bytes.
std::vector<std::uint8_t> current_image(const OpenSection& section);

// The segments as the writer and the verifier read the current image.
std::vector<ImageRegion> image_regions(const OpenSection& section);

// The payloads of a working revision's decoders: its own new file data, the section's file data not yet
// committed, then the file data of the image.
PayloadSource working_payloads(const OpenSection& section, const WorkingRevision& working);

}  // namespace onestore
