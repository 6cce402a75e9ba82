// The undo history: page marks against the editors' journals, kept editors, which entry Undo takes where
// the user is; and each structural change carried out and undone, read back through the notebook
// library.
#include "quillmere/app/services/undo/history.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "quillmere/app/services/content.hpp"
#include "quillmere/app/services/links/links.hpp"
#include "quillmere/app/services/saving.hpp"
#include "quillmere/app/tests/body_fixture.hpp"
#include "quillmere/app/tests/work_notebook.hpp"
#include "quillmere/app/services/undo/section_entries.hpp"
#include "quillmere/app/services/undo/undo_op.hpp"
#include "quillmere/app/services/undo/undo_steps.hpp"
#include "quillmere/app/services/unsaved.hpp"

namespace {
namespace undo_test {

namespace bt = quillmere::body_testing;
namespace fs = std::filesystem;
using namespace quillmere;
using onestore::ExGuid;


ExGuid page_n(std::uint8_t n) { return ExGuid{onestore::Guid{{n}}, 1}; }
const ExGuid kA = page_n(0xA), kB = page_n(0xB), kC = page_n(0xC);

HistoryEntry mark(const ExGuid& page) { return history_entry::PageMark{page}; }
HistoryEntry structural(std::string library, std::optional<LibrarySectionKey> section, UndoOp op = undo_op::PageOrder{}) {
  return history_entry::Structural{std::move(library), std::move(op), section};
}
LibrarySectionKey key_n(std::uint8_t n) { return LibrarySectionKey{n}; }

// A page editor whose journals are that long.
canvas::PageEditor editor_with(std::size_t undo, std::size_t redo) {
  canvas::PageEditor editor;
  editor.undo.resize(undo);
  editor.redo.resize(redo);
  return editor;
}

// --- Page marks ---

TEST(PageMarks, ThreeEditsOnAThenOneOnBThenUndoOnA) {
  UndoHistory history;
  reconcile_page_marks(history, kA, 3, 0, false);
  reconcile_page_marks(history, kB, 1, 0, false);
  EXPECT_EQ(history.undo, (std::vector{mark(kA), mark(kA), mark(kA), mark(kB)}));
  const HistoryContext here{"/notes", key_n(1)};
  EXPECT_EQ(take_history_entry(history, HistoryDirection::Undo, kA, 3, 0, here), HistoryTake(history_take::InPage{}))
      << "B's mark is skipped";
  move_page_mark(history, kA, HistoryDirection::Undo);
  EXPECT_EQ(history.undo, (std::vector{mark(kA), mark(kA), mark(kB)}));
  EXPECT_EQ(history.redo, (std::vector{mark(kA)}));
}

TEST(PageMarks, ReconcilingWithTheJournals) {
  struct Case {
    const char* name;
    std::vector<HistoryEntry> undo, redo;
    std::size_t u, r;
    bool open_run;
    std::vector<HistoryEntry> undo_after, redo_after;
  };
  const HistoryEntry s = structural("/notes", key_n(1));
  const std::vector<Case> cases = {
      {"new edits add marks and drop structural redo steps",
       {mark(kB)}, {s, mark(kA)}, 2, 1, false,
       {mark(kB), mark(kA), mark(kA)}, {mark(kA)}},
      {"fewer journal entries trim the newest marks",
       {mark(kA), mark(kB), mark(kA), mark(kA)}, {}, 1, 0, false,
       {mark(kA), mark(kB)}, {}},
      {"an extended typing edit moves its mark to the top",
       {mark(kA), mark(kB)}, {s}, 1, 0, true,
       {mark(kB), mark(kA)}, {}},
      {"in line already: nothing moves",
       {mark(kA), mark(kB)}, {s, mark(kA)}, 1, 1, false,
       {mark(kA), mark(kB)}, {s, mark(kA)}},
      {"a shorter redo journal trims redo marks",
       {}, {mark(kA), mark(kB), mark(kA)}, 0, 1, false,
       {}, {mark(kA), mark(kB)}},
  };
  for (const Case& c : cases) {
    UndoHistory history;
    history.undo = c.undo;
    history.redo = c.redo;
    reconcile_page_marks(history, kA, c.u, c.r, c.open_run);
    EXPECT_EQ(history.undo, c.undo_after) << c.name;
    EXPECT_EQ(history.redo, c.redo_after) << c.name;
  }
}

// --- Kept editors ---

TEST(KeptEditors, APageLeftWithNothingToUndoIsForgotten) {
  UndoHistory history;
  history.undo = {mark(kA), mark(kB)};
  history.redo = {mark(kA)};
  save_page_editor(history, kA, editor_with(0, 0));
  EXPECT_EQ(history.undo, (std::vector{mark(kB)}));
  EXPECT_TRUE(history.redo.empty());
  EXPECT_TRUE(history.saved_editors.empty());
  save_page_editor(history, kB, editor_with(1, 0));
  ASSERT_EQ(history.saved_editors.size(), 1u);
  const std::optional<canvas::PageEditor> back = take_saved_editor(history, kB);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->undo.size(), 1u);
  EXPECT_FALSE(take_saved_editor(history, kB).has_value()) << "taken once";
}

TEST(KeptEditors, TheFiftyFirstPagePushesTheFirstOutWithItsMarks) {
  UndoHistory history;
  for (std::uint8_t n = 1; n <= 51; ++n) {
    reconcile_page_marks(history, page_n(n), 1, 0, false);
    save_page_editor(history, page_n(n), editor_with(1, 0));
  }
  ASSERT_EQ(history.saved_editors.size(), kMaxSavedEditors);
  EXPECT_EQ(history.saved_editors.front().page, page_n(2));
  EXPECT_EQ(count_page_marks(history.undo, page_n(1)), 0u);
  EXPECT_EQ(count_page_marks(history.undo, page_n(2)), 1u);
  EXPECT_EQ(history.undo.size(), 50u);
}

// --- Which entry Undo takes ---

TEST(TakeHistoryEntry, EntriesOfOtherSectionsAndNotebooksAreSkippedNotDropped) {
  struct Case {
    const char* name;
    std::vector<HistoryEntry> undo;
    HistoryContext here;
    HistoryTake taken;
    std::size_t left;
  };
  const HistoryEntry in_s1 = structural("/notes", key_n(1), undo_op::PageOrder{{}, {kA}});
  const HistoryEntry notebook_wide = structural("/notes", std::nullopt, undo_op::PageOrder{{}, {kB}});
  const HistoryEntry elsewhere = structural("/other", std::nullopt);
  const auto entry = [](const HistoryEntry& e) {
    return HistoryTake(history_take::Entry{std::get<history_entry::Structural>(e)});
  };
  const std::vector<Case> cases = {
      {"the section's own entry", {notebook_wide, in_s1}, {"/notes", key_n(1)}, entry(in_s1), 1},
      {"another section's entry skipped", {notebook_wide, in_s1}, {"/notes", key_n(2)}, entry(notebook_wide), 1},
      {"another notebook's entries skipped", {elsewhere}, {"/notes", key_n(1)}, history_take::Nothing{}, 1},
      {"the library compared byte for byte", {notebook_wide}, {"/notes/", key_n(1)}, history_take::Nothing{}, 1},
      {"nothing at all", {}, {"/notes", key_n(1)}, history_take::Nothing{}, 0},
  };
  for (const Case& c : cases) {
    UndoHistory history;
    history.undo = c.undo;
    EXPECT_EQ(take_history_entry(history, HistoryDirection::Undo, kC, 0, 0, c.here), c.taken) << c.name;
    EXPECT_EQ(history.undo.size(), c.left) << c.name;
  }
}

TEST(TakeHistoryEntry, ANewPageWithItsOwnEditsIsVisitedFirst) {
  UndoHistory history;
  const HistoryContext here{"/notes", key_n(1)};
  record_history_entry(history, structural("/notes", key_n(1), undo_op::PagesCreated{{kB}, kA, true}));
  reconcile_page_marks(history, kB, 1, 0, false);
  // On page A: B's own edit comes first, so the user is taken there and the entry stays.
  EXPECT_EQ(take_history_entry(history, HistoryDirection::Undo, kA, 0, 0, here),
            HistoryTake(history_take::GoToPage{kB}));
  EXPECT_EQ(history.undo.size(), 2u);
  // On B the edit is undone in the page; once its mark moved, the page itself goes.
  EXPECT_EQ(take_history_entry(history, HistoryDirection::Undo, kB, 1, 0, here), HistoryTake(history_take::InPage{}));
  move_page_mark(history, kB, HistoryDirection::Undo);
  EXPECT_TRUE(std::holds_alternative<history_take::Entry>(
      take_history_entry(history, HistoryDirection::Undo, kB, 0, 1, here)));
  EXPECT_TRUE(history.undo.empty());
}

TEST(TakeHistoryEntry, NothingWhileAStepRunsAndClosingDropsOnlyThatNotebook) {
  UndoHistory history;
  history.undo = {structural("/notes", std::nullopt), mark(kA), structural("/other", std::nullopt)};
  history.in_flight = 1;
  EXPECT_EQ(take_history_entry(history, HistoryDirection::Undo, kA, 1, 0, {"/notes", {}}),
            HistoryTake(history_take::Nothing{}));
  drop_library_entries(history.undo, "/notes");
  EXPECT_EQ(history.undo, (std::vector{mark(kA), structural("/other", std::nullopt)}));
}

// --- Against a notebook on disk ---

// The notebook on disk, with the history job's inputs and a step carried out directly.
struct Notebook : bt::WorkNotebook {
  HistoryJobInputs inputs() const {
    auto blank = onestore::new_page_creation(std::nullopt, std::string(), "Ann");
    EXPECT_TRUE(blank.has_value());
    return HistoryJobInputs{state->section_view->section, folder_reach(work, state->cache_dir.string()), "Ann",
                            blank ? *blank : onestore::PageCreation{}, state->section_view->current_page};
  }
  // Carries the op out and answers what it did; a failure fails the test.
  std::optional<HistoryJobResult> carry_out(const UndoOp& op) const {
    auto done = carry_out_section_entry(inputs(), op);
    EXPECT_TRUE(done.has_value()) << (done ? "" : done.error());
    return done ? std::move(*done) : std::nullopt;
  }
  std::vector<std::string> recycled_titles() const { return titles_of(recycled_pages()); }
  // Text typed into the shown page's last outline that is not its title (its title when it has no
  // other), and saved.
  void type(std::string_view text) {
    for (const canvas::EditableOutline& outline : state->canvas->editor.outlines)
      if (!outline.title) (void)canvas::focus_outline(state->canvas->editor, outline.identity);
    record_outcome(*state, canvas::type_text(*state->canvas, text));
    ASSERT_TRUE(commit_page_edit(*state));
  }
  std::vector<std::string> trips_titles() const { return titles_of(section_pages("Trips.one")); }
};

using Titles = std::vector<std::string>;

TEST(StructuralSteps, ABlankNewPageGoesWithoutACopyAndComesBack) {
  Notebook book;
  const ExGuid shown = *book.state->section_view->current_page;
  auto blank = onestore::new_page_creation(std::nullopt, std::string(), "Ann");
  ASSERT_TRUE(blank.has_value());
  const ExGuid made{blank->guid, 1};
  onestore::Edit edit{1, {onestore::op::Section{onestore::section_op::Create{*blank}}}};
  ASSERT_TRUE(notebook::submit_edit(book.section(), "Ann", edit));
  ASSERT_EQ(book.pages().size(), 4u);

  auto removed = book.carry_out(undo_op::PagesCreated{{made}, shown, true});
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(book.titles(), (Titles{"Plan", "Second", "Third"}));
  EXPECT_EQ(removed->show, shown) << "the page shown before comes back";
  EXPECT_TRUE(book.recycled_titles().empty()) << "a blank page keeps no copy";
  const auto* deleted = std::get_if<undo_op::PagesDeleted>(&removed->inverse);
  ASSERT_NE(deleted, nullptr);

  auto restored = book.carry_out(*deleted);
  ASSERT_TRUE(restored.has_value());
  EXPECT_EQ(book.pages().size(), 4u);
  EXPECT_EQ(book.titles(), (Titles{"Plan", "Second", "Third", ""})) << "no other page deleted";
  const auto* created = std::get_if<undo_op::PagesCreated>(&restored->inverse);
  ASSERT_NE(created, nullptr);
  EXPECT_TRUE(created->blank);
  EXPECT_NE(created->pages.front(), made) << "back under a new identity";
}

TEST(StructuralSteps, APageWrittenOnIsNotRemovedAsBlank) {
  Notebook book;
  EXPECT_FALSE(book.carry_out(undo_op::PagesCreated{{book.page_titled("Second")}, std::nullopt, true}).has_value());
  EXPECT_EQ(book.titles(), (Titles{"Plan", "Second", "Third"}));
}

TEST(StructuralSteps, DeletedPagesGoToTheRecycleBinFirstAndComeBackInPlace) {
  Notebook book;
  const ExGuid second = book.page_titled("Second");
  auto deleted = book.carry_out(undo_op::PagesCreated{{second}, std::nullopt, false});
  ASSERT_TRUE(deleted.has_value());
  EXPECT_EQ(book.titles(), (Titles{"Plan", "Third"}));
  EXPECT_EQ(book.recycled_titles(), (Titles{"Second"}));
  EXPECT_EQ(deleted->show, book.page_titled("Third")) << "the page that followed it";
  const auto& records = std::get<undo_op::PagesDeleted>(deleted->inverse).pages;
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].anchor, book.page_titled("Third"));

  auto back = book.carry_out(deleted->inverse);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(book.titles(), (Titles{"Plan", "Second", "Third"})) << "anchored on the page that followed it";
  EXPECT_TRUE(book.recycled_titles().empty());
  EXPECT_FALSE(book.carry_out(deleted->inverse).has_value()) << "already back: nothing to do";
}

