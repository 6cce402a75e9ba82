// Undo and redo: every edit undone gives the page exactly as before (documents, layouts, selections,
// places, and a stored page that the recorded operations bring back), redone gives the edit again;
// groups are undone whole or, when a member cannot be, not at all.
#include "canvas/editor/journal.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "canvas/document/edits.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/geometry.hpp"
#include "canvas/editor/tests/editor_edits_fixture.hpp"

namespace {
namespace journal_test {

using namespace canvas;
using namespace canvas::testing;

const LayoutContext& context() { return editor_context(); }

// The editor's page as undo must give it back; the journals and pending operations are compared apart.
struct PageState {
  std::vector<OutlineState> outlines;
  std::string active;
  OutlineState active_outline;
  std::vector<std::optional<ObjectPosition>> objects;
  friend bool operator==(const PageState&, const PageState&) = default;
};
PageState page_state(const PageEditor& editor) {
  EditorState all = state_of(editor);
  return {std::move(all.outlines), std::move(all.active), std::move(all.active_outline), std::move(all.objects)};
}
// The page state up to the identities an undo or a redo renews.
PageState renewals_undone(PageState actual, const PageState& expected) {
  actual.outlines = canvas::testing::renewals_undone(std::move(actual.outlines), expected.outlines);
  actual.objects = canvas::testing::renewals_undone(std::move(actual.objects), expected.objects, actual.outlines);
  std::vector<OutlineState> active{std::move(actual.active_outline)};
  actual.active_outline =
      std::move(canvas::testing::renewals_undone(std::move(active), {expected.active_outline}).front());
  return actual;
}

// A title, a body outline with a table among its paragraphs, a second body outline below it and a
// picture. Elements of the first body outline: 0 "Alpha beta", 1 "Gamma", 2 "Delta", 3 and 4 the cells,
// 5 "Epsilon".
onestore::Page sample_page(Ids& ids) {
  std::vector<PageParagraph> paragraphs = text_paragraphs(ids, {"Alpha beta", "Gamma", "Delta"});
  std::vector<std::vector<std::vector<PageParagraph>>> rows{{{text_paragraph(ids, "c1")}, {text_paragraph(ids, "c2")}}};
  paragraphs.push_back(table_paragraph(ids, std::move(rows)));
  paragraphs.push_back(text_paragraph(ids, "Epsilon"));
  std::vector<onestore::PageObject> objects;
  objects.push_back(title_object(ids, "Title"));
  objects.push_back(body_outline(ids, std::move(paragraphs), 36.0f, 100.0f));
  objects.push_back(text_outline(ids, {"One"}, 36.0f, 400.0f));
  objects.push_back(picture_object(ids, 300.0f, 120.0f, 40.0f, 40.0f));
  return page_of(std::move(objects));
}

struct Command {
  const char* name;
  std::uint64_t outline;  // its index
  std::function<DocumentSplice(const PageEditor&)> splice;
  OutlineSelection after;
  // The operations recorded by the edit, its undo and its redo resolve on the stored page to the page
  // each step shows. Not yet where the undo inserts a paragraph again (its text's format comes back
  // different) or brings a whole outline back (its layout record comes back different).
  bool store_follows = true;
};

std::vector<Command> commands() {
  std::vector<Command> out;
  out.push_back({"typing a letter", 1,
                 [](const PageEditor& e) { return replacing(e, {0, 5}, {0, 5}, {"x"}); }, caret(0, 6)});
  out.push_back({"deleting across paragraphs", 1,
                 [](const PageEditor& e) { return replacing(e, {0, 2}, {1, 3}, {""}); }, caret(0, 2), false});
  out.push_back({"splitting a paragraph", 1,
                 [](const PageEditor& e) { return replacing(e, {1, 2}, {1, 2}, {"", ""}); }, caret(2, 0)});
  out.push_back({"joining two paragraphs", 1,
                 [](const PageEditor& e) {
                   return **join_paragraphs(active_outline(e).document, 0, 1, Format{});
                 },
                 caret(0, 10), false});
  out.push_back({"indenting a paragraph", 1,
                 [](const PageEditor& e) {
                   return *change_indentation(active_outline(e).document.paragraphs, container::Top{}, 1, 2, true);
                 },
                 caret(1, 0)});
  out.push_back({"typing in a table cell", 1,
                 [](const PageEditor& e) { return replacing(e, {4, 1}, {4, 1}, {"y"}); }, caret(4, 2)});
  out.push_back({"emptying a body outline", 2,
                 [](const PageEditor& e) { return replacing(e, {0, 0}, {0, 3}, {""}); }, caret(0, 0), false});
  out.push_back({"growing the title", 0,
                 [](const PageEditor& e) { return replacing(e, {0, 5}, {0, 5}, {"", "second line"}); }, caret(1, 11)});
  return out;
}

TEST(Journal, EveryEditUndoneGivesThePageBackAndRedoneGivesItAgain) {
  for (const Command& c : commands()) {
    SCOPED_TRACE(c.name);
    Ids ids;
    PageEditor editor = opened(sample_page(ids));
    ASSERT_TRUE(focus_outline(editor, editor.outlines.at(c.outline).identity));
    const PageState before = page_state(editor);
    ASSERT_TRUE(perform_edit(editor, context(), c.splice(editor), c.after));
    const PageState edited = page_state(editor);
    const onestore::Page stored_edited = stored_after_ops(editor);
    ASSERT_NE(edited, before);
    ASSERT_EQ(editor.undo.size(), 1u);

    ASSERT_EQ(undo_edit(editor, context()), Replayed::Entry);
    EXPECT_EQ(renewals_undone(page_state(editor), before), before);
    if (c.store_follows) {
      EXPECT_EQ(stored_after_ops(editor), editor.base->page);
    }
    EXPECT_EQ(editor.undo.size(), 0u);
    EXPECT_EQ(editor.redo.size(), 1u);

    ASSERT_EQ(redo_edit(editor, context()), Replayed::Entry);
    EXPECT_EQ(renewals_undone(page_state(editor), edited), edited);
    if (c.store_follows) {
      EXPECT_EQ(stored_after_ops(editor), stored_edited);
    }
    EXPECT_EQ(editor.undo.size(), 1u);
    EXPECT_EQ(editor.redo.size(), 0u);

    // And once more, so that the inverse of an inverse is an entry like the first.
    ASSERT_EQ(undo_edit(editor, context()), Replayed::Entry);
    EXPECT_EQ(renewals_undone(page_state(editor), before), before);
    if (c.store_follows) {
      EXPECT_EQ(stored_after_ops(editor), editor.base->page);
    }
  }
}

// Three edits of the first body outline grouped into one step.
struct Grouped {
  PageEditor editor;
  PageState before;
  PageState after;
};
Grouped three_edits(Ids& ids) {
  Grouped out{opened(sample_page(ids)), {}, {}};
  PageEditor& editor = out.editor;
  EXPECT_TRUE(focus_outline(editor, editor.outlines.at(1).identity));
  out.before = page_state(editor);
  const std::uint64_t mark = editor.undo.size();
  EXPECT_TRUE(perform_edit(editor, context(), replacing(editor, {0, 0}, {0, 0}, {"1"}), caret(0, 1)));
  EXPECT_TRUE(perform_edit(editor, context(), replacing(editor, {1, 0}, {1, 0}, {"2"}), caret(1, 1)));
  EXPECT_TRUE(perform_edit(editor, context(), replacing(editor, {5, 7}, {5, 7}, {"", "3"}), caret(6, 1)));
  EXPECT_TRUE(group_journal_since(editor, mark, false));
  out.after = page_state(editor);
  return out;
}

TEST(Journal, AGroupIsUndoneAndRedoneWhole) {
  Ids ids;
  Grouped g = three_edits(ids);
  ASSERT_EQ(g.editor.undo.size(), 1u);
  ASSERT_EQ(undo_edit(g.editor, context()), Replayed::Entry);
  EXPECT_EQ(page_state(g.editor), g.before);
  EXPECT_EQ(stored_after_ops(g.editor), g.editor.base->page);
  ASSERT_EQ(redo_edit(g.editor, context()), Replayed::Entry);
  EXPECT_EQ(page_state(g.editor), g.after);
}

// Entries that move the second body outline; their x values tell the order they were replayed in.
JournalEntry move_to(const PageEditor& editor, float x) {
  return JournalEntry{journal::ObjectPosition{ObjectPosition{x, editor.outlines.at(2).y, editor.outlines.at(2).identity}}};
}
std::vector<float> group_xs(const JournalEntry& entry) {
  std::vector<float> xs;
  for (const JournalEntry& member : std::get<journal::Group>(entry.kind).entries) {
    xs.push_back(*std::get<journal::ObjectPosition>(member.kind).position.x);
  }
  return xs;
}

TEST(Journal, AGroupReplaysItsMembersNewestFirst) {
  Ids ids;
  PageEditor editor = opened(sample_page(ids));
  editor.outlines.at(2).x = 0.0f;
  std::vector<JournalEntry> members;
  for (float x : {1.0f, 2.0f, 3.0f}) members.push_back(move_to(editor, x));
  editor.undo.push_back(JournalEntry{journal::Group{std::move(members), false}});
  ASSERT_EQ(undo_edit(editor, context()), Replayed::Entry);
  // The third first, the first last.
  EXPECT_EQ(editor.outlines[2].x, 1.0f);
  EXPECT_EQ(group_xs(editor.redo.back()), (std::vector<float>{0.0f, 3.0f, 2.0f}));
  ASSERT_EQ(redo_edit(editor, context()), Replayed::Entry);
  EXPECT_EQ(editor.outlines[2].x, 0.0f);
  EXPECT_EQ(group_xs(editor.undo.back()), (std::vector<float>{1.0f, 2.0f, 3.0f}));
  // Moving by undo made that outline the active one.
  EXPECT_EQ(active_outline(editor).identity, editor.outlines[2].identity);
}

// The second member of a group of three names an outline that another change took off the page: the
// group is not undone at all, and the editor, its journals and its pending changes stay as they were.
TEST(Journal, AGroupWhoseMemberCannotReplayIsNotUndoneAtAll) {
  Ids ids;
  PageEditor editor = opened(sample_page(ids));
  ASSERT_TRUE(focus_outline(editor, editor.outlines.at(1).identity));
  const PageState original = page_state(editor);
  const std::uint64_t mark = editor.undo.size();
  ASSERT_TRUE(perform_edit(editor, context(), replacing(editor, {0, 0}, {0, 0}, {"1"}), caret(0, 1)));
  editor.undo.push_back(move_to(editor, 5.0f));
  ASSERT_TRUE(perform_edit(editor, context(), replacing(editor, {1, 0}, {1, 0}, {"2"}), caret(1, 1)));
  ASSERT_TRUE(group_journal_since(editor, mark, false));
  EditableOutline second = std::move(editor.outlines.at(2));
  editor.outlines.erase(editor.outlines.begin() + 2);
  const EditorState before = state_of(editor);

  auto undone = undo_edit(editor, context());
  ASSERT_FALSE(undone);
  EXPECT_EQ(undone.error(), EditorError(editor_error::Edit{EditError::InvalidRange}));
  EXPECT_EQ(state_of(editor), before);
  ASSERT_EQ(editor.undo.size(), 1u);
  const auto& group = std::get<journal::Group>(editor.undo.back().kind);
  ASSERT_EQ(group.entries.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<journal::InverseEdit>(group.entries[0].kind));
  EXPECT_TRUE(std::holds_alternative<journal::ObjectPosition>(group.entries[1].kind));
  EXPECT_TRUE(std::holds_alternative<journal::InverseEdit>(group.entries[2].kind));

  // With the outline back, the same group undoes whole.
  editor.outlines.insert(editor.outlines.begin() + 2, std::move(second));
  ASSERT_EQ(undo_edit(editor, context()), Replayed::Entry);
  PageState undone_state = page_state(editor);
  EXPECT_EQ(undone_state.outlines[1], original.outlines[1]);
  EXPECT_EQ(editor.outlines[2].x, 5.0f);
}

// The oldest member fails only when it is laid out, after the two newer ones were replayed: they are
// replayed back, and the pending operations recorded before the group are exactly as they were.
TEST(Journal, AGroupWhoseLastReplayedMemberFailsIsRolledBack) {
  Ids ids;
  PageEditor editor = opened(sample_page(ids));
  ASSERT_TRUE(focus_outline(editor, editor.outlines.at(1).identity));
  ASSERT_TRUE(perform_edit(editor, context(), replacing(editor, {5, 0}, {5, 0}, {"0"}), caret(5, 1)));
  const std::uint64_t mark = editor.undo.size();
  onestore::Layout unplaceable = outline_snapshot(editor.outlines[1]).layout;
  unplaceable.max_width = -5.0f;
  editor.undo.push_back(JournalEntry{journal::OutlinePlacement{unplaceable, editor.outlines[1].identity}});
  ASSERT_TRUE(perform_edit(editor, context(), replacing(editor, {0, 0}, {0, 0}, {"1"}), caret(0, 1)));
  ASSERT_TRUE(perform_edit(editor, context(), replacing(editor, {2, 0}, {2, 0}, {"2"}), caret(2, 1)));
  ASSERT_TRUE(group_journal_since(editor, mark, false));
  ASSERT_FALSE(pending_ops(editor).empty());
  const EditorState before = state_of(editor);

  auto undone = undo_edit(editor, context());
  ASSERT_FALSE(undone);
  EXPECT_EQ(undone.error(), EditorError(editor_error::Layout{LayoutError::InvalidWidth}));
  EXPECT_EQ(state_of(editor), before);
  EXPECT_EQ(std::get<journal::Group>(editor.undo.back().kind).entries.size(), 3u);

  // The members handed back still undo: dropping the unplaceable one, the other two go.
  auto& members = std::get<journal::Group>(editor.undo.back().kind).entries;
  members.erase(members.begin());
  ASSERT_EQ(undo_edit(editor, context()), Replayed::Entry);
  EXPECT_EQ(leaf_text_at(editor.outlines[1], 0), "Alpha beta");
  EXPECT_EQ(leaf_text_at(editor.outlines[1], 2), "Delta");
  EXPECT_EQ(leaf_text_at(editor.outlines[1], 5), "0Epsilon");
}

TEST(Journal, UndoingAPageWideGroupSelectsThePageBodyAgain) {
  Ids ids;
  PageEditor editor = opened(sample_page(ids));
  ASSERT_TRUE(focus_outline(editor, editor.outlines.at(1).identity));
  const std::uint64_t mark = editor.undo.size();
  ASSERT_TRUE(perform_edit(editor, context(), replacing(editor, {0, 0}, {0, 0}, {"1"}), caret(0, 1)));
  ASSERT_TRUE(group_journal_since(editor, mark, true));
  ASSERT_TRUE(std::holds_alternative<journal::Group>(editor.undo.back().kind));
  ASSERT_EQ(undo_edit(editor, context()), Replayed::Entry);
  EXPECT_EQ(whole_selection_mode(editor), WholeSelectionMode::Page);
  // Redo leaves the selection as the replay made it.
  ASSERT_EQ(redo_edit(editor, context()), Replayed::Entry);
  EXPECT_EQ(whole_selection_mode(editor), std::nullopt);
}

TEST(Journal, UndoWithAnOpenPreEditOnlyRemovesIt) {
  Ids ids;
  PageEditor editor = opened(sample_page(ids));
  ASSERT_TRUE(focus_outline(editor, editor.outlines.at(1).identity));
  const PageState original = page_state(editor);
  ASSERT_TRUE(perform_edit(editor, context(), replacing(editor, {1, 5}, {1, 5}, {"!"}), caret(1, 6)));
  const PageState typed = page_state(editor);
  auto undo = apply_change(editor, context(), replacing(editor, {0, 0}, {0, 0}, {"ab"}), caret(0, 2), false,
                           std::nullopt);
  ASSERT_TRUE(undo);
  editor.provisional = ProvisionalEdit{std::move(*undo), {0, 0}, {0, 2}};
  ASSERT_EQ(undo_edit(editor, context()), Replayed::Entry);
  EXPECT_FALSE(editor.provisional);
  EXPECT_EQ(page_state(editor), typed);
  EXPECT_EQ(editor.undo.size(), 1u);
  ASSERT_EQ(undo_edit(editor, context()), Replayed::Entry);
  EXPECT_EQ(page_state(editor), original);
}

TEST(Journal, RedoWithAnOpenPreEditCommitsItAndRedoesNothing) {
  Ids ids;
  PageEditor editor = opened(sample_page(ids));
  ASSERT_TRUE(focus_outline(editor, editor.outlines.at(1).identity));
  ASSERT_TRUE(perform_edit(editor, context(), replacing(editor, {1, 5}, {1, 5}, {"!"}), caret(1, 6)));
  ASSERT_EQ(undo_edit(editor, context()), Replayed::Entry);
  ASSERT_EQ(editor.redo.size(), 1u);
  auto undo = apply_change(editor, context(), replacing(editor, {0, 0}, {0, 0}, {"ab"}), caret(0, 2), false,
                           std::nullopt);
  ASSERT_TRUE(undo);
  editor.provisional = ProvisionalEdit{std::move(*undo), {0, 0}, {0, 2}};
  ASSERT_EQ(redo_edit(editor, context()), Replayed::Nothing);
  EXPECT_FALSE(editor.provisional);
  EXPECT_EQ(leaf_text_at(active_outline(editor), 0), "abAlpha beta");
  EXPECT_EQ(leaf_text_at(active_outline(editor), 1), "Gamma");
  EXPECT_TRUE(editor.redo.empty());
  EXPECT_EQ(editor.undo.size(), 1u);
}

TEST(Journal, UndoAndRedoOfEmptyJournalsChangeNothing) {
  Ids ids;
  PageEditor editor = opened(sample_page(ids));
  const EditorState before = state_of(editor);
  EXPECT_EQ(undo_edit(editor, context()), Replayed::Nothing);
  EXPECT_EQ(redo_edit(editor, context()), Replayed::Nothing);
  EXPECT_EQ(state_of(editor), before);
}

TEST(Journal, AnOutlineThatLeftThePageComesBackAndLeavesAgain) {
  Ids ids;
  PageEditor editor = opened(sample_page(ids));
  const ExGuid second = editor.outlines.at(2).identity;
  ASSERT_TRUE(focus_outline(editor, second));
  ASSERT_TRUE(perform_edit(editor, context(), replacing(editor, {0, 0}, {0, 3}, {""}), caret(0, 0)));
  ASSERT_EQ(editor.outlines.size(), 2u);
  const std::size_t ops = pending_ops(editor).size();

  ASSERT_EQ(undo_edit(editor, context()), Replayed::Entry);
  ASSERT_EQ(editor.outlines.size(), 3u);
  // Back under a fresh identity: the store keeps the outline that left.
  const ExGuid back = editor.outlines[2].identity;
  EXPECT_NE(back, second);
  const auto* listed = std::get_if<active_outline_kind::Listed>(&editor.active);
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->index, 2u);
  EXPECT_GT(pending_ops(editor).size(), ops);

