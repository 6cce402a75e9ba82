#include "notebook/commands/notebook_export.hpp"

#include <gtest/gtest.h>

#include "notebook/commands/tests/notebook_fixture.hpp"

namespace notebook {
namespace {

using testing::Bytes;
using testing::Ref;

class NotebookExport : public testing::NotebookTest {};

TEST_F(NotebookExport, PackagesFoldersWithTablesOfContentsDepthFirst) {
  const onestore::Guid a = put_section("A.one");
  const onestore::Guid b = put_section("B.one");
  put_section("G/C.one");
  put_section("G/H/D.one");
  put_section("Loose/E.one");
  put_section("OneNote_RecycleBin/Old.one");
  put("Broken.one", Bytes(2048, 0));
  put("notes.txt", Bytes{1, 2, 3});
  put_toc("", {Ref{"B.one", b, 1}, Ref{"A.one", a, 2}});
  put_toc("G", {});
  put_toc("G/H", {});
  put_toc("OneNote_RecycleBin", {});
  Notebook notebook = open();

  // The open section's bytes come from its owner; the others from their files.
  const Bytes open_bytes = testing::section_file(std::nullopt, "A.one");
  auto entries = notebook_package_entries(notebook, [&](std::string_view path) -> std::optional<Bytes> {
    if (path == "A.one") return open_bytes;
    return std::nullopt;
  });
  ASSERT_TRUE(entries) << entries.error();
  std::vector<std::string> names;
  for (const auto& entry : *entries) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Open Notebook.onetoc2", "B.one", "A.one", "G/Open Notebook.onetoc2",
                                             "G/C.one", "G/H/Open Notebook.onetoc2", "G/H/D.one"}));
  EXPECT_EQ((*entries)[2].data, open_bytes);
  EXPECT_EQ((*entries)[1].data, get("B.one"));

  auto package = export_notebook_package(notebook);
  ASSERT_TRUE(package) << package.error();
  auto read = read_package(*package, std::uint64_t{1} << 30);
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ((*read)[i].name, names[i]);
}

TEST_F(NotebookExport, AFailedReadStopsTheWalk) {
  put_section("A.one");
  put_toc("", {});
  Notebook notebook = open();
  hooks_->fail = [](std::string_view operation, std::string_view path) -> std::optional<NotebookError> {
    if (operation == "read_section" && path == "A.one") return NotebookError(IoError(IoErrorKind::PermissionDenied));
    return std::nullopt;
  };
  auto entries = notebook_package_entries(notebook);
  ASSERT_FALSE(entries);
  EXPECT_EQ(entries.error().io()->kind, IoErrorKind::PermissionDenied);
}

}  // namespace
}  // namespace notebook
