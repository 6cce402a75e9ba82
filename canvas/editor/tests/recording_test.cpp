// Recordings in the page: the start at the caret (the split paragraph, the anchor, the label in the
// citation style), the recording's clock with its pauses, paragraphs written during it stamped with its
// time, and the finished recording inserted, also when nothing was written; each change one undo step
// whose page operations the store applies, to the page model and to a section its writer made.
//
// Sections: the page; the start; the clock; stamping; the end and the store.
#include "canvas/editor/recording/recording.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "canvas/editor/insert.hpp"
#include "canvas/editor/journal.hpp"
#include "canvas/editor/tests/editor_caret_fixture.hpp"
#include "canvas/editor/tests/editor_edits_fixture.hpp"
#include "canvas/editor/tests/editor_fixture.hpp"
#include "canvas/editor/tests/editor_store_fixture.hpp"
#include "canvas/editor/tests/editor_typing_fixture.hpp"
#include "canvas/editor/typing.hpp"
#include "onestore/onestore.hpp"

namespace {
namespace recording_test {

using namespace canvas;
using namespace canvas::testing;
using std::chrono::milliseconds;

// --- The page ---

// A title and a body outline: "Hello world", "Tagged" (a tag, and a link to an earlier recording at
// 100 ms), "Last".
struct RecordingPage {
  Ids ids;
  onestore::Page page;
  ExGuid body;
  ExGuid tagged;
  ExGuid tag;
  onestore::Guid earlier{{0xEA, 0x21}};
};

RecordingPage recording_page() {
  RecordingPage s;
  std::vector<PageParagraph> paragraphs = text_paragraphs(s.ids, {"Hello world", "Tagged", "Last"});
  s.tag = add_tag(s.ids, s.page.definitions, 3);
  paragraphs[1].tags.push_back(tag_of(s.tag));
  paragraphs[1].media = onestore::MediaIndex{{s.earlier}, 100};
  s.tagged = paragraphs[1].id;
  onestore::Outline body = body_outline(s.ids, std::move(paragraphs));
  s.body = body.id;
  Definitions definitions = std::move(s.page.definitions);
  s.page = page_of({std::move(body), title_object(s.ids, "Lecture")});
  s.page.definitions = std::move(definitions);
  return s;
}

PageEditor opened_at(const RecordingPage& s, const OutlineSelection& selection) {
  PageEditor editor = opened(s.page);
  EXPECT_TRUE(focus_outline(editor, s.body));
  select(editor, selection);
  return editor;
}

const RecordingClock::time_point kStart = RecordingClock::time_point{} + std::chrono::hours(2);
constexpr std::string_view kLabel = "Audio recording started: 10:15";

std::vector<PageParagraph> paragraphs(const PageEditor& editor) { return active_outline(editor).document.paragraphs; }

const onestore::Definition* definition_named_cite(const PageEditor& editor) {
  const auto* found = find_citation_style(editor.definitions);
  return found ? &found->second : nullptr;
}

// The editor's state without the pending operations and the journals' lengths.
EditorState settled(const PageEditor& editor) {
  EditorState state = state_of(editor);
  state.ops.clear();
  state.undo = 0;
  state.redo = 0;
  return state;
}

// One undo step that undoes to `before` (the page's definitions keep a style the step added) and redoes.
void expect_one_step(PageEditor& editor, EditorState before, std::size_t steps_before) {
  ASSERT_EQ(editor.undo.size(), steps_before + 1) << "not one undo step";
  const EditorState after = settled(editor);
  undo_once(editor);
  before.definitions = editor.definitions;
  EXPECT_EQ(renewals_undone(settled(editor), before), before);
  ASSERT_EQ(redo_edit(editor, editor_context()), Replayed::Entry);
  EXPECT_EQ(settled(editor), after);
}

// --- The start ---

TEST(StartRecording, InTheMiddleOfAParagraph) {
  RecordingPage s = recording_page();
  PageEditor editor = opened_at(s, caret_at(0, 5));
  const EditorState before = settled(editor);
  auto recording = start_recording(editor, editor_context(), kLabel, kStart);
  ASSERT_TRUE(recording) << debug_text(recording.error());

  EXPECT_EQ(texts(editor), (std::vector<std::string>{"Hello", "", std::string(kLabel), " world", "Tagged", "Last"}));
  const std::vector<PageParagraph> now = paragraphs(editor);
  const auto* cite = find_citation_style(editor.definitions);
  ASSERT_NE(cite, nullptr) << "the page gains the citation style";
  const PageParagraph& label = now[2];
  EXPECT_EQ(label.style, cite->first);
  EXPECT_EQ(label.media, (onestore::MediaIndex{{*recording}, 0}));
  EXPECT_EQ(text_object(label)->text, onestore::rich_text_with_format(std::string(kLabel), cite->second.format));
  EXPECT_EQ(now[1].media, onestore::MediaIndex{}) << "the anchor has no link";
  EXPECT_EQ(now[3].media, onestore::MediaIndex{}) << "the rest is not stamped by the start itself";
  EXPECT_EQ(active_outline(editor).selection, caret_at(3, 0));
  ASSERT_TRUE(editor.recording);
  EXPECT_EQ(editor.recording->started, kStart);
  EXPECT_EQ(editor.recording->paused, std::nullopt);
  EXPECT_EQ(editor.recording->recording, *recording);
  EXPECT_EQ(editor.recording->anchor, now[1].id);
  expect_one_step(editor, before, 0);
}

TEST(StartRecording, AtAParagraphsStartThatParagraphIsTheAnchor) {
  RecordingPage s = recording_page();
  PageEditor editor = opened_at(s, caret_at(1, 0));
  const EditorState before = settled(editor);
  const PageParagraph tagged = paragraphs(editor)[1];
  auto recording = start_recording(editor, editor_context(), kLabel, kStart);
  ASSERT_TRUE(recording) << debug_text(recording.error());

  EXPECT_EQ(texts(editor), (std::vector<std::string>{"Hello world", "", std::string(kLabel), "Tagged", "Last"}));
  const std::vector<PageParagraph> now = paragraphs(editor);
  EXPECT_EQ(now[1].id, tagged.id);
  EXPECT_EQ(editor.recording->anchor, tagged.id);
  EXPECT_TRUE(now[1].tags.empty());
  EXPECT_EQ(now[1].media, onestore::MediaIndex{});
  // The tag and the earlier recording's link go down with the text.
  EXPECT_EQ(now[3].tags, tagged.tags);
  EXPECT_EQ(now[3].media, tagged.media);
  EXPECT_EQ(active_outline(editor).selection, caret_at(3, 0));
  expect_one_step(editor, before, 0);
}

TEST(StartRecording, ASelectionAcrossParagraphsIsDeletedInTheSameStep) {
  RecordingPage s = recording_page();
  PageEditor editor = opened_at(s, range_of(0, 6, 2, 2));
  const EditorState before = settled(editor);
  ASSERT_TRUE(start_recording(editor, editor_context(), kLabel, kStart));
  EXPECT_EQ(texts(editor), (std::vector<std::string>{"Hello ", "", std::string(kLabel), "st"}));
  expect_one_step(editor, before, 0);
}

TEST(StartRecording, FromThePageTitleInTheBodyBelowIt) {
  RecordingPage s = recording_page();
  PageEditor editor = opened(s.page);
  for (const EditableOutline& outline : editor.outlines) {
    if (outline.title) {
      ASSERT_TRUE(focus_outline(editor, outline.identity));
    }
  }
  ASSERT_TRUE(active_outline(editor).title);
  const std::vector<std::string> title = texts(editor);
  ASSERT_TRUE(start_recording(editor, editor_context(), kLabel, kStart));
  EXPECT_FALSE(active_outline(editor).title);
  const std::vector<std::string> body = texts(editor);
  EXPECT_NE(std::ranges::find(body, std::string(kLabel)), body.end());
  for (const EditableOutline& outline : editor.outlines) {
    if (outline.title) {
      EXPECT_EQ(leaf_texts(outline.document), title) << "the title is left as it was";
    }
  }
}

TEST(StartRecording, OneAtATime) {
  RecordingPage s = recording_page();
  PageEditor editor = opened_at(s, caret_at(0, 5));
  auto first = start_recording(editor, editor_context(), kLabel, kStart);
  ASSERT_TRUE(first);
  const EditorState before = settled(editor);
  EXPECT_EQ(start_recording(editor, editor_context(), kLabel, kStart + std::chrono::seconds(1)),
            std::unexpected(EditorError{editor_error::Edit{EditError::InvalidRange}}));
  EXPECT_EQ(settled(editor), before);
  EXPECT_EQ(editor.recording->recording, *first);
  EXPECT_EQ(editor.recording->started, kStart);
}

TEST(StartRecording, RefusedEditsLeaveNoRecordingAndNoStyle) {
  RecordingPage s = recording_page();
  // Inside a link the paragraph cannot be split: the caret in the label of a link over "Last".
  PageEditor editor = opened(s.page);
  ASSERT_TRUE(focus_outline(editor, s.body));
  onestore::Format field;
  field.hyperlink = true;
  field.hidden = true;
  onestore::Format label;
  label.hyperlink = true;
  PageParagraph linked = paragraphs(editor)[2];
  text_object(linked)->text = pieces({{"\xEF\xB7\x9FHYPERLINK \"https://example.com\"", field}, {"Link", label}});
  ASSERT_TRUE(perform_edit(editor, editor_context(), DocumentSplice{{linked}, container::Top{}, 2, 3, {}},
                           caret_at(2, 34)));
  const EditorState before = settled(editor);
  EXPECT_FALSE(start_recording(editor, editor_context(), kLabel, kStart));
  EXPECT_FALSE(editor.recording);
  EXPECT_EQ(settled(editor), before);
  EXPECT_EQ(definition_named_cite(editor), nullptr);
}

TEST(RecordingCitationStyle, AddedOnceAndReused) {
  RecordingPage s = recording_page();
  PageEditor editor = opened_at(s, caret_at(0, 5));
  EXPECT_EQ(definition_named_cite(editor), nullptr);
  auto first = start_recording(editor, editor_context(), kLabel, kStart);
  ASSERT_TRUE(first);
  const auto* cite = find_citation_style(editor.definitions);
  ASSERT_NE(cite, nullptr);
  Format format;
  format.bold = format.italic = format.underline = format.strike = format.superscript = format.subscript = false;
  format.font = "Calibri";
  format.font_size = 9.0f;
  format.color = 0x595959;
  format.highlight = 0xFF000000;
  format.space_before = format.space_after = format.line_spacing = 0.0f;
  EXPECT_EQ(cite->second, (onestore::Definition{onestore::kind::Style{std::string("cite"), std::nullopt}, format}));
  const ExGuid style = cite->first;
  const std::size_t definitions = editor.definitions.size();

  // The first recording ends; a second one reuses the style.
  onestore::Attachment file = attachment_object(s.ids, "recording.wma", std::nullopt, std::nullopt);
  file.recording = onestore::Recording{*first, 1, 1000};
  ASSERT_TRUE(insert_recording(editor, editor_context(), std::move(file)));
  auto second = start_recording(editor, editor_context(), kLabel, kStart + std::chrono::minutes(1));
  ASSERT_TRUE(second);
  EXPECT_EQ(editor.definitions.size(), definitions);
  const std::vector<PageParagraph> now = paragraphs(editor);
  const auto label = std::ranges::find_if(now, [&](const PageParagraph& p) { return p.media.recordings == std::vector{*second}; });
  ASSERT_NE(label, now.end());
  EXPECT_EQ(label->style, style);

  // A page's own "cite" style is the one used, whatever its format.
  PageEditor other = opened(s.page);
  Format own;
  own.font = "Georgia";
  const ExGuid own_style = s.ids.next();
  other.definitions.emplace(own_style, onestore::Definition{onestore::kind::Style{std::string("cite"), std::nullopt}, own});
  ASSERT_TRUE(focus_outline(other, s.body));
  select(other, caret_at(0, 5));
  ASSERT_TRUE(start_recording(other, editor_context(), kLabel, kStart));
  EXPECT_EQ(paragraphs(other)[2].style, own_style);
  EXPECT_EQ(text_object(paragraphs(other)[2])->text.spans[0].format.font, "Georgia");
}

// --- The clock ---

TEST(RecordingClock, StandsStillWhilePausedAndLeavesThePauseOut) {
  RecordingPage s = recording_page();
  PageEditor editor = opened_at(s, caret_at(0, 5));
  const auto at = [](int ms) { return kStart + milliseconds(ms); };
  EXPECT_EQ(recording_elapsed_ms(editor, at(0)), std::nullopt);
  pause_recording(editor, true, at(0));  // nothing to pause
  EXPECT_FALSE(editor.recording);
  ASSERT_TRUE(start_recording(editor, editor_context(), kLabel, kStart));

  struct Step {
    int at;
    std::optional<bool> pause;  // none: only read the clock
    std::uint32_t elapsed;
  };
  const std::vector<Step> steps = {
      {2500, std::nullopt, 2500}, {3000, true, 3000},  {10000, std::nullopt, 3000},
      {11000, true, 3000},        {13000, false, 3000}, {14000, std::nullopt, 4000},
      {15000, false, 5000},  // resuming a running clock changes nothing
  };
  for (const Step& step : steps) {
    if (step.pause) pause_recording(editor, *step.pause, at(step.at));
    EXPECT_EQ(recording_elapsed_ms(editor, at(step.at)), step.elapsed) << "at " << step.at << " ms";
  }
  EXPECT_EQ(editor.recording->started, at(10000));

  RecordingState far{kStart, std::nullopt, onestore::Guid{}, ExGuid{}};
  EXPECT_EQ(recording_elapsed(far, kStart + std::chrono::hours(24 * 60)), 4294967295u) << "saturates";
  EXPECT_EQ(recording_elapsed(far, kStart - std::chrono::seconds(1)), 0u);
}

TEST(RecordingClock, StampsWithTheTimeIntoTheRecording) {
  RecordingPage s = recording_page();
  PageEditor editor = opened_at(s, caret_at(0, 5));
  auto recording = start_recording(editor, editor_context(), kLabel, kStart);
  ASSERT_TRUE(recording);
  pause_recording(editor, true, kStart + milliseconds(1000));
  pause_recording(editor, false, kStart + milliseconds(4000));
  DocumentSplice splice = replacing(editor, {5, 4}, {5, 4}, {"!"});  // "Last"
  ASSERT_TRUE(stamp_recording_media(editor, splice, kStart + milliseconds(5500)));
  EXPECT_EQ(splice.paragraphs[0].media, (onestore::MediaIndex{{*recording}, 2500}));

  pause_recording(editor, true, kStart + milliseconds(6000));
  DocumentSplice paused = replacing(editor, {5, 4}, {5, 4}, {"!"});
  ASSERT_TRUE(stamp_recording_media(editor, paused, kStart + milliseconds(7000)));
  EXPECT_EQ(paused.paragraphs[0].media, onestore::MediaIndex{}) << "nothing written while paused is linked";
}

// --- Stamping ---

TEST(StampMediaLinks, TwoParagraphsWrittenDuringARecording) {
  RecordingPage s = recording_page();
  PageEditor editor = opened_at(s, caret_at(2, 4));
  auto recording = start_recording(editor, editor_context(), kLabel, RecordingClock::now());
  ASSERT_TRUE(recording);
  // The rest of "Last" is the empty paragraph after the label, where the caret waits.
  EXPECT_EQ(texts(editor), (std::vector<std::string>{"Hello world", "Tagged", "Last", "", std::string(kLabel), ""}));
  editor.recording->started -= milliseconds(2500);  // as if the notes came 2.5 seconds in
  ASSERT_TRUE(insert_text_at_selection(editor, editor_context(), "First note"));
  ASSERT_TRUE(split_paragraph(editor, editor_context()));
  editor.recording->started -= milliseconds(1000);
  ASSERT_TRUE(insert_text_at_selection(editor, editor_context(), "Second note"));
  const std::vector<PageParagraph> now = paragraphs(editor);
  ASSERT_EQ(texts(editor).size(), 7u);
  const onestore::MediaIndex first = now[5].media;
  const onestore::MediaIndex second = now[6].media;
  EXPECT_EQ(first.recordings, std::vector<onestore::Guid>{*recording});
  EXPECT_EQ(second.recordings, std::vector<onestore::Guid>{*recording});
  ASSERT_TRUE(first.time_ms && second.time_ms);
  EXPECT_GE(*first.time_ms, 2500u);
  EXPECT_GE(*second.time_ms, *first.time_ms + 1000u);
  EXPECT_EQ(now[2].media, onestore::MediaIndex{}) << "the paragraph before the start is not touched";

  // Written to again later, the first keeps its time; paused, new writing gets no link.
  select(editor, caret_at(5, 10));
  ASSERT_TRUE(insert_text_at_selection(editor, editor_context(), "!"));
  EXPECT_EQ(paragraphs(editor)[5].media, first);
  pause_recording(editor, true, RecordingClock::now());
  select(editor, caret_at(0, 11));
  ASSERT_TRUE(insert_text_at_selection(editor, editor_context(), "?"));
  EXPECT_EQ(paragraphs(editor)[0].media, onestore::MediaIndex{});
}

// --- The end and the store ---

onestore::Attachment recording_file(Ids& ids, const onestore::Guid& recording) {
  onestore::Attachment file = attachment_object(ids, "recording.wma", std::nullopt, std::nullopt);
  file.recording = onestore::Recording{recording, 1, 4000};
  return file;
}

TEST(FinishedRecording, EndedWithNothingWrittenGoesBeforeTheAnchor) {
  RecordingPage s = recording_page();
  PageEditor editor = opened_at(s, caret_at(0, 5));
  auto recording = start_recording(editor, editor_context(), kLabel, kStart);
  ASSERT_TRUE(recording);
  const ExGuid anchor = editor.recording->anchor;
  const EditorState before = settled(editor);
  ASSERT_TRUE(insert_recording(editor, editor_context(), recording_file(s.ids, *recording)));
  EXPECT_FALSE(editor.recording);
  const std::vector<PageParagraph> now = paragraphs(editor);
  ASSERT_EQ(now.size(), 7u);
  const auto* file = std::get_if<onestore::Attachment>(&now[1].content);
  ASSERT_NE(file, nullptr) << "the recording stands where the start was";
  EXPECT_EQ(file->recording->id, *recording);
  EXPECT_EQ(now[1].media, (onestore::MediaIndex{{*recording}, 0})) << "a link the store takes: from the start";
  EXPECT_EQ(now[2].id, anchor);
  EXPECT_EQ(text_object(now[3])->text.text, kLabel);
  expect_one_step(editor, before, 1);
}

// The whole session: the recording started in a paragraph, a note written, the recording inserted.
void record_a_session(PageEditor& editor, Ids& ids, const ExGuid& body) {
  ASSERT_TRUE(focus_outline(editor, body));
  select(editor, caret_at(0, 5));
  auto recording = start_recording(editor, editor_context(), kLabel, RecordingClock::now());
  ASSERT_TRUE(recording);
  ASSERT_TRUE(insert_text_at_selection(editor, editor_context(), "A note"));
  ASSERT_TRUE(insert_recording(editor, editor_context(), recording_file(ids, *recording)));
}

TEST(RecordingSession, TheStoreAppliesItsOperations) {
  RecordingPage s = recording_page();
  PageEditor editor = opened(s.page);
  const auto as_opened = outline_documents(editor);
  record_a_session(editor, s.ids, s.body);
  ASSERT_EQ(editor.undo.size(), 3u);
  const onestore::Page changed = resolved(s.page, taken_ops(editor));
  expect_shows(changed, editor);
  EXPECT_NE(find_citation_style(changed.definitions), nullptr) << "the store receives the citation style";
  while (!editor.undo.empty()) undo_once(editor);
  EXPECT_EQ(outline_documents(editor), as_opened);
  expect_shows(resolved(changed, taken_ops(editor)), editor);
}

TEST(RecordingSession, AWrittenSectionReadsBackAsTheEditorsPage) {
  RecordingPage s = recording_page();
  std::optional<StoreSection> section = section_of(s.page);
  ASSERT_TRUE(section);
  std::optional<onestore::Page> read = page_in(*section);
  ASSERT_TRUE(read);
  PageEditor editor = opened(*read);
  record_a_session(editor, s.ids, s.body);
  std::optional<onestore::Page> stored = page_after_ops(*section, taken_ops(editor), kEditTime + 10'000'000ull);
  ASSERT_TRUE(stored);
  expect_shows(*stored, editor);
}

}  // namespace recording_test
}  // namespace
