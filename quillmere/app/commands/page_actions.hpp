// The queued actions that change the open section's pages: a new page or subpage, pages reordered,
// a page moved into another section of the notebook, pages deleted, a recorded change run forward and
// a conflict copy deleted; and the open page's date changed.
//
// What stays true:
// - Every change the user can take back goes onto the undo history as it is made: a new page (with the
//   page shown before as its stand-in), the order before a reorder, a move (run as the undo of the page
//   coming in, so its inverse is the entry), pages deleted into the recycle bin (likewise).
// - Pages deleted for good are asked about first and leave no entry: nothing could bring them back.
// - Each action saves the open page's pending change before it touches the section, so the change is
//   queued before the section's page list moves under it.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "onestore/onestore.hpp"
#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/services/pages/pages.hpp"

namespace quillmere {

inline constexpr const char* kTargetNotInNotebook = "That section is not in the notebook";
inline constexpr const char* kDeleteForGoodQuestion = "Are you sure you want to delete this page for good?";
inline constexpr const char* kDeleteForGoodDetail = "It can't be restored.";

// Change Page Date (`time` false) or Change Page Time (true): asks for a new date or time of the open
// page, shown in local time, and puts it into the page's title as one undoable edit. Nothing when the
// title shows no date or the user cancels; the dialog's failure text (kChooseAnotherDateOrTime,
// kDateOutOfRange, kNoDialogProgram) for an answer that gives no moment.
[[nodiscard]] std::expected<void, std::string> change_page_date_time(AppState& state, bool time);

// The actions, each on the open section. Failures are single lines for standard error.
[[nodiscard]] std::expected<void, std::string> create_page(AppState& state, const action::CreatePage& create);
[[nodiscard]] std::expected<void, std::string> run_undoable_change(AppState& state, UndoOp op);
[[nodiscard]] std::expected<void, std::string> delete_pages(AppState& state, const action::DeletePages& request);
[[nodiscard]] std::expected<void, std::string> reorder_pages(AppState& state, const action::ReorderPages& request);
[[nodiscard]] std::expected<void, std::string> move_page_to_section(AppState& state,
                                                                  const action::MovePageToSection& request);
// The copy goes to the end of the other section under fresh identities, the page staying where it is.
[[nodiscard]] std::expected<void, std::string> copy_page_to_section(AppState& state,
                                                                  const action::CopyPageToSection& request);
// The same for a stored version of the page (none: the page as it is now), into the notebook's section
// at `target`. A conflict copy names the page it is listed as.
[[nodiscard]] std::expected<void, std::string> copy_page_into_section(
    AppState& state, const std::string& target, const onestore::ExGuid& page,
    const std::optional<onestore::ExGuid>& version, const std::optional<onestore::ExGuid>& listed_as = std::nullopt);
[[nodiscard]] std::expected<void, std::string> delete_conflict_page(AppState& state,
                                                                  const action::DeleteConflictPage& request);

}  // namespace quillmere
