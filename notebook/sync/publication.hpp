// The cache side of publication: which batch is in flight, how a published batch becomes one receipt per
// edit in one cache transaction, what is known of a single edit, and whether a changed section file
// already carries an attempt whose revisions it does not hold by name. Whether a file's object spaces
// resolve is the section services' (cache/section_services.hpp).
//
// Columns read and written here (the tables are cache/schema.hpp's):
//   batches.attempted  1 from the moment a write of the batch to the file may have begun until the batch
//                      is published or the write is known not to have happened
//   batches.revisions  the batch's RevisionMap as JSON (cache/queue.hpp), NULL while the batch is open
//   batches.sealed     the optional transaction as JSON (section/wire.hpp), NULL while open
//   receipts           edit_id, revision: the ExGuid text of the file revision that holds a published edit
//   archived           edit_id, archive: read here, written by no one here
//
// What stays true: a receipt is written only in the transaction that deletes its batch (and so its
// edits), and that transaction also advances the cached base by the published transaction; after any
// failure it is rolled back whole. A published edit is never reported without its receipt
// (confirm_receipts). Two synchronization passes of one section never overlap: the synchronization
// owner lock is taken without waiting, and a holder that ended by an exception leaves it poisoned.
//
// Operations taking a Connection expect the caller to hold the cache-owner mutex; those taking the
// SectionCache take it themselves, around their cache steps only.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "notebook/cache/base.hpp"
#include "notebook/cache/queue.hpp"
#include "notebook/cache/schema.hpp"
#include "notebook/errors/notebook_error.hpp"
#include "notebook/owner/owner.hpp"
#include "notebook/sqlite/sqlite.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/write/commit.hpp"

namespace notebook {

inline constexpr const char* kEvidenceIncomplete = "Cached publication evidence is incomplete";

// The section's synchronization owner lock, held for one whole pass. Dropped while an exception unwinds
// through it, it leaves the lock poisoned for good.
class SyncOwnerGuard {
 public:
  SyncOwnerGuard(SyncOwnerGuard&& other) noexcept;
  SyncOwnerGuard& operator=(SyncOwnerGuard&&) = delete;
  SyncOwnerGuard(const SyncOwnerGuard&) = delete;
  ~SyncOwnerGuard();

 private:
  friend NotebookResult<SyncOwnerGuard> lock_cache_owner(const SectionCache& cache);
  SyncOwnerGuard(SyncOwnerLock& owner, std::unique_lock<std::mutex> lock);

