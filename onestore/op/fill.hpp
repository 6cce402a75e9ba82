// New pages given the content of a page model, and conflict pages: a page of its own holding the
// competing version of a page whose two versions could not be merged, recorded on the page it conflicts
// with.
//
// Filling writes no stored object itself: the page model the new page should have is lowered against the
// page as its creation made it, and the operations are applied as if they had been queued. The new page
// keeps its own title, identity, creation time, margin origin and title objects, drawn in the look of the
// source's title; ink loses its layout, so that its extent comes from its strokes.
//
// How a conflict page is recorded, as stored:
//   conflicted page    role-1 root of its space (the manifest): 0x2C001D63 (object-space references) the
//                      spaces of its conflict pages, in the order recorded; 0x24003442 (object references)
//                      in step with it, the metadata identity of each of them, (G XOR the metadata mask,
//                      1) for a conflict page whose space GUID is G, naming a copy of that page's conflict
//                      metadata held in the conflicted page's space; while it has any, both copies of its
//                      own metadata carry kConflictPagesFlag.
//   conflict page      its page node (G, 12) carries kReadOnlyFlag, kDeletableFlag and
//                      kConflictPageMarkFlag; each conflicting change carries kConflictingChangeFlag and,
//                      unless it is a table, kConflictShownFlag.
// The conflict page's title objects are the ones its creation made: (G, 13) the title, (G, 14) its first
// outline, (G, 15) that outline's first paragraph; the model's identities of those objects name them.
// Removing a conflict page takes its entry out of both lists of the conflicted page, keeping them in
// step, and leaves the conflict page's own space alone.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "onestore/document/kinds.hpp"
#include "onestore/op/apply.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/page/page.hpp"
#include "onestore/section/section.hpp"
#include "onestore/support/identity.hpp"

namespace onestore {

// The page model a new page whose model is `before` is filled to: `source` without its title objects
// and with every ink's layout cleared, then the title objects of `before` (last, where the filled page
// keeps them), the title, identity, creation time and margin origin of `before`, and the definitions of
// both pages that its objects refer to (a page holds no others). The kept title's text is drawn as the
// source's title is: it takes as its runs' own formatting the font, size, colour, highlight and emphasis
// the source's title runs show (from the run, else its paragraph, else the paragraph's style), run by
// run when the two title texts are the same.
Page fill_target_model(const Page& before, const Page& source);

// Gives the new page of `space` the content of `source`: its page model lowered against the fill target
// and the operations applied under `author`, the first failure returned at once. The failures of
// open_page_model and of the lowering are bare store failures; an operation's failure is its own.
OpResult fill_page_from_model(OpenSection& section, std::string_view author, const ExGuid& space,
                              const Page& source);

// Flags the new conflict page of `space` (filled from `model`) and the objects of `conflicting`, named as
// `model` names them. NotOnPage for an identity the page does not hold; "Object does not contain
// editable properties" for a read-only object; the failures of apply_object_changes.
OpResult mark_conflict_page(OpenSection& section, const ExGuid& space, const Page& model,
                            std::span<const ExGuid> conflicting);

// Records the conflict page of `space` on the page of `of`, last in both of its lists, with
// `metadata_record` (the conflict page's metadata) stored in the space of `of` under the metadata identity
// the list names, and flags `of`. "Page content is unavailable" when `of` has no role-1 root; the failures
// of compact_id_for, the property editors, apply_object_changes and set_page_metadata_flag.
OpResult attach_conflict_page(OpenSection& section, const ExGuid& of, const ExGuid& space,
                              EditableObject metadata_record);

// The whole Conflict operation: the conflict page built at the level of `of`, filled, flagged and
// recorded. NotOnPage of `of` when it is not a listed page; the failures of each step.
// A conflict page of `of` that the creation's GUID names already is given the content of the operation's
// page in place instead (its writer typing on into it): the creation's other fields go unused, the page
// keeps its title objects and its flags, and its conflicting objects gain those named. A space of that
// GUID that is not a conflict page of `of` is refused as any existing page identity is.
OpResult record_conflict_page(OpenSection& section, std::string_view author, const section_op::Conflict& op);

// Takes the conflict page `conflict` off the page of `page`: out of both of its lists, and when none is
// left, the lists removed and the flag cleared on both copies of its metadata.
OpResult remove_conflict_page(OpenSection& section, const ExGuid& page, const ExGuid& conflict);

// The object references of the own property `id` (bit 31 ignored) of `object`, in stored order; none when
// the object has no such list.
std::vector<ExGuid> object_reference_list(const DocumentObject& object, std::uint32_t id);

}  // namespace onestore
