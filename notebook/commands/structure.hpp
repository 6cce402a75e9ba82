// The notebook commands that change its structure rather than a page: moving a section or a section group
// into another group, making a group, setting, changing or removing a section's password, reordering a
// group's entries and colouring the notebook; and finding the section and page a notebook link names.
//
// Each command works on the files through the notebook's storage in one order: the file itself, its
// header stamp, the tables of contents that list it, then refresh_notebook. It stops at the first failure
// and undoes nothing (only a password change's temporary file is taken away again when it cannot be put
// in place); the next refresh brings the tree in line with whatever the files then are.
//
// What stays true:
// - A table of contents lists an entry under the entry file's guidFile.
// - A file moved or made in a group's folder records that folder's table of contents as its ancestor and
//   the CRC of its own name (a section's file name, a group's folder name for the group's table of
//   contents); a copy of another section is moved as it is.
// - A password change never runs while the section's cache holds unpublished edits, so it never races the
//   section's synchronization for the file; the rewritten file replaces the old one only when the old one
//   is still the file that was read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "notebook/commands/notebook.hpp"
#include "notebook/errors/notebook_error.hpp"
#include "onestore/protected/protection.hpp"
#include "onestore/support/identity.hpp"

namespace notebook {

// The temporary file a password change writes beside the section: ".", the file name and ".quillmere".
std::string password_change_temp_path(std::string_view section_path);

// Moves the section or group at `path` into the group at `destination`. Io NotFound: no such entry or
// group. Io InvalidInput: the entry is in that group already, it is the recycle bin, a group would move
// into itself or one of its own groups, or the destination holds that name already.
NotebookResult<void> move_entry(Notebook& notebook, std::string_view path, std::string_view destination);

// A new group `name` in the group at `parent`, with an empty table of contents, listed in the parent's;
// its path. Io InvalidInput (nothing made): a name is_valid_entry_name refuses.
NotebookResult<std::string> create_section_group(Notebook& notebook, std::string_view parent, std::string_view name);

// Writes the section anew under a new password, or in the clear without one, reading it with the section's
// current protection (none for a clear section); the new protection. The old cache is removed and the
// table of contents lists the new file. Io WouldBlock "Edits to the section wait to be published" when
// its cache holds queued edits (the file untouched); Protected when the protection cannot be made or the
// section not rewritten (the current protection is not the file's).
NotebookResult<std::optional<onestore::SectionProtection>> set_section_password(
    Notebook& notebook, std::string_view path, std::optional<std::string_view> password,
    const std::optional<onestore::SectionProtection>& current);

// Puts the group's entries in the order of `paths` (entries not named keep their order after them). Io
// InvalidInput: a path that does not lie directly in the group.
NotebookResult<void> reorder_group(Notebook& notebook, std::string_view group, std::span<const std::string> paths);

// The colour the root table of contents records for the notebook.
NotebookResult<void> set_notebook_color(Notebook& notebook, std::uint32_t color);

// Where a notebook link leads: the section's path and, for a link to a page, the page's object space.
struct NotebookLinkTarget {
  std::string section;
  std::optional<onestore::ExGuid> page;
  friend bool operator==(const NotebookLinkTarget&, const NotebookLinkTarget&) = default;
};
// The section (and page) of this notebook that the link names; none for text that is no notebook link or
// names nothing here. A page is looked for in the linked section first, then in every other section in
// tree order; a section that cannot be read on the way ends the search with its failure.
NotebookResult<std::optional<NotebookLinkTarget>> resolve_notebook_link(Notebook& notebook, std::string_view link);

}  // namespace notebook
