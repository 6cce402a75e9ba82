// An outline split in two and joined again, directly and through the journal.
#include "canvas/editor/outline_split.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/editor/journal.hpp"
#include "canvas/editor/page_changes.hpp"
#include "canvas/editor/tests/editor_edits_fixture.hpp"
#include "canvas/editor/tests/editor_typing_fixture.hpp"

namespace {
namespace outline_split_test {

using namespace canvas;
using namespace canvas::testing;

TEST(SplitOutline, TheParagraphsFromTheIndexOnBecomeAnOutlineBelowAndAJoinGivesThemBack) {
  Ids ids;
  std::vector<PageParagraph> paragraphs = text_paragraphs(ids, {"One", "Two"});
  paragraphs.push_back(text_paragraph(ids, "Two child", 2, paragraphs.back().id));
  paragraphs.push_back(text_paragraph(ids, "Three"));
  PageEditor editor = opened_paragraphs(ids, std::move(paragraphs));
  const ExGuid a = editor.outlines[0].identity;
  const OutlineDocument whole = editor.outlines[0].document;
  const ExGuid b = ids.next();
  (void)take_page_changes(editor);

  auto records = split_outline(editor, editor_context(), a, 1, 42, b);
  ASSERT_TRUE(records) << debug_text(records.error());
  ASSERT_EQ(editor.outlines.size(), 2u);
  EXPECT_EQ(leaf_texts(editor.outlines[0].document), (std::vector<std::string>{"One"}));
  EXPECT_EQ(editor.outlines[1].identity, b);
  EXPECT_EQ(leaf_texts(editor.outlines[1].document), (std::vector<std::string>{"Two", "Two child", "Three"}));
  EXPECT_GT(editor.outlines[1].y.value_or(0.0f), editor.outlines[0].y.value_or(0.0f));
  EXPECT_FALSE(pending_ops(editor).empty());

  auto joined = join_outlines(editor, editor_context(), a, b, *records);
  ASSERT_TRUE(joined) << debug_text(joined.error());
  EXPECT_EQ(*joined, (std::pair<std::uint64_t, std::uint64_t>{1, 42}));
  ASSERT_EQ(editor.outlines.size(), 1u);
  EXPECT_TRUE(editor.outlines[0].document == whole);
}

TEST(SplitOutline, RefusesAnIndexOutOfRangeATakenIdentityAndACutThroughAFamily) {
  Ids ids;
  std::vector<PageParagraph> paragraphs = text_paragraphs(ids, {"One", "Two"});
  paragraphs.push_back(text_paragraph(ids, "Two child", 2, paragraphs.back().id));
  PageEditor editor = opened_paragraphs(ids, std::move(paragraphs));
  const ExGuid a = editor.outlines[0].identity;
  const EditorState before = state_of(editor);
  const auto refused = [&](std::uint64_t index, const ExGuid& b) {
    auto split = split_outline(editor, editor_context(), a, index, 0, b);
    return split ? std::nullopt : std::optional<EditorError>(split.error());
  };
  const EditorError range = editor_error::Edit{EditError::InvalidRange};
  EXPECT_EQ(refused(0, ids.next()), range);
  EXPECT_EQ(refused(3, ids.next()), range);
  EXPECT_EQ(refused(1, a), range);
  EXPECT_EQ(refused(2, ids.next()), EditorError(editor_error::Edit{EditError::InvalidStructure}));
  EXPECT_EQ(state_of(editor), before);
}

TEST(SplitOutline, TheJournalReplaysASplitAsItsJoinAndBack) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"One", "Two"});
  const ExGuid a = editor.outlines[0].identity;
  const ExGuid b = ids.next();
  auto records = split_outline(editor, editor_context(), a, 1, 7, b);
  ASSERT_TRUE(records);
  editor.undo.push_back(JournalEntry{journal::JoinOutlines{std::move(*records), a, b}});
  undo_once(editor);
  ASSERT_EQ(editor.outlines.size(), 1u);
  EXPECT_EQ(leaf_texts(editor.outlines[0].document), (std::vector<std::string>{"One", "Two"}));
  EXPECT_EQ(redo_edit(editor, editor_context()), Replayed::Entry);
  ASSERT_EQ(editor.outlines.size(), 2u);
  EXPECT_EQ(editor.outlines[1].identity, b);
  EXPECT_EQ(leaf_texts(editor.outlines[1].document), (std::vector<std::string>{"Two"}));
}

}  // namespace outline_split_test
}  // namespace
