// A notebook's own changes in the undo history: a section renamed, a section moved into another group
// (the recycle bin among them), a group's entries put in another order, a new section. Each is recorded
// from the request that makes the change, against the notebook's tree as the library read it before (a
// new section against the tree after, since only then has it a key); carrying one back is another such
// request, with the inverse to record.
//
// What stays true:
// - Entries name sections and groups by key, so a step still finds a section that moved or was renamed
//   since; a step whose section or group is gone, or whose name changed since, is none.
// - A group's order is its sections' keys, then its groups', as the tree lists them.
// - Undoing a new section moves it into the recycle bin, never removes its file: whatever was written in
//   it since stays there. The bin is made with the section, so the entry has a group to name.
// - A notebook keeps one section outside the recycle bin: deleting the last is refused before anything
//   changes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "quillmere/app/services/undo/history.hpp"
#include "quillmere/library/library.hpp"

namespace quillmere {

namespace section_file_step {
// The section at `path` given the name `name` (without ".one").
struct Rename {
  std::string path;
  std::string name;
  friend bool operator==(const Rename&, const Rename&) = default;
};
// The section at `path` moved into the group at `group` ("" for the notebook's top level).
struct Move {
  std::string path;
  std::string group;
  friend bool operator==(const Move&, const Move&) = default;
};
// The group's entries in the order of `paths`.
struct Reorder {
  std::string group;
  std::vector<std::string> paths;
  friend bool operator==(const Reorder&, const Reorder&) = default;
};
// A new section in the group at `group` ("" for the top level) holding `first_page`, named `name`; an
// empty name is kNewSectionName, a space and the first number from 1 up that no section or group in
// that group has, in any ASCII case (free_entry_name).
struct NewSection {
  std::string group;
  std::string name;
  onestore::PageCreation first_page;
};
// A new section group in the group at `parent`, named `name`; an empty name is kNewGroupName when that
// is free there, else that name, a space and the first free number from 2 up.
struct NewGroup {
  std::string parent;
  std::string name;
  friend bool operator==(const NewGroup&, const NewGroup&) = default;
};
// The section at `path` deleted into the recycle bin.
struct Delete {
  std::string path;
  friend bool operator==(const Delete&, const Delete&) = default;
};
// The recycle bin's sections and deleted pages gone for good; its groups stay. Not undoable.
struct EmptyRecycleBin {
  friend bool operator==(const EmptyRecycleBin&, const EmptyRecycleBin&) = default;
};
// The section at `path` given the colour `colour` (0x00BBGGRR) in its own file; none takes it away. Not
// undoable.
struct Colour {
  std::string path;
  std::optional<std::uint32_t> colour;
  friend bool operator==(const Colour&, const Colour&) = default;
};
}  // namespace section_file_step
using SectionFileStep = std::variant<section_file_step::Rename, section_file_step::Move, section_file_step::Reorder,
                                     section_file_step::NewSection, section_file_step::NewGroup,
                                     section_file_step::Delete, section_file_step::EmptyRecycleBin,
                                     section_file_step::Colour>;
using SectionFileRequest = std::vector<SectionFileStep>;

inline constexpr std::string_view kNewSectionName = "New Section";
inline constexpr std::string_view kNewGroupName = "New Section Group";

// Where a step left a section: `from` empty for a section it made; `to` inside the recycle bin for one it
// deleted there (the bin's own folder name alone when the name it took is not known); `to` empty for one
// the emptied bin held, which is gone or holds nothing more to show.
struct PathChange {
  std::string from;
  std::string to;
  friend bool operator==(const PathChange&, const PathChange&) = default;
};

// Lookups in the library's tree, breadth first, the recycle bin included.
[[nodiscard]] std::optional<LibraryKey> section_key_by_path(const LibraryGroup& root, std::string_view path);
struct FoundSection {
  const LibrarySection* section = nullptr;
  const LibraryGroup* group = nullptr;  // the group that holds it
};
[[nodiscard]] std::optional<FoundSection> find_section_by_key(const LibraryGroup& root, const LibraryKey& key);

// The entry that undoes `step`, for a notebook library; none for other libraries, for a step whose
// section or group the tree does not hold, and for a new section (new_section_history_entry).
[[nodiscard]] std::optional<history_entry::Structural> notebook_history_entry(const Library& library,
                                                                              const SectionFileStep& step);
// The entry that undoes making the section at `path`, read from the tree after it was made: the section
// leaves for the recycle bin. None when the tree lists no such section or no bin.
[[nodiscard]] std::optional<history_entry::Structural> new_section_history_entry(const Library& after,
                                                                                 std::string_view path);
// The request that carries a notebook-level op out, and its inverse; none when there is nothing to do.
[[nodiscard]] std::optional<std::pair<SectionFileRequest, UndoOp>> notebook_undo_step(const Library& library,
                                                                                      const UndoOp& op);
// What a history job reaches of a notebook library: its other sections by key, opened through the
// library, and its recycle bin. Nothing for another kind of library.
[[nodiscard]] NotebookReach library_reach(std::shared_ptr<const Library> library);

// The steps run in order on the library's notebook; the first failure ends them. What they did to
// section paths, in order.
[[nodiscard]] std::expected<std::vector<PathChange>, std::string> run_section_file_request(
    const Library& library, const SectionFileRequest& request);

}  // namespace quillmere
