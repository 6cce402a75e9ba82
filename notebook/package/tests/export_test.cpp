// Building packages, section copies and one-page sections: the cabinet's layout and limits, dates,
// names, cleared ancestors, and what reads back.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "notebook/cache/section_services.hpp"
#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/package/cab/schema.hpp"
#include "notebook/package/cab/writer.hpp"
#include "notebook/package/export.hpp"
#include "notebook/package/tests/notebook_fixture.hpp"
#include "onestore/read/header.hpp"
#include "onestore/support/error.hpp"
#include "onestore/write/header_identity.hpp"

namespace notebook {
namespace {

using testing::Bytes;

onestore::HeaderAncestor ancestor_of(std::span<const std::uint8_t> image) {
  auto header = onestore::parse_store_header(image);
  if (!header) ADD_FAILURE() << header.error();
  return header ? onestore::HeaderAncestor{header->guidAncestor, header->crcName} : onestore::HeaderAncestor{};
}

// A store image that names an ancestor, as a file inside a notebook does.
Bytes linked_section(const std::string& name) {
  Bytes image = testing::section_or_fail(name);
  auto guid = onestore::random_guid();
  if (guid) {
    if (auto set = onestore::set_header_ancestor(image, onestore::Ancestor{*guid, name}); !set) ADD_FAILURE() << set.error();
  }
  return image;
}

TEST(PackageEntryName, JoinsFolderAndFileName) {
  EXPECT_EQ(package_entry_name("", "Open Notebook.onetoc2"), "Open Notebook.onetoc2");
  EXPECT_EQ(package_entry_name("Group", "Open Notebook.onetoc2"), "Group/Open Notebook.onetoc2");
  EXPECT_EQ(package_entry_name("Group/Sub", "S.one"), "Group/Sub/S.one");
}

TEST(DosTime, RoundsOddSecondsUpAndClampsToTheFormsRange) {
  struct Case {
    const char* when;
    std::int64_t seconds;
    cab::DosTime expected;
  };
  const auto dos = [](int y, int mo, int d, int h, int mi, int s) {
    return cab::DosTime{static_cast<std::uint16_t>(((y - 1980) << 9) | (mo << 5) | d),
                        static_cast<std::uint16_t>((h << 11) | (mi << 5) | (s / 2))};
  };
  const Case cases[] = {
      {"2024-02-29 12:34:56", 1709210096, dos(2024, 2, 29, 12, 34, 56)},
      {"2024-02-29 12:34:57 rounds up", 1709210097, dos(2024, 2, 29, 12, 34, 58)},
      {"2023-12-31 23:59:59 carries into the next year", 1704067199, dos(2024, 1, 1, 0, 0, 0)},
      {"1980-01-01 00:00:00", 315532800, dos(1980, 1, 1, 0, 0, 0)},
      {"1979-12-31 23:59:58 is before the form", 315532798, dos(1980, 1, 1, 0, 0, 0)},
      {"1970-01-01", 0, dos(1980, 1, 1, 0, 0, 0)},
      {"2107-12-31 23:59:58", 4354819198, dos(2107, 12, 31, 23, 59, 58)},
      {"2107-12-31 23:59:59 rounds past the form", 4354819199, dos(2107, 12, 31, 23, 59, 58)},
      {"2200-01-01", 7258118400, dos(2107, 12, 31, 23, 59, 58)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cab::dos_time(c.seconds), c.expected) << c.when;
  }
}

TEST(BuildPackage, WritesOneMszipFolderThatReadsBack) {
  const auto notebook = testing::sample_notebook();
  std::vector<PackageEntry> entries = notebook.entries;
  entries[1].data = linked_section("A.one");
  entries.push_back({"Group/Caf\xC3\xA9.one", linked_section("Caf\xC3\xA9.one")});
  // One section larger than a block, so the stream runs over several.
  entries.push_back({"Big.one", testing::section_or_fail("Big.one")});
  entries.back().data.resize(100000, 0x5A);

  const std::time_t before = std::time(nullptr);
  auto image = build_package(entries);
  const std::time_t after = std::time(nullptr);
  ASSERT_TRUE(image) << testing::io_of(image.error());
  const Bytes& cabinet = *image;

  ASSERT_GE(cabinet.size(), cab::kHeaderSize + cab::kFolderEntrySize);
  EXPECT_EQ(std::string(cabinet.begin(), cabinet.begin() + 4), "MSCF");
  EXPECT_EQ(onestore::load_u32(cabinet.data() + 4), 0u);
  EXPECT_EQ(onestore::load_u32(cabinet.data() + cab::header_offset::cbCabinet), cabinet.size());
  EXPECT_EQ(onestore::load_u32(cabinet.data() + 12), 0u);
  EXPECT_EQ(onestore::load_u32(cabinet.data() + cab::header_offset::coffFiles), 44u);
  EXPECT_EQ(onestore::load_u32(cabinet.data() + 20), 0u);
  EXPECT_EQ(cabinet[cab::header_offset::versionMinor], 3);
  EXPECT_EQ(cabinet[cab::header_offset::versionMajor], 1);
  EXPECT_EQ(onestore::load_u16(cabinet.data() + cab::header_offset::cFolders), 1u);
  EXPECT_EQ(onestore::load_u16(cabinet.data() + cab::header_offset::cFiles), entries.size());
  EXPECT_EQ(onestore::load_u16(cabinet.data() + cab::header_offset::flags), 0u);
  EXPECT_EQ(onestore::load_u16(cabinet.data() + cab::header_offset::setID), 0u);
  EXPECT_EQ(onestore::load_u16(cabinet.data() + cab::header_offset::iCabinet), 0u);
  EXPECT_EQ(onestore::load_u16(cabinet.data() + 36 + 6), cab::kCompressionMszip);

  // The file entries: sizes, offsets one after the other, folder 0, today's date, attributes, names.
  std::size_t at = 44;
  std::uint64_t offset = 0;
  std::uint64_t total = 0;
  for (const PackageEntry& entry : entries) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(onestore::load_u32(cabinet.data() + at), entry.data.size());
    EXPECT_EQ(onestore::load_u32(cabinet.data() + at + 4), offset);
    EXPECT_EQ(onestore::load_u16(cabinet.data() + at + 8), 0u);
    const cab::DosTime when{onestore::load_u16(cabinet.data() + at + 10), onestore::load_u16(cabinet.data() + at + 12)};
    EXPECT_TRUE(when == cab::dos_time(before) || when == cab::dos_time(after) || when == cab::dos_time(before + 1));
    const bool ascii = entry.name.find('\xC3') == std::string::npos;
    EXPECT_EQ(onestore::load_u16(cabinet.data() + at + 14), ascii ? 0x20u : 0xA0u);
    const std::string stored(reinterpret_cast<const char*>(cabinet.data() + at + 16));
    std::string expected = entry.name;
    std::replace(expected.begin(), expected.end(), '/', '\\');
    EXPECT_EQ(stored, expected);
    at += 16 + stored.size() + 1;
    offset += entry.data.size();
    total += entry.data.size();
  }
  // Blocks of 32768 unpacked bytes each, the last shorter, every one "CK" and checksummed.
  const std::uint32_t first_block = onestore::load_u32(cabinet.data() + 36);
  const std::uint16_t blocks = onestore::load_u16(cabinet.data() + 40);
  EXPECT_EQ(first_block, at);
  EXPECT_EQ(blocks, (total + cab::kBlockMax - 1) / cab::kBlockMax);
  std::size_t block_at = first_block;
  for (std::uint16_t i = 0; i < blocks; ++i) {
    EXPECT_NE(onestore::load_u32(cabinet.data() + block_at), 0u);
    const std::uint16_t packed = onestore::load_u16(cabinet.data() + block_at + 4);
    const std::uint16_t unpacked = onestore::load_u16(cabinet.data() + block_at + 6);
    EXPECT_EQ(unpacked, i + 1 < blocks ? cab::kBlockMax : total - std::uint64_t{cab::kBlockMax} * i);
    EXPECT_EQ(cabinet[block_at + 8], 'C');
    EXPECT_EQ(cabinet[block_at + 9], 'K');
    block_at += 8 + packed;
  }
  EXPECT_EQ(block_at, cabinet.size());