TEST(StructuralSteps, TheLastPageLeavesABlankStandInThatGoesWhenItComesBack) {
  Notebook book;
  std::vector<ExGuid> all;
  for (const onestore::PageListEntry& entry : book.pages()) all.push_back(entry.page);
  auto deleted = book.carry_out(undo_op::PagesCreated{all, std::nullopt, false});
  ASSERT_TRUE(deleted.has_value());
  EXPECT_EQ(book.titles(), (Titles{""}));
  const auto& inverse = std::get<undo_op::PagesDeleted>(deleted->inverse);
  ASSERT_TRUE(inverse.fallback.has_value());
  EXPECT_EQ(deleted->show, *inverse.fallback);
  ASSERT_TRUE(book.carry_out(deleted->inverse).has_value());
  EXPECT_EQ(book.titles(), (Titles{"Plan", "Second", "Third"}));
}

TEST(StructuralSteps, AReorderIsUndoneAndRedone) {
  Notebook book;
  const ExGuid plan = book.page_titled("Plan"), second = book.page_titled("Second"), third = book.page_titled("Third");
  auto moved = onestore::page_placement_near(third, second, 2);
  ASSERT_TRUE(moved.has_value());
  onestore::Edit edit{1, {onestore::op::Section{onestore::section_op::Pages{{*moved}}}}};
  const auto submitted = notebook::submit_edit(book.section(), "Ann", edit);
  ASSERT_TRUE(submitted.has_value()) << notebook::to_string(submitted.error());
  ASSERT_EQ(book.titles(), (Titles{"Plan", "Third", "Second"}));

  auto undone = book.carry_out(undo_op::PageOrder{{{plan, 1}, {second, 1}, {third, 1}}, {third}});
  ASSERT_TRUE(undone.has_value());
  EXPECT_EQ(book.titles(), (Titles{"Plan", "Second", "Third"}));
  EXPECT_EQ(book.pages().back().level, 1u);
  ASSERT_TRUE(book.carry_out(undone->inverse).has_value());
  EXPECT_EQ(book.titles(), (Titles{"Plan", "Third", "Second"}));
  EXPECT_EQ(book.pages()[1].level, 2u) << "indented again";
}

