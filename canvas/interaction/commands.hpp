// The page canvas's commands: what the application calls from its ribbon and menus, its dialogs (table
// size, link, page date and time), the paste request, the end of a picture download, the recording
// controls and the accessibility actions; and the object-focus commands beside set_focus.
//
// Nearly every command checks that it may act, runs one editor step, brings the picture set up to date
// when the step may have added objects, and answers with reveal_selection (the caret scrolled into view)
// or clamp_scroll (the view stays). A failed step answers Failed at once; what earlier steps did stays.
//
// The text-focus condition guards the commands that put new content at the caret: the focus is on the
// text (no picture, file or placeholder has it) and no input-method pre-edit is open. A refused command
// drops its input and answers Unchanged with no flags.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "canvas/editor/page_date.hpp"
#include "canvas/interaction/page_canvas.hpp"

namespace canvas {

// Where a picture the application is still fetching will go: the outline and the paragraph in it that
// held the caret right after the paragraph break made for the picture.
struct PicturePlace {
  ExGuid outline;
  ExGuid element;
  friend bool operator==(const PicturePlace&, const PicturePlace&) = default;
};

// One piece of the clipboard as the application decodes it, in clipboard order.
namespace clipboard_piece {
struct Text {
  std::string text;
};
// Encoded bytes and their size on the page, in points.
struct Picture {
  onestore::SharedBytes bytes;
  float width = 0;
  float height = 0;
};
// A picture the application fetches later (its address stays with the application).
struct PendingPicture {};
}  // namespace clipboard_piece
using ClipboardPiece = std::variant<clipboard_piece::Text, clipboard_piece::Picture, clipboard_piece::PendingPicture>;

// The text-focus condition.
bool text_has_focus(const PageCanvas& canvas);

// Brings the picture set up to date after a step that may have added pictures or files: refreshed when an
// object's data is missing from it; nothing without a picture set.
[[nodiscard]] std::expected<void, CanvasFailure> refresh_canvas_pictures(PageCanvas& canvas);

// --- Content at the caret ---

// A table of `rows` × `columns` empty cells at the caret.
CanvasOutcome insert_table(PageCanvas& canvas, std::uint64_t rows, std::uint64_t columns);
CanvasOutcome insert_equation(PageCanvas& canvas);
// The equation at the caret in its linear (or professional) form; not guarded by the text focus.
CanvasOutcome set_equation_form(PageCanvas& canvas, bool linear);
// A picture of a new identity at the selection, at the given size in points.
CanvasOutcome insert_picture(PageCanvas& canvas, onestore::SharedBytes bytes, float width, float height);
// A fetched picture put at its place, whatever has the focus now; the view does not jump to it. Unchanged
// with no flags when the place is gone.
CanvasOutcome insert_picture_at(PageCanvas& canvas, const PicturePlace& place, onestore::SharedBytes bytes,
                                float width, float height);

struct PasteOutcome {
  std::vector<PicturePlace> places;  // one per pending picture, in clipboard order
  CanvasOutcome outcome;
};
// The pieces pasted at the selection as one undo step; each pending picture becomes a paragraph break,
// whose place comes back for insert_picture_at. A failure drops the places.
PasteOutcome paste_content(PageCanvas& canvas, std::vector<ClipboardPiece> pieces, std::uint32_t language);

// The file at the selection; without a preview it shows the built-in file icon.
CanvasOutcome insert_attachment(PageCanvas& canvas, onestore::Attachment file);
// A finished recording, after an open pre-edit is finished, whatever has the focus.
CanvasOutcome insert_recording(PageCanvas& canvas, onestore::Attachment recording);

struct RecordingStarted {
  std::optional<onestore::Guid> recording;  // none when the command did not act
  CanvasOutcome outcome;
};
// A recording started at the caret, labelled `label`, its clock starting at `now`.
RecordingStarted start_page_recording(PageCanvas& canvas, std::string_view label,
                                      std::chrono::steady_clock::time_point now);

// The page's date and time (as the page stores it) and the title's date lines from the dialog's answer.
CanvasOutcome set_page_date_time(PageCanvas& canvas, std::uint64_t time, PageDateTexts answer);

// --- Selection, history and focus ---

// One step of the select-all cycle; once every outline is selected the view no longer scrolls to it.
CanvasOutcome select_all(PageCanvas& canvas);
// Undo cancels an open pre-edit and only that; redo finishes it first. A focused object the step took
// away gives the focus back to the text.
CanvasOutcome undo_redo(PageCanvas& canvas, bool redo);
CanvasOutcome focus_text(PageCanvas& canvas);
// The index-th placeholder of the page's object list.
CanvasOutcome focus_object(PageCanvas& canvas, std::uint64_t index);

// --- Queries ---

// What the link dialog opens with: the visible text of the range it will replace and the link's address
// (empty when the range is not one link). None for a selection across paragraphs; a text error gives
// empty values.
struct LinkDialogValues {
  std::string label;
  std::string address;
  friend bool operator==(const LinkDialogValues&, const LinkDialogValues&) = default;
};
std::optional<LinkDialogValues> link_at_selection(const PageCanvas& canvas);

// The window rectangle of the mail-task icon under the pointer while it hovers with no gesture running.
std::optional<draw::Rectangle> mail_task_rect(const PageCanvas& canvas);

// The built-in file icon as the 32 × 32 PNG an attachment without a preview shows; one shared buffer.
const onestore::SharedBytes& file_icon_preview();

}  // namespace canvas
