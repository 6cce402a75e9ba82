// The queries over the editor's outlines: recordings, column borders, origins and entries by identity,
// each over the outlines as the editor holds them.
#include "canvas/editor/queries.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "canvas/outline/tests/outline_fixture.hpp"

namespace {
namespace editor_queries_test {

using namespace canvas;
using namespace canvas::testing;

onestore::Guid recording_id(std::uint8_t n) {
  onestore::Guid g;
  g.bytes[0] = n;
  return g;
}

PageParagraph written_at(Ids& ids, std::string text, onestore::Guid recording, std::optional<std::uint32_t> time) {
  PageParagraph p = text_paragraph(ids, std::move(text));
  p.media.recordings = {recording};
  p.media.time_ms = time;
  return p;
}

// An editable outline of the paragraphs laid out 400 points wide.
EditableOutline editable(Ids& ids, const std::vector<PageParagraph>& paragraphs, std::optional<float> x,
                         std::optional<float> y, bool title = false) {
  EditableOutline outline;
  outline.document = built(paragraphs);
  outline.layout = laid_out(outline_of(paragraphs, {0, 0}));
  outline.identity = ids.next();
  outline.x = x;
  outline.y = y;
  outline.title = title;
  return outline;
}

// A page of one outline at (100, 50) whose paragraphs were written during a recording, which a free
// attached file holds.
struct Recorded {
  Ids ids;
  onestore::Guid recording = recording_id(7);
  PageEditor editor;

