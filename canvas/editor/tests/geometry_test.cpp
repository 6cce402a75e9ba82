// Outline geometry: the rectangle an outline takes on the page, carets and selections in outline
// coordinates, objects' rectangles free and embedded, and the lookups by identity.
#include "canvas/editor/geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "canvas/editor/tests/editor_fixture.hpp"

namespace {
namespace geometry_test {

using namespace canvas;
using namespace canvas::testing;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

EditableOutline sized(float layout_width, float layout_height) {
  EditableOutline outline;
  outline.layout.width = layout_width;
  outline.layout.height = layout_height;
  return outline;
}

TEST(OutlineBounds, WidthAndHeight) {
  const auto with = [](float w, float h, auto change) {
    EditableOutline outline = sized(w, h);
    change(outline);
    return outline;
  };
  const auto none = [](EditableOutline&) {};
  const auto stored = [](float width) { return [=](EditableOutline& o) { o.max_width = width; }; };
  const struct {
    const char* name;
    EditableOutline outline;
    float width;
    float height;
  } cases[] = {
      {"narrow text in a wide outline", with(100, 30, stored(400)), 136, 30},
      {"at least 72", with(20, 30, stored(400)), 72, 30},
      {"the layout width is never cut", with(500, 30, stored(400)), 500, 30},
      {"capped at the default width", with(450, 30, none), 468, 30},
      {"the reserved width before the maximum",
       with(300, 30,
            [](EditableOutline& o) {
              o.max_width = 400;
              o.reserved_width = 320;
            }),
       320, 30},
      {"set by the user: the layout width",
       with(100, 30,
            [](EditableOutline& o) {
              o.max_width = 400;
              o.width_set_by_user = true;
            }),
       100, 30},
      {"a minimum width widens",
       with(20, 30,
            [](EditableOutline& o) {
              o.max_width = 400;
              o.min_width = 300;
            }),
       300, 30},
      {"tables measure by their content",
       with(400, 30,
            [](EditableOutline& o) {
              o.max_width = 400;
              o.layout.tables.emplace_back();
              o.layout.content_width = 200;
            }),
       400, 30},
      {"tables' content beyond the layout",
       with(100, 30,
            [](EditableOutline& o) {
              o.max_width = 400;
              o.layout.tables.emplace_back();
              o.layout.content_width = 200;
            }),
       236, 30},
      {"a NaN content edge keeps the layout width",
       with(100, 30,
            [](EditableOutline& o) {
              o.max_width = 400;
              o.layout.tables.emplace_back();
              o.layout.content_width = kNaN;
            }),
       100, 30},
      {"a title as high as its maximum height",
       with(100, 30,
            [](EditableOutline& o) {
              o.max_width = 400;
              o.title = true;
              o.max_height = 50;
            }),
       136, 50},
      {"a body outline keeps its layout height",
       with(100, 30,
            [](EditableOutline& o) {
              o.max_width = 400;
              o.max_height = 50;
            }),
       136, 30},
  };
  for (const auto& c : cases) {
    const PageRect bounds = outline_bounds(c.outline);
    EXPECT_EQ(bounds.x0, 0.0f) << c.name;
    EXPECT_FLOAT_EQ(bounds.x1 - bounds.x0, c.width) << c.name;
    EXPECT_FLOAT_EQ(bounds.y1 - bounds.y0, c.height) << c.name;
  }
  EditableOutline placed = sized(100, 30);
  placed.x = 10;
  placed.y = 20;
  EXPECT_EQ(outline_bounds(placed), (PageRect{10, 20, 10 + 136, 50}));
}

TEST(IsBlankOutline, OnlyOneParagraphOfSpaces) {
  Ids ids;
  const auto outline_of_paragraphs = [](std::vector<PageParagraph> paragraphs) {
    EditableOutline outline;
    outline.document = built(std::move(paragraphs));
    return outline;
  };
  PageParagraph listed = text_paragraph(ids, "");
  listed.lists = {ids.next()};
  PageParagraph tagged = text_paragraph(ids, "");
  tagged.tags = {onestore::Tag{}};
  PageParagraph text_tagged = text_paragraph(ids, " ");
  std::get<onestore::TextObject>(text_tagged.content).tags = {onestore::Tag{}};
  PageParagraph collapsed = text_paragraph(ids, "");
  collapsed.collapsed = true;
  const struct {
    const char* name;
    std::vector<PageParagraph> paragraphs;
    bool blank;
  } cases[] = {
      {"empty", one(text_paragraph(ids, "")), true},
      {"spaces", one(text_paragraph(ids, "   ")), true},
      {"a tab", one(text_paragraph(ids, " \t")), false},
      {"a no-break space", one(text_paragraph(ids, "\xC2\xA0")), false},
      {"a letter", one(text_paragraph(ids, "a")), false},
      {"two empty paragraphs", text_paragraphs(ids, {"", ""}), false},
      {"in a list", one(std::move(listed)), false},
      {"tagged", one(std::move(tagged)), false},
      {"its text tagged", one(std::move(text_tagged)), false},
      {"collapsed", one(std::move(collapsed)), false},
      {"a table", one(table_paragraph(ids, {{one(text_paragraph(ids, ""))}})), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_blank_outline(outline_of_paragraphs(c.paragraphs)), c.blank) << c.name;
  }
}

// The laid-out paragraph of the outline's n-th text leaf.
const ParagraphLayout& paragraph_at(const EditableOutline& outline, std::size_t n) {
  return outline.layout.paragraphs.at(n);
}

PageRect placed(const LayoutRect& r, const ParagraphLayout& p) {
  return {static_cast<float>(r.x0) + p.x, static_cast<float>(r.y0) + p.y, static_cast<float>(r.x1) + p.x,
          static_cast<float>(r.y1) + p.y};
}

TEST(CaretRect, InTheActiveOutlinesCoordinates) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"first paragraph", "second one"});
  ASSERT_EQ(editor.outlines.size(), 1u);
  const ParagraphLayout& second = paragraph_at(editor.outlines[0], 1);
  auto caret = caret_rect(editor, 1, 3, false, 1.5f);
  ASSERT_TRUE(caret);
  EXPECT_EQ(*caret, placed(text_layout_caret(second.text_layout, 3, false, 1.5f), second));
  EXPECT_GT(caret->y0, 0.0f);

  const struct {
    const char* name;
    std::uint64_t element;
    std::uint32_t offset;
  } refused[] = {{"no such element", 2, 0}, {"past the text", 1, 11}};
  for (const auto& c : refused) {
    auto bad = caret_rect(editor, c.element, c.offset, false, 1);
    ASSERT_FALSE(bad) << c.name;
    EXPECT_EQ(bad.error(), EditError::InvalidRange) << c.name;
  }
}

