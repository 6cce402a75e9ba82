// Enter, objects inserted at the caret, pasted text and the page date: each change one undo step that
// undoes and redoes exactly.
//
// Sections: Enter; objects in outlines; free objects and the title; recordings; pasting; the page date.
#include "canvas/editor/insert.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "canvas/editor/caret.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/geometry.hpp"
#include "canvas/editor/journal.hpp"
#include "canvas/editor/page_changes.hpp"
#include "canvas/editor/page_date.hpp"
#include "canvas/editor/pointer.hpp"
#include "canvas/editor/tests/editor_edits_fixture.hpp"
#include "canvas/editor/tests/editor_typing_fixture.hpp"

namespace {
namespace insert_test {

using namespace canvas;
using namespace canvas::testing;

using Operation = std::function<EditorStatus(PageEditor&)>;

// What an undo and a redo must give back: the outlines' documents, the active selection and the objects.
struct PageState {
  std::vector<OutlineDocument> documents;
  OutlineSelection selection;
  std::vector<CanvasObject> objects;
  friend bool operator==(const PageState&, const PageState&) = default;
};
PageState page_state(const PageEditor& editor) {
  PageState state{{}, active_outline(editor).selection, editor.objects};
  for (const EditableOutline& outline : editor.outlines) state.documents.push_back(outline.document);
  return state;
}

// Runs the operation as one undo step, undoes it (the page as before) and redoes it (the page as after).
void expect_one_step(PageEditor& editor, const Operation& operation) {
  const PageState before = page_state(editor);
  const std::size_t steps = editor.undo.size();
  const EditorStatus status = operation(editor);
  ASSERT_TRUE(status) << status_text(status);
  EXPECT_EQ(editor.undo.size(), steps + 1) << "not one undo step";
  const PageState after = page_state(editor);
  undo_once(editor);
  std::vector<OutlineDocument> undone = page_state(editor).documents;
  for (std::size_t i = 0; i < std::min(undone.size(), before.documents.size()); ++i) {
    undone[i] = renewals_undone(std::move(undone[i]), before.documents[i]);
  }
  EXPECT_TRUE(undone == before.documents) << "undo does not restore the outlines";
  EXPECT_EQ(editor.objects.size(), before.objects.size());
  EXPECT_EQ(redo_edit(editor, editor_context()), Replayed::Entry);
  EXPECT_TRUE(page_state(editor).documents == after.documents) << "redo does not give the change again";
  EXPECT_EQ(editor.objects.size(), after.objects.size());
}

EditorStatus enter(PageEditor& editor) { return split_paragraph(editor, editor_context()); }

const PageParagraph& paragraph(const PageEditor& editor, std::size_t index) {
  return active_outline(editor).document.paragraphs.at(index);
}

Format sized(float size) {
  Format format;
  format.font_size = size;
  return format;
}

// --- Enter ---

struct EnterCase {
  const char* name;
  std::vector<std::string> texts;
  OutlineSelection selection;
  std::vector<std::string> after;
  OutlineSelection caret;
};

TEST(SplitParagraph, SplitsAtTheCaretOrReplacesTheSelection) {
  const std::vector<EnterCase> cases = {
      {"in the middle", {"Hello world"}, caret_at(0, 5), {"Hello", " world"}, {1, 0, 1, 0, 1, 1}},
      {"at the end", {"Hello"}, caret_at(0, 5), {"Hello", ""}, {1, 0, 1, 0, 1, 1}},
      {"at the start", {"Hello"}, caret_at(0, 0), {"", "Hello"}, {1, 0, 1, 0, 1, 1}},
      {"over a selection", {"Hello world"}, range_of(0, 2, 0, 8), {"He", "rld"}, {1, 0, 1, 0, 1, 1}},
      {"over two paragraphs", {"One", "Two"}, range_of(0, 1, 1, 2), {"O", "o"}, {1, 0, 1, 0, 1, 1}},
  };
  for (const EnterCase& c : cases) {
    SCOPED_TRACE(c.name);
    Ids ids;
    PageEditor editor = opened_texts(ids, c.texts);
    select(editor, c.selection);
    expect_one_step(editor, enter);
    EXPECT_EQ(texts(editor), c.after);
    EXPECT_EQ(active_outline(editor).selection, c.caret);
  }
}

TEST(SplitParagraph, AcrossATableDeletesFirstAndUndoesAsOneStep) {
  Ids ids;
  std::vector<PageParagraph> paragraphs = text_paragraphs(ids, {"Above"});
  paragraphs.push_back(table_paragraph(ids, {{{text_paragraph(ids, "Left")}, {text_paragraph(ids, "Right")}}}));
  paragraphs.push_back(text_paragraph(ids, "Below"));
  PageEditor editor = opened_paragraphs(ids, std::move(paragraphs));
  select(editor, range_of(0, 2, 3, 2));
  expect_one_step(editor, enter);
  // The deletion leaves the paragraphs on both sides of the table; Enter then splits the first.
  EXPECT_EQ(texts(editor), (std::vector<std::string>{"Ab", "", "low"}));
  EXPECT_EQ(editor.undo.size(), 1u);
}

TEST(SplitParagraph, AtAParagraphsStartItsTagsGoDownWithItsText) {
  Ids ids;
  Definitions definitions;
  const ExGuid tag = add_tag(ids, definitions, 3);
  std::vector<PageParagraph> paragraphs = text_paragraphs(ids, {"Task"});
  paragraphs[0].tags.push_back(tag_of(tag));
  PageEditor editor = opened_paragraphs(ids, std::move(paragraphs), definitions);
  select(editor, caret_at(0, 0));
  expect_one_step(editor, enter);
  EXPECT_TRUE(paragraph(editor, 0).tags.empty());
  ASSERT_EQ(paragraph(editor, 1).tags.size(), 1u);
  EXPECT_EQ(paragraph(editor, 1).tags[0].definition, tag);
}

TEST(SplitParagraph, AtTheEndOfAHeadingTheFollowingStyleTakesOver) {
  Ids ids;
  Definitions definitions;
  const ExGuid heading = ids.next();
  const ExGuid body = ids.next();
  definitions[heading] = onestore::Definition{onestore::kind::Style{"h1", "p"}, sized(16.0f)};
  definitions[body] = onestore::Definition{onestore::kind::Style{"p", std::nullopt}, sized(11.0f)};
  std::vector<PageParagraph> paragraphs = {text_paragraph(ids, pieces({{"Title", sized(16.0f)}}))};
  paragraphs[0].style = heading;
  PageEditor editor = opened_paragraphs(ids, std::move(paragraphs), definitions);
  select(editor, caret_at(0, 5));
  expect_one_step(editor, enter);
  EXPECT_EQ(paragraph(editor, 0).style, heading);
  EXPECT_EQ(paragraph(editor, 1).style, body);
  EXPECT_EQ(leaf_text(paragraph(editor, 1)).spans.at(0).format.font_size, 11.0f);

  // In the middle of the heading both halves stay headings.
  select(editor, caret_at(0, 2));
  expect_one_step(editor, enter);
  EXPECT_EQ(paragraph(editor, 1).style, heading);
}

TEST(SplitParagraph, InAnEmptyListItemTheListEndsUnlessItGoesOnBelow) {
  struct Case {
    const char* name;
    std::vector<std::string> texts;
    std::uint64_t empty;
    bool listed_after;  // the new paragraph keeps the list
  };
  for (const Case& c : {Case{"the last item", {"One", ""}, 1, false}, Case{"an item before another", {"", "Two"}, 0, true}}) {
    SCOPED_TRACE(c.name);
    Ids ids;
    Definitions definitions;
    const ExGuid bullet = add_list(ids, definitions, "\xE2\x80\xA2");
    std::vector<PageParagraph> paragraphs = text_paragraphs(ids, c.texts);
    for (PageParagraph& p : paragraphs) p.lists = {bullet};
    PageEditor editor = opened_paragraphs(ids, std::move(paragraphs), definitions);
    select(editor, caret_at(c.empty, 0));
    expect_one_step(editor, enter);
    EXPECT_TRUE(paragraph(editor, c.empty).lists.empty());
    EXPECT_EQ(paragraph(editor, c.empty + 1).lists.empty(), !c.listed_after);
  }
}

// --- Objects in outlines ---

onestore::Image a_picture(Ids& ids) {
  onestore::Image picture = picture_object(ids, 0.0f, 0.0f, 40.0f, 30.0f);
  picture.layout.x.reset();
  picture.layout.y.reset();
  return picture;
}

TEST(InsertPicture, InAParagraphSplitsItAroundThePicture) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"Hello world"});
  select(editor, caret_at(0, 5));
  const onestore::Image picture = a_picture(ids);
  expect_one_step(editor, [&](PageEditor& e) { return insert_picture(e, editor_context(), picture); });
  EXPECT_EQ(texts(editor), (std::vector<std::string>{"Hello", " world"}));
  ASSERT_EQ(active_outline(editor).document.paragraphs.size(), 3u);
  const auto* placed = std::get_if<onestore::Image>(&paragraph(editor, 1).content);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->id, picture.id);
  EXPECT_EQ(active_outline(editor).selection, (OutlineSelection{1, 0, 1, 0, 1, 1}));
}

