// The canvas's commands: the text-focus guard and the commands that act regardless, attachments and
// their previews, pasting with pending pictures filled in later, recordings, undo and redo with the focus
// and input-method text, select-all, the focus commands, the link dialog's values and the mail-task
// icon; and sessions driven through the canvas's entry points (a pasted picture resized by its handle, a
// note tag set and ticked by a click), each step drawn and handed to the store.
#include "canvas/interaction/commands.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "canvas/editor/caret.hpp"
#include "canvas/editor/format/apply.hpp"
#include "canvas/editor/geometry.hpp"
#include "canvas/editor/links.hpp"
#include "canvas/editor/typing.hpp"
#include "canvas/interaction/page_commands.hpp"
#include "canvas/interaction/tests/canvas_snapshot.hpp"
#include "canvas/interaction/tests/pointer_fixture.hpp"
#include "canvas/interaction/tests/session_page.hpp"
#include "canvas/outline/drawing.hpp"
#include "draw/picture/decoder.hpp"
#include "draw/picture/encoder.hpp"

namespace {
namespace commands_test {

using namespace canvas;
using namespace canvas::testing;

const auto kNow = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
constexpr std::uint32_t kEnglish = 1033;

onestore::SharedBytes png_of(std::uint32_t width, std::uint32_t height) {
  const std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4, 0x80);
  auto png = draw::encode_rgba_png(width, height, rgba);
  EXPECT_TRUE(png);
  return onestore::SharedBytes(png.value_or(std::vector<std::uint8_t>{}));
}

bool unchanged_without_flags(const CanvasOutcome& outcome) {
  return std::holds_alternative<canvas_result::Unchanged>(outcome.result()) && outcome.flags() == kNoFlags;
}

// The texts of the paragraphs of an outline, "[picture]", "[file]" or "[table]" for the other kinds.
std::vector<std::string> contents(const PageCanvas& canvas, const ExGuid& outline) {
  std::vector<std::string> out;
  for (const PageParagraph& p : outline_named(canvas, outline).document.paragraphs) {
    if (const auto* text = text_object(p)) out.push_back(text->text.text);
    else if (std::holds_alternative<onestore::Image>(p.content)) out.push_back("[picture]");
    else if (std::holds_alternative<onestore::Attachment>(p.content)) out.push_back("[file]");
    else out.push_back("[table]");
  }
  return out;
}

// The pictures and files inside an outline, in document order (top level).
template <typename Kind>
std::vector<const Kind*> elements_of(const PageCanvas& canvas, const ExGuid& outline) {
  std::vector<const Kind*> out;
  for (const PageParagraph& p : outline_named(canvas, outline).document.paragraphs) {
    if (const auto* kind = std::get_if<Kind>(&p.content)) out.push_back(kind);
  }
  return out;
}

// The flat index of the outline's last laid-out paragraph.
std::uint64_t last_element(const PageCanvas& canvas, const ExGuid& outline_id) {
  const EditableOutline& outline = outline_named(canvas, outline_id);
  return flat_index_of_layout(outline, outline.layout.paragraphs.size() - 1);
}

constexpr std::uint64_t kLastLine = ~std::uint64_t{0};  // the body's "Last line"

// The pointer page's canvas with the caret in its body at the element (kLastLine: that paragraph) and
// UTF-16 offset; none (and a failed test) when it does not open or the caret is refused.
std::optional<PageCanvas> body_canvas(const PointerPage& s, std::uint64_t element, std::uint32_t offset) {
  auto canvas = canvas_of(s.page, {1000, 1000});
  if (!canvas) return std::nullopt;
  if (!focus_outline(canvas->editor, s.body)) {
    ADD_FAILURE() << "the body is not on the page";
    return std::nullopt;
  }
  put_caret(*canvas, element == kLastLine ? last_element(*canvas, s.body) : element, offset);
  return canvas;
}

onestore::Attachment file_named(Ids& ids, std::string name) {
  return attachment_object(ids, std::move(name), std::nullopt, std::nullopt);
}

// ---- the text-focus guard --------------------------------------------------------------------------------

struct Guarded {
  const char* name;
  std::function<CanvasOutcome(PageCanvas&, Ids&)> run;
};

std::vector<Guarded> guarded_commands() {
  return {
      {"insert_table", [](PageCanvas& c, Ids&) { return insert_table(c, 2, 2); }},
      {"insert_equation", [](PageCanvas& c, Ids&) { return insert_equation(c); }},
      {"insert_picture", [](PageCanvas& c, Ids&) { return insert_picture(c, png_of(4, 4), 4, 4); }},
      {"paste_content",
       [](PageCanvas& c, Ids&) {
         PasteOutcome pasted = paste_content(c, {clipboard_piece::Text{"pasted"}, clipboard_piece::PendingPicture{}},
                                             kEnglish);
         EXPECT_TRUE(pasted.places.empty());
         return pasted.outcome;
       }},
      {"insert_attachment", [](PageCanvas& c, Ids& ids) { return insert_attachment(c, file_named(ids, "a.txt")); }},
      {"start_page_recording",
       [](PageCanvas& c, Ids&) {
         RecordingStarted started = start_page_recording(c, "Audio recording", kNow);
         EXPECT_FALSE(started.recording);
         return started.outcome;
       }},
  };
}

TEST(TextFocus, CommandsPuttingContentAtTheCaretAreRefusedWhileAnObjectHasTheFocusOrTextIsComposed) {
  enum class Refusal { PictureFocused, Composing };
  for (const Refusal refusal : {Refusal::PictureFocused, Refusal::Composing}) {
    for (const Guarded& command : guarded_commands()) {
      SCOPED_TRACE(std::string(command.name) + (refusal == Refusal::Composing ? " while composing" : " on a picture"));
      PointerPage s = pointer_page();
      auto canvas = body_canvas(s, 0, 5);
      ASSERT_TRUE(canvas);
      if (refusal == Refusal::PictureFocused) {
        set_focus(*canvas, object_focus::Picture{s.picture});
      } else {
        ASSERT_TRUE(show_preedit(canvas->editor, canvas->layout, "ka", 2, 2));
      }
      (void)take_page_changes(*canvas);
      const auto documents = outline_documents(canvas->editor);
      const std::size_t objects = canvas->editor.objects.size();
      const std::size_t undo = canvas->editor.undo.size();
      const ObjectFocus focus = canvas->focus;

      EXPECT_TRUE(unchanged_without_flags(command.run(*canvas, s.ids)));
      EXPECT_EQ(outline_documents(canvas->editor), documents);
      EXPECT_EQ(canvas->editor.objects.size(), objects);
      EXPECT_EQ(canvas->editor.undo.size(), undo);
      EXPECT_EQ(canvas->focus, focus);
      EXPECT_EQ(canvas->editor.provisional.has_value(), refusal == Refusal::Composing);
      EXPECT_FALSE(canvas->editor.recording);
    }
  }
}

TEST(TextFocus, ARecordingAndTheEquationFormStillActWithAPictureFocused) {
  PointerPage s = pointer_page();
  auto canvas = body_canvas(s, 0, 5);
  ASSERT_TRUE(canvas);
  RecordingStarted started = start_page_recording(*canvas, "Audio recording", kNow);
  expect_succeeded(started.outcome);
  EXPECT_EQ(started.outcome.flags(), kEdited);
  ASSERT_TRUE(started.recording);
  // One recording at a time: a second start fails and gives no recording.
  const RecordingStarted again = start_page_recording(*canvas, "Audio recording", kNow);
  EXPECT_TRUE(again.outcome.is_failed());
  EXPECT_FALSE(again.recording);
  EXPECT_EQ(canvas->editor.recording->recording, *started.recording);
  set_focus(*canvas, object_focus::Picture{s.picture});

  const CanvasOutcome form = set_equation_form(*canvas, true);
  expect_succeeded(form);
  EXPECT_EQ(form.flags(), kEdited);

  onestore::Attachment recording = file_named(s.ids, "recording.wma");
  recording.recording = onestore::Recording{*started.recording, 1, 1000};
  const CanvasOutcome inserted = insert_recording(*canvas, recording);
  expect_succeeded(inserted);
  EXPECT_EQ(inserted.flags(), kEdited);
  EXPECT_FALSE(canvas->editor.recording);
  // Before the paragraph the start put on the page: "Alpha", the anchor's place, the label, " beta gamma".
  EXPECT_EQ(contents(*canvas, s.body).at(1), "[file]");
  expect_stored(s.page, *canvas);
}

TEST(TextFocus, ARecordingEndingDuringCompositionFinishesTheComposedTextFirst) {
  PointerPage s = pointer_page();
  auto canvas = body_canvas(s, kLastLine, 9);  // "Last line|"
  ASSERT_TRUE(canvas);
  RecordingStarted started = start_page_recording(*canvas, "Audio recording", kNow);
  ASSERT_TRUE(started.recording);
  ASSERT_TRUE(show_preedit(canvas->editor, canvas->layout, " typed", 6, 6));
  onestore::Attachment recording = file_named(s.ids, "recording.wma");
  recording.recording = onestore::Recording{*started.recording, 1, 1000};
  expect_succeeded(insert_recording(*canvas, recording));
  EXPECT_FALSE(canvas->editor.provisional);
  const std::vector<std::string> texts = contents(*canvas, s.body);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "[file]"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), " typed"), texts.end());
  expect_stored(s.page, *canvas);
}

