// The keyboard and text input of the page canvas: every key press the application's own shortcuts did
// not take, the text the window system or the input method commits, the end of a composition, and the
// Copy and Cut commands. Keys become caret motion, selection, deletion, typing, paragraph and outline
// moves, focus changes and follow-link requests; the editor does the edits, each one undo step.
//
// A key press is decided by the first rule that matches, in this order: a modifier key alone; Escape,
// Backspace and Delete over selected drawings; Escape back to Select & Type; a focused picture, file or
// placeholder; a pointer gesture in progress (Escape ends it); a whole-page selection; Ctrl+Tab through
// the outlines and placeholders; and last the editing keys (`draw::key_to_motion`) and typed text.
//
// Every focus change goes through set_focus. An editor failure answers Failed and keeps what the steps
// before it did; text that is not printable, or typed while an object has the focus, is dropped.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "canvas/interaction/page_canvas.hpp"
#include "draw/model/ui_key.hpp"

namespace canvas {

// A key press with the text it types, if any; the modifiers are those set_modifiers last stored.
CanvasOutcome key_pressed(PageCanvas& canvas, const draw::UiKey& key, const std::optional<std::string>& text);

// Text typed outside the input method: dropped unless printable (not empty, no character below U+0020
// or in U+007F to U+009F), else committed as ime_commit does.
CanvasOutcome type_text(PageCanvas& canvas, std::string_view text);
// Text the input method commits, replacing its pre-edit text; dropped while an object has the focus.
CanvasOutcome ime_commit(PageCanvas& canvas, std::string text);
// The input method was switched off while composing: its pre-edit text goes.
CanvasOutcome ime_disabled(PageCanvas& canvas);

// Copy (cut clear) and Cut: the selected text as a CopyText request. With every outline selected, the
// outlines' texts top to bottom (stored y, then x) separated by a blank line; else the active outline's
// selection, its paragraphs' parts one a line. An empty text answers Unchanged and cuts nothing.
CanvasOutcome copy_selection(PageCanvas& canvas, bool cut);

}  // namespace canvas