TEST(InsertPicture, AtATaggedParagraphsStartLeavesTheTagsOnTheTextAndNoEmptyParagraph) {
  Ids ids;
  Definitions definitions;
  const ExGuid tag = add_tag(ids, definitions, 3);
  std::vector<PageParagraph> paragraphs = text_paragraphs(ids, {"Task"});
  paragraphs[0].tags.push_back(tag_of(tag));
  PageEditor editor = opened_paragraphs(ids, std::move(paragraphs), definitions);
  select(editor, caret_at(0, 0));
  const onestore::Image picture = a_picture(ids);
  expect_one_step(editor, [&](PageEditor& e) { return insert_picture(e, editor_context(), picture); });
  ASSERT_EQ(active_outline(editor).document.paragraphs.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<onestore::Image>(paragraph(editor, 0).content));
  EXPECT_TRUE(paragraph(editor, 0).tags.empty());
  EXPECT_EQ(paragraph(editor, 1).tags.size(), 1u);
  EXPECT_EQ(texts(editor), (std::vector<std::string>{"Task"}));
  EXPECT_EQ(active_outline(editor).selection, (OutlineSelection{0, 0, 0, 0, 1, 1}));
}

TEST(InsertAttachment, InAParagraphBecomesAParagraphOfItsOwn) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"Before after"});
  select(editor, range_of(0, 6, 0, 7));
  const onestore::Attachment file = attachment_object(ids, "notes.txt", std::nullopt, std::nullopt);
  expect_one_step(editor, [&](PageEditor& e) { return insert_attachment(e, editor_context(), file); });
  EXPECT_EQ(texts(editor), (std::vector<std::string>{"Before", "after"}));
  EXPECT_TRUE(std::holds_alternative<onestore::Attachment>(paragraph(editor, 1).content));
}

