// The "new icloud notebook" dialog: the name of a new notebook in iCloud Drive. This desktop has no iCloud
// Drive folder, so Create only says that it must be turned on, and nothing is made.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "ui/ui.hpp"

namespace quillmere {

struct AppState;

struct NewICloudNotebookState {
  std::string name;                    // being edited
  std::optional<std::string> problem;  // shown under the name once set
};

ui::Id new_icloud_notebook_popup_id();
ui::Id new_icloud_notebook_name_id();

// "iCloud Notebook", else the first of "iCloud Notebook 2", "iCloud Notebook 3", … no open notebook is
// named.
std::string default_icloud_notebook_name(std::span<const std::string> open_names);
// Fills the record with a default name no open notebook has, opens the popup and focuses the name field.
void open_new_icloud_notebook(AppState& state);

// One frame of the dialog.
void new_icloud_notebook_dialog(AppState& state);

}  // namespace quillmere