  SyncOwnerLock* owner_;
  std::unique_lock<std::mutex> lock_;
  int unwinding_ = 0;  // exceptions in flight when the guard was made
};

// Without waiting: held elsewhere is a bare Io WouldBlock; poisoned is Io Other "Synchronization owner
// panicked; reopen the cache".
NotebookResult<SyncOwnerGuard> lock_cache_owner(const SectionCache& cache);

// One cache step under the cache-owner mutex: `step(db)`, or the lock's failure.
template <class Step>
auto with_cache_connection(const SectionCache& cache, Step&& step) -> decltype(step(std::declval<Connection&>())) {
  auto lock = lock_cache_connection(cache);
  if (!lock) return std::unexpected(lock.error());
  return step(lock->db());
}

// The oldest batch marked attempted, and its map (none when its revisions column is NULL).
struct InFlightAttempt {
  std::int64_t batch = 0;
  std::optional<RevisionMap> revisions;
  friend bool operator==(const InFlightAttempt&, const InFlightAttempt&) = default;
};

// What a pass reads first, in one go.
struct CacheSyncState {
  EditSnapshot base;
  std::optional<EditSnapshot> remote;
  std::optional<InFlightAttempt> attempt;
  bool batches_exist = false;
  friend bool operator==(const CacheSyncState&, const CacheSyncState&) = default;
};

// No base is InvalidData "The cache has no base image".
NotebookResult<CacheSyncState> pending_attempt(Connection& db);
// The highest edit id of the batch. A batch without edits gives NULL, a column-type failure (Database);
// a negative id is InvalidData.
NotebookResult<std::uint64_t> last_edit_of_batch(Connection& db, std::int64_t batch);

struct EditWithBatch {
  bool attempted = false;
  std::optional<std::string> revisions;
  std::string edit;  // as stored: sealed for a protected section
};
// None when no edit has the id. An id above the largest signed 64-bit value is a bare InvalidInput.
NotebookResult<std::optional<EditWithBatch>> read_edit_with_batch(Connection& db, std::uint64_t edit);

// The revision an edit's batch gives it: the value of the first page operation's object space that is a
// key of the map; for an edit touching no such space, the value of the smallest key. An empty map gives
// kEvidenceIncomplete.
NotebookResult<onestore::ExGuid> edit_revision(std::span<const onestore::Op> ops, const RevisionMap& map);

namespace edit_outcome_kind {
struct Queued {
  friend bool operator==(const Queued&, const Queued&) = default;
};
// Its batch is in flight: the revision the in-flight transaction gives it.
struct InFlight {
  onestore::ExGuid revision;
  friend bool operator==(const InFlight&, const InFlight&) = default;
};
struct Published {
  onestore::ExGuid revision;
  friend bool operator==(const Published&, const Published&) = default;
};
struct Archived {
  std::string text;
  friend bool operator==(const Archived&, const Archived&) = default;
};
}  // namespace edit_outcome_kind

using EditOutcome = std::variant<edit_outcome_kind::Queued, edit_outcome_kind::InFlight,
                                 edit_outcome_kind::Published, edit_outcome_kind::Archived>;

// What is known of one edit, none when no table names it. A receipt whose text is no ExGuid is
// Document; an attempted batch whose revisions are NULL counts as an empty map.
NotebookResult<std::optional<EditOutcome>> edit_outcome(Connection& db, std::uint64_t edit,
                                                        const std::optional<SectionKey>& key);

// The oldest sealed batch; a sealed text that does not read is InvalidData with the reader's message.
NotebookResult<std::optional<SealedBatch>> first_sealed_batch(Connection& db);

// In one "BEGIN IMMEDIATE" transaction: the base advanced by `transaction` when one is given, one
// receipt per edit of the batch (revisions from `map` when given, else from the batch's row), the batch
// and its edits deleted, unreferenced payloads collected. All or nothing. The second form takes the
// cache-owner mutex for the whole transaction.
NotebookResult<void> record_publication(Connection& db, const std::optional<SectionKey>& key, std::int64_t batch,
                                        const std::optional<onestore::Transaction>& transaction,
                                        const std::optional<RevisionMap>& map);
NotebookResult<void> record_publication(const SectionCache& cache, std::int64_t batch,
                                        const std::optional<onestore::Transaction>& transaction,
                                        const std::optional<RevisionMap>& map);

// The receipt's revision of the batch's last edit after its publication; any other outcome is Io Other
// "A published edit has no receipt".
NotebookResult<onestore::ExGuid> confirm_receipts(const SectionCache& cache, std::uint64_t last_edit);

// Whether `file` shows the attempt's pages: the base with the attempt's transaction replayed and the
// file, both opened as sections (with the key when there is one), give equal page models for every
// object space of the map and equal lists of stored versions for those pages. A page either lacks is a
// difference. Opening failures are Protected (with a key) or Document.
NotebookResult<bool> image_holds_attempt(std::vector<std::uint8_t> base, std::vector<std::uint8_t> file,
                                         const std::optional<SectionKey>& key,
                                         const std::optional<onestore::Transaction>& transaction,
                                         const RevisionMap& map);
// The same over the cached base image, read under the cache-owner mutex.
NotebookResult<bool> file_holds_attempt(const SectionCache& cache, std::span<const std::uint8_t> file,
                                        const std::optional<onestore::Transaction>& transaction,
                                        const RevisionMap& map);

// A write of `transaction` onto `base` cut off before it became visible leaves `file`: the base with
// some of the transaction's bytes in place (each byte is the base's or the result's, nothing lies past
// the result's end) and the base's transaction count. The transaction that finishes it from there: its
// snapshot is the file as it is, it writes every byte still missing, then the new header in the commit's
// order, so the file ends exactly as the whole transaction would have left it. None for any other file.
std::optional<onestore::Transaction> finishing_transaction(std::span<const std::uint8_t> base,
                                                           std::span<const std::uint8_t> file,
                                                           const onestore::Transaction& transaction);

}  // namespace notebook
