// Typed, pasted and input-method text: the typing run, the canvas's text insertion and the pre-edit
// text of a composition.
#include "canvas/editor/typing.hpp"

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "canvas/document/edits.hpp"
#include "canvas/document/queries.hpp"
#include "canvas/editor/deletion.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/equations.hpp"
#include "canvas/editor/format/state.hpp"
#include "canvas/editor/pointer.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

namespace typing_detail {

EditorError edit_error(EditError error) { return editor_error::Edit{error}; }

// The caret a keystroke acts at: the provisional edit's start while one is open (then collapsed).
struct Caret {
  TextPosition at;
  bool collapsed = false;
};
Caret keystroke_caret(const PageEditor& editor) {
  if (editor.provisional) return {editor.provisional->start, true};
  const OutlineSelection& selection = active_outline(editor).selection;
  return {{selection.focus_element, selection.focus_offset}, selection.collapsed()};
}

// The store finds typed text by the longest start the texts before and after share: text typed just
// before a character equal to its first is read as that character, the typed text following it. Typed
// without a language, it takes that character's, which no operation could take away from it.
EditResult<onestore::Format> stored_typing_format(const FormattedText& paragraph, std::uint32_t offset,
                                                  std::string_view text, onestore::Format format) {
  if (format.language || text.empty()) return format;
  auto at = onestore::byte_offset(paragraph.text, offset);
  if (!at) return std::unexpected(at.error());
  const std::size_t first = onestore::utf8_character(text, 0).bytes;
  if (std::string_view(paragraph.text).substr(*at, first) != text.substr(0, first)) return format;
  auto following = char_format_at(paragraph, offset);
  if (!following) return std::unexpected(following.error());
  if (*following) format.language = (*following)->language;
  return format;
}

// The document position `units` UTF-16 units into pre-edit text that starts at `from`: each U+000A
// moves to the next element at offset 0.
std::expected<TextPosition, EditError> preedit_position(std::string_view text, TextPosition from,
                                                        std::uint32_t units) {
  std::uint64_t walked = 0;
  TextPosition at = from;
  for (std::size_t byte = 0; walked < units;) {
    if (byte >= text.size()) return std::unexpected(EditError::InvalidRange);
    const onestore::Utf8Character c = onestore::utf8_character(text, byte);
    byte += c.bytes;
    walked += c.units;
    if (c.code_point == U'\n') {
      ++at.element;
      at.offset = 0;
    } else {
      if (std::uint64_t{at.offset} + c.units > std::numeric_limits<std::uint32_t>::max()) {
        return std::unexpected(EditError::TextTooLong);
      }
      at.offset += c.units;
    }
  }
  if (walked != units) return std::unexpected(EditError::InvalidRange);  // inside a surrogate pair
  return at;
}

// The earlier undo of a composition merged with the inverse of its latest update: the update's range
// holding the original paragraphs, so that reverting restores the document as it was before the
// composition began.
InverseEdit merged_undo(InverseEdit earlier, InverseEdit latest) {
  const std::uint64_t occupied = earlier.splice.end - earlier.splice.start;
  InverseEdit out;
  out.splice.container = latest.splice.container;
  out.splice.start = latest.splice.start;
  out.splice.end = latest.splice.end;
  out.splice.paragraphs = std::move(earlier.splice.paragraphs);
  for (std::size_t i = occupied; i < latest.splice.paragraphs.size(); ++i) {
    out.splice.paragraphs.push_back(std::move(latest.splice.paragraphs[i]));
  }
  out.splice.column_widths = std::move(earlier.splice.column_widths);
  for (auto& [table, widths] : latest.splice.column_widths) out.splice.column_widths.try_emplace(table, std::move(widths));
  out.positions = std::move(earlier.positions);
  const std::size_t listed = out.positions.size();
  for (ObjectPosition& position : latest.positions) {
    bool known = false;
    for (std::size_t i = 0; i < listed && !known; ++i) known = out.positions[i].identity == position.identity;
    if (!known) out.positions.push_back(std::move(position));
  }
  out.selection = earlier.selection;
  return out;
}

}  // namespace typing_detail

// --- The typing run ---

bool continues_typing_run(const PageEditor& editor, const TypingRun& run) {
  const typing_detail::Caret caret = typing_detail::keystroke_caret(editor);
  return active_outline(editor).identity == run.outline && caret.collapsed && caret.at.element == run.element &&
         caret.at.offset == run.offset && editor.undo.size() == run.journal_length && run.journal_length > 0 &&
         !editor.typing_format;
}

Keystroke begin_keystroke(PageEditor& editor) {
  const std::optional<TypingRun> run = std::exchange(editor.typing_run, std::nullopt);
  const std::uint64_t length = editor.undo.size();
  return {run && continues_typing_run(editor, *run) ? length - 1 : length};
}

void end_keystroke(PageEditor& editor, const Keystroke& keystroke, bool succeeded) {
  const bool grouped = group_journal_since(editor, keystroke.group_from, false);
  if (!grouped || !succeeded) return;
  const EditableOutline& outline = active_outline(editor);
  editor.typing_run = TypingRun{outline.identity, outline.selection.focus_element, outline.selection.focus_offset,
                                editor.undo.size()};
}

// --- Text insertion ---

