// Unpacking packages into notebook folders: fresh identities and ancestor links, tables of contents
// listing the new identities, and every refusal leaving nothing on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "notebook/cache/section_services.hpp"
#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/package/export.hpp"
#include "notebook/package/package.hpp"
#include "notebook/package/tests/notebook_fixture.hpp"
#include "onestore/read/header.hpp"
#include "onestore/write/header_identity.hpp"

namespace notebook {
namespace {

using onestore::Guid;
using testing::Bytes;
using testing::TempFolder;

onestore::StoreHeader header_of(const std::string& path) {
  auto header = onestore::parse_store_header(testing::read_file(path));
  if (!header) ADD_FAILURE() << path << ": " << header.error();
  return header ? *header : onestore::StoreHeader{};
}

std::vector<Guid> listed_by(const std::string& path) {
  auto listed = toc_listed_guids(testing::read_file(path));
  if (!listed) ADD_FAILURE() << path << ": " << listed.error();
  return listed ? *listed : std::vector<Guid>{};
}

// The package of the sample notebook as the exporter writes it.
Bytes sample_package(const testing::SampleNotebook& notebook) {
  auto image = build_package(notebook.entries);
  if (!image) ADD_FAILURE() << testing::io_of(image.error());
  return image ? std::move(*image) : Bytes{};
}

NotebookResult<void> unpack_image(const Bytes& image, const std::string& destination) {
  auto reader = open_package(image, kPackageLimit);
  if (!reader) return std::unexpected(reader.error());
  return unpack_package(*reader, destination);
}

TEST(UnpackPackage, GivesEveryFileAFreshIdentityLinkedToItsTableOfContents) {
  const auto notebook = testing::sample_notebook();
  const Bytes image = sample_package(notebook);
  TempFolder parent;
  const std::string destination = parent.file("Imported");
  auto unpacked = unpack_image(image, destination);
  ASSERT_TRUE(unpacked) << testing::io_of(unpacked.error());
  EXPECT_EQ(parent.names(), std::vector<std::string>{"Imported"});

  std::map<std::string, onestore::StoreHeader> after;
  for (const PackageEntry& entry : notebook.entries) {
    SCOPED_TRACE(entry.name);
    after[entry.name] = header_of(destination + "/" + entry.name);
    EXPECT_NE(after[entry.name].guidFile, testing::file_identity(entry.data));
  }
  const Guid top = after["Open Notebook.onetoc2"].guidFile;
  const Guid group = after["Group/Open Notebook.onetoc2"].guidFile;
  const auto link = [](const Guid& ancestor, std::string_view name) { return onestore::name_crc32(ancestor, name); };
  const auto stored_link = [&](const std::string& name) {
    return onestore::HeaderAncestor{after[name].guidAncestor, after[name].crcName};
  };
  EXPECT_EQ(stored_link("Open Notebook.onetoc2"), onestore::HeaderAncestor{});
  EXPECT_EQ(stored_link("A.one"), link(top, "A.one"));
  EXPECT_EQ(stored_link("B.one"), link(top, "B.one"));
  EXPECT_EQ(stored_link("Group/Open Notebook.onetoc2"), link(top, "Group"));
  EXPECT_EQ(stored_link("Group/C.one"), link(group, "C.one"));

  // Children are listed by their new identities, in the order they had; the stray entry keeps its own.
  EXPECT_EQ(listed_by(destination + "/Open Notebook.onetoc2"),
            (std::vector<Guid>{after["A.one"].guidFile, notebook.stray, after["B.one"].guidFile, group}));
  EXPECT_EQ(listed_by(destination + "/Group/Open Notebook.onetoc2"), std::vector<Guid>{after["Group/C.one"].guidFile});

  // A second import of the same package shares no identity with the first.
  const std::string second = parent.file("Again");
  ASSERT_TRUE(unpack_image(image, second));
  for (const PackageEntry& entry : notebook.entries) {
    EXPECT_NE(header_of(second + "/" + entry.name).guidFile, after[entry.name].guidFile) << entry.name;
  }
}

TEST(UnpackPackage, AnEmptyPackageMakesAnEmptyFolder) {
  auto image = build_package({});
  ASSERT_TRUE(image) << testing::io_of(image.error());
  TempFolder parent;
  ASSERT_TRUE(unpack_image(*image, parent.file("Empty")));
  EXPECT_TRUE(std::filesystem::is_directory(parent.file("Empty")));
  EXPECT_TRUE(std::filesystem::is_empty(parent.file("Empty")));
}

TEST(UnpackPackage, NamesWithBackslashesBecomeFolders) {
  auto notebook = testing::sample_notebook();
  for (auto& entry : notebook.entries) std::replace(entry.name.begin(), entry.name.end(), '/', '\\');
  TempFolder parent;
  auto unpacked = unpack_package(std::move(notebook.entries), parent.file("N"));
  ASSERT_TRUE(unpacked) << testing::io_of(unpacked.error());
  EXPECT_TRUE(std::filesystem::is_regular_file(parent.file("N/Group/C.one")));
}

// Each package and what unpacking says of it; none leaves anything behind.
TEST(UnpackPackage, RefusesBrokenNotebooksAndLeavesNothingOnDisk) {
  const auto store = testing::section_or_fail("S.one");
  const auto toc = testing::toc_or_fail({}, {});
  const Bytes picture = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  struct Case {
    const char* what;
    std::vector<PackageEntry> entries;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"two tables of contents in the top folder",
       {{"Open Notebook.onetoc2", toc}, {"Notes.OneToc2", toc}},
       "invalid data|A folder of the package holds two tables of contents"},
      {"a group's table of contents without the top one",
       {{"Group/Open Notebook.onetoc2", toc}, {"Group/S.one", store}},
       "invalid data|A section group's folder has no parent"},
      {"a table of contents two levels down without the level between",
       {{"Open Notebook.onetoc2", toc}, {"A/B/x.onetoc2", toc}},
       "invalid data|A section group's folder has no parent"},
      {"sections without a table of contents", {{"S.one", store}},
       "invalid data|A section's folder has no table of contents"},
      {"a section in a folder without one", {{"Open Notebook.onetoc2", toc}, {"Group/S.one", store}},
       "invalid data|A section's folder has no table of contents"},
      {"a picture beside the sections", {{"Open Notebook.onetoc2", toc}, {"S.one", store}, {"cover.png", picture}},
       "Truncated structure at byte 0"},
      {"two files of one name", {{"Open Notebook.onetoc2", toc}, {"S.one", store}, {"S.one", store}},
       "invalid data|The package holds two files of one name"},
      {"a file named as a folder", {{"Open Notebook.onetoc2", toc}, {"Group", store}, {"Group/x.onetoc2", toc}},
       "invalid data|The package names one path as a file and as a folder"},
      {"a name with U+0000", {{"Open Notebook.onetoc2", toc}, {std::string("S\0.one", 6), store}},
       "invalid data|The package names a file outside its notebook"},
      {"a name going up", {{"Open Notebook.onetoc2", toc}, {"../S.one", store}},
       "invalid data|The package names a file outside its notebook"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder parent;
    auto unpacked = unpack_package(c.entries, parent.file("Imported"));
    ASSERT_FALSE(unpacked);
    EXPECT_EQ(testing::io_of(unpacked.error()), c.expected);
    EXPECT_TRUE(parent.names().empty()) << parent.names().front();
  }
}

TEST(UnpackPackage, RefusesAnExistingOrUnreachableDestination) {
  const auto notebook = testing::sample_notebook();
  const Bytes image = sample_package(notebook);
  TempFolder parent;
  const std::string existing = parent.file("Existing");
  std::filesystem::create_directory(existing);
  testing::write_file(existing + "/keep.txt", Bytes{'k'});
  auto refused = unpack_image(image, existing);
  ASSERT_FALSE(refused);
  EXPECT_EQ(testing::io_of(refused.error()), "entity already exists|Couldn't create the notebook folder: File exists");
  EXPECT_EQ(parent.names(), std::vector<std::string>{"Existing"});
  EXPECT_EQ(testing::read_file(existing + "/keep.txt"), Bytes{'k'});

  auto missing = unpack_image(image, parent.file("No such folder/Imported"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().io()->kind, IoErrorKind::NotFound) << testing::io_of(missing.error());
  EXPECT_EQ(parent.names(), std::vector<std::string>{"Existing"});
}

}  // namespace
}  // namespace notebook
