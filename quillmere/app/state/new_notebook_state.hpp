// The new iCloud notebook dialog's record: the name being edited and the problem shown under it. And its
// opener, which starts the name as one no open notebook has.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace quillmere {

struct AppState;

struct NewICloudNotebookState {
  std::string name;                    // being edited
  std::optional<std::string> problem;  // shown under the name once set
};

// "iCloud Notebook", else the first of "iCloud Notebook 2", "iCloud Notebook 3", … no open notebook is
// named.
std::string default_icloud_notebook_name(std::span<const std::string> open_names);
// Fills the record with a default name no open notebook has, opens the popup and focuses the name field.
void open_new_icloud_notebook(AppState& state);

}  // namespace quillmere
