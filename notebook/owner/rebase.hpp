// Rebasing the working cache: when another program changed the section file, the whole queue is merged
// onto the changed file (merge/merge.hpp), the local version of every page on which the merge met a
// conflict is kept as a conflict copy (merge/conflict.hpp), and the cache is rewritten so that the changed
// file is the new base with one open batch holding every queued edit. It is the body of the successor
// owner thread that the owner starts for a `Rebase` request (owner.hpp), which then takes the role over.
//
// What stays true:
// - A batch whose publication is uncertain (attempted) is never folded into a rebase: the rebase is
//   refused and nothing changes.
// - The cache changes only in one transaction at the end; every earlier failure leaves it untouched and a
//   failure inside that transaction is rolled back. After it, `base` holds the new image, `remote` is
//   empty, and either exactly one batch exists, open, holding every queued edit (in id order, rewritten
//   where the merge changed it) followed by the conflict copies, or no batch when no edit remains.
//   Receipts are untouched.
// - The cache-owner mutex is held only while reading the cache, while building the working section (only
//   needed when the merge met conflicts) and while writing; the merge itself runs without it.
// - A conflicting page whose local version the remote already holds unchanged is left out of the merge
//   (its queued operations are dropped) and merged again without it; it gets no copy.
// - A conflicting page whose copy cannot be made, or is refused with the merged section still sound, is
//   set aside (set_aside.hpp) rather than stopping the rebase: before the transaction the cache is
//   exported as a recovery archive beside it (never replacing a file), and in the transaction each edit
//   of the page's conflicts that kept no operation leaves the queue for the archived table, its text
//   the set-aside status. A failed rewrite removes the archive again.
// - A new image written from a copy older than the base (a page of it without the base's revision and
//   with other content; a page missing when its page list does not come from the base's) loses nothing
//   of ours: each such page gets a conflict copy, or comes back whole, as the local side has it.
// - Each conflict copy a successful rebase queued starts its author's run on the page (runs.hpp): the
//   keystrokes that follow at once go on into that copy.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "notebook/errors/notebook_error.hpp"
#include "notebook/owner/owner.hpp"
#include "onestore/page/page.hpp"
#include "onestore/section/section.hpp"
#include "onestore/support/identity.hpp"

namespace notebook {

// True when the section holds a page model of `page` and it equals `model` in every field but the page's
// identity; a page the section cannot give a model of is not the same.
bool same_page_model(const onestore::OpenSection& section, const onestore::ExGuid& page, const onestore::Page& model);

// Rebases the queue onto `image`, else the image in `remote`, else the base itself, and answers the
// reply: ascending and without duplicates, the object spaces whose revision differs between the old base
// and the new image (present in one only, or with other revisions), and the pages left out of the merge;
// and what was set aside, if anything.
// Refusals (Io): an attempted batch, InvalidInput "An uncertain attempt is never rebased"; no base image,
// InvalidData "The cache has no base image"; a new image of another document, InvalidInput "Remote
// snapshot belongs to another document". Opening an image fails as Protected with a key and as Document
// without; the merge's and the working section's failures pass unchanged, and so do a conflict copy's
// that left the merged section to be reopened and the recovery export's.
NotebookResult<RebaseReply> rebase_working_cache(SectionShared& shared, std::optional<std::vector<std::uint8_t>> image);

}  // namespace notebook
