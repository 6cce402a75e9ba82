// Inserting one new paragraph of the page model into a stored page: into an outline, a paragraph, an
// outline group or a table cell (before a named child or after the last one), or as the first paragraph
// of a new outline placed on the page.
//
// Two stages. The shell: the objects every paragraph has, all new and sharing one global ID table that
// holds, each once and in this order, the request's GUID G, the inserted identity's, the paragraph's and
// the text's; references between them are CompactIDs of that table.
//   outline element  the paragraph's id, JCID 0x0006000D: 0x14001D7A edit time, 0x14001D09 the request's
//                    time, 0x0C001C03 = 1, 0x24001C1F -> the text, 0x20001D78 and 0x20001D79 -> {G, 4}
//   rich text        JCID 0x0006000E: 0x14001D7A, 0x1C001C22 the text (UTF-16LE, one zero unit),
//                    0x24001E13 -> {G, 5} (one run, no run ends), 0x10001CFE = 0x0409 (two bytes)
//   author           {G, 4}, JCID 0x00120001: the author's initials and name
//   default style    {G, 5}, JCID 0x0012004D: language 1033, font Calibri, 11 points
//   outline          a new outline's id, JCID 0x0006000C (new-outline mode only): 0x14001D7A, 0x24001C20 ->
//                    the paragraph, 0x0C001C03 = 1, 0x1C001C12 indents 18, 0, 27, 27 points (a
//                    count byte, three zero bytes, each / 36 as a float), 0x14001C14
//                    and 0x14001C15 the position / 36, 0x14001C1B = 13.0, 0x14001C1C = 0.6
// The parent gains the inserted identity in its child list (0x24001C20) and, outside new-outline mode,
// 0x0C001C03 = 1 when it has no level; it and everything above it get the edit time; the cached titles
// follow (edit/title.hpp). The shell is applied in one batch. Then the content: the paragraph's own text
// formatting, written through the character-formatting command, each range in its own batch.
//
// Every refusal of the content that needs no stored object is checked before the shell reaches the working
// revision, so such a paragraph leaves the page as it was. The content writers (tables, pictures, attached
// files, ink, equations) then apply their own changes; a failure of theirs leaves the shell, which the
// edit applier takes back with the rest of the edit.
#pragma once

#include <optional>

#include "onestore/op/apply.hpp"
#include "onestore/op/paragraph_record.hpp"
#include "onestore/page/page.hpp"
#include "onestore/support/identity.hpp"

namespace onestore {

// The identity and position (points) of a new outline on the page.
struct NewOutline {
  ExGuid id;
  float x = 0;
  float y = 0;
  friend bool operator==(const NewOutline&, const NewOutline&) = default;
};

inline constexpr const char* kUnsupportedInsert = "Unsupported content cannot be inserted";
inline constexpr const char* kPicturePosition = "A paragraph picture has no position of its own";
inline constexpr const char* kCellNeedsParagraph = "A new table cell needs a paragraph";
inline constexpr const char* kTableColumnWidth = "Table columns are at least 36 points wide";

// The refusals of a paragraph's content, checked before anything is written: unsupported content, a
// picture with a position of its own, a table of the wrong shape (check_table, table.hpp: nested tables
// too) or with a cell without paragraphs. Cells are checked row by row.
OpResult check_insertable_content(const PageParagraph& paragraph);

// Inserts `paragraph` under `parent` at `anchor`, or, with `new_outline`, as the first paragraph of that
// outline placed on the page (`parent` and `anchor` are then not used). Failures, besides those of
// check_insertable_content (refusals): "Insertion requires a single active page", "Select an active page
// for the new outline", "Select an outline, paragraph, outline group or table cell", "The insertion anchor
// is no longer a direct child", "Title containers do not accept ordinary paragraphs", "The parent has an
// invalid child list", and those of random_guid, new_paragraph_record, working_revision,
// editable_page_of, edit_time_now, the property editing, refresh_cached_title, apply_object_changes and
// format_text, as bare store failures. Without `refresh_title` the page's cached title is left for the
// caller to refresh once (refresh_title_after_insertion) after the last of several insertions: each
// refresh reads the whole page again, which made a paste of many paragraphs cost the square of their
// number.
OpResult insert_at_anchor(const PageOpContext& context, const ExGuid& parent, const InsertAnchor& anchor,
                          const PageParagraph& paragraph, const std::optional<NewOutline>& new_outline,
                          bool refresh_title = true);
// The page's cached titles refreshed (refresh_cached_title) as insertions left the page; nothing written
// when they stay as they are. Failures: "Insertion requires a single active page", and those of
// working_revision, refresh_cached_title and apply_object_changes, as bare store failures.
OpResult refresh_title_after_insertion(const PageOpContext& context);

}  // namespace onestore