TEST(CaretRect, HiddenTextIsNotLaidOut) {
  Ids ids;
  Format hidden;
  hidden.hidden = true;
  onestore::Outline outline =
      body_outline(ids, one(text_paragraph(ids, pieces({{"ab", {}}, {"HIDDEN", hidden}, {"cd", {}}}))));
  PageEditor editor = opened(page_of({outline}));
  ASSERT_EQ(editor.outlines.size(), 1u);
  const ParagraphLayout& p = paragraph_at(editor.outlines[0], 0);
  // Stored offset 8 (after the hidden run) is displayed offset 2, byte 2 of "abcd".
  auto caret = caret_rect(editor, 0, 8, false, 1);
  ASSERT_TRUE(caret);
  EXPECT_EQ(*caret, placed(text_layout_caret(p.text_layout, 2, false, 1), p));
}

TEST(SelectionRectangles, AcrossTwoParagraphs) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"first paragraph", "second one"});
  const EditableOutline& outline = editor.outlines.at(0);
  const ParagraphLayout& a = paragraph_at(outline, 0);
  const ParagraphLayout& b = paragraph_at(outline, 1);
  std::vector<PageRect> expected;
  for (const LayoutRect& r : range_rectangles(a.text_layout, 6, 15)) expected.push_back(placed(r, a));
  expected.push_back(placed(text_layout_caret(a.text_layout, 15, true, 4.0f), a));
  for (const LayoutRect& r : range_rectangles(b.text_layout, 0, 3)) expected.push_back(placed(r, b));
  ASSERT_GE(expected.size(), 3u);
  EXPECT_FLOAT_EQ(expected[expected.size() - 2].x1 - expected[expected.size() - 2].x0, 4.0f);

  // Either end may be the anchor.
  for (const OutlineSelection& selection : {OutlineSelection{0, 6, 1, 3, 0, 0}, OutlineSelection{1, 3, 0, 6, 0, 0}}) {
    auto rects = selection_rectangles(outline, selection);
    ASSERT_TRUE(rects);
    EXPECT_EQ(*rects, expected);
  }
  auto collapsed = selection_rectangles(outline, OutlineSelection{1, 2, 1, 2, 0, 1});
  ASSERT_TRUE(collapsed);
  EXPECT_TRUE(collapsed->empty());
  auto past = selection_rectangles(outline, OutlineSelection{0, 0, 1, 40, 0, 0});
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error(), EditError::InvalidRange);
}