EditorStatus insert_text(PageEditor& editor, const LayoutContext& context, std::string_view text) {
  const bool whole_page = whole_selection_mode(editor) == WholeSelectionMode::Page;
  const std::uint64_t mark = editor.undo.size();
  if (whole_page) {
    if (auto cleared = clear_page_body(editor, context, true); !cleared) {
      (void)group_journal_since(editor, mark, true);  // the removals done so far undo as one step
      return cleared;
    }
  }
  EditorStatus status = [&]() -> EditorStatus {
    auto at = format_at_selection_start(editor, active_outline(editor).selection);
    if (!at) return std::unexpected(at.error());
    const TextPosition start = at->position;
    onestore::Format format = std::move(at->format);
    const FormattedText* paragraph = paragraph_text(active_outline(editor).document, start.element);
    if (paragraph && active_outline(editor).selection.collapsed()) {
      auto stored = typing_detail::stored_typing_format(*paragraph, start.offset, text, std::move(format));
      if (!stored) return std::unexpected(typing_detail::edit_error(stored.error()));
      format = std::move(*stored);
    }
    if (paragraph && paragraph->text.empty())
      if (const auto found = find_element(active_outline(editor).document, start.element))
        format = unstyled_text_format(*found->paragraph, editor.default_font, std::move(format));
    return replace_selection_paragraphs(editor, context, split_formatted_text(text, U'\n', format), false);
  }();
  if (whole_page) (void)group_journal_since(editor, mark, true);  // whether anything was recorded is not needed
  return status;
}

EditorStatus insert_text_at_selection(PageEditor& editor, const LayoutContext& context, std::string_view text) {
  if (text.empty() || text.find('\n') != std::string_view::npos) return insert_text(editor, context, text);
  const Keystroke keystroke = begin_keystroke(editor);
  EditorStatus status = insert_text(editor, context, text);
  end_keystroke(editor, keystroke, status.has_value());
  return status;
}

// --- Input-method text ---

EditorStatus commit_input_text(PageEditor& editor, const LayoutContext& context, std::string text) {
  if (!editor.provisional) return insert_typed_text(editor, context, text);
  const auto units = onestore::utf16_units(text);
  if (!units) return std::unexpected(typing_detail::edit_error(units.error()));
  if (text.find('\n') != std::string::npos) {
    if (auto shown = show_preedit(editor, context, std::move(text), *units, *units); !shown) return shown;
    finish_provisional_edit(editor);
    return {};
  }
  const Keystroke keystroke = begin_keystroke(editor);
  EditorStatus status = show_preedit(editor, context, std::move(text), *units, *units);
  if (status) finish_provisional_edit(editor);
  end_keystroke(editor, keystroke, status.has_value());
  return status;
}

EditorStatus show_preedit(PageEditor& editor, const LayoutContext& context, std::string text, std::uint32_t start,
                          std::uint32_t end) {
  using typing_detail::edit_error;
  if (end < start) return std::unexpected(edit_error(EditError::InvalidRange));
  if (whole_selection_mode(editor) == WholeSelectionMode::Page) {
    const std::uint64_t mark = editor.undo.size();
    EditorStatus cleared = clear_page_body(editor, context, true);
    (void)group_journal_since(editor, mark, true);  // undoing selects the page body again
    if (!cleared) return cleared;
  }
  const TextRange range = editor.provisional ? TextRange{editor.provisional->start, editor.provisional->end}
                                             : ordered_selection(active_outline(editor).selection);
  const auto units = onestore::utf16_units(text);
  if (!units) return std::unexpected(edit_error(units.error()));
  const auto cursor_start = typing_detail::preedit_position(text, range.start, start);
  if (!cursor_start) return std::unexpected(edit_error(cursor_start.error()));
  const auto cursor_end = typing_detail::preedit_position(text, range.start, end);
  if (!cursor_end) return std::unexpected(edit_error(cursor_end.error()));
  const auto text_end = typing_detail::preedit_position(text, range.start, *units);
  if (!text_end) return std::unexpected(edit_error(text_end.error()));

  auto format = typing_format_at(editor, range.start.element, range.start.offset);
  if (!format) return std::unexpected(format.error());
  auto splice =
      replace_in_outline(editor, active_outline(editor).document, range, split_formatted_text(text, U'\n', *format));
  if (!splice) return std::unexpected(edit_error(splice.error()));
  if (auto copied = duplicate_paragraph_definitions(editor, *splice); !copied) {
    return std::unexpected(edit_error(copied.error()));
  }
  if (auto stamped = stamp_recording_media(editor, *splice, std::chrono::steady_clock::now()); !stamped) {
    return std::unexpected(edit_error(stamped.error()));
  }
  if (auto fits = layout_precheck(editor, context, *splice); !fits) return fits;
  const OutlineSelection cursor{cursor_start->element, cursor_start->offset, cursor_end->element, cursor_end->offset,
                                0, 0};
  auto inverse = apply_change(editor, context, std::move(*splice), cursor, false, std::nullopt);
  if (!inverse) return std::unexpected(inverse.error());
  if (editor.provisional) {
    editor.provisional->undo = typing_detail::merged_undo(std::move(editor.provisional->undo), std::move(*inverse));
    editor.provisional->end = *text_end;
  } else {
    editor.provisional = ProvisionalEdit{std::move(*inverse), range.start, *text_end};
  }
  return {};
}

const Definitions::value_type* find_citation_style(const Definitions& definitions) {
  for (const auto& entry : definitions) {
    const auto* style = std::get_if<onestore::kind::Style>(&entry.second.kind);
    if (style && style->name == "cite") return &entry;
  }
  return nullptr;
}

}  // namespace canvas