TEST(InsertPictureBefore, PutsThePictureBeforeTheParagraphAndKeepsTheCaret) {
  Ids ids;
  PageEditor editor = opened(text_page(ids, {{"One", "Two"}, {"Elsewhere"}}));
  ASSERT_TRUE(focus_outline(editor, editor.outlines[2].identity));
  select(editor, caret_at(0, 3));
  const ExGuid target = editor.outlines[1].identity;
  const ExGuid two = editor.outlines[1].document.paragraphs[1].id;
  auto inserted = insert_picture_before(editor, editor_context(), target, two, a_picture(ids));
  ASSERT_TRUE(inserted) << debug_text(inserted.error());
  EXPECT_TRUE(*inserted);
  EXPECT_TRUE(std::holds_alternative<onestore::Image>(editor.outlines[1].document.paragraphs[1].content));
  EXPECT_EQ(active_outline(editor).identity, editor.outlines[2].identity);
  EXPECT_EQ(active_outline(editor).selection, caret_at(0, 3));
  EXPECT_EQ(insert_picture_before(editor, editor_context(), target, ids.next(), a_picture(ids)), false);
}

// --- Free objects and the title ---

PageEditor with_new_outline(Ids& ids) {
  PageEditor editor = opened(text_page(ids, {{"Body"}}));
  EXPECT_TRUE(start_outline_at(editor, editor_context(), 72.0f, 302.4f, 468.0f));
  EXPECT_TRUE(std::holds_alternative<active_outline_kind::New>(editor.active));
  return editor;
}

