// Reading packages: cabinets made by hand from the byte layout (stored, MSZIP and LZX folders from the
// test-side LZX writer, reserve areas, neighbouring cabinets' names) and every refusal of the reader.
#include <gtest/gtest.h>

#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/package/package.hpp"
#include "notebook/package/tests/cabinet_builder.hpp"

namespace notebook {
namespace {

using testing::Bytes;
using testing::NamedBytes;
using testing::RawCabinet;

// Bytes that no compressor shortens much and that show a misplaced byte.
Bytes pattern(std::size_t size, std::uint32_t seed) {
  Bytes out(size);
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    out[i] = static_cast<std::uint8_t>((i % 7 == 0) ? 'a' + (x >> 27) : (x >> 16));
  }
  return out;
}

std::vector<NamedBytes> sample_files() {
  return {{"Open Notebook.onetoc2", pattern(1000, 1)},
          {"Group\\Section.one", pattern(70000, 2)},  // spans three blocks
          {"Empty.one", {}},
          {"Notes.one", pattern(32768, 3)}};          // ends exactly on a block boundary
}

std::vector<PackageEntry> read_or_fail(const Bytes& image, std::uint64_t limit = kPackageLimit) {
  auto entries = read_package(image, limit);
  if (!entries) {
    ADD_FAILURE() << testing::io_of(entries.error());
    return {};
  }
  return std::move(*entries);
}

void expect_files(const std::vector<PackageEntry>& entries, const std::vector<NamedBytes>& files) {
  ASSERT_EQ(entries.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(entries[i].name, package_path(files[i].name));
    EXPECT_TRUE(entries[i].data == files[i].data) << entries[i].name;
  }
}

TEST(ReadPackage, ReadsEveryCompressionTheFormatAllows) {
  struct Case {
    const char* what;
    std::uint16_t compression;
    testing::LzxBlocks lzx = testing::LzxBlocks::Alternating;
  };
  const Case cases[] = {
      {"stored", cab::kCompressionNone},
      {"MSZIP", cab::kCompressionMszip},
      {"LZX, uncompressed blocks, 15-bit window", testing::lzx_type(15), testing::LzxBlocks::Uncompressed},
      {"LZX, literal blocks, 16-bit window", testing::lzx_type(16), testing::LzxBlocks::Literal},
      {"LZX, both kinds in turn, 21-bit window", testing::lzx_type(21), testing::LzxBlocks::Alternating},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawCabinet cabinet;
    add_folder(cabinet, sample_files(), c.compression, c.lzx);
    expect_files(read_or_fail(build_cabinet(cabinet)), sample_files());
  }
}

TEST(ReadPackage, ListsFilesFolderByFolderAndSkipsReserveAreasAndNeighbours) {
  RawCabinet cabinet;
  cabinet.reserve = true;
  cabinet.header_reserve = 5;
  cabinet.folder_reserve = 3;
  cabinet.data_reserve = 7;
  cabinet.previous = std::pair{"before.cab", "Disk 1"};
  cabinet.next = std::pair{"after.cab", "Disk 3"};
  const std::vector<NamedBytes> first = {{"Open Notebook.onetoc2", pattern(5000, 4)}};
  const std::vector<NamedBytes> second = {{"A.one", pattern(40000, 5)}, {"B.one", pattern(10, 6)}};
  add_folder(cabinet, first, cab::kCompressionMszip);
  add_folder(cabinet, second, testing::lzx_type(17));
  // The directory lists the second folder's files first; archive order is by folder.
  std::rotate(cabinet.files.begin(), cabinet.files.begin() + 1, cabinet.files.end());
  std::vector<NamedBytes> expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  expect_files(read_or_fail(build_cabinet(cabinet)), expected);
}

TEST(ReadPackage, DecodesNamesAsUtf8WithReplacement) {
  RawCabinet cabinet;
  add_folder(cabinet, {{"Caf\xC3\xA9.one", pattern(3, 7)}, {"Bad\xFF\xC3.one", pattern(4, 8)}}, cab::kCompressionNone);
  const auto entries = read_or_fail(build_cabinet(cabinet));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "Caf\xC3\xA9.one");
  EXPECT_EQ(entries[1].name, "Bad\xEF\xBF\xBD\xEF\xBF\xBD.one");
}

TEST(ReadPackage, AnEmptyCabinetHasNoEntries) {
  RawCabinet cabinet;
  cabinet.folders.push_back({});
  EXPECT_TRUE(read_or_fail(build_cabinet(cabinet)).empty());
}

