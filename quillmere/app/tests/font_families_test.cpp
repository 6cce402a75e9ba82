// The font lists' families: the names as the lists show them, the installed families fontconfig lists
// (the tests' pinned Noto and DejaVu set), and the job that hands them, with the registered ones, to
// the state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "quillmere/app/services/jobs/font_families.hpp"
#include "quillmere/app/views/shell/menu_rows.hpp"
#include "quillmere/app/tests/posted_work.hpp"

namespace {
namespace font_families_test {

using namespace quillmere;
using Names = std::vector<std::string>;

TEST(FontListNames, HiddenLeftOutSortedByLowerCaseRepeatsRemoved) {
  struct Case {
    const char* what;
    Names names;
    Names listed;
  };
  const Case cases[] = {
      {"a name beginning with a dot is hidden", {".SF NS Text", "Arial", ".Hidden"}, {"Arial"}},
      {"case does not order", {"ubuntu", "DejaVu Serif", "arimo", "Cousine"}, {"arimo", "Cousine", "DejaVu Serif", "ubuntu"}},
      {"a prefix comes first", {"Noto Sans Mono", "Noto Sans"}, {"Noto Sans", "Noto Sans Mono"}},
      {"repeats anywhere become one", {"Noto Sans", "Arial", "Noto Sans", "Arial", "Noto Sans"}, {"Arial", "Noto Sans"}},
      // Lower-cased by Unicode and compared byte by byte: É lowers to é, whose bytes follow every ASCII letter.
      {"lower case is Unicode's", {"\xC3\x89toile", "Zeta", "\xC3\xA9mile"}, {"Zeta", "\xC3\xA9mile", "\xC3\x89toile"}},
      {"an empty name is none", {"", "Arial"}, {"Arial"}},
  };
  for (const Case& c : cases) EXPECT_EQ(font_list_names(c.names), c.listed) << c.what;
  // Names that differ in case alone are two families; their order is either.
  EXPECT_EQ(font_list_names({"dejavu sans", "DejaVu Sans"}).size(), 2u);
}

// Every family name of a font, the second ones too ("DejaVu Serif Condensed" is a DejaVu Serif face's).
TEST(InstalledFontFamilies, EveryFamilyOfThePinnedSet) {
  const Names installed = installed_font_families();
  for (const char* family : {"DejaVu Serif", "DejaVu Serif Condensed", "DejaVu Sans Mono", "Noto Sans"})
    EXPECT_NE(std::find(installed.begin(), installed.end(), family), installed.end()) << family;
  // The pinned set has none of the built-in faces' families; a desktop's own configuration may.
  if (::getenv("QUILLMERE_TEST_SYSTEM_FONTS") == nullptr) {
    EXPECT_EQ(std::find(installed.begin(), installed.end(), "Carlito"), installed.end());
  }
}

// The job posts the installed and the registered families, listed as the lists show them.
TEST(FontFamiliesJob, PostsTheSortedListToTheState) {
  AppState state;
  state.proxy = EventProxy::unwoken();
  const canvas::CanvasFonts fonts = canvas::register_font_substitutes();
  spawn_font_families_job(state.proxy, fonts);
  EXPECT_TRUE(posted_testing::run_completions(state, 1).empty());
  const Names& families = state.font_families;
  EXPECT_EQ(families, font_list_names(families)) << "sorted, each once";
  for (const char* family : {"Calibri", "Courier New", "DejaVu Serif", "Noto Sans"})
    EXPECT_NE(std::find(families.begin(), families.end(), family), families.end()) << family;
}

// The lists start with their own families and add each other one once, in order.
TEST(FontListFamilies, OwnFirstThenEachOtherOnce) {
  const std::string_view first[] = {"Calibri", "Arial"};
  const Names recent = {"DejaVu Serif", "Calibri", ""};
  const Names installed = {"Arial", "DejaVu Sans", "DejaVu Serif", "Noto Sans"};
  EXPECT_EQ(font_list_families(first, {recent, installed}),
            (Names{"Calibri", "Arial", "DejaVu Serif", "DejaVu Sans", "Noto Sans"}));
  EXPECT_EQ(font_list_families(first, {}), (Names{"Calibri", "Arial"}));
}

}  // namespace font_families_test
}  // namespace
