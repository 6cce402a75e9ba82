// A table session driven through the canvas's entry points only: a 2 × 3 table inserted from the picker
// after the first paragraph, filled by typing and Tab (the last Tab growing a row), then its first
// column dragged wider by its border. After each step the page is drawn headless (a window round the
// body) and compared with testdata/canvas/, and the stored page takes the operations and shows what the
// canvas shows:
//   table_session_inserted: the empty 2 × 3 grid between "First paragraph" and "Second paragraph";
//   table_session_filled: Apple, Red, Round / Banana, Yellow, Long / Cherry in a third row;
//   table_session_dragging: mid-drag, the first column laid out 40 points wider;
//   table_session_widened: released there, the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/editor/table/table.hpp"
#include "canvas/interaction/commands.hpp"
#include "canvas/interaction/keys.hpp"
#include "canvas/interaction/tests/canvas_snapshot.hpp"
#include "canvas/interaction/tests/canvas_store_check.hpp"
#include "canvas/interaction/tests/session_page.hpp"

namespace {
namespace table_session_test {

using namespace canvas;
using namespace canvas::testing;
using draw::NamedKey;

const PageRect kWindow{20, 70, 280, 190};

const onestore::Table& table_of(const PageCanvas& canvas, const ExGuid& outline) {
  for (const PageParagraph& paragraph : outline_named(canvas, outline).document.paragraphs) {
    if (const auto* table = std::get_if<onestore::Table>(&paragraph.content)) return *table;
  }
  ADD_FAILURE() << "no table";
  static const onestore::Table none;
  return none;
}

std::vector<std::string> cell_texts(const onestore::Table& table) {
  std::vector<std::string> out;
  for (const onestore::TableRow& row : table.rows) {
    for (const onestore::TableCell& cell : row.cells) {
      std::string text;
      for (const PageParagraph& paragraph : cell.paragraphs) {
        if (const auto* object = std::get_if<onestore::TextObject>(&paragraph.content)) text += object->text.text;
      }
      out.push_back(text);
    }
  }
  return out;
}

TEST(TableSession, InsertedFromThePickerFilledByTypingAndTabThenAColumnDraggedWider) {
  SessionPage s = session_page();
  auto opened = canvas_of(s.page, {1000, 800});
  ASSERT_TRUE(opened);
  PageCanvas& canvas = *opened;
  Pointer pointer{canvas};

  click_paragraph_end(pointer, s.body, 0);
  expect_stored(s.page, canvas);
  const CanvasOutcome table = insert_table(canvas, 2, 3);
  expect_succeeded(table);
  EXPECT_EQ(table.flags(), kEdited);
  const std::vector<PageParagraph>& paragraphs = outline_named(canvas, s.body).document.paragraphs;
  ASSERT_EQ(paragraphs.size(), 3u);
  EXPECT_EQ(text_object(paragraphs[0])->text.text, "First paragraph");
  EXPECT_EQ(text_object(paragraphs[2])->text.text, "Second paragraph");
  const auto& inserted = std::get<onestore::Table>(paragraphs[1].content);
  EXPECT_EQ(inserted.rows.size(), 2u);
  EXPECT_EQ(inserted.rows.at(0).cells.size(), 3u);
  EXPECT_TRUE(matches_canvas_snapshot(canvas, "table_session_inserted", kWindow));
  expect_stored(s.page, canvas);

  const auto cell_box = [&](std::size_t index) {
    const EditableOutline& o = outline_named(canvas, s.body);
    const CellBox& cell = o.layout.tables.at(0).cells.at(index);
    return std::pair{draw::Point{o.x.value_or(0) + cell.left, o.y.value_or(0) + cell.top},
                     draw::Point{o.x.value_or(0) + cell.right, o.y.value_or(0) + cell.bottom}};
  };
  {
    const auto [top_left, bottom_right] = cell_box(0);
    expect_succeeded(pointer.click({top_left.x + 5, (top_left.y + bottom_right.y) / 2}));
  }
  expect_stored(s.page, canvas);
  // Each word typed into its cell, then Tab; Tab in the last cell grows a row and goes into it.
  std::vector<std::string> cells(6);
  const std::vector<std::string> words{"Apple", "Red", "Round", "Banana", "Yellow", "Long", "Cherry"};
  for (std::size_t i = 0; i < words.size(); ++i) {
    SCOPED_TRACE(words[i]);
    // Typed one character at a time, as the window delivers text.
    for (const char c : words[i]) {
      const std::string one(1, c);
      expect_succeeded(key_pressed(canvas, draw::UiKey{one}, one));
    }
    cells.at(i) = words[i];
    EXPECT_EQ(cell_texts(table_of(canvas, s.body)), cells);
    expect_stored(s.page, canvas);
    if (i + 1 == words.size()) break;
    expect_succeeded(key_pressed(canvas, NamedKey::Tab, std::nullopt));
    if (i + 1 == cells.size()) cells.resize(cells.size() + 3);
    EXPECT_EQ(cell_texts(table_of(canvas, s.body)), cells) << "after Tab";
    expect_stored(s.page, canvas);
  }
  EXPECT_EQ(table_of(canvas, s.body).rows.size(), 3u);
  EXPECT_TRUE(matches_canvas_snapshot(canvas, "table_session_filled", kWindow));

  const float width_before = table_of(canvas, s.body).columns.at(0).width;
  const auto [top_left, bottom_right] = cell_box(0);
  const draw::Point border{bottom_right.x + 1, (top_left.y + bottom_right.y) / 2};
  ASSERT_TRUE(std::holds_alternative<page_hit::ColumnBorder>(hit_test_at(canvas, border).value_or(PageHit{})))
      << "the column border is not under the pointer";
  expect_succeeded(pointer.press(border));
  EXPECT_TRUE(std::holds_alternative<pointer_mode::ResizingColumn>(canvas.pointer_mode));
  expect_succeeded(pointer.move({border.x + 20, border.y}));
  expect_succeeded(pointer.move({border.x + 40, border.y}));
  const auto* resizing = std::get_if<pointer_mode::ResizingColumn>(&canvas.pointer_mode);
  ASSERT_TRUE(resizing && resizing->preview) << "no preview while the border is dragged";
  // The preview is laid out at the new width; the document is not touched until the release.
  EXPECT_GT(resizing->preview->layout.tables.at(0).cells.at(0).right,
            bottom_right.x - outline_named(canvas, s.body).x.value_or(0) + 30);
  EXPECT_EQ(table_of(canvas, s.body).columns.at(0).width, width_before);
  EXPECT_TRUE(matches_canvas_snapshot(canvas, "table_session_dragging", kWindow));
  expect_succeeded(pointer.release());
  const onestore::TableColumn& column = table_of(canvas, s.body).columns.at(0);
  EXPECT_TRUE(column.locked);
  EXPECT_NEAR(column.width, stored_table_width(width_before + 40), 0.01f);
  EXPECT_EQ(cell_texts(table_of(canvas, s.body)), cells);
  EXPECT_TRUE(matches_canvas_snapshot(canvas, "table_session_widened", kWindow));
  expect_stored(s.page, canvas);
}

// The lines of an outline as laid out: each paragraph's first baseline and the height of its lines, points.
std::vector<std::pair<float, float>> line_places(const PageCanvas& canvas, const ExGuid& outline) {
  std::vector<std::pair<float, float>> out;
  for (const ParagraphLayout& paragraph : outline_named(canvas, outline).layout.paragraphs) {
    const std::vector<TextLine>& lines = paragraph.text_layout.lines;
    out.emplace_back(paragraph.y + lines.front().baseline, lines.back().top + lines.back().height - lines.front().top);
  }
  return out;
}

// Empty paragraphs left after a table, saved through the store and the page read back from the section:
// every line of the outline lies where the canvas drew it.
TEST(TableSession, EmptyParagraphsLeftAfterATableReopenWhereTheyWereDrawn) {
  struct Case {
    const char* name;
    bool enter;  // Enter in the table's empty last row; else a click just below the outline
  };
  for (const Case& c : {Case{"Enter in the empty last row", true}, Case{"a click below the table", false}}) {
    SCOPED_TRACE(c.name);
    SessionPage s = session_page();
    std::optional<StoreSection> section = section_of(s.page);
    ASSERT_TRUE(section);
    std::optional<onestore::Page> stored = page_in(*section);
    ASSERT_TRUE(stored);
    auto opened = canvas_of(*stored, {1000, 800});
    ASSERT_TRUE(opened);
    PageCanvas& canvas = *opened;
    Pointer pointer{canvas};
    click_paragraph_end(pointer, s.body, 1);
    expect_succeeded(insert_table(canvas, 2, 2));
    const EditableOutline& o = outline_named(canvas, s.body);
    if (c.enter) {
      const CellBox& cell = o.layout.tables.at(0).cells.at(2);
      expect_succeeded(pointer.click({o.x.value_or(0) + cell.left + 5, o.y.value_or(0) + (cell.top + cell.bottom) / 2}));
      expect_succeeded(key_pressed(canvas, NamedKey::Enter, std::nullopt));
    } else {
      expect_succeeded(pointer.click({o.x.value_or(0) + 20, o.y.value_or(0) + o.layout.height + 8}));
      expect_succeeded(key_pressed(canvas, draw::UiKey{"x"}, "x"));
      expect_succeeded(key_pressed(canvas, NamedKey::Backspace, std::nullopt));
    }
    ASSERT_GT(outline_named(canvas, s.body).document.paragraphs.size(), 3u) << "a paragraph after the table";
    PendingPageChanges taken = take_page_changes(canvas);
    ASSERT_TRUE(std::holds_alternative<pending_changes::Ok>(taken));
    std::optional<onestore::Page> saved = page_after_ops(*section, std::get<pending_changes::Ok>(taken).ops, kEditTime + 1);
    ASSERT_TRUE(saved);
    auto reopened = canvas_of(*saved, {1000, 800});
    ASSERT_TRUE(reopened);
    const auto drawn = line_places(canvas, s.body);
    const auto again = line_places(*reopened, s.body);
    ASSERT_EQ(again.size(), drawn.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "line " << i);
      EXPECT_NEAR(again[i].first, drawn[i].first, 0.01f) << "the baseline";
      EXPECT_NEAR(again[i].second, drawn[i].second, 0.01f) << "the line's height";
    }
  }
}

}  // namespace table_session_test
}  // namespace
