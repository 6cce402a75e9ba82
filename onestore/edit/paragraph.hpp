// Splitting a stored paragraph in two at a position of its text, and joining a paragraph's text to the
// text of the paragraph before it; with the small stored-object routines these and the other structural
// edits (tree.hpp, outline.hpp) share.
//
// Stored rich text (RichText, JCID 0x0006000E) as these edits read and write it:
//   0x1C001C22  the text, UTF-16LE (a final zero unit, when stored, is not part of the text)
//   0x1C001E12  the run ends but the last, u32 each, in UTF-16 units, strictly increasing here
//   0x24001E13  one style reference per run (a paragraph style object, JCID 0x0012004D)
// A run without a style reference is given a fallback style object, an empty property set, so that every
// run these edits write refers to a style; the fallback is added to the changes whenever a written run
// refers to it, so no reference ever names an object that does not exist.
//
// Each edit reads the working revision and builds the object changes that carry it out (new objects and
// rewritten copies of stored ones, in the form apply_object_changes takes); it writes nothing itself, so
// on any failure the working revision is as it was. Every failure is a store error at byte 0.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "onestore/document/kinds.hpp"
#include "onestore/edit/edit.hpp"
#include "onestore/section/section.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/write/write.hpp"

namespace onestore {

// --- Stored-object routines of the structural edits ---

// The objects of the active view that reference `id` (empty for none).
std::span<const ExGuid> referrers_of(const WorkingRevision& working, const ExGuid& id);

// The entry of `id` in `changes`, made first from an editable copy of its stored properties when there is
// none. "Page content is unavailable" for an object the revision does not store; "Object does not contain
// editable properties".
Result<EditableObject*> change_entry(ObjectChanges& changes, const WorkingRevision& working, const ExGuid& id);

// The four little-endian bytes of a u32 (a Time32, a run end).
std::vector<std::uint8_t> u32_bytes(std::uint32_t value);

// The value of a reference property naming `targets`: their CompactIDs in the object's table (which gains
// the GUIDs it lacks), 4 bytes each. The failures of compact_id_for.
Result<std::vector<std::uint8_t>> references_value(EditableObject& object, std::span<const ExGuid> targets);

// Sets 0x14001D7A (last modified, Time32) on the object.
Result<void> stamp_modified(EditableObject& object, std::uint32_t time32);

// The author object (JCID 0x00120001) of `author`, its table holding `guid` at index 0.
Result<EditableObject> author_object(const Guid& guid, std::string_view author);

// A new object with an empty property set and a table holding `guid` at index 0.
Result<EditableObject> empty_object(const Guid& guid, std::uint32_t jcid);

// --- Splitting ---

struct SplitRequest {
  std::string author;
  Guid guid;  // the author object is {guid, 3}, the fallback style object {guid, 4}
  ExGuid text;
  std::uint32_t at = 0;   // UTF-16 offset of the cut
  std::uint32_t time = 0;  // Time32 of the request: the new paragraph's creation stamp
};

// "Choose paragraph text and an author name without NUL" for a zero text GUID or a NUL in the author;
// the failures of random_guid and edit_time_now.
Result<SplitRequest> prepare_split(const ExGuid& text, std::uint32_t at, std::string_view author);

// The decoded rich text that may be split or joined.
struct SplittableText {
  const kind::RichText* text = nullptr;
  const DocumentObject* object = nullptr;
};

// Checks that `text` is ordinary rich text without equations, embedded objects or run metadata. Failures:
// "Page content is unavailable", "Select ordinary paragraph text", "Generated text cannot be split or
// joined", "This paragraph contains an equation or embedded object that cannot be split or joined",
// "This paragraph contains run metadata that cannot be split or joined", and those of decode_rich_text
// and parse_property_set.
Result<SplittableText> check_splittable_text(const DecodedRevision& decoded, const std::map<ExGuid, StoredObject>& stored,
                                             const ExGuid& text);

// The stored rich text reduced to the UTF-16 range [start, end), runs without a style given `fallback`.
// Failures: "Select ordinary paragraph text", "Choose a position within the paragraph", "Choose a position
// between Unicode scalars", "Text-run boundaries must be strictly increasing", "Object does not contain
// editable properties", and those of compact_id_for and patch_properties. `styles_written`, when given,
// receives the style of every run written, in order.
Result<EditableObject> slice_text_object(const StoredObject& stored, const DocumentObject& decoded, std::uint32_t start,
                                         std::uint32_t end, const ExGuid& fallback,
                                         std::vector<ExGuid>* styles_written = nullptr);

// Splits the paragraph of `request.text` at `request.at`: the old paragraph keeps the text before the cut,
// the new paragraph `paragraph` with the new rich text `right` takes the rest and follows it in its
// container, with copies of its list nodes under the identities of `lists`. The failures are listed in
// paragraph.cpp.
Result<ObjectChanges> split_paragraph(const SplitRequest& request, const WorkingRevision& working, const ExGuid& paragraph,
                                      const ExGuid& right, std::span<const ExGuid> lists);

// --- Joining ---

struct JoinRequest {
  std::string author;
  ExGuid left;
  ExGuid right;
};

// "Choose two distinct text objects and an author name without NUL".
Result<JoinRequest> prepare_join(const ExGuid& left, const ExGuid& right, std::string_view author);

// Appends the text of `right` to `left` and unlinks the right paragraph, whose indented children go to
// the child of the container that holds the left paragraph. The failures are listed in paragraph.cpp.
Result<ObjectChanges> join_paragraphs(const JoinRequest& request, const WorkingRevision& working);

}  // namespace onestore