// ---- equations -------------------------------------------------------------------------------------------

TEST(Equations, SelectedTextBecomesAnEquationAndTurnsLinearAndBack) {
  Ids ids;
  onestore::Page page = page_of({text_outline(ids, {"a/b"}), title_object(ids, "Equations")});
  auto canvas = canvas_of(page);
  ASSERT_TRUE(canvas);
  ASSERT_TRUE(focus_outline(canvas->editor, canvas->editor.outlines.at(0).identity));
  ASSERT_TRUE(set_selection(canvas->editor, OutlineSelection{0, 0, 0, 3, 0, 0}));
  const auto text = [&] { return text_object(active_outline(canvas->editor).document.paragraphs.at(0))->text; };
  const auto is_math = [&] { return text().spans.front().format.math.value_or(false); };
  const CanvasOutcome inserted = insert_equation(*canvas);
  expect_succeeded(inserted);
  EXPECT_EQ(inserted.flags(), kEdited);
  EXPECT_TRUE(is_math());
  expect_stored(page, *canvas);
  const FormattedText professional = text();
  // The caret after the equation counts as in it.
  expect_succeeded(set_equation_form(*canvas, true));
  EXPECT_TRUE(is_math());
  EXPECT_NE(text(), professional);
  expect_stored(page, *canvas);
  expect_succeeded(set_equation_form(*canvas, false));
  EXPECT_EQ(text().text, professional.text);
  expect_stored(page, *canvas);
}

