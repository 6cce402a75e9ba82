// Starting a rename in place: the record of what is renamed set, and the field that edits the name
// given the focus. Renaming itself (the name given to the page or the notebook) is the rename
// command's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "onestore/onestore.hpp"
#include "quillmere/app/state/rename_state.hpp"

namespace quillmere {

struct AppState;

// The shown section's list entry of the page; null when no section is shown or it does not list it.
[[nodiscard]] const onestore::PageListEntry* listed_page(const AppState& state, const onestore::ExGuid& page);

// The name a section's rename starts with: the path's last component, less a final ".one" (lower case
// only; a name that is only the ending starts empty).
[[nodiscard]] std::string section_rename_text(std::string_view path);

// Starts renaming `target`, replacing a rename in progress without committing it. A section renamed
// outside the tabs shows the notebook's list, where its field is.
void start_rename(AppState& state, RenameSubject target);

// In-place rename of a section tab: started with the tab's name (a double click), the field keyed
// "rename" over the tab.
void start_section_rename(AppState& state, std::size_t index);

}  // namespace quillmere
