// The files of new page content and the linking of a new content object into its parent.
//
// A page object holding a file (a picture's payload or shown raster, an attached file or its preview
// icon) refers to a container of the page space: a file-data object (its declaration laid out in
// read/references.hpp) whose reference text names a file data object of the section,
//   "<ifndf>{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"  the GUID braced, upper-case, its first three groups
//                                                    read little-endian, as guid_text writes it
// and whose extension is the file's (".png"). The bytes travel beside the objects as a FilePayload that
// shares the page model's buffer: the section keeps a share of it instead of a copy, and the next commit
// writes the bytes once, as one FileDataStoreObject, its image viewing the same buffer. Nothing on the
// way copies them again.
//
// A new content object lands in a new paragraph as its only content (0x24001C1F) or at the end of the
// page's child list (0x24001C20); either parent gets the edit time.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "onestore/op/apply.hpp"
#include "onestore/op/properties.hpp"
#include "onestore/page/page.hpp"
#include "onestore/section/section.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/write/write.hpp"

namespace onestore {

// A file of new content: the identity its container takes (a fresh GUID, n = 1) and the payload, under a
// second fresh GUID, with the bytes shared.
struct NewFile {
  ExGuid container;
  FilePayload payload;
};

// Whether the file's bytes begin with `signature` (a format's leading bytes, read/schema.hpp).
bool file_begins_with(ByteView bytes, std::string_view signature);

// Draws both GUIDs of a new file, the container's first. "System random source failed".
Result<NewFile> new_file(const SharedBytes& bytes);

// "<ifndf>" and the GUID braced in upper case (the first three groups little-endian).
std::string internal_file_data_reference(const Guid& guid);

// Records the container of `file` (file-data JCID `jcid`, the file's `extension`) in `changes`, then
// enters it in `holder`'s table and sets `pid` of `holder` to its CompactID. The failures of
// file_data_reference_property ("File-data references and extensions are nonempty and contain no NUL"),
// compact_id_for and patch_properties.
Result<void> add_file_container(const NewFile& file, std::string_view extension, std::uint32_t jcid,
                                EditableObject& holder, std::uint32_t pid, ObjectChanges& changes);

// Applies `changes` with the new files to the page's working revision in one batch; a failure is bare.
OpResult apply_changes_with_files(const PageOpContext& context, std::span<const FilePayload> files,
                                  ObjectChanges changes);

// Links the new object `object` into its parent in `changes`: with `container`, as that object's only
// content; without, after the last child of the revision's one page. The parent is taken from `changes`
// when it is there already, else copied from the revision, and gets `time32` as its last-modified time.
// Failures at 0: "Page content is unavailable" (a parent the revision lacks), "Object does not contain
// editable properties", "Choose an object space containing one active page", "The page has an invalid
// child list", and those of the property editing.
Result<void> attach_new_object(const WorkingRevision& working, ObjectChanges& changes, const ExGuid& object,
                               const std::optional<ExGuid>& container, std::uint32_t time32);

}  // namespace onestore
