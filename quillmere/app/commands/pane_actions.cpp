#include "quillmere/app/commands/pane_actions.hpp"

#include <mutex>

#include "quillmere/app/state/failure_text.hpp"
#include "quillmere/app/commands/helpers.hpp"
#include "quillmere/app/services/search/search.hpp"
#include "quillmere/app/state/ids.hpp"
#include "quillmere/desktop/native_dialogs.hpp"

namespace quillmere {

namespace pane_actions_detail {

// Whenever Search Results stops being shown: the query emptied, the find and results popups closed,
// the default scope back and the focus on the page.
void reset_search(AppState& state) {
  SearchState& search = state.search;
  search.find_mode = false;
  search.results_open = false;
  search.find_match.reset();
  ui::ui_close_popups(state.ui, search_results_popup_id());
  ui::ui_focus(state.ui, page_node_id());
  search.search_query.clear();
  search.page_hits.clear();
  // The default the scope menu last set, which the settings file holds once saved.
  search.search_scope = search.default_scope;
}

void set_mode(AppState& state, PaneMode mode) {
  if (state.pane.mode == PaneMode::SearchResults && mode != PaneMode::SearchResults) reset_search(state);
  state.pane.mode = mode;
  request_redraw(state);
}

}  // namespace pane_actions_detail

const canvas::SpellingHandle* spelling_handle(const AppState& state) {
  if (!state.canvas || !state.canvas->spelling) return nullptr;
  return &*state.canvas->spelling;
}

bool spelling_pending(const canvas::SpellingHandle& handle) {
  const std::lock_guard hold(handle.state->mutex);
  return !handle.state->pending.empty();
}

void close_task_pane(AppState& state) {
  state.pane.finding.reset();
  pane_actions_detail::set_mode(state, PaneMode::Closed);
}

void toggle_task_pane(AppState& state, bool tags) {
  PaneState& pane = state.pane;
  const PaneMode wanted = tags ? PaneMode::TagsSummary : PaneMode::SearchResults;
  if (pane.mode == wanted) {
    close_task_pane(state);
    return;
  }
  pane.finding.reset();
  pane_actions_detail::set_mode(state, wanted);
  if (tags) {
    pane.tag_scope = TagScope::Notebook;
    pane.grouping = TagGrouping::TagName;
    pane.unchecked_only = false;
  } else {
    pane.sort = SortChoice::DateModified;
    pane.descending = true;
    pane.selected_result.reset();
    state.search.find_mode = false;
    state.search.results_open = false;
    pane.focus_field = true;
    ui::ui_close_popups(state.ui, search_results_popup_id());
  }
  update_search_sources(state, true);
}

void start_spelling_check(AppState& state) {
  // Without the spelling library there is nothing to walk: the user is told why, not that the check is
  // complete.
  if (!state.spelling && !spelling_handle(state)) {
    show_message_detached(MessageKind::Warning, std::string(kSpellingUnavailable), std::string(kSpellingUnavailableText));
    return;
  }
  if (state.pane.mode != PaneMode::Spelling) close_task_pane(state);
  next_spelling_error(state);
}

void next_spelling_error(AppState& state) {
  if (!state.canvas) return;
  auto found = canvas::select_next_finding(*state.canvas);
  if (!found) {
    std::visit(onestore::overloaded{
                   [](canvas::FindingError error) { tell_failure("Spelling check failed", canvas::display_text(error)); },
                   [](const canvas::CanvasFailure& failure) { tell_failure("Spelling check failed", failure_text(failure)); },
               },
               found.error());
    return;
  }
  state.pane.checking = false;
  if (!*found) {
    // Paragraphs still with the spelling thread may hold findings: the check is not over until they
    // come back.
    if (const canvas::SpellingHandle* spelling = spelling_handle(state); spelling && spelling_pending(*spelling)) {
      state.pane.finding.reset();
      state.pane.checking = true;
      pane_actions_detail::set_mode(state, PaneMode::Spelling);
      ui::ui_repaint_after(state.ui, std::chrono::milliseconds(50));
      return;
    }
    close_task_pane(state);
    show_message_detached(MessageKind::Warning, "The spelling check is complete.", "");
    return;
  }
  record_outcome(state, (*found)->outcome);
  SpellingFinding finding{std::move((*found)->context), false, {}};
  finding.repeated = finding.context.kind == canvas::kRepeatedWord;
  if (!finding.repeated)
    if (const canvas::SpellingHandle* spelling = spelling_handle(state))
      finding.suggestions = spelling->state->checker->suggest(finding.context.word, finding.context.language);
  state.pane.finding = std::move(finding);
  state.pane.selected_suggestion = 0;
  pane_actions_detail::set_mode(state, PaneMode::Spelling);
}

}  // namespace quillmere
