// A section opened for editing: its write state, its image as segments and patches, the file data
// objects it holds, one state per object space (the stored revision, or a working revision that took it
// over), the rollback snapshot of the edit being applied and the failed-edit flag.
//
// Everything the section's objects point at lives in its ClearArena, which outlives the section.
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

#include "onestore/support/arena.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/document/editable.hpp"
#include "onestore/read/store.hpp"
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

// The decoding context of a section's revisions: payloads are looked up in its file data.
DecodingContext file_data_context(SharedFileData file_data);

// A revision loaded and its payloads resolved.
using ResolvedObjects = LoadedRevision;

// No working revision yet: the current revision as stored, and the length of its dependency chain (1 to
// 512; 512 also stands for longer chains).
struct StoredSpaceRevision {
  std::uint32_t chain_length = 1;
  ResolvedObjects objects;
};

struct WorkingRevision {
  EditableRevision view;
  std::vector<std::pair<Guid, ByteView>> new_file_data;  // bytes in the section's arena, order added
  SharedFileData file_data;
  ObjectGraph objects;     // the editable object set with its counts
  LoadedRevision baseline; // the object set as last stored; empty for a space never stored
  std::set<ExGuid> changed;
};

// The revision of the version-history context, and the changes pending for it.
struct HistoryRevision {
  ExGuid rid;
  ResolvedObjects objects;
  std::uint32_t chain_length = 1;
  std::map<ExGuid, EditableObject> changes;
};

struct ObjectSpaceState {
  std::variant<StoredSpaceRevision, WorkingRevision> revision;
  std::optional<HistoryRevision> history;
  std::vector<std::pair<ExGuid, ExGuid>> queued_pairs;  // (revision, context) to declare on commit
  std::optional<ExGuid> current;    // absent: the space has never been stored, the next commit declares it
  std::optional<ExGuid> forced;
  std::optional<ExGuid> committed;
};

// A part of the section image: its file offset and bytes in the arena.
struct ImageSegment {
  std::uint64_t offset = 0;
  ByteView bytes;
};

// The spaces as they were before the edit being applied first changed them; absent: the space did not
// exist.
struct SectionSnapshot {
  std::map<ExGuid, std::optional<ObjectSpaceState>> spaces;
  std::size_t pending_file_data = 0;
};

struct OpenSection {
  WriteState writer;
  std::optional<SectionSnapshot> snapshot;
  std::vector<ImageSegment> segments;
  std::vector<Patch> patches;
  std::vector<std::pair<Guid, ByteView>> pending_file_data;  // bytes in the arena
  std::shared_ptr<ClearArena> arena;
  SharedFileData file_data;  // sorted by GUID
  std::set<Guid> file_data_ids;
  std::map<ExGuid, ObjectSpaceState> spaces;
  ExGuid root;
  bool failed = false;
};

inline constexpr const char* kFailedEditLeftSection = "A failed edit left the section to be reopened";

}  // namespace onestore
