// Unpacking packages into notebook folders: fresh identities and ancestor links, tables of contents
// listing the new identities, and every refusal leaving nothing on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "notebook/cache/section_services.hpp"
#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/package/export.hpp"
#include "notebook/package/package.hpp"
#include "notebook/package/tests/cabinet_builder.hpp"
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

// A section or a group copied beside itself by another program has its original's file identity; the
// table of contents lists the original by name. Each copy is imported under an identity of its own,
// listed under its own name (by the entry of that name when the table has one for no other file), and
// the original keeps its entry.
TEST(UnpackPackage, CopiesOfOneIdentityEachGetTheirOwnIdentityAndEntry) {
  const Bytes section = testing::section_or_fail("New Section 1.one");
  const Bytes inner = testing::section_or_fail("C.one");
  const Bytes group_toc = testing::toc_or_fail({{"C.one", testing::file_identity(inner)}}, {});
  auto elsewhere = onestore::random_guid();
  ASSERT_TRUE(elsewhere);
  const Bytes top = testing::toc_or_fail(
      {{"New Section 1.one", testing::file_identity(section)}, {"Listed Copy.one", *elsewhere}},
      {{"Group", testing::file_identity(group_toc)}});
  const std::vector<PackageEntry> entries = {{"Open Notebook.onetoc2", top},
                                             {"New Section 1.one", section},
                                             {"New Section 1 - Copy.one", section},
                                             {"Listed Copy.one", section},
                                             {"Group/Open Notebook.onetoc2", group_toc},
                                             {"Group/C.one", inner},
                                             {"Group - Copy/Open Notebook.onetoc2", group_toc},
                                             {"Group - Copy/C.one", inner}};
  auto image = build_package(entries);
  ASSERT_TRUE(image) << testing::io_of(image.error());
  TempFolder parent;
  const std::string destination = parent.file("Imported");
  auto unpacked = unpack_image(*image, destination);
  ASSERT_TRUE(unpacked) << testing::io_of(unpacked.error());

  std::set<Guid> identities;
  for (const PackageEntry& entry : entries) identities.insert(header_of(destination + "/" + entry.name).guidFile);
  EXPECT_EQ(identities.size(), entries.size());
  // Every entry of every table of contents names the file of its name by that file's identity.
  const struct {
    std::string folder;
    std::vector<std::string> listed;  // in the table's order
  } tables[] = {
      {"", {"New Section 1.one", "Listed Copy.one", "Group", "New Section 1 - Copy.one", "Group - Copy"}},
      {"Group", {"C.one"}},
      {"Group - Copy", {"C.one"}},
  };
  for (const auto& table : tables) {
    SCOPED_TRACE(table.folder);
    const std::string folder = table.folder.empty() ? destination : destination + "/" + table.folder;
    auto listed = toc_listed_entries(testing::read_file(folder + "/Open Notebook.onetoc2"));
    ASSERT_TRUE(listed) << testing::io_of(listed.error());
    std::vector<std::string> names;
    for (const ListedTocEntry& entry : *listed) {
      names.push_back(entry.filename);
      const bool group = !entry.filename.ends_with(".one");
      const std::string file = folder + "/" + entry.filename + (group ? "/Open Notebook.onetoc2" : "");
      EXPECT_EQ(header_of(file).guidFile, entry.identity) << entry.filename;
    }
    EXPECT_EQ(names, table.listed);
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

// A file declaring more than kPackageFileLimit is refused, saying so, before anything is decompressed:
// the zeros it declares would otherwise fail as a store header. One of exactly the limit is read.
TEST(UnpackPackage, RefusesAFileDeclaringMoreThanTheLimit) {
  const struct {
    std::uint64_t declared;
    std::string expected;
  } cases[] = {
      {kPackageFileLimit, "document"},
      {kPackageFileLimit + 1,
       "file too large|A file of the package declares more than 256 MiB, the most a file of an imported notebook may hold"},
  };
  testing::RawFolder folder;
  folder.compression = cab::kCompressionMszip;
  const Bytes zeros(cab::kBlockMax, 0);
  folder.blocks.assign(kPackageFileLimit / cab::kBlockMax + 1,
                       testing::RawBlock{testing::mszip_block(zeros), static_cast<std::uint16_t>(cab::kBlockMax), std::nullopt});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.declared);
    testing::RawCabinet cabinet;
    cabinet.folders.push_back(folder);
    cabinet.files.push_back({"Open Notebook.onetoc2", static_cast<std::uint32_t>(c.declared), 0, 0});
    TempFolder parent;
    auto unpacked = unpack_image(testing::build_cabinet(cabinet), parent.file("Imported"));
    ASSERT_FALSE(unpacked);
    const std::string said = unpacked.error().io() ? testing::io_of(unpacked.error()) : "document";
    EXPECT_EQ(said, c.expected);
    EXPECT_TRUE(parent.names().empty());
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
