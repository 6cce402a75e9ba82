// Outline geometry and expansion state on a stored page: moving a page-level outline, file or ink drawing,
// setting an outline's width, and storing whether a paragraph is shown collapsed.
//
// Lengths are stored in half inches (points / 36) as 32-bit floats:
//   Position   0x14001C14 x / 36, 0x14001C15 y / 36; on the page, when it has no margin origin
//              (0x14001D0F), 0x14001D0F = 1.0 and 0x14001D10 = 0.4 are added
//   Width      0x14001C1B points / 36, 0x08001CBD the user-set Boolean; 0x14001CDB (reserved width) removed
//   Collapsed  0x0C001C11 one byte, 1 collapsed, 0 expanded
// An edit that changes the target writes the edit's last-modified time (0x14001D7A) on it and on every
// object above it; one that changes nothing returns no changes at all. Every failure is a store error at 0.
#pragma once

#include "onestore/edit/edit.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"

namespace onestore {

// Failures: "Outline width must be finite and at least 36 points", "Outline coordinates must be finite",
// "Outline editing requires a single active page", editable_page_of's, "Select a paragraph for its saved
// expansion state", "Select an ordinary outline directly on the page", "Select an ordinary outline, file or
// ink drawing directly on the page", "Outline ancestry contains a cycle", "Outline content must have one
// active parent", "Title or protected outline content cannot be changed here", edit_time_now's, those of
// the property operations and refresh_cached_title.
Result<ObjectChanges> edit_outline(const OutlineEdit& edit, const WorkingRevision& working, const ExGuid& target);

}  // namespace onestore
