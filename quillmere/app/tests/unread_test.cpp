// Unread marks: which pages become unread (changed after the watermark, reported changed) and when they
// become read (left, not shown), the File menu's toggles, Next Unread's walk through the sections, a
// hidden notebook answering nothing, and the window following a notebook written by the notebook library.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "quillmere/app/commands/command_state.hpp"
#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/services/read_state.hpp"
#include "quillmere/app/tests/body_fixture.hpp"
#include "quillmere/app/tests/posted_work.hpp"
#include "quillmere/app/services/unread/unread_marks.hpp"
#include "quillmere/app/services/unread/unread_rules.hpp"

namespace {
namespace unread_test {

using namespace quillmere;
namespace bt = quillmere::body_testing;
namespace fs = std::filesystem;
using Pages = std::set<onestore::ExGuid>;

constexpr const char* kBook = "/n/Book";

ReadSectionKey key(std::uint8_t last) {
  ReadSectionKey bytes{};
  bytes[15] = last;
  return bytes;
}

onestore::ExGuid page(std::uint8_t first, std::uint32_t n = 1) {
  onestore::ExGuid id;
  id.guid.bytes[0] = first;
  id.n = n;
  return id;
}

// The notebook "/n/Book": A.one (key 1) and B.one (2) at its root, "Trip/C.one" (3) in a group, and
// a section in its recycle bin (9).
std::shared_ptr<Library> book() {
  auto library = std::make_shared<Library>(new_library(kBook, "Book", "/tmp/cache"));
  const auto section = [](std::string path, std::uint8_t id) {
    return LibrarySection{std::move(path), section_state::Listed{}, key(id), 0};
  };
  LibraryGroup trip;
  trip.path = "Trip";
  trip.sections = {section("Trip/C.one", 3)};
  LibraryGroup bin;
  bin.path = "OneNote_RecycleBin";
  bin.sections = {section("OneNote_RecycleBin/Old.one", 9)};
  LibraryGroup root;
  root.sections = {section("A.one", 1), section("B.one", 2)};
  root.groups = {std::move(trip), std::move(bin)};
  library->content = library_content::Notebook{notebook::Notebook{}, std::move(root)};
  return library;
}

ReadPlace at(std::uint8_t section, onestore::ExGuid shown) { return ReadPlace{kBook, key(section), shown}; }

Pages unread_in(const ReadState& state, std::uint8_t section) {
  return section_unread_pages(state, kBook, key(section));
}
std::uint32_t watermark_of(const ReadState& state, std::string_view notebook, const ReadSectionKey& section) {
  const ReadSection* found = notebook_read_state(state, notebook, section);
  return found ? found->read : 0;
}
std::uint32_t watermark(const ReadState& state, std::uint8_t section) { return watermark_of(state, kBook, key(section)); }

// One thing that happens to the state, at a time (Time32).
namespace step {
struct Show {
  std::optional<ReadPlace> place;
};
struct Changed {
  std::uint8_t section;
  std::vector<onestore::ExGuid> pages;
};
struct Scan {
  std::uint8_t section;
  std::vector<ScannedPage> pages;
};
struct MarkRead {};
struct MarkNotebookRead {};
}  // namespace step
using Step = std::variant<step::Show, step::Changed, step::Scan, step::MarkRead, step::MarkNotebookRead>;
struct Timed {
  std::uint32_t now;
  Step step;
};

void run(ReadState& state, const Timed& timed) {
  std::visit(onestore::overloaded{
                 [&](const step::Show& show) { follow_shown_place(state, show.place, timed.now); },
                 [&](const step::Changed& changed) {
                   mark_pages_changed(state, kBook, key(changed.section), changed.pages, timed.now);
                 },
                 [&](const step::Scan& scan) {
                   apply_unread_batch(state, UnreadBatch{kBook, {ScannedSection{key(scan.section), scan.pages}}, std::nullopt},
                                      timed.now);
                 },
                 [&](const step::MarkRead&) { toggle_page_read(state, timed.now); },
                 [&](const step::MarkNotebookRead&) { (void)mark_notebook_read(state, kBook); },
             },
             timed.step);
}

TEST(UnreadRules, PagesBecomeUnreadAndReadAgain) {
  const onestore::ExGuid p1 = page(1), p2 = page(2), p3 = page(3);
  struct Case {
    const char* name;
    std::vector<Timed> steps;
    Pages a;  // unread in A.one afterwards
    Pages c;  // unread in Trip/C.one afterwards
    std::uint32_t a_read;
    bool shown_unread;
  };
  // Every case starts with A.one and Trip/C.one registered at 1000.
  const Case cases[] = {
      {"a page changed after the watermark becomes unread, the watermark moves to the newest",
       {{1050, step::Scan{1, {{p1, 900}, {p2, 1100}, {p3, std::nullopt}}}}}, {p2}, {}, 1100, false},
      {"a scan at a later time than every page moves the watermark to that time",
       {{2000, step::Scan{1, {{p1, 1001}}}}}, {p1}, {}, 2000, false},
      {"reported changes are unread", {{1010, step::Changed{1, {p1, p2}}}}, {p1, p2}, {}, 1000, false},
      {"shown is not yet read", {{1010, step::Changed{1, {p1, p2}}}, {1020, step::Show{at(1, p1)}}}, {p1, p2}, {}, 1000,
       true},
      {"shown then left is read, the next shown one not yet",
       {{1010, step::Changed{1, {p1, p2}}}, {1020, step::Show{at(1, p1)}}, {1030, step::Show{at(1, p2)}}},
       {p2},
       {},
       1000,
       true},
      {"leaving the section moves its watermark to the time it was left",
       {{1010, step::Changed{1, {p1, p2}}}, {1020, step::Show{at(1, p1)}}, {1500, step::Show{at(3, p3)}}},
       {p2},
       {},
       1500,
       false},
      {"showing nothing leaves the page too",
       {{1010, step::Changed{1, {p1}}}, {1020, step::Show{at(1, p1)}}, {1600, step::Show{std::nullopt}}},
       {},
       {},
       1600,
       false},
      {"marked unread while shown stays unread when left",
       {{1020, step::Show{at(1, p1)}}, {1030, step::MarkRead{}}, {1040, step::Show{at(1, p2)}}},
       {p1},
       {},
       1000,
       false},
      {"marked twice is read again",
       {{1020, step::Show{at(1, p1)}}, {1030, step::MarkRead{}}, {1031, step::MarkRead{}}, {1040, step::Show{at(1, p2)}}},
       {},
       {},
       1000,
       false},
      {"Mark as Read on an unread page shown reads it at once",
       {{1010, step::Changed{1, {p1}}}, {1020, step::Show{at(1, p1)}}, {1030, step::MarkRead{}}},
       {},
       {},
       1000,
       false},
      {"Mark Notebook as Read clears every section and keeps the watermarks",
       {{1010, step::Changed{1, {p1}}}, {1010, step::Changed{3, {p3}}}, {1020, step::Show{at(1, p1)}},
        {1030, step::MarkRead{}}, {1040, step::MarkNotebookRead{}}},
       {},
       {},
       1000,
       false},
      {"a changed page of another section stays unread until shown and left",
       {{1010, step::Changed{3, {p3}}}, {1020, step::Show{at(1, p1)}}, {1030, step::Show{at(1, p2)}}},
       {},
       {p3},
       1000,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bt::TempFolder temp;
    ReadState state = load_read_state(temp.path());
    register_open_notebooks(state, std::vector{book()}, 1000);
    for (const Timed& timed : c.steps) run(state, timed);
    EXPECT_EQ(unread_in(state, 1), c.a);
    EXPECT_EQ(unread_in(state, 3), c.c);
    EXPECT_EQ(watermark(state, 1), c.a_read);
    EXPECT_EQ(current_page_unread(state), c.shown_unread);
    // What the file holds is what the state holds.
    const ReadState reread = load_read_state(temp.path());
    EXPECT_EQ(reread.notebooks, state.notebooks);
    EXPECT_FALSE(fs::exists(temp / "read.partial"));
  }
}

TEST(UnreadRules, RegisteringMakesEverySectionOnceAndWritesOnlyThen) {
  bt::TempFolder temp;
  ReadState state = load_read_state(temp.path());
  const std::vector<std::shared_ptr<Library>> open{book()};
  register_open_notebooks(state, open, 1000);
  ASSERT_TRUE(state.notebooks.contains(kBook));
  // The recycle bin's section too; each counting what came before as seen.
  for (const std::uint8_t section : {1, 2, 3, 9}) EXPECT_EQ(watermark(state, section), 1000u) << int(section);
  EXPECT_EQ(state.notebooks.at(kBook).sections.size(), 4u);
  EXPECT_EQ(load_read_state(temp.path()).notebooks, state.notebooks);

  // The same notebooks again: nothing made, nothing written.
  fs::remove(temp / "read.json");
  register_open_notebooks(state, open, 2000);
  EXPECT_FALSE(fs::exists(temp / "read.json"));
  // Another opening of the notebook registers it again; what exists stays as it is.
  register_open_notebooks(state, std::vector{book()}, 2000);
  EXPECT_EQ(watermark(state, 1), 1000u);
  EXPECT_FALSE(fs::exists(temp / "read.json"));
  // A single section or a notebook that failed to open has no sections to register.
  auto loose = std::make_shared<Library>(new_library("/n/Loose.one", "Loose", "/tmp/cache"));
  register_open_notebooks(state, std::vector{loose}, 3000);
  EXPECT_FALSE(state.notebooks.contains("/n/Loose.one"));
}

TEST(UnreadRules, AHiddenNotebookAnswersNothingButKeepsItsEntries) {
  bt::TempFolder temp;
  ReadState state = load_read_state(temp.path());
  const auto library = book();
  register_open_notebooks(state, std::vector{library}, 1000);
  mark_pages_changed(state, kBook, key(2), std::vector{page(5)}, 1010);
  follow_shown_place(state, at(2, page(5)), 1020);
  ASSERT_TRUE(notebook_has_unread(state, *library));
  ASSERT_TRUE(current_page_unread(state));

  toggle_show_unread(state, kBook);
  EXPECT_EQ(notebook_read_state(state, kBook, key(2)), nullptr);
  EXPECT_EQ(unread_in(state, 2), Pages{});
  EXPECT_FALSE(current_page_unread(state));
  EXPECT_FALSE(notebook_has_unread(state, *library));
  EXPECT_FALSE(next_unread_target(state, *library, "A.one", {}, std::nullopt).has_value());
  // Still updated while hidden, and shown again as it was.
  mark_pages_changed(state, kBook, key(1), std::vector{page(6)}, 1030);
  toggle_show_unread(state, kBook);
  EXPECT_EQ(unread_in(state, 1), Pages{page(6)});
  EXPECT_EQ(unread_in(state, 2), Pages{page(5)});
  // Emptied while hidden too.
  toggle_show_unread(state, kBook);
  EXPECT_TRUE(mark_notebook_read(state, kBook));
  toggle_show_unread(state, kBook);
  EXPECT_FALSE(notebook_has_unread(state, *library));
}

TEST(UnreadRules, MarkNotebookAsReadWithoutAnEntryChangesNothing) {
  bt::TempFolder temp;
  ReadState state = load_read_state(temp.path());
  EXPECT_FALSE(mark_notebook_read(state, kBook));
  EXPECT_TRUE(state.notebooks.empty());
  EXPECT_FALSE(fs::exists(temp / "read.json"));
}

TEST(UnreadRules, NextUnreadGoesToTheNextUnreadPageAcrossSectionsInOrder) {
  const auto library = book();
  const std::vector<onestore::ExGuid> a_pages{page(1), page(2), page(3)};
  struct Case {
    const char* name;
    std::map<std::uint8_t, std::vector<onestore::ExGuid>> unread;  // by section key
    std::string section;
    std::optional<onestore::ExGuid> current;
    std::optional<UnreadTarget> target;
  };
  const Case cases[] = {
      {"the next one in the section's list", {{1, {page(1), page(3)}}}, "A.one", page(1), unread_target::Page{page(3)}},
      {"from the first page when the shown one is not listed", {{1, {page(2)}}}, "A.one", page(7),
       unread_target::Page{page(2)}},
      {"the next section with one, its smallest identity rather than its first page", {{2, {page(9), page(4, 2), page(4, 1)}}},
       "A.one", page(1), unread_target::Section{"B.one", page(4, 1)}},
      {"sections in group order: a group's after the root's", {{3, {page(8)}}}, "B.one", std::nullopt,
       unread_target::Section{"Trip/C.one", page(8)}},
      {"round to the first sections after the last", {{1, {page(5)}}, {2, {page(6)}}}, "Trip/C.one", std::nullopt,
       unread_target::Section{"A.one", page(5)}},
      {"the only unread page before the shown one is found after going round", {{1, {page(1)}}}, "A.one", page(2),
       unread_target::Page{page(1)}},
      {"nothing unread", {}, "A.one", page(1), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadState state;
    for (const auto& [section, pages] : c.unread)
      for (const onestore::ExGuid& unread : pages) (void)mark_page_unread(section_read_state_mut(state, kBook, key(section), 1), unread);
    EXPECT_EQ(next_unread_target(state, *library, c.section, a_pages, c.current), c.target);
    EXPECT_EQ(notebook_has_unread(state, *library), c.target.has_value());
  }
}

TEST(UnreadRules, ASectionsReportedPagesChangedAfterItsWatermarkBecomeUnread) {
  const auto library = book();
  const UnreadBatch batch{kBook,
                          {ScannedSection{key(1), {{page(5), 5000}, {page(6), std::nullopt}}},
                           ScannedSection{key(3), {{page(7), 900}}}},
                          std::nullopt};
  ReadState state;
  register_open_notebooks(state, std::vector{library}, 1000);
  apply_unread_batch(state, batch, 1200);
  EXPECT_EQ(unread_in(state, 1), Pages{page(5)}) << "a page without a change time is passed over";
  EXPECT_EQ(unread_in(state, 3), Pages{}) << "changed before the section was first seen";
  EXPECT_EQ(watermark(state, 1), 5000u);
  EXPECT_EQ(watermark(state, 2), 1000u) << "a section not reported stays as it was";
  EXPECT_EQ(watermark(state, 3), 1200u);
  // Reported again, nothing is newer than the watermark.
  (void)mark_page_read(section_read_state_mut(state, kBook, key(1)), page(5));
  apply_unread_batch(state, batch, std::nullopt);
  EXPECT_EQ(unread_in(state, 1), Pages{});
}

// The user's own edits made while the snapshots were read are no news: only what changed between the
// section's watermark and the reading's start becomes unread.
TEST(UnreadRules, PagesChangedSinceTheReadingBeganAreThisRunsOwn) {
  const auto library = book();
  const UnreadBatch batch{kBook, {ScannedSection{key(1), {{page(5), 1100}, {page(6), 1500}, {page(7), 1600}}}}, 1500};
  ReadState state;
  register_open_notebooks(state, std::vector{library}, 1000);
  apply_unread_batch(state, batch, 1700);
  EXPECT_EQ(unread_in(state, 1), Pages{page(5)});
  EXPECT_EQ(watermark(state, 1), 1700u);
}

TEST(UnreadRules, TheEndSeesTheShownSectionButLeavesTheShownPagesMark) {
  const auto library = book();
  ReadState state;
  register_open_notebooks(state, std::vector{library}, 1000);
  (void)mark_page_unread(section_read_state_mut(state, kBook, key(1)), page(1));
  follow_shown_place(state, at(1, page(1)), 1100);
  see_shown_section(state, 1500);
  EXPECT_EQ(watermark(state, 1), 1500u) << "what the user changed here is no news next time";
  EXPECT_EQ(unread_in(state, 1), Pages{page(1)}) << "shown, never left";
  EXPECT_EQ(watermark(state, 2), 1000u);
  see_shown_section(state, 1200);
  EXPECT_EQ(watermark(state, 1), 1500u) << "a watermark never moves back";
}

TEST(UnreadRules, LookupsOfTheFile) {
  EXPECT_EQ(time32_of_unix(315532800), 0u);
  EXPECT_EQ(time32_of_unix(0), 0u) << "before 1980";
  EXPECT_EQ(time32_of_unix(315532800 + 4294967295LL + 10), 4294967295u);
  EXPECT_EQ(time32_of_unix(1700000000), 1700000000u - 315532800u);
  ReadSectionKey bytes{};
  bytes[0] = 0xAB;
  bytes[15] = 0x0F;
  EXPECT_EQ(read_section_key_text(bytes), "ab00000000000000000000000000000f");
  // A page is found by its identity whatever the case its text was written in.
  ReadSection section;
  section.unread.insert(*onestore::parse_ex_guid("{000000ab-0000-0000-0000-000000000000},4"));
  onestore::ExGuid written = page(0);
  written.guid = onestore::guid_constant("{000000AB-0000-0000-0000-000000000000}");
  written.n = 4;
  EXPECT_TRUE(page_is_unread(section, written));
  EXPECT_FALSE(mark_page_unread(section, written));
  EXPECT_TRUE(mark_page_read(section, written));
  EXPECT_TRUE(section.unread.empty());
  // Made with the time given, once.
  ReadState state;
  bool made = false;
  section_read_state_mut(state, kBook, key(1), 77, &made).read += 1;
  EXPECT_TRUE(made);
  EXPECT_EQ(section_read_state_mut(state, kBook, key(1), 99, &made).read, 78u);
  EXPECT_FALSE(made);
}

// The window over a notebook written by the notebook library: the page shown is followed, and Next
// Unread and Mark as Read work through the command table.
TEST(UnreadMarks, TheWindowFollowsTheShownPageAndRunsTheCommands) {
  bt::TempFolder folder;
  bt::write_notebook(folder, "Book", {{"Plans.one", "Setup", std::nullopt}, {"Trips.one", "Rome", std::nullopt}});
  bt::add_page(folder / "Book" / "Plans.one", "Budget", 20);
  auto state = bt::headless_state(false);
  state->cache_dir = folder / "cache";
  fs::create_directories(state->cache_dir);
  state->reads = load_read_state(state->cache_dir);
  bt::show_notebook(*state, (folder / "Book").string());
  ASSERT_TRUE(state->open_library);
  const std::string notebook = state->open_library->path;
  bt::frame(*state, {900, 600});
  const std::optional<ReadPlace> first = shown_read_place(*state);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(bt::shown_page_title(*state), "Setup");
  const auto check = [&](Command command) {
    return command_state(*state, command, current_selection_format(*state));
  };
  EXPECT_FALSE(check(Command::NextUnread).enabled);
  EXPECT_EQ(check(Command::MarkRead).checked(), std::optional<bool>(true));

  // "Budget", the second page, changed: bold in the list, and Next Unread goes to it.
  const onestore::ExGuid setup = first->page, budget = state->section_view->pages.back().page;
  note_changed_pages(*state, std::vector{budget});
  EXPECT_EQ(section_unread_pages(*state), Pages{budget});
  EXPECT_TRUE(check(Command::NextUnread).enabled);
  EXPECT_TRUE(check(Command::MarkNotebookRead).enabled);
  ASSERT_TRUE(execute_command(*state, Command::NextUnread).has_value());
  bt::run_queued_places(*state);
  bt::frame(*state, {900, 600});
  EXPECT_EQ(bt::shown_page_title(*state), "Budget");
  EXPECT_TRUE(current_page_unread(*state)) << "shown, not yet read";
  EXPECT_EQ(check(Command::MarkRead).checked(), std::optional<bool>(false));

  // Over to the other section: "Budget" was left, so it is read, and the file says so.
  state->outcomes.emplace_back(action::Library{library_action::OpenSection{notebook, "Trips.one"}});
  bt::run_queued_places(*state);
  bt::frame(*state, {900, 600});
  EXPECT_EQ(bt::shown_page_title(*state), "Rome");
  const std::optional<ReadSectionKey> plans = find_library_section(*state->open_library, "Plans.one");
  ASSERT_TRUE(plans.has_value());
  EXPECT_EQ(section_unread_pages(load_read_state(state->cache_dir), notebook, plans), Pages{});
  EXPECT_FALSE(check(Command::NextUnread).enabled);

  // "Setup" marked changed: Next Unread opens its section on it rather than on the page shown there last.
  mark_pages_changed(state->reads, notebook, *plans, std::vector{setup}, time32_now());
  ASSERT_TRUE(execute_command(*state, Command::NextUnread).has_value());
  bt::run_queued_places(*state);
  bt::frame(*state, {900, 600});
  EXPECT_EQ(bt::shown_page_title(*state), "Setup");
  ASSERT_TRUE(execute_command(*state, Command::MarkNotebookRead).has_value());
  EXPECT_EQ(section_unread_pages(load_read_state(state->cache_dir), notebook, plans), Pages{});
  EXPECT_FALSE(check(Command::MarkNotebookRead).enabled);

  // A page of a section in the recycle bin is never recorded as shown.
  state->section_view->path = notebook + "/OneNote_RecycleBin/Plans.one";
  EXPECT_FALSE(shown_read_place(*state).has_value());
}

TEST(UnreadRules, MovingBetweenReadPagesOfOneSectionWritesNothing) {
  bt::TempFolder temp;
  ReadState state = load_read_state(temp.path());
  register_open_notebooks(state, std::vector{book()}, 1000);
  fs::remove(temp / "read.json");
  follow_shown_place(state, at(1, page(1)), 1010);
  follow_shown_place(state, at(1, page(2)), 1020);
  follow_shown_place(state, at(1, page(2)), 1030);
  EXPECT_FALSE(fs::exists(temp / "read.json"));
  follow_shown_place(state, at(2, page(3)), 1040);
  EXPECT_TRUE(fs::exists(temp / "read.json")) << "the section left: its watermark moved";
  EXPECT_EQ(watermark(state, 1), 1040u);
}

// The snapshots of a notebook's sections: read on a thread of their own from the files, taken in on the
// UI thread.
struct SnapshotBook {
  bt::TempFolder folder;
  std::unique_ptr<AppState> state;
  std::string notebook;
  ReadSectionKey plans{};
  onestore::ExGuid setup;

  SnapshotBook() {
    bt::write_notebook(folder, "Book", {{"Plans.one", "Setup", std::nullopt}, {"Trips.one", "Rome", std::nullopt}});
    state = bt::headless_state(false);
    state->cache_dir = folder / "cache";
    fs::create_directories(state->cache_dir);
    state->reads = load_read_state(state->cache_dir);
    bt::show_notebook(*state, (folder / "Book").string());
    bt::frame(*state, {900, 600});
    EXPECT_TRUE(state->open_library);
    notebook = state->open_library->path;
    plans = find_library_section(*state->open_library, "Plans.one").value_or(ReadSectionKey{});
    setup = state->section_view->pages.front().page;
    state->proxy = EventProxy::unwoken();  // the job's continuation, taken up by the test
  }
};

TEST(UnreadMarks, TheSnapshotJobReadsTheListedSectionFilesAndMarksWhatChangedSince) {
  SnapshotBook book;
  AppState& state = *book.state;
  // Trips' file damaged by another program: it is left out, and so is what the notebook does not list.
  {
    std::ofstream damaged(book.folder / "Book" / "Trips.one", std::ios::binary | std::ios::trunc);
    damaged << "not a section";
  }
  const std::vector<std::string> paths{"OneNote_RecycleBin/Old.one", "Missing.one", "Trips.one", "Plans.one"};
  const std::optional<std::vector<SectionSnapshot>> read = read_section_snapshots(*state.open_library, paths);
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->size(), 1u);
  EXPECT_EQ(read->front().section, book.plans);
  ASSERT_EQ(read->front().pages.size(), 1u);
  EXPECT_EQ(read->front().pages.front().space, book.setup);
  ASSERT_TRUE(read->front().pages.front().modified.has_value()) << "the writer stamps what it writes";
  const std::uint32_t changed = *read->front().pages.front().modified;

  // Plans last seen before its page was written: the page is news.
  section_read_state_mut(state.reads, book.notebook, book.plans).read = changed - 1;
  run_unread_snapshot_job(state.proxy, state.open_library, paths);
  EXPECT_TRUE(quillmere::posted_testing::run_completions(state, 1).empty());
  EXPECT_EQ(section_unread_pages(load_read_state(state.cache_dir), book.notebook, book.plans), Pages{book.setup});
  EXPECT_GE(watermark_of(state.reads, book.notebook, book.plans), changed);
}

TEST(UnreadMarks, TheSnapshotJobPostsNothingButForANotebook) {
  SnapshotBook book;
  AppState& state = *book.state;
  // Sections all in the recycle bin: an empty list is posted.
  run_unread_snapshot_job(state.proxy, state.open_library, {"OneNote_RecycleBin/Old.one"});
  const std::vector<UserEvent> posted = state.proxy.take();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<user_event::JobDone>(posted.front()));
  // A section on its own is no notebook of groups: nothing is posted.
  auto lone = std::make_shared<Library>(
      library_for_path((book.folder / "Book" / "Plans.one").string(), state.cache_dir.string()));
  run_unread_snapshot_job(state.proxy, lone, {"Plans.one"});
  EXPECT_TRUE(state.proxy.take().empty());
}

}  // namespace unread_test
}  // namespace
