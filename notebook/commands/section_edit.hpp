// One edit written straight into a section file, outside any cache: the notebook commands that change a
// section's pages or colour themselves (a new section's first page, the recycle bin's pages, a section's
// own colour) open the file's image, apply the operations as one edit at the next edit time, commit it and
// write the transaction through the notebook's storage.
//
// Failures: the image does not open or the commit fails, Document; the operations are refused, Rejected;
// the write fails, Remote. An edit that leaves nothing pending writes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "notebook/commands/notebook.hpp"
#include "notebook/errors/notebook_error.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/section/section.hpp"
#include "onestore/write/commit.hpp"

namespace notebook {

// The operations applied to an open section as one edit by `author`, and committed: the transaction, or
// none when nothing is pending.
NotebookResult<std::optional<onestore::Transaction>> edit_open_section_image(onestore::OpenSection& section,
                                                                              std::string_view author,
                                                                              std::vector<onestore::Op> ops);
// The same on a section image, which is not changed.
NotebookResult<std::optional<onestore::Transaction>> edit_section_image(std::vector<std::uint8_t> image,
                                                                         std::string_view author,
                                                                         std::vector<onestore::Op> ops);
// The edit on a section opened from the file at `path`, committed to that file.
NotebookResult<void> edit_open_section(Notebook& notebook, std::string_view path, onestore::OpenSection& section,
                                       std::string_view author, std::vector<onestore::Op> ops);
// The edit on the section file at `path`, whose bytes the caller read, committed to that file.
NotebookResult<void> edit_section_file(Notebook& notebook, std::string_view path, std::vector<std::uint8_t> bytes,
                                       std::string_view author, std::vector<onestore::Op> ops);

}  // namespace notebook
