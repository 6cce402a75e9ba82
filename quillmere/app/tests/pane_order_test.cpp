// The task pane's orders and groups: tables of result rows and tagged notes sorted and cut into headed
// groups, the date texts and date groups around a Sunday, the Tags Summary's scopes and its page group.
// The local zone is UTC for these tests, so days are those of the stored times.
#include "quillmere/app/views/pane/pane_order.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {
namespace pane_order_test {

using namespace quillmere;

// Time32 seconds at noon UTC of some days, and their day numbers.
constexpr std::uint64_t kMarch5th2025 = 1425643200;
constexpr std::uint64_t kMarch6th2025 = 1425729600;
constexpr std::uint64_t kDecember1st2024 = 1417478400;
constexpr std::int64_t kSunday = 20807;  // 2026-12-20
constexpr std::uint64_t kDay = 86400;
constexpr std::uint64_t kSundayNoon = 1482235200;

class UtcZone : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* zone = std::getenv("TZ")) saved_ = zone;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  void TearDown() override {
    if (saved_) ::setenv("TZ", saved_->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> saved_;
};

SearchResult result(std::string key, std::string title, std::uint64_t modified, std::uint64_t position = 0) {
  SearchResult row;
  row.key = std::move(key);
  row.title = std::move(title);
  row.modified = modified;
  row.position = position;
  return row;
}

TaggedNote note(std::string tag, std::string text, std::uint64_t time, std::string key = "nb\nA.one",
                std::string title = "Page") {
  TaggedNote n;
  n.key = std::move(key);
  n.title = std::move(title);
  n.tag = std::move(tag);
  n.text = std::move(text);
  n.time = time;
  return n;
}

struct ResultCase {
  const char* name;
  std::vector<SearchResult> rows;
  SortChoice sort;
  bool descending;
  std::vector<std::size_t> order;
  std::vector<std::size_t> starts;
  std::vector<std::string> headings;
};

using PaneOrderTest = UtcZone;

TEST_F(PaneOrderTest, SearchResultsAreSortedAndGrouped) {
  const std::vector<ResultCase> cases = {
      {"no rows", {}, SortChoice::Title, true, {}, {}, {}},
      {"one row", {result("nb\nB.one", "zed", 5)}, SortChoice::Title, true, {0}, {0}, {"Z"}},
      {"equal times descending come out in reverse input order",
       {result("k", "a", kMarch5th2025), result("k", "b", kMarch5th2025), result("k", "c", kDecember1st2024)},
       SortChoice::DateModified,
       true,
       {1, 0, 2},
       {0, 2},
       {"March, 2025", "December, 2024"}},
      {"ascending dates",
       {result("k", "a", kMarch6th2025), result("k", "b", kDecember1st2024), result("k", "c", kMarch5th2025)},
       SortChoice::DateModified,
       false,
       {1, 2, 0},
       {0, 1},
       {"December, 2024", "March, 2025"}},
      {"a blank title sorts and heads as Untitled page; a leading blank is its own heading",
       {result("k", "Zeta", 0), result("k", "   ", 0), result("k", " abc", 0), result("k", "apple", 0)},
       SortChoice::Title,
       false,
       {2, 3, 1, 0},
       {0, 1, 2, 3},
       {" ", "A", "U", "Z"}},
      {"sharp s upper-cases to two letters",
       {result("k", "\xC3\x9F" "e", 0)},
       SortChoice::Title,
       false,
       {0},
       {0},
       {"SS"}},
      {"equal titles keep their input order; descending reverses the groups",
       {result("k", "beta", 0), result("k", "Alpha", 0), result("k", "alpha", 0)},
       SortChoice::Title,
       true,
       {0, 2, 1},
       {0, 1},
       {"B", "A"}},
      {"sections by name, then key, then index position; a key without a line feed is its own path",
       {result("nb\nWork.one", "x", 0, 4), result("Loose.one", "y", 0, 1),
        result("nb\nOneNote_RecycleBin/OneNote_DeletedPages.one", "z", 0, 2), result("nb\nwork.one", "w", 0, 3),
        result("nb\nWork.one", "v", 0, 0)},
       SortChoice::Section,
       false,
       {2, 1, 4, 0, 3},
       {0, 1, 2, 4},
       {"Deleted Pages", "Loose", "Work", "work"}},
  };
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.name);
    const OrderedList list = order_search_results(c.rows, c.sort, c.descending);
    EXPECT_EQ(list.order, c.order);
    EXPECT_EQ(list.group_starts, c.starts);
    EXPECT_EQ(list.headings, c.headings);
  }
}

