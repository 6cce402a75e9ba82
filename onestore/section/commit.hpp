// Committing a section: everything an open section collected since it was opened or last committed (the
// changed objects of its working revisions, queued revisions and labels, version-history changes, new
// file data) becomes one transaction, checked against the image before it is returned; the section is
// then brought to the state the file has once the transaction is applied, and stays open and editable.
//
// Per object space, in ascending identity order, the writer is given: the queued revisions, the space's
// new revision (when its working revision changed or a revision is forced), the new version-history
// revision, the role-and-context labels; then all of them are placed in the space's revision manifest
// list. Then the new file data objects, the transaction, its verification. Unchanged objects are never
// written again, and a working revision is rebased on what was written instead of being rebuilt.
//
// A full revision (one that declares every object, as the writer's count of updates asks for every so
// often) declares only the objects its roots reach: objects that edits dropped are let go of when one is
// written, from the stored set and from the working revision alike, so they do not pile up.
//
// The failed-edit flag is set while a commit runs and stays set when it fails; the section must then be
// opened again.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "onestore/protected/cache.hpp"
#include "onestore/protected/cipher.hpp"
#include "onestore/read/graph.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/section/section.hpp"
#include "onestore/support/arena.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/write/write.hpp"

namespace onestore {

// What the writer and the verifier reach a protected section's payloads through: a payload cipher over
// the section's cache, which `cipher` holds and both pointers name. All null for a section in the clear.
struct CommitCipher {
  std::shared_ptr<const PayloadCipher> cipher;
  const RevisionProtection* revision = nullptr;
  const VerificationProtection* verification = nullptr;
};

// The one place a commit takes its cipher from.
CommitCipher commit_cipher(const OpenSection& section);

// What one commit wrote for one object space.
struct SpaceCommit {
  ExGuid space;
  bool prepared = false;           // its working revision was prepared, whether or not it wrote anything
  std::optional<ExGuid> revision;  // the space's new revision
  bool full = false;               // that revision declares every object
  std::optional<ExGuid> history;   // the new version-history revision
  std::vector<ExGuid> queued;      // the queued revisions written
};

struct SectionCommit {
  std::optional<Transaction> transaction;  // none: there was nothing to write
  std::vector<SpaceCommit> spaces;         // ascending identity; empty when nothing was written
};

// Commits the section. Failures at 0: "A failed edit left the section to be reopened", "Open the
// protected section with its password before changing it" (a protected section opened without its
// protection, with anything to write; the failed-edit flag is left as it was), "Page edits only
// produce property objects", "Object space is absent from the root list", "Embedded payloads require a
// section file", "Chunk exceeds the encoded length limit", and those of the writer's steps, of
// verify_transaction and of the rebase. A commit that fails leaves the failed-edit flag set.
Result<std::optional<Transaction>> commit_section(OpenSection& section);
// The same, with what was written for each space.
Result<SectionCommit> commit_section_recorded(OpenSection& section);

// Replaces the section by the section opened from its current image with `transaction` applied, into the
// same arena; a protected section is opened again with its protection, under a new cache. Failures at 0: "A failed edit left the section to be reopened", "Seal applied changes before replaying
// a transaction" (pending file data, or a working revision with changed objects), those of
// apply_transaction (which checks every write against the image before it makes one) and of opening;
// the section is unchanged on failure.
Result<void> replay_transaction(OpenSection& section, const Transaction& transaction);

// One space's changes as the next revision writes them: the declarations, counted into `baseline`.
struct PreparedSpace {
  ReferenceUpdate update;          // `changed` to declare, `compact_all` for a full revision, `touched`
  std::set<ExGuid> changed_data;   // objects whose property data is new
  std::set<ExGuid> new_objects;    // objects `baseline` did not declare before
};

// Settles the working objects' changes against `baseline`: changed objects the working set no longer
// counts, and those whose stored form equals the baseline's (same JCID, data and the same GUIDs behind
// every CompactID they use), are left out; the rest are encoded into `baseline` and counted. Nothing to
// write (and `baseline` untouched) when nothing is left and `forced` is not set. Failures at 0: "Page
// edits only produce property objects", those of the reference readers, normalize_object_edits, the
// file-data declaration parser and count_object_references. On failure `baseline` may hold a partial
// count.
Result<std::optional<PreparedSpace>> prepare_space_commit(const WriteState& state, ClearArena& arena,
                                                          const ObjectGraph& working, const std::set<ExGuid>& changed,
                                                          ObjectGraph& baseline, bool forced);

// Points each written object of `objects` at its data in the image's segments, where the bytes appended
// at `offset` were placed. In a protected section (`cache` given) an object held as clear bytes keeps
// them, and the cache records its new ciphertext in the segment as their stored form, so the next commit
// keeps that ciphertext and a later decryption of it finds them. Data before `offset` or outside one
// segment, or an object `objects` lacks, ends the program.
void relocate_objects(std::span<const ImageSegment> segments, std::uint64_t offset, LoadedRevision& objects,
                      std::span<const NewObjectData> written, PayloadCache* cache);

// Makes the working objects agree with the baseline for `objects` (the baseline is the revision just
// written): declarations equal to the baseline's take its table and stored count, those that differ and
// that the baseline counts are replaced by the baseline's, and the view follows. Failures: those of
// count_object_references and update_active_view. `payloads` are the view's (working_payloads).
Result<void> rebase_working_revision(WorkingRevision& working, const std::set<ExGuid>& objects,
                                     const PayloadSource& payloads);

}  // namespace onestore
