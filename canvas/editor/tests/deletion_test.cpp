// Backspace and Delete at every rung of their ladder, focused objects, indentation and moved paragraphs,
// each undone exactly.
#include "canvas/editor/deletion.hpp"

#include <gtest/gtest.h>

#include "canvas/editor/caret.hpp"
#include "canvas/editor/tests/editor_typing_fixture.hpp"
#include "canvas/editor/typing.hpp"

namespace {
namespace deletion_test {

using namespace canvas;
using namespace canvas::testing;

const std::string kGrin = "\xF0\x9F\x98\x80";   // U+1F600, a surrogate pair
const std::string kAcute = "e\xCC\x81";         // e and a combining acute accent: one cluster
const std::string kNumbered = std::string("\xEF\xBF\xBD") + std::string(1, '\0') + ".";

void expect_done(const EditorStatus& status) { EXPECT_TRUE(status.has_value()) << status_text(status); }

TEST(DeleteCharacter, EachKeyRemovesOneClusterOrTheSelection) {
  struct Case {
    const char* name;
    std::vector<std::string> texts;
    OutlineSelection selection;
    bool backward;
    std::vector<std::string> after;
    OutlineSelection caret;
  };
  const Case cases[] = {
      {"Backspace in a word", {"abc"}, caret_at(0, 2), true, {"ac"}, caret_at(0, 1)},
      {"Delete in a word", {"abc"}, caret_at(0, 1), false, {"ac"}, caret_at(0, 1)},
      {"Backspace after a surrogate pair", {"a" + kGrin + "b"}, caret_at(0, 3), true, {"ab"}, caret_at(0, 1)},
      {"Delete before a surrogate pair", {"a" + kGrin + "b"}, caret_at(0, 1), false, {"ab"}, caret_at(0, 1)},
      {"Backspace after a combining accent", {kAcute + "x"}, caret_at(0, 2), true, {"x"}, caret_at(0, 0)},
      {"Delete before a combining accent", {kAcute + "x"}, caret_at(0, 0), false, {"x"}, caret_at(0, 0)},
      {"a selection across paragraphs", {"Hello", "World"}, range_of(1, 2, 0, 1), true, {"Hrld"}, caret_at(0, 1)},
      {"Delete at a paragraph's end joins the next", {"Hello", "World"}, caret_at(0, 5), false, {"HelloWorld"},
       caret_at(0, 5)},
      {"Backspace at a paragraph's start joins the previous", {"Hello", "World"}, caret_at(1, 0), true,
       {"HelloWorld"}, caret_at(0, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ids ids;
    PageEditor editor = opened_texts(ids, c.texts);
    select(editor, c.selection);
    const EditorSnapshot before = snapshot(editor);
    expect_done(delete_character(editor, editor_context(), c.backward));
    EXPECT_EQ(texts(editor), c.after);
    OutlineSelection caret = active_outline(editor).selection;
    caret.anchor_affinity = caret.focus_affinity = 0;
    EXPECT_EQ(caret, c.caret);
    EXPECT_EQ(editor.undo.size(), 1u);
    undo_once(editor);
    expect_restored(editor, before);
  }
}

TEST(DeleteCharacter, AtTheOutlinesEdgesNothingChanges) {
  struct Case {
    const char* name;
    OutlineSelection caret;
    bool backward;
  };
  const Case cases[] = {{"Backspace at the first paragraph's start", caret_at(0, 0), true},
                        {"Delete at the last paragraph's end", caret_at(1, 5), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ids ids;
    PageEditor editor = opened_texts(ids, {"Hello", "World"});
    select(editor, c.caret);
    expect_nothing_changes(editor, [&](PageEditor& e) { return delete_character(e, editor_context(), c.backward); });
  }
}

TEST(DeleteCharacter, BackspaceAtABulletRemovesItThenOutdentsThenJoins) {
  Ids ids;
  Definitions definitions;
  const ExGuid bullets = add_list(ids, definitions, "\xE2\x80\xA2");
  std::vector<PageParagraph> paragraphs = text_paragraphs(ids, {"First"});
  PageParagraph second = text_paragraph(ids, "Second", 2, paragraphs[0].id);
  second.lists = {bullets};
  paragraphs.push_back(std::move(second));
  PageEditor editor = opened_paragraphs(ids, std::move(paragraphs), definitions);
  select(editor, caret_at(1, 0));
  const auto paragraph = [&](std::size_t i) -> const PageParagraph& {
    return active_outline(editor).document.paragraphs[i];
  };

  std::vector<EditorSnapshot> steps{snapshot(editor)};
  expect_done(delete_character(editor, editor_context(), true));
  EXPECT_TRUE(paragraph(1).lists.empty());
  EXPECT_EQ(paragraph(1).level, 2u);
  EXPECT_EQ(active_outline(editor).selection, caret_at(1, 0));
  steps.push_back(snapshot(editor));
  expect_done(delete_character(editor, editor_context(), true));
  EXPECT_EQ(paragraph(1).level, 1u);
  EXPECT_FALSE(paragraph(1).parent.has_value());
  steps.push_back(snapshot(editor));
  expect_done(delete_character(editor, editor_context(), true));
  EXPECT_EQ(texts(editor), (std::vector<std::string>{"FirstSecond"}));
  EXPECT_EQ(active_outline(editor).selection.focus_offset, 5u);
  EXPECT_EQ(editor.undo.size(), 3u);
  for (std::size_t i = steps.size(); i-- > 0;) {
    undo_once(editor);
    expect_restored(editor, steps[i]);
  }
}

TEST(DeleteCharacter, NoJoinAcrossATableBoundary) {
  struct Case {
    const char* name;
    OutlineSelection caret;
    bool backward;
  };
  // Elements: 0 "Before", 1 "Cell" inside the table, 2 "After".
  const Case cases[] = {{"Backspace after the table", caret_at(2, 0), true},
                        {"Delete at the end of the cell", caret_at(1, 4), false},
                        {"Delete before the table", caret_at(0, 6), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ids ids;
    std::vector<PageParagraph> paragraphs;
    paragraphs.push_back(text_paragraph(ids, "Before"));
    paragraphs.push_back(table_paragraph(ids, {{one(text_paragraph(ids, "Cell"))}}));
    paragraphs.push_back(text_paragraph(ids, "After"));
    PageEditor editor = opened_paragraphs(ids, std::move(paragraphs));
    select(editor, c.caret);
    expect_nothing_changes(editor, [&](PageEditor& e) { return delete_character(e, editor_context(), c.backward); });
  }
}

TEST(DeleteCharacter, BackspacesJoinTheTypingBeforeThem) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"Hello"});
  select(editor, caret_at(0, 5));
  const EditorSnapshot before = snapshot(editor);
  for (const char* letter : {"a", "b", "c"}) expect_done(insert_text_at_selection(editor, editor_context(), letter));
  expect_done(delete_character(editor, editor_context(), true));
  expect_done(delete_character(editor, editor_context(), true));
  EXPECT_EQ(texts(editor)[0], "Helloa");
  EXPECT_EQ(editor.undo.size(), 1u);
  undo_once(editor);
  expect_restored(editor, before);
}

TEST(DeleteCharacter, ACaretMoveBetweenBackspacesMakesTwoSteps) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"Hello"});
  select(editor, caret_at(0, 5));
  expect_done(delete_character(editor, editor_context(), true));
  expect_done(move_caret(editor, editor_context(), CaretMotion::Left, false));
  expect_done(move_caret(editor, editor_context(), CaretMotion::Right, false));
  expect_done(delete_character(editor, editor_context(), true));
  EXPECT_EQ(texts(editor)[0], "Hel");
  EXPECT_EQ(editor.undo.size(), 2u);
  undo_once(editor);
  EXPECT_EQ(texts(editor)[0], "Hell");
}