TEST_F(PaneOrderTest, DateTextsFollowTheDisplayOrder) {
  const std::vector<SearchResult> rows = {result("k", "a", kMarch5th2025), result("k", "b", kDecember1st2024)};
  const std::vector<std::size_t> order = {1, 0};
  EXPECT_EQ(result_date_texts(order, rows), (std::vector<std::string>{"12/1/2024", "3/5/2025"}));
}

TEST_F(PaneOrderTest, DateGroupsAroundASunday) {
  struct Case {
    const char* name;
    std::uint64_t time;
    TagScope group;
    std::vector<TagScope> passes;  // of the date scopes
  };
  using S = TagScope;
  const std::vector<Case> cases = {
      {"today", kSundayNoon, S::Today, {S::Today, S::ThisWeek}},
      {"next week, a clock change", kSundayNoon + 7 * kDay, S::Today, {S::Today, S::ThisWeek}},
      {"Saturday before", kSundayNoon - kDay, S::Yesterday, {S::Yesterday, S::LastWeek}},
      {"the Sunday before", kSundayNoon - 7 * kDay, S::LastWeek, {S::LastWeek}},
      {"the Saturday a week before", kSundayNoon - 8 * kDay, S::Older, {S::Older}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TaggedNote n = note("To Do", "x", c.time);
    EXPECT_EQ(date_group_of(n, kSunday), c.group);
    std::vector<TagScope> passed;
    for (const S scope : {S::Today, S::Yesterday, S::ThisWeek, S::LastWeek, S::Older})
      if (keep_tagged_note(n, scope, kSunday, false)) passed.push_back(scope);
    EXPECT_EQ(passed, c.passes);
    for (const S scope : {S::PageGroup, S::Section, S::SectionGroup, S::Notebook, S::AllNotebooks})
      EXPECT_TRUE(keep_tagged_note(n, scope, kSunday, false));
  }
}

TEST_F(PaneOrderTest, TaggedNotesAreGroupedByEachChoice) {
  const std::vector<TaggedNote> notes = {
      note("Todo", "buy milk", kSundayNoon - kDay, "nb\nB.one", "Shopping"),
      note("Important", "Call Ann", kSundayNoon, "nb\nA.one", "  "),
      note("todo", "after", kSundayNoon - 30 * kDay, "nb\nA.one", "Plans"),
      note("Todo", "again", kSundayNoon, "nb\nB.one", "Shopping"),
  };
  struct Case {
    TagGrouping grouping;
    std::vector<std::size_t> order;
    std::vector<std::size_t> starts;
    std::vector<std::string> headings;
  };
  const std::vector<Case> cases = {
      // The two spellings of one tag sort as equal, in input order, and head a group at each change.
      {TagGrouping::TagName, {1, 0, 2, 3}, {0, 1, 2, 3}, {"Important", "Todo", "todo", "Todo"}},
      {TagGrouping::Section, {1, 2, 0, 3}, {0, 2}, {"A", "B"}},
      {TagGrouping::Title, {2, 0, 3, 1}, {0, 1, 3}, {"Plans", "Shopping", "Untitled page"}},
      {TagGrouping::Date, {1, 3, 0, 2}, {0, 2, 3}, {"Today's notes", "Yesterday's notes", "Older notes"}},
      {TagGrouping::NoteText, {2, 3, 0, 1}, {0}, {"Note text"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.grouping));
    const OrderedList list = order_tagged_notes(notes, c.grouping, kSunday);
    EXPECT_EQ(list.order, c.order);
    EXPECT_EQ(list.group_starts, c.starts);
    EXPECT_EQ(list.headings, c.headings);
  }
  EXPECT_EQ(order_tagged_notes({}, TagGrouping::Date, kSunday), OrderedList{});
}

TEST_F(PaneOrderTest, UncheckedOnlyDropsCompletedNotes) {
  std::vector<TaggedNote> notes = {note("a", "1", kSundayNoon), note("b", "2", kSundayNoon), note("c", "3", kSundayNoon)};
  notes[1].completed = 1;
  filter_tagged_notes(notes, TagScope::Notebook, kSunday, true);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].tag, "a");
  EXPECT_EQ(notes[1].tag, "c");
}