TEST(SelectionRectangles, ClippedToTheirTableCell) {
  Ids ids;
  PageParagraph table = table_paragraph(
      ids, {{text_paragraphs(ids, {"a long first line in a narrow cell", "more words in the same cell"}),
             one(text_paragraph(ids, "next"))}});
  onestore::Outline stored = body_outline(ids, {text_paragraph(ids, "before"), std::move(table)});
  PageEditor editor = opened(page_of({stored}));
  const EditableOutline& outline = editor.outlines.at(0);
  ASSERT_EQ(outline.layout.tables.size(), 1u);
  const CellBox& cell = outline.layout.tables[0].cells.at(0);
  const OutlineSelection selection{1, 0, 2, 27, 0, 0};
  auto rects = selection_rectangles(outline, selection);
  ASSERT_TRUE(rects);
  ASSERT_FALSE(rects->empty());
  for (const PageRect& r : *rects) {
    EXPECT_GE(r.x0, cell.left - 2.7f);
    EXPECT_LE(r.x1, cell.right + 4.62f);
    EXPECT_GE(r.y0, cell.top);
    EXPECT_LE(r.y1, cell.bottom);
  }
  // A cell narrower than its text, as a column narrowed under laid-out text is: the rectangles stop
  // at its edge, and those that lie wholly beyond it are left out.
  EditableOutline narrowed = outline;
  CellBox& narrow = narrowed.layout.tables[0].cells.at(0);
  narrow.right = paragraph_at(outline, 1).x + 10.0f;
  narrow.bottom = paragraph_at(outline, 1).y + 2.0f;
  auto clipped = selection_rectangles(narrowed, selection);
  ASSERT_TRUE(clipped);
  ASSERT_FALSE(clipped->empty());
  EXPECT_LT(clipped->size(), rects->size());
  EXPECT_FLOAT_EQ(clipped->front().x1, narrow.right + 4.62f);
  for (const PageRect& r : *clipped) {
    EXPECT_GE(r.x0, narrow.left - 2.7f);
    EXPECT_LE(r.x1, narrow.right + 4.62f);
    EXPECT_LE(r.y1, narrow.bottom);
    EXPECT_GT(r.y1, r.y0);
  }
}

TEST(SelectionRectangles, OutsideTablesNothingIsClipped) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"first", "second"});
  const EditableOutline& outline = editor.outlines.at(0);
  auto rects = selection_rectangles(outline, OutlineSelection{0, 0, 1, 6, 0, 0});
  ASSERT_TRUE(rects);
  EXPECT_EQ(rects->size(), 3u);
}

TEST(RangeBaselineSpans, MovedByTheParagraphsPosition) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"first", "second one"});
  const EditableOutline& outline = editor.outlines.at(0);
  const ParagraphLayout& b = paragraph_at(outline, 1);
  auto spans = range_baseline_spans(outline, 1, 2, 6);
  ASSERT_TRUE(spans);
  const std::vector<RangeBaseline> own = range_baselines(b.text_layout, 2, 6);
  ASSERT_EQ(spans->size(), own.size());
  ASSERT_FALSE(own.empty());
  EXPECT_FLOAT_EQ((*spans)[0].x0, own[0].x0 + b.x);
  EXPECT_FLOAT_EQ((*spans)[0].x1, own[0].x1 + b.x);
  EXPECT_FLOAT_EQ((*spans)[0].baseline, own[0].baseline + b.y);
  EXPECT_FALSE(range_baseline_spans(outline, 5, 0, 0));
}

