// The page list's title keys: full Unicode lower case, blank titles keyed as "Untitled page" in the
// second form only, ordinals counting up in the order the positions are given.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "quillmere/app/views/page_list/page_keys.hpp"

namespace quillmere {
namespace {
namespace page_keys_test {

onestore::PageListEntry titled(std::string title) { return {std::move(title), onestore::ExGuid{}, 1}; }

TEST(PageKeys, TitlesInLowerCase) {
  struct Case {
    const char* what;
    std::string title;
    std::string plain;     // the first form's key
    std::string untitled;  // the second form's
  };
  const Case cases[] = {
      {"ASCII", "Trip PLANS", "trip plans", "trip plans"},
      {"an upper-case accented letter first", "\xC3\x89t\xC3\xA9 notes", "\xC3\xA9t\xC3\xA9 notes", "\xC3\xA9t\xC3\xA9 notes"},
      {"a final capital sigma", "\xCE\x9F\xCE\xA3", "\xCE\xBF\xCF\x82", "\xCE\xBF\xCF\x82"},
      {"beyond the basic plane", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", "\xF0\x90\x90\xA8"},
      {"blanks only", " \t ", " \t ", "untitled page"},
      {"empty", "", "", "untitled page"},
      {"a blank in a title is kept, untrimmed", " A ", " a ", " a "},
      {"no-break space is white space", "\xC2\xA0", "\xC2\xA0", "untitled page"},
  };
  for (const Case& c : cases) {
    const std::vector<onestore::PageListEntry> pages{titled(c.title)};
    const std::size_t only[] = {0};
    EXPECT_EQ(title_sort_keys(pages, only, 0), (std::vector<TitleKey>{{c.plain, 0}})) << c.what;
    EXPECT_EQ(title_sort_keys_untitled(pages, only, 0), (std::vector<TitleKey>{{c.untitled, 0}})) << c.what;
  }
}

TEST(PageKeys, OrdinalsFollowTheGivenPositions) {
  const std::vector<onestore::PageListEntry> pages{titled("b"), titled("A"), titled("")};
  const std::size_t positions[] = {2, 0, 1, 0};
  EXPECT_EQ(title_sort_keys_untitled(pages, positions, 7),
            (std::vector<TitleKey>{{"untitled page", 7}, {"b", 8}, {"a", 9}, {"b", 10}}));
  EXPECT_TRUE(title_sort_keys(pages, {}, 3).empty());
  // Equal titles keep the order they were taken in.
  std::vector<TitleKey> sorted = title_sort_keys(pages, positions, 0);
  std::ranges::sort(sorted);
  EXPECT_EQ(sorted, (std::vector<TitleKey>{{"", 0}, {"a", 2}, {"b", 1}, {"b", 3}}));
}

}  // namespace page_keys_test
}  // namespace
}  // namespace quillmere