  const std::size_t restored_ops = pending_ops(editor).size();
  ASSERT_EQ(redo_edit(editor, context()), Replayed::Entry);
  ASSERT_EQ(editor.outlines.size(), 2u);
  ASSERT_EQ(pending_ops(editor).size(), restored_ops + 1);
  EXPECT_EQ(pending_ops(editor).back(), onestore::PageOp(onestore::page_op::Delete{back}));
  const auto* fresh = std::get_if<active_outline_kind::New>(&editor.active);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->index, 2u);
  EXPECT_TRUE(is_blank_outline(*fresh->outline));
  EXPECT_EQ(stored_after_ops(editor).objects.size(), editor.base->page.objects.size() - 1);
}

TEST(Journal, UndoWithdrawsASentDeferredParagraphLeftEmpty) {
  Ids ids;
  std::vector<onestore::PageObject> objects;
  objects.push_back(title_object(ids, "Title"));
  objects.push_back(text_outline(ids, {""}));
  PageEditor editor = opened(page_of(std::move(objects)));
  const EditableOutline& body = editor.outlines.at(1);
  const ExGuid outline = body.identity;
  editor.deferred_paragraphs[outline] = DeferredParagraph{body.document.paragraphs[0], false};
  ASSERT_TRUE(focus_outline(editor, outline));

  ASSERT_TRUE(perform_edit(editor, context(), replacing(editor, {0, 0}, {0, 0}, {"a"}), caret(0, 1)));
  EXPECT_TRUE(editor.deferred_paragraphs.at(outline).sent);
  EXPECT_EQ(std::count_if(pending_ops(editor).begin(), pending_ops(editor).end(),
                          [](const auto& op) { return std::holds_alternative<onestore::page_op::Insert>(op); }),
            1);
  ASSERT_EQ(undo_edit(editor, context()), Replayed::Entry);
  EXPECT_FALSE(editor.deferred_paragraphs.at(outline).sent);
  EXPECT_EQ(pending_ops(editor).back(), onestore::PageOp(onestore::page_op::Delete{outline}));

  // The next edit sends the paragraph again.
  const std::size_t ops = pending_ops(editor).size();
  ASSERT_TRUE(perform_edit(editor, context(), replacing(editor, {0, 0}, {0, 0}, {"b"}), caret(0, 1)));
  ASSERT_GT(pending_ops(editor).size(), ops);
  EXPECT_TRUE(std::holds_alternative<onestore::page_op::Insert>(pending_ops(editor)[ops]));
}

