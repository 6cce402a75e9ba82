// The files a notebook package holds, gathered from the library's tree: every section group's table of
// contents and every packaged section file, each under its path inside the notebook.
//
// What goes in, depth first from the root: a group's table of contents, then its sections in the
// group's order, then its child groups in order. A group without a table of contents is left out with
// everything below it, and so is every group named "OneNote_RecycleBin"; a section whose package mark is
// 1 (a copy of another section) is left out. The open section, when one is given, is taken from its
// owner thread, so edits not yet written to its file go in; when the owner cannot answer, its file is
// read like any other.
//
// What stays true:
// - Every name is checked before a byte is read: a tree whose names leave the notebook's folder (an
//   empty, "." or ".." component, a ":" or a U+0000) or name one file twice is refused with the package
//   reader's own failure, since the package would be refused when read back.
// - Files are read through the notebook's storage, which resolves each path below the notebook's
//   canonical folder: a file that became a link out of the folder after the tree was read is refused
//   there (PermissionDenied). Links found when the folder is read are no sections or groups at all.
// - The first failure ends the collection; no partial list is answered.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "notebook/notebook.hpp"
#include "quillmere/library/library.hpp"

namespace quillmere {

// The window's open section: its path in the notebook and its opened handle.
struct OpenPackageSection {
  std::string_view path;
  const notebook::Section& section;
};

// The package's files in package order, read from `notebook` along the tree `root`.
[[nodiscard]] notebook::NotebookResult<std::vector<notebook::PackageEntry>> collect_package_files(
    notebook::Notebook& notebook, const LibraryGroup& root, std::optional<OpenPackageSection> open = std::nullopt);

// The same over a library's notebook content, its storage driven under the content's lock.
[[nodiscard]] notebook::NotebookResult<std::vector<notebook::PackageEntry>> collect_package_files(
    library_content::Notebook& content, std::optional<OpenPackageSection> open = std::nullopt);

// The open section's current file image from its owner thread (its file with every queued edit); none
// when the owner has none to give or fails to answer.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> open_section_image(const notebook::Section& section);

}  // namespace quillmere
