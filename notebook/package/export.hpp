// What leaves a notebook as a file of its own: a package of the notebook (build_package), a copy of one
// section (copy_section_image) and a section holding one page (page_section_image). Each works in
// memory and hands back the finished bytes; the caller writes them where the user chose.
//
// What stays true: every file made here has guidAncestor and crcName cleared (bytes 128 to 147 of its
// header): a file that leaves the notebook names no table of contents; unpacking sets them again. A
// package built here reads back through read_package as the same names and bytes.
//
// Which folders and sections go into a package (depth first from the top folder: each folder's table of
// contents, its sections in listed order, then its groups; folders without a table of contents and the
// recycle bin left out with all below them) is the export job's walk over the open notebook; what it
// hands over is the list of entries in that order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/errors/notebook_error.hpp"
#include "notebook/package/package.hpp"
#include "onestore/page/page.hpp"

namespace notebook {

// The file name alone for the top folder (""), else the folder, "/" and the file name.
std::string package_entry_name(std::string_view folder, std::string_view file_name);

// The package image of `entries`, in their order: one MSZIP folder, each file dated now, named with "\"
// for "/" and marked UTF-8 when its name is not ASCII. The names must pass check_package_names (so the
// package reads back); an entry that is not a store is Document; the cabinet writer's limits are Io.
NotebookResult<std::vector<std::uint8_t>> build_package(std::vector<PackageEntry> entries);

// The same with the deflate level given (the benchmark compares it with plain deflate at that level).
NotebookResult<std::vector<std::uint8_t>> build_package(std::vector<PackageEntry> entries, int level);

// The section image with a new file identity and no ancestor; its pages are unchanged. Document: not a
// store, or "File generation counter is exhausted".
NotebookResult<std::vector<std::uint8_t>> copy_section_image(std::vector<std::uint8_t> image);

// A new section file named `file_name` holding a copy of `page` under `author`, coloured `color` (none:
// no colour). Document: the name is not a section file name, the import cannot be built, the commit
// fails; Rejected: the edit is refused.
NotebookResult<std::vector<std::uint8_t>> page_section_image(const onestore::Page& page, std::string_view file_name,
                                                             std::optional<std::uint32_t> color,
                                                             std::string_view author);

}  // namespace notebook
