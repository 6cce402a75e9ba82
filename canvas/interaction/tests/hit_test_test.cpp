// Hit testing over a page of every kind and the pointer cursor at each zone: every kind found where it
// lies, with the cursor named for it; the tolerances of the width handle and the band below an outline;
// the handles of a focused picture; the cursor during gestures and with other tools.
#include "canvas/interaction/hit_test.hpp"

#include <gtest/gtest.h>

#include <string>

#include "canvas/editor/geometry.hpp"
#include "canvas/interaction/tests/pointer_fixture.hpp"
#include "canvas/outline/drawing.hpp"

namespace {
namespace hit_test_test {

using namespace canvas;
using namespace canvas::testing;

struct Zones {
  draw::Point date, width_handle, beside_handle, column_border, text, grab_bar, placeholder, check_box, inline_picture,
      inline_file, picture, file, picture_check_box, below_text, too_far_below, empty;
};

// Where each zone of the pointer page lies, from the laid-out page.
Zones zones_of(const PointerPage& s, const PageCanvas& canvas) {
  Zones z;
  const PageEditor& editor = canvas.editor;
  const float px = canvas.scale / canvas.zoom;
  const std::vector<DateLine> lines = page_date_lines(editor.objects, editor);
  EXPECT_FALSE(lines.empty());
  if (!lines.empty()) z.date = {(lines[0].rect.x0 + lines[0].rect.x1) / 2, (lines[0].rect.y0 + lines[0].rect.y1) / 2};
  const EditableOutline& body = outline_named(canvas, s.body);
  const float ox = body.x.value_or(0), oy = body.y.value_or(0);
  const PageRect b = outline_bounds(body);
  const float middle = (b.y0 + b.y1) / 2;
  z.width_handle = {b.x1 + 5 * px + 5.5f * px, middle};  // near the handle's outer edge, 6 px past the frame
  z.beside_handle = {b.x1 + 5 * px + 7 * px, middle};  // 7 px past it
  z.grab_bar = {(b.x0 + b.x1) / 2, b.y0 - 5 * px - 3};
  const ParagraphLayout& first = body.layout.paragraphs.at(0);
  z.text = {ox + first.x + 10, oy + first.y + 5};
  const ParagraphLayout& tagged = body.layout.paragraphs.at(1);
  EXPECT_EQ(tagged.tags.size(), 1u);
  if (!tagged.tags.empty()) {
    const TagIcon& tag = tagged.tags[0];
    const float k = tag_column_width(body.layout);
    z.check_box = {ox - k + tag.x + tag.size / 2, oy + tagged.y + tag.y + tag.size / 2};
  }
  EXPECT_EQ(body.layout.tables.size(), 1u);
  if (!body.layout.tables.empty()) {
    const CellBox& cell = body.layout.tables[0].cells.at(0);
    z.column_border = {ox + cell.right + 1, oy + (cell.top + cell.bottom) / 2};
  }
  for (const ObjectLayout& object : body.layout.objects) {
    const draw::Point centre{ox + (object.box.left + object.box.right) / 2, oy + (object.box.top + object.box.bottom) / 2};
    if (std::holds_alternative<object_kind::Image>(object.kind)) z.inline_picture = centre;
    if (std::holds_alternative<object_kind::Attachment>(object.kind)) z.inline_file = centre;
  }
  z.below_text = {ox + 10, oy + body.layout.height + 20};
  z.too_far_below = {ox + 10, oy + body.layout.height + 30};
  for (const CanvasObject& object : editor.objects) {
    if (const auto* placeholder = std::get_if<canvas_object::Placeholder>(&object)) {
      const PlaceholderBounds p = placeholder_bounds(placeholder->box);
      z.placeholder = {(p.x0 + p.x1) / 2, (p.y0 + p.y1) / 2};
    }
  }
  const std::optional<PictureBox> picture = object_box(editor, s.picture);
  EXPECT_TRUE(picture);
  if (picture) z.picture = {picture->x + picture->width / 2, picture->y + picture->height / 2};
  const std::optional<PictureBox> file = object_box(editor, s.file);
  EXPECT_TRUE(file);
  if (file) z.file = {file->x + 10, file->y + 10};
  const std::vector<ObjectTagIcon> icons = object_tag_icons(editor.definitions, editor.objects, {0, 0}, std::nullopt);
  EXPECT_EQ(icons.size(), 1u);
  if (!icons.empty()) z.picture_check_box = {icons[0].icon.x + icons[0].icon.size / 2, icons[0].icon.y + icons[0].icon.size / 2};
  z.empty = {300, 760};
  return z;
}

constexpr int kNothing = -1;

TEST(HitTest, EveryKindAtItsZoneWithItsCursor) {
  PointerPage s = pointer_page();
  auto canvas = canvas_of(s.page, {1000, 1000});
  ASSERT_TRUE(canvas);
  const Zones z = zones_of(s, *canvas);
  const struct {
    const char* zone;
    draw::Point at;
    int kind;
    PointerCursor cursor;
  } cases[] = {
      {"date line", z.date, 0, PointerCursor::Pointer},
      {"width handle", z.width_handle, 1, PointerCursor::EwResize},
      {"beside the width handle", z.beside_handle, kNothing, PointerCursor::Text},
      {"column border", z.column_border, 2, PointerCursor::ColResize},
      {"text", z.text, 3, PointerCursor::Text},
      {"20 points below the text", z.below_text, 3, PointerCursor::Text},
      {"30 points below the text", z.too_far_below, kNothing, PointerCursor::Text},
      {"grab bar", z.grab_bar, 4, PointerCursor::Move},
      {"placeholder", z.placeholder, 5, PointerCursor::Default},
      {"check box", z.check_box, 6, PointerCursor::Default},
      {"inline picture", z.inline_picture, 7, PointerCursor::Move},
      {"free picture", z.picture, 7, PointerCursor::Move},
      {"inline file", z.inline_file, 8, PointerCursor::Default},
      {"free file", z.file, 8, PointerCursor::Default},
      {"picture's check box", z.picture_check_box, 9, PointerCursor::Default},
      {"empty page", z.empty, kNothing, PointerCursor::Text},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.zone << " at " << c.at.x << ", " << c.at.y);
    const std::optional<PageHit> hit = hit_test_at(*canvas, c.at);
    EXPECT_EQ(hit ? static_cast<int>(hit->index()) : kNothing, c.kind);
    (void)pointer_moved(*canvas, window_of(*canvas, c.at));
    EXPECT_EQ(cursor_name(pointer_cursor(*canvas)), cursor_name(c.cursor));
  }
  // The handle reaches 6 px past the frame, exactly.
  const PageRect body = outline_bounds(outline_named(*canvas, s.body));
  const float px = canvas->scale / canvas->zoom;
  const auto edge = hit_test_at(*canvas, {body.x1 + 5 * px + 6 * px, z.width_handle.y});
  ASSERT_TRUE(edge);
  EXPECT_TRUE(std::holds_alternative<page_hit::WidthHandle>(*edge));
  // What the zones carry.
  const auto width = hit_test_at(*canvas, z.width_handle);
  ASSERT_TRUE(width);
  const PageRect b = outline_bounds(outline_named(*canvas, s.body));
  EXPECT_FLOAT_EQ(std::get<page_hit::WidthHandle>(*width).grab, z.width_handle.x - b.x1);
  const auto box = hit_test_at(*canvas, z.check_box);
  ASSERT_TRUE(box);
  EXPECT_EQ(std::get<page_hit::CheckBox>(*box).box.owner,
            outline_named(*canvas, s.body).document.paragraphs.at(1).id);
  const auto text = hit_test_at(*canvas, z.text);
  ASSERT_TRUE(text);
  EXPECT_EQ(std::get<page_hit::Text>(*text).outline, s.body);
  EXPECT_EQ(std::get<page_hit::Text>(*text).point, (draw::Point{z.text.x - b.x0, z.text.y - b.y0}));
  const auto picture = hit_test_at(*canvas, z.picture);
  ASSERT_TRUE(picture);
  EXPECT_EQ(std::get<page_hit::Picture>(*picture).object, s.picture);
  EXPECT_FALSE(std::get<page_hit::Picture>(*picture).handle);
}

TEST(HitTest, TheCursorNamesAreTheCssCursors) {
  const char* names[] = {"default",     "text",        "pointer",    "move",       "ew-resize", "ns-resize",
                         "nwse-resize", "nesw-resize", "row-resize", "col-resize", "crosshair"};
  for (std::uint8_t i = 0; i < 11; ++i) EXPECT_EQ(cursor_name(static_cast<PointerCursor>(i)), names[i]);
}

TEST(HitTest, TheHandlesOfAFocusedPictureComeFirstWithTheirCursors) {
  PointerPage s = pointer_page();
  auto canvas = canvas_of(s.page, {1000, 1000});
  ASSERT_TRUE(canvas);
  const std::optional<PictureBox> box = object_box(canvas->editor, s.picture);
  ASSERT_TRUE(box);
  const float px = canvas->scale / canvas->zoom;
  const float x0 = box->x, y0 = box->y, x1 = box->x + box->width, y1 = box->y + box->height;
  const float mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
  // Unfocused, the corner just outside the picture is nothing of it.
  EXPECT_FALSE(hit_test_at(*canvas, {x1 + 5 * px, y1 + 5 * px}));
  set_focus(*canvas, object_focus::Picture{s.picture});
  const struct {
    draw::Point at;
    std::optional<PictureHandle> handle;
    PointerCursor cursor;
  } cases[] = {
      {{x0 - 5 * px, y0 - 5 * px}, PictureHandle{-1, -1}, PointerCursor::NwseResize},
      {{mx, y0 - 5 * px}, PictureHandle{0, -1}, PointerCursor::NsResize},
      {{x1 + 5 * px, y0 - 5 * px}, PictureHandle{1, -1}, PointerCursor::NeswResize},
      {{x0 - 5 * px, my}, PictureHandle{-1, 0}, PointerCursor::EwResize},
      {{x1 + 5 * px, my}, PictureHandle{1, 0}, PointerCursor::EwResize},
      {{x0 - 5 * px, y1 + 5 * px}, PictureHandle{-1, 1}, PointerCursor::NeswResize},
      {{mx, y1 + 5 * px}, PictureHandle{0, 1}, PointerCursor::NsResize},
      // A corner's reach: 5 px from its centre on each axis, outside the picture.
      {{x1 + 5 * px + 5 * px, y1 + 5 * px + 5 * px}, PictureHandle{1, 1}, PointerCursor::NwseResize},
      {{x1 + 5 * px + 7 * px, y1 + 5 * px}, std::nullopt, PointerCursor::Text},
      {{mx, my}, std::nullopt, PointerCursor::Move},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.at.x << ", " << c.at.y);
    const std::optional<PageHit> hit = hit_test_at(*canvas, c.at);
    if (c.handle || c.cursor == PointerCursor::Move) {
      ASSERT_TRUE(hit);
      ASSERT_TRUE(std::holds_alternative<page_hit::Picture>(*hit));
      EXPECT_EQ(std::get<page_hit::Picture>(*hit).handle, c.handle);
    } else {
      EXPECT_FALSE(hit);
    }
    (void)pointer_moved(*canvas, window_of(*canvas, c.at));
    EXPECT_EQ(cursor_name(pointer_cursor(*canvas)), cursor_name(c.cursor));
  }
}

