// Test-side commits: a section image held open in memory and changed one transaction at a time through
// the store writer, the way the section layer commits (writer from the write state; per changed object
// space the object graph, the edits settled, the counts updated, the revision encoded and placed, the
// tables narrowed; then the payloads, the transaction, optionally its verification, and its application).
// Benchmarks, the fuzzer and tests use it to make writer-made images and to time the commit path.
//
// The driver keeps, per object space, the working revision (what a reader would load as the space's
// active default revision) and the counter of incremental reference-count updates. Stored object data of
// the working revisions views the driver's image: data a commit writes anew is pointed at the bytes where
// the transaction placed it, and when the image has to grow beyond its capacity every view moves with it.
// A freshly opened section has every counter at 0, so the first commit of each space writes a full
// revision.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "onestore/write/commit.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/store.hpp"
#include "onestore/write/write.hpp"

namespace onestore::testing {

// What one commit changes in one object space. A space the driver does not know is created: it needs
// `roots` and takes its objects from `objects` alone.
struct SpaceChange {
  ExGuid space{};
  std::vector<ObjectEdit> edits{};             // property edits of stored objects (values borrowed)
  std::map<ExGuid, EditableObject> objects{};  // objects given whole: added ones and replacements
  std::optional<std::map<std::uint32_t, ExGuid>> roots{};  // role -> root; absent: the roots stay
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
  // Reads `image` as a section: a sound log, every object space with an active default revision.
  // `verify`: every transaction is verified against the commit before it is applied.
  static Result<std::unique_ptr<CommitDriver>> open(std::vector<std::uint8_t> image, bool verify = false);

  // One transaction with the changes (each space at most once, in the order given) and the payloads
  // (borrowed). Fails with the first failure of the commit path, or "Commit driver: ..." for a change the
  // driver cannot describe; the image and the working state change only when the commit succeeds.
  Result<CommitOutcome> commit(std::span<const SpaceChange> changes, std::span<const FilePayload> payloads = {});

  ByteView image() const { return image_; }
  const WriteState& write_state() const { return state_; }
  std::vector<ExGuid> spaces() const;
  // The working revision of a space the driver knows (a missing one ends the program).
  const LoadedRevision& revision(const ExGuid& space) const;
  const ExGuid& revision_id(const ExGuid& space) const;

 private:
  struct Space {
    LoadedRevision revision;
    ExGuid rid;
    std::uint64_t refcount_updates = 0;
    // Declarations that no chunk of the image holds (file-data texts) keep their bytes here.
    std::map<ExGuid, std::vector<std::uint8_t>> owned;
  };

  CommitDriver() = default;

  std::vector<std::uint8_t> image_;
  WriteState state_;
  std::map<ExGuid, Space> spaces_;
  bool verify_ = false;
};

}  // namespace onestore::testing
