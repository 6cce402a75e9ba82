// Closing the window: every close request (the window manager's, the Close button's Quit, a scripted
// quit, a signal) ends the loop through `close_application`. A temporary page with edits asks first,
// since nothing keeps it; then the shown section's worker gets up to three seconds to publish the
// queued edits. Losing the focus wakes the worker once without waiting.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <string>

#include "quillmere/app/state/app_state.hpp"

namespace quillmere {

// The record of a temporary page taken right after it is made: its title, its objects' identities and
// per outline its identity, place and paragraph texts.
TemporaryPage temporary_page_record(const canvas::PageEditor& editor);
// Whether the page is as the record has it: an outline held apart from the list is blank, the title is
// the same, every recorded object is still there and the outlines equal the records one by one.
bool temporary_page_unchanged(const canvas::PageEditor& editor, const TemporaryPage& record);

// The wait for a queue to empty: `wake`, then stop once `wait` has passed or `queued` says none remain
// (a failed read counts as not empty), else sleep a step and go round. Answers the number of wakes.
struct QueueProbe {
  std::function<void()> wake;
  std::function<std::expected<std::size_t, std::string>()> queued;
};
std::size_t wait_for_queue(const QueueProbe& probe, std::chrono::milliseconds wait,
                           std::chrono::milliseconds step = std::chrono::milliseconds(50));
// That wait over a section's worker and edit queue: the edits left queued.
std::size_t wait_for_section_queue(notebook::Section& section, std::chrono::milliseconds wait);
// The same for the shown section; nothing without one.
void flush_section_queue(AppState& state, std::chrono::milliseconds wait);

// Steps before the loop may end: false when the user keeps editing a changed temporary page
// ("Keep Editing", or the question closed); else the pending change queued and the section flushed.
// `ask` cleared (a termination signal) closes without the question.
bool ready_to_close(AppState* state, bool ask = true);
// The window's size, when it is neither maximized nor minimized, kept in the settings mirror in points:
// the size it opens with next time.
void note_window_placement(AppState& state);
// Ends the loop unless the user keeps editing.
void close_application(AppState* state, EventLoop& loop, bool ask = true);

}  // namespace quillmere