TEST(ReadPackage, TheLimitBoundsTheDeclaredSizesBeforeAnythingIsDecompressed) {
  RawCabinet cabinet;
  add_folder(cabinet, sample_files(), cab::kCompressionMszip);
  // A damaged block shows that nothing was read when the limit refuses.
  cabinet.folders[0].blocks[0].checksum = 1;
  const Bytes image = build_cabinet(cabinet);
  std::uint64_t declared = 0;
  for (const auto& file : sample_files()) declared += file.data.size();

  auto over = read_package(image, declared - 1);
  ASSERT_FALSE(over);
  EXPECT_EQ(testing::io_of(over.error()), "file too large|file too large");
  auto equal = read_package(image, declared);
  ASSERT_FALSE(equal);
  EXPECT_NE(testing::io_of(equal.error()).find("Checksum error in data block 0"), std::string::npos) << testing::io_of(equal.error());
}

// Each change of a sound cabinet and what the reader says of it.
TEST(ReadPackage, RefusesDamagedAndForeignCabinets) {
  struct Case {
    const char* what;
    std::function<void(RawCabinet&)> change;
    std::function<void(Bytes&)> damage;
    std::string expected;
  };
  const auto none = [](RawCabinet&) {};
  const auto intact = [](Bytes&) {};
  const std::vector<Case> cases = {
      {"signature", [](RawCabinet& c) { c.signature = "MSCE"; }, intact,
       "invalid data|Not a cabinet file (invalid file signature)"},
      {"three bytes", none, [](Bytes& b) { b.resize(3); }, "invalid data|Not a cabinet file (invalid file signature)"},
      {"version 1.4", [](RawCabinet& c) { c.minor = 4; }, intact,
       "invalid data|Version 1.4 cabinet files are not supported"},
      {"version 2.0", [](RawCabinet& c) { c.major = 2, c.minor = 0; }, intact,
       "invalid data|Version 2.0 cabinet files are not supported"},
      {"total size", [](RawCabinet& c) { c.total = 0x80000000u; }, intact,
       "invalid data|Cabinet total size field is too large (2147483648 bytes; max is 2147483647 bytes)"},
      {"Quantum", [](RawCabinet& c) { c.folders[0].compression = 0x0002; }, intact,
       "invalid data|Quantum decompression is not yet supported."},
      {"unknown compression", [](RawCabinet& c) { c.folders[0].compression = 0x0004; }, intact,
       "invalid data|Invalid compression type: 0x0004"},
      {"LZX window of 22 bits", [](RawCabinet& c) { c.folders[0].compression = testing::lzx_type(22); }, intact,
       "invalid data|Invalid compression type: 0x1603"},
      {"MSZIP with high bits", [](RawCabinet& c) { c.folders[0].compression = 0x0101; }, intact,
       "invalid data|Invalid compression type: 0x0101"},
      {"name of 256 bytes", [](RawCabinet& c) { c.files[0].name = std::string(256, 'n'); }, intact,
       "invalid data|String longer than maximum of 255 bytes"},
      {"neighbour's name of 256 bytes", [](RawCabinet& c) { c.next = std::pair{std::string(256, 'n'), "d"}; }, intact,
       "invalid data|String longer than maximum of 255 bytes"},
      {"folder index", [](RawCabinet& c) { c.files[1].folder = 1; }, intact,
       "invalid data|File entry folder index out of bounds"},
      {"continued from the previous cabinet", [](RawCabinet& c) { c.files[0].folder = cab::kFolderContinuedFromPrev; },
       intact, "invalid data|File entry folder index out of bounds"},
      {"continued into the next cabinet", [](RawCabinet& c) { c.files[3].folder = cab::kFolderContinuedPrevAndNext; },
       intact, "invalid data|File entry folder index out of bounds"},
      {"checksum", [](RawCabinet& c) { c.folders[0].blocks[2].checksum = 0x12345678u; }, intact, ""},
      {"header cut short", none, [](Bytes& b) { b.resize(30); }, "unexpected end of file|The package ends early"},
      {"file entries cut short", none, [](Bytes& b) { b.resize(60); }, "unexpected end of file|The package ends early"},
      {"data block cut short", none, [](Bytes& b) { b.resize(b.size() - 1); },
       "unexpected end of file|The package ends early"},
      {"fewer blocks than the files need", [](RawCabinet& c) { c.folders[0].block_count = 2; }, intact,
       "unexpected end of file|A file of the package reaches past the end of its folder's data"},
      {"file longer than its folder", [](RawCabinet& c) { c.files[3].size += 1; }, intact,
       "unexpected end of file|A file of the package reaches past the end of its folder's data"},
      {"block unpacking to more than 32768 bytes", [](RawCabinet& c) { c.folders[0].blocks[0].unpacked = 32769; },
       intact, "invalid data|A data block of the package unpacks to more than 32768 bytes"},
      {"damaged deflate stream", [](RawCabinet& c) {
         c.folders[0].blocks[1].data = {'C', 'K', 0xFF, 0xFF, 0xFF, 0xFF};
       }, intact, "invalid data|The package's compressed data is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawCabinet cabinet;
    add_folder(cabinet, sample_files(), cab::kCompressionMszip);
    c.change(cabinet);
    Bytes image = build_cabinet(cabinet);
    c.damage(image);
    auto read = read_package(image, kPackageLimit);
    ASSERT_FALSE(read);
    if (c.expected.empty()) {
      // The block's number and both checksums, as read and as computed.
      const std::string text = testing::io_of(read.error());
      EXPECT_EQ(text.rfind("invalid data|Checksum error in data block 2 (expected 0x12345678, actual 0x", 0), 0u) << text;
    } else {
      EXPECT_EQ(testing::io_of(read.error()), c.expected);
    }
  }
}

TEST(ReadPackage, RefusesNamesOutsideTheNotebook) {
  const char* names[] = {"\\Section.one", "Section.one\\", "Group\\\\Section.one", "Group/", ".",
                         "Group\\.\\Section.one", "..\\Section.one", "Group\\..", "C:\\Section.one", "a:b.one"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    RawCabinet cabinet;
    add_folder(cabinet, {{"Open Notebook.onetoc2", pattern(10, 1)}, {name, pattern(10, 2)}}, cab::kCompressionNone);
    auto read = read_package(build_cabinet(cabinet), kPackageLimit);
    ASSERT_FALSE(read);
    EXPECT_EQ(testing::io_of(read.error()), "invalid data|The package names a file outside its notebook");
  }
}

TEST(ReadPackage, RefusesTwoFilesOfOneNameAndAFileNamedAsAFolder) {
  struct Case {
    std::vector<std::string> names;
    std::string expected;
  };
  const Case cases[] = {
      {{"Group\\Section.one", "Group/Section.one"}, "invalid data|The package holds two files of one name"},
      {{"A.one", "A.one"}, "invalid data|The package holds two files of one name"},
      {{"Group", "Group\\Section.one"}, "invalid data|The package names one path as a file and as a folder"},
      {{"A\\B\\x.one", "A\\B"}, "invalid data|The package names one path as a file and as a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.front());
    RawCabinet cabinet;
    std::vector<NamedBytes> files;
    for (const auto& name : c.names) files.push_back({name, pattern(10, 9)});
    add_folder(cabinet, files, cab::kCompressionNone);
    auto read = read_package(build_cabinet(cabinet), kPackageLimit);
    ASSERT_FALSE(read);
    EXPECT_EQ(testing::io_of(read.error()), c.expected);
  }
}

// Another tool may list a folder's files in any order; they read in one pass over the folder, whose
// 160,000 bytes the reader's bound would refuse to start over for most files.
TEST(ReadPackage, ReadsAFoldersFilesInAnyOrder) {
  struct Case {
    const char* what;
    std::vector<std::size_t> order;  // of the files in the folder, as the directory lists them
  };
  const Case cases[] = {
      {"in order", {0, 1, 2, 3, 4, 5, 6, 7}},
      {"reversed", {7, 6, 5, 4, 3, 2, 1, 0}},
      {"shuffled", {7, 3, 5, 1, 6, 0, 4, 2}},
  };
  std::vector<NamedBytes> files;
  for (std::uint32_t i = 0; i < 8; ++i) files.push_back({"Section " + std::to_string(i) + ".one", pattern(20000, 10 + i)});
  for (const std::uint16_t compression : {cab::kCompressionNone, cab::kCompressionMszip}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (compression == cab::kCompressionNone ? ", stored" : ", MSZIP"));
      RawCabinet cabinet;
      add_folder(cabinet, files, compression);
      std::vector<testing::RawFile> listed;
      for (const std::size_t i : c.order) listed.push_back(cabinet.files[i]);
      cabinet.files = listed;
      // Archive order is the order in the folder's data.
      expect_files(read_or_fail(build_cabinet(cabinet)), files);
    }
  }
}