TEST(Journal, RefusedEntriesStayOnTheirJournal) {
  Ids ids;
  onestore::Page page = sample_page(ids);
  onestore::Image behind = picture_object(ids, 0.0f, 0.0f, 100.0f, 100.0f);
  behind.background = true;
  page.objects.push_back(behind);
  page.objects.push_back(attachment_object(ids, "notes.txt", 400.0f, 300.0f));
  PageEditor editor = opened(std::move(page));
  std::uint64_t file = 0;
  while (file < editor.objects.size() && !std::holds_alternative<canvas_object::File>(editor.objects[file])) ++file;
  ASSERT_LT(file, editor.objects.size());
  struct Case {
    const char* name;
    JournalKind entry;
  };
  std::vector<Case> cases;
  cases.push_back({"the placement of a background picture", journal::PicturePlacement{{}, behind.id}});
  cases.push_back({"an edit of an outline that is gone", journal::InverseEdit{std::make_unique<InverseEdit>(), ids.next()}});
  cases.push_back({"a move of an object that is gone", journal::ObjectPosition{ObjectPosition{1.0f, 1.0f, ids.next()}}});
  cases.push_back({"an insertion past the outlines", journal::InsertOutline{9, std::make_unique<EditableOutline>(), {}}});
  cases.push_back({"the removal of an outline that is gone", journal::RemoveOutline{next_active::Listed{}, ids.next()}});
  cases.push_back({"a split before the first paragraph",
                   journal::SplitOutline{0, 0, editor.outlines[1].identity, ids.next(), std::nullopt, false}});
  cases.push_back({"a join of an outline that is gone", journal::JoinOutlines{{}, editor.outlines[1].identity, ids.next()}});
  cases.push_back({"the removal of a picture where a file is", journal::Picture{file, nullptr}});
  cases.push_back({"a version past the outlines",
                   journal::OutlineVersion{9, std::make_unique<std::pair<EditableOutline, EditableOutline>>(), nullptr,
                                           {}, false}});
  for (Case& c : cases) {
    const EditorState before = state_of(editor);
    editor.undo.push_back(JournalEntry{std::move(c.entry)});
    auto undone = undo_edit(editor, context());
    ASSERT_FALSE(undone) << c.name;
    EXPECT_EQ(undone.error(), EditorError(editor_error::Edit{EditError::InvalidRange})) << c.name;
    ASSERT_EQ(editor.undo.size(), 1u) << c.name;
    editor.undo.clear();
    EXPECT_EQ(state_of(editor), before) << c.name;
  }
}

}  // namespace journal_test
}  // namespace
