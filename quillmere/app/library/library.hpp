// The open notebook as the window body sees it: where it is, what kind of thing was opened, its sections
// in the notebook's order with their names and colours, which of them is shown and which is about to
// be. A section file opened on its own is a library of one section.
//
// The actions the body queues against it (open a section, put the sections in a new order, add one,
// rename one, delete one into the recycle bin)
// run after the frame has been presented, like every other action record.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "notebook/notebook.hpp"
#include "quillmere/library/library.hpp"

namespace quillmere {

enum class ShownLibraryKind : std::uint8_t { NotebookFolder, LooseSection };

struct ShownSection {
  std::string path;      // as the notebook names it: relative to its folder; the file for a loose section
  std::string name;      // the name its tab shows (section_display_name)
  std::optional<std::uint32_t> color;  // 0xRRGGBB
  bool password_protected = false;  // the notebook lists it as protected by a password
  friend bool operator==(const ShownSection&, const ShownSection&) = default;
};

// A protected section whose password was given: its open handle and the instant it was opened or last
// worked in. While its entry is in the table the section is unlocked; taking the entry out locks it.
struct OpenSectionEntry {
  std::string path;  // relative to the notebook
  std::shared_ptr<notebook::Section> handle;
  std::chrono::steady_clock::time_point used;
  // The pages the window showed of it when it last left it unlocked: their kept editors go when it locks.
  std::vector<onestore::ExGuid> pages;
  // 0xRRGGBB, as its file keeps it under the password: a locked section is listed without one, so its tab
  // and its sidebar row take this while it is unlocked.
  std::optional<std::uint32_t> color = std::nullopt;
};
// The notebook's unlocked protected sections, guarded by its own mutex: the idle lock and the password
// jobs reach it from more than one place in a frame.
struct OpenSectionTable {
  std::mutex mutex;
  std::vector<OpenSectionEntry> entries;
};

struct ShownLibrary {
  std::string path;  // the notebook folder, or the section file
  ShownLibraryKind kind = ShownLibraryKind::NotebookFolder;
  std::vector<ShownSection> sections;  // in the notebook's section order
  std::size_t current = 0;
  std::optional<std::size_t> pending;  // a section switch asked for and not yet shown
  // Shared by the library's copies, so an unlocked section stays unlocked in each of them.
  std::shared_ptr<OpenSectionTable> open = std::make_shared<OpenSectionTable>();
  // The listing only: two libraries of the same sections are equal whatever is unlocked in them.
  friend bool operator==(const ShownLibrary& a, const ShownLibrary& b) {
    return a.path == b.path && a.kind == b.kind && a.sections == b.sections && a.current == b.current &&
           a.pending == b.pending;
  }
};

// The notebook folder's sections, a group's sections before its groups' (as the notebook lists them).
[[nodiscard]] std::expected<ShownLibrary, std::string> read_notebook_library(const std::string& folder,
                                                                        const std::filesystem::path& cache_dir);
// A section file shown on its own.
ShownLibrary loose_section_library(const std::string& file);
// The body's listing of an open notebook: each group's sections before its groups' sections, depth
// first; a single-section library lists its file. `path` is what the window names the notebook by.
ShownLibrary shown_library_of(const Library& library, std::string path);

// The section a tab stands for: the pending one when it is in range, else the current one.
std::size_t shown_section_index(const ShownLibrary& library);
// The index of the section at `path` (relative for a notebook), if it is listed.
std::optional<std::size_t> section_index(const ShownLibrary& library, std::string_view path);
// The folder part of a section path ("" for a section directly in the notebook).
std::string parent_path(std::string_view path);
// A stored colour (0x00BBGGRR, the order the files keep) as 0xRRGGBB.
std::uint32_t stored_color_to_rgb(std::uint32_t stored);

// The section "Back to the Notebook" leads to from the recycle bin: the first one outside it.
std::optional<std::size_t> first_section_outside_recycle_bin(const ShownLibrary& library);
// The sections the tab row shows, as indices into `sections` in their order: those outside the
// recycle bin, or the bin's while the section at `shown` is in it, so that the one shown keeps its tab.
std::vector<std::size_t> tab_row_sections(const ShownLibrary& library, std::size_t shown);
// The same for the section the tabs stand for: what the window's other section lists offer (the palette,
// the conflict page's copy menu).
std::vector<std::size_t> shown_side_sections(const ShownLibrary& library);
// The section at `from` given the path a rename gave it (and the name that goes with it); false when
// no section is at `from`.
bool rename_library_section(ShownLibrary& library, std::string_view from, std::string_view to);

// Moves the section at `from` to `to` and keeps `current` on the section that was current before;
// false when nothing moves (the same index, or one out of range).
bool move_section(ShownLibrary& library, std::size_t from, std::size_t to);

// What the body asks of the library, run after the frame.
namespace library_action {
struct OpenSection {
  std::string notebook;  // the folder; the file itself for a loose section
  std::string section;   // relative to the folder
  // The page to show once the section arrives (a link's, a search result's, a place's); none: the page
  // last shown there. A page the section does not list gives way to its first.
  std::optional<onestore::ExGuid> page = std::nullopt;
  friend bool operator==(const OpenSection&, const OpenSection&) = default;
};
struct ReorderSections {
  std::string notebook;
  std::string group;  // the folder that holds the sections, relative to the notebook
  std::vector<std::string> paths;  // every section, in its new order
  friend bool operator==(const ReorderSections&, const ReorderSections&) = default;
};
struct RenameSection {
  std::string notebook;
  std::string section;  // relative to the folder
  std::string name;     // without ".one"
  friend bool operator==(const RenameSection&, const RenameSection&) = default;
};
struct NewSection {
  std::string notebook;
  std::string name;   // empty: the next free default name
  std::string group;  // the group it goes into, "" for the notebook's top level
  friend bool operator==(const NewSection&, const NewSection&) = default;
};
struct NewSectionGroup {
  std::string notebook;
  std::string name;   // empty: the next free default name
  std::string group;  // the group it goes into, "" for the notebook's top level
  friend bool operator==(const NewSectionGroup&, const NewSectionGroup&) = default;
};
// The section (or a group) moved into another group ("" for the notebook's top level), before the section
// at `anchor` there (none: at the group's end).
struct MoveSection {
  std::string notebook;
  std::string section;  // relative to the folder
  std::string group;
  std::optional<std::string> anchor;
  friend bool operator==(const MoveSection&, const MoveSection&) = default;
};
// The section, or a group with what it holds, moved into the notebook's recycle bin.
struct DeleteSection {
  std::string notebook;
  std::string section;  // relative to the folder
  friend bool operator==(const DeleteSection&, const DeleteSection&) = default;
};
// The notebook's recycle bin emptied, once the user confirmed it.
struct EmptyRecycleBin {
  std::string notebook;
  friend bool operator==(const EmptyRecycleBin&, const EmptyRecycleBin&) = default;
};
// The colour the section's file records for itself (0x00BBGGRR); none takes it away.
struct SetSectionColour {
  std::string notebook;
  std::string section;  // relative to the folder
  std::optional<std::uint32_t> colour;
  friend bool operator==(const SetSectionColour&, const SetSectionColour&) = default;
};
}  // namespace library_action
using LibraryAction = std::variant<library_action::OpenSection, library_action::ReorderSections,
                                   library_action::RenameSection, library_action::NewSection,
                                   library_action::NewSectionGroup, library_action::DeleteSection,
                                   library_action::EmptyRecycleBin, library_action::SetSectionColour,
                                   library_action::MoveSection>;

}  // namespace quillmere

// Last: the section path queries take the records above.
#include "quillmere/app/state/library_paths.hpp"