onestore::ExGuid page(std::uint32_t n) { return onestore::ExGuid{onestore::Guid{}, n}; }

TEST(PaneOrder, PageGroupRunsFromTheTopLevelPageToTheNext) {
  const std::vector<onestore::PageListEntry> pages = {
      {"a", page(1), 2}, {"b", page(2), 3}, {"c", page(3), 2}, {"d", page(4), 3}, {"e", page(5), 3}, {"f", page(6), 2}};
  struct Case {
    std::uint32_t current;
    std::vector<onestore::ExGuid> group;
  };
  const std::vector<Case> cases = {
      {1, {page(1), page(2)}},
      {5, {page(3), page(4), page(5)}},
      {6, {page(6)}},
      {9, {}},  // not in the list
  };
  for (const Case& c : cases) EXPECT_EQ(current_page_group(pages, page(c.current)), c.group) << c.current;
  // A subpage before any page of the top level has no group.
  const std::vector<onestore::PageListEntry> orphan = {{"a", page(1), 3}, {"b", page(2), 2}};
  EXPECT_TRUE(current_page_group(orphan, page(1)).empty());
}

TEST(PaneOrder, TaggedNotesAreCollectedByScope) {
  auto entry = [](std::string key, std::uint32_t n, std::string tag) {
    notebook::SearchEntry e;
    e.key = key;
    e.page = page(n);
    e.tags.push_back(note(std::move(tag), "t", 0, key));
    return e;
  };
  const std::vector<notebook::SearchEntry> entries = {entry("nb\nA.one", 1, "one"), entry("nb\nA.one", 2, "two"),
                                                      entry("nb\nG/B.one", 3, "three"), entry("other\nC.one", 4, "four")};
  auto tags = [](const std::vector<TaggedNote>& notes) {
    std::vector<std::string> out;
    for (const TaggedNote& n : notes) out.push_back(n.tag);
    return out;
  };
  TagScopeContext context;
  context.place = {"nb", "A.one"};
  context.section_key = "nb\nA.one";
  context.page_group = {page(2)};
  struct Case {
    TagScope scope;
    std::vector<std::string> tags;
  };
  const std::vector<Case> cases = {
      {TagScope::PageGroup, {"two"}},
      {TagScope::Section, {"one", "two"}},
      {TagScope::Notebook, {"one", "two", "three"}},
      {TagScope::AllNotebooks, {"one", "two", "three", "four"}},
      {TagScope::Yesterday, {"one", "two", "three", "four"}},
  };
  for (const Case& c : cases) {
    context.scope = c.scope;
    EXPECT_EQ(tags(collect_tagged_notes(entries, context)), c.tags) << static_cast<int>(c.scope);
  }
  // With the current page missing from the list the page group is empty, and so is the summary.
  context.scope = TagScope::PageGroup;
  context.page_group.clear();
  EXPECT_TRUE(collect_tagged_notes(entries, context).empty());
  context.page_group = {page(2)};
  context.section_key.reset();  // no notebook open
  EXPECT_TRUE(collect_tagged_notes(entries, context).empty());
}

}  // namespace pane_order_test
}  // namespace
