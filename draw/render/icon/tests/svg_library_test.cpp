#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "draw/render/icon/coverage.hpp"

namespace draw {
namespace {
namespace svg_library_test {

constexpr const char* kLibrary = "librsvg-2.so.2";
constexpr const char* kFreshProcess = "QUILLMERE_SVG_LIBRARY_TEST_FRESH";

bool loaded() { return ::dlopen(kLibrary, RTLD_LAZY | RTLD_NOLOAD) != nullptr; }

// The SVG library and the libraries it brings are loaded when the first path is drawn, not when the
// program starts: a program that draws no icon never pays for them.
TEST(SvgLibrary, IsLoadedByTheFirstPathDrawnAndNotBefore) {
  if (std::getenv(kFreshProcess) == nullptr && loaded()) {
    // A test before this one in the process drew a path: the check runs again in a process of its own.
    // Unsharded, so that the one test does run there.
    const std::string command = "env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX " + std::string(kFreshProcess) + "=1 '" +
                                std::filesystem::read_symlink("/proc/self/exe").string() +
                                "' --gtest_filter=SvgLibrary.IsLoadedByTheFirstPathDrawnAndNotBefore > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << "the library was loaded before any path was drawn";
    return;
  }
  EXPECT_FALSE(loaded());
  const std::vector<std::uint8_t> square = icon::path_coverage("M2 2H14V14H2Z", {}, 16);
  EXPECT_TRUE(loaded());
  ASSERT_EQ(square.size(), 256u);
  EXPECT_EQ(square[8 * 16 + 8], 255);
  EXPECT_EQ(square[0], 0);
}

}  // namespace svg_library_test
}  // namespace
}  // namespace draw