TEST(PackageReader, BoundsWhatReadingOutOfOrderMakesItDecompress) {
  // Three files at the end of a folder of 200,000 bytes, each read before the one ahead of it: each
  // starts the folder over.
  RawCabinet cabinet;
  add_folder(cabinet, {{"all", pattern(200000, 3)}}, cab::kCompressionMszip);
  cabinet.files.clear();
  for (std::uint32_t i = 0; i < 3; ++i) cabinet.files.push_back({"f" + std::to_string(i) + ".one", 1, 199997 + i, 0});
  const Bytes image = build_cabinet(cabinet);
  auto reader = open_package(image, kPackageLimit);
  ASSERT_TRUE(reader) << testing::io_of(reader.error());
  auto last = reader->read(2);
  ASSERT_TRUE(last) << testing::io_of(last.error());
  auto before = reader->read(1);
  ASSERT_FALSE(before);
  EXPECT_EQ(testing::io_of(before.error()), "invalid data|The package's files lie too far out of order to be read");
}

// A file held whole in memory is refused from its entry: a damaged first block shows nothing was
// decompressed.
TEST(ReadPackage, RefusesAFilePastTheFileLimitBeforeDecompressing) {
  RawCabinet cabinet;
  cabinet.folders.push_back(testing::mszip_zeros(kPackageFileLimit / cab::kBlockMax + 1));
  cabinet.folders[0].blocks[0].data = {'C', 'K', 0xFF, 0xFF, 0xFF, 0xFF};
  cabinet.files.push_back({"Open Notebook.onetoc2", 10, 0, 0});
  cabinet.files.push_back({"Zeros.one", static_cast<std::uint32_t>(kPackageFileLimit) + 1, 10, 0});
  auto read = read_package(build_cabinet(cabinet), kPackageLimit);
  ASSERT_FALSE(read);
  EXPECT_EQ(testing::io_of(read.error()),
            "file too large|A file of the package declares more than 256 MiB, the most a file of an imported notebook "
            "may hold");
}

