// Canvases for the interaction tests: pages built with the editor tests' fixtures, opened for the view
// and put into a new canvas at a given viewport and scale.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "canvas/document/walk.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/queries.hpp"
#include "canvas/editor/tests/editor_fixture.hpp"
#include "canvas/gpu/page/picture/page_pictures.hpp"
#include "canvas/interaction/page_canvas.hpp"
#include "canvas/interaction/view.hpp"
#include "canvas/search/tests/spelling_backend_fixture.hpp"
#include "draw/picture/tests/encode.hpp"

namespace canvas::testing {

inline constexpr std::chrono::milliseconds kClickInterval{400};

// The canvas of a page as the application makes it; none (and a failed test) when the page does not open.
inline std::optional<PageCanvas> canvas_of(onestore::Page page, ViewportSize viewport = {800, 600},
                                           float scale = 1.0f, bool rtl = false) {
  auto opened = open_page_view(std::move(page), editor_context());
  if (!opened) {
    ADD_FAILURE() << "the page does not open: " << debug_text(opened.error());
    return std::nullopt;
  }
  opened->editor.rtl = rtl;
  return new_canvas(std::move(opened->editor), editor_context(), std::move(opened->pictures), {0, 0}, viewport,
                    kClickInterval, scale);
}

// Paragraph texts "Line 1 of the page" … "Line n of the page".
inline std::vector<std::string> numbered_lines(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back("Line " + std::to_string(i) + " of the page");
  return lines;
}

// A page tall and wide enough that the scroll range does not pin the offsets the tests set: a title,
// an outline of numbered lines (outline 1) and a small outline far to the right (outline 2).
inline onestore::Page tall_page(Ids& ids, int lines = 80) {
  return page_of({title_object(ids, "Tall page"), text_outline(ids, numbered_lines(lines), 36.0f, 86.4f, 400.0f),
                  text_outline(ids, {"Far right"}, 1800.0f, 300.0f, 200.0f)});
}

// A free picture with a real 2 × 2 PNG, so that opening reads its pixel size from the header.
inline onestore::Image png_picture(Ids& ids, float x, float y, float width, float height) {
  onestore::Image image = picture_object(ids, x, y, width, height, false);
  const std::vector<std::uint8_t> rgba(16, 0xFF);
  image.bytes = onestore::SharedBytes(draw::testing::encode_png_rgba(2, 2, rgba));
  return image;
}

// The page point under a window pixel.
inline draw::Point page_point(const PageCanvas& canvas, draw::Point pixel) {
  return {(pixel.x - canvas.scroll.x) / canvas.zoom, (pixel.y - canvas.scroll.y) / canvas.zoom};
}

// Selects a collapsed caret in the active outline, failing the test when refused.
inline void put_caret(PageCanvas& canvas, std::uint64_t element, std::uint32_t offset) {
  OutlineSelection caret;
  caret.anchor_element = caret.focus_element = element;
  caret.anchor_offset = caret.focus_offset = offset;
  EXPECT_TRUE(set_selection(canvas.editor, caret)) << "caret refused";
}

// A spelling handle with no thread behind it (what it is sent is dropped) whose state holds, for every
// text paragraph of the canvas with one of the listed texts, the findings given, stored as the spelling
// thread stores them.
using TextFindings = std::vector<std::pair<std::string, std::vector<SpellingMark>>>;
inline SpellingHandle handle_with_findings(const PageCanvas& canvas, const TextFindings& texts) {
  SpellingHandle handle{SpellingSender(), std::make_shared<SpellingState>(english_checker({}))};
  for (const EditableOutline* outline : editor_outlines(canvas.editor)) {
    ElementWalk walk = outline_elements(outline->document);
    while (const std::optional<ElementRef> item = walk.next()) {
      const onestore::TextObject* object = text_object(*item->paragraph);
      if (!object) continue;
      for (const auto& [text, marks] : texts) {
        if (object->text.text == text) store_findings(*handle.state, paragraph_hash(object->text), text, marks);
      }
    }
  }
  return handle;
}

}  // namespace canvas::testing
