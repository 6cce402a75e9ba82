// A notebook's own changes in the undo history: a section renamed, a section moved into another group
// (the recycle bin among them), a group's entries put in another order. Each is recorded from the
// request that makes the change, against the notebook's tree as the library read it before; carrying one
// back is another such request, with the inverse to record.
//
// What stays true:
// - Entries name sections and groups by key, so a step still finds a section that moved or was renamed
//   since; a step whose section or group is gone, or whose name changed since, is none.
// - A group's order is its sections' keys, then its groups', as the tree lists them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "quillmere/app/undo/history.hpp"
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
}  // namespace section_file_step
using SectionFileStep = std::variant<section_file_step::Rename, section_file_step::Move, section_file_step::Reorder>;
using SectionFileRequest = std::vector<SectionFileStep>;

// Lookups in the library's tree, breadth first, the recycle bin included.
[[nodiscard]] std::optional<LibraryKey> section_key_by_path(const LibraryGroup& root, std::string_view path);
struct FoundSection {
  const LibrarySection* section = nullptr;
  const LibraryGroup* group = nullptr;  // the group that holds it
};
[[nodiscard]] std::optional<FoundSection> find_section_by_key(const LibraryGroup& root, const LibraryKey& key);

// The entry that undoes `step`, for a notebook library; none for other libraries and for a step whose
// section or group the tree does not hold.
[[nodiscard]] std::optional<history_entry::Structural> notebook_history_entry(const Library& library,
                                                                              const SectionFileStep& step);
// The request that carries a notebook-level op out, and its inverse; none when there is nothing to do.
[[nodiscard]] std::optional<std::pair<SectionFileRequest, UndoOp>> notebook_undo_step(const Library& library,
                                                                                      const UndoOp& op);
// What a history job reaches of a notebook library: its other sections by key, opened through the
// library, and its recycle bin. Nothing for another kind of library.
[[nodiscard]] NotebookReach library_reach(std::shared_ptr<const Library> library);

// The steps run in order on the library's notebook; the first failure ends them.
[[nodiscard]] std::expected<void, std::string> run_section_file_request(const Library& library,
                                                                        const SectionFileRequest& request);

}  // namespace quillmere
