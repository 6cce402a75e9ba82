// The texts made of notebook paths: sibling names, paths carried along a renamed group, the location
// list's components.
#include "quillmere/app/library/path_texts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace path_texts_test {

using namespace quillmere;
using Texts = std::vector<std::string>;

TEST(PathTexts, SiblingNamesAreLastComponentsWithoutTheSectionExtension) {
  LibraryGroup group;
  group.path = "Group";
  LibraryGroup sub;
  sub.path = "Group/Sub";
  group.groups.push_back(sub);
  for (const char* path : {"Group/Notes.one", "Group/a.one.one", "Group/one", "Group/Plan.ONE", "Loose.one"}) {
    LibrarySection section;
    section.path = path;
    group.sections.push_back(section);
  }
  EXPECT_EQ(sibling_names(group), (Texts{"Sub", "Notes", "a.one", "one", "Plan.ONE", "Loose"}));
  EXPECT_TRUE(sibling_names(LibraryGroup{}).empty());
}

TEST(PathTexts, RebasingMovesOnlyThePrefixAndWhatLiesUnderIt) {
  struct Case {
    std::string path, rebased;
  };
  const Case cases[] = {
      {"A/B", "X/Y"},
      {"A/B/C.one", "X/Y/C.one"},
      {"A/B/D/E.one", "X/Y/D/E.one"},
      {"A/BC.one", "A/BC.one"},
      {"A", "A"},
      {"Z/A/B/C.one", "Z/A/B/C.one"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(rebase_path(c.path, "A/B", "X/Y"), c.rebased) << c.path;
  EXPECT_EQ(rebase_path("A/B/C.one", "A/B", ""), "/C.one") << "the new prefix is taken as it is";
}

TEST(PathTexts, SegmentsOfTextsAndOfPaths) {
  EXPECT_EQ(path_segments(std::string_view("/home//me/Notes/")), (Texts{"home", "me", "Notes"}));
  EXPECT_EQ(path_segments(std::string_view("")), Texts{});
  EXPECT_EQ(path_segments(std::string_view("///")), Texts{});
  EXPECT_EQ(path_segments(std::filesystem::path("/home/me/./../Notes/")), (Texts{"home", "me", ".", "..", "Notes"}));
  EXPECT_EQ(path_segments(std::filesystem::path("/")), Texts{});
  EXPECT_EQ(path_segments(std::filesystem::path("rel/caf\u00e9")), (Texts{"rel", "caf\u00e9"}));
  EXPECT_EQ(path_segments(std::filesystem::path(std::string("/a\xFF") + "b")), (Texts{"a\uFFFDb"}));
}

}  // namespace path_texts_test
}  // namespace
