// The texts made of notebook paths: sibling names, free names for new entries, paths carried along a
// renamed group.
#include "quillmere/app/services/library/path_texts.hpp"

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

TEST(PathTexts, AFreeEntryNameIsTheFirstNotTakenInAnyAsciiCase) {
  struct Case {
    const char* what;
    Texts taken;
    const char* base;
    bool numbered;
    const char* name;
  };
  const Case cases[] = {
      {"an empty group", {}, "New Section", true, "New Section 1"},
      {"never the bare base when numbered", {"New Section"}, "New Section", true, "New Section 1"},
      {"upper case takes the name", {"New Section 1", "NEW SECTION 2"}, "New Section", true, "New Section 3"},
      {"a gap is filled", {"New Section 2", "new section 1", "New Section 4"}, "New Section", true, "New Section 3"},
      {"the bare base for a group", {"Plans"}, "New Section Group", false, "New Section Group"},
      {"then numbered from 2", {"new section group"}, "New Section Group", false, "New Section Group 2"},
      {"a group's name counts for a section", {"New Section 1"}, "New Section", true, "New Section 2"},
      {"a longer name takes nothing", {"New Section 1 ", "New Section 10"}, "New Section", true, "New Section 1"},
      // Only A to Z fold: an upper- and a lower-case A with diaeresis are two names.
      {"other letters compared exactly", {"\u00c4nderungen"}, "\u00e4nderungen", false, "\u00e4nderungen"},
      {"the same letters are taken", {"\u00e4nderungen"}, "\u00e4nderungen", false, "\u00e4nderungen 2"},
  };
  for (const Case& c : cases) EXPECT_EQ(free_entry_name(c.taken, c.base, c.numbered), c.name) << c.what;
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
  // A current section in a group renamed A to B follows it; one in AB stays.
  EXPECT_EQ(rebase_path("A/C/S.one", "A", "B"), "B/C/S.one");
  EXPECT_EQ(rebase_path("AB/S.one", "A", "B"), "AB/S.one");
  for (const Case& c : cases) EXPECT_EQ(rebase_path(c.path, "A/B", "X/Y"), c.rebased) << c.path;
  EXPECT_EQ(rebase_path("A/B/C.one", "A/B", ""), "/C.one") << "the new prefix is taken as it is";
}

}  // namespace path_texts_test
}  // namespace