// A page whose title object holds, in order, the given outlines: each a list of paragraphs that are text
// (the string) or, when it is empty, a picture. The first outline is the date's when `dated`.
onestore::Page titled_page(const std::vector<std::vector<std::string>>& outlines, bool dated) {
  onestore::Title title;
  title.id = ExGuid{onestore::Guid{}, 1};
  std::uint32_t next = 10;
  for (const std::vector<std::string>& texts : outlines) {
    onestore::Outline outline;
    outline.id = ExGuid{onestore::Guid{}, next++};
    outline.title = true;
    for (const std::string& text : texts) {
      onestore::PageParagraph paragraph;
      paragraph.id = ExGuid{onestore::Guid{}, next++};
      if (text.empty()) {
        paragraph.content = onestore::Image{};
      } else {
        onestore::TextObject object;
        object.id = ExGuid{onestore::Guid{}, next++};
        object.text.text = text;
        paragraph.content = std::move(object);
      }
      outline.paragraphs.push_back(std::move(paragraph));
    }
    title.outlines.push_back(std::move(outline));
  }
  if (dated && !title.outlines.empty()) title.date = title.outlines.front().id;
  onestore::Page page;
  page.objects.emplace_back(std::move(title));
  return page;
}

TEST(PageTitles, ANewNameReplacesTheWholeTitleText) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> outlines;
    bool dated;
    std::uint32_t text;  // the number of the text object renamed
    std::uint32_t length;
  };
  const Case cases[] = {
      {"a plain title", {{"Plans"}}, false, 12, 5},
      {"characters outside the basic plane count two units each", {{"Notes \U0001F389\U0001F389"}}, false, 12, 10},
      {"a picture before the text is passed over", {{"", "Trip"}}, false, 13, 4},
      {"the date is never the title", {{"1 June 2026"}, {"Plans"}}, true, 15, 5},
  };
  const ExGuid page{onestore::Guid{}, 99};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto target = rename_page_target(titled_page(c.outlines, c.dated), page, "Zeppelin");
    ASSERT_TRUE(target.has_value()) << target.error();
    EXPECT_EQ(*target, (TitleTarget{page, ExGuid{onestore::Guid{}, c.text}, {0, c.length}, "Zeppelin"}));
  }
  for (const auto& [name, model] : {std::pair{"only a picture", titled_page({{""}}, false)},
                                    std::pair{"only the date", titled_page({{"1 June 2026"}}, true)},
                                    std::pair{"no title object", onestore::Page{}}}) {
    SCOPED_TRACE(name);
    auto target = rename_page_target(model, page, "Zeppelin");
    ASSERT_FALSE(target.has_value());
    EXPECT_EQ(target.error(), "The page has no title to rename");
  }
}