TEST(DeleteByMotion, CtrlBackspaceDeletesToTheWordStart) {
  struct Case {
    const char* name;
    std::vector<std::string> texts;
    OutlineSelection caret;
    CaretMotion motion;
    std::vector<std::string> after;
    OutlineSelection caret_after;
  };
  const Case cases[] = {
      {"in the middle of a word", {"Hello world"}, caret_at(0, 9), CaretMotion::WordLeft, {"Hello ld"},
       caret_at(0, 6)},
      {"at a paragraph's start", {"Hello big", "world"}, caret_at(1, 0), CaretMotion::WordLeft, {"Hello world"},
       caret_at(0, 6)},
      {"forwards from a word's start", {"Hello world"}, caret_at(0, 6), CaretMotion::WordRight, {"Hello "},
       caret_at(0, 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ids ids;
    PageEditor editor = opened_texts(ids, c.texts);
    select(editor, c.caret);
    const EditorSnapshot before = snapshot(editor);
    expect_done(delete_by_motion(editor, editor_context(), c.motion));
    EXPECT_EQ(texts(editor), c.after);
    OutlineSelection caret = active_outline(editor).selection;
    caret.anchor_affinity = caret.focus_affinity = 0;
    EXPECT_EQ(caret, c.caret_after);
    undo_once(editor);
    expect_restored(editor, before);
  }
}

// --- Focused objects ---

TEST(DeleteFocusedObject, APictureOnThePageLeavesItAndComesBack) {
  Ids ids;
  onestore::Image picture = picture_object(ids, 300.0f, 300.0f, 50.0f, 40.0f);
  onestore::Image background = picture_object(ids, 0.0f, 0.0f, 50.0f, 40.0f);
  background.background = true;
  const ExGuid id = picture.id;
  const ExGuid background_id = background.id;
  PageEditor editor = opened(page_of({text_outline(ids, {"Text"}), std::move(picture), std::move(background)}));
  const std::size_t objects = editor.objects.size();

  EXPECT_EQ(delete_focused_object(editor, editor_context(), background_id), false);
  EXPECT_EQ(delete_focused_object(editor, editor_context(), ids.next()), false);
  EXPECT_TRUE(editor.undo.empty());

  EXPECT_EQ(delete_focused_object(editor, editor_context(), id), true);
  EXPECT_EQ(editor.objects.size(), objects - 1);
  ASSERT_EQ(editor.undo.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<journal::Picture>(editor.undo.back().kind));
  undo_once(editor);
  EXPECT_EQ(editor.objects.size(), objects);
}

TEST(DeleteFocusedObject, AFileOnThePageLeavesItAndComesBack) {
  Ids ids;
  onestore::Attachment file = attachment_object(ids, "notes.txt", 300.0f, 300.0f);
  const ExGuid id = file.id;
  PageEditor editor = opened(page_of({text_outline(ids, {"Text"}), std::move(file)}));
  const std::size_t objects = editor.objects.size();
  EXPECT_EQ(delete_focused_object(editor, editor_context(), id), true);
  EXPECT_EQ(editor.objects.size(), objects - 1);
  ASSERT_EQ(editor.undo.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<journal::Attachment>(editor.undo.back().kind));
  undo_once(editor);
  EXPECT_EQ(editor.objects.size(), objects);
}

TEST(DeleteFocusedObject, APictureInsideAnOutlineLosesItsElement) {
  Ids ids;
  std::vector<PageParagraph> paragraphs = text_paragraphs(ids, {"Above"});
  paragraphs.push_back(picture_paragraph(ids));
  const ExGuid picture = std::get<onestore::Image>(paragraphs.back().content).id;
  paragraphs.push_back(text_paragraph(ids, "Below"));
  PageEditor editor = opened_paragraphs(ids, std::move(paragraphs));
  const EditorSnapshot before = snapshot(editor);
  EXPECT_EQ(delete_focused_object(editor, editor_context(), picture), true);
  EXPECT_EQ(active_outline(editor).document.paragraphs.size(), 2u);
  undo_once(editor);
  // The picture's paragraph comes back under fresh identities: the store keeps the one it took away.
  EXPECT_TRUE(renewals_undone(active_outline(editor).document, before.document) == before.document);
}

// --- Indentation ---

TEST(ChangeIndent, TabAndShiftTabChangeTheLevelUnderThePreviousSibling) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"One", "Two", "Three"});
  select(editor, range_of(1, 1, 2, 0));  // ends at the start of "Three", which stays where it is
  const EditorSnapshot flat = snapshot(editor);
  const ExGuid one_id = active_outline(editor).document.paragraphs[0].id;
  expect_done(change_indent(editor, editor_context(), false));
  const auto& paragraphs = active_outline(editor).document.paragraphs;
  EXPECT_EQ(paragraphs[1].level, 2u);
  EXPECT_EQ(paragraphs[1].parent, one_id);
  EXPECT_EQ(paragraphs[2].level, 1u);
  const EditorSnapshot indented = snapshot(editor);
  expect_done(change_indent(editor, editor_context(), true));
  EXPECT_EQ(active_outline(editor).document.paragraphs[1].level, 1u);
  EXPECT_EQ(editor.undo.size(), 2u);
  undo_once(editor);
  expect_restored(editor, indented);
  undo_once(editor);
  expect_restored(editor, flat);
}