TEST(InsertPicture, InANewOutlineIsAFreePictureWithTheCaretOnTheLineBelow) {
  Ids ids;
  PageEditor editor = with_new_outline(ids);
  const std::size_t objects = editor.objects.size();
  const onestore::Image picture = a_picture(ids);
  ASSERT_TRUE(insert_picture(editor, editor_context(), picture));
  ASSERT_EQ(editor.objects.size(), objects + 1);
  const auto& placed = std::get<canvas_object::Picture>(editor.objects.back()).image;
  EXPECT_EQ(placed.layout.x, 72.0f);
  EXPECT_EQ(placed.layout.y, 302.4f);
  // 302.4 + 30 lies on the grid line band below 320.4; the next line is 338.4.
  ASSERT_TRUE(std::holds_alternative<active_outline_kind::New>(editor.active));
  EXPECT_FLOAT_EQ(active_outline(editor).y.value_or(0.0f), 338.4f);
  EXPECT_FLOAT_EQ(active_outline(editor).x.value_or(0.0f), 72.0f);
  undo_once(editor);
  EXPECT_EQ(editor.objects.size(), objects);
}

TEST(InsertAttachment, InANewOutlineIsAFreeFile54PointsWide) {
  Ids ids;
  PageEditor editor = with_new_outline(ids);
  const std::size_t objects = editor.objects.size();
  ASSERT_TRUE(insert_attachment(editor, editor_context(), attachment_object(ids, "a.txt", std::nullopt, std::nullopt)));
  ASSERT_EQ(editor.objects.size(), objects + 1);
  const auto& placed = std::get<canvas_object::File>(editor.objects.back()).attachment;
  EXPECT_EQ(placed.layout.max_width, 54.0f);
  EXPECT_GT(placed.layout.max_height.value_or(0.0f), 0.0f);
  EXPECT_EQ(placed.layout.x, 72.0f);
  undo_once(editor);
  EXPECT_EQ(editor.objects.size(), objects);
}

TEST(InsertPicture, FromTheTitleGoesIntoTheOutlineOneLineBelowIt) {
  Ids ids;
  PageEditor editor = opened(text_page(ids, {{"Body"}}));
  const auto target = body_start_below_title(editor);
  ASSERT_TRUE(target);
  editor.outlines[1].x = target->x;
  editor.outlines[1].y = target->y;
  for (std::size_t i = 0; i < editor.outlines.size(); ++i) {
    if (editor.outlines[i].title) {
      ASSERT_TRUE(focus_outline(editor, editor.outlines[i].identity));
    }
  }
  ASSERT_TRUE(insert_picture(editor, editor_context(), a_picture(ids)));
  EXPECT_EQ(active_outline(editor).identity, editor.outlines[1].identity);
  EXPECT_EQ(leaf_texts(editor.outlines[1].document), (std::vector<std::string>{"Body", ""}));
  EXPECT_TRUE(std::holds_alternative<onestore::Image>(editor.outlines[1].document.paragraphs[1].content));
}

TEST(InsertPicture, FromTheTitleElseGoesBelowAllContent) {
  Ids ids;
  PageEditor editor = opened(text_page(ids, {{"Body"}}));
  editor.outlines[1].y = 300.0f;  // not on the line below the title
  const std::size_t objects = editor.objects.size();
  for (std::size_t i = 0; i < editor.outlines.size(); ++i) {
    if (editor.outlines[i].title) {
      ASSERT_TRUE(focus_outline(editor, editor.outlines[i].identity));
    }
  }
  const float body_bottom = outline_bounds(editor.outlines[1]).y1;
  ASSERT_TRUE(insert_picture(editor, editor_context(), a_picture(ids)));
  ASSERT_EQ(editor.objects.size(), objects + 1);
  const auto& placed = std::get<canvas_object::Picture>(editor.objects.back()).image;
  EXPECT_GT(placed.layout.y.value_or(0.0f), body_bottom);
  EXPECT_GT(active_outline(editor).y.value_or(0.0f), placed.layout.y.value_or(0.0f));
}

