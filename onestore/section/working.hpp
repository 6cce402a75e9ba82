// Working revisions and object changes. Edits never change a stored revision: the first time an object
// space is read for editing or changed, its stored objects become a WorkingRevision (an editable copy
// with its active view, the file data added to it and the objects changed since the last commit), and
// batches of changed objects are merged into it under the failed-edit guard and the rollback snapshot.
//
// The failed-edit flag is set while a batch is merged and cleared when the merge completes; a merge that
// fails leaves it set, and the section then refuses every change, commit and replay with "A failed edit
// left the section to be reopened" until an edit's rollback (edits.hpp) restores it or the section is
// opened again.
#pragma once

#include <cstdint>
#include <map>
#include <span>

#include "onestore/read/graph.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/section/section.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/write/write.hpp"

namespace onestore {

// The space's working revision, made from its stored revision on first use: the objects reachable from
// its roots, counted, copied as the baseline, and decoded into the active view. Failures:
// "Object space has no active default revision" at 0 for a space the section does not hold, and those of
// counting and decoding; a failure leaves the space as it was. The pointer stays valid until the
// space's state is replaced (a rollback or a replay).
Result<WorkingRevision*> working_revision(OpenSection& section, const ExGuid& space);

// A working revision made from stored objects the way working_revision makes one: the objects the roots
// reach, counted from `chain_length`, copied as the baseline and decoded into the view. Failures: those of
// counting and decoding.
Result<WorkingRevision> working_revision_of(const OpenSection& section, const ExGuid& space,
                                            const ResolvedObjects& stored, std::uint32_t chain_length);

// Records the space as it stands in the rollback snapshot of the edit being applied, unless the snapshot
// already holds it (or no edit is being applied).
void record_in_snapshot(OpenSection& section, const ExGuid& space);

// Merges new and changed objects (in the form normalize_object_edits takes) and new file data into the
// space's working revision; file data is copied into the arena, or viewed where it is when its owner is
// given, which the section then holds. Gives true when anything changed: a changed object, or new file
// data alone. Failures: "A failed edit left the section to be reopened" at 0 while the flag is set; those of
// working_revision, normalize_object_edits, the file-data declaration parser ("Malformed file-data
// declaration"), count_object_references, narrow_global_id_tables and update_active_view, each leaving
// the failed-edit flag set.
Result<bool> apply_object_changes(OpenSection& section, const ExGuid& space, std::span<const FilePayload> new_file_data,
                                  std::map<ExGuid, EditableObject> changes);

// A copy of a stored object's property set with the Boolean `id` set (`set`: the identifier as given,
// bit 31 its value, replaces or joins the stored one) or removed (every property equal to it in bits 0 to
// 30). Changes nothing in the working revision. "Object does not contain editable properties" at 0 for
// an encrypted object or a file-data declaration; the failures of patch_properties and
// replace_properties.
Result<EditableObject> set_flag_property(const StoredObject& object, std::uint32_t id, bool set);

// The declarations of settled objects as the section stores them: each object's bytes copied into the
// arena, or, when `reuse` holds a property set with the same bytes, those bytes; objects of the file-data
// JCIDs split into their reference and extension ("Malformed file-data declaration" at 0). In ascending
// identity order.
Result<std::vector<std::pair<ExGuid, StoredObject>>> stored_declarations(ClearArena& arena,
                                                                          std::map<ExGuid, EditableObject> objects,
                                                                          const LoadedRevision* reuse = nullptr);

// Brings the global ID tables of a set up to date after a count: over every object when the count asked
// for it, else over the objects it changed.
Result<void> narrow_after_count(ObjectGraph& graph, const ReferenceUpdate& update);

}  // namespace onestore
