// The task pane's commands: Search Results and Find Tags shown or closed, the spelling check walked
// from finding to finding.
#pragma once

#include "canvas/canvas.hpp"
#include "quillmere/app/state/app_state.hpp"

namespace quillmere {

// The Search Results command (`tags` false) and Find Tags (`tags` true): the pane shows that mode with
// its choices reset, or closes when it shows it already.
void toggle_task_pane(AppState& state, bool tags);
// The Spelling command: the next finding shown in the pane, or the check ended.
void start_spelling_check(AppState& state);
// The canvas asked for the next finding from the caret: shown with its suggestions, or, with none left,
// the pane closed and "The spelling check is complete." shown.
void next_spelling_error(AppState& state);
// The pane closed; leaving Search Results also empties the query and puts the default scope back.
void close_task_pane(AppState& state);

// The page's spelling service, when the page has one.
const canvas::SpellingHandle* spelling_handle(const AppState& state);
// Paragraphs are still with the spelling thread.
bool spelling_pending(const canvas::SpellingHandle& handle);

}  // namespace quillmere
