// Typed and pasted text, the typing run's undo steps, and input-method pre-edit text shown, replaced,
// committed and withdrawn.
#include "canvas/editor/typing.hpp"

#include <gtest/gtest.h>

#include "canvas/editor/caret.hpp"
#include "canvas/editor/deletion.hpp"
#include "canvas/editor/tests/editor_typing_fixture.hpp"

namespace {
namespace typing_test {

using namespace canvas;
using namespace canvas::testing;

void type(PageEditor& editor, std::string_view text) {
  const EditorStatus typed = insert_text_at_selection(editor, editor_context(), text);
  EXPECT_TRUE(typed.has_value()) << status_text(typed);
}

TEST(TypingRun, LettersAtOneCaretAreOneUndoStep) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"Hello", "World"});
  select(editor, caret_at(0, 5));
  const EditorSnapshot before = snapshot(editor);
  for (const char* letter : {"a", "b", "c"}) type(editor, letter);
  EXPECT_EQ(texts(editor), (std::vector<std::string>{"Helloabc", "World"}));
  EXPECT_EQ(active_outline(editor).selection, (OutlineSelection{0, 8, 0, 8, 1, 1}));
  EXPECT_EQ(editor.undo.size(), 1u);
  const EditorSnapshot typed = snapshot(editor);
  undo_once(editor);
  expect_restored(editor, before);
  EXPECT_EQ(redo_edit(editor, editor_context()), Replayed::Entry);
  expect_restored(editor, typed);
}

// What ends a run, and so how many undo steps "a", the interruption and "b" make.
TEST(TypingRun, ACaretMoveOrAnotherEditStartsANewStep) {
  struct Case {
    const char* name;
    void (*between)(PageEditor&);
    std::vector<std::string> after_one_undo;
  };
  const Case cases[] = {
      {"Left then Right",
       [](PageEditor& editor) {
         EXPECT_TRUE(move_caret(editor, editor_context(), CaretMotion::Left, false).has_value());
         EXPECT_TRUE(move_caret(editor, editor_context(), CaretMotion::Right, false).has_value());
       },
       {"Hello", "Worlda"}},
      {"an indent of the paragraph",
       [](PageEditor& editor) { EXPECT_TRUE(change_indent(editor, editor_context(), false).has_value()); },
       {"Hello", "Worlda"}},
      {"a typing format set at the caret",
       [](PageEditor& editor) {
         const auto& outline = active_outline(editor);
         editor.typing_format = TypingFormat{outline.identity, 1, 6, bold()};
       },
       {"Hello", "Worlda"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ids ids;
    PageEditor editor = opened_texts(ids, {"Hello", "World"});
    select(editor, caret_at(1, 5));
    type(editor, "a");
    c.between(editor);
    type(editor, "b");
    EXPECT_EQ(texts(editor)[1], "Worldab");
    undo_once(editor);
    EXPECT_EQ(texts(editor), c.after_one_undo);
  }
}

TEST(TextInsertion, ALineBreakSplitsTheParagraph) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"Hello", "World"});
  select(editor, caret_at(0, 2));
  const EditorSnapshot before = snapshot(editor);
  type(editor, "x\ny");
  EXPECT_EQ(texts(editor), (std::vector<std::string>{"Hex", "yllo", "World"}));
  EXPECT_EQ(active_outline(editor).selection.focus_element, 1u);
  EXPECT_EQ(active_outline(editor).selection.focus_offset, 1u);
  EXPECT_FALSE(editor.typing_run.has_value());
  undo_once(editor);
  expect_restored(editor, before);
}

TEST(TextInsertion, ALineBreakAfterTypingIsAStepOfItsOwn) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"Hello"});
  select(editor, caret_at(0, 5));
  type(editor, "a");
  type(editor, "b");
  type(editor, "\n");
  type(editor, "c");
  type(editor, "d");
  EXPECT_EQ(texts(editor), (std::vector<std::string>{"Helloab", "cd"}));
  EXPECT_EQ(editor.undo.size(), 3u);
  undo_once(editor);
  EXPECT_EQ(texts(editor), (std::vector<std::string>{"Helloab", ""}));
  undo_once(editor);
  EXPECT_EQ(texts(editor), (std::vector<std::string>{"Helloab"}));
  undo_once(editor);
  EXPECT_EQ(texts(editor), (std::vector<std::string>{"Hello"}));
}

TEST(TextInsertion, TypingReplacesTheSelectionAcrossParagraphs) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"Hello", "World"});
  select(editor, range_of(1, 2, 0, 3));
  const EditorSnapshot before = snapshot(editor);
  type(editor, "p");
  EXPECT_EQ(texts(editor), (std::vector<std::string>{"Helprld"}));
  EXPECT_EQ(active_outline(editor).selection, (OutlineSelection{0, 4, 0, 4, 1, 1}));
  undo_once(editor);
  expect_restored(editor, before);
}

// --- Pre-edit text ---

