// The banner's menu over a stored version shown in the page's place: restore it, delete it, copy it to
// another section, delete every version of a scope, hide the list.
#pragma once

#include "quillmere/app/state/app_state.hpp"
#include "ui/ui.hpp"

namespace quillmere {

ui::Id version_menu_id();
// Declares the version menu (a root-level popup) below `anchor`; a chosen row queues its action.
void build_version_menu(AppState& state, const ui::Placement& anchor);

}  // namespace quillmere
