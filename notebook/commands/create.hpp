// Creating notebooks and sections, renaming sections and groups, and the colour a section file records
// for itself. These write the notebook's files directly through its storage, never through a section's
// cache, and refresh the notebook last so that its tree shows what they did.
//
// What stays true:
// - A name given by the caller is refused (Io InvalidInput) before anything is touched when it is no
//   valid table-of-contents entry name (empty, ".", "..", or holding "/", "\" or NUL): such a name would
//   file a section in another folder or put an entry into a table of contents that discovery refuses,
//   and the notebook would no longer open.
// - A new section is written whole, first page included, as a new file, and records its folder's table
//   of contents as its ancestor before that table lists it.
// - A rename never replaces anything: a target that exists is AlreadyExists and nothing changes.
// - A failure ends a command at its step; the steps already done stay done (there is no rollback), and
//   the next refresh brings the tree in line with the files.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/commands/notebook.hpp"
#include "notebook/commands/section_edit.hpp"
#include "notebook/errors/notebook_error.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/section/pages/placement.hpp"
#include "onestore/write/commit.hpp"

namespace notebook {

// The colours new sections take in turn: a group's next section takes the one at the number of sections
// the group holds, modulo 16. The twelfth repeats the first.
inline constexpr std::array<std::uint32_t, 16> kSectionPalette{
    0xE4A88A, 0x78B0F6, 0xBBA4D5, 0xD2BB9B, 0xB79CAB, 0x99D1E8, 0x6FF9F5, 0x92E7AD,
    0xCABC4D, 0x7575BA, 0xAA9595, 0xE4A88A, 0x69D8FF, 0x97C9B7, 0x9795EE, 0xDE9EB4,
};
inline constexpr std::uint32_t palette_color(std::size_t sections) { return kSectionPalette[sections % 16]; }

inline constexpr std::string_view kSectionExtension = ".one";
inline constexpr const char* kBinKeepsItsName = "The recycle bin cannot be renamed";
inline constexpr const char* kBinNameTaken = "That name belongs to the recycle bin";
// The section a new notebook starts with.
inline constexpr std::string_view kFirstSectionName = "New Section 1";

// A new section `name` + ".one" in the group at `group` ("" for the root) holding the first page, by the
// page's author; the group's table of contents is made when it has none. Its path. A section of that
// file name already there: AlreadyExists, nothing written to it.
NotebookResult<std::string> create_section(Notebook& notebook, std::string_view group, std::string_view name,
                                           const onestore::PageCreation& first_page);

// The section or group at `path` renamed to `name` (for a section without ".one"), its header (a group's:
// its own table of contents') stamped with its folder's table of contents, and its entry there renamed
// when that table lists it; its new path. A copy of another section is renamed without a stamp. A name
// that is taken, or the item's own: AlreadyExists. The recycle bin at the root is not renamed, nor is a
// group there given its name: InvalidInput.
NotebookResult<std::string> rename_notebook_item(Notebook& notebook, std::string_view path, std::string_view name);

// The colour the section file records for itself; none clears it. A colour it already has writes nothing.
NotebookResult<void> set_section_file_color(Notebook& notebook, std::string_view path,
                                            std::optional<std::uint32_t> color);

// A new notebook in a new folder `folder` (its parent must exist): the folder made, opened, its root table
// of contents made with the notebook colour, and the section "New Section 1" holding the first page.
NotebookResult<Notebook> create_notebook(std::string_view folder, std::string_view cache_root, std::uint32_t color,
                                         const onestore::PageCreation& first_page);

}  // namespace notebook