TEST(ChangeIndent, OutdentingANumberedParagraphGivesItsListAFreshDefinition) {
  Ids ids;
  Definitions definitions;
  const ExGuid numbers = add_list(ids, definitions, kNumbered);
  std::vector<PageParagraph> paragraphs = text_paragraphs(ids, {"First"});
  PageParagraph second = text_paragraph(ids, "Second", 2, paragraphs[0].id);
  second.lists = {numbers};
  paragraphs.push_back(std::move(second));
  PageEditor editor = opened_paragraphs(ids, std::move(paragraphs), definitions);
  select(editor, caret_at(1, 3));
  expect_done(change_indent(editor, editor_context(), true));
  const PageParagraph& outdented = active_outline(editor).document.paragraphs[1];
  EXPECT_EQ(outdented.level, 1u);
  ASSERT_EQ(outdented.lists.size(), 1u);
  EXPECT_NE(outdented.lists[0], numbers);
  EXPECT_TRUE(editor.definitions.contains(numbers));
  ASSERT_TRUE(editor.definitions.contains(outdented.lists[0]));
  const auto& list = std::get<onestore::kind::List>(editor.definitions.at(outdented.lists[0]).kind);
  EXPECT_NE(list.format, kNumbered);
}

TEST(RelevelListDefinition, NumberingsAndBulletsStepThroughTheirLevels) {
  struct Case {
    const char* name;
    std::string format;
    bool deeper;
    std::optional<std::string> after;
  };
  const std::string mark = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"arabic deeper", mark + std::string(1, '\0') + ".", true, mark + "\x04."},
      {"arabic shallower", mark + std::string(1, '\0') + ")", false, mark + "\x02)"},
      {"roman deeper", mark + "\x02.", true, mark + std::string(1, '\0') + "."},
      {"upper letters decline", mark + "\x03.", true, std::nullopt},
      {"disc deeper", "\xE2\x80\xA2", true, "\xE2\x97\x8B"},
      {"disc shallower", "\xE2\x80\xA2", false, "\xE2\x96\xAA"},
      {"another bullet declines", "*", true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    onestore::kind::List list;
    list.format = c.format;
    const auto relevelled = relevel_list_definition(onestore::Definition{list, {}}, c.deeper);
    if (!c.after) {
      EXPECT_FALSE(relevelled.has_value());
      continue;
    }
    ASSERT_TRUE(relevelled.has_value());
    EXPECT_EQ(std::get<onestore::kind::List>(relevelled->kind).format, c.after);
  }
}

