// The queued actions on a section's pages: where a new page goes, what its creation record holds, and
// each action carried out on a notebook on disk, its page list read back from the published file, then
// after Undo and after Redo.
#include "quillmere/app/commands/page_actions.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <tuple>
#include <thread>

#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/commands/queued_actions.hpp"
#include "quillmere/app/services/jobs/worker.hpp"
#include "quillmere/app/services/links/links.hpp"
#include "quillmere/app/tests/body_fixture.hpp"
#include "quillmere/app/tests/work_notebook.hpp"
#include "quillmere/app/services/undo/filetime.hpp"
#include "quillmere/app/services/undo/undo_steps.hpp"
#include "quillmere/desktop/tests/standin.hpp"

namespace {
namespace page_actions_test {

namespace bt = quillmere::body_testing;
using namespace quillmere;
using onestore::ExGuid;
using Lines = std::vector<std::string>;

const char* const kRecycleBin = "OneNote_RecycleBin/OneNote_DeletedPages.one";

ExGuid page_n(std::uint8_t n) { return ExGuid{onestore::Guid{{n}}, 1}; }

// A page list as lines: the title behind one ">" for each level below the first.
Lines lines_of(const std::vector<onestore::PageListEntry>& pages) {
  Lines out;
  for (const onestore::PageListEntry& entry : pages) out.push_back(std::string(entry.level - 1, '>') + entry.title);
  return out;
}

// --- Where a new page goes ---

TEST(PageActions, ANewPageGoesAtTheEndAndASubpageAfterItsParentsSubpages) {
  const auto entry = [](std::uint8_t n, std::uint32_t level) { return onestore::PageListEntry{"", page_n(n), level}; };
  // 1 (1), 2 (2), 3 (3), 4 (3), 5 (1), 6 (2)
  const std::vector<onestore::PageListEntry> pages = {entry(1, 1), entry(2, 2), entry(3, 3),
                                                      entry(4, 3), entry(5, 1), entry(6, 2)};
  struct Case {
    const char* name;
    std::optional<ExGuid> parent;
    NewPagePlace place;
  };
  const std::vector<Case> cases = {
      {"no parent: at the end, level 1", std::nullopt, {std::nullopt, 1}},
      {"under a level-1 page: past its level-2 and level-3 subpages", page_n(1), {page_n(5), 2}},
      {"under a level-2 page: past its own subpages", page_n(2), {page_n(5), 3}},
      {"under a level-3 page: level 3 right after it", page_n(3), {page_n(4), 3}},
      {"under the last level-3 page of a run", page_n(4), {page_n(5), 3}},
      {"under a subpage at the end of the list: at the end", page_n(6), {std::nullopt, 3}},
  };
  for (const Case& c : cases) {
    auto place = new_page_place(pages, c.parent);
    ASSERT_TRUE(place.has_value()) << c.name;
    EXPECT_EQ(*place, c.place) << c.name;
  }
  EXPECT_EQ(new_page_place(pages, page_n(9)), std::unexpected(std::string("That page is not listed")));
}

TEST(PageActions, TheNearestPageThatStaysIsTheOneShownAfterADeletion) {
  std::vector<onestore::PageListEntry> pages;
  for (std::uint8_t n = 1; n <= 4; ++n) pages.push_back({"", page_n(n), 1});
  struct Case {
    const char* name;
    std::vector<ExGuid> leaving;
    std::optional<ExGuid> shown;
  };
  const std::vector<Case> cases = {
      {"the page after the first deleted one", {page_n(2)}, page_n(3)},
      {"past deleted pages that follow it", {page_n(2), page_n(3)}, page_n(4)},
      {"the last pages: the nearest earlier page", {page_n(3), page_n(4)}, page_n(2)},
      {"pages apart: after the first of them", {page_n(4), page_n(1)}, page_n(2)},
      {"every page: none", {page_n(1), page_n(2), page_n(3), page_n(4)}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(page_staying_near(pages, c.leaving), c.shown) << c.name;
}

// --- The creation record ---

TEST(PageActions, PageDatesAreTheLocalDateAndTimeOfDay) {
  const desktop_testing::SavedVariable utc("TZ", "UTC");
  struct Case {
    const char* name;
    std::int64_t unix_seconds;
    std::pair<std::string, std::string> texts;
  };
  const std::vector<Case> cases = {
      {"an afternoon", 1772719620, {"Thursday, March 5, 2026", "2:07 PM"}},  // 2026-03-05 14:07
      {"just after midnight", 1772668860, {"Thursday, March 5, 2026", "12:01 AM"}},
      {"the first day a page can keep", 315532800, {"Tuesday, January 1, 1980", "12:00 AM"}},
  };
  for (const Case& c : cases) {
    const std::uint64_t filetime = kUnixEpochFiletime + static_cast<std::uint64_t>(c.unix_seconds) * 10'000'000;
    EXPECT_EQ(filetime_date_texts(filetime), c.texts) << c.name;
  }
}

TEST(PageActions, ANewPageTakesTheDefaultFontAndShowsItsCreationTime) {
  const desktop_testing::SavedVariable utc("TZ", "UTC");
  struct Case {
    const char* name;
    std::optional<std::uint32_t> color;
  };
  for (const Case& c : {Case{"with a colour", 0x336699u}, Case{"without a colour", std::nullopt}}) {
    auto state = bt::headless_state(false);
    state->user_name = "Ann";
    state->canvas->editor.default_font = canvas::DefaultFont{"Georgia", c.color, 14};
    auto made = create_new_page(*state, page_n(3));
    ASSERT_TRUE(made.has_value()) << made.error();
    EXPECT_EQ(made->title, std::optional<std::string>(""));
    EXPECT_EQ(made->author, "Ann");
    EXPECT_EQ(made->before, page_n(3));
    EXPECT_EQ(made->title_font, std::optional<std::string>("Georgia")) << c.name;
    EXPECT_EQ(made->title_color, c.color) << c.name;
    EXPECT_NE(made->guid, made->series_guid);
    const std::uint64_t created = std::uint64_t{made->created} * 10'000'000 + 119'600'064'000'000'000ull;
    const auto [date, time] = filetime_date_texts(created);
    EXPECT_EQ(made->date, (std::optional<std::pair<std::string, std::string>>({date, time}))) << c.name;
  }
}

// --- Against a notebook on disk ---

// The notebook on disk, its actions run as the frame runs them and its files read back.
struct Notebook : bt::WorkNotebook {
  int reads = 0;

  // Runs the action as the frame runs queued actions, then waits for the page it shows, as the frame does.
  std::expected<void, std::string> run(ActionRecord action) {
    auto ran = run_queued_action(*state, action);
    bt::finish_jobs(*state);
    return ran;
  }
  void press(HistoryDirection direction) {
    const auto pressed = undo_or_redo(*state, direction);
    ASSERT_TRUE(pressed.has_value()) << pressed.error();
    bt::finish_jobs(*state);
  }

  // Once the open section's worker has written every queued edit into the file: the page list of
  // `file` (in the notebook) as a fresh reader finds it there.
  Lines published(const std::string& file) {
    wait_published();
    return file_pages(file);
  }
  Lines file_pages(const std::string& file) {
    const std::string reader = (folder / ("reader" + std::to_string(++reads))).string();
    auto opened = notebook::open_standalone_section(work + "/" + file, reader, std::nullopt, nullptr);
    EXPECT_TRUE(opened.has_value()) << (opened ? "" : notebook::to_string(opened.error()));
    if (!opened) return {};
    auto pages = notebook::list_section_pages(*opened);
    EXPECT_TRUE(pages.has_value());
    return pages ? lines_of(*pages) : Lines{};
  }
  Lines other_section(const std::string& file) const { return lines_of(section_pages(file)); }
  Lines recycled() const { return lines_of(recycled_pages()); }
};

TEST(PageActions, ANewPageAndASubpageAreUndoneAndRedone) {
  Notebook book;
  AppState& state = *book.state;
  const ExGuid plan = book.page_titled("Plan");
  ASSERT_TRUE(book.run(action::CreatePage{}));
  EXPECT_EQ(book.published("Plans.one"), (Lines{"Plan", "Second", "Third", ""}));
  const ExGuid made = *state.section_view->current_page;
  EXPECT_EQ(lines_of(state.section_view->pages), (Lines{"Plan", "Second", "Third", ""})) << "the list shown";
  EXPECT_NE(made, plan) << "the new page is shown";

  ASSERT_TRUE(book.run(action::CreatePage{true, plan}));
  EXPECT_EQ(book.published("Plans.one"), (Lines{"Plan", ">", "Second", "Third", ""}));

  book.press(HistoryDirection::Undo);
  EXPECT_EQ(book.published("Plans.one"), (Lines{"Plan", "Second", "Third", ""}));
  EXPECT_EQ(state.section_view->current_page, made) << "the page shown before the subpage";
  book.press(HistoryDirection::Undo);
  EXPECT_EQ(book.published("Plans.one"), (Lines{"Plan", "Second", "Third"}));
  EXPECT_EQ(state.section_view->current_page, plan);
  book.press(HistoryDirection::Redo);
  book.press(HistoryDirection::Redo);
  EXPECT_EQ(book.published("Plans.one"), (Lines{"Plan", ">", "Second", "Third", ""})) << "the subpage indented again";
  EXPECT_TRUE(state.history.redo.empty());
}

TEST(PageActions, UndoLeadsBackToANewPageWrittenOnThenUndoesItsTypingThenTheNewPage) {
  Notebook book;
  AppState& state = *book.state;
  const ExGuid plan = book.page_titled("Plan");
  ASSERT_TRUE(book.run(action::CreatePage{}));
  const ExGuid made = *state.section_view->current_page;
  for (const canvas::EditableOutline& outline : state.canvas->editor.outlines)
    if (outline.title) (void)canvas::focus_outline(state.canvas->editor, outline.identity);
  record_outcome(state, canvas::type_text(*state.canvas, "Agenda"));
  ASSERT_TRUE(commit_page_edit(state));
  ASSERT_TRUE(show_section_page(state, plan));
  bt::finish_jobs(state);
  EXPECT_EQ(book.published("Plans.one"), (Lines{"Plan", "Second", "Third", "Agenda"}));

  state.outcomes.clear();
  book.press(HistoryDirection::Undo);
  for (ActionRecord& queued : std::exchange(state.outcomes, {})) ASSERT_TRUE(run_queued_action(state, queued));
  bt::finish_jobs(state);
  EXPECT_EQ(state.section_view->current_page, made) << "taken to the new page first";
  // Its typing goes first, then the page itself, once it is blank again.
  bool blank_before_it_went = false;
  for (int press = 0; press < 8 && book.pages().size() == 4; ++press) {
    blank_before_it_went = book.titles().back().empty();
    book.press(HistoryDirection::Undo);
    ASSERT_TRUE(commit_page_edit(state));
  }
  EXPECT_TRUE(blank_before_it_went);
  EXPECT_EQ(book.published("Plans.one"), (Lines{"Plan", "Second", "Third"}));
  EXPECT_EQ(state.section_view->current_page, plan);
}

TEST(PageActions, ReorderedPagesAreUndoneAndRedone) {
  Notebook book;
  const ExGuid second = book.page_titled("Second"), third = book.page_titled("Third");
  auto placed = onestore::page_placement_near(third, second, 2);
  ASSERT_TRUE(placed.has_value());
  ASSERT_TRUE(book.run(action::ReorderPages{{*placed}}));
  EXPECT_EQ(book.published("Plans.one"), (Lines{"Plan", ">Third", "Second"}));
  EXPECT_EQ(lines_of(book.state->section_view->pages), (Lines{"Plan", ">Third", "Second"})) << "the list shown";
  book.press(HistoryDirection::Undo);
  EXPECT_EQ(book.published("Plans.one"), (Lines{"Plan", "Second", "Third"}));
  book.press(HistoryDirection::Redo);
  EXPECT_EQ(book.published("Plans.one"), (Lines{"Plan", ">Third", "Second"}));
}

TEST(PageActions, APageMovedToAnotherSectionIsUndoneAndRedone) {
  Notebook book;
  ASSERT_TRUE(book.run(action::MovePageToSection{"Trips.one", book.page_titled("Second")}));
  EXPECT_EQ(book.published("Plans.one"), (Lines{"Plan", "Third"}));
  EXPECT_EQ(book.other_section("Trips.one"), (Lines{"Trip", "Second"}));
  book.press(HistoryDirection::Undo);
  EXPECT_EQ(book.published("Plans.one"), (Lines{"Plan", "Second", "Third"})) << "back before the page after it";
  EXPECT_EQ(book.other_section("Trips.one"), (Lines{"Trip"}));
  book.press(HistoryDirection::Redo);
  EXPECT_EQ(book.published("Plans.one"), (Lines{"Plan", "Third"}));
  EXPECT_EQ(book.other_section("Trips.one"), (Lines{"Trip", "Second"}));
}

// The stored page of `file` titled `title`, read from the file itself once a fresh reader finds it
// there (30 s at most): what another program opening the notebook would see.
std::optional<onestore::Page> page_in_file(Notebook& book, const std::string& file, const std::string& title) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < give_up) {
    const std::string reader = (book.folder / ("reader" + std::to_string(++book.reads))).string();
    auto opened = notebook::open_standalone_section(book.work + "/" + file, reader, std::nullopt, nullptr);
    if (!opened) return std::nullopt;
    auto pages = notebook::list_section_pages(*opened);
    if (!pages) return std::nullopt;
    for (const onestore::PageListEntry& entry : *pages)
      if (entry.title == title) {
        auto stored = notebook::load_page(*opened, entry.page);
        if (!stored) return std::nullopt;
        return std::move(*stored);
      }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

TEST(PageActions, APageCopiedToAnotherSectionIsAPageOfItsOwnAndIsUndoneAndRedone) {
  Notebook book;
  const ExGuid second = book.page_titled("Second");
  auto original = notebook::load_page(book.section(), second);
  ASSERT_TRUE(original.has_value());
  ASSERT_TRUE(book.run(action::CopyPageToSection{"Trips.one", second}));
  EXPECT_EQ(book.published("Plans.one"), (Lines{"Plan", "Second", "Third"})) << "the page stays";
  EXPECT_EQ(book.state->section_view->current_page, book.page_titled("Plan")) << "the page shown stays";
  EXPECT_EQ(book.other_section("Trips.one"), (Lines{"Trip", "Second"}));
  const std::optional<onestore::Page> copy = page_in_file(book, "Trips.one", "Second");
  ASSERT_TRUE(copy.has_value()) << "the copy reaches the destination's file";
  ASSERT_TRUE(copy->identity.has_value());
  EXPECT_NE(copy->identity, original->identity) << "a page of its own, not the page moved";
  EXPECT_EQ(copy->objects.size(), original->objects.size());

  book.press(HistoryDirection::Undo);
  EXPECT_EQ(book.other_section("Trips.one"), (Lines{"Trip"}));
  EXPECT_EQ(book.recycled(), (Lines{"Second"})) << "kept, with whatever was written in it since";
  EXPECT_EQ(book.published("Plans.one"), (Lines{"Plan", "Second", "Third"}));
  book.press(HistoryDirection::Redo);
  EXPECT_EQ(book.other_section("Trips.one"), (Lines{"Trip", "Second"}));
  EXPECT_EQ(book.recycled(), Lines{}) << "the bin gives the copy back";
  const std::optional<onestore::Page> again = page_in_file(book, "Trips.one", "Second");
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->identity, copy->identity) << "the same copy again";
  book.press(HistoryDirection::Undo);
  EXPECT_EQ(book.other_section("Trips.one"), (Lines{"Trip"}));
}

// The destination went after the menu offered it (another program put a folder in its place): the copy
// is not passed over in silence but fails, saying so, and nothing changes here.
TEST(PageActions, ACopyThatFailsSaysSoAndChangesNothing) {
  Notebook book;
  const ExGuid second = book.page_titled("Second");
  const std::filesystem::path trips = book.folder / "Work" / "Trips.one";
  std::filesystem::remove(trips);
  std::filesystem::create_directory(trips);
  const auto copied = book.run(action::CopyPageToSection{"Trips.one", second});
  EXPECT_EQ(copied, std::unexpected(std::string("Copying the page failed: The page or the section to copy it to is gone")));
  EXPECT_EQ(book.published("Plans.one"), (Lines{"Plan", "Second", "Third"}));
  EXPECT_TRUE(book.state->history.undo.empty()) << "nothing to take back";
}

TEST(PageActions, AMoveIntoTheOpenSectionChangesNothing) {
  Notebook book;
  ASSERT_TRUE(book.run(action::MovePageToSection{"Plans.one", book.page_titled("Second")}));
  EXPECT_EQ(book.published("Plans.one"), (Lines{"Plan", "Second", "Third"}));
  EXPECT_TRUE(book.state->history.undo.empty());
}

TEST(PageActions, PagesDeletedIntoTheRecycleBinAreUndoneAndRedone) {
  struct Case {
    const char* name;
    std::function<ActionRecord(const Notebook&)> action;
  };
  const std::vector<Case> cases = {
      {"deleted from the page list",
       [](const Notebook& book) {
         return action::DeletePages{kRecycleBin, {book.page_titled("Second"), book.page_titled("Third")}};
       }},
      {"run as the undo of their creation",
       [](const Notebook& book) {
         return action::RunUndoableChange{
             undo_op::PagesCreated{{book.page_titled("Second"), book.page_titled("Third")}, std::nullopt, false}};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Notebook book;
    ASSERT_TRUE(book.run(c.action(book)));
    EXPECT_EQ(book.published("Plans.one"), (Lines{"Plan"}));
    EXPECT_EQ(book.recycled(), (Lines{"Second", "Third"}));
    book.press(HistoryDirection::Undo);
    EXPECT_EQ(book.published("Plans.one"), (Lines{"Plan", "Second", "Third"}));
    EXPECT_EQ(book.recycled(), Lines{});
    book.press(HistoryDirection::Redo);
    EXPECT_EQ(book.published("Plans.one"), (Lines{"Plan"}));
    EXPECT_EQ(book.recycled(), (Lines{"Second", "Third"}));
  }
}

// The dialog program is the tests' stand-in, which records what it was asked.
class PageActionsAsking : public desktop_testing::StandInTest {};

TEST_F(PageActionsAsking, DeletingForGoodAsksFirstAndShowsTheNearestEarlierPage) {
  Notebook book;
  AppState& state = *book.state;
  static canvas::CanvasFonts fonts = canvas::register_font_substitutes();
  state.workers.layout = make_layout_handle(std::shared_ptr<canvas::CanvasFonts>(&fonts, [](canvas::CanvasFonts*) {}),
                                            &canvas::equation_content());
  const ExGuid second = book.page_titled("Second"), third = book.page_titled("Third");
  const std::uint64_t jobs = state.workers.job_counter;  // the notebook's opening
  ::setenv("QUILLMERE_STANDIN_STATUS", "1", 1);  // Cancel
  ASSERT_TRUE(book.run(action::DeletePages{std::nullopt, {third}}));
  EXPECT_EQ(book.published("Plans.one"), (Lines{"Plan", "Second", "Third"})) << "Cancel deletes nothing";
  EXPECT_EQ(state.workers.job_counter, jobs);
  EXPECT_EQ(calls(), (desktop_testing::StandInCalls{{"--question",
                                                     "--title=Are you sure you want to delete this page for good?",
                                                     "--text=It can't be restored.", "--ok-label=Delete",
                                                     "--cancel-label=Cancel", "--no-markup"}}));

  ASSERT_TRUE(show_section_page(state, third));
  bt::finish_jobs(state);
  ::setenv("QUILLMERE_STANDIN_STATUS", "0", 1);  // Delete
  ASSERT_TRUE(book.run(action::DeletePages{std::nullopt, {third}}));
  std::optional<JobResult> result = state.workers.receiver.receive();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->job, state.workers.job_counter);
  auto* opened = std::get_if<job_outcome::Opened>(&result->outcome);
  ASSERT_NE(opened, nullptr) << (std::holds_alternative<job_outcome::Failed>(result->outcome)
                                     ? std::get<job_outcome::Failed>(result->outcome).text
                                     : "");
  const auto* shown = std::get_if<switch_target::Page>(&opened->page_switch->target);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->page, second) << "the last page gone: the one before it";
  EXPECT_EQ(book.published("Plans.one"), (Lines{"Plan", "Second"}));
  EXPECT_EQ(book.recycled(), Lines{}) << "no copy kept";
  EXPECT_TRUE(state.history.undo.empty()) << "nothing to undo";
}

// The local time of the open page's title, as the title block keeps it.
std::tm shown_page_time(const AppState& state) {
  const std::optional<std::tm> local = filetime_local_time(state.canvas->editor.title_block->date.created);
  EXPECT_TRUE(local.has_value());
  return local.value_or(std::tm{});
}

TEST_F(PageActionsAsking, ThePageDateAndTimeChangeAsAskedAndStayWhenCancelled) {
  const desktop_testing::SavedVariable utc("TZ", "UTC");
  Notebook book;
  AppState& state = *book.state;
  ASSERT_TRUE(book.run(action::CreatePage{}));  // a new page shows its date
  ASSERT_TRUE(state.canvas->editor.title_block.has_value());
  const std::tm before = shown_page_time(state);
  const std::uint64_t first = state.canvas->editor.title_block->date.created;
  constexpr std::uint64_t kMinute = 600'000'000;  // FILETIME units

  ::setenv("QUILLMERE_STANDIN_ANSWER", "2026-03-05", 1);
  ASSERT_TRUE(change_page_date_time(state, false));
  const std::tm dated = shown_page_time(state);
  EXPECT_EQ(std::tuple(dated.tm_year + 1900, dated.tm_mon + 1, dated.tm_mday), std::tuple(2026, 3, 5));
  EXPECT_EQ(std::tuple(dated.tm_hour, dated.tm_min), std::tuple(before.tm_hour, before.tm_min)) << "the time kept";
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0][0], "--calendar");
  EXPECT_EQ(calls()[0][3], "--day=" + std::to_string(before.tm_mday)) << "opened at the page's day";

