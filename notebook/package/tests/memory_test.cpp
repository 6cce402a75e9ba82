// What unpacking costs in memory, measured where nothing else is: a package that declares 16 GiB of
// zeros in a cabinet of a few megabytes (64 files of the largest size accepted, all over the same MSZIP
// folder of 65,535 blocks of zeros) is refused at the first file's header; a real section of 128 MiB,
// which our writer makes around one large attachment, is unpacked with its bytes streamed to disk.
//
// Peak memory is measured in a fresh image of the test binary that runs one test alone (fresh_image.hpp):
// how far its high-water mark rose from its start to the end of unpacking. The rise, not the whole mark,
// is compared: the sanitized debug binary alone is some 430 MB once loaded, all of it resident from the
// start.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/package/export.hpp"
#include "notebook/package/package.hpp"
#include "notebook/package/tests/cabinet_builder.hpp"
#include "notebook/package/tests/fresh_image.hpp"
#include "notebook/package/tests/notebook_fixture.hpp"
#include "onestore/read/tests/section_fixture.hpp"

namespace notebook {
namespace {

using testing::Bytes;

constexpr long kPeakLimitKiB = 256 * 1024;  // of the rise, for the refused zeros
constexpr long kStreamedLimitKiB = 32 * 1024;  // of the rise, for the unpacked section
constexpr std::size_t kLargeSection = std::size_t{128} << 20;
// "<report fd> <destination> <package file or ->", set for the child.
constexpr const char* kProbe = "QUILLMERE_PACKAGE_MEMORY_PROBE";

Bytes sixteen_gib_of_zeros() {
  testing::RawCabinet cabinet;
  cabinet.folders.push_back(testing::mszip_zeros(cab::kMaxBlocksPerFolder));
  const auto size = static_cast<std::uint32_t>(kPackageFileLimit);
  const std::size_t files = kPackageLimit / kPackageFileLimit;
  cabinet.files.push_back({"Open Notebook.onetoc2", size, 0, 0});
  for (std::size_t i = 1; i < files; ++i) cabinet.files.push_back({"Section " + std::to_string(i) + ".one", size, 0, 0});
  return testing::build_cabinet(cabinet);
}

// A notebook of one table of contents and one section around an attachment of `bytes` bytes, as the
// exporter writes it.
Bytes section_package(std::size_t bytes) {
  onestore::testing::SectionSpec spec;
  onestore::testing::PageSpec page;
  page.title = "Recording";
  onestore::testing::ParagraphSpec paragraph;
  paragraph.attachment = onestore::testing::AttachmentSpec{"take", "wav", Bytes(bytes, 0), "take.wav"};
  page.outlines = {onestore::testing::OutlineSpec{1.0f, 2.0f, 12.0f, {paragraph}}};
  spec.pages.push_back(page);
  Bytes section = onestore::testing::build_section(spec).image;
  const Bytes toc = testing::toc_or_fail({{"Large.one", testing::file_identity(section)}}, {});
  auto image = build_package({{"Open Notebook.onetoc2", toc}, {"Large.one", std::move(section)}});
  if (!image) ADD_FAILURE() << to_string(image.error());
  return image ? std::move(*image) : Bytes{};
}

// What the child reports: "<0 or 1> <rise of the peak in KiB> <what happened>".
struct Report {
  int verdict = 1;
  long rise = 0;
  std::string what;
};

// The child's part: unpacks the package (the zeros built here for "-", else the file `package`) and
// judges the outcome.
[[noreturn]] void probe(int report, const std::string& destination, const std::string& package) {
  int verdict = 1;
  std::string what;
  // A small package unpacked first binds the functions of the unpacking path and sets up what they keep
  // for the process (with the layers linked as shared libraries, lazily on the first call), so that the
  // rise measured is the unpacking's own.
  bool warmed = false;
  {
    const testing::TempFolder scratch;  // apart from the destination's folder, which must stay clean
    const Bytes small = section_package(4096);
    auto warm = open_package(small, kPackageLimit);
    warmed = warm && unpack_package(*warm, scratch.file("warm-up"));
    if (!warmed) what = "the warm-up failed; ";
  }
  const long start = testing::high_water_kib();
  {
    const Bytes image = package == "-" ? sixteen_gib_of_zeros() : testing::read_file(package);
    what += "cabinet of " + std::to_string(image.size()) + " bytes; ";
    auto reader = open_package(image, kPackageLimit);
    if (!reader) {
      what += "open: " + to_string(reader.error());
    } else {
      std::uint64_t declared = 0;
      for (const auto& file : reader->files()) declared += file.size;
      what += "declared " + std::to_string(declared) + " bytes; ";
      auto unpacked = unpack_package(*reader, destination);
      what += unpacked ? std::string("unpacked") : "refused: " + to_string(unpacked.error());
      if (package == "-") {
        const bool refused = !unpacked && unpacked.error().kind() == NotebookErrorKind::Document;
        if (refused && declared == kPackageLimit) verdict = 0;
      } else if (unpacked && declared > kLargeSection) {
        verdict = 0;
      }
    }
  }
  if (!warmed) verdict = 1;
  const long end = testing::high_water_kib();
  what += "; peak " + std::to_string(end) + " KiB from " + std::to_string(start) + " KiB at the start";
  const std::string text = std::to_string(verdict) + " " + std::to_string(end - start) + " " + what;
  (void)!::write(report, text.data(), text.size());
  ::_exit(0);
}

// Runs the probe of `test` (this test's own name) in a fresh image of this binary.
Report run_probe(const std::string& test, const std::string& destination, const std::string& package) {
  // The child runs this test alone, whatever shard this process is.
  const testing::FreshImageRun run =
      testing::run_fresh_image(kProbe, destination + " " + package, {"--gtest_filter=UnpackPackage." + test},
                               {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"});
  Report result;
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.report;
  char what[400] = {};
  EXPECT_EQ(std::sscanf(run.report.c_str(), "%d %ld %399[^\n]", &result.verdict, &result.rise, what), 3) << run.report;
  result.what = what;
  std::printf("%s; rise %ld KiB\n", what, result.rise);
  return result;
}

// In the child, the probe; the parameters are the ones run_probe gave.
void probe_if_asked() {
  const char* asked = std::getenv(kProbe);
  if (!asked) return;
  char destination[4096] = {};
  char package[4096] = {};
  int report = -1;
  if (std::sscanf(asked, "%d %4095s %4095s", &report, destination, package) != 3) ::_exit(126);
  probe(report, destination, package);
}

TEST(UnpackPackage, SixteenGibOfDeclaredZerosIsRefusedInLittleMemory) {
  probe_if_asked();
  testing::TempFolder parent;
  const Report report = run_probe("SixteenGibOfDeclaredZerosIsRefusedInLittleMemory", parent.file("Zeros"), "-");
  EXPECT_EQ(report.verdict, 0) << report.what;
  EXPECT_GE(report.rise, 0);
  EXPECT_LT(report.rise, kPeakLimitKiB) << report.what;
  EXPECT_TRUE(parent.names().empty());
}

// The section goes to disk piece by piece: the rise stays far below its size.
TEST(UnpackPackage, ALargeSectionIsStreamedToDisk) {
  probe_if_asked();
  testing::TempFolder parent;
  const std::string package = parent.file("Large.onepkg");
  testing::write_file(package, section_package(kLargeSection));
  const std::string destination = parent.file("Large");
  const Report report = run_probe("ALargeSectionIsStreamedToDisk", destination, package);
  EXPECT_EQ(report.verdict, 0) << report.what;
  EXPECT_GE(report.rise, 0);
  EXPECT_LT(report.rise, kStreamedLimitKiB) << report.what;
  EXPECT_GT(std::filesystem::file_size(destination + "/Large.one"), kLargeSection);
}

}  // namespace
}  // namespace notebook
