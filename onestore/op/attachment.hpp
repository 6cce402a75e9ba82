// Attached files and recordings: added with their payloads and preview icons, and their names, source
// paths and icon sizes changed.
//
// A new attached file is two or three objects of the page space:
//   file node        the Attachment's id, JCID 0x00060035, its properties in this order (lengths in half
//                    inches, points / 36 as f32; texts UTF-16LE without terminator):
//                      0x14001D7A edit time; 0x140034CD, 0x140034CE the icon size (with `size`);
//                      0x14001C3B 1033 (u32); 0x10001CFE 1033 (u16); 0x1C001DCF 32 zero bytes;
//                      0x1C001D61 the u32s 16, 1, 0, 0, 0; 0x14001C84 = 9 directly on the page, or
//                      0x14001C3E = 1 and 0x14001C84 = 1 in a paragraph; 0x1C001C22 and 0x1C001D9C the
//                      file name; 0x1C001D9D the source path (when given); for a recording 0x1C001C97
//                      its GUID, 0x14001D24 its kind (1 audio, 2 video), 0x14001CFD its duration in ms
//                      (when known); the layout (picture_layout_properties against an empty layout);
//                      0x20001D9B -> the file container; 0x20001C3F -> the preview container (with
//                      `preview`). Its table: its own GUID, then each container's.
//   file container   a file-data object (payload.hpp), JCID 0x00080036, the extension of the name (from
//                    its last "." on; none for a name without one or whose only dot leads it, which the
//                    container refuses).
//   preview container  JCID 0x00080039, ".png": the icon shown for the file.
//
// A file name is one plain name: not empty, no "/", "\" or NUL, and not "." or "..", so that nothing that
// later saves the file under its name can be led outside the folder it saves into.
#pragma once

#include <optional>
#include <vector>

#include "onestore/op/apply.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/page/page.hpp"

namespace onestore {

inline constexpr const char* kAttachmentFilename = "An attachment needs a file name without path separators";

// Adds `attachment` as the only content of `container` (a new paragraph), or at the end of the page's objects.
// Refusals: "A new attachment needs its payload", "Set a file's tags with their own op". Store failures at
// 0: "An attachment needs a file name without path separators", "Audio and video files are recordings,
// and only they are", "An attachment preview is a PNG icon", "A file on the page has a position and a
// paragraph's file has none", "A recording needs an identity and is audio or video", "Attachment icon size
// must be positive", "File-data references and extensions are nonempty and contain no NUL" (a name without
// extension), those of picture_layout_properties and attach_new_object, and those of random_guid,
// working_revision, edit_time_now, the property encoding and apply_object_changes.
OpResult add_attachment(const PageOpContext& context, const Attachment& attachment,
                        const std::optional<ExGuid>& container);

// PageOp::Attachment: the stored file's name, source path and icon size (refused with "Select an
// attachment" on anything else), written by apply_attachment_op.
OpResult apply_attachment(const PageOpContext& context, const page_op::Attachment& op);

// Writes the changes from the stored file `old` to `now` (the same file) with the edit time: a new name
// (checked as a new file's; a file keeps its stored extension), source path and icon size. "A file keeps
// its recording" when the recording differs; the name checks; "Attachment icon size must be positive";
// the failures of the edit time and the property editing. All store failures.
OpResult apply_attachment_op(const PageOpContext& context, const Attachment& old, const Attachment& now);

// Appends 0x140034CD and 0x140034CE (width and height / 36, f32) when `size` is given: "Attachment icon
// size must be positive" at 0 unless both are finite and above zero.
Result<void> icon_size_properties(std::vector<PropertyUpdate>& values, const std::optional<Point>& size);

}  // namespace onestore
