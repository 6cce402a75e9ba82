// A small notebook as package entries: a top table of contents listing two sections, a group and an
// entry of a section the package does not hold, the two sections, and the group's table of contents
// listing its one section. Every table of contents lists its children by their files' identities.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notebook/package/package.hpp"
#include "onestore/read/header.hpp"
#include "onestore/section/toc.hpp"
#include "onestore/write/commit.hpp"
#include "onestore/write/create.hpp"

namespace notebook::testing {

inline onestore::Guid file_identity(std::span<const std::uint8_t> image) {
  auto header = onestore::parse_store_header(image);
  if (!header) {
    ADD_FAILURE() << header.error();
    return {};
  }
  return header->guidFile;
}

inline std::vector<std::uint8_t> section_or_fail(const std::string& name) {
  auto image = onestore::create_section_image(name, std::nullopt);
  if (!image) ADD_FAILURE() << image.error();
  return image ? std::move(*image) : std::vector<std::uint8_t>{};
}

// A table of contents listing `sections` and then `groups` (name and identity).
inline std::vector<std::uint8_t> toc_or_fail(const std::vector<onestore::NewTocEntry>& sections,
                                             const std::vector<onestore::NewTocEntry>& groups) {
  auto image = onestore::create_toc_image("Open Notebook.onetoc2", sections);
  if (!image) {
    ADD_FAILURE() << image.error();
    return {};
  }
  std::vector<onestore::TocEdit> edits;
  for (const auto& group : groups) edits.push_back(onestore::toc_edit::AddEntry{group.name, group.identity, true});
  if (edits.empty()) return std::move(*image);
  auto transaction = onestore::edit_toc(*image, edits);
  if (!transaction || !*transaction) {
    ADD_FAILURE() << "edit_toc";
    return {};
  }
  if (auto applied = onestore::apply_transaction(**transaction, *image); !applied) ADD_FAILURE() << applied.error();
  return std::move(*image);
}

struct SampleNotebook {
  std::vector<PackageEntry> entries;
  onestore::Guid stray;  // listed by the top table of contents, held by no file
};

inline SampleNotebook sample_notebook() {
  SampleNotebook notebook;
  auto a = section_or_fail("A.one");
  auto b = section_or_fail("B.one");
  auto c = section_or_fail("C.one");
  auto group_toc = toc_or_fail({{"C.one", file_identity(c)}}, {});
  auto stray = onestore::random_guid();
  if (!stray) ADD_FAILURE() << stray.error();
  notebook.stray = stray ? *stray : onestore::Guid{};
  auto top = toc_or_fail({{"A.one", file_identity(a)}, {"Gone.one", notebook.stray}, {"B.one", file_identity(b)}},
                         {{"Group", file_identity(group_toc)}});
  notebook.entries = {{"Open Notebook.onetoc2", std::move(top)},
                      {"A.one", std::move(a)},
                      {"B.one", std::move(b)},
                      {"Group/Open Notebook.onetoc2", std::move(group_toc)},
                      {"Group/C.one", std::move(c)}};
  return notebook;
}

}  // namespace notebook::testing