// --- Moving paragraphs ---

TEST(MoveParagraphs, TheBlockSwapsWithItsSiblingBlock) {
  struct Case {
    const char* name;
    OutlineSelection caret;
    bool up;
    std::vector<std::string> after;
    OutlineSelection caret_after;
  };
  // "B" is nested under "A".
  const Case cases[] = {
      {"the second up", caret_at(2, 1), true, {"C", "A", "B", "D"}, caret_at(0, 1)},
      {"the first down past its nested one", caret_at(0, 1), false, {"C", "A", "B", "D"}, caret_at(1, 1)},
      {"the third down", caret_at(2, 0), false, {"A", "B", "D", "C"}, caret_at(3, 0)},
      {"two selected up", range_of(2, 0, 3, 1), true, {"C", "D", "A", "B"}, range_of(0, 0, 1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ids ids;
    std::vector<PageParagraph> paragraphs = text_paragraphs(ids, {"A"});
    paragraphs.push_back(text_paragraph(ids, "B", 2, paragraphs[0].id));
    paragraphs.push_back(text_paragraph(ids, "C"));
    paragraphs.push_back(text_paragraph(ids, "D"));
    PageEditor editor = opened_paragraphs(ids, std::move(paragraphs));
    select(editor, c.caret);
    const EditorSnapshot before = snapshot(editor);
    expect_done(move_paragraphs(editor, editor_context(), c.up));
    EXPECT_EQ(texts(editor), c.after);
    EXPECT_EQ(active_outline(editor).selection, c.caret_after);
    undo_once(editor);
    expect_restored(editor, before);
  }
}

TEST(MoveParagraphs, NothingMovesPastTheContainersEnds) {
  struct Case {
    const char* name;
    OutlineSelection caret;
    bool up;
  };
  const Case cases[] = {{"the first up", caret_at(0, 0), true},
                        {"the last down", caret_at(2, 0), false},
                        {"a nested one up past its parent", caret_at(1, 0), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ids ids;
    std::vector<PageParagraph> paragraphs = text_paragraphs(ids, {"A"});
    paragraphs.push_back(text_paragraph(ids, "B", 2, paragraphs[0].id));
    paragraphs.push_back(text_paragraph(ids, "C"));
    PageEditor editor = opened_paragraphs(ids, std::move(paragraphs));
    select(editor, c.caret);
    expect_nothing_changes(editor, [&](PageEditor& e) { return move_paragraphs(e, editor_context(), c.up); });
  }
}

TEST(StyleFormat, TheParagraphStylesCharacterFormat) {
  Ids ids;
  PageEditor editor;
  const ExGuid style = ids.next();
  const ExGuid list = ids.next();
  onestore::kind::Style heading;
  heading.name = "h1";
  editor.definitions[style] = {heading, bold()};
  editor.definitions[list] = {onestore::kind::List{}, {}};
  EXPECT_EQ(style_format(editor, std::nullopt), onestore::Format{});
  EXPECT_EQ(style_format(editor, style), bold());
  EXPECT_EQ(style_format(editor, list), std::unexpected(EditError::InvalidStructure));
  EXPECT_EQ(style_format(editor, ids.next()), std::unexpected(EditError::InvalidStructure));
}

// A rest joined onto a paragraph undoes what the first paragraph's style sets only when the two styles
// differ: under one style the joined text shows as it did, by Backspace or by typing over the break.
TEST(JoiningStyleFormat, TheRestShowsAsItDidBeforeTheJoin) {
  struct JoinCase {
    const char* name;
    bool same_style;
    OutlineSelection selection;
    std::optional<bool> joined_bold;
  };
  const std::vector<JoinCase> cases{
      {"Backspace between two paragraphs of one style", true, caret_at(1, 0), std::nullopt},
      {"Backspace onto a styled paragraph from a plain one", false, caret_at(1, 0), false},
      {"typing over the break of two paragraphs of one style", true, {0, 2, 1, 0, 0, 0}, std::nullopt},
      {"typing over the break from a styled paragraph", false, {0, 2, 1, 0, 0, 0}, false},
  };
  for (const JoinCase& c : cases) {
    SCOPED_TRACE(c.name);
    Ids ids;
    const ExGuid style = ids.next();
    std::vector<PageParagraph> paragraphs = text_paragraphs(ids, {"Ab", "Cd"});
    paragraphs[0].style = style;
    if (c.same_style) paragraphs[1].style = style;
    PageEditor editor = opened_paragraphs(ids, std::move(paragraphs));
    onestore::kind::Style heading;
    heading.name = "h1";
    editor.definitions[style] = {heading, bold()};
    select(editor, c.selection);
    if (c.selection.collapsed()) {
      ASSERT_TRUE(delete_character(editor, editor_context(), true));
    } else {
      ASSERT_TRUE(insert_text_at_selection(editor, editor_context(), "x"));
    }
    const FormattedText& joined = leaf_text(active_outline(editor).document.paragraphs[0]);
    ASSERT_EQ(joined.text.substr(joined.text.size() - 2), "Cd");
    EXPECT_EQ(joined.spans.back().format.bold, c.joined_bold);
  }
}

// --- The whole page selected ---

// A title and three body outlines, the body selected whole as three select-all presses leave it.
PageEditor page_selected_whole(Ids& ids) {
  PageEditor editor = opened(text_page(ids, {{"One"}, {"Two"}, {"Three"}}));
  EXPECT_TRUE(select_page_body(editor));
  EXPECT_EQ(whole_selection_mode(editor), WholeSelectionMode::Page);
  return editor;
}

// The three body outlines back in their places, the body selected whole again.
void expect_page_back(const PageEditor& editor) {
  std::vector<std::vector<std::string>> bodies;
  for (const EditableOutline& outline : editor.outlines) {
    if (!outline.title) bodies.push_back(leaf_texts(outline.document));
  }
  EXPECT_EQ(bodies, (std::vector<std::vector<std::string>>{{"One"}, {"Two"}, {"Three"}}));
  EXPECT_EQ(whole_selection_mode(editor), WholeSelectionMode::Page);
}

TEST(ClearPageBody, BackspaceLeavesOneEmptyOutlineWhereTheFirstStood) {
  Ids ids;
  PageEditor editor = page_selected_whole(ids);
  ASSERT_EQ(editor.outlines.size(), 4u);
  const auto first_x = editor.outlines[1].x;
  const auto first_y = editor.outlines[1].y;
  expect_done(delete_character(editor, editor_context(), true));
  ASSERT_EQ(editor.outlines.size(), 1u);
  EXPECT_TRUE(editor.outlines[0].title);
  const auto* fresh = std::get_if<active_outline_kind::New>(&editor.active);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->index, 1u);
  EXPECT_EQ(texts(editor), (std::vector<std::string>{""}));
  EXPECT_EQ(active_outline(editor).x, first_x);
  EXPECT_EQ(active_outline(editor).y, first_y);
  EXPECT_FALSE(editor.page_wide_selection.has_value());
  ASSERT_EQ(editor.undo.size(), 1u);
  const auto* group = std::get_if<journal::Group>(&editor.undo.back().kind);
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->page_wide);
  EXPECT_EQ(group->entries.size(), 3u);
  undo_once(editor);
  expect_page_back(editor);
}

TEST(ClearPageBody, TypingKeepsOnlyTheLastOutlineHoldingTheLetter) {
  Ids ids;
  PageEditor editor = page_selected_whole(ids);
  const ExGuid last = editor.outlines[3].identity;
  expect_done(insert_text_at_selection(editor, editor_context(), "x"));
  ASSERT_EQ(editor.outlines.size(), 2u);
  EXPECT_EQ(active_outline(editor).identity, last);
  EXPECT_EQ(texts(editor), (std::vector<std::string>{"x"}));
  ASSERT_EQ(editor.undo.size(), 1u);
  EXPECT_TRUE(std::get<journal::Group>(editor.undo.back().kind).page_wide);
  undo_once(editor);
  expect_page_back(editor);
}

TEST(StructureKeys, TheTitleKeepsItsStructure) {
  Ids ids;
  PageEditor editor = opened(text_page(ids, {{"Body"}}));
  ASSERT_TRUE(focus_outline(editor, editor.outlines[0].identity));
  ASSERT_TRUE(active_outline(editor).title);
  expect_nothing_changes(editor, [](PageEditor& e) { return change_indent(e, editor_context(), false); });
  expect_nothing_changes(editor, [](PageEditor& e) { return move_paragraphs(e, editor_context(), true); });
}

}  // namespace deletion_test
}  // namespace