TEST(Preedit, ShownReplacedAndCommittedLeavesOnlyTheCommittedText) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"Hello"});
  select(editor, caret_at(0, 5));
  const EditorSnapshot before = snapshot(editor);
  ASSERT_TRUE(show_preedit(editor, editor_context(), "n", 1, 1).has_value());
  EXPECT_EQ(texts(editor)[0], "Hellon");
  ASSERT_TRUE(show_preedit(editor, editor_context(), "ni", 1, 2).has_value());
  EXPECT_EQ(texts(editor)[0], "Helloni");
  EXPECT_EQ(active_outline(editor).selection, range_of(0, 6, 0, 7));
  ASSERT_TRUE(editor.provisional.has_value());
  EXPECT_EQ(editor.provisional->start, (TextPosition{0, 5}));
  EXPECT_EQ(editor.provisional->end, (TextPosition{0, 7}));
  EXPECT_TRUE(editor.undo.empty());  // nothing journaled while composing

  ASSERT_TRUE(commit_input_text(editor, editor_context(), "\xE4\xBD\xA0").has_value());
  EXPECT_EQ(texts(editor)[0], "Hello\xE4\xBD\xA0");
  EXPECT_FALSE(editor.provisional.has_value());
  EXPECT_EQ(active_outline(editor).selection.focus_offset, 6u);
  EXPECT_EQ(editor.undo.size(), 1u);
  undo_once(editor);
  expect_restored(editor, before);
}

TEST(Preedit, CommittedTextJoinsTheTypingRun) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"Hello"});
  select(editor, caret_at(0, 5));
  type(editor, "a");
  ASSERT_TRUE(show_preedit(editor, editor_context(), "b", 1, 1).has_value());
  ASSERT_TRUE(commit_input_text(editor, editor_context(), "b").has_value());
  type(editor, "c");
  EXPECT_EQ(texts(editor)[0], "Helloabc");
  EXPECT_EQ(editor.undo.size(), 1u);
}

TEST(Preedit, CommittedTextWithALineBreakIsAStepOfItsOwn) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"Hello"});
  select(editor, caret_at(0, 5));
  type(editor, "a");
  ASSERT_TRUE(show_preedit(editor, editor_context(), "x", 1, 1).has_value());
  ASSERT_TRUE(commit_input_text(editor, editor_context(), "x\ny").has_value());
  EXPECT_EQ(texts(editor), (std::vector<std::string>{"Helloax", "y"}));
  EXPECT_EQ(editor.undo.size(), 2u);
  undo_once(editor);
  EXPECT_EQ(texts(editor), (std::vector<std::string>{"Helloa"}));
}

TEST(Preedit, WithdrawnLeavesNoTraceAndASecondWithdrawalFindsNothing) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"Hello", "World"});
  select(editor, range_of(0, 1, 1, 2));
  const EditorSnapshot before = snapshot(editor);
  ASSERT_TRUE(show_preedit(editor, editor_context(), "xy\nz", 0, 4).has_value());
  EXPECT_EQ(texts(editor), (std::vector<std::string>{"Hxy", "zrld"}));
  ASSERT_TRUE(show_preedit(editor, editor_context(), "q", 1, 1).has_value());
  EXPECT_EQ(texts(editor), (std::vector<std::string>{"Hqrld"}));
  const auto withdrawn = revert_provisional_edit(editor, editor_context());
  ASSERT_TRUE(withdrawn.has_value());
  EXPECT_EQ(*withdrawn, Reverted::Withdrawn);
  expect_restored(editor, before);
  EXPECT_TRUE(editor.undo.empty());
  EXPECT_EQ(revert_provisional_edit(editor, editor_context()), Reverted::NothingOpen);
}

TEST(Preedit, CursorRangesOffTheTextAreRefused) {
  struct Case {
    const char* name;
    std::string text;
    std::uint32_t start;
    std::uint32_t end;
    EditError error;
  };
  const Case cases[] = {
      {"inverted", "abc", 2, 1, EditError::InvalidRange},
      {"inside a surrogate pair", "a\xF0\x9F\x98\x80", 0, 2, EditError::InvalidRange},
      {"past the text", "ab", 0, 3, EditError::InvalidRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ids ids;
    PageEditor editor = opened_texts(ids, {"Hello"});
    select(editor, caret_at(0, 5));
    const EditorSnapshot before = snapshot(editor);
    const EditorStatus shown = show_preedit(editor, editor_context(), c.text, c.start, c.end);
    ASSERT_FALSE(shown.has_value());
    EXPECT_EQ(shown.error(), EditorError(editor_error::Edit{c.error}));
    EXPECT_FALSE(editor.provisional.has_value());
    expect_restored(editor, before);
  }
}

TEST(Preedit, WithTheWholePageSelectedReplacesTheLastOutlinesText) {
  Ids ids;
  PageEditor editor = opened(text_page(ids, {{"One"}, {"Two"}}));
  ASSERT_TRUE(select_page_body(editor));
  const ExGuid last = editor.outlines[2].identity;
  ASSERT_TRUE(show_preedit(editor, editor_context(), "k", 1, 1).has_value());
  ASSERT_EQ(editor.outlines.size(), 2u);
  EXPECT_EQ(active_outline(editor).identity, last);
  EXPECT_EQ(texts(editor), (std::vector<std::string>{"k"}));
  ASSERT_TRUE(commit_input_text(editor, editor_context(), "k").has_value());
  EXPECT_EQ(texts(editor), (std::vector<std::string>{"k"}));
  EXPECT_FALSE(editor.provisional.has_value());
}

TEST(CitationStyle, TheFirstStyleNamedCite) {
  Ids ids;
  Definitions definitions;
  onestore::kind::Style paragraph;
  paragraph.name = "p";
  onestore::kind::Style cite;
  cite.name = "cite";
  definitions[ids.next()] = {paragraph, {}};
  const ExGuid first = ids.next();
  definitions[first] = {cite, {}};
  definitions[ids.next()] = {cite, {}};
  const auto* found = find_citation_style(definitions);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->first, first);
  EXPECT_EQ(find_citation_style({}), nullptr);
}

}  // namespace typing_test
}  // namespace