TEST(StructuralSteps, ATitleComesBackAndAChangedTitleIsLeftAlone) {
  Notebook book;
  const ExGuid second = book.page_titled("Second");
  auto undone = book.carry_out(undo_op::PageRetitled{"Second", "Earlier", second});
  ASSERT_TRUE(undone.has_value());
  EXPECT_EQ(book.titles(), (Titles{"Plan", "Earlier", "Third"}));
  EXPECT_FALSE(book.carry_out(undo_op::PageRetitled{"Second", "Earliest", second}).has_value())
      << "the title changed since";
  ASSERT_TRUE(book.carry_out(undone->inverse).has_value());
  EXPECT_EQ(book.titles(), (Titles{"Plan", "Second", "Third"}));
}

TEST(StructuralSteps, APageMovesToAnotherSectionAndBack) {
  Notebook book;
  const LibrarySectionKey trips = section_key_of(book.work, "Trips.one");
  auto out = book.carry_out(undo_op::PageMovedIn{trips, book.page_titled("Second")});
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(book.titles(), (Titles{"Plan", "Third"}));
  EXPECT_EQ(out->show, book.page_titled("Third"));
  // The step let go of the section it opened: the page is in that section's file, not only queued in
  // its cache (read first: opening the section again would publish what is queued).
  EXPECT_EQ(book.titles_of(book.filed_pages(book.folder / "Work" / "Trips.one")), (Titles{"Trip", "Second"}));
  EXPECT_EQ(book.trips_titles(), (Titles{"Trip", "Second"}));

  auto back = book.carry_out(out->inverse);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(book.titles(), (Titles{"Plan", "Second", "Third"})) << "before the page that followed it";
  EXPECT_EQ(book.trips_titles(), (Titles{"Trip"}));
  EXPECT_TRUE(std::holds_alternative<undo_op::PageMovedIn>(back->inverse));
  EXPECT_FALSE(book.carry_out(out->inverse).has_value()) << "gone from the other section: nothing to do";
}

