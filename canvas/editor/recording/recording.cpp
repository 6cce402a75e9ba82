// The recording's clock, the citation style and the start of a recording.
#include "canvas/editor/recording/recording.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "canvas/document/edits.hpp"
#include "canvas/editor/deletion.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/format/state.hpp"
#include "canvas/editor/pointer.hpp"
#include "canvas/editor/typing.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

namespace recording_detail {

[[noreturn]] void broken(const char* invariant) {
  std::fprintf(stderr, "%s\n", invariant);
  std::abort();
}

EditorError edit_error(EditError error) { return editor_error::Edit{error}; }

onestore::TextObject& text_of(PageParagraph& paragraph) {
  onestore::TextObject* text = text_object(paragraph);
  if (!text) broken("the paragraphs a recording's start makes are text paragraphs");
  return *text;
}

OutlineSelection caret_at_start(std::uint64_t element) { return OutlineSelection{element, 0, element, 0, 0, 0}; }

}  // namespace recording_detail

onestore::Definition citation_format() {
  Format format;
  format.bold = false;
  format.italic = false;
  format.underline = false;
  format.strike = false;
  format.superscript = false;
  format.subscript = false;
  format.font = "Calibri";
  format.font_size = 9.0f;
  format.color = 0x595959;
  format.highlight = 0xFF000000;  // automatic: none
  format.space_before = 0.0f;
  format.space_after = 0.0f;
  format.line_spacing = 0.0f;
  return onestore::Definition{onestore::kind::Style{std::string("cite"), std::nullopt}, std::move(format)};
}

std::uint32_t recording_elapsed(const RecordingState& recording, RecordingClock::time_point now) {
  const RecordingClock::time_point until = recording.paused.value_or(now);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(until - recording.started).count();
  constexpr std::int64_t kMost = std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(elapsed, 0, kMost));
}

std::optional<std::uint32_t> recording_elapsed_ms(const PageEditor& editor, RecordingClock::time_point now) {
  if (!editor.recording) return std::nullopt;
  return recording_elapsed(*editor.recording, now);
}

void pause_recording(PageEditor& editor, bool pause, RecordingClock::time_point now) {
  if (!editor.recording) return;
  RecordingState& recording = *editor.recording;
  if (pause && !recording.paused) {
    recording.paused = now;
  } else if (!pause && recording.paused) {
    recording.started += now - *recording.paused;
    recording.paused.reset();
  }
}

std::expected<ExGuid, EditError> ensure_citation_style(PageEditor& editor) {
  if (const auto* found = find_citation_style(editor.definitions)) return found->first;
  auto identity = onestore::new_ex_guid();
  if (!identity) return std::unexpected(identity.error());
  editor.definitions.emplace(*identity, citation_format());
  return *identity;
}

std::expected<onestore::Guid, EditorError> start_recording(PageEditor& editor, const LayoutContext& context,
                                                           std::string_view label, RecordingClock::time_point now) {
  using namespace recording_detail;
  if (editor.recording) return std::unexpected(edit_error(EditError::InvalidRange));
  if (active_outline(editor).title) {
    if (auto left = focus_and_select(editor, context); !left) return std::unexpected(left.error());
  }
  const OutlineSelection selection = active_outline(editor).selection;
  if (selection.anchor_element != selection.focus_element) {
    const std::uint64_t mark = editor.undo.size();
    std::expected<onestore::Guid, EditorError> started = std::unexpected(edit_error(EditError::InvalidRange));
    if (auto deleted = delete_character(editor, context, true); !deleted) {
      started = std::unexpected(deleted.error());
    } else {
      started = start_recording(editor, context, label, now);
    }
    (void)group_journal_since(editor, mark, false);  // nothing journaled is no failure
    return started;
  }

  auto recording = onestore::new_guid();
  if (!recording) return std::unexpected(edit_error(recording.error()));
  const TextRange range = ordered_selection(selection);
  auto start = format_at_selection_start(editor, selection);
  if (!start) return std::unexpected(start.error());
  // Inside a paragraph: the text before, the anchor, the label, the text after. At its start the
  // paragraph itself is the anchor.
  const std::size_t count = range.start.offset > 0 ? 4 : 3;
  std::vector<FormattedText> texts(count, onestore::rich_text_with_format(std::string(), start->format));
  auto splice = replace_in_outline(editor, active_outline(editor).document, range, std::move(texts));
  if (!splice) return std::unexpected(edit_error(splice.error()));
  if (splice->paragraphs.size() < count) broken("a recording's start splits the paragraph in its parts");
  PageParagraph& anchor = splice->paragraphs[count - 3];
  PageParagraph& label_paragraph = splice->paragraphs[count - 2];
  PageParagraph& rest = splice->paragraphs[count - 1];
  if (count == 3) {
    rest.media = std::exchange(anchor.media, onestore::MediaIndex{});
    rest.tags = std::exchange(anchor.tags, {});
    text_of(rest).tags = std::exchange(text_of(anchor).tags, {});
  }

  const bool had_style = find_citation_style(editor.definitions) != nullptr;
  auto style = ensure_citation_style(editor);
  if (!style) return std::unexpected(edit_error(style.error()));
  label_paragraph.style = *style;
  label_paragraph.media = onestore::MediaIndex{{*recording}, 0};
  text_of(label_paragraph).text =
      onestore::rich_text_with_format(std::string(label), editor.definitions.at(*style).format);

  const ExGuid anchor_id = anchor.id;
  if (auto done = perform_edit(editor, context, std::move(*splice), caret_at_start(range.start.element + count - 1));
      !done) {
    if (!had_style) editor.definitions.erase(*style);
    return std::unexpected(done.error());
  }
  editor.recording = RecordingState{now, std::nullopt, *recording, anchor_id};
  return *recording;
}

}  // namespace canvas