PageParagraph attachment_paragraph(Ids& ids, onestore::Attachment attachment) {
  PageParagraph p;
  p.id = ids.next();
  p.level = 1;
  p.content = std::move(attachment);
  return p;
}

TEST(ObjectLookup, FreeAndEmbeddedObjects) {
  Ids ids;
  PageParagraph embedded_picture = picture_paragraph(ids, 80.0f, 40.0f, std::nullopt);
  const ExGuid embedded_picture_id = content_id(embedded_picture);
  onestore::Attachment recorded = attachment_object(ids, "talk.wma", std::nullopt, std::nullopt);
  recorded.recording = onestore::Recording{onestore::Guid{}, 1, 1000};
  recorded.recording->id.bytes[0] = 0x42;
  const ExGuid embedded_file_id = recorded.id;
  onestore::Outline outline = body_outline(
      ids, {text_paragraph(ids, "text"), std::move(embedded_picture), attachment_paragraph(ids, recorded)}, 50.0f,
      100.0f);
  onestore::Image free_picture = picture_object(ids, 300, 20, 120, 60);
  onestore::Attachment free_file = attachment_object(ids, "notes.txt", 400.0f, 300.0f);
  free_file.recording = onestore::Recording{onestore::Guid{}, 1, 500};
  free_file.recording->id.bytes[0] = 0x43;
  PageEditor editor = opened(page_of({outline, free_picture, free_file}));
  ASSERT_EQ(editor.outlines.size(), 1u);

  // Free objects.
  EXPECT_EQ(object_box(editor, free_picture.id), (PictureBox{300, 20, 120, 60}));
  const std::optional<PictureBox> file_box = object_box(editor, free_file.id);
  ASSERT_TRUE(file_box);
  EXPECT_EQ(file_box->x, 400.0f);
  EXPECT_EQ(file_box->y, 300.0f);
  EXPECT_EQ(file_box->width, 54.0f);
  const std::optional<PageRect> file_frame = object_frame(editor, free_file.id);
  ASSERT_TRUE(file_frame);
  EXPECT_EQ(*file_frame, (PageRect{400, 300, 454, 300 + file_box->height}));
  EXPECT_FALSE(object_frame(editor, free_picture.id));  // pictures have no frame

  // Embedded objects, moved by the outline's position.
  const std::optional<LocatedElement> located = locate_object_element(editor.outlines, embedded_picture_id);
  ASSERT_TRUE(located);
  EXPECT_EQ(located->outline, outline.id);
  EXPECT_EQ(located->element.position, 1u);
  const ObjectLayout& laid_picture = editor.outlines[0].layout.objects.at(0);
  EXPECT_EQ(object_box(editor, embedded_picture_id),
            (PictureBox{50 + laid_picture.box.left, 100 + laid_picture.box.top, 80, 40}));
  const ObjectLayout& laid_file = editor.outlines[0].layout.objects.at(1);
  const std::optional<PageRect> frame = object_frame(editor, embedded_file_id);
  ASSERT_TRUE(frame);
  EXPECT_FLOAT_EQ(frame->x1 - frame->x0, 54.0f);
  EXPECT_FLOAT_EQ(frame->y0, 100 + laid_file.box.top - 6);
  EXPECT_FLOAT_EQ(frame->y1, 100 + laid_file.bottom);
  EXPECT_LE(frame->x0, 50 + laid_file.box.left);
  EXPECT_GE(frame->x1, 50 + laid_file.box.right);
  EXPECT_FALSE(locate_object_element(std::span(editor.outlines).subspan(1), embedded_picture_id));
  EXPECT_FALSE(object_box(editor, ids.next()));

  // Recordings: the free file first, then files inside outlines.
  EXPECT_EQ(find_recording_attachment(editor, free_file.recording->id)->id, free_file.id);
  EXPECT_EQ(find_recording_attachment(editor, recorded.recording->id)->id, embedded_file_id);
  EXPECT_EQ(find_recording_attachment(editor, onestore::Guid{}), nullptr);
}

