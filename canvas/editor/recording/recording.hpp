// A recording taken on the page: the application records audio or video and the page takes notes linked
// to it. Starting puts a labelled paragraph at the caret and starts the recording's clock; from then on
// every paragraph an edit writes is stamped with the recording and the time into it (perform_edit's
// `stamp_recording_media`, whose time is `recording_elapsed`); the finished recording is inserted before
// the paragraph the start placed (`insert_recording`, which ends the state).
//
// The clock is the editor's `RecordingState`: `started` moves forward by every pause, so the time into
// the recording is (the pause's instant, or now) − started. Instants come in as parameters.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "canvas/editor/records.hpp"

namespace canvas {

using RecordingClock = std::chrono::steady_clock;

// Milliseconds into the recording, saturating at 4294967295; a paused clock stands still.
std::uint32_t recording_elapsed(const RecordingState& recording, RecordingClock::time_point now);
// None without a recording.
std::optional<std::uint32_t> recording_elapsed_ms(const PageEditor& editor, RecordingClock::time_point now);

// Pauses (`pause` set) or resumes the clock; pausing a paused clock, resuming a running one and either
// without a recording change nothing.
void pause_recording(PageEditor& editor, bool pause, RecordingClock::time_point now);

// The citation line's style: the paragraph style "cite" in Calibri 9, grey 0x595959, no highlight, no
// spacing, every toggle off.
onestore::Definition citation_format();

// The paragraph style "cite" of the page's definitions, added when the page has none (Calibri 9, grey
// 0x595959, no highlight, no spacing, every toggle off).
[[nodiscard]] std::expected<ExGuid, EditError> ensure_citation_style(PageEditor& editor);

// Starts a recording at the caret, labelled `label`, and gives its new identity. From the page title the
// caret first goes into the body below it; a selection across elements is deleted first, in the same
// undo step. The caret's paragraph is split: its text before the caret, an empty paragraph (the anchor
// the finished recording goes before), the label in the citation style linked to the recording at 0 ms,
// and the text after the caret, where the caret goes. At the start of a paragraph that paragraph itself
// becomes the anchor, and its tags and media link go down with its text.
//
// Refused with InvalidRange while a recording runs (one at a time); the editor's errors are given
// unchanged. On failure no recording runs and the definitions are as they were.
[[nodiscard]] std::expected<onestore::Guid, EditorError> start_recording(PageEditor& editor,
                                                                       const LayoutContext& context,
                                                                       std::string_view label,
                                                                       RecordingClock::time_point now);

}  // namespace canvas
