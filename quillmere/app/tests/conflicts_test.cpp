// A section's conflict copies and page versions read again from its owner thread, and the conflicting
// changes of a copy found in the canvas and stepped through, over a notebook whose conflict copy the
// notebook library writes as synchronization would.
#include "quillmere/app/services/conflicts/conflicts.hpp"

#include <gtest/gtest.h>

#include "quillmere/app/views/body/banner.hpp"
#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/services/content.hpp"
#include "quillmere/app/commands/versions.hpp"
#include "quillmere/app/views/page_list/history_rows.hpp"
#include "quillmere/app/views/page/page_rows.hpp"
#include "quillmere/app/services/links/links.hpp"
#include "quillmere/app/main_window.hpp"
#include "quillmere/app/tests/work_notebook.hpp"
#include "quillmere/app/services/undo/filetime.hpp"

namespace {
namespace conflicts_test {

using namespace quillmere;
namespace bt = quillmere::body_testing;

using bt::ConflictedNotebook;

TEST(Conflicts, RefreshedOverASectionWithAConflictCopy) {
  ConflictedNotebook nb;
  AppState& state = nb.state;
  ASSERT_EQ(state.page_variants.conflicts.size(), 1u);
  EXPECT_EQ(state.page_variants.conflicts[0].page, nb.plan);
  EXPECT_EQ(state.page_variants.section, state.section_view->path);
  EXPECT_EQ(state.page_variants.conflicts[0].conflicts[0].marked.size(), 2u);

  // The copies and versions are shown for Plan; once the copy is deleted, the next refreshes hide them.
  state.page_variants.showing_conflicts = nb.plan;
  state.page_variants.showing_versions = nb.plan;
  ASSERT_TRUE(notebook::delete_pages(nb.book.section(), {nb.copy}));
  ASSERT_TRUE(refresh_page_conflicts(*state.section_view, state.page_variants));
  EXPECT_TRUE(state.page_variants.conflicts.empty());
  EXPECT_EQ(state.page_variants.showing_conflicts, std::nullopt);
  ASSERT_TRUE(refresh_page_versions(*state.section_view, state.page_variants));
  EXPECT_TRUE(state.page_variants.versions.empty());
  EXPECT_EQ(state.page_variants.showing_versions, std::nullopt) << "Plan has no stored versions";
}

TEST(Conflicts, AFailedRefreshChangesNothingAndAnotherSectionsListsAreNotShown) {
  ConflictedNotebook nb;
  AppState& state = nb.state;
  state.page_variants.showing_conflicts = nb.plan;
  const PageVariants before = state.page_variants;
  SectionView closed = *state.section_view;
  closed.section.reset();
  EXPECT_FALSE(refresh_page_conflicts(closed, state.page_variants));
  EXPECT_FALSE(refresh_page_versions(closed, state.page_variants));
  EXPECT_EQ(state.page_variants.conflicts, before.conflicts);
  EXPECT_EQ(state.page_variants.showing_conflicts, before.showing_conflicts);

  // Trips shown: Plans's copies and marks are not its own.
  ActionRecord trips = action::Library{library_action::OpenSection{nb.book.work, "Trips.one"}};
  ASSERT_TRUE(execute_command(state, trips));
  bt::frame(state, ui::WindowSize{900, 640});
  ASSERT_NE(state.section_view->path, before.section);
  EXPECT_EQ(state.page_variants.section, state.section_view->path);
  EXPECT_TRUE(state.page_variants.conflicts.empty());
  EXPECT_EQ(state.page_variants.showing_conflicts, std::nullopt);
}

TEST(Conflicts, TheConflictingChangesOfTheOpenCopy) {
  ConflictedNotebook nb;
  AppState& state = nb.state;
  EXPECT_TRUE(conflict_change_ranges(state).empty()) << "Plan itself is no copy";
  select_conflict_change(state, true);
  EXPECT_EQ(state.page_variants.selected_change, std::nullopt) << "nothing to select on Plan";

  ASSERT_TRUE(show_section_page(state, nb.copy));
  bt::finish_jobs(state);
  const std::vector<ConflictChange> changes = conflict_change_ranges(state);
  ASSERT_EQ(changes.size(), 2u);
  // A letter, an emoji outside the Basic Multilingual Plane and a letter: four UTF-16 units.
  EXPECT_EQ(changes[0].element, 0u);
  EXPECT_EQ(changes[0].length, 4u);
  EXPECT_EQ(changes[1].element, 2u);
  EXPECT_EQ(changes[1].length, 1u);
  EXPECT_EQ(changes[0].outline, changes[1].outline);
  const canvas::EditableOutline* outline = nb.outline(changes[0].outline);
  ASSERT_NE(outline, nullptr);

  struct Step {
    bool next;
    std::optional<std::size_t> selected;
    canvas::OutlineSelection selection;
  };
  const std::vector<Step> steps = {
      {true, 0, {0, 0, 0, 4, 0, 0}},
      {true, 1, {2, 0, 2, 1, 0, 0}},
      {true, 1, {2, 0, 2, 1, 0, 0}},  // past the last: nothing
      {false, 0, {0, 0, 0, 4, 0, 0}},
      {false, 0, {0, 0, 0, 4, 0, 0}},  // before the first: nothing
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    select_conflict_change(state, steps[i].next);
    EXPECT_EQ(state.page_variants.selected_change, steps[i].selected);
    EXPECT_EQ(nb.outline(changes[0].outline)->selection, steps[i].selection);
  }

  // The banner's choice runs the same steps.
  ActionRecord previous = action::Conflict{conflict_action::SelectChange{true}};
  ASSERT_TRUE(execute_command(state, previous));
  EXPECT_EQ(state.page_variants.selected_change, 1u);
}

TEST(Conflicts, DeletingTheCopyReadsTheConflictsAgain) {
  ConflictedNotebook nb;
  AppState& state = nb.state;
  state.page_variants.showing_conflicts = nb.plan;
  ActionRecord deleted = action::DeleteConflictPage{nb.plan, nb.copy};
  ASSERT_TRUE(execute_command(state, deleted));
  EXPECT_TRUE(state.page_variants.conflicts.empty());
  EXPECT_EQ(state.page_variants.showing_conflicts, std::nullopt);
}

// The window reads its banner and its page list from the section's lists: the page is marked, its copy
// listed under it and opened from there, and the banner's menu deletes or copies the copy.
TEST(Conflicts, TheBannerAndThePageListActOnTheCopies) {
  ConflictedNotebook nb;
  AppState& state = nb.state;
  const ui::WindowSize size{1180, 760};
  bt::frame(state, size);
  ASSERT_TRUE(state.page_standing.has_value());
  EXPECT_EQ(banner_kind(*state.page_standing), BannerKind::PrimaryWithConflicts);
  EXPECT_FALSE(state.conflicts_expanded);

  PageListView view;
  list_conflict_rows(state, view);
  EXPECT_TRUE(view.with_history.contains(nb.plan)) << "Plan is marked";
  EXPECT_FALSE(view.show_conflicts) << "its copies are listed only when asked";

  const auto run = [&](ConflictAction request) {
    ActionRecord record = action::Conflict{std::move(request)};
    auto ran = execute_command(state, record);
    EXPECT_TRUE(ran.has_value()) << (ran ? "" : ran.error());
    std::vector<ActionRecord> queued = std::exchange(state.outcomes, {});
    for (ActionRecord& next : queued) EXPECT_TRUE(execute_command(state, next));
    bt::frame(state, size);
  };
  run(conflict_action::ShowConflicts{true});
  EXPECT_TRUE(state.conflicts_expanded);
  view = PageListView{};
  list_conflict_rows(state, view);
  ASSERT_EQ(view.conflicts.size(), 1u);
  EXPECT_EQ(view.conflict_owner, nb.plan);
  EXPECT_EQ(view.conflicts[0].page, nb.copy);

  // The copy's row opens the copy, which stands as a conflict page and is read-only.
  open_sub_row(state, nb.plan, nb.copy);
  std::vector<ActionRecord> queued = std::exchange(state.outcomes, {});
  ASSERT_EQ(queued.size(), 1u);
  ASSERT_TRUE(execute_command(state, queued[0]));
  bt::frame(state, size);
  ASSERT_EQ(state.section_view->current_page, nb.copy);
  EXPECT_EQ(banner_kind(*state.page_standing), BannerKind::ConflictPage);
  EXPECT_EQ(state.page_standing->conflicting_changes.size(), 2u);
  EXPECT_TRUE(state.conflicts_expanded) << "the copies stay listed while one is shown";
  std::size_t tinted = 0;
  for (const canvas::EditableOutline& outline : state.canvas->editor.outlines)
    for (const auto& [id, tint] : outline.document.tints) tinted += tint == canvas::kConflictParagraphTint ? 1 : 0;
  EXPECT_EQ(tinted, 2u) << "the two paragraphs that hold its conflicting changes are red";

  // Copied into Trips: a page of its own there, at the end, named by its first line as the copy has no
  // title of its own.
  run(conflict_action::CopyConflictPage{"Trips.one"});
  std::vector<onestore::PageListEntry> trips = nb.book.section_pages("Trips.one");
  ASSERT_EQ(trips.size(), 2u);
  EXPECT_EQ(trips[1].title, "a\U0001F600b");
  EXPECT_EQ(nb.book.titles(), (std::vector<std::string>{"Plan", "Second", "Third"})) << "nothing changed here";

  // Deleted: the copy is gone, the page itself is shown again and no longer marked.
  run(conflict_action::DeleteConflictPage{});
  EXPECT_TRUE(state.page_variants.conflicts.empty());
  EXPECT_EQ(state.section_view->current_page, nb.plan);
  EXPECT_EQ(banner_kind(*state.page_standing), BannerKind::None);
  EXPECT_FALSE(state.conflicts_expanded);
}

// The page itself is no conflict page: the menu's delete and copy refuse it and change nothing; collapsing
// while a copy is shown shows the page itself.
TEST(Conflicts, TheBannersRequestsOnThePageItselfAndCollapsing) {
  ConflictedNotebook nb;
  AppState& state = nb.state;
  for (ConflictAction request : {ConflictAction{conflict_action::DeleteConflictPage{}},
                                 ConflictAction{conflict_action::CopyConflictPage{"Trips.one"}}}) {
    ActionRecord record = action::Conflict{request};
    EXPECT_FALSE(execute_command(state, record).has_value());
  }
  EXPECT_EQ(state.page_variants.conflicts.size(), 1u);
  EXPECT_EQ(nb.book.section_pages("Trips.one").size(), 1u);

  ActionRecord shown = action::Conflict{conflict_action::ShowConflicts{true}};
  ASSERT_TRUE(execute_command(state, shown));
  ASSERT_TRUE(show_section_page(state, nb.copy));
  bt::finish_jobs(state);
  ActionRecord collapsed = action::Conflict{conflict_action::CollapseConflicts{}};
  ASSERT_TRUE(execute_command(state, collapsed));
  EXPECT_EQ(state.page_variants.showing_conflicts, std::nullopt);
  std::vector<ActionRecord> queued = std::exchange(state.outcomes, {});
  ASSERT_EQ(queued.size(), 1u);
  ASSERT_TRUE(execute_command(state, queued[0]));
  bt::finish_jobs(state);
  EXPECT_EQ(state.section_view->current_page, nb.plan);
}

// Another program's change to the section leaves a conflict copy on screen: it is in no page list, but
// the section still keeps it.
TEST(Conflicts, AShownCopyStaysWhenAnotherProgramChangesTheSection) {
  ConflictedNotebook nb;
  AppState& state = nb.state;
  ASSERT_TRUE(show_section_page(state, nb.copy));
  bt::finish_jobs(state);
  nb.book.wait_published();
  const onestore::ExGuid second = nb.book.page_titled("Second");
  bt::retitle_elsewhere(std::filesystem::path(nb.book.work) / "Plans.one", second, "Second B");
  const auto listed_title = [&]() -> std::string {
    for (const onestore::PageListEntry& entry : state.section_view->pages)
      if (entry.page == second) return entry.title;
    return {};
  };
  for (const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(15);
       listed_title() != "Second B" && std::chrono::steady_clock::now() < limit;) {
    notebook::section_request_wake(*state.section_view->section);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    refresh_shown_section(state);
  }
  ASSERT_EQ(listed_title(), "Second B");
  for (ActionRecord& next : std::exchange(state.outcomes, {})) EXPECT_TRUE(execute_command(state, next));
  bt::finish_jobs(state);
  EXPECT_EQ(state.section_view->current_page, nb.copy);
}

}  // namespace conflicts_test
}  // namespace
