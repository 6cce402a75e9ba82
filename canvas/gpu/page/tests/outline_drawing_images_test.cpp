// Pages drawn headless through the renderer with the outline drawing, at zooms 25 %, 100 % and 400 %
// (the last a window over the first outline), light and dark, compared with testdata/canvas/:
//   outline_typing_*: the title's dashed box and date, the active outline framed (grab bar, width
//     handle) with a squiggle under two misspelt words, pre-edit text underlined and the caret after it;
//     a second outline framed under the pointer, holding a table with two shaded cells;
//   outline_selection_*: a selection across two paragraphs of the active outline, search hits in the
//     second outline.
#include <gtest/gtest.h>

#include <cmath>

#include "canvas/document/tests/fixture.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/tests/editor_fixture.hpp"
#include "canvas/editor/tests/spelling_fixture.hpp"
#include "canvas/editor/typing.hpp"
#include "canvas/gpu/page/outline_drawing.hpp"
#include "canvas/gpu/page/tests/page_drawing_fixture.hpp"
#include "draw/render/tests/view_frame.hpp"

namespace {
namespace outline_drawing_images_test {

using namespace canvas;
using namespace canvas::testing;

constexpr std::size_t kAllowedPixels = 16;

const PageColors kLight{{1, 1, 1, 1}, {0, 0, 0, 1}, {0.05f, 0.35f, 0.9f, 1}, {0.6f, 0.75f, 1, 1}};
const PageColors kDark{{0.012f, 0.013f, 0.016f, 1}, {0.8f, 0.8f, 0.8f, 1}, {0.3f, 0.6f, 1, 1}, {0.08f, 0.16f, 0.35f, 1}};

struct ImagePage {
  Ids ids;
  PageEditor editor;
  ExGuid first, second;
};

ImagePage image_page() {
  ImagePage page;
  std::vector<PageParagraph> shaded_table;
  PageParagraph table = table_paragraph(
      page.ids,
      {{one(text_paragraph(page.ids, "Name")), one(text_paragraph(page.ids, "Value"))},
       {one(text_paragraph(page.ids, "alpha")), one(text_paragraph(page.ids, "a cell of two lines, wrapped"))}},
      80);
  table_in(table).rows[0].cells[0].shading = 0x00D9D9D9u;
  table_in(table).rows[0].cells[1].shading = 0x00C8E6FFu;
  std::vector<PageParagraph> second;
  second.push_back(text_paragraph(page.ids, "The second outline and its table"));
  second.push_back(std::move(table));
  page.editor = opened(page_of({title_object(page.ids, "Drawing outlines"),
                                text_outline(page.ids,
                                             {"Helo wrld, a paragraph with two misspellings", "A second paragraph",
                                              "A third paragraph"},
                                             36, 86.4f, 260),
                                body_outline(page.ids, std::move(second), 330, 86.4f, 220)}));
  for (const EditableOutline& outline : page.editor.outlines) {
    if (outline.title) continue;
    (page.first == ExGuid{} ? page.first : page.second) = outline.identity;
  }
  EXPECT_TRUE(focus_outline(page.editor, page.first));
  return page;
}

// The canvas's state with the caret shown; the zoom and the view are the drawing's.
OutlineDrawingContext context_of(const ImagePage& page, const PageColors& colors) {
  OutlineDrawingContext context;
  context.editor = &page.editor;
  context.active = active_outline(page.editor).identity;
  context.whole_selection = whole_selection_mode(page.editor);
  context.caret_phase = 1;
  context.colors = colors;
  return context;
}

struct Zoom {
  const char* name;
  float zoom;
  bool window;  // a window over the first outline rather than the whole page
};
constexpr Zoom kZooms[] = {{"25", 0.25f * 96 / 72, false}, {"100", 96.0f / 72, false}, {"400", 4 * 96.0f / 72, true}};

void expect_drawing(const std::string& name, const ImagePage& page, OutlineDrawingContext context, const Zoom& zoom) {
  const float z = zoom.zoom;
  draw::TargetSize size{static_cast<std::uint32_t>(std::ceil(600 * z)), static_cast<std::uint32_t>(std::ceil(250 * z))};
  context.scroll = {0, 0};
  if (zoom.window) {
    size = {960, 640};
    context.scroll = {-20 * z, -60 * z};
  }
  context.zoom = z;
  context.px = 1 / z;
  context.visible_top = (0 - context.scroll.y) / z;
  context.visible_bottom = (static_cast<float>(size.height) - context.scroll.y) / z;
  const PageView view;
  context.pictures = &view;
  const ThemeColors theme = theme_pair(context.colors);
  std::vector<draw::RenderPrimitive> out;
  auto drawn = draw_page_content(view, out, {0, 0}, &page.editor, std::nullopt, theme, outline_drawing(context));
  ASSERT_TRUE(drawn) << name << ": " << display_text(*drawn.error());
  const auto frame = draw::testing::draw_view_frame(std::move(out), size, z, context.scroll, theme.page);
  ASSERT_TRUE(frame.result) << name;
  EXPECT_TRUE(draw::testing::matches_reference(name, frame.image, kAllowedPixels, "../canvas")) << name;
}

TEST(OutlineDrawingImages, TypingWithCaretPreeditAndSquiggles) {
  ImagePage page = image_page();
  // The caret after "A second", then pre-edit text typed there.
  ASSERT_TRUE(set_selection(page.editor, OutlineSelection{1, 8, 1, 8, 0, 0}));
  ASSERT_TRUE(show_preedit(page.editor, editor_context(), " ime", 4, 4));
  const ParagraphFindings findings = words_misspelt({"Helo", "wrld"});
  for (const auto& [theme, colors] : {std::pair{"light", &kLight}, std::pair{"dark", &kDark}}) {
    for (const Zoom& zoom : kZooms) {
      OutlineDrawingContext context = context_of(page, *colors);
      context.preview = outline_preview::Hover{page.second};
      context.spelling = &findings;
      expect_drawing(std::string("outline_typing_") + zoom.name + "_" + theme, page, context, zoom);
    }
  }
}

TEST(OutlineDrawingImages, SelectionAcrossParagraphsAndSearchHits) {
  ImagePage page = image_page();
  ASSERT_TRUE(set_selection(page.editor, OutlineSelection{0, 11, 1, 8, 0, 0}));
  const OutlineTextRange hits[] = {{page.second, {{0, 4}, {0, 10}}}, {page.second, {{0, 11}, {0, 18}}}};
  for (const auto& [theme, colors] : {std::pair{"light", &kLight}, std::pair{"dark", &kDark}}) {
    for (const Zoom& zoom : kZooms) {
      OutlineDrawingContext context = context_of(page, *colors);
      context.search_hits = hits;
      expect_drawing(std::string("outline_selection_") + zoom.name + "_" + theme, page, context, zoom);
    }
  }
}

}  // namespace outline_drawing_images_test
}  // namespace
