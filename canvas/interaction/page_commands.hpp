// The canvas's remaining commands: the input method's pre-edit text, the context click that prepares the
// context menu, a spelling finding replaced, the page reloaded after the store changed it, formatting,
// links, pasted text, the page's colour and rule lines. Each acts only in the focus where it makes sense,
// calls one editor operation and answers nothing to do, the failure, or the view's answer after a change.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "canvas/editor/format/commands.hpp"
#include "canvas/editor/links.hpp"
#include "canvas/interaction/page_canvas.hpp"
#include "canvas/interaction/spelling.hpp"

namespace canvas {

// --- The input method ---

// The input method's cursor in its pre-edit text: byte offsets.
struct PreeditCursor {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

inline constexpr const char* kPreeditSplitsUtf8 = "IME range splits UTF-8";

// A byte offset of the pre-edit text as a UTF-16 offset. An offset past the text or inside a character
// fails with kPreeditSplitsUtf8; a count past 32 bits with TextTooLong.
[[nodiscard]] std::expected<std::uint32_t, CanvasFailure> preedit_utf16_offset(std::string_view text,
                                                                               std::uint64_t offset);

// Shows the pre-edit text with its cursor (at the text's end without one); an empty text withdraws an
// open pre-edit. Only with the focus on the text.
CanvasOutcome ime_preedit(PageCanvas& canvas, std::string text, std::optional<PreeditCursor> cursor);

// --- The context click ---

namespace context_target {
// What the context menu offers for text, gathered at the selection's start.
struct Text {
  std::optional<TextLink> link;
  std::optional<FindingContext> finding;  // the finding that holds the whole selection
  std::optional<ExGuid> paragraph;
  bool in_equation = false;
  bool has_selection = false;
  friend bool operator==(const Text&, const Text&) = default;
};
struct File {
  canvas_object::File object;
};
}  // namespace context_target
using ContextTarget = std::variant<std::monostate, context_target::Text, context_target::File>;

struct ContextClick {
  CanvasOutcome outcome;
  ContextTarget target;
};

// At the pointer: text under it takes the caret there, unless the click falls inside the active
// outline's selection, which then stays; a file under it takes the object focus.
ContextClick context_click(PageCanvas& canvas);

// --- Spelling findings and the page ---

// A finding as the spelling pane or the context menu hands it back.
struct FindingTarget {
  std::string word;  // as it was found
  TextRange range;   // UTF-16 offsets
  ExGuid outline;
};

// The finding's range replaced by the text (empty for a repeated word) as one edit. A finding whose text
// is no longer the word found, byte for byte, replaces nothing: the page changed under it.
CanvasOutcome replace_finding(PageCanvas& canvas, const FindingTarget& finding, std::string_view replacement);

// The editor takes the newer stored page; the gesture, the focus and the selected drawings that may no
// longer fit it are reset.
CanvasOutcome reload_page(PageCanvas& canvas, onestore::Page newer);

// --- Formatting, links and pasting ---

// A focused picture or file takes the command when it is a tag command; the text takes it unless a
// pre-edit is open.
CanvasOutcome format_selection(PageCanvas& canvas, FormatCommand command);
// "Select Link" (select) or "Remove Link" of the link at the selection's start.
CanvasOutcome link_command(PageCanvas& canvas, bool select);
// The link dialog's address and label applied to the link command's range.
CanvasOutcome apply_link_dialog(PageCanvas& canvas, std::string_view address, std::string_view label);
// Text pasted at the selection in the language (language_id_for_tag of the user's locale).
CanvasOutcome paste_text(PageCanvas& canvas, std::string_view text, std::uint32_t language);

// The page colour (red in the low byte), rule lines and, when given, the template's pictures, as one edit.
CanvasOutcome set_page_setup(PageCanvas& canvas, std::optional<std::uint32_t> color,
                             std::optional<onestore::RuleLines> rule_lines,
                             std::optional<std::vector<onestore::Image>> template_pictures);

// The active editable outline: the working copy or new outline in place of its list entry.
const EditableOutline& active_outline(const PageCanvas& canvas);

}  // namespace canvas
