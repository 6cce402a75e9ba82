// Typed, pasted and input-method text entering the active outline.
//
// Consecutive keystrokes at one caret join one undo step: the editor's typing run remembers where the
// caret stood after the last keystroke and how long the undo journal was then, and a keystroke that
// finds both unchanged (and no pending typing format) regroups its journal entry with the run's step.
// Backward deletion at the caret joins the same run (deletion.hpp).
//
// Input-method composition text is really inserted, as a provisional edit applied without journaling;
// every update replaces it, and its undo always restores the document as it was before the composition
// began. Committing finishes the provisional edit, which journals it as an ordinary edit.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "canvas/editor/records.hpp"

namespace canvas {

// Text that is empty or holds U+000A bypasses the typing run: it is an undo step of its own.
[[nodiscard]] EditorStatus insert_text_at_selection(PageEditor& editor, const LayoutContext& context,
                                                    std::string_view text);

// The canvas's text insertion: the text split into paragraphs at U+000A in the typing format at the
// selection's start, replacing the selection; with the whole page selected the page body is cleared
// first and the last outline receives the text.
[[nodiscard]] EditorStatus insert_text(PageEditor& editor, const LayoutContext& context, std::string_view text);

// Text the input method commits, or typed text delivered the same way. Without an open composition it
// is typed text (insert_typed_text): a word's end links an address or builds an equation up.
[[nodiscard]] EditorStatus commit_input_text(PageEditor& editor, const LayoutContext& context, std::string text);

// Shows or updates the pre-edit text; `start` and `end` are the input method's cursor range, UTF-16
// offsets into the text. An inverted range or one off the character boundaries is refused with
// InvalidRange, counts past 32 bits with TextTooLong; nothing changes then.
[[nodiscard]] EditorStatus show_preedit(PageEditor& editor, const LayoutContext& context, std::string text,
                                        std::uint32_t start, std::uint32_t end);

// The first paragraph style of the definitions, in key order, whose identifier is "cite".
const Definitions::value_type* find_citation_style(const Definitions& definitions);

// --- The typing run, shared with backward deletion ---

// One keystroke of a typing run: the run is taken and closed when the keystroke begins, and the journal
// entries the keystroke makes are grouped from `group_from` when it ends.
struct Keystroke {
  std::uint64_t group_from = 0;
};

// Whether a keystroke at the editor's caret now continues the run (the provisional edit's start counts
// as the collapsed caret while one is open).
bool continues_typing_run(const PageEditor& editor, const TypingRun& run);
Keystroke begin_keystroke(PageEditor& editor);
// Groups what the keystroke journaled into the run's step and reopens the run at the new focus when the
// keystroke succeeded and the group holds an entry.
void end_keystroke(PageEditor& editor, const Keystroke& keystroke, bool succeeded);

}  // namespace canvas
