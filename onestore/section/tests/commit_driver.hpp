// Test-side commits: a section image opened for editing and changed one transaction at a time through
// the section's own commit, the way an edit reaches a file: each change becomes an object change of the
// space's working revision (property edits of stored objects and objects given whole) or a new object
// space, applied as one edit that is rolled back when a change is refused; then commit_section, and the
// transaction is applied to the driver's copy of the file. Benchmarks, the fuzzer and tests use it to
// make writer-made images and to time the commit path.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "onestore/read/objects.hpp"
#include "onestore/read/store.hpp"
#include "onestore/section/section.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/write/write.hpp"

namespace onestore::testing {

// What one commit changes in one object space. A space the section does not hold is created: it needs
// `roots` and takes its objects from `objects` alone; a stored space keeps its roots.
struct SpaceChange {
  ExGuid space{};
  std::vector<ObjectEdit> edits{};             // property edits of stored objects (values borrowed)
  std::map<ExGuid, EditableObject> objects{};  // objects given whole: added ones and replacements
  std::optional<std::map<std::uint32_t, ExGuid>> roots{};  // role -> root, for a new space
};

struct CommitOutcome {
  bool committed = false;         // false: every edit was dropped as unchanged, nothing was written
  std::uint64_t appended = 0;     // bytes the transaction added after the old end of the image
  std::uint64_t patched = 0;      // bytes it wrote into the old image, its header included
  std::size_t full_revisions = 0; // revisions written as full checkpoints
  std::map<ExGuid, ExGuid> revisions;  // space -> the revision written
};

class CommitDriver {
 public:
  // Opens `image` as a section (open_section_image).
  static Result<std::unique_ptr<CommitDriver>> open(std::vector<std::uint8_t> image);

  // One transaction with the changes (each space at most once, in the order given) and the payloads
  // (borrowed). Fails with the first failure of the commit path, or "Commit driver: ..." for a change the
  // driver cannot describe; a refused change leaves the section and the image as they were.
  Result<CommitOutcome> commit(std::span<const SpaceChange> changes, std::span<const FilePayload> payloads = {});

  ByteView image() const { return image_; }
  const WriteState& write_state() const { return section_.writer; }
  std::vector<ExGuid> spaces() const;
  // The revision of a space the section holds as the file stores it (a missing one ends the program).
  const LoadedRevision& revision(const ExGuid& space) const;
  const ExGuid& revision_id(const ExGuid& space) const;
  OpenSection& section() { return section_; }

 private:
  CommitDriver() = default;

  std::vector<std::uint8_t> image_;
  OpenSection section_;
};

}  // namespace onestore::testing