// ---- pictures and files ----------------------------------------------------------------------------------

TEST(InsertAttachment, WithoutAPreviewTheBuiltInIconIsItsPreviewWithOneItKeepsIt) {
  PointerPage s = pointer_page();
  auto canvas = body_canvas(s, kLastLine, 9);  // "Last line|"
  ASSERT_TRUE(canvas);
  expect_succeeded(insert_attachment(*canvas, file_named(s.ids, "plain.txt")));
  onestore::Attachment previewed = file_named(s.ids, "previewed.txt");
  const onestore::SharedBytes own = png_of(3, 5);
  previewed.preview = own;
  expect_succeeded(insert_attachment(*canvas, previewed));

  const auto files = elements_of<onestore::Attachment>(*canvas, s.body);
  ASSERT_EQ(files.size(), 3u);  // the page's own inline file first
  ASSERT_TRUE(files[1]->preview);
  EXPECT_TRUE(files[1]->preview->shares(file_icon_preview()));
  EXPECT_EQ(draw::image_dimensions(files[1]->preview->view()), (draw::PictureSize{32, 32}));
  ASSERT_TRUE(files[2]->preview);
  EXPECT_TRUE(files[2]->preview->shares(own));
  // Both previews have their records in the picture set.
  EXPECT_TRUE(canvas->pictures->set.pictures.contains(files[1]->id));
  EXPECT_TRUE(canvas->pictures->set.pictures.contains(files[2]->id));
  expect_stored(s.page, *canvas);
}

TEST(InsertPicture, APictureInAParagraphGetsItsRecordInThePictureSet) {
  PointerPage s = pointer_page();
  auto canvas = body_canvas(s, 0, 16);
  ASSERT_TRUE(canvas);
  const std::size_t before = canvas->pictures->set.pictures.size();
  const CanvasOutcome inserted = insert_picture(*canvas, png_of(30, 20), 30, 20);
  expect_succeeded(inserted);
  EXPECT_EQ(inserted.flags(), kEdited);
  const auto pictures = elements_of<onestore::Image>(*canvas, s.body);
  ASSERT_EQ(pictures.size(), 2u);
  const onestore::Image& added = *pictures[0];
  EXPECT_EQ(added.size, (onestore::Point{30, 20}));
  ASSERT_TRUE(canvas->pictures->set.pictures.contains(added.id));
  EXPECT_EQ(canvas->pictures->set.pictures.at(added.id).width, 30u);
  EXPECT_EQ(canvas->pictures->set.pictures.size(), before + 1);
  expect_stored(s.page, *canvas);
}

