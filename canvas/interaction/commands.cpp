// The page canvas's insert, paste, history and focus commands over the editor's steps.
#include "canvas/interaction/commands.hpp"

#include <set>
#include <utility>

#include "canvas/editor/edits.hpp"
#include "canvas/editor/equations.hpp"
#include "canvas/editor/geometry.hpp"
#include "canvas/editor/insert.hpp"
#include "canvas/editor/journal.hpp"
#include "canvas/editor/links.hpp"
#include "canvas/editor/note_tags.hpp"
#include "canvas/editor/pointer.hpp"
#include "canvas/editor/queries.hpp"
#include "canvas/editor/recording/recording.hpp"
#include "canvas/editor/table/table.hpp"
#include "canvas/gpu/page/background/art.hpp"
#include "canvas/gpu/page/page_drawing.hpp"
#include "canvas/gpu/page/picture/picture_readiness.hpp"
#include "canvas/interaction/view.hpp"
#include "canvas/outline/drawing.hpp"

namespace canvas {

namespace commands_detail {

constexpr std::uint32_t kFileIconPixels = 32;

// An editor step's result as the command's answer: its failure, else the answer of `then`.
template <typename Result, typename Then>
CanvasOutcome after(const Result& result, Then then) {
  if (!result) return CanvasOutcome::failed(result.error());
  return then();
}

// The pictures brought up to date, then the caret revealed.
CanvasOutcome refreshed_and_revealed(PageCanvas& canvas) {
  if (auto refreshed = refresh_canvas_pictures(canvas); !refreshed) return CanvasOutcome::failed(refreshed.error());
  return reveal_selection(canvas);
}

void give_preview(onestore::Attachment& file) {
  if (!file.preview) file.preview = file_icon_preview();
}

}  // namespace commands_detail

bool text_has_focus(const PageCanvas& canvas) {
  return std::holds_alternative<object_focus::Text>(canvas.focus) && !canvas.editor.provisional;
}

std::expected<void, CanvasFailure> refresh_canvas_pictures(PageCanvas& canvas) {
  if (!canvas.pictures) return {};
  auto refreshed = find_missing_object_data(canvas.pictures->set, canvas.editor, canvas.layout);
  if (!refreshed) return std::unexpected(refreshed.error());
  return {};
}

const onestore::SharedBytes& file_icon_preview() {
  static const onestore::SharedBytes png{icon_png(document_icon_svg(), commands_detail::kFileIconPixels)};
  return png;
}

// ---- content at the caret ------------------------------------------------------------------------------

CanvasOutcome insert_table(PageCanvas& canvas, std::uint64_t rows, std::uint64_t columns) {
  if (!text_has_focus(canvas)) return CanvasOutcome::unchanged();
  return commands_detail::after(insert_table_at_caret(canvas.editor, canvas.layout, rows, columns),
                                [&] { return reveal_selection(canvas); });
}

CanvasOutcome insert_equation(PageCanvas& canvas) {
  if (!text_has_focus(canvas)) return CanvasOutcome::unchanged();
  return commands_detail::after(insert_equation(canvas.editor, canvas.layout), [&] { return reveal_selection(canvas); });
}

CanvasOutcome set_equation_form(PageCanvas& canvas, bool linear) {
  if (linear) {
    return commands_detail::after(equation_to_linear(canvas.editor, canvas.layout),
                                  [&] { return reveal_selection(canvas); });
  }
  return commands_detail::after(equation_to_professional(canvas.editor, canvas.layout),
                                [&] { return reveal_selection(canvas); });
}

CanvasOutcome insert_picture(PageCanvas& canvas, onestore::SharedBytes bytes, float width, float height) {
  if (!text_has_focus(canvas)) return CanvasOutcome::unchanged();
  auto picture = new_picture(std::move(bytes), width, height);
  if (!picture) return CanvasOutcome::failed(picture.error());
  return commands_detail::after(insert_picture(canvas.editor, canvas.layout, std::move(*picture)),
                                [&] { return commands_detail::refreshed_and_revealed(canvas); });
}

CanvasOutcome insert_picture_at(PageCanvas& canvas, const PicturePlace& place, onestore::SharedBytes bytes,
                                float width, float height) {
  auto picture = new_picture(std::move(bytes), width, height);
  if (!picture) return CanvasOutcome::failed(picture.error());
  auto filled = insert_picture_before(canvas.editor, canvas.layout, place.outline, place.element, std::move(*picture));
  if (!filled) return CanvasOutcome::failed(filled.error());
  if (!*filled) return CanvasOutcome::unchanged();
  if (auto refreshed = refresh_canvas_pictures(canvas); !refreshed) return CanvasOutcome::failed(refreshed.error());
  return clamp_scroll(canvas);
}

PasteOutcome paste_content(PageCanvas& canvas, std::vector<ClipboardPiece> pieces, std::uint32_t language) {
  if (!text_has_focus(canvas)) return {{}, CanvasOutcome::unchanged()};
  std::vector<Fragment> fragments;
  fragments.reserve(pieces.size());
  for (ClipboardPiece& piece : pieces) {
    std::visit(onestore::overloaded{
                   [&](clipboard_piece::Text& text) { fragments.emplace_back(fragment::Text{std::move(text.text)}); },
                   [&](clipboard_piece::Picture& picture) {
                     fragments.emplace_back(fragment::Picture{std::move(picture.bytes), picture.width, picture.height});
                   },
                   [&](clipboard_piece::PendingPicture&) { fragments.emplace_back(fragment::Break{}); },
               },
               piece);
  }
  auto pasted = paste_fragments(canvas.editor, canvas.layout, std::move(fragments), language);
  if (!pasted) return {{}, CanvasOutcome::failed(pasted.error())};
  CanvasOutcome outcome = commands_detail::refreshed_and_revealed(canvas);
  if (outcome.is_failed()) return {{}, std::move(outcome)};
  std::vector<PicturePlace> places;
  places.reserve(pasted->size());
  for (auto& [outline, element] : *pasted) places.push_back(PicturePlace{outline, element});
  return {std::move(places), std::move(outcome)};
}

CanvasOutcome insert_attachment(PageCanvas& canvas, onestore::Attachment file) {
  if (!text_has_focus(canvas)) return CanvasOutcome::unchanged();
  commands_detail::give_preview(file);
  return commands_detail::after(insert_attachment(canvas.editor, canvas.layout, std::move(file)),
                                [&] { return commands_detail::refreshed_and_revealed(canvas); });
}

CanvasOutcome insert_recording(PageCanvas& canvas, onestore::Attachment recording) {
  commands_detail::give_preview(recording);
  if (canvas.editor.provisional) finish_provisional_edit(canvas.editor);
  return commands_detail::after(insert_recording(canvas.editor, canvas.layout, std::move(recording)),
                                [&] { return commands_detail::refreshed_and_revealed(canvas); });
}

RecordingStarted start_page_recording(PageCanvas& canvas, std::string_view label,
                                      std::chrono::steady_clock::time_point now) {
  if (!text_has_focus(canvas)) return {std::nullopt, CanvasOutcome::unchanged()};
  auto started = start_recording(canvas.editor, canvas.layout, label, now);
  if (!started) return {std::nullopt, CanvasOutcome::failed(started.error())};
  CanvasOutcome outcome = reveal_selection(canvas);
  if (outcome.is_failed()) return {std::nullopt, std::move(outcome)};
  return {*started, std::move(outcome)};
}

CanvasOutcome set_page_date_time(PageCanvas& canvas, std::uint64_t time, PageDateTexts answer) {
  return commands_detail::after(set_page_date_time(canvas.editor, canvas.layout, time, std::move(answer)),
                                [&] { return clamp_scroll(canvas); });
}

// ---- selection, history and focus ----------------------------------------------------------------------

CanvasOutcome select_all(PageCanvas& canvas) {
  if (auto widened = select_more(canvas.editor); !widened) return CanvasOutcome::failed(widened.error());
  // A page-wide selection is not scrolled to.
  if (whole_selection_mode(canvas.editor) == WholeSelectionMode::Page) return clamp_scroll(canvas);
  return reveal_selection(canvas);
}

CanvasOutcome undo_redo(PageCanvas& canvas, bool redo) {
  auto replayed = redo ? redo_edit(canvas.editor, canvas.layout) : undo_edit(canvas.editor, canvas.layout);
  if (!replayed) return CanvasOutcome::failed(replayed.error());
  if (auto refreshed = refresh_canvas_pictures(canvas); !refreshed) return CanvasOutcome::failed(refreshed.error());
  drop_stale_focus(canvas);
  return reveal_selection(canvas);
}

CanvasOutcome focus_text(PageCanvas& canvas) {
  set_focus(canvas, object_focus::Text{});
  return reveal_selection(canvas);
}

CanvasOutcome focus_object(PageCanvas& canvas, std::uint64_t index) {
  set_focus(canvas, object_focus::Placeholder{index});
  return reveal_selection(canvas);
}

// ---- queries -------------------------------------------------------------------------------------------

std::optional<LinkDialogValues> link_at_selection(const PageCanvas& canvas) {
  auto target = link_target(canvas.editor);
  if (!target) return LinkDialogValues{};
  if (!*target) return std::nullopt;
  // The dialog shows the label as it reads, without the hidden field that holds the address.
  const FormattedText* text = paragraph_text(active_outline(canvas.editor).document, (*target)->element);
  if (!text) return LinkDialogValues{};
  auto label = visible_range_text(*text, (*target)->start, (*target)->end);
  if (!label) return LinkDialogValues{};
  return LinkDialogValues{std::move(*label), (*target)->address.value_or(std::string{})};
}

std::optional<draw::Rectangle> mail_task_rect(const PageCanvas& canvas) {
  if (!canvas.hovering || !std::holds_alternative<pointer_mode::Idle>(canvas.pointer_mode)) return std::nullopt;
  const draw::Point point = pointer_page_point(canvas);
  // The outlines the picture set lists stand at its drawing origin.
  std::set<ExGuid> listed;
  draw::Point set_origin{0, 0};
  if (canvas.pictures) {
    set_origin = canvas.pictures->origin;
    for (const CanvasObject& object : canvas_objects(canvas)) {
      if (const auto* ref = std::get_if<canvas_object::OutlineRef>(&object)) listed.insert(ref->outline);
    }
  }
  for (const EditableOutline* outline : editor_outlines(canvas.editor)) {
    draw::Point origin{outline->x.value_or(0.0f), outline->y.value_or(0.0f)};
    if (listed.contains(outline->identity)) {
      origin.x += set_origin.x;
      origin.y += set_origin.y;
    }
    origin.x -= tag_column_width(outline->layout);
    if (auto icon = mail_task_at(outline->layout.paragraphs, origin, point, canvas.zoom, canvas.scroll)) return icon;
  }
  return std::nullopt;
}

}  // namespace canvas
