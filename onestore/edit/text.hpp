// Text replacement in stored rich text: a UTF-16 range of a rich-text object replaced by new text, its
// runs rebuilt, the text and the objects above it stamped, and the page's cached titles kept in step.
//
// Properties of the rich text read or written (read/schema.hpp names them):
//   0x1C001C22 text, UTF-16LE and one zero unit          rewritten, or added when the text no longer fits
//   0x1C003498 text, one byte per character              rewritten while it is the stored form and fits
//   0x1C001E12 run ends, u32 per run but the last        rewritten when present, never added
//   0x24001E13 run styles, one reference per run         the kept runs' entries, when present
//   0x14001D7A last-modified time                        the edit's Time32, added when the text has none
//   0x24003458 objects associated with runs              refuses the edit
//   0x40003499 preserved run data                        refuses an edit that drops a run
//   0x88001CDE read-only flag                            refuses an ordinary edit
#pragma once

#include <cstdint>
#include <string_view>

#include "onestore/edit/edit.hpp"

namespace onestore {

// Replaces the units `start` to `end` of `target`'s text by `text`. `title_field` is set only for a
// title's generated date or time, which skips the editable-page check and the read-only flag. An
// unchanged range gives no changes. Failures at 0: "Object is not reachable in the active revision",
// "Select a text range that does not end before it starts", "The text object is unavailable", "Select a
// rich-text object", "Generated title fields cannot be edited as ordinary text", "Select the title's
// date or time", "The edit range exceeds the text", "This text run contains a field or embedded data",
// "Object does not contain editable properties", "This text object is read-only or contains associated
// run data", "The edit range splits a surrogate pair or exceeds the text", "Replacement text exceeds the
// UTF-16 offset range", "Edited text exceeds the UTF-16 offset range", "Text edits cannot remove
// preserved run data", "Text-run boundaries must be strictly increasing", "Page title metadata is
// unavailable"; and those of editable_page_of, decode_rich_text, edit_time_now, the title editor and
// apply_object_edits.
Result<ObjectChanges> replace_stored_text(const WorkingRevision& revision, const ExGuid& target, std::uint32_t start,
                                          std::uint32_t end, std::string_view text, bool title_field);

// A title's generated date or time rewritten: its whole text replaced (as a date field), and the one
// paragraph holding it stamped with the edit time as its creation time 0x14001D09. Of the replacement's
// changes only those of the text, that paragraph and the paragraph's first referrer are kept. Failures
// at 0: "Select a date field belonging to one element" (no paragraph or several hold the text), "Object
// does not contain editable properties"; and those of resolve_text_selection, replace_stored_text,
// edit_time_now and patch_properties.
Result<ObjectChanges> set_title_date_text(const WorkingRevision& revision, const ExGuid& target, std::string_view text);

}  // namespace onestore