TEST(InsertPicture, APictureInAnOutlineBegunOnThePageGetsItsRecordToo) {
  PointerPage s = pointer_page();
  auto canvas = canvas_of(s.page, {1000, 1000});
  ASSERT_TRUE(canvas);
  Pointer pointer{*canvas};
  expect_succeeded(pointer.click({300, 640}));
  expect_succeeded(paste_content(*canvas, {clipboard_piece::Text{"New words"}}, kEnglish).outcome);
  const ExGuid fresh = active_outline(canvas->editor).identity;
  ASSERT_NE(fresh, s.body);
  put_caret(*canvas, 0, 3);
  expect_succeeded(insert_picture(*canvas, png_of(12, 9), 12, 9));
  const auto pictures = elements_of<onestore::Image>(*canvas, fresh);
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_TRUE(canvas->pictures->set.pictures.contains(pictures[0]->id));
  expect_stored(s.page, *canvas);
}

TEST(PasteContent, APendingPictureBetweenTextsGivesOnePlaceFilledLaterAndOneUndoRemovesThePaste) {
  PointerPage s = pointer_page();
  auto canvas = body_canvas(s, kLastLine, 9);  // "Last line|"
  ASSERT_TRUE(canvas);
  (void)take_page_changes(*canvas);
  const std::vector<std::string> original = contents(*canvas, s.body);
  PasteOutcome pasted = paste_content(
      *canvas, {clipboard_piece::Text{" before"}, clipboard_piece::PendingPicture{}, clipboard_piece::Text{"after"}},
      kEnglish);
  expect_succeeded(pasted.outcome);
  EXPECT_EQ(pasted.outcome.flags(), kEdited);
  ASSERT_EQ(pasted.places.size(), 1u);
  EXPECT_EQ(pasted.places[0].outline, s.body);
  // The place is the paragraph the break began, which holds the text after it.
  const std::vector<PageParagraph>& paragraphs = outline_named(*canvas, s.body).document.paragraphs;
  ASSERT_EQ(paragraphs.size(), original.size() + 1);
  EXPECT_EQ(pasted.places[0].element, paragraphs.back().id);
  EXPECT_EQ(text_object(paragraphs.back())->text.text, "after");
  EXPECT_EQ(text_object(paragraphs[paragraphs.size() - 2])->text.text, "Last line before");
  expect_stored(s.page, *canvas);

  // The fetched picture goes before that paragraph; the caret stays where the paste left it.
  const OutlineSelection caret = active_outline(canvas->editor).selection;
  const CanvasOutcome filled = insert_picture_at(*canvas, pasted.places[0], png_of(8, 6), 8, 6);
  expect_succeeded(filled);
  EXPECT_EQ(filled.flags(), kEdited);
  std::vector<std::string> expected = original;
  expected.back() = "Last line before";
  expected.push_back("[picture]");
  expected.push_back("after");
  EXPECT_EQ(contents(*canvas, s.body), expected);
  EXPECT_EQ(active_outline(canvas->editor).identity, s.body);
  EXPECT_EQ(active_outline(canvas->editor).selection.focus_offset, caret.focus_offset);
  EXPECT_TRUE(canvas->pictures->set.pictures.contains(elements_of<onestore::Image>(*canvas, s.body).back()->id));
  expect_stored(s.page, *canvas);

  // Undone: first the picture, then the whole paste in one step.
  expect_succeeded(undo_redo(*canvas, false));
  expect_succeeded(undo_redo(*canvas, false));
  EXPECT_EQ(contents(*canvas, s.body), original);
  expect_stored(s.page, *canvas);
}

TEST(InsertPictureAt, APlaceWhoseParagraphWasDeletedIsUnchangedWithoutFlags) {
  PointerPage s = pointer_page();
  auto canvas = body_canvas(s, kLastLine, 9);  // "Last line|"
  ASSERT_TRUE(canvas);
  PasteOutcome pasted = paste_content(*canvas, {clipboard_piece::PendingPicture{}}, kEnglish);
  ASSERT_EQ(pasted.places.size(), 1u);
  expect_succeeded(undo_redo(*canvas, false));
  (void)take_page_changes(*canvas);
  const auto documents = outline_documents(canvas->editor);
  EXPECT_TRUE(unchanged_without_flags(insert_picture_at(*canvas, pasted.places[0], png_of(8, 6), 8, 6)));
  EXPECT_TRUE(unchanged_without_flags(
      insert_picture_at(*canvas, PicturePlace{s.ids.next(), s.ids.next()}, png_of(8, 6), 8, 6)));
  EXPECT_EQ(outline_documents(canvas->editor), documents);
  EXPECT_TRUE(taken_ops(canvas->editor).empty());
}

// ---- undo and redo ---------------------------------------------------------------------------------------

