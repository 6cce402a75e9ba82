// A section's conflict copies and page versions read again from its owner thread, and the conflicting
// changes of a copy found in the canvas and stepped through, over a notebook whose conflict copy the
// notebook library writes as synchronization would.
#include "quillmere/app/conflicts/conflicts.hpp"

#include <gtest/gtest.h>

#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/links/links.hpp"
#include "quillmere/app/main_window.hpp"
#include "quillmere/app/tests/work_notebook.hpp"
#include "quillmere/app/undo/filetime.hpp"

namespace {
namespace conflicts_test {

using namespace quillmere;
namespace bt = quillmere::body_testing;

onestore::PageParagraph text_paragraph(std::string_view text) {
  auto made = canvas::with_new_identity(onestore::rich_text_with_format(std::string(text), onestore::Format{}),
                                        onestore::Format{});
  EXPECT_TRUE(made.has_value());
  return std::move(*made);
}

// Plans's first page gets a conflict copy of three paragraphs; the first (by its paragraph) and the
// third (by its text object) hold the conflicting changes.
struct ConflictedNotebook {
  bt::WorkNotebook book;
  AppState& state = *book.state;
  onestore::ExGuid plan = book.page_titled("Plan");
  onestore::ExGuid copy;

  ConflictedNotebook() {
    std::vector<onestore::PageParagraph> paragraphs;
    paragraphs.push_back(text_paragraph("a\U0001F600b"));
    paragraphs.push_back(text_paragraph("unchanged"));
    paragraphs.push_back(text_paragraph("z"));
    const std::vector<onestore::ExGuid> named = {paragraphs[0].id, canvas::content_id(paragraphs[2])};
    auto model = temporary_page(std::move(paragraphs), 480, 0);
    EXPECT_TRUE(model.has_value());
    onestore::section_op::Conflict conflict{plan, bt::page_titled("Plan", 40), std::move(*model), named};
    onestore::Edit edit{filetime_now(), {onestore::op::Section{std::move(conflict)}}};
    auto queued = notebook::submit_edit(book.section(), "Ann", std::move(edit));
    EXPECT_TRUE(queued.has_value()) << (queued ? "" : notebook::to_string(queued.error()));
    EXPECT_TRUE(refresh_page_conflicts(*state.section_view, state.page_variants));
    EXPECT_EQ(state.page_variants.conflicts.size(), 1u);
    if (!state.page_variants.conflicts.empty()) copy = state.page_variants.conflicts[0].conflicts.at(0).space;
  }

  const canvas::EditableOutline* outline(const onestore::ExGuid& id) const {
    for (const canvas::EditableOutline& o : state.canvas->editor.outlines)
      if (o.identity == id) return &o;
    return nullptr;
  }
};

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

}  // namespace conflicts_test
}  // namespace
