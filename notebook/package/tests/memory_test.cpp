// A package that declares 16 GiB of zeros in a cabinet of a few megabytes: eight files of the largest
// size, all over the same MSZIP folder of 65,535 blocks of zeros. Unpacking it is refused at the first
// file's header, and the run stays far below the bytes declared.
//
// Peak memory is measured in a child process that runs this test alone: the test binary starts itself
// again (fork and exec) and the child reports how far the high-water mark of its own memory (VmHWM)
// rose from its start to the end of building the cabinet and unpacking it. A fresh image is needed
// because getrusage's ru_maxrss of a child carries the forking process's high-water mark across exec,
// and this process's history (the other tests, the sanitizer's quarantine of freed memory) is not what
// is measured. The rise, not the whole mark, is compared: the sanitized debug binary alone is some
// 430 MB once loaded, all of it resident from the start.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/package/package.hpp"
#include "notebook/package/tests/cabinet_builder.hpp"

namespace notebook {
namespace {

using testing::Bytes;

constexpr long kPeakLimitKiB = 256 * 1024;  // of the rise
constexpr const char* kProbe = "QUILLMERE_PACKAGE_MEMORY_PROBE";  // "<report fd> <destination>"
constexpr const char* kTestName = "UnpackPackage.SixteenGibOfDeclaredZerosIsRefusedInLittleMemory";

Bytes sixteen_gib_of_zeros() {
  testing::RawCabinet cabinet;
  testing::RawFolder folder;
  folder.compression = cab::kCompressionMszip;
  const Bytes zeros(cab::kBlockMax, 0);
  const testing::RawBlock block{testing::mszip_block(zeros), static_cast<std::uint16_t>(cab::kBlockMax), std::nullopt};
  folder.blocks.assign(cab::kMaxBlocksPerFolder, block);
  cabinet.folders.push_back(std::move(folder));
  const auto size = static_cast<std::uint32_t>(cab::kMaxFileBytes);
  cabinet.files.push_back({"Open Notebook.onetoc2", size, 0, 0});
  for (int i = 0; i < 7; ++i) cabinet.files.push_back({"Section " + std::to_string(i) + ".one", size, 0, 0});
  return testing::build_cabinet(cabinet);
}

long high_water_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// The child's part: the verdict as "<0 or 1> <rise of the peak in KiB> <what happened>".
[[noreturn]] void probe(int report, const std::string& destination) {
  int verdict = 1;
  std::string what;
  const long start = high_water_kib();
  {
    const Bytes image = sixteen_gib_of_zeros();
    what = "cabinet of " + std::to_string(image.size()) + " bytes; ";
    auto reader = open_package(image, kPackageLimit);
    if (!reader) {
      what += "open: " + to_string(reader.error());
    } else {
      std::uint64_t declared = 0;
      for (const auto& file : reader->files()) declared += file.size;
      what += "declared " + std::to_string(declared) + " bytes; ";
      auto unpacked = unpack_package(*reader, destination);
      what += unpacked ? std::string("unpacked") : "refused: " + to_string(unpacked.error());
      const bool refused = !unpacked && unpacked.error().kind() == NotebookErrorKind::Document;
      if (refused && declared > (16ull << 30) - (1ull << 20)) verdict = 0;
    }
  }
  const long end = high_water_kib();
  what += "; peak " + std::to_string(end) + " KiB from " + std::to_string(start) + " KiB at the start";
  const std::string text = std::to_string(verdict) + " " + std::to_string(end - start) + " " + what;
  (void)!::write(report, text.data(), text.size());
  ::_exit(0);
}

TEST(UnpackPackage, SixteenGibOfDeclaredZerosIsRefusedInLittleMemory) {
  if (const char* asked = std::getenv(kProbe)) {
    const std::string spec(asked);
    const auto space = spec.find(' ');
    probe(std::stoi(spec.substr(0, space)), spec.substr(space + 1));
  }
  testing::TempFolder parent;
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    (void)::close(report[0]);
    // The child runs this test alone, whatever shard this process is.
    ::unsetenv("GTEST_TOTAL_SHARDS");
    ::unsetenv("GTEST_SHARD_INDEX");
    const std::string spec = std::to_string(report[1]) + " " + parent.file("Zeros");
    ::setenv(kProbe, spec.c_str(), 1);
    const std::string filter = std::string("--gtest_filter=") + kTestName;
    char* const argv[] = {const_cast<char*>("/proc/self/exe"), const_cast<char*>(filter.c_str()), nullptr};
    ::execv("/proc/self/exe", argv);
    ::_exit(127);
  }
  (void)::close(report[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  (void)::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
  int verdict = 1;
  long peak = 0;
  char what[400] = {};
  ASSERT_EQ(std::sscanf(text.c_str(), "%d %ld %399[^\n]", &verdict, &peak, what), 3) << text;
  EXPECT_EQ(verdict, 0) << what;
  EXPECT_GE(peak, 0);
  EXPECT_LT(peak, kPeakLimitKiB) << what;
  std::printf("%s; rise %ld KiB\n", what, peak);
  EXPECT_TRUE(parent.names().empty());
}

}  // namespace
}  // namespace notebook
