// The "new icloud notebook" dialog: the name of a new notebook in iCloud Drive. This desktop has no iCloud
// Drive folder, so Create only says that it must be turned on, and nothing is made.
#pragma once

#include "quillmere/app/state/ids.hpp"
#include "quillmere/app/state/new_notebook_state.hpp"
#include "ui/ui.hpp"

namespace quillmere {

struct AppState;

// One frame of the dialog.
void new_icloud_notebook_dialog(AppState& state);

}  // namespace quillmere