// --- Undo and Redo as the user presses them ---

TEST(UndoCommand, EditsOfAPageSurviveASwitchToAnotherPage) {
  Notebook book;
  AppState& state = *book.state;
  const ExGuid plan = *state.section_view->current_page;
  book.type("first words");
  const std::string typed = page_texts(state.canvas->editor);
  ASSERT_TRUE(show_section_page(state, book.page_titled("Second")));
  bt::finish_jobs(state);
  book.type("on the second page");
  ASSERT_TRUE(show_section_page(state, plan));
  bt::finish_jobs(state);
  EXPECT_EQ(page_texts(state.canvas->editor), typed);
  ASSERT_FALSE(state.canvas->editor.undo.empty()) << "the kept editor is back";
  const std::size_t marks = count_page_marks(state.history.undo, plan);
  EXPECT_EQ(marks, state.canvas->editor.undo.size());

  ASSERT_TRUE(undo_or_redo(state, HistoryDirection::Undo));
  EXPECT_EQ(page_texts(state.canvas->editor).find("first words"), std::string::npos);
  EXPECT_EQ(count_page_marks(state.history.undo, plan), marks - 1);
  EXPECT_EQ(count_page_marks(state.history.redo, plan), 1u);
  ASSERT_TRUE(undo_or_redo(state, HistoryDirection::Redo));
  EXPECT_EQ(page_texts(state.canvas->editor), typed);
}

// The default font the Options set belongs to the window, not to a page: a page whose kept editor comes
// back with its undo steps takes the window's font, as every page shown does.
TEST(UndoCommand, APageLeftComesBackWithTheWindowsDefaultFont) {
  Notebook book;
  AppState& state = *book.state;
  const canvas::DefaultFont chosen{"Georgia", std::nullopt, 14.0f};
  state.settings.default_font = chosen;
  state.canvas->editor.default_font = chosen;
  const ExGuid plan = *state.section_view->current_page;
  book.type("first words");
  ASSERT_TRUE(show_section_page(state, book.page_titled("Second")));
  bt::finish_jobs(state);
  EXPECT_EQ(state.canvas->editor.default_font, chosen);
  ASSERT_TRUE(show_section_page(state, plan));
  bt::finish_jobs(state);
  ASSERT_FALSE(state.canvas->editor.undo.empty()) << "the kept editor is back";
  EXPECT_EQ(state.canvas->editor.default_font, chosen);
}