  ::setenv("QUILLMERE_STANDIN_ANSWER", "2:07 PM", 1);
  ASSERT_TRUE(change_page_date_time(state, true));
  const std::tm timed = shown_page_time(state);
  EXPECT_EQ(std::tuple(timed.tm_mday, timed.tm_hour, timed.tm_min), std::tuple(5, 14, 7));
  EXPECT_EQ(state.canvas->editor.title_block->date.created % kMinute, first % kMinute)
      << "the seconds and their fraction kept through both changes";
  ASSERT_TRUE(commit_page_edit(state));
  auto stored = notebook::load_page(book.section(), *state.section_view->current_page);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->created, state.canvas->editor.title_block->date.created) << "saved with the page";

  const std::uint64_t kept = state.canvas->editor.title_block->date.created;
  ::setenv("QUILLMERE_STANDIN_ANSWER", "later", 1);
  EXPECT_EQ(change_page_date_time(state, true), std::unexpected(std::string(kChooseAnotherDateOrTime)));
  ::setenv("QUILLMERE_STANDIN_STATUS", "1", 1);  // Cancel
  EXPECT_TRUE(change_page_date_time(state, false));
  EXPECT_EQ(state.canvas->editor.title_block->date.created, kept);

  ::unsetenv("QUILLMERE_STANDIN_STATUS");
  ASSERT_TRUE(show_section_page(state, book.page_titled("Plan")));
  bt::finish_jobs(state);
  const std::size_t asked = calls().size();
  ASSERT_FALSE(state.canvas->editor.title_block.has_value()) << "a title without a date";
  EXPECT_TRUE(change_page_date_time(state, false));
  EXPECT_EQ(calls().size(), asked) << "nothing asked";
}

