// The page's cached titles after a structural edit. A page keeps its title twice besides the title text:
// the metadata object (role 2) holds it as 0x1C001CF3 for the page list, and the page holds a copy as
// 0x1C001D3C when the title is the first line of the page's content (two zero bytes otherwise). The
// commands that split, join, move or delete paragraphs or move outlines call refresh_cached_title with
// their changes, so that a page named after its content is renamed when that content moves.
//
// Which object is the title text, and the title an edit of one text gives, are the title editor's
// (section/titles.hpp: title_text_candidate, page_title_change, edit_title_in_view); the text
// replacement writes the copies itself (text.hpp).
#pragma once

#include "onestore/edit/edit.hpp"

namespace onestore {

// When the page's title text is missing or its first line is empty, the title is the first line of text
// on the page as `changes` leave it: written into the metadata object (its stored properties, patched)
// and into the page's entry of `changes`, which every structural command holds. A page with a written
// title is left alone. Failures at 0: "Title editing requires a single title text object", "Title
// editing requires a single active page", "Page title metadata is unavailable" (no role 2 root, or not
// page metadata), "Object does not contain editable properties", "Object is absent from the active
// revision" (the page has no entry in `changes`); and those of the decoder, reachable_objects_from and
// patch_properties. `changes` is extended only on success.
Result<void> refresh_cached_title(const WorkingRevision& revision, ObjectChanges& changes);

}  // namespace onestore
