// Saving the page on screen; see the header.
#include "quillmere/app/saving.hpp"

#include <algorithm>

#include "quillmere/app/app_state.hpp"
#include "quillmere/app/body/banner.hpp"
#include "quillmere/app/failure_text.hpp"
#include "quillmere/app/undo/filetime.hpp"
#include "quillmere/app/unsaved.hpp"
#include "quillmere/app/window_title.hpp"

namespace quillmere {

namespace saving_detail {

// Whether later typing at the caret extends the editor's newest journal entry rather than adding one.
bool typing_run_open(const canvas::PageEditor& editor) {
  return editor.typing_run && editor.typing_run->journal_length == editor.undo.size() &&
         canvas::continues_typing_run(editor, *editor.typing_run);
}

// The edit of `ops` for the open page handed to its section. Whatever the queue refuses goes to
// report_unsaved_change: the editor still shows the change, and reloading the page without keeping its
// text would lose it. True when the section took the edit.
// `against` is the page the operations were made against, when the editor knows it: the owner carries
// them over whatever reached the section since the page was shown.
std::expected<bool, std::string> queue_page_ops(AppState& state, std::vector<onestore::PageOp> ops,
                                                std::optional<onestore::Page> against = std::nullopt) {
  SectionView& view = *state.section_view;
  const onestore::ExGuid page = *view.current_page;
  onestore::Edit edit;
  edit.at = filetime_now();
  edit.ops = wrap_page_ops(std::move(ops), page);
  std::optional<notebook::ShownPage> shown;
  if (against) shown = notebook::ShownPage{page, std::move(*against)};
  auto submitted = notebook::submit_edit(*view.section, state.user_name, std::move(edit), std::move(shown));
  if (submitted) return true;
  if (auto kept = report_unsaved_change(state, notebook::to_string(submitted.error())); !kept)
    return std::unexpected(kept.error());
  return false;
}

}  // namespace saving_detail

using namespace saving_detail;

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

std::expected<void, std::string> commit_page_edit(AppState& state) {
  canvas::PendingPageChanges changes = canvas::take_page_changes(*state.canvas);
  if (auto* failed = std::get_if<canvas::pending_changes::Failed>(&changes))
    return report_unsaved_change(state, failed->message);
  auto& [ops, against] = std::get<canvas::pending_changes::Ok>(changes);
  if (ops.empty() || !state.section_view || !state.section_view->section || !state.section_view->current_page)
    return {};
  SectionView& view = *state.section_view;
  const onestore::ExGuid page = *view.current_page;
  // Pages that must not change: the next frame shows them as stored again, which takes the change back.
  if (page_refuses_edits(state)) {
    state.page_flush_due = true;
    return {};
  }
  auto queued = queue_page_ops(state, std::move(ops), std::move(against));
  if (!queued) return std::unexpected(queued.error());
  if (!*queued) return {};
  const canvas::PageEditor& editor = state.canvas->editor;
  if (canvas::active_outline(editor).title) {
    // A changed title shows in the page list at once.
    auto pages = notebook::list_section_pages(*view.section);
    if (!pages) return std::unexpected(notebook::to_string(pages.error()));
    view.pages = std::move(*pages);
  }
  reconcile_page_marks(state.history, page, editor.undo.size(), editor.redo.size(), typing_run_open(editor));
  return {};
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
  auto queued = queue_page_ops(state, std::move(ops));
  if (!queued) return std::unexpected(queued.error());
  if (!*queued) return {};
  return flush_page_edit(state);
}

}  // namespace quillmere