// The fuzzer's seeds (make_sample_packages) are whole packages of the sample notebook.
TEST(ReadPackage, ReadsTheSamplePackages) {
  for (const char* name : {"sample-notebook.onepkg", "sample-folders.onepkg"}) {
    SCOPED_TRACE(name);
    const auto entries = read_or_fail(testing::read_file(std::string(QUILLMERE_TESTDATA) + "/" + name));
    std::set<std::string> names;
    for (const auto& entry : entries) names.insert(entry.name);
    EXPECT_EQ(names, (std::set<std::string>{"A.one", "B.one", "Group/C.one", "Group/Open Notebook.onetoc2",
                                            "Open Notebook.onetoc2"}));
  }
}

TEST(PackageReader, StopsAFileWhoseFirstBytesAreRefused) {
  RawCabinet cabinet;
  add_folder(cabinet, sample_files(), testing::lzx_type(18), testing::LzxBlocks::Literal);
  const Bytes image = build_cabinet(cabinet);
  auto reader = open_package(image, kPackageLimit);
  ASSERT_TRUE(reader) << testing::io_of(reader.error());
  std::size_t seen = 0;
  const FirstBytesCheck refuse{100, [&](std::span<const std::uint8_t> first) -> NotebookResult<void> {
                                 seen = first.size();
                                 return notebook_fail(IoErrorKind::InvalidData, "refused");
                               }};
  auto read = reader->read(1, refuse);
  ASSERT_FALSE(read);
  EXPECT_EQ(testing::io_of(read.error()), "invalid data|refused");
  EXPECT_EQ(seen, 100u);
  // A file shorter than the check's bytes is checked whole; the empty one with nothing.
  read = reader->read(2, refuse);
  ASSERT_FALSE(read);
  EXPECT_EQ(seen, 0u);
  // The reader goes on: the others still read, in any order.
  auto last = reader->read(3);
  ASSERT_TRUE(last) << testing::io_of(last.error());
  EXPECT_TRUE(*last == sample_files()[3].data);
  auto first = reader->read(0);
  ASSERT_TRUE(first) << testing::io_of(first.error());
  EXPECT_TRUE(*first == sample_files()[0].data);
}

}  // namespace
}  // namespace notebook