// --- Recordings ---

onestore::Attachment recording_file(Ids& ids, const onestore::Guid& recording) {
  onestore::Attachment file = attachment_object(ids, "recording.wma", 10.0f, 10.0f);
  file.recording = onestore::Recording{recording, 1, 2000};
  return file;
}

TEST(InsertRecording, GoesBeforeItsAnchorParagraphWithTheRecordingAsMedia) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"Before", "Anchor"});
  onestore::Guid recording;
  recording.bytes[0] = 7;
  editor.recording = RecordingState{std::chrono::steady_clock::now(), std::chrono::steady_clock::now(), recording,
                                    active_outline(editor).document.paragraphs[1].id};
  expect_one_step(editor, [&](PageEditor& e) { return insert_recording(e, editor_context(), recording_file(ids, recording)); });
  EXPECT_FALSE(editor.recording);
  const PageParagraph& placed = paragraph(editor, 1);
  const auto* file = std::get_if<onestore::Attachment>(&placed.content);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->layout, onestore::Layout{});
  EXPECT_EQ(placed.media.recordings, std::vector<onestore::Guid>{recording});
}

TEST(InsertRecording, RefusesWithoutARecordingOrForAnotherOne) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"Text"});
  onestore::Guid recording;
  recording.bytes[0] = 7;
  EXPECT_EQ(insert_recording(editor, editor_context(), recording_file(ids, recording)),
            std::unexpected(EditorError{editor_error::Edit{EditError::InvalidRange}}));
  onestore::Guid other = recording;
  other.bytes[1] = 1;
  editor.recording = RecordingState{std::chrono::steady_clock::now(), std::nullopt, recording, ids.next()};
  EXPECT_EQ(insert_recording(editor, editor_context(), recording_file(ids, other)),
            std::unexpected(EditorError{editor_error::Edit{EditError::InvalidStructure}}));
  EXPECT_FALSE(editor.recording);
  EXPECT_EQ(texts(editor), (std::vector<std::string>{"Text"}));
}

TEST(InsertRecording, WhoseAnchorWasDeletedIsAnOrdinaryFile) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"Text"});
  select(editor, caret_at(0, 4));
  onestore::Guid recording;
  recording.bytes[0] = 7;
  editor.recording = RecordingState{std::chrono::steady_clock::now(), std::nullopt, recording, ids.next()};
  ASSERT_TRUE(insert_recording(editor, editor_context(), recording_file(ids, recording)));
  EXPECT_TRUE(std::holds_alternative<onestore::Attachment>(paragraph(editor, 1).content));
}

// --- Pasting ---

struct PasteCase {
  const char* name;
  std::vector<std::string> texts;
  OutlineSelection selection;
  std::string pasted;
  std::vector<std::string> after;
  OutlineSelection caret;
};

TEST(PasteText, OneParagraphPerLine) {
  const std::vector<PasteCase> cases = {
      {"one line", {"XY"}, caret_at(0, 1), "ab", {"XabY"}, {0, 3, 0, 3, 1, 1}},
      {"carriage returns and a final line feed", {"XY"}, caret_at(0, 1), "a\r\nb\n", {"Xa", "bY"}, {1, 1, 1, 1, 1, 1}},
      {"over a selection", {"Hello world"}, range_of(0, 2, 0, 9), "1\n22\n333", {"He1", "22", "333ld"},
       {2, 3, 2, 3, 1, 1}},
  };
  for (const PasteCase& c : cases) {
    SCOPED_TRACE(c.name);
    Ids ids;
    PageEditor editor = opened_texts(ids, c.texts);
    select(editor, c.selection);
    expect_one_step(editor, [&](PageEditor& e) { return paste_text(e, editor_context(), c.pasted, 1033); });
    EXPECT_EQ(texts(editor), c.after);
    EXPECT_EQ(active_outline(editor).selection, c.caret);
    const auto pasted = onestore::run_at(leaf_text(paragraph(editor, 0)), c.selection.anchor_offset + 1);
    ASSERT_TRUE(pasted);
    EXPECT_EQ((*pasted)->format.language, 1033u);
  }
}

