// Renaming in place: a page's row in the page list, or a section's tab (or its row in the notebook's
// list), turns into a text field holding the current name. The row or tab that holds the field reports
// Enter or Escape; `rename_page` then gives the new name or drops it. A page takes its new title at once
// through its section's edit queue, as an undoable step; a section's file is renamed after the frame.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "onestore/onestore.hpp"
#include "quillmere/app/state/rename_state.hpp"
#include "ui/ui.hpp"

namespace quillmere {

struct AppState;

inline constexpr std::string_view kRenameKey = "rename";

// `text` without white space at either end.
[[nodiscard]] std::string trimmed_name(std::string_view text);

// Ends the rename in progress, giving the name when `commit` (a blank name changes nothing); focus goes
// back to the page. A page's failure is returned; a section's name the notebook refuses keeps the field
// open with the reason, and is returned too.
[[nodiscard]] std::expected<void, std::string> finish_rename(AppState& state, bool commit);
// A section tab's rename ended: Escape closes it, Enter gives the name to the notebook after the frame.
// A name the library refuses keeps the field open with the reason; that reason, if any, is returned.
std::optional<std::string> finish_section_rename(AppState& state, bool commit);
// `finish_rename` for the rows and tabs: a page's failure is shown in the warning "Couldn't rename the
// page".
void rename_page(AppState& state, bool commit);

// A button pressed away from the rename field (as laid out last frame) commits the rename; the press
// itself still goes on to what it lands on.
void finish_rename_on_press(AppState& state, const ui::UiEvent& event);

// The rename field's record for the page's row while that page is being renamed, else null.
[[nodiscard]] RenameTarget* page_rename_field(AppState& state, const onestore::ExGuid& page);
// The same for a section of the shown notebook.
[[nodiscard]] RenameState* section_rename_state(AppState& state, std::string_view section);

}  // namespace quillmere