  Recorded() {
    std::vector<PageParagraph> paragraphs;
    paragraphs.push_back(written_at(ids, "early", recording, 3200));
    paragraphs.push_back(written_at(ids, "later", recording, 12000));
    paragraphs.push_back(written_at(ids, "same time", recording, 12000));
    paragraphs.push_back(written_at(ids, "at zero", recording, 0));
    paragraphs.push_back(text_paragraph(ids, "not recorded"));
    editor.outlines.push_back(editable(ids, paragraphs, 100.0f, 50.0f));
    onestore::Attachment file;
    file.id = ids.next();
    file.recording = onestore::Recording{recording, 1, std::nullopt};
    editor.objects.push_back(canvas_object::File{file, {}});
  }
  const EditableOutline& outline() const { return editor.outlines[0]; }
  const OutlineLayout& layout() const { return outline().layout; }
};

TEST(RecordingQueries, PlayButtons) {
  Recorded page;
  const float first_mid = 50 + page.layout().paragraphs[0].text_layout.lines[0].height / 2;
  auto early = recording_button_at(page.editor, {70, first_mid});
  ASSERT_TRUE(early);
  EXPECT_EQ(early->start, 0u);
  EXPECT_EQ(early->right, 100 + page.layout().paragraphs[0].x - 24);
  EXPECT_EQ(early->right - early->left, 10.5f);
  const float second_mid = 50 + page.layout().paragraphs[1].y + 1;
  EXPECT_EQ(recording_button_at(page.editor, {70, second_mid})->start, 7000u);
  EXPECT_FALSE(recording_button_at(page.editor, {65, first_mid}));  // 35 points left
  const float plain_mid = 50 + page.layout().paragraphs[4].y + 1;
  EXPECT_FALSE(recording_button_at(page.editor, {120, plain_mid}));
  page.editor.objects.clear();
  EXPECT_FALSE(recording_button_at(page.editor, {70, first_mid}));  // no attachment holds the recording
}

// Where two outlines' frames overlap only the first in the editor's order is searched.
TEST(RecordingQueries, OnlyTheFirstOutlineUnderThePoint) {
  Recorded page;
  const float first_mid = 50 + page.layout().paragraphs[0].text_layout.lines[0].height / 2;
  std::vector<PageParagraph> plain = {text_paragraph(page.ids, "no recording"), text_paragraph(page.ids, "here")};
  page.editor.outlines.insert(page.editor.outlines.begin(), editable(page.ids, plain, 90.0f, 45.0f));
  ASSERT_GT(page.editor.outlines[0].layout.height, first_mid - 45.0f);
  EXPECT_FALSE(recording_button_at(page.editor, {120, first_mid}));
  std::swap(page.editor.outlines[0], page.editor.outlines[1]);
  EXPECT_TRUE(recording_button_at(page.editor, {120, first_mid}));
}

TEST(RecordingQueries, PlaybackParagraph) {
  Recorded page;
  const std::vector<PageParagraph>& paragraphs = page.outline().document.paragraphs;
  const struct {
    const char* name;
    onestore::Guid recording;
    std::uint32_t position;
    std::optional<PlaybackParagraph> paragraph;
  } cases[] = {
      {"at 0 nothing qualifies, not even a paragraph at 0", page.recording, 0, std::nullopt},
      {"the only one written before", page.recording, 5000, PlaybackParagraph{3200, paragraphs[0].id}},
      {"the later of two equal times", page.recording, 20000, PlaybackParagraph{12000, paragraphs[2].id}},
      {"another recording", recording_id(8), 20000, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(paragraph_at_playback(page.editor, c.recording, c.position), c.paragraph) << c.name;
  }
}

// A working copy of the active outline is read in its list entry's place.
TEST(EditorOutlines, TheWorkingCopyStandsInItsPlace) {
  Recorded page;
  std::vector<PageParagraph> edited = {written_at(page.ids, "edited", page.recording, 100)};
  page.editor.active = active_outline_kind::WorkingCopy{
      0, std::make_unique<EditableOutline>(editable(page.ids, edited, 100.0f, 50.0f))};
  const auto outlines = editor_outlines(page.editor);
  ASSERT_EQ(outlines.size(), 1u);
  EXPECT_EQ(outlines[0], std::get<active_outline_kind::WorkingCopy>(page.editor.active).outline.get());
  EXPECT_EQ(paragraph_at_playback(page.editor, page.recording, 20000),
            (PlaybackParagraph{100, outlines[0]->document.paragraphs[0].id}));
  page.editor.active = active_outline_kind::New{1, std::make_unique<EditableOutline>()};
  EXPECT_EQ(editor_outlines(page.editor), std::vector<const EditableOutline*>{&page.editor.outlines[0]});
}

TEST(RecordingQueries, ColumnBorders) {
  Ids ids;
  std::vector<PageParagraph> paragraphs;
  paragraphs.push_back(table_paragraph(ids, {{one(text_paragraph(ids, "a")), one(text_paragraph(ids, "b"))}}, 100));
  EditableOutline outline = editable(ids, paragraphs, std::nullopt, std::nullopt);
  const CellBox cell = outline.layout.tables[0].cells[0];
  const float mid = (cell.top + cell.bottom) / 2;
  auto border = table_column_border_at(outline, {cell.right + 2, mid}, 3);
  ASSERT_TRUE(border);
  EXPECT_EQ(border->column, 0u);
  EXPECT_FLOAT_EQ(border->width, 100);
  EXPECT_FALSE(table_column_border_at(outline, {cell.right + 4, mid}, 3));
  EXPECT_FALSE(table_column_border_at(outline, {cell.right, cell.bottom + 10}, 3));
  outline.layout.tables[0].cells.pop_back();  // the map's two columns exceed the laid-out cells
  EXPECT_FALSE(table_column_border_at(outline, {cell.right, mid}, 3));
}

TEST(OutlinesByIdentity, OriginsAndEntries) {
  Ids ids;
  PageEditor editor;
  editor.outlines.push_back(editable(ids, {text_paragraph(ids, "title")}, 10.0f, std::nullopt, true));
  editor.outlines.push_back(editable(ids, {text_paragraph(ids, "body")}, 10.0f, std::nullopt));
  editor.outlines.push_back(editable(ids, {text_paragraph(ids, "other")}, std::nullopt, 30.0f));
  const auto outlines = editor_outlines(editor);
  const ExGuid title = outlines[0]->identity, body = outlines[1]->identity, other = outlines[2]->identity;
  EXPECT_EQ(outline_origins(outlines, {1, 2}),
            (std::vector<std::pair<ExGuid, draw::Point>>{{body, {11, 2}}, {other, {1, 32}}}));

  // The map's order is not the editor's; an identity on no outline gives nothing.
  const std::map<ExGuid, std::uint64_t> values = {{other, 5}, {title, 9}, {ids.next(), 1}};
  const auto entries = outlines_with_entries(outlines, values);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].outline, title);
  EXPECT_EQ(entries[0].value, 9u);
  EXPECT_EQ(entries[0].editable, outlines[0]);
  EXPECT_EQ(entries[1].outline, other);
  EXPECT_EQ(entries[1].value, 5u);
  EXPECT_EQ(entries[1].editable, outlines[2]);
  EXPECT_TRUE(outlines_with_entries(outlines, {}).empty());
}

// Findings by paragraph text; the texts asked about are counted.
struct StoredFindings {
  std::map<std::string, std::vector<SpellingMark>> marks;
  std::shared_ptr<std::map<std::string, int>> asked = std::make_shared<std::map<std::string, int>>();
  std::vector<SpellingMark> operator()(const FormattedText& text) const {
    ++(*asked)[text.text];
    const auto found = marks.find(text.text);
    return found == marks.end() ? std::vector<SpellingMark>{} : found->second;
  }
};

TEST(Misspellings, NextAfterTheCaretInReadingOrder) {
  Ids ids;
  PageParagraph folded = text_paragraph(ids, "hiden");
  folded.collapsed = true;
  std::vector<PageParagraph> paragraphs;
  paragraphs.push_back(text_paragraph(ids, "teh cat"));                 // element 0
  paragraphs.push_back(folded);                                         // element 1
  paragraphs.push_back(text_paragraph(ids, "xyzzy", 2, folded.id));     // element 2, not laid out
  paragraphs.push_back(text_paragraph(ids, "wrod and wrod"));           // element 3
  const EditableOutline outline = editable(ids, paragraphs, std::nullopt, std::nullopt);
  ASSERT_EQ(outline.layout.paragraphs.size(), 3u);
  const StoredFindings stored{{{"teh cat", {{0, 3, 1}}},
                               {"hiden", {{0, 5, 1}}},
                               {"xyzzy", {{0, 5, 1}}},
                               {"wrod and wrod", {{0, 4, 1}, {9, 13, 1}}}}};
  using Found = std::pair<std::uint64_t, std::uint64_t>;  // element, start byte
  const struct {
    const char* name;
    std::optional<FindingCaret> caret;
    std::vector<Found> found;
  } cases[] = {
      {"without a caret every finding of the laid-out paragraphs", std::nullopt, {{0, 0}, {1, 0}, {3, 0}, {3, 9}}},
      {"from the outline's start", FindingCaret{2, 0, 0}, {{0, 0}, {1, 0}, {3, 0}, {3, 9}}},
      {"inside a finding it is the next one", FindingCaret{2, 0, 2}, {{0, 0}, {1, 0}, {3, 0}, {3, 9}}},
      {"a finding ending at the caret is passed over", FindingCaret{2, 3, 4}, {{3, 9}}},
      {"after the last", FindingCaret{2, 3, 13}, {}},
      {"a caret in a later outline", FindingCaret{3, 0, 0}, {}},
      {"a caret in an earlier outline", FindingCaret{1, 9, 9}, {{0, 0}, {1, 0}, {3, 0}, {3, 9}}},
  };
  for (const auto& c : cases) {
    stored.asked->clear();
    MisspellingWalk walk(outline, 2, stored);
    FindingSearch search{std::nullopt, c.caret};
    std::vector<Found> found;
    // Each call resumes after the finding it gave; a walk that did not would never end here.
    while (found.size() < 8) {
      const auto finding = next_misspelling(walk, search);
      if (!finding) break;
      EXPECT_EQ(finding->outline, 2u) << c.name;
      EXPECT_EQ(finding->document, &outline.document) << c.name;
      found.push_back({finding->element, finding->start});
    }
    EXPECT_EQ(found, c.found) << c.name;
    EXPECT_FALSE(next_misspelling(walk, search)) << c.name;
    ASSERT_TRUE(search.first) << c.name;  // the first finding met, for wrapping around
    EXPECT_EQ(search.first->element, 0u) << c.name;
    EXPECT_EQ(stored.asked->count("xyzzy"), 0u) << c.name;  // a paragraph that is not laid out
    EXPECT_EQ((*stored.asked)["wrod and wrod"], 1) << c.name;
  }
}

}  // namespace editor_queries_test
}  // namespace