TEST(PasteText, PastedLinesLeaveTheStyleAndListBehind) {
  Ids ids;
  Definitions definitions;
  const ExGuid bullet = add_list(ids, definitions, "\xE2\x80\xA2");
  std::vector<PageParagraph> paragraphs = text_paragraphs(ids, {"Item"});
  paragraphs[0].lists = {bullet};
  PageEditor editor = opened_paragraphs(ids, std::move(paragraphs), definitions);
  select(editor, caret_at(0, 4));
  ASSERT_TRUE(paste_text(editor, editor_context(), "a\nb", 1033));
  EXPECT_EQ(paragraph(editor, 0).lists, std::vector<ExGuid>{bullet});
  EXPECT_TRUE(paragraph(editor, 1).lists.empty());
}

TEST(PasteText, OverTheWholePageLeavesOneOutlineAndUndoesAsOneStep) {
  Ids ids;
  PageEditor editor = opened(text_page(ids, {{"One"}, {"Two"}}));
  ASSERT_TRUE(select_page_body(editor));
  const std::size_t outlines = editor.outlines.size();
  ASSERT_TRUE(paste_text(editor, editor_context(), "x\ny", 1033));
  EXPECT_EQ(editor.outlines.size(), outlines - 1);
  EXPECT_EQ(texts(editor), (std::vector<std::string>{"x", "y"}));
  ASSERT_EQ(editor.undo.size(), 1u);
  undo_once(editor);
  EXPECT_EQ(editor.outlines.size(), outlines);
  EXPECT_EQ(whole_selection_mode(editor), WholeSelectionMode::Page);
}

TEST(PasteFragments, AreOneUndoStepAndReportWhereEachBreakLeftTheCaret) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"Start"});
  select(editor, caret_at(0, 5));
  std::vector<Fragment> fragments;
  fragments.emplace_back(fragment::Text{" one"});
  fragments.emplace_back(fragment::Break{});
  fragments.emplace_back(fragment::Text{"two"});
  const PageState before = page_state(editor);
  auto pasted = paste_fragments(editor, editor_context(), std::move(fragments), 1033);
  ASSERT_TRUE(pasted) << debug_text(pasted.error());
  EXPECT_EQ(texts(editor), (std::vector<std::string>{"Start one", "two"}));
  ASSERT_EQ(pasted->size(), 1u);
  EXPECT_EQ((*pasted)[0].first, active_outline(editor).identity);
  EXPECT_EQ((*pasted)[0].second, paragraph(editor, 1).id);
  EXPECT_EQ(editor.undo.size(), 1u);
  undo_once(editor);
  EXPECT_TRUE(page_state(editor).documents == before.documents);
}

// --- Named styles ---

TEST(FindOrAddNamedStyle, FindsThePagesStyleAddsAKnownOneOrGivesNone) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"Text"});
  editor.definitions.clear();
  editor.paragraph_styles.clear();
  const auto plain = find_or_add_named_style(editor, "p");
  ASSERT_TRUE(plain && *plain);
  const onestore::Definition& made = editor.definitions.at(**plain);
  EXPECT_EQ(std::get<onestore::kind::Style>(made.kind).name, "p");
  EXPECT_EQ(made.format.font, editor.default_font.face);
  const auto again = find_or_add_named_style(editor, "p");
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *plain) << "a second lookup adds nothing";
  EXPECT_EQ(editor.definitions.size(), 1u);
  const auto unknown = find_or_add_named_style(editor, "h2");
  ASSERT_TRUE(unknown);
  EXPECT_FALSE(*unknown);
  editor.paragraph_styles["h2"] = onestore::Definition{onestore::kind::Style{"h2", "p"}, sized(14.0f)};
  const auto known = find_or_add_named_style(editor, "h2");
  ASSERT_TRUE(known && *known);
  EXPECT_EQ(editor.definitions.at(**known).format, sized(14.0f));
}

