// A page with something of every kind the pointer meets, for the hit test and the pointer's sessions:
// a title with its date and time lines; a body outline with text, a to-do check box, a table, an inline
// picture and an inline file; another outline; a free picture carrying a check box; a free file; an
// unsupported object. The canvas shows it at 100 % and scale 1; window positions come from page points.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "canvas/editor/caret.hpp"
#include "canvas/editor/tests/editor_fixture.hpp"
#include "canvas/editor/tests/editor_store_fixture.hpp"
#include "canvas/interaction/hit_test.hpp"
#include "canvas/interaction/pointer.hpp"
#include "canvas/interaction/tests/canvas_fixture.hpp"
#include "canvas/interaction/tests/canvas_store_check.hpp"
#include "canvas/outline/tests/outline_fixture.hpp"

namespace canvas::testing {

struct PointerPage {
  Ids ids;
  onestore::Page page;
  ExGuid body;      // 0 "Alpha beta gamma", 1 "Check this item" (a to-do tag), 2 "Third paragraph of the
                    // body", 3 a table "Left" | "Right", 4 an inline picture, 5 an inline file, 6 "Last line"
  ExGuid other;     // "Other outline"
  ExGuid picture;   // free, 100 × 50 at (560, 120), with a to-do tag
  ExGuid file;      // free, at (560, 300)
  ExGuid checkbox;  // the to-do tag definition
};

inline PointerPage pointer_page() {
  PointerPage s;
  Ids& ids = s.ids;
  Definitions definitions;
  s.checkbox = add_tag(ids, definitions, 3, std::nullopt, "To Do");
  std::vector<PageParagraph> paragraphs;
  paragraphs.push_back(text_paragraph(ids, "Alpha beta gamma"));
  paragraphs.push_back(text_paragraph(ids, "Check this item"));
  paragraphs.back().tags.push_back(tag_of(s.checkbox));
  paragraphs.push_back(text_paragraph(ids, "Third paragraph of the body"));
  paragraphs.push_back(table_paragraph(ids, {{{text_paragraph(ids, "Left")}, {text_paragraph(ids, "Right")}}}));
  PageParagraph inline_picture = picture_paragraph(ids, 60.0f, 40.0f, onestore::Point{60.0f, 40.0f});
  std::get<onestore::Image>(inline_picture.content).bytes = png_picture(ids, 0, 0, 1, 1).bytes;
  paragraphs.push_back(std::move(inline_picture));
  PageParagraph inline_file;
  inline_file.id = ids.next();
  inline_file.level = 1;
  onestore::Attachment attachment = attachment_object(ids, "inline.txt", std::nullopt, std::nullopt);
  inline_file.content = std::move(attachment);
  paragraphs.push_back(std::move(inline_file));
  paragraphs.push_back(text_paragraph(ids, "Last line"));
  onestore::Outline body = body_outline(ids, std::move(paragraphs), 36.0f, 120.0f, 400.0f);
  s.body = body.id;
  onestore::Outline other = text_outline(ids, {"Other outline"}, 36.0f, 480.0f, 200.0f);
  s.other = other.id;
  onestore::Image picture = png_picture(ids, 560.0f, 120.0f, 100.0f, 50.0f);
  picture.tags.push_back(tag_of(s.checkbox));
  s.picture = picture.id;
  onestore::Attachment file = attachment_object(ids, "notes.txt", 560.0f, 300.0f);
  s.file = file.id;
  onestore::Unsupported unsupported{ids.next(), 7, {}};
  unsupported.layout.x = 560.0f;
  unsupported.layout.y = 420.0f;
  // The title last: the store puts an object added at the end of the page in front of the title.
  s.page = page_of({std::move(body), std::move(other), std::move(picture), std::move(file), std::move(unsupported),
                    title_object(ids, "Pointer page")});
  s.page.definitions.merge(definitions);
  return s;
}

// The window pixel that shows a page point.
inline draw::Point window_of(const PageCanvas& canvas, draw::Point page) {
  return {page.x * canvas.zoom + canvas.scroll.x, page.y * canvas.zoom + canvas.scroll.y};
}

inline const EditableOutline& outline_named(const PageCanvas& canvas, const ExGuid& identity) {
  for (const EditableOutline* outline : editor_outlines(canvas.editor)) {
    if (outline->identity == identity) return *outline;
  }
  ADD_FAILURE() << "no such outline";
  return canvas.editor.outlines.front();
}

// A press and release at a page point through the canvas's entry points, `at` after the previous one.
struct Pointer {
  PageCanvas& canvas;
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();

  CanvasOutcome move(draw::Point page) { return pointer_moved(canvas, window_of(canvas, page)); }
  CanvasOutcome move_window(draw::Point pixel) { return pointer_moved(canvas, pixel); }
  CanvasOutcome press(draw::Point page, std::chrono::milliseconds after = std::chrono::milliseconds(1000)) {
    (void)move(page);
    now += after;
    return pointer_pressed(canvas, now);
  }
  CanvasOutcome release() { return pointer_released(canvas); }
  CanvasOutcome click(draw::Point page, std::chrono::milliseconds after = std::chrono::milliseconds(1000)) {
    const CanvasOutcome pressed = press(page, after);
    if (pressed.is_failed()) return pressed;
    return release();
  }
};

// The page point of a text position of an outline: on its line, just right of the caret there.
inline draw::Point at_offset(const PageCanvas& canvas, const ExGuid& outline_id, std::uint64_t element,
                             std::uint32_t offset) {
  const EditableOutline& outline = outline_named(canvas, outline_id);
  const auto& paragraph = outline.layout.paragraphs.at(*layout_index_of_flat(outline, element));
  // The texts are ASCII: bytes are UTF-16 offsets.
  const LayoutRect caret = text_layout_caret(paragraph.text_layout, offset, false, 0.0f);
  return {outline.x.value_or(0) + paragraph.x + static_cast<float>(caret.x0) + 0.5f,
          outline.y.value_or(0) + paragraph.y + static_cast<float>(caret.y0) + 3};
}

// The page's drawings in their order, top last.
inline std::vector<const onestore::Ink*> drawings_of(const PageCanvas& canvas) {
  std::vector<const onestore::Ink*> out;
  for (const CanvasObject& object : canvas.editor.objects) {
    if (const auto* drawing = std::get_if<canvas_object::Drawing>(&object)) out.push_back(&drawing->ink);
  }
  return out;
}

inline void expect_succeeded(const CanvasOutcome& outcome) {
  if (const CanvasFailure* failure = outcome.failure()) {
    ADD_FAILURE() << "the canvas call failed (alternative " << failure->index() << ")";
  }
}

}  // namespace canvas::testing
