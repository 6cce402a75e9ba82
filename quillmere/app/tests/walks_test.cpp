// The window's walks and the search's list operations: a walk asked past a failure, the date filters
// over a table of tagged notes (a Sunday, a Wednesday, zones east and west of UTC), and pages read for printing from a notebook the notebook library wrote: the open
// page's held copy used once, blank pages left out, a section that cannot be opened ending the walk.
#include "quillmere/app/services/walk.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "quillmere/app/services/jobs/page_reads.hpp"
#include "quillmere/app/views/pane/pane_order.hpp"
#include "quillmere/app/services/search/search_walks.hpp"
#include "quillmere/app/tests/body_fixture.hpp"
#include "quillmere/app/tests/page_window.hpp"
#include "quillmere/app/services/unsaved.hpp"

namespace {
namespace walks_test {

namespace bt = quillmere::body_testing;
using namespace quillmere;

// A walk over numbers that passes over the even ones and fails at `failing`, counting its steps.
Walk<int, std::string> numbers(std::vector<int> list, int failing, int& steps, std::optional<std::string>& failure) {
  return walk_each(
      std::move(list),
      [failing, &steps](int n) -> std::expected<std::optional<int>, std::string> {
        ++steps;
        if (n == failing) return std::unexpected("failed at " + std::to_string(n));
        if (n % 2 == 0) return std::nullopt;
        return n;
      },
      failure);
}

TEST(Walk, YieldsOnRequestAndEndsForGoodAtAFailureItStores) {
  struct Case {
    std::string name;
    std::vector<int> list;
    int failing;
    std::vector<int> items;
    std::optional<std::string> failure;
    int steps;  // the elements looked at in all
  };
  const std::vector<Case> cases = {
      {"to the end", {1, 2, 3, 5}, 0, {1, 3, 5}, std::nullopt, 4},
      {"a failure after two items", {1, 3, 7, 9}, 7, {1, 3}, "failed at 7", 3},
      {"a failure first", {7, 1}, 7, {}, "failed at 7", 1},
      {"passed over to a failure", {2, 4, 7, 1}, 7, {}, "failed at 7", 3},
      {"nothing", {}, 0, {}, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    int steps = 0;
    std::optional<std::string> failure = "an earlier failure";
    Walk<int, std::string> walk = numbers(c.list, c.failing, steps, failure);
    EXPECT_EQ(steps, 0) << c.name << ": nothing is looked at before the first request";
    std::vector<int> items;
    while (std::optional<int> item = walk.next()) items.push_back(*item);
    EXPECT_EQ(items, c.items) << c.name;
    EXPECT_TRUE(walk.ended()) << c.name;
    EXPECT_FALSE(walk.next().has_value()) << c.name << ": asked again after its end";
    EXPECT_EQ(steps, c.steps) << c.name << ": nothing looked at after the end";
    // The slot is replaced by the walk's failure and left as it was by a walk that ends well.
    EXPECT_EQ(failure, c.failure ? c.failure : std::optional<std::string>("an earlier failure")) << c.name;
  }
}

TEST(Walk, TheFirstItemComesOnlyWhenAsked) {
  int steps = 0;
  std::optional<std::string> failure;
  Walk<int, std::string> walk = numbers({1, 3, 5}, 0, steps, failure);
  EXPECT_EQ(walk.next(), 1);
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(walk.next(), 3);
  EXPECT_EQ(steps, 2);
}

// ---- date filters

// Seconds since 1980 of a UTC moment.
std::uint32_t time32_utc(int year, unsigned month, unsigned day, int hour, int minute) {
  using namespace std::chrono;
  const sys_seconds at = sys_days{std::chrono::year{year} / month / day} + hours{hour} + minutes{minute};
  return static_cast<std::uint32_t>(at.time_since_epoch().count() - 315'532'800);
}
std::int64_t day_of(int year, unsigned month, unsigned day) {
  return std::chrono::sys_days{std::chrono::year{year} / month / day}.time_since_epoch().count();
}

// The zone the C library converts with, for the test's length.
class LocalZone {
 public:
  explicit LocalZone(const char* zone) {
    if (const char* was = std::getenv("TZ")) was_ = was;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~LocalZone() {
    if (was_) {
      ::setenv("TZ", was_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> was_;
};

// The Tags Summary's "Search:" choices over tagged notes, as the pane filters them: the date choices keep
// the notes of their days (weeks from Sunday, days by the local zone), the place choices every date;
// "Show only unchecked items" drops the notes checked off.
TEST(DateScopeFilter, KeepsTheNotesOfTheChoicesDaysWithWeeksFromSunday) {
  struct Dated {
    std::string name;
    std::uint32_t edited;
    bool checked_off = false;
  };
  // December 2026: the 13th and the 20th are Sundays.
  const std::vector<Dated> days = {
      {"Sat 12th", time32_utc(2026, 12, 12, 12, 0)},  {"Sun 13th", time32_utc(2026, 12, 13, 9, 0)},
      {"Fri 18th", time32_utc(2026, 12, 18, 12, 0)},  {"Sat 19th", time32_utc(2026, 12, 19, 12, 0)},
      {"Sun 20th", time32_utc(2026, 12, 20, 8, 0)},   {"Mon 21st", time32_utc(2026, 12, 21, 8, 0)},
      {"Sun 20th checked off", time32_utc(2026, 12, 20, 9, 0), true},
  };
  // 00:30 on Sunday the 20th in a zone nine hours east of UTC is still Saturday in UTC.
  const std::vector<Dated> east = {
      {"Sat 19th 23:30 there", time32_utc(2026, 12, 19, 14, 30)},
      {"Sun 20th 00:30 there", time32_utc(2026, 12, 19, 15, 30)},
      {"Sun 13th 00:30 there", time32_utc(2026, 12, 12, 15, 30)},
  };
  struct Case {
    std::string name;
    const char* zone;
    const std::vector<Dated>* notes;
    std::int64_t today;
    TagScope choice;
    bool unchecked_only;
    std::vector<std::string> kept;
  };
  const std::int64_t sunday = day_of(2026, 12, 20);
  const std::int64_t wednesday = day_of(2026, 12, 23);
  const std::vector<Case> cases = {
      {"yesterday on a Sunday is Saturday", "UTC", &days, sunday, TagScope::Yesterday, false, {"Sat 19th"}},
      {"last week on a Sunday: the Sunday before to Saturday", "UTC", &days, sunday, TagScope::LastWeek, false,
       {"Sun 13th", "Fri 18th", "Sat 19th"}},
      {"this week on a Sunday starts today", "UTC", &days, sunday, TagScope::ThisWeek, false,
       {"Sun 20th", "Mon 21st", "Sun 20th checked off"}},
      {"today and later", "UTC", &days, sunday, TagScope::Today, true, {"Sun 20th", "Mon 21st"}},
      {"older: before the Sunday before", "UTC", &days, sunday, TagScope::Older, false, {"Sat 12th"}},
      {"last week on a Wednesday", "UTC", &days, wednesday, TagScope::LastWeek, false,
       {"Sun 13th", "Fri 18th", "Sat 19th"}},
      {"yesterday on a Wednesday", "UTC", &days, wednesday, TagScope::Yesterday, false, {}},
      {"a place keeps every date", "UTC", &days, sunday, TagScope::Notebook, false,
       {"Sat 12th", "Sun 13th", "Fri 18th", "Sat 19th", "Sun 20th", "Mon 21st", "Sun 20th checked off"}},
      {"a place with unchecked items only", "UTC", &days, sunday, TagScope::Section, true,
       {"Sat 12th", "Sun 13th", "Fri 18th", "Sat 19th", "Sun 20th", "Mon 21st"}},
      {"east of UTC: yesterday by the local day", "JST-9", &east, sunday, TagScope::Yesterday, false,
       {"Sat 19th 23:30 there"}},
      {"east of UTC: today by the local day", "JST-9", &east, sunday, TagScope::Today, false, {"Sun 20th 00:30 there"}},
      {"east of UTC: last week from the local Sunday", "JST-9", &east, sunday, TagScope::LastWeek, false,
       {"Sat 19th 23:30 there", "Sun 13th 00:30 there"}},
      {"west of UTC: Sunday 08:00 UTC is Saturday there", "XST+10", &days, sunday, TagScope::Yesterday, false,
       {"Sat 19th", "Sun 20th", "Sun 20th checked off"}},
  };
  for (const Case& c : cases) {
    const LocalZone zone(c.zone);
    std::vector<TaggedNote> notes;
    for (const Dated& dated : *c.notes) {
      TaggedNote& note = notes.emplace_back();
      note.text = dated.name;
      note.time = dated.edited;
      note.completed = dated.checked_off ? 1 : 0;
    }
    filter_tagged_notes(notes, c.choice, c.today, c.unchecked_only);
    std::vector<std::string> kept;
    for (const TaggedNote& note : notes) kept.push_back(note.text);
    EXPECT_EQ(kept, c.kept) << c.name;
  }
}

TEST(DateScopeFilter, TodayIsTheLocalDayOfNow) {
  const LocalZone zone("UTC");
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const std::int64_t expected = std::chrono::duration_cast<std::chrono::days>(now).count();
  EXPECT_LE(std::abs(local_day_today() - expected), 1);  // a day may turn between the two readings
}

// ---- text blocks of a page

TEST(NextTextBlock, EachOutlinesTextPassingOverWhiteSpaceOnlyOnes) {
  struct Case {
    std::string name;
    std::vector<std::vector<std::string>> outlines;
    std::vector<std::string> blocks;
  };
  const std::vector<Case> cases = {
      {"white space only between", {{"a"}, {" \t "}, {"b"}}, {"a", "b"}},
      {"lines of white space only", {{" ", "\t"}, {"x", "y"}}, {"x\ny"}},
      {"white space inside kept", {{"a", " ", "b"}}, {"a\n \nb"}},
      {"only white space", {{"\n"}, {""}}, {}},
  };
  for (const Case& c : cases) {
    onestore::Page page = quillmere::testing::page_of_lines(c.outlines.front());
    for (std::size_t i = 1; i < c.outlines.size(); ++i) {
      onestore::Page other = quillmere::testing::page_of_lines(c.outlines[i]);
      auto& outline = std::get<onestore::Outline>(other.objects.front());
      outline.layout.y = outline.layout.y.value_or(0) + 60.0f * static_cast<float>(i);
      page.objects.push_back(std::move(outline));
    }
    quillmere::testing::PageWindow window(std::move(page));
    EXPECT_EQ(next_text_block(window.state.canvas->editor).collect(), c.blocks) << c.name;
  }
}

// ---- pages read for printing

// "Work": Plans (Plan, Second), Trips (Trip and a page without a title), shown at Plans. A second open of
// the shown section waits out its owner as a busy file, so the walks are handed the shown one.
struct PrintedNotebook {
  bt::TempFolder folder;
  std::unique_ptr<AppState> state;

  PrintedNotebook() {
    bt::write_notebook(folder, "Work", {{"Plans.one", "Plan", std::nullopt}, {"Trips.one", "Trip", std::nullopt}});
    bt::add_page(folder / "Work" / "Plans.one", "Second", 20);
    bt::add_page(folder / "Work" / "Trips.one", "", 21);
    state = bt::headless_state(false);
    state->cache_dir = folder / "cache";
    state->user_name = "Ann";
    bt::show_notebook(*state, (folder / "Work").string());
  }
  std::shared_ptr<const notebook::Section> section() const { return state->section_view->section; }
  onestore::ExGuid page_titled(std::string_view title) const {
    for (const onestore::PageListEntry& entry : state->section_view->pages)
      if (entry.title == title) return entry.page;
    ADD_FAILURE() << "no page " << title;
    return {};
  }
};

std::vector<std::string> titles_of(const std::vector<ReadPage>& pages) {
  std::vector<std::string> titles;
  for (const ReadPage& read : pages) titles.push_back(read.page.title);
  return titles;
}

TEST(PrintPageReads, TheHeldOpenPageIsUsedOnceThenReadFromTheSection) {
  PrintedNotebook work;
  ASSERT_TRUE(work.state->section_view.has_value());
  const onestore::ExGuid plan = work.page_titled("Plan");
  const onestore::ExGuid second = work.page_titled("Second");
  auto stored = notebook::load_page(*work.section(), plan);
  ASSERT_TRUE(stored.has_value());
  onestore::Page held = *stored;
  held.title = "Plan as typed";
  std::optional<notebook::NotebookError> failure;
  auto reads = print_page_reads({plan, second, plan}, work.section(),
                                HeldPage{plan, std::make_shared<const onestore::Page>(held)}, failure);
  EXPECT_EQ(titles_of(reads.collect()), (std::vector<std::string>{"Plan as typed", "Second", "Plan"}));
  EXPECT_FALSE(failure.has_value());
}

TEST(ReadPages, APageTheSectionNoLongerListsIsPassedOver) {
  PrintedNotebook work;
  ASSERT_TRUE(work.state->section_view.has_value());
  onestore::ExGuid gone = work.page_titled("Plan");
  gone.n += 1000;
  std::optional<notebook::NotebookError> failure;
  auto reads = read_pages({work.page_titled("Second"), gone, work.page_titled("Plan")}, work.section(), failure);
  EXPECT_EQ(titles_of(reads.collect()), (std::vector<std::string>{"Second", "Plan"}));
  EXPECT_FALSE(failure.has_value()) << notebook::to_string(*failure);
}

TEST(PrintSections, EachSectionsPagesWithoutTheBlankOnes) {
  PrintedNotebook work;
  ASSERT_TRUE(work.state->section_view.has_value());
  std::optional<std::string> failure;
  auto sections = print_sections({"Plans.one", "Trips.one"}, work.state->open_library,
                                 OpenSectionHandle{"Plans.one", work.section()}, failure);
  std::vector<std::pair<std::string, std::vector<std::string>>> printed;
  for (const PrintedSection& section : sections) printed.emplace_back(section.path, titles_of(section.pages));
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"Plans.one", {"Plan", "Second"}}, {"Trips.one", {"Trip"}}};
  EXPECT_EQ(printed, expected);
  EXPECT_FALSE(failure.has_value()) << *failure;
}

TEST(PrintSections, ASectionThatCannotBeOpenedIsStoredAndEndsTheWalk) {
  PrintedNotebook work;
  ASSERT_TRUE(work.state->section_view.has_value());
  std::optional<std::string> failure;
  auto sections = print_sections({"Plans.one", "Missing.one", "Trips.one"}, work.state->open_library,
                                  OpenSectionHandle{"Plans.one", work.section()}, failure);
  std::optional<PrintedSection> first = sections.next();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->path, "Plans.one");
  EXPECT_FALSE(failure.has_value());
  EXPECT_FALSE(sections.next().has_value());
  ASSERT_TRUE(failure.has_value()) << "the failure is stored";
  EXPECT_FALSE(failure->empty());
  EXPECT_FALSE(sections.next().has_value()) << "Trips is never read";
}

}  // namespace walks_test
}  // namespace