TEST(ObjectBounds, ByKind) {
  Ids ids;
  onestore::Image no_size = picture_object(ids, 0, 0, 100, 50);
  no_size.size.reset();
  no_size.layout.max_width.reset();
  onestore::Image natural_zero = no_size;
  natural_zero.size = onestore::Point{0.0f, 0.0f};
  onestore::Image stored_zero = picture_object(ids, 0, 0, 100, 50);
  stored_zero.layout.max_width = 0.0f;
  onestore::Image natural = picture_object(ids, 5, 6, 100, 50);
  natural.layout.max_width.reset();
  const PageEditor editor;
  const struct {
    const char* name;
    CanvasObject object;
    std::optional<PageRect> bounds;
  } cases[] = {
      {"a picture", canvas_object::Picture{picture_object(ids, 10, 20, 100, 50)}, PageRect{10, 20, 110, 70}},
      {"a picture's natural width", canvas_object::Picture{natural}, PageRect{5, 6, 105, 56}},
      {"a picture without any width", canvas_object::Picture{no_size}, std::nullopt},
      {"a picture of natural size 0", canvas_object::Picture{natural_zero}, std::nullopt},
      {"a picture of stored width 0", canvas_object::Picture{stored_zero}, std::nullopt},
      {"a drawing", canvas_object::Drawing{ink_object(ids, {{10, 10}, {30, 40}}, 100.0f, 200.0f)},
       PageRect{109, 209, 131, 241}},
      {"a drawing without points", canvas_object::Drawing{onestore::Ink{}}, std::nullopt},
      {"an outline reference", canvas_object::OutlineRef{ids.next()}, std::nullopt},
      {"the date line without a title block", canvas_object::Date{}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(object_bounds(editor, c.object), c.bounds) << c.name;
  }
}

TEST(PlacedObjectBounds, WhatAPointerCanHit) {
  Ids ids;
  const auto picture = [&](auto change) {
    onestore::Image image = picture_object(ids, 10, 20, 100, 50);
    change(image);
    return CanvasObject{canvas_object::Picture{std::move(image)}};
  };
  const struct {
    const char* name;
    CanvasObject object;
    std::optional<PageRect> rect;
  } cases[] = {
      {"a picture at its place", picture([](onestore::Image&) {}), PageRect{10, 20, 110, 70}},
      {"without a position at the origin", picture([](onestore::Image& i) { i.layout.x.reset(); i.layout.y.reset(); }),
       PageRect{0, 0, 100, 50}},
      {"the stored size before the natural one",
       picture([](onestore::Image& i) { i.size = onestore::Point{7.0f, 8.0f}; }), PageRect{10, 20, 110, 70}},
      {"each missing side from the natural size",
       picture([](onestore::Image& i) { i.layout.max_height.reset(); i.size = onestore::Point{7.0f, 8.0f}; }),
       PageRect{10, 20, 110, 28}},
      {"a stored width alone without a natural size",
       picture([](onestore::Image& i) { i.size.reset(); i.layout.max_height.reset(); }), std::nullopt},
      {"both stored sides without a natural size", picture([](onestore::Image& i) { i.size.reset(); }),
       PageRect{10, 20, 110, 70}},
      {"a natural size of 0 by 10",
       picture([](onestore::Image& i) {
         i.layout.max_width.reset(); i.layout.max_height.reset(); i.size = onestore::Point{0.0f, 10.0f};
       }),
       std::nullopt},
      {"a negative height", picture([](onestore::Image& i) { i.layout.max_height = -1.0f; }), std::nullopt},
      {"a NaN width", picture([](onestore::Image& i) { i.layout.max_width = kNaN; }), std::nullopt},
      {"an infinite height", picture([](onestore::Image& i) { i.layout.max_height = std::numeric_limits<float>::infinity(); }), std::nullopt},
      {"a background picture", picture([](onestore::Image& i) { i.background = true; }), std::nullopt},
      {"a drawing", canvas_object::Drawing{ink_object(ids, {{10, 10}}, 0.0f, 0.0f)}, std::nullopt},
      {"an attached file", canvas_object::File{attachment_object(ids, "a.txt", 0.0f, 0.0f), {}}, std::nullopt},
      {"an outline reference", canvas_object::OutlineRef{ids.next()}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<PlacedBounds> placed = placed_object_bounds(c.object);
    ASSERT_EQ(placed.has_value(), c.rect.has_value());
    if (!placed) continue;
    EXPECT_EQ(placed->rect, *c.rect);
    EXPECT_EQ(placed->object, &c.object);
    EXPECT_EQ(placed->identity, std::get<canvas_object::Picture>(c.object).image.id);
  }
}

TEST(ObjectBounds, ReadOnlyTextsHangUnderTheirAnchor) {
  Ids ids;
  onestore::Title title = title_object(ids, "Title");
  onestore::Outline note = text_outline(ids, {"note"}, 0, 4.0f, 200.0f);
  note.layout.x.reset();
  title.outlines.push_back(note);
  PageEditor editor = opened(page_of({title}));
  ASSERT_EQ(editor.outlines.size(), 1u);
  const float bottom = outline_bounds(editor.outlines[0]).y1;
  ASSERT_EQ(editor.objects.size(), 3u);
  const auto& shown = std::get<canvas_object::ReadOnlyOutline>(editor.objects[2]);
  const std::optional<PageRect> bounds = object_bounds(editor, editor.objects[2]);
  ASSERT_TRUE(bounds);
  EXPECT_FLOAT_EQ(bounds->y0, bottom + *shown.y);
  EXPECT_FLOAT_EQ(bounds->y1 - bounds->y0, shown.height);
  const std::optional<PageRect> date = object_bounds(editor, editor.objects[1]);
  ASSERT_TRUE(date);
  EXPECT_GE(date->y0, bottom);
  // Once the text it hangs under has left the page it has no place.
  editor.outlines.clear();
  editor.active = active_outline_kind::New{0, std::make_unique<EditableOutline>()};
  EXPECT_FALSE(object_bounds(editor, editor.objects[2]));
  EXPECT_FALSE(object_bounds(editor, editor.objects[1]));
}

TEST(NewPicture, ShownAtItsNaturalSize) {
  const onestore::SharedBytes bytes(std::vector<std::uint8_t>{1, 2, 3});
  auto a = new_picture(bytes, 120.0f, 80.0f);
  auto b = new_picture(bytes, 120.0f, 80.0f);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->id, b->id);
  onestore::Image expected;
  expected.id = a->id;
  expected.bytes = bytes;
  expected.size = onestore::Point{120.0f, 80.0f};
  expected.layout.max_width = 120.0f;
  expected.layout.max_height = 80.0f;
  EXPECT_EQ(*a, expected);
  EXPECT_TRUE(a->bytes->shares(bytes));
}

TEST(EditorReadOuts, TypingPositionAndProvisionalTarget) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"typed text"});
  EXPECT_FALSE(provisional_edit_target(editor));
  EXPECT_FALSE(last_typing_position(editor));
  const ExGuid outline = editor.outlines[0].identity;
  editor.outlines[0].selection = OutlineSelection{0, 5, 0, 5, 0, 0};
  editor.typing_run = TypingRun{outline, 0, 5, 0};
  EXPECT_EQ(last_typing_position(editor), (TypingPosition{outline, 0, 5}));

  editor.outlines[0].selection = OutlineSelection{0, 4, 0, 5, 0, 0};
  EXPECT_FALSE(last_typing_position(editor)) << "a selection";
  editor.outlines[0].selection = OutlineSelection{0, 6, 0, 6, 0, 0};
  EXPECT_FALSE(last_typing_position(editor)) << "the caret moved";
  editor.outlines[0].selection = OutlineSelection{0, 5, 0, 5, 0, 0};
  editor.undo.push_back(JournalEntry{journal::ObjectPosition{}});
  EXPECT_FALSE(last_typing_position(editor)) << "another journal entry";
  editor.typing_run->journal_length = 1;
  EXPECT_TRUE(last_typing_position(editor));
  editor.typing_run->outline = ids.next();
  EXPECT_FALSE(last_typing_position(editor)) << "another outline";

  editor.provisional = ProvisionalEdit{InverseEdit{}, TextPosition{0, 2}, TextPosition{0, 4}};
  const std::optional<ProvisionalTarget> target = provisional_edit_target(editor);
  ASSERT_TRUE(target);
  EXPECT_EQ(target->start, (TextPosition{0, 2}));
  EXPECT_EQ(target->end, (TextPosition{0, 4}));
}

}  // namespace geometry_test
}  // namespace