  // Read back: the same names with "/" and the bytes with their ancestors cleared.
  auto read = read_package(cabinet, kPackageLimit);
  ASSERT_TRUE(read) << testing::io_of(read.error());
  ASSERT_EQ(read->size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].name);
    EXPECT_EQ((*read)[i].name, entries[i].name);
    Bytes expected = entries[i].data;
    ASSERT_TRUE(onestore::set_header_ancestor(expected, std::nullopt));
    EXPECT_TRUE((*read)[i].data == expected);
    EXPECT_EQ(ancestor_of((*read)[i].data), onestore::HeaderAncestor{});
  }
}

TEST(BuildPackage, StoresBlocksThatDeflateCannotShrink) {
  Bytes noise = testing::section_or_fail("Noise.one");
  std::uint32_t x = 12345;
  for (int i = 0; i < 3 * 32768; ++i) {
    x = x * 1664525u + 1013904223u;
    noise.push_back(static_cast<std::uint8_t>(x >> 24));
  }
  ASSERT_TRUE(onestore::set_header_ancestor(noise, std::nullopt));
  const Bytes toc = testing::toc_or_fail({}, {});
  auto image = build_package({{"Open Notebook.onetoc2", toc}, {"Noise.one", noise}});
  ASSERT_TRUE(image) << testing::io_of(image.error());
  auto read = read_package(*image, kPackageLimit);
  ASSERT_TRUE(read) << testing::io_of(read.error());
  ASSERT_EQ(read->size(), 2u);
  EXPECT_TRUE((*read)[1].data == noise);
  // No block is larger than its bytes stored: 8 bytes of block header, "CK" and 5 bytes of stored block.
  const std::size_t blocks = (toc.size() + noise.size() + cab::kBlockMax - 1) / cab::kBlockMax;
  EXPECT_LE(image->size(), 44 + 2 * 16 + 32 + toc.size() + noise.size() + blocks * (8 + 2 + 5));
}

