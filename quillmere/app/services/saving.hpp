// Saving the page on screen: the canvas's pending page operations become one queued edit of the open
// section, stamped with the wall clock, and the undo history's page marks follow the editor's journals.
//
// The frame hands its edit over without waiting for the section's answer: the letter is on the screen
// already, and the answer waits on the cache's COMMIT, whose sync to the disk can take a good part of a
// second. At most one edit is in flight; what the editor makes meanwhile stays in its pending changes
// and goes as one edit behind it, so the section takes edits in the order they were made.
//
// What stays true:
// - An edit reaches the section's queue at most one frame after the editor made it, or after the
//   answer to the edit in flight came (the frame hands over once a frame; every command that changes
//   or leaves the page commits first, and commit_page_edit waits for the edit in flight and its own).
// - What counts as saved (the page list's titles, the undo history's page marks) follows an edit only
//   once its answer came; a failure answered later goes to report_unsaved_change like one at once.
// - A change the section must not take (an earlier version shown, a conflict copy, a section in the
//   recycle bin) is not queued; `page_flush_due` makes the next frame show the page as stored, once.
// - A change the queue did not take is never dropped quietly: every refusal goes to
//   report_unsaved_change, which keeps the text (clipboard or recovery file) before the page goes back
//   to what is saved, or leaves the page showing it and fails.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "notebook/notebook.hpp"
#include "onestore/onestore.hpp"
#include "quillmere/app/state/saving_state.hpp"

namespace quillmere {

struct AppState;
struct PageKey;
struct PageStanding;
struct SectionView;

// Each operation as an operation of `page`, in order; `ops` is consumed.
[[nodiscard]] std::vector<onestore::Op> wrap_page_ops(std::vector<onestore::PageOp> ops, const onestore::ExGuid& page);

// What reads a page back from its section: the page and a shared handle to the section.
struct StoredPageRequest {
  onestore::ExGuid page;
  std::shared_ptr<notebook::Section> section;
};
[[nodiscard]] StoredPageRequest stored_page_request(const SectionView& view, const onestore::ExGuid& page);

// What the open page is, by its standing: an ordinary page, an earlier version, a conflict copy, or a
// page that has conflict copies.
enum class BannerKind : std::uint8_t { None, Version, ConflictPage, PrimaryWithConflicts };

BannerKind banner_kind(const PageStanding& standing);
// Whether `page` is one of `pages`.
[[nodiscard]] bool listed(const std::vector<PageKey>& pages, const PageKey& page);

// Whether the page shown must not change: an earlier version of it, or a conflict copy (the page that has
// the conflicts may be edited), or a page of a section in the recycle bin.
[[nodiscard]] bool page_refuses_edits(const AppState& state);

// Queues what the editor holds for the open section and waits for the answer, after the one in flight;
// see the header. Fails with the section's own failure to list its pages after a title change, or with
// what report_unsaved_change answers.
[[nodiscard]] std::expected<void, std::string> commit_page_edit(AppState& state);
// The frame's hand-over: the answer in flight taken when it has come, then what the editor holds handed
// over without waiting. While an answer is still awaited the editor keeps its changes and
// `page_changed` stays set: the answer's wake brings the frame that hands them over.
[[nodiscard]] std::expected<void, std::string> hand_page_edit(AppState& state);
// Waits for the answer in flight, if any, and settles it as above.
[[nodiscard]] std::expected<void, std::string> settle_edit_in_flight(AppState& state);
// Commits, then shows the page as the section stores it. Waits (sets `page_flush_due`) while an
// input-method composition is open.
[[nodiscard]] std::expected<void, std::string> flush_page_edit(AppState& state);
// Queues operations a command built itself for the open page, then flushes. "No section is open".
[[nodiscard]] std::expected<void, std::string> save_page_ops(AppState& state, std::vector<onestore::PageOp> ops);
// The open section's page as it is stored, merged into what the canvas shows; nothing for a page of its
// own.
[[nodiscard]] std::expected<void, std::string> show_saved_page(AppState& state);

// The save step: the canvas's page changes queued for the shown section, the title and the caret
// followed. The frame's own step hands them over without waiting for the section's answer
// (hand_page_edit); every other caller waits for it (commit_page_edit).
enum class SaveWait : std::uint8_t { Answer, HandOver };
[[nodiscard]] std::expected<void, std::string> save_page_changes(AppState& state, SaveWait wait = SaveWait::Answer);
// The caret step: the input method's cursor area follows the caret.
[[nodiscard]] std::expected<void, std::string> sync_caret(AppState& state);

// A focused text field's caret, followed by the input method whenever it moves while the field takes
// composed text.
void follow_field_caret(AppState& state);

}  // namespace quillmere
