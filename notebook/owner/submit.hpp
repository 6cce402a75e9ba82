// The owner's side of the edit queue: a submitted edit applied to the working section and then written
// with the rest of its burst, the explicit flush, and the seal that closes the open batch for publication.
// Everything here runs on the section's owner thread, which alone writes the queue.
//
// What stays true:
// - An edit is written only after it applied to the working section; a refused edit is answered Rejected
//   at once and nothing of it is queued. Edits submitted together are queued together or not at all.
// - A window's edit is first carried from the page it was made against onto the working page
//   (shown.hpp); then its keystrokes of a live conflict run are turned into the replacement of the
//   run's copy (runs.hpp), before the edit is applied; edits submitted together are restored edits and
//   go as they are.
// - Edits applied one after another in a burst are written in one BEGIN IMMEDIATE transaction, into the
//   open batch or into a batch made inside that transaction, before any other kind of job of the burst
//   is served; `open_batch` takes a new batch only after its COMMIT, so a
//   batch of a rolled-back transaction is never remembered. Submitters are answered in submission order,
//   then the synchronization worker is woken.
// - A seal stores the batch's transaction (or "null" when the commit wrote nothing) with the revision map
//   of the spaces its edits touched, and empties `open_batch` and `touched_spaces`; it seals nothing while
//   another sealed batch exists, so at most one batch is sealed at a time.
// - A failure that can leave the working section or the cache out of step with each other ends the burst
//   as failed: the owner then reloads its working state from the cache.
#pragma once

#include <set>
#include <vector>

#include "notebook/cache/queue.hpp"
#include "notebook/cache/working.hpp"
#include "notebook/owner/owner.hpp"
#include "onestore/section/section.hpp"
#include "onestore/support/identity.hpp"

namespace notebook {

// The owner's working state: the working section with its open batch and touched spaces, the edits
// of the current burst applied but not yet written, in arrival order, and what their steps read, kept
// until they are answered.
struct OwnerState {
  WorkingSection working;
  std::vector<section_job::SubmitEdit> pending;
  std::vector<WorkingPages> read;
};

enum class JobOutcome : std::uint8_t { Served, Failed };

// Applies the edit; it joins the pending list, or is answered Rejected. An edit the section could not take
// back cleanly (a wrapped store failure) first writes what is pending, is answered, and fails the burst.
JobOutcome submit_edit(SectionShared& shared, OwnerState& state, section_job::SubmitEdit job);
// Applies the edits in order and writes them in one transaction after what was pending, answering their
// ids; the first refusal or failed write is the answer and none of them stays queued. A refusal after an
// edit applied fails the burst, so that the working section is rebuilt without the applied ones.
JobOutcome submit_edits(SectionShared& shared, OwnerState& state, section_job::SubmitEdits job);
// Writes the pending list and answers its submitters; true when written or when nothing was pending.
bool flush_submissions(SectionShared& shared, OwnerState& state);
JobOutcome flush_job(SectionShared& shared, OwnerState& state, section_job::Flush job);
JobOutcome seal_job(SectionShared& shared, OwnerState& state, section_job::Seal job);

// Each touched space (the root space when none was touched) with the revision the section records for
// it: the last one committed, else its current one; a space with neither is left out.
RevisionMap touched_revisions(const onestore::OpenSection& section, const std::set<onestore::ExGuid>& touched);

}  // namespace notebook