TEST(BuildPackage, RefusesEntriesThatAreNoStoreOrCannotBeNamed) {
  struct Case {
    const char* what;
    std::vector<PackageEntry> entries;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"shorter than a header", {{"A.one", Bytes(100, 1)}}, "Truncated structure at byte 0"},
      {"a foreign header", {{"A.one", Bytes(2048, 1)}}, ""},
      {"a name outside the notebook", {{"../A.one", testing::section_or_fail("A.one")}},
       "invalid data|The package names a file outside its notebook"},
      {"a name longer than the format holds",
       {{std::string(252, 'n') + ".one", testing::section_or_fail("A.one")}},
       "invalid input parameter|String longer than maximum of 255 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto image = build_package(c.entries);
    ASSERT_FALSE(image);
    if (c.expected.empty()) {
      EXPECT_EQ(image.error().kind(), NotebookErrorKind::Document) << testing::io_of(image.error());
    } else {
      EXPECT_EQ(testing::io_of(image.error()), c.expected);
    }
  }
}

TEST(CabWriter, RefusesWhatTheFormatCannotHold) {
  struct Case {
    const char* what;
    std::vector<cab::FileEntry> files;
    std::string expected;
  };
  const auto files = [](std::initializer_list<std::uint64_t> sizes) {
    std::vector<cab::FileEntry> out;
    for (const std::uint64_t size : sizes) out.push_back({"f" + std::to_string(out.size()), size});
    return out;
  };
  const std::vector<Case> cases = {
      {"65536 files", std::vector<cab::FileEntry>(65536, cab::FileEntry{"f", 0}),
       "invalid input parameter|Cabinet has too many files (65536; max is 65535)"},
      {"a file over the largest size", files({10, 2147450881}),
       "invalid input parameter|File is already at maximum size of 2147450880 bytes"},
      {"a file beginning past 4 GiB", files({2147450880, 2147450880, 2147450880, 1}),
       "invalid data|Folder is overfull (file offset of 6442352640 bytes, max is 4294967295 bytes)"},
      {"more data than 65535 blocks hold", files({2147450880, 1}),
       "invalid data|Folder is overfull (2147450881 bytes of data, max is 2147450880 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto writer = cab::Writer::begin(c.files, 6);
    ASSERT_FALSE(writer);
    EXPECT_EQ(std::string(io_error_kind_text(writer.error().kind)) + "|" + to_string(writer.error()), c.expected);
  }
  // The largest folder is still taken.
  EXPECT_TRUE(cab::Writer::begin(files({2147450880}), 6));
}

TEST(CopySectionImage, GivesANewIdentityAndNoAncestorAndKeepsThePages) {
  Bytes section = testing::small_section();
  auto guid = onestore::random_guid();
  ASSERT_TRUE(guid);
  ASSERT_TRUE(onestore::set_header_ancestor(section, onestore::Ancestor{*guid, "Section.one"}));
  auto first = copy_section_image(section);
  auto second = copy_section_image(section);
  ASSERT_TRUE(first && second);
  const auto original = testing::file_identity(section);
  EXPECT_NE(testing::file_identity(*first), original);
  EXPECT_NE(testing::file_identity(*second), original);
  EXPECT_NE(testing::file_identity(*first), testing::file_identity(*second));
  EXPECT_EQ(ancestor_of(*first), onestore::HeaderAncestor{});
  auto pages = open_section_snapshot(*first);
  auto pages_before = open_section_snapshot(section);
  ASSERT_TRUE(pages && pages_before);
  EXPECT_EQ(*pages, *pages_before);

  auto refused = copy_section_image(Bytes(100, 0));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), NotebookErrorKind::Document);
}

TEST(PageSectionImage, MakesASectionOfOnePage) {
  auto pages = open_section_snapshot(testing::small_section());
  ASSERT_TRUE(pages) << pages.error();
  ASSERT_EQ(pages->size(), 2u);
  const onestore::Page& page = (*pages)[1].page;
  auto image = page_section_image(page, "Second.one", 0x00FF8000u, "Ann");
  ASSERT_TRUE(image) << testing::io_of(image.error());
  EXPECT_EQ(ancestor_of(*image), onestore::HeaderAncestor{});
  auto copied = open_section_snapshot(*image);
  ASSERT_TRUE(copied) << copied.error();
  ASSERT_EQ(copied->size(), 1u);
  EXPECT_EQ((*copied)[0].page.title, page.title);

  auto refused = page_section_image(page, "Second.txt", std::nullopt, "Ann");
  ASSERT_FALSE(refused);
  EXPECT_EQ(testing::io_of(refused.error()), "Invalid section name at byte 0");
}

}  // namespace
}  // namespace notebook
