// Merging queued edits onto a section another writer changed: every queued operation is replayed onto
// the remote section, one at a time and in queue order, and applied as it was queued, applied adjusted,
// dropped because the remote made it moot, or recorded as a conflict on its page. Page operations follow
// page_ops.hpp, section operations section_ops.hpp, page order order.hpp.
//
// What stays true:
//   - the base section is only read; every kept operation is applied to the remote section, so that after
//     a successful merge it holds the remote content plus what the queue kept;
//   - an operation on a page left out, on a page the remote lost, or on an object that already met a
//     conflict is never applied; once an object conflicted, every later operation naming it conflicts too;
//   - the conflicting objects of a page only grow, and the page keeps the author of the edit in which its
//     first conflict arose;
//   - a store refusal that leaves the remote section consistent is no error (a conflict for a page
//     operation, a drop for a section operation); one that leaves it to be reopened ends the merge.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "notebook/errors/notebook_error.hpp"
#include "notebook/merge/page_ops.hpp"
#include "notebook/merge/queued_edit.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/section/section.hpp"
#include "onestore/support/identity.hpp"

namespace notebook {

struct ConflictingPage {
  std::string author;                  // of the queued edit in which the page's first conflict arose
  std::set<onestore::ExGuid> objects;  // the targets of every operation that conflicted on the page
  std::set<std::int64_t> edits;        // the queued edits those operations came from
  friend bool operator==(const ConflictingPage&, const ConflictingPage&) = default;
};

// A queued edit whose operations the merge changed: its row, the operations kept (each as applied) and
// its time.
struct RebasedEdit {
  std::int64_t id = 0;
  std::vector<onestore::Op> ops;
  std::uint64_t at = 0;
  friend bool operator==(const RebasedEdit&, const RebasedEdit&) = default;
};

struct MergeOutcome {
  std::vector<RebasedEdit> rebased;  // in queue order; edits that passed unchanged are not listed
  std::map<onestore::ExGuid, ConflictingPage> conflicts;
  std::set<onestore::ExGuid> moved;
  // By page the remote changed and every queued operation on it was applied, the hunks of each text the
  // queue touched as they stand behind the whole queue: they turn the text as the queue left it locally
  // into the merged text, place by place as the merge moved each operation.
  std::map<onestore::ExGuid, std::map<onestore::ExGuid, std::vector<TextHunk>>> carried;
};

// The identities an operation acts on, in order: a date's fields, a join's two texts, an added object, a
// deleted row or an edited cell of a table; none for the page colour, rule lines and restyles; else its
// first field.
std::vector<onestore::ExGuid> op_targets(const onestore::PageOp& op);

// One operation applied to `remote` as an edit of its own, at the queued edit's time under its author:
// true when applied (a page the operation created joins `created`), false when the store refused it and
// left the section consistent. A refusal that set the section's failed-edit flag is Document.
NotebookResult<bool> apply_single_op(onestore::OpenSection& remote, const QueuedEdit& queued, const onestore::Op& op,
                                     std::set<onestore::ExGuid>& created);

// Replays `queued` onto `remote`, weighing each operation against what changed from `base`; operations on
// `left_out` pages are skipped. Failures (Document): listing either section, opening a page model,
// rebuilding a creation or placement, and a refusal that left the remote to be reopened; after one the
// remote section must not be used again.
NotebookResult<MergeOutcome> merge_page_edits(onestore::OpenSection& base, onestore::OpenSection& remote,
                                              std::span<const QueuedEdit> queued,
                                              const std::set<onestore::ExGuid>& left_out);

}  // namespace notebook
