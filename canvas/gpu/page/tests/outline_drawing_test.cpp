// The outline drawing's primitives: which outlines get a frame and a body highlight, the frame's
// rectangles and pieces, search hits on light and dark pages, the caret by phase, the squiggles (not
// under the word being typed, on whole device pixels at every scale), outlines moved together, and the
// paragraph drawing's clip, tag column and faded tags.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "canvas/document/tests/fixture.hpp"
#include "canvas/editor/caret.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/pointer.hpp"
#include "canvas/editor/tests/editor_fixture.hpp"
#include "canvas/editor/typing.hpp"
#include "canvas/gpu/page/outline_drawing.hpp"
#include "canvas/gpu/page/paragraph_drawing.hpp"
#include "canvas/gpu/page/tests/page_drawing_fixture.hpp"
#include "canvas/outline/tests/outline_fixture.hpp"

namespace {
namespace outline_drawing_test {

using namespace canvas;
using namespace canvas::testing;
using draw::primitive::Box;
using draw::primitive::BoxStyle;
using draw::primitive::Rect;

const PageColors kLight{{1, 1, 1, 1}, {0, 0, 0, 1}, {0.05f, 0.35f, 0.9f, 1}, {0.7f, 0.8f, 1, 1}};
const PageColors kDark{{0.012f, 0.013f, 0.016f, 1}, {0.8f, 0.8f, 0.8f, 1}, {0.3f, 0.6f, 1, 1}, {0.1f, 0.2f, 0.4f, 1}};

bool same_rgb(draw::LinearRgba a, draw::LinearRgba b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

std::size_t boxes_in(const std::vector<draw::RenderPrimitive>& out, BoxStyle style, draw::LinearRgba colour) {
  std::size_t n = 0;
  for (const Box& b : all_of<Box>(out)) n += b.style == style && same_rgb(b.colour, colour);
  return n;
}

std::size_t rects_in(const std::vector<draw::RenderPrimitive>& out, draw::LinearRgba colour) {
  std::size_t n = 0;
  for (const Rect& r : all_of<Rect>(out)) n += same_rgb(r.colour, colour);
  return n;
}

// A title and two body outlines; the first body outline is active with its caret at its start.
struct TestPage {
  Ids ids;
  PageEditor editor;
  ExGuid title, first, second;

  TestPage() {
    editor = opened(text_page(ids, {{"Helo wrld, a paragraph", "Its second paragraph"}, {"Another outline"}}));
    for (const EditableOutline& outline : editor.outlines) {
      if (outline.title) {
        title = outline.identity;
      } else if (first == ExGuid{}) {
        first = outline.identity;
      } else {
        second = outline.identity;
      }
    }
    EXPECT_TRUE(focus_outline(editor, first));
    EXPECT_TRUE(set_selection(editor, OutlineSelection{}));
  }

  const EditableOutline& outline(const ExGuid& id) const {
    for (const EditableOutline& o : editor.outlines) {
      if (o.identity == id) return o;
    }
    return active_outline(editor);
  }

  OutlineDrawingContext context(const PageColors& colors = kLight, float scale = 1) const {
    OutlineDrawingContext c;
    c.editor = &editor;
    c.active = active_outline(editor).identity;
    c.whole_selection = whole_selection_mode(editor);
    c.colors = colors;
    c.zoom = scale * 96.0f / 72.0f;
    c.px = scale / c.zoom;
    return c;
  }
};

std::vector<draw::RenderPrimitive> drawn(const OutlineDrawingContext& context, const ExGuid& outline) {
  std::vector<draw::RenderPrimitive> out;
  auto result = draw_outline(context, outline, {0, 0}, out);
  EXPECT_TRUE(result) << (result ? "" : debug_text(result.error()));
  return out;
}

// ---- Frames ----

TEST(OutlineFrameDecision, ByPreviewSelectionAndFocus) {
  TestPage page;
  const draw::LinearRgba bar = draw::srgb8_to_linear(237, 235, 232);
  const draw::LinearRgba body = draw::srgb8_to_linear(240, 240, 240);
  const draw::LinearRgba dashes = draw::srgb8_to_linear(127, 127, 127);
  const EditableOutline copy = page.outline(page.second);
  const struct {
    const char* name;
    ExGuid outline;
    OutlinePreview preview;
    std::optional<WholeSelectionMode> whole;
    bool text_focus;
    bool frame, highlight, dashed;
  } cases[] = {
      {"active with the text focus", page.first, {}, std::nullopt, true, true, false, false},
      {"active, a picture focused", page.first, {}, std::nullopt, false, false, false, false},
      {"active, selected whole", page.first, {}, WholeSelectionMode::Outline, true, true, true, false},
      {"another outline", page.second, {}, std::nullopt, true, false, false, false},
      {"another, the active one selected whole", page.second, {}, WholeSelectionMode::Outline, true, false, false,
       false},
      {"another, every outline selected", page.second, {}, WholeSelectionMode::Page, true, true, true, false},
      {"hovered", page.second, outline_preview::Hover{page.second}, std::nullopt, true, true, false, false},
      {"another hovered", page.second, outline_preview::Hover{page.first}, std::nullopt, true, false, false, false},
      {"dragged", page.second, outline_preview::OutlineMove{page.second, {4, 4}}, std::nullopt, true, true, false,
       false},
      {"resized", page.second, outline_preview::OutlineResize{&copy}, std::nullopt, true, true, false, false},
      {"the title", page.title, {}, std::nullopt, true, false, false, true},
      {"the title, every outline selected", page.title, {}, WholeSelectionMode::Page, true, false, false, true},
  };
  for (const auto& c : cases) {
    OutlineDrawingContext context = page.context();
    context.preview = c.preview;
    context.whole_selection = c.whole;
    context.text_focus = c.text_focus;
    const auto out = drawn(context, c.outline);
    EXPECT_EQ(boxes_in(out, BoxStyle::Fill, bar), c.frame ? 1u : 0u) << c.name;
    EXPECT_EQ(boxes_in(out, BoxStyle::Fill, body), c.highlight ? 1u : 0u) << c.name;
    EXPECT_EQ(boxes_in(out, BoxStyle::DashedOutline, dashes), c.dashed ? 1u : 0u) << c.name;
  }
  // An identity no editable outline has draws nothing.
  EXPECT_TRUE(drawn(page.context(), page.ids.next()).empty());
}

TEST(OutlineFrameDecision, PiecesOfAnOrdinaryFrame) {
  TestPage page;
  const OutlineDrawingContext context = page.context(kLight, 2);
  const float px = context.px;
  const OutlineFrame f = outline_frame_rect(page.outline(page.first), px);
  const auto out = drawn(context, page.first);
  const auto boxes = all_of<Box>(out);
  ASSERT_EQ(boxes.size(), 6u);
  const float r = 3 * px;
  const auto expect_box = [&](const Box& b, BoxStyle style, draw::Rectangle rect, float radius, const char* what) {
    EXPECT_EQ(b.style, style) << what;
    EXPECT_EQ(b.rect, rect) << what;
    EXPECT_EQ(b.rx, radius) << what;
    EXPECT_EQ(b.ry, radius) << what;
  };
  expect_box(boxes[0], BoxStyle::Fill, {f.x0, f.y0, f.x1, f.yb}, r, "grab bar");
  expect_box(boxes[1], BoxStyle::Fill, {f.x1 - 9 * px, f.y0, f.x1, f.yb}, r, "width handle");
  expect_box(boxes[2], BoxStyle::Outline, {f.x0, f.y0, f.x1, f.y1}, r, "border");
  EXPECT_EQ(boxes[2].width, px);
  const float cy = (f.y0 + f.yb) / 2, cx = (f.x0 + f.x1) / 2;
  for (int i = 0; i < 3; ++i) {
    const float x = cx + static_cast<float>(i - 1) * 3 * px;
    expect_box(boxes[3 + i], BoxStyle::Fill, {x - px / 2, cy - px / 2, x + px / 2, cy + px / 2}, px / 2, "grip dot");
  }
  const auto rects = all_of<Rect>(out);
  ASSERT_GE(rects.size(), 6u);
  const float arrows[][2] = {{8, 0.5f}, {2, 0.5f}, {7, 1.5f}, {3, 1.5f}, {6, 2.5f}, {4, 2.5f}};
  for (int i = 0; i < 6; ++i) {
    const float x = f.x1 - arrows[i][0] * px;
    EXPECT_EQ(rects[i].rect, (draw::Rectangle{x, cy - arrows[i][1] * px, x + px, cy + arrows[i][1] * px})) << i;
    EXPECT_EQ(rects[i].colour, draw::srgb8_to_linear(180, 165, 180)) << i;
  }
  // On a dark page the frame's greys are dark tones of the page.
  const auto dark = drawn(page.context(kDark, 2), page.first);
  const Box bar = all_of<Box>(dark).front();
  EXPECT_LT(bar.colour.r + bar.colour.g + bar.colour.b, 0.5f);
  EXPECT_EQ(bar.colour, theme_tint(draw::srgb8_to_linear(237, 235, 232), theme_pair(kDark)));
}

TEST(OutlineFrameRect, TitleAndOrdinaryOutline) {
  TestPage page;
  const float px = 0.75f;
  const EditableOutline& body = page.outline(page.first);
  const PageRect b = outline_bounds(body);
  EXPECT_EQ(outline_frame_rect(body, px),
            (OutlineFrame{b.x0 - 7.5f - 5 * px, b.y0 - 5 * px - 6.75f, b.x1 + 5 * px, b.y1 + 5 * px + 6.75f,
                          b.y0 - 5 * px}));

  const EditableOutline& title = page.outline(page.title);
  const PageRect t = outline_bounds(title);
  const ParagraphLayout& text = title.layout.paragraphs.front();
  const OutlineFrame f = outline_frame_rect(title, px);
  EXPECT_EQ(f, (OutlineFrame{t.x0 - 8.25f, t.y0 - 3.75f, t.x1 + 2.25f,
                             t.y0 + text.y + last_line_bottom(text.text_layout) + 3.75f, t.y0 - 3.75f}));
  // The box ends below the title text and leaves the date line out (the date block starts 3.6 points
  // below the title, the box 3.75 points below its text).
  PageView view;
  const std::vector<DateLine> dates = page_date_lines(view, page.editor);
  ASSERT_FALSE(dates.empty());
  EXPECT_LT(f.y1, (dates.front().rect.y0 + dates.front().rect.y1) / 2);
}

// Markers reach 7.5 points further left than their x; a tag by the offset given, K already taken off.
TEST(OutlineFrameRect, MarkerReachAndTagColumn) {
  OutlineLayout layout;
  layout.paragraphs.resize(3);
  EXPECT_EQ(marker_reach(layout, 0, 8.25f), 0.0f);
  EXPECT_EQ(tag_column_width(layout), 0.0f);
  ListMarker marker;
  marker.x = -20;
  layout.paragraphs[0].markers.push_back(marker);
  EXPECT_EQ(marker_reach(layout, 0, 8.25f), -12.5f);
  TagIcon tag;
  tag.size = 12;
  tag.x = -30;
  layout.paragraphs[1].tags = {tag, tag, tag};
  EXPECT_EQ(tag_column_width(layout), 24.0f);
  EXPECT_EQ(marker_reach(layout, 0, 8.25f - 24), -45.75f);
  ObjectLayout object;
  object.tags = ObjectTags{};
  tag.x = -60;
  object.tags->icons = {tag};
  layout.objects.push_back(object);
  EXPECT_EQ(marker_reach(layout, -7.5f, -5), -65.0f);
  EXPECT_EQ(tag_column_width(layout, 30), 30.0f);
}

// The gesture's copy at its new width is drawn in the outline's place, without the editor's caret.
TEST(OutlineFrameDecision, AResizedOutlineDrawsItsCopy) {
  TestPage page;
  auto copy = relayout_outline_width(page.editor, editor_context(), 120);
  ASSERT_TRUE(copy) << debug_text(copy.error());
  OutlineDrawingContext context = page.context();
  context.caret_phase = 1;
  const float stored_right = outline_frame_rect(page.outline(page.first), context.px).x1;
  const float copy_right = outline_frame_rect(*copy, context.px).x1;
  ASSERT_NE(stored_right, copy_right);
  context.preview = outline_preview::OutlineResize{&*copy};
  const auto out = drawn(context, page.first);
  const auto boxes = all_of<Box>(out);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.front().rect.x1, copy_right);
  for (const Box& b : boxes) EXPECT_FALSE(same_rgb(b.colour, kLight.accent)) << "no caret while resizing";
}

// Pictures inside an outline are drawn from the picture view, a moved one at its preview rectangle
// (moved with the drawing's origin like everything else).
TEST(OutlineFrameDecision, InlinePicturesAtTheirMovePreview) {
  Ids ids;
  std::vector<PageParagraph> paragraphs;
  paragraphs.push_back(text_paragraph(ids, "Above the pictures"));
  paragraphs.push_back(picture_paragraph(ids, 60, 40, std::nullopt));
  paragraphs.push_back(picture_paragraph(ids, 60, 40, std::nullopt));
  PageEditor editor = opened(page_of({body_outline(ids, std::move(paragraphs), 50, 60, 300)}));
  const EditableOutline& outline = editor.outlines.front();
  ASSERT_EQ(outline.layout.objects.size(), 2u);
  const PagePictures cache = decoded_pictures(editor);
  PageView view;
  view.pictures = &cache;
  OutlineDrawingContext context;
  context.editor = &editor;
  context.active = outline.identity;
  context.colors = kLight;
  context.pictures = &view;
  const ExGuid moved = outline.layout.objects[1].id;
  context.object_move = DragPreview{moved, {200, 300, 260, 340}};
  std::vector<draw::RenderPrimitive> out;
  ASSERT_TRUE(draw_outline(context, outline.identity, {5, 7}, out));
  const auto pictures = all_of<draw::primitive::Picture>(out);
  ASSERT_EQ(pictures.size(), 2u);
  const canvas::Box& still = outline.layout.objects[0].box;
  EXPECT_EQ(pictures[0].rect, (draw::Rectangle{still.left + 55, still.top + 67, still.right + 55, still.bottom + 67}));
  EXPECT_EQ(pictures[1].rect, (draw::Rectangle{205, 307, 265, 347}));
  // Without a picture view the outline's pictures are left to the page's own drawing.
  context.pictures = nullptr;
  out.clear();
  ASSERT_TRUE(draw_outline(context, outline.identity, {5, 7}, out));
  EXPECT_TRUE(all_of<draw::primitive::Picture>(out).empty());
}

// ---- Contents ----

TEST(OutlineContents, SearchHitsOnLightAndDarkPages) {
  TestPage page;
  const OutlineTextRange hits[] = {{page.first, {{0, 0}, {0, 4}}}, {page.second, {{0, 0}, {0, 7}}}};
  const struct {
    const PageColors* colors;
    draw::LinearRgba hit;
  } cases[] = {{&kLight, draw::srgb8_to_linear(255, 230, 0)}, {&kDark, draw::srgb8_to_linear(122, 98, 0)}};
  for (const auto& c : cases) {
    OutlineDrawingContext context = page.context(*c.colors);
    context.search_hits = hits;
    const auto out = drawn(context, page.first);
    ASSERT_EQ(rects_in(out, c.hit), 1u);
    // The hit's rectangle at the outline's place on the page.
    const EditableOutline& outline = page.outline(page.first);
    const auto expected = selection_rectangles(outline, OutlineSelection{0, 0, 0, 4, 0, 0}).value();
    for (const Rect& r : all_of<Rect>(out)) {
      if (r.colour != c.hit) continue;
      EXPECT_EQ(r.rect, (draw::Rectangle{expected[0].x0 + *outline.x, expected[0].y0 + *outline.y,
                                         expected[0].x1 + *outline.x, expected[0].y1 + *outline.y}));
    }
  }
}

TEST(OutlineContents, CaretByPhase) {
  TestPage page;
  ASSERT_TRUE(set_selection(page.editor, OutlineSelection{0, 3, 0, 3, 0, 0}));
  const struct {
    const char* name;
    float phase;
    bool range;
    std::optional<float> alpha;  // none: no caret
  } cases[] = {
      {"phase 0", 0, false, std::nullopt},
      {"small phase", 0.1f, false, draw::blend_keeping_luminance(kLight.accent, kLight.background, 0.1f).a},
      {"phase 1", 1, false, draw::blend_keeping_luminance(kLight.accent, kLight.background, 1).a},
      {"a range", 1, true, std::nullopt},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(set_selection(page.editor, OutlineSelection{0, 3, 0, c.range ? 8u : 3u, 0, 0}));
    OutlineDrawingContext context = page.context();
    context.caret_phase = c.phase;
    const auto out = drawn(context, page.first);
    std::vector<Box> carets;
    for (const Box& b : all_of<Box>(out)) {
      if (same_rgb(b.colour, kLight.accent)) carets.push_back(b);
    }
    ASSERT_EQ(carets.size(), c.alpha ? 1u : 0u) << c.name;
    if (!c.alpha) continue;
    EXPECT_EQ(carets[0].colour.a, *c.alpha) << c.name;
    EXPECT_GT(carets[0].colour.a, 0.0f) << c.name;
    const float px = context.px;
    EXPECT_FLOAT_EQ(carets[0].rect.x1 - carets[0].rect.x0, px) << c.name;
    EXPECT_EQ(carets[0].rx, px / 2) << c.name;
    const PageRect caret = caret_rect(page.editor, 0, 3, false, px).value();
    const EditableOutline& outline = page.outline(page.first);
    EXPECT_EQ(carets[0].rect.y0, caret.y0 + *outline.y) << c.name;
  }
  EXPECT_LT(*cases[1].alpha, 0.5f);
  EXPECT_NEAR(*cases[2].alpha, 1.0f, 1e-4);
}

// Every word of every paragraph is a finding; the squiggles are counted by paragraph.
std::vector<SpellingMark> first_word_misspelt(const FormattedText& text) {
  const std::size_t space = text.text.find_first_of(" ,");
  return {SpellingMark{0, space == std::string::npos ? text.text.size() : space, 0}};
}

// The laid-out paragraphs of the first outline under which red squares lie.
std::size_t squiggled_paragraphs(const TestPage& page, const OutlineDrawingContext& context) {
  const draw::LinearRgba red = draw::srgb8_to_linear(255, 0, 0);
  const EditableOutline& outline = page.outline(page.first);
  std::set<std::size_t> marked;
  for (const Rect& r : all_of<Rect>(drawn(context, page.first))) {
    if (r.colour != red) continue;
    for (std::size_t i = 0; i < outline.layout.paragraphs.size(); ++i) {
      const ParagraphLayout& p = outline.layout.paragraphs[i];
      const float top = *outline.y + p.y, bottom = top + last_line_bottom(p.text_layout);
      if (r.rect.y0 >= top && r.rect.y0 < bottom + 4) marked.insert(i);
    }
  }
  return marked.size();
}

TEST(OutlineContents, TheWordBeingTypedIsNotSquiggled) {
  TestPage page;
  const ParagraphFindings findings = first_word_misspelt;
  ASSERT_TRUE(set_selection(page.editor, OutlineSelection{0, 4, 0, 4, 0, 0}));
  OutlineDrawingContext context = page.context();
  context.spelling = &findings;
  EXPECT_EQ(squiggled_paragraphs(page, context), 2u);
  ASSERT_TRUE(insert_text_at_selection(page.editor, editor_context(), "x"));
  context = page.context();
  context.spelling = &findings;
  EXPECT_EQ(squiggled_paragraphs(page, context), 1u) << "the word being typed";
  // The caret leaves it: marked again.
  ASSERT_TRUE(set_selection(page.editor, OutlineSelection{1, 0, 1, 0, 0, 0}));
  context = page.context();
  context.spelling = &findings;
  EXPECT_EQ(squiggled_paragraphs(page, context), 2u);
  // A finding of kind 2 ends a paragraph's squiggles.
  const ParagraphFindings stop = [](const FormattedText& text) {
    std::vector<SpellingMark> marks = first_word_misspelt(text);
    marks.insert(marks.begin(), SpellingMark{0, 0, 2});
    return marks;
  };
  context.spelling = &stop;
  EXPECT_EQ(squiggled_paragraphs(page, context), 0u);
}

TEST(OutlineContents, EveryOutlineMovesWithAllSelected) {
  TestPage page;
  ASSERT_TRUE(select_page_body(page.editor));
  ASSERT_EQ(whole_selection_mode(page.editor), WholeSelectionMode::Page);
  const draw::LinearRgba body = draw::srgb8_to_linear(240, 240, 240);
  for (const ExGuid& id : {page.title, page.first, page.second}) {
    OutlineDrawingContext still = page.context();
    OutlineDrawingContext moving = still;
    moving.preview = outline_preview::OutlineMove{page.second, {10, 20}};
    const auto before = all_of<draw::primitive::Text>(drawn(still, id));
    const auto moved_out = drawn(moving, id);
    const auto after = all_of<draw::primitive::Text>(moved_out);
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(before.size(), after.size());
    const bool title = id == page.title;
    EXPECT_EQ(after[0].origin.x - before[0].origin.x, title ? 0 : 10);
    EXPECT_EQ(after[0].origin.y - before[0].origin.y, title ? 0 : 20);
    EXPECT_EQ(boxes_in(moved_out, BoxStyle::Fill, body), title ? 0u : 1u);
    // Selected whole: the selection colour lies over the text.
    EXPECT_EQ(rects_in(moved_out, kLight.selection) > 0, !title);
  }
}

TEST(OutlineContents, SquiggleSquaresOnWholeDevicePixels) {
  const RangeBaseline fragment{10.2f, 20.7f, 13.1f};
  for (const float scale : {1.0f, 2.0f, 0.4f}) {
    const float zoom = scale * 96 / 72, px = scale / zoom;
    const draw::Point scroll{3.5f, -7.25f}, at{30, 40};
    const auto squares = squiggle_squares(fragment, at, scroll, zoom, px);
    const float step = scale < 0.5f ? 1 : std::round(scale);
    ASSERT_FALSE(squares.empty()) << scale;
    const float left = std::round(scroll.x + zoom * (fragment.x0 + at.x));
    const float right = std::round(scroll.x + zoom * (fragment.x1 + at.x));
    const float top = step + std::round(scroll.y + zoom * (fragment.baseline + at.y));
    EXPECT_EQ(squares.size(), static_cast<std::size_t>(std::ceil((right - left) / step))) << scale;
    const float zigzag[] = {1, 2, 1, 0};
    for (std::size_t i = 0; i < squares.size(); ++i) {
      const draw::Rectangle& s = squares[i];
      const float x0 = s.x0 * zoom + scroll.x, y0 = s.y0 * zoom + scroll.y;
      const float x1 = s.x1 * zoom + scroll.x, y1 = s.y1 * zoom + scroll.y;
      EXPECT_NEAR(x0, left + step * static_cast<float>(i), 1e-3) << scale << " " << i;
      EXPECT_NEAR(y0, top + step * zigzag[i % 4], 1e-3) << scale << " " << i;
      EXPECT_NEAR(x1 - x0, step, 1e-3) << scale;
      EXPECT_NEAR(y1 - y0, step, 1e-3) << scale;
    }
  }
  // A fragment that is not finite gives nothing rather than a loop without end.
  EXPECT_TRUE(squiggle_squares({0, INFINITY, 0}, {0, 0}, {0, 0}, 1, 1).empty());
}

// ---- The paragraph drawing ----

TEST(ParagraphPrimitives, ClipToTheInnermostCell) {
  Ids ids;
  PageParagraph inner = table_paragraph(ids, {{one(text_paragraph(ids, "inner"))}}, 50);
  std::vector<PageParagraph> outer_cell;
  outer_cell.push_back(text_paragraph(ids, "outer"));
  outer_cell.push_back(std::move(inner));
  std::vector<PageParagraph> paragraphs;
  paragraphs.push_back(text_paragraph(ids, "outside"));
  paragraphs.push_back(table_paragraph(ids, {{std::move(outer_cell), one(text_paragraph(ids, "beside"))}}, 90));
  const OutlineLayout layout = laid_out(outline_of(std::move(paragraphs)));
  ASSERT_EQ(layout.paragraphs.size(), 4u);
  const draw::Point offset{100, 200};
  const ParagraphDrawing drawing{offset, {0, 0, 0, 1}, 0, nullptr, nullptr};
  std::vector<std::optional<draw::Rectangle>> clips;
  for (std::size_t i = 0; i < layout.paragraphs.size(); ++i) {
    std::vector<draw::RenderPrimitive> out;
    paragraph_primitives(layout, i, layout.paragraphs[i], drawing, out);
    const auto texts = all_of<draw::primitive::Text>(out);
    ASSERT_EQ(texts.size(), 1u);
    clips.push_back(texts[0].bounds);
  }
  EXPECT_FALSE(clips[0]) << "outside tables";
  const auto cell_clip = [&](std::uint64_t paragraph) {
    const CellBox* cell = cell_holding(layout, paragraph);
    return draw::Rectangle{cell->left - 2.7f + offset.x, cell->top + offset.y, cell->right + 4.62f + offset.x,
                           cell->bottom + offset.y};
  };
  for (std::uint64_t i = 1; i < 4; ++i) {
    ASSERT_TRUE(clips[i]) << i;
    EXPECT_EQ(*clips[i], cell_clip(i)) << i;
  }
  // The nested paragraph (walked after the outer cell's own) takes the inner cell, narrower than the outer.
  EXPECT_LT(clips[2]->x1 - clips[2]->x0, clips[1]->x1 - clips[1]->x0);
}

TEST(ParagraphPrimitives, TagColumnAndFadedTags) {
  OutlineLayout layout;
  ParagraphLayout tagged;
  tagged.x = 20;
  tagged.y = 30;
  TagIcon tag;
  tag.size = 16;
  tag.x = -18;
  tag.y = 2;
  tagged.tags = {tag, tag, tag};
  tagged.tags[0].x = -50;
  tagged.tags[2].dimmed = 1;
  ParagraphLayout other;
  other.tags = {tag};
  layout.paragraphs = {tagged, other};
  const float k = tag_column_width(layout);
  EXPECT_EQ(k, 32.0f);
  const draw::Point offset{100, 200};
  std::vector<draw::RenderPrimitive> out;
  paragraph_primitives(layout, 0, layout.paragraphs[0], {offset, {0, 0, 0, 1}, k, nullptr}, out);
  const auto icons = all_of<draw::primitive::Icon>(out);
  ASSERT_EQ(icons.size(), 3u);
  EXPECT_EQ(icons[0].position, (draw::Point{offset.x - 32 - 50, offset.y + 30 + 2}));
  EXPECT_EQ(icons[1].position, (draw::Point{offset.x - 32 - 18, offset.y + 30 + 2}));
  EXPECT_EQ(icons[0].colour.a, 1.0f);
  EXPECT_EQ(icons[2].colour.a, 0.45f);
  EXPECT_EQ(icons[0].size, 16.0f);
  // The text comes first, the tags after it.
  EXPECT_TRUE(std::holds_alternative<draw::primitive::Text>(out.front()));
}

TEST(OutlineDecorations, ShadedCellsUnderTheGrid) {
  Ids ids;
  PageParagraph table = table_paragraph(ids, {{one(text_paragraph(ids, "corner")), one(text_paragraph(ids, "plain"))},
                                              {one(text_paragraph(ids, "c")), one(text_paragraph(ids, "d"))}});
  table_in(table).rows[0].cells[0].shading = 0x00D9D9D9u;
  const OutlineLayout layout = laid_out(outline_of(one(std::move(table))));
  ASSERT_EQ(layout.tables.size(), 1u);
  EXPECT_EQ(layout.tables[0].cells[0].shading, 0x00D9D9D9u);
  EXPECT_FALSE(layout.tables[0].cells[1].shading);
  const CellBox& cell = layout.tables[0].cells[0];
  const draw::Point offset{10, 20};
  const draw::Rectangle rect{cell.left + 10, cell.top + 20, cell.right + 10, cell.bottom + 20};
  const float r = 3.6f - 0.375f;
  for (const ThemeColors* theme : {&kPageLight, &kPageDark}) {
    std::vector<draw::RenderPrimitive> out;
    outline_decorations(layout, {offset, theme->ink, 0, nullptr, nullptr}, *theme, -INFINITY, INFINITY, out);
    const draw::LinearRgba colour = adapt_highlight_color(0x00D9D9D9u, theme->page);
    // The top-left cell: rounded at the table's corner, its other three corners squared again.
    ASSERT_GE(out.size(), 5u);
    const auto* fill = std::get_if<Box>(&out[0]);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->style, BoxStyle::Fill);
    EXPECT_EQ(fill->rect, rect);
    EXPECT_EQ(fill->rx, r);
    EXPECT_EQ(fill->colour, colour);
    const draw::Rectangle squares[] = {{rect.x1 - r, rect.y0, rect.x1, rect.y0 + r},
                                       {rect.x0, rect.y1 - r, rect.x0 + r, rect.y1},
                                       {rect.x1 - r, rect.y1 - r, rect.x1, rect.y1}};
    for (int i = 0; i < 3; ++i) {
      const auto* square = std::get_if<Rect>(&out[1 + i]);
      ASSERT_NE(square, nullptr) << i;
      EXPECT_EQ(square->rect, squares[i]) << i;
      EXPECT_EQ(square->colour, colour) << i;
    }
    // The border follows the fill.
    const auto* border = std::get_if<Box>(&out[4]);
    ASSERT_NE(border, nullptr);
    EXPECT_EQ(border->style, BoxStyle::Outline);
  }
  // A table without borders shades its cells square.
  PageParagraph bare = table_paragraph(ids, {{one(text_paragraph(ids, "a"))}});
  table_in(bare).rows[0].cells[0].shading = 0x00D9D9D9u;
  table_in(bare).borders = false;
  const OutlineLayout plain = laid_out(outline_of(one(std::move(bare))));
  std::vector<draw::RenderPrimitive> out;
  outline_decorations(plain, {offset, kPageLight.ink, 0, nullptr, nullptr}, kPageLight, -INFINITY, INFINITY, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<Rect>(out[0]));
}

}  // namespace outline_drawing_test
}  // namespace