// --- The page date ---

PageEditor with_date_lines(Ids& ids, std::vector<std::optional<onestore::DateField>> marks) {
  onestore::Title title = title_object(ids, "Dated");
  onestore::Outline& block = title.outlines.back();
  block.paragraphs.clear();
  for (const auto& mark : marks) {
    PageParagraph line = text_paragraph(ids, pieces({{"old", sized(10.0f)}}));
    std::get<onestore::TextObject>(line.content).date_field = mark;
    block.paragraphs.push_back(std::move(line));
  }
  return opened(page_of({std::move(title)}));
}

std::vector<std::string> date_texts(const PageEditor& editor) {
  std::vector<std::string> out;
  for (const PageParagraph& line : editor.title_block->date.outline.paragraphs) out.push_back(leaf_text(line).text);
  return out;
}

TEST(SetPageDateTime, EachLineTakesItsTextInItsFirstRunsFormat) {
  using onestore::DateField;
  struct Case {
    const char* name;
    std::vector<std::optional<DateField>> marks;
    std::vector<std::string> shown;
  };
  const std::vector<Case> cases = {
      {"date then time", {DateField::Date, DateField::Time}, {"D", "T"}},
      {"time then date", {DateField::Time, DateField::Date}, {"T", "D"}},
      {"two unmarked lines", {std::nullopt, std::nullopt}, {"D", "T"}},
      {"unmarked before a date line", {std::nullopt, DateField::Date}, {"T", "D"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ids ids;
    PageEditor editor = with_date_lines(ids, c.marks);
    ASSERT_TRUE(editor.title_block);
    const std::vector<std::string> before = date_texts(editor);
    const std::uint64_t created = editor.title_block->date.created;
    (void)take_page_changes(editor);
    ASSERT_TRUE(set_page_date_time(editor, editor_context(), created + 1, {"D", "T"}));
    EXPECT_EQ(date_texts(editor), c.shown);
    EXPECT_EQ(editor.title_block->date.created, created + 1);
    for (const PageParagraph& line : editor.title_block->date.outline.paragraphs) {
      ASSERT_EQ(leaf_text(line).spans.size(), 1u);
      EXPECT_EQ(leaf_text(line).spans[0].format, sized(10.0f));
    }
    const auto& ops = pending_ops(editor);
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<onestore::page_op::Date>(ops[0]));
    ASSERT_EQ(editor.undo.size(), 1u);
    undo_once(editor);
    EXPECT_EQ(date_texts(editor), before);
    EXPECT_EQ(editor.title_block->date.created, created);
    EXPECT_EQ(pending_ops(editor).size(), 2u) << "the undo is recorded for the store too";
    EXPECT_EQ(redo_edit(editor, editor_context()), Replayed::Entry);
    EXPECT_EQ(date_texts(editor), c.shown);
  }
}

TEST(SetPageDateTime, TheSameTimeChangesNothingAndNoBlockIsRefused) {
  Ids ids;
  PageEditor editor = with_date_lines(ids, {onestore::DateField::Date, onestore::DateField::Time});
  (void)take_page_changes(editor);
  const std::vector<std::string> before = date_texts(editor);
  ASSERT_TRUE(set_page_date_time(editor, editor_context(), editor.title_block->date.created, {"D", "T"}));
  EXPECT_EQ(date_texts(editor), before);
  EXPECT_TRUE(editor.undo.empty());
  EXPECT_TRUE(pending_ops(editor).empty());
  editor.title_block.reset();
  EXPECT_EQ(set_page_date_time(editor, editor_context(), 1, {"D", "T"}),
            std::unexpected(EditorError{editor_error::Edit{EditError::InvalidRange}}));
}

}  // namespace insert_test
}  // namespace