TEST(PageActions, DeletingAConflictCopyShowsThePageItWasMadeFrom) {
  Notebook book;
  AppState& state = *book.state;
  const ExGuid second = book.page_titled("Second"), third = book.page_titled("Third");
  // Any page serves as the copy here: the action deletes it and shows the other.
  ASSERT_TRUE(book.run(action::DeleteConflictPage{second, third}));
  EXPECT_EQ(book.published("Plans.one"), (Lines{"Plan", "Second"}));
  ASSERT_FALSE(state.outcomes.empty());
  const auto* go = std::get_if<action::GoToPage>(&state.outcomes.back());
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->page, second);
}

using QueuedPageActions = desktop_testing::StandInTest;

// Each failure is the action's result, and the window's queue says it in a warning under the action's
// title.
TEST_F(QueuedPageActions, FailuresAreToldAndChangeNothing) {
  Notebook book;
  const ExGuid second = book.page_titled("Second");
  auto closed = bt::headless_state(false);
  struct Case {
    const char* name;
    bool section_open;
    ActionRecord action;
    std::string text;
    std::string title;
  };
  const std::vector<Case> cases = {
      {"a new page", false, action::CreatePage{}, "No section is open", "Couldn't add the page"},
      {"a new subpage", false, action::CreatePage{true, second}, "No section is open", "Couldn't add the page"},
      {"a change run forward", false, action::RunUndoableChange{undo_op::PagesCreated{{second}, std::nullopt, false}},
       "No section is open", "Couldn't change the page"},
      {"pages deleted", false, action::DeletePages{kRecycleBin, {second}}, "No section is open",
       "Couldn't delete the pages"},
      {"pages reordered", false, action::ReorderPages{{onestore::PageEdit{{}, second, 1, {}}}}, "No section is open",
       "Couldn't move the pages"},
      {"a page moved", false, action::MovePageToSection{"Trips.one", second}, "No section is open",
       "Couldn't move the page"},
      {"a conflict copy deleted", false, action::DeleteConflictPage{second, second}, "No section is open",
       "Couldn't delete the conflict page"},
      {"a page copied", false, action::CopyPageToSection{"Trips.one", second}, "No section is open",
       "Couldn't copy the page"},
      {"a copy to a section not in the notebook", true, action::CopyPageToSection{"Elsewhere.one", second},
       "That section is not in the notebook", "Couldn't copy the page"},
      {"a subpage of a page not listed", true, action::CreatePage{true, page_n(9)}, "That page is not listed",
       "Couldn't add the page"},
      {"a move to a section not in the notebook", true, action::MovePageToSection{"Elsewhere.one", second},
       "That section is not in the notebook", "Couldn't move the page"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    ActionRecord action = c.action;
    AppState& state = c.section_open ? *book.state : *closed;
    EXPECT_EQ(run_queued_action(state, action), std::unexpected(c.text)) << c.name;
    std::vector<ActionRecord> queued{c.action};
    run_action_queue(state, queued);
    const std::vector<std::string> told = messages_when(i + 1);
    ASSERT_EQ(told.size(), i + 1) << c.name;
    EXPECT_EQ(told.back(), c.title + "|" + c.text) << c.name;
  }
  EXPECT_EQ(book.published("Plans.one"), (Lines{"Plan", "Second", "Third"}));
  EXPECT_TRUE(book.state->history.undo.empty());
}

}  // namespace page_actions_test
}  // namespace