TEST(UndoRedo, UndoingAFocusedPictureAwayLeavesTheFocusOnTheText) {
  PointerPage s = pointer_page();
  auto canvas = body_canvas(s, 0, 16);
  ASSERT_TRUE(canvas);
  expect_succeeded(insert_picture(*canvas, png_of(30, 20), 30, 20));
  const ExGuid added = elements_of<onestore::Image>(*canvas, s.body).at(0)->id;
  set_focus(*canvas, object_focus::Picture{added});
  const CanvasOutcome undone = undo_redo(*canvas, false);
  expect_succeeded(undone);
  EXPECT_EQ(undone.flags(), kEdited);
  EXPECT_EQ(canvas->focus, ObjectFocus{object_focus::Text{}});
  // Redone, the picture is back; the focus stays on the text.
  expect_succeeded(undo_redo(*canvas, true));
  EXPECT_EQ(elements_of<onestore::Image>(*canvas, s.body).at(0)->id, added);
  EXPECT_EQ(canvas->focus, ObjectFocus{object_focus::Text{}});
  expect_stored(s.page, *canvas);
}

TEST(UndoRedo, WithNothingToUndoTheSelectionIsStillRevealed) {
  Ids ids;
  auto canvas = canvas_of(tall_page(ids), {400, 300});
  ASSERT_TRUE(canvas);
  ASSERT_TRUE(focus_outline(canvas->editor, canvas->editor.outlines.at(1).identity));
  put_caret(*canvas, 79, 3);
  canvas->scroll = {0, 0};
  for (const bool redo : {false, true}) {
    SCOPED_TRACE(redo ? "redo" : "undo");
    canvas->scroll = {0, 0};
    const CanvasOutcome outcome = undo_redo(*canvas, redo);
    expect_succeeded(outcome);
    EXPECT_EQ(outcome.flags(), kEdited);
    EXPECT_LT(canvas->scroll.y, -100.0f) << "the caret on the last line is scrolled to";
  }
}

TEST(UndoRedo, UndoDuringCompositionRemovesTheComposedTextAndLeavesTheJournal) {
  PointerPage s = pointer_page();
  auto canvas = body_canvas(s, kLastLine, 9);  // "Last line|"
  ASSERT_TRUE(canvas);
  const std::vector<std::string> original = contents(*canvas, s.body);
  ASSERT_TRUE(show_preedit(canvas->editor, canvas->layout, " ka", 3, 3));
  const std::size_t undo = canvas->editor.undo.size();
  const std::size_t redo = canvas->editor.redo.size();
  expect_succeeded(undo_redo(*canvas, false));
  EXPECT_FALSE(canvas->editor.provisional);
  EXPECT_EQ(contents(*canvas, s.body), original);
  EXPECT_EQ(canvas->editor.undo.size(), undo);
  EXPECT_EQ(canvas->editor.redo.size(), redo);
  // Redo during composition keeps the composed text as an edit of its own.
  ASSERT_TRUE(show_preedit(canvas->editor, canvas->layout, " ka", 3, 3));
  expect_succeeded(undo_redo(*canvas, true));
  EXPECT_FALSE(canvas->editor.provisional);
  EXPECT_EQ(contents(*canvas, s.body).back(), "Last line ka");
  EXPECT_EQ(canvas->editor.undo.size(), undo + 1);
  expect_stored(s.page, *canvas);
}

// ---- selection and focus ---------------------------------------------------------------------------------

TEST(SelectAll, RepeatedItReachesEveryOutlineAndFromThenOnTheViewStays) {
  Ids ids;
  auto canvas = canvas_of(tall_page(ids), {400, 300});
  ASSERT_TRUE(canvas);
  ASSERT_TRUE(focus_outline(canvas->editor, canvas->editor.outlines.at(1).identity));
  put_caret(*canvas, 40, 3);
  int steps = 0;
  while (whole_selection_mode(canvas->editor) != WholeSelectionMode::Page) {
    ASSERT_LT(++steps, 10) << "select-all never reached the page";
    expect_succeeded(select_all(*canvas));
  }
  for (int more = 0; more < 2; ++more) {
    const draw::Point scroll{-30, -700};
    canvas->scroll = scroll;
    const CanvasOutcome outcome = select_all(*canvas);
    expect_succeeded(outcome);
    EXPECT_EQ(outcome.flags(), kEdited);
    EXPECT_EQ(canvas->scroll, scroll);
    EXPECT_EQ(whole_selection_mode(canvas->editor), WholeSelectionMode::Page);
  }
}

