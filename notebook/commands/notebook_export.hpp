// A whole notebook as a package: the walk that chooses what goes in, in the order the package lists it.
//
// What goes in, depth first from the notebook's folder: for each folder with a table of contents, that
// table of contents, then the folder's sections in listed order (a section discovery could not decode is
// left out), then its groups in listed order. A folder without a table of contents is left out with all
// below it, and so is the recycle bin. Nothing else of the folder goes in.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "notebook/commands/notebook.hpp"
#include "notebook/package/package.hpp"

namespace notebook {

// The current bytes of a section that is open for editing, when its owner thread gives them; none, and the
// file is read instead.
using OpenSectionBytes = std::function<std::optional<std::vector<std::uint8_t>>(std::string_view path)>;

// The package's entries, in package order; the first read that fails stops the walk.
NotebookResult<std::vector<PackageEntry>> notebook_package_entries(Notebook& notebook,
                                                                   const OpenSectionBytes& open_section = {});
// notebook_package_entries built into a package image.
NotebookResult<std::vector<std::uint8_t>> export_notebook_package(Notebook& notebook,
                                                                  const OpenSectionBytes& open_section = {});

}  // namespace notebook
