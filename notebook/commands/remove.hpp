// Deleting a section or a section group of a notebook. Nothing is destroyed: section files move into the
// recycle bin (recycle.hpp) under a name free there and are listed in the bin's table of contents; a
// group's folders and tables of contents go once every section below it has moved out; last the item's
// entry leaves its parent's table of contents and the tree is refreshed.
//
// What stays true:
// - A section keeps its file name in the bin when the name is free there; otherwise it takes the first
//   free name made of the stem before its last dot, " (", a number counting from 2, ")", a dot and the
//   extension after that dot (empty when the name has no dot, the dot staying), always built from the
//   section's own name.
// - A section that moves in is listed in the bin (under its new name, with its old identity) before its
//   entry leaves the parent's table of contents, so for a moment both list it and it is never listed
//   nowhere. A copy of another section moves in unlisted and unstamped.
// - A group is deleted whole: every section of every level below it lands in the bin side by side, then
//   the tables of contents and folders go from the deepest up. An entry discovery passed over anywhere in
//   it stops the deletion before anything moves.
// - A failure ends the deletion where it happened: sections already moved stay in the bin, folders
//   already removed stay removed, and the parent lists the item until the very end.
#pragma once

#include <string>
#include <string_view>

#include "notebook/commands/notebook.hpp"
#include "notebook/errors/notebook_error.hpp"

namespace notebook {

// The first name the bin's folder does not hold for a section named `name`, by the rule above. After the
// last number: Io AlreadyExists.
NotebookResult<std::string> free_recycle_bin_name(Notebook& notebook, std::string_view name);

// The section at `path`, described by `entry`, moved into the bin (made whole first) under a free name;
// unless it is a copy, stamped with the bin as ancestor and its new name and, when its identity is known,
// listed in the bin under it. The tree is not refreshed.
NotebookResult<void> move_section_to_recycle_bin(Notebook& notebook, std::string_view path, const TocIdentity& entry);

// The section or group at `path` deleted into the bin, its entry removed from its parent's table of
// contents when that lists it (one another program put in the folder may be listed nowhere), the tree
// refreshed. The bin itself: Io InvalidInput, nothing changed. An unknown item: Io
// NotFound. A group holding an entry discovery passed over: Io PermissionDenied with that entry's reason.
NotebookResult<void> delete_notebook_item(Notebook& notebook, std::string_view path);

}  // namespace notebook