TEST(SetFocus, TheSameFocusKeepsComposedTextAndTheGestureAnotherFinishesBoth) {
  PointerPage s = pointer_page();
  auto canvas = body_canvas(s, kLastLine, 9);  // "Last line|"
  ASSERT_TRUE(canvas);
  ASSERT_TRUE(show_preedit(canvas->editor, canvas->layout, " ka", 3, 3));
  canvas->pointer_mode = pointer_mode::MovingOutline{s.other, {1, 1}, false, {5, 5}};
  set_focus(*canvas, object_focus::Text{});
  EXPECT_TRUE(canvas->editor.provisional);
  EXPECT_TRUE(std::holds_alternative<pointer_mode::MovingOutline>(canvas->pointer_mode));
  const std::size_t undo = canvas->editor.undo.size();
  set_focus(*canvas, object_focus::Picture{s.picture});
  EXPECT_FALSE(canvas->editor.provisional);
  EXPECT_EQ(canvas->editor.undo.size(), undo + 1);  // the composed text is an edit now
  EXPECT_TRUE(std::holds_alternative<pointer_mode::Idle>(canvas->pointer_mode));
  EXPECT_EQ(canvas->focus, ObjectFocus{object_focus::Picture{s.picture}});
}

TEST(FocusCommands, APlaceholderAndTheTextTakeTheFocusAndAreRevealed) {
  PointerPage s = pointer_page();
  auto canvas = canvas_of(s.page, {300, 200});
  ASSERT_TRUE(canvas);
  const CanvasOutcome object = focus_object(*canvas, 0);
  expect_succeeded(object);
  EXPECT_EQ(object.flags(), kEdited);
  EXPECT_EQ(canvas->focus, ObjectFocus{object_focus::Placeholder{0}});
  // The placeholder at (560, 420) is in view.
  const std::optional<PageBox> box = focused_object_box(*canvas);
  ASSERT_TRUE(box);
  EXPECT_GE(box->x0 * canvas->zoom + canvas->scroll.x, 0);
  EXPECT_LE(box->y1 * canvas->zoom + canvas->scroll.y, 200);
  expect_succeeded(focus_text(*canvas));
  EXPECT_EQ(canvas->focus, ObjectFocus{object_focus::Text{}});
}

// ---- the page date -----------------------------------------------------------------------------------------

TEST(SetPageDateTime, TheDialogsAnswerSetsTheDateAndTheViewStays) {
  PointerPage s = pointer_page();
  auto canvas = canvas_of(s.page, {1000, 1000});
  ASSERT_TRUE(canvas);
  const draw::Point scroll = canvas->scroll;
  const std::uint64_t time = kEditTime;
  const CanvasOutcome outcome = set_page_date_time(*canvas, time, {"Tuesday, 2 June 2026", "09:30"});
  expect_succeeded(outcome);
  EXPECT_EQ(outcome.flags(), kEdited);
  ASSERT_TRUE(canvas->editor.title_block);
  EXPECT_EQ(canvas->editor.title_block->date.created, time);
  EXPECT_EQ(canvas->scroll, scroll);
  expect_stored(s.page, *canvas);
  // Without a title block the editor's refusal is the answer.
  Ids ids;
  auto untitled = canvas_of(page_of({text_outline(ids, {"No title"})}));
  ASSERT_TRUE(untitled);
  EXPECT_TRUE(set_page_date_time(*untitled, time, {"a", "b"}).is_failed());
}

// ---- queries -----------------------------------------------------------------------------------------------

TEST(LinkAtSelection, TheDialogValuesOfTheWordALinkOrNothingAcrossParagraphs) {
  PointerPage s = pointer_page();
  auto canvas = body_canvas(s, 0, 7);  // "Alpha b|eta gamma"
  ASSERT_TRUE(canvas);
  EXPECT_EQ(link_at_selection(*canvas), (LinkDialogValues{"beta", ""}));
  ASSERT_TRUE(set_selection(canvas->editor, OutlineSelection{0, 6, 0, 10, 0, 0}));
  ASSERT_TRUE(apply_link(canvas->editor, canvas->layout, "beta", "https://example.org/b"));
  const FormattedText* text = paragraph_text(outline_named(*canvas, s.body).document, 0);
  ASSERT_TRUE(text);
  const std::vector<TextLink> links = paragraph_links(*text, 0).value();
  ASSERT_EQ(links.size(), 1u);
  const std::uint32_t inside = links[0].label_start + 2;
  ASSERT_TRUE(set_selection(canvas->editor, OutlineSelection{0, inside, 0, inside, 0, 0}));
  const std::optional<LinkDialogValues> link = link_at_selection(*canvas);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->label, "beta");
  EXPECT_EQ(link->address, "https://example.org/b");
  ASSERT_TRUE(set_selection(canvas->editor, OutlineSelection{0, 2, 2, 3, 0, 0}));
  EXPECT_EQ(link_at_selection(*canvas), std::nullopt);
}