TEST(HitTest, OverlappingOutlinesTheLaterWins) {
  Ids ids;
  onestore::Outline under = text_outline(ids, {"Underneath"}, 36.0f, 100.0f, 300.0f);
  onestore::Outline over = text_outline(ids, {"On top"}, 60.0f, 100.0f, 300.0f);
  const ExGuid top = over.id;
  auto canvas = canvas_of(page_of({std::move(under), std::move(over)}));
  ASSERT_TRUE(canvas);
  const auto hit = hit_test_at(*canvas, {100, 105});
  ASSERT_TRUE(hit);
  ASSERT_TRUE(std::holds_alternative<page_hit::Text>(*hit));
  EXPECT_EQ(std::get<page_hit::Text>(*hit).outline, top);
}

TEST(HitTest, TheCursorFollowsTheGestureAndTheTool) {
  PointerPage s = pointer_page();
  auto canvas = canvas_of(s.page, {1000, 1000});
  ASSERT_TRUE(canvas);
  const Zones z = zones_of(s, *canvas);
  (void)pointer_moved(*canvas, window_of(*canvas, z.text));
  const struct {
    const char* what;
    PointerMode (*mode)();
    PointerCursor cursor;
  } modes[] = {
      {"resizing an outline", [] { return PointerMode{pointer_mode::ResizingOutline{}}; }, PointerCursor::EwResize},
      {"resizing a column", [] { return PointerMode{pointer_mode::ResizingColumn{}}; }, PointerCursor::ColResize},
      {"moving an outline", [] { return PointerMode{pointer_mode::MovingOutline{}}; }, PointerCursor::Move},
      {"moving an object", [] { return PointerMode{pointer_mode::MovingObject{}}; }, PointerCursor::Move},
      {"a corner handle",
       [] {
         pointer_mode::MovingObject corner;
         corner.handle_x = 1;
         corner.handle_y = -1;
         return PointerMode{corner};
       },
       PointerCursor::NeswResize},
      {"selecting", [] { return PointerMode{pointer_mode::Selecting{}}; }, PointerCursor::Text},
      {"horizontal space", [] { return PointerMode{pointer_mode::InsertingSpace{0, 0}}; }, PointerCursor::ColResize},
      {"vertical space", [] { return PointerMode{pointer_mode::InsertingSpace{0, 1}}; }, PointerCursor::RowResize},
  };
  for (const auto& m : modes) {
    SCOPED_TRACE(m.what);
    canvas->pointer_mode = m.mode();
    EXPECT_EQ(cursor_name(pointer_cursor(*canvas)), cursor_name(m.cursor));
  }
  canvas->pointer_mode = pointer_mode::Idle{};
  // The space tool armed: the axis by the pointer's distance from the viewport's edges.
  ASSERT_EQ(begin_insert_space(*canvas).flags(), kRedraw);
  (void)pointer_moved(*canvas, {47, 300});
  EXPECT_EQ(pointer_cursor(*canvas), PointerCursor::ColResize);
  (void)pointer_moved(*canvas, {500, 300});
  EXPECT_EQ(pointer_cursor(*canvas), PointerCursor::RowResize);
  (void)pointer_moved(*canvas, {953, 300});
  EXPECT_EQ(pointer_cursor(*canvas), PointerCursor::ColResize);
  canvas->space_armed = false;
  ASSERT_EQ(set_tool(*canvas, canvas_tool::Eraser{}).flags(), kRedraw);
  EXPECT_EQ(pointer_cursor(*canvas), PointerCursor::Crosshair);
}

}  // namespace hit_test_test
}  // namespace