// Another program retitles a page the user wrote on and left: the editor kept for it held the page as it
// was, so it goes with its marks, and the page comes back as stored, with the new title. The shown page
// and its history are not touched.
TEST(UndoCommand, AnotherProgramsChangeToAPageLeftTakesItsKeptEditor) {
  Notebook book;
  AppState& state = *book.state;
  // Every outline's text, the title's too: the pages here have nothing but a title to type into.
  const auto all_text = [&] {
    std::string text;
    for (const canvas::EditableOutline& outline : state.canvas->editor.outlines)
      for (const onestore::PageParagraph& paragraph : outline.document.paragraphs)
        if (const auto* words = std::get_if<onestore::TextObject>(&paragraph.content)) text += words->text.text + "\n";
    return text;
  };
  const ExGuid plan = *state.section_view->current_page;
  const ExGuid second = book.page_titled("Second");
  book.type("first words");
  ASSERT_TRUE(show_section_page(state, second));
  bt::finish_jobs(state);
  book.type("on the second page");
  ASSERT_EQ(state.history.saved_editors.size(), 1u);
  ASSERT_GT(count_page_marks(state.history.undo, plan), 0u);
  book.wait_published();

  // The other program reads the published file, retitles Plan and renames its copy over the file.
  bt::retitle_elsewhere(fs::path(book.work) / "Plans.one", plan, "Plan B");

  const auto listed_title = [&]() -> std::string {
    for (const onestore::PageListEntry& entry : state.section_view->pages)
      if (entry.page == plan) return entry.title;
    return {};
  };
  for (const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(15);
       listed_title() != "Plan B" && std::chrono::steady_clock::now() < limit;) {
    notebook::section_request_wake(*state.section_view->section);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    refresh_shown_section(state);  // what the window does when the notice arrives
  }
  ASSERT_EQ(listed_title(), "Plan B");
  EXPECT_TRUE(state.history.saved_editors.empty());
  EXPECT_EQ(count_page_marks(state.history.undo, plan), 0u);
  EXPECT_GT(count_page_marks(state.history.undo, second), 0u) << "the shown page keeps its history";
  EXPECT_NE(all_text().find("on the second page"), std::string::npos) << all_text();

  ASSERT_TRUE(show_section_page(state, plan));
  bt::finish_jobs(state);
  const std::string shown = all_text();
  // The other program's title in place of the one the user typed into, which the kept editor held.
  EXPECT_NE(shown.find("Plan B"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("first words"), std::string::npos) << shown;
  EXPECT_TRUE(state.canvas->editor.undo.empty()) << "a fresh editor, not the one kept";
}

TEST(UndoCommand, ANewBlankPageIsRemovedByUndoAndBroughtBackByRedo) {
  Notebook book;
  AppState& state = *book.state;
  const ExGuid shown = *state.section_view->current_page;
  auto blank = onestore::new_page_creation(std::nullopt, std::string(), "Ann");
  ASSERT_TRUE(blank.has_value());
  onestore::Edit edit{1, {onestore::op::Section{onestore::section_op::Create{*blank}}}};
  ASSERT_TRUE(notebook::submit_edit(book.section(), "Ann", edit));
  push_section_entry(state, undo_op::PagesCreated{{ExGuid{blank->guid, 1}}, shown, true});
  ASSERT_EQ(state.history.undo.size(), 1u);

  ASSERT_TRUE(undo_or_redo(state, HistoryDirection::Undo));
  EXPECT_EQ(book.titles(), (Titles{"Plan", "Second", "Third"}));
  EXPECT_EQ(state.history.in_flight, 0u);
  EXPECT_EQ(state.section_view->current_page, shown);
  ASSERT_EQ(state.history.redo.size(), 1u);
  EXPECT_TRUE(history_can_step(state, HistoryDirection::Redo));

  ASSERT_TRUE(undo_or_redo(state, HistoryDirection::Redo));
  EXPECT_EQ(book.pages().size(), 4u);
  EXPECT_EQ(state.history.undo.size(), 1u);
  EXPECT_TRUE(state.history.redo.empty());
}

TEST(UndoCommand, AStepWithNothingToDoMovesOnToTheNextEntry) {
  Notebook book;
  AppState& state = *book.state;
  const ExGuid second = book.page_titled("Second");
  push_section_entry(state, undo_op::PageRetitled{"Second", "Earlier", second});
  push_section_entry(state, undo_op::PageRetitled{"Changed since", "Other", second});
  ASSERT_TRUE(undo_or_redo(state, HistoryDirection::Undo));
  EXPECT_EQ(book.titles(), (Titles{"Plan", "Earlier", "Third"}));
  EXPECT_TRUE(state.history.undo.empty());
  EXPECT_EQ(state.history.redo.size(), 1u);
}


// --- A notebook's own changes ---

// The notebook folder read as a library.
std::shared_ptr<Library> notebook_library(const std::string& folder, const std::string& cache) {
  auto library = std::make_shared<Library>(new_library(folder, "Notes", cache));
  auto opened = notebook::list_notebook_folder(folder, cache);
  EXPECT_TRUE(opened.has_value());
  if (!opened) return library;
  LibraryGroup root = library_tree(opened->tree);
  library->content = library_content::Notebook{std::move(*opened), std::move(root)};
  return library;
}

// A notebook of the sections "Plans", "Ideas" and "Trips", read as a library.
struct SectionTree {
  bt::TempFolder folder;
  std::string path = (folder / "Notes").string();
  std::shared_ptr<Library> library;

  SectionTree() {
    bt::write_notebook(folder, "Notes", {{"Plans.one", "Plan", std::nullopt}, {"Ideas.one", "Idea", std::nullopt},
                                         {"Trips.one", "Trip", std::nullopt}});
    read_again();
  }
  void read_again() { library = notebook_library(path, (folder / "cache").string()); }
  std::vector<std::string> top_level() const {
    std::vector<std::string> out;
    for (const LibrarySection& section : library_root(*library)->sections) out.push_back(section.path);
    return out;
  }
  // Carries the op out as the undo does, reading the tree again; its inverse.
  std::optional<UndoOp> undo(const UndoOp& op) {
    auto step = notebook_undo_step(*library, op);
    if (!step) return std::nullopt;
    auto ran = run_section_file_request(*library, step->first);
    EXPECT_TRUE(ran.has_value()) << (ran ? "" : ran.error());
    read_again();
    return std::move(step->second);
  }
};

TEST(NotebookEntries, ARenamedSectionGetsItsNameBackAndNotOnceRenamedAgain) {
  SectionTree tree;
  const section_file_step::Rename rename{"Ideas.one", "Notions"};
  const std::optional<history_entry::Structural> entry = notebook_history_entry(*tree.library, rename);
  ASSERT_TRUE(entry.has_value());
  EXPECT_FALSE(entry->section.has_value()) << "a notebook-level entry";
  EXPECT_EQ(std::get<undo_op::SectionEntry>(entry->op).previous, "Ideas");
  ASSERT_TRUE(run_section_file_request(*tree.library, {rename}));
  tree.read_again();
  ASSERT_EQ(tree.top_level(), (Titles{"Plans.one", "Notions.one", "Trips.one"}));

  const std::optional<UndoOp> inverse = tree.undo(entry->op);
  ASSERT_TRUE(inverse.has_value());
  EXPECT_EQ(tree.top_level(), (Titles{"Plans.one", "Ideas.one", "Trips.one"}));
  // Renamed by other means in between: the redo finds another name and does nothing.
  ASSERT_TRUE(run_section_file_request(*tree.library, {section_file_step::Rename{"Ideas.one", "Elsewhere"}}));
  tree.read_again();
  EXPECT_FALSE(notebook_undo_step(*tree.library, *inverse).has_value());
}

TEST(NotebookEntries, ASectionDeletedIntoTheRecycleBinComesBackInItsPlace) {
  SectionTree tree;
  const std::string bin = "OneNote_RecycleBin";
  auto made = with_library_notebook(*tree.library, [](notebook::Notebook& n) { return notebook::ensure_recycle_bin(n); });
  ASSERT_TRUE(made && *made);
  tree.read_again();
  const section_file_step::Move into_bin{"Ideas.one", bin};
  const std::optional<history_entry::Structural> entry = notebook_history_entry(*tree.library, into_bin);
  ASSERT_TRUE(entry.has_value());
  ASSERT_TRUE(run_section_file_request(*tree.library, {into_bin}));
  tree.read_again();
  ASSERT_EQ(tree.top_level(), (Titles{"Plans.one", "Trips.one"}));

  const std::optional<UndoOp> inverse = tree.undo(entry->op);
  ASSERT_TRUE(inverse.has_value());
  EXPECT_EQ(tree.top_level(), (Titles{"Plans.one", "Ideas.one", "Trips.one"})) << "in its old place";
  ASSERT_TRUE(tree.undo(*inverse).has_value()) << "and into the bin again";
  EXPECT_EQ(tree.top_level(), (Titles{"Plans.one", "Trips.one"}));
}

TEST(NotebookEntries, AReorderBesideAFolderWithoutATableOfContentsIsUndone) {
  SectionTree tree;
  // A plain folder in the notebook: a group of the tree, but no entry of the notebook's table of contents.
  std::filesystem::create_directories(std::filesystem::path(tree.path) / "Loose");
  tree.read_again();
  ASSERT_EQ(library_root(*tree.library)->groups.size(), 1u);
  ASSERT_FALSE(library_root(*tree.library)->groups[0].toc_name.has_value());
  const section_file_step::Reorder reorder{"", {"Trips.one", "Plans.one", "Ideas.one"}};
  const std::optional<history_entry::Structural> entry = notebook_history_entry(*tree.library, reorder);
  ASSERT_TRUE(entry.has_value());
  ASSERT_TRUE(run_section_file_request(*tree.library, {reorder}));
  tree.read_again();
  ASSERT_EQ(tree.top_level(), (Titles{"Trips.one", "Plans.one", "Ideas.one"}));

  ASSERT_TRUE(tree.undo(entry->op).has_value());
  EXPECT_EQ(tree.top_level(), (Titles{"Plans.one", "Ideas.one", "Trips.one"}));
}

// The colour a listing shows (0xRRGGBB) for one a section file keeps (0x00BBGGRR).
std::uint32_t listed_colour(std::uint32_t kept) {
  return ((kept & 0xFF) << 16) | (kept & 0xFF00) | ((kept >> 16) & 0xFF);
}

// New sections and groups take the first name free beside what their group lists, whatever its case,
// and a section the palette's colour at the number of sections its group held; read back from the files.
TEST(NotebookEntries, NewEntriesTakeTheFirstFreeNameAndThePalettesNextColour) {
  SectionTree tree;
  auto made = with_library_notebook(*tree.library, [](notebook::Notebook& n) -> notebook::NotebookResult<void> {
    for (const char* group : {"Yard", "Empty", "new section group"})
      if (auto g = notebook::create_section_group(n, "", group); !g) return std::unexpected(g.error());
    for (const char* name : {"New Section 1", "NEW SECTION 2"})
      if (auto s = notebook::create_section(n, "Yard", name, bt::page_titled(name, 9)); !s)
        return std::unexpected(s.error());
    return {};
  });
  ASSERT_TRUE(made && *made);
  tree.read_again();

  struct Case {
    const char* what;
    std::string group;
    std::string path;
    std::size_t palette;  // the sections the group held before
  };
  const std::vector<Case> cases{
      {"beside New Section 1 and NEW SECTION 2", "Yard", "Yard/New Section 3.one", 2},
      {"at the top, beside three others", "", "New Section 1.one", 3},
      {"at the top again", "", "New Section 2.one", 4},
      {"in an empty group", "Empty", "Empty/New Section 1.one", 0},
  };
  std::uint8_t serial = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto ran = run_section_file_request(*tree.library,
                                        {section_file_step::NewSection{c.group, "", bt::page_titled("First", ++serial)}});
    ASSERT_TRUE(ran.has_value()) << ran.error();
    ASSERT_EQ(ran->size(), 1u);
    EXPECT_EQ((*ran)[0], (PathChange{"", c.path}));
    tree.read_again();
    const std::vector<SectionListing> rows = library_sections(*tree.library, c.group);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().path, c.path) << "listed last in its group's table of contents";
    EXPECT_EQ(rows.back().color, listed_colour(notebook::kSectionPalette[c.palette]));
  }

  ASSERT_TRUE(run_section_file_request(*tree.library, {section_file_step::NewGroup{"", ""}}));
  ASSERT_TRUE(run_section_file_request(*tree.library, {section_file_step::NewGroup{"Yard", ""}}));
  tree.read_again();
  Titles top_groups, yard_groups;
  for (const LibraryGroup& group : library_root(*tree.library)->groups) {
    top_groups.push_back(group.path);
    if (group.path == "Yard")
      for (const LibraryGroup& inner : group.groups) yard_groups.push_back(inner.path);
  }
  EXPECT_NE(std::ranges::find(top_groups, "New Section Group 2"), top_groups.end()) << "new section group takes the bare name";
  EXPECT_EQ(yard_groups, (Titles{"Yard/New Section Group"}));

  // A group the notebook does not list: the folder is not found, and nothing is made.
  auto nowhere = run_section_file_request(*tree.library,
                                          {section_file_step::NewSection{"Nowhere", "", bt::page_titled("First", 40)}});
  EXPECT_FALSE(nowhere.has_value());
  EXPECT_FALSE(fs::exists(fs::path(tree.path) / "Nowhere"));
}

}  // namespace undo_test
}  // namespace