TEST(MailTaskRect, TheIconUnderTheHoveringPointerNoneDuringADragOrOffIt) {
  Ids ids;
  std::vector<PageParagraph> paragraphs = text_paragraphs(ids, {"Send the report", "Plain"});
  onestore::Tag task;
  task.status = 4;
  task.shape = 106;
  paragraphs[0].tags.push_back(task);
  onestore::Page page = page_of({body_outline(ids, std::move(paragraphs), 72.0f, 100.0f, 300.0f), title_object(ids, "Tasks")});
  auto canvas = canvas_of(std::move(page), {800, 600});
  ASSERT_TRUE(canvas);
  const EditableOutline& outline = canvas->editor.outlines.at(0);
  ASSERT_FALSE(outline.layout.paragraphs.at(0).tags.empty());
  const TagIcon& icon = outline.layout.paragraphs[0].tags[0];
  const float k = tag_column_width(outline.layout);
  const draw::Point centre{outline.x.value_or(0) - k + icon.x + icon.size / 2,
                           outline.y.value_or(0) + outline.layout.paragraphs[0].y + icon.y + icon.size / 2};
  canvas->pointer = window_of(*canvas, centre);
  EXPECT_EQ(mail_task_rect(*canvas), std::nullopt) << "not hovering";
  canvas->hovering = true;
  const std::optional<draw::Rectangle> rect = mail_task_rect(*canvas);
  ASSERT_TRUE(rect);
  EXPECT_LE(rect->x0, canvas->pointer.x);
  EXPECT_GE(rect->x1, canvas->pointer.x);
  EXPECT_NEAR(rect->x1 - rect->x0, icon.size * canvas->zoom, 1e-3);
  canvas->pointer_mode = pointer_mode::Selecting{};
  EXPECT_EQ(mail_task_rect(*canvas), std::nullopt) << "during a drag";
  canvas->pointer_mode = pointer_mode::Idle{};
  canvas->pointer = window_of(*canvas, {centre.x, centre.y + 40});
  EXPECT_EQ(mail_task_rect(*canvas), std::nullopt) << "off the icon";
}

// ---- sessions through the canvas's entry points ---------------------------------------------------------
// After each step the page is drawn headless (a window round the body) and compared with testdata/canvas/,
// and the stored page takes the operations and shows what the canvas shows.

const PageRect kPictureWindow{20, 70, 180, 180};
const PageRect kTagWindow{0, 70, 180, 130};

// A picture pasted at the end of the second paragraph, clicked, and its bottom-right handle dragged
// 40 points right, which doubles it:
//   picture_session_pasted: the grey 40 × 20 picture after "Second paragraph";
//   picture_session_focused: the same, framed with its handles;
//   picture_session_resized: 80 × 40, still framed.
TEST(PictureSession, PastedThenResizedByItsHandle) {
  SessionPage s = session_page();
  auto canvas = canvas_of(s.page, {1000, 800});
  ASSERT_TRUE(canvas);
  Pointer pointer{*canvas};

  click_paragraph_end(pointer, s.body, outline_named(*canvas, s.body).layout.paragraphs.size() - 1);
  expect_stored(s.page, *canvas);
  PasteOutcome pasted = paste_content(*canvas, {clipboard_piece::Picture{png_of(40, 20), 40, 20}}, kEnglish);
  expect_succeeded(pasted.outcome);
  EXPECT_TRUE(pasted.places.empty());
  const auto pictures = elements_of<onestore::Image>(*canvas, s.body);
  ASSERT_EQ(pictures.size(), 1u);
  const ExGuid picture = pictures[0]->id;
  EXPECT_TRUE(canvas->pictures->set.pictures.contains(picture));
  EXPECT_TRUE(matches_canvas_snapshot(*canvas, "picture_session_pasted", kPictureWindow));
  expect_stored(s.page, *canvas);

  // Clicked, it takes the focus; its bottom-right handle dragged 40 points right doubles it.
  std::optional<PictureBox> box = object_box(canvas->editor, picture);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->width, 40.0f);
  expect_succeeded(pointer.click({box->x + box->width / 2, box->y + box->height / 2}));
  EXPECT_EQ(canvas->focus, ObjectFocus{object_focus::Picture{picture}});
  EXPECT_TRUE(matches_canvas_snapshot(*canvas, "picture_session_focused", kPictureWindow));
  const float px = canvas->scale / canvas->zoom;
  const draw::Point corner{box->x + box->width + 5 * px, box->y + box->height + 5 * px};
  expect_succeeded(pointer.press(corner));
  ASSERT_TRUE(std::holds_alternative<pointer_mode::MovingObject>(canvas->pointer_mode));
  expect_succeeded(pointer.move({corner.x + 40, corner.y}));
  expect_succeeded(pointer.release());
  box = object_box(canvas->editor, picture);
  ASSERT_TRUE(box);
  EXPECT_FLOAT_EQ(box->width, 80.0f);
  EXPECT_FLOAT_EQ(box->height, 40.0f);
  EXPECT_TRUE(matches_canvas_snapshot(*canvas, "picture_session_resized", kPictureWindow));
  expect_stored(s.page, *canvas);
}

