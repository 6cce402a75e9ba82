// The fonts the application's tests draw with. Fallback glyphs (bullets, arrows, symbols) come from
// whatever fontconfig offers, so a picture drawn under the machine's own configuration differs from its
// reference. The binary pins the toolkit text tests' configuration itself, before any test asks
// fontconfig, so a test run alone or outside ctest draws what ctest draws. With
// QUILLMERE_TEST_SYSTEM_FONTS set the pin is left off: the tests that compare no pictures then run with
// what a desktop's user has.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "canvas/canvas.hpp"

namespace {
namespace test_fonts_test {

bool system_fonts() { return ::getenv("QUILLMERE_TEST_SYSTEM_FONTS") != nullptr; }

class PinnedFonts : public ::testing::Environment {
 public:
  void SetUp() override {
    if (system_fonts()) return;
    // Each text context loads a configuration of its own when it first looks a font up, and nothing
    // does so before the tests start, so every one reads this. No thread is running yet: nothing reads
    // the environment while it changes.
    ::setenv("FONTCONFIG_FILE", (std::string(QUILLMERE_TESTDATA) + "/fonts/fonts.conf").c_str(), 1);
  }
};

[[maybe_unused]] ::testing::Environment* const pinned = ::testing::AddGlobalTestEnvironment(new PinnedFonts);

// The references assume the pinned set: the Noto and DejaVu faces alone. None of the substituted
// families, so every built-in face is registered, and none of the faces metric-compatible with them that
// a desktop's own configuration often adds, which would serve fallback glyphs of their own. A machine
// where the pin does not hold is told here, not by pixel counts.
TEST(TestFonts, ThePinnedSetHoldsNotoAndDejaVuAlone) {
  if (system_fonts()) GTEST_SKIP() << "run with the system's fonts";
  for (const char* family : {"Calibri", "Arial", "Times New Roman", "Courier New", "Carlito", "Arimo", "Tinos",
                             "Cousine"}) {
    EXPECT_FALSE(canvas::system_has_family(family)) << family;
  }
  for (const char* family : {"Noto Sans", "Noto Sans Symbols2", "DejaVu Sans"}) {
    EXPECT_TRUE(canvas::system_has_family(family)) << family;
  }
}

}  // namespace test_fonts_test
}  // namespace
