// Saving the page on screen; see the header.
#include "quillmere/app/services/saving.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/services/conflicts/conflicts.hpp"
#include "quillmere/app/state/failure_text.hpp"
#include "quillmere/app/services/profile.hpp"
#include "quillmere/app/state/ids.hpp"
#include "quillmere/app/services/undo/filetime.hpp"
#include "quillmere/app/services/undo/history.hpp"
#include "quillmere/app/services/unsaved.hpp"
#include "quillmere/app/services/window_title.hpp"
#include "quillmere/desktop/native_dialogs.hpp"
#include "quillmere/surface/input_trace.hpp"

namespace quillmere {

namespace saving_detail {

// Whether later typing at the caret extends the editor's newest journal entry rather than adding one.
bool typing_run_open(const canvas::PageEditor& editor) {
  return editor.typing_run && editor.typing_run->journal_length == editor.undo.size() &&
         canvas::continues_typing_run(editor, *editor.typing_run);
}

// The edit of `ops` for the open page handed to its section without waiting; it becomes the edit in
// flight, which must be settled first. Whatever the queue refuses at once goes to
// report_unsaved_change: the editor still shows the change, and reloading the page without keeping its
// text would lose it. True when the section took the edit.
// `against` is the page the operations were made against, when the editor knows it: the owner carries
// them over whatever reached the section since the page was shown. `marks`: the answer settles the
// page's undo marks and title (the editor's own changes, not a command's).
std::expected<bool, std::string> post_page_ops(AppState& state, std::vector<onestore::PageOp> ops,
                                               std::optional<onestore::Page> against, bool marks) {
  if (state.edit_in_flight) {
    std::fprintf(stderr, "An edit was handed over while another was in flight\n");
    std::abort();
  }
  SectionView& view = *state.section_view;
  const onestore::ExGuid page = *view.current_page;
  onestore::Edit edit;
  edit.at = filetime_now();
  edit.ops = wrap_page_ops(std::move(ops), page);
  std::optional<notebook::ShownPage> shown;
  if (against) shown = notebook::ShownPage{page, std::move(*against)};
  // The answer wakes the loop, so the frame that settles it comes without input.
  auto posted = notebook::post_edit(*view.section, state.user_name, std::move(edit), std::move(shown),
                                    [wake = state.workers.wake.clone()] { wake.wake_by_ref(); });
  if (!posted) {
    if (auto kept = report_unsaved_change(state, notebook::to_string(posted.error())); !kept)
      return std::unexpected(kept.error());
    return false;
  }
  EditInFlight flight{std::move(*posted), view.section, page};
  if (marks) {
    const canvas::PageEditor& editor = state.canvas->editor;
    flight.marks = PageMarks{editor.undo.size(), editor.redo.size(), typing_run_open(editor)};
    flight.title = canvas::active_outline(editor).title;
  }
  state.edit_in_flight.emplace(std::move(flight));
  return true;
}

// What the editor holds handed over as the edit in flight; nothing in flight may be there.
std::expected<void, std::string> hand_over(AppState& state) {
  canvas::PendingPageChanges changes = canvas::take_page_changes(*state.canvas);
  if (auto* failed = std::get_if<canvas::pending_changes::Failed>(&changes))
    return report_unsaved_change(state, failed->message);
  auto& [ops, against] = std::get<canvas::pending_changes::Ok>(changes);
  if (ops.empty() || !state.section_view || !state.section_view->section || !state.section_view->current_page)
    return {};
  // Pages that must not change: the next frame shows them as stored again, which takes the change back.
  if (page_refuses_edits(state)) {
    state.page_flush_due = true;
    return {};
  }
  auto posted = post_page_ops(state, std::move(ops), std::move(against), true);
  if (!posted) return std::unexpected(posted.error());
  return {};
}

// The answer taken (waiting for it when it has not come) and what it settles.
std::expected<void, std::string> settle_answer(AppState& state) {
  EditInFlight flight = std::move(*state.edit_in_flight);
  state.edit_in_flight.reset();
  auto answer = flight.answer.wait();
  SectionView* view = state.section_view ? &*state.section_view : nullptr;
  const bool shown = view && view->section == flight.section && view->current_page == flight.page;
  if (!answer) {
    const std::string message = notebook::to_string(answer.error());
    if (shown) return report_unsaved_change(state, message);
    // Every road off the page waits for its answer first, so this is a page no longer shown whose
    // editor has gone: its text cannot be put back, only the failure said.
    std::fprintf(stderr, "Saving failed: %s\n", message.c_str());
    show_message_detached(MessageKind::Warning, "Change not saved", message);
    return {};
  }
  if (flight.title && shown) {
    // A changed title shows in the page list once it is stored.
    auto pages = notebook::list_section_pages(*view->section);
    if (!pages) return std::unexpected(notebook::to_string(pages.error()));
    view->pages = std::move(*pages);
    update_window_title(state);
    request_redraw(state);  // the frame that settled it was drawn with the old title
  }
  if (flight.marks)
    reconcile_page_marks(state.history, flight.page, flight.marks->undo_length, flight.marks->redo_length,
                         flight.marks->open_run);
  return {};
}

}  // namespace saving_detail

using namespace saving_detail;

bool listed(const std::vector<PageKey>& pages, const PageKey& page) {
  return std::find(pages.begin(), pages.end(), page) != pages.end();
}

BannerKind banner_kind(const PageStanding& standing) {
  if (listed(standing.versions, standing.open)) return BannerKind::Version;
  if (listed(standing.conflicts, standing.open)) return BannerKind::ConflictPage;
  if (!standing.conflicts.empty()) return BannerKind::PrimaryWithConflicts;
  return BannerKind::None;
}

std::vector<onestore::Op> wrap_page_ops(std::vector<onestore::PageOp> ops, const onestore::ExGuid& page) {
  std::vector<onestore::Op> wrapped;
  wrapped.reserve(ops.size());
  for (onestore::PageOp& op : ops) wrapped.emplace_back(onestore::op::Page{page, std::move(op)});
  return wrapped;
}

bool page_refuses_edits(const AppState& state) {
  if (state.page_standing) {
    const BannerKind kind = banner_kind(*state.page_standing);
    if (kind == BannerKind::Version || kind == BannerKind::ConflictPage) return true;
  }
  if (stored_version_shown(state)) return true;
  return state.section_view && is_recycle_bin_path(state.section_view->path);
}

StoredPageRequest stored_page_request(const SectionView& view, const onestore::ExGuid& page) {
  return {page, view.section};
}

std::expected<void, std::string> settle_edit_in_flight(AppState& state) {
  if (!state.edit_in_flight) return {};
  return settle_answer(state);
}

std::expected<void, std::string> commit_page_edit(AppState& state) {
  if (auto settled = settle_edit_in_flight(state); !settled) return settled;
  if (auto handed = hand_over(state); !handed) return handed;
  return settle_edit_in_flight(state);
}

std::expected<void, std::string> hand_page_edit(AppState& state) {
  if (state.edit_in_flight && !state.edit_in_flight->answer.answered()) {
    state.page_changed = true;  // again in the frame the answer's wake brings
    return {};
  }
  if (auto settled = settle_edit_in_flight(state); !settled) return settled;
  return hand_over(state);
}

std::expected<void, std::string> show_saved_page(AppState& state) {
  if (!state.section_view || !state.section_view->section || !state.section_view->current_page) return {};
  const StoredPageRequest request = stored_page_request(*state.section_view, *state.section_view->current_page);
  // A stored version shown goes back to that version, not to the page it is a version of.
  const std::optional<ShownVersion> version = shown_stored_version(state);
  auto stored = version ? notebook::load_page_version(*request.section, request.page, version->version)
                        : notebook::load_page(*request.section, request.page);
  if (!stored) return std::unexpected(notebook::to_string(stored.error()));
  const canvas::CanvasOutcome outcome = canvas::reload_page(*state.canvas, std::move(*stored));
  if (const canvas::CanvasFailure* failure = outcome.failure()) return std::unexpected(failure_text(*failure));
  record_outcome(state, outcome);
  return {};
}

std::expected<void, std::string> flush_page_edit(AppState& state) {
  if (state.canvas->editor.provisional) {
    state.page_flush_due = true;  // again next frame, once the composition has ended
    return {};
  }
  state.page_flush_due = false;
  if (auto committed = commit_page_edit(state); !committed) return committed;
  if (!state.section_view) return {};
  if (auto shown = show_saved_page(state); !shown) return shown;
  update_window_title(state);
  request_redraw(state);
  return {};
}

std::expected<void, std::string> save_page_ops(AppState& state, std::vector<onestore::PageOp> ops) {
  if (ops.empty()) return {};
  if (!state.section_view || !state.section_view->section || !state.section_view->current_page)
    return std::unexpected(std::string("No section is open"));
  if (auto settled = settle_edit_in_flight(state); !settled) return settled;
  auto posted = post_page_ops(state, std::move(ops), std::nullopt, false);
  if (!posted) return std::unexpected(posted.error());
  if (!*posted) return {};
  if (auto settled = settle_edit_in_flight(state); !settled) return settled;
  return flush_page_edit(state);
}

// --- The save step and the caret step ---

namespace saving_detail {

// The input method's candidate window goes to `area` (logical units in the window); a line of the input
// trace says where.
void set_input_method_area(AppState& state, const ui::Rect& area) {
  if (!state.window) return;
  state.window->set_ime_area(area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0);
  char line[96];
  std::snprintf(line, sizeof line, "ImeArea %g %g %g %g", area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0);
  trace_input(line);
}

}  // namespace saving_detail

// A text field taking composed text has its caret followed whenever it moves; the page's caret is
// followed by the caret step.
void follow_field_caret(AppState& state) {
  const std::optional<ui::Rect> caret = ui::ui_field_caret_rect(state.ui);
  if (!caret || !state.ime_allowed) {
    state.field_ime_area.reset();
    return;
  }
  if (caret == state.field_ime_area) return;
  state.field_ime_area = caret;
  saving_detail::set_input_method_area(state, *caret);
}

std::expected<void, std::string> sync_caret(AppState& state) {
  // A focused text field's caret is the one the input method follows.
  if (ui::ui_field_caret_rect(state.ui)) return {};
  auto caret = canvas::caret_rect(*state.canvas);
  if (!caret) return {};  // no caret: nothing for the input method to follow
  const ui::Rect area = ui::ui_last_rect(state.ui, page_node_id()).value_or(ui::Rect{});
  const float s = state.frame_scale > 0 ? state.frame_scale : 1.0f;
  saving_detail::set_input_method_area(
      state, {area.x0 + caret->x0 / s, area.y0 + caret->y0 / s, area.x0 + caret->x1 / s, area.y0 + caret->y1 / s});
  return {};
}

std::expected<void, std::string> save_page_changes(AppState& state, SaveWait wait) {
  const Instant start = Clock::now();
  auto committed = wait == SaveWait::Answer ? commit_page_edit(state) : hand_page_edit(state);
  profile_log("save", start);
  update_window_title(state);
  if (auto caret = sync_caret(state); !caret) return caret;
  return committed;
}

}  // namespace quillmere