// A to-do tag set on the first paragraph through the canvas's formatting command, then its check box
// ticked by a click:
//   tag_session_tagged: an empty check box left of "First paragraph";
//   tag_session_ticked: the box ticked.
TEST(TagSession, ANoteTagSetThenItsCheckBoxTicked) {
  SessionPage s = session_page();
  auto canvas = canvas_of(s.page, {1000, 800});
  ASSERT_TRUE(canvas);
  Pointer pointer{*canvas};

  click_paragraph_end(pointer, s.body, 0);
  expect_stored(s.page, *canvas);
  const CanvasOutcome tagged =
      format_selection(*canvas, format_command::Tag{TagCommand{"To Do", std::nullopt, std::nullopt, std::nullopt, 3, 0}});
  expect_succeeded(tagged);
  EXPECT_TRUE(tagged.changed());
  const EditableOutline& body = outline_named(*canvas, s.body);
  const ParagraphLayout& layout = body.layout.paragraphs.at(0);
  ASSERT_EQ(layout.tags.size(), 1u);
  const TagIcon& icon = layout.tags[0];
  EXPECT_EQ(icon.ticked, 0);
  EXPECT_TRUE(body.layout.paragraphs.at(1).tags.empty()) << "only the caret's paragraph is tagged";
  EXPECT_TRUE(matches_canvas_snapshot(*canvas, "tag_session_tagged", kTagWindow));
  expect_stored(s.page, *canvas);

  const draw::Point check{body.x.value_or(0) - tag_column_width(body.layout) + icon.x + icon.size / 2,
                          body.y.value_or(0) + layout.y + icon.y + icon.size / 2};
  expect_succeeded(pointer.click(check));
  // The formatting command keeps a paragraph's tags with its text.
  const onestore::TextObject* first = text_object(outline_named(*canvas, s.body).document.paragraphs.at(0));
  ASSERT_TRUE(first);
  ASSERT_EQ(first->tags.size(), 1u);
  EXPECT_EQ(first->tags[0].status & 1, 1);
  EXPECT_EQ(outline_named(*canvas, s.body).layout.paragraphs.at(0).tags.at(0).ticked, 1);
  EXPECT_TRUE(matches_canvas_snapshot(*canvas, "tag_session_ticked", kTagWindow));
  expect_stored(s.page, *canvas);
}

// A note tag hangs into the page's left margin: the page stays where it was on screen while the tag is
// set and when the tagged page is opened again, and the tag shows whole at the view's resting place.
//   tag_session_margin: the view as it rests, the check box in the margin left of "First paragraph".
TEST(TagSession, ANoteTagShowsInTheMarginAndMovesNothingElse) {
  SessionPage s = session_page();
  auto canvas = canvas_of(s.page, {520, 200});
  ASSERT_TRUE(canvas);
  const draw::Point rest = canvas->scroll;
  Pointer pointer{*canvas};

  click_paragraph_end(pointer, s.body, 0);
  expect_succeeded(
      format_selection(*canvas, format_command::Tag{TagCommand{"To Do", std::nullopt, std::nullopt, std::nullopt, 3, 0}}));
  EXPECT_EQ(canvas->scroll, rest) << "setting the tag moved the page";
  const EditableOutline& body = outline_named(*canvas, s.body);
  ASSERT_EQ(body.layout.paragraphs.at(0).tags.size(), 1u);
  const TagIcon& icon = body.layout.paragraphs[0].tags[0];
  const float tag_left = body.x.value_or(0) - tag_column_width(body.layout) + icon.x;
  EXPECT_GE(tag_left * canvas->zoom + canvas->scroll.x, 0.0f) << "the tag is cut at the window's edge";
  EXPECT_TRUE(matches_canvas_snapshot(*canvas, "tag_session_margin"));
  expect_stored(s.page, *canvas);

  auto reopened = canvas_of(s.page, {520, 200});
  ASSERT_TRUE(reopened);
  ASSERT_EQ(outline_named(*reopened, s.body).layout.paragraphs.at(0).tags.size(), 1u);
  EXPECT_EQ(reopened->scroll, rest) << "the tagged page opens somewhere else than the page did before the tag";
}

}  // namespace commands_test
}  // namespace
