// One synchronization pass of one section: it settles a publication left in flight, notices a section
// file that another program changed and hands it to the section's owner thread, publishes the oldest
// sealed batch into the file through the section's storage, and reports the state of the last edit of
// the batch it dealt with. Written once over SectionStorage, for a local file and for a share alike.
//
// What stays true: one pass of a section at a time (the synchronization owner lock, taken without
// waiting, is held from start to end); a pass with something to publish holds the storage's turn among
// this program's writers of the file from before its snapshot to its end; the cache-owner mutex is held around single cache steps only,
// never across file I/O or a request to the owner thread; a batch is marked attempted before its first
// byte is written and is cleared only when the storage says nothing was written, or when another
// program's file holds nothing of it; a publication is recorded only on the storage's word that the
// change is in the file, or on evidence found in the file; nothing is published while the file differs
// from the base unless the difference is the attempt itself.
//
// An attempt in flight with the file still equal to the base (a crash between sealing or marking and
// the write, or a write that failed before it changed the file's header or length) is committed again:
// the same transaction writes the same bytes at the same offsets, and its snapshot check refuses a file
// that changed meanwhile. An attempt whose write was cut off before the transaction count (the file is
// the base with part of the transaction in place) is finished from where it stopped, so that the file
// ends as the whole transaction makes it. Left alone, either would never settle (the file shows neither
// the attempt nor another program's change) and would keep the queue from being rebased for good.
//
// An attempt in flight whose file another program changed is settled by what the file holds: its
// revisions, or its pages under other revisions, and it is recorded as published (also with the other
// program's change on top); nothing of it, and it did not happen (a write cut off before its count, then
// the file rewritten): it is released, its batch sealed again, and the queue is rebased onto the file and
// published from there, so that its edits reach the file once.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "notebook/cache/queue.hpp"
#include "notebook/errors/notebook_error.hpp"
#include "notebook/local/storage.hpp"
#include "notebook/owner/owner.hpp"
#include "notebook/sync/publication.hpp"
#include "onestore/support/identity.hpp"

namespace notebook {

struct SyncOutcome {
  std::vector<onestore::ExGuid> changed;  // the owner's reply when the pass handed it a changed file
  std::uint64_t edit = 0;                 // the last edit of the batch dealt with; meaningless without state
  std::optional<EditOutcome> state;       // none when there was nothing to publish
  std::optional<SetAside> set_aside;      // what the owner's rebase set aside, if anything
  friend bool operator==(const SyncOutcome&, const SyncOutcome&) = default;
};

// Failures: Io (the cache side and consistency checks: WouldBlock when another pass runs, "Remote
// snapshot belongs to another document", "Notebook transaction checksum damage", ...), RemoteIo (the
// section file could not be read; "Password protected"), Document (a file that does not parse), Remote
// (a failed write or commit with how far it got), Database and Protected passed through.
NotebookResult<SyncOutcome> run_sync_batches(const SectionCache& cache, SectionStorage& storage);

// True when a pass would find nothing to do: one cache query and the file's snapshot.
NotebookResult<bool> sync_is_idle(const SectionCache& cache, SectionStorage& storage);

// The batch when its id is `id`; otherwise none (the batch and its transaction are dropped).
std::optional<SealedBatch> take_matching_sealed_batch(std::optional<SealedBatch> batch, std::int64_t id);

}  // namespace notebook
