// The "Open Notebook from Server" dialog: the popup "server", declared every frame while the application
// state holds a `ServerDialog`, walking from an address through the sign-in to the shares and folders of
// the server until the user opens one that holds a notebook. Each step that needs the server runs on a
// thread of its own (server_state.hpp); answers are taken at the start of the dialog's frame.
//
// The dialog also keeps the recent servers (`Settings::servers`, most recent first, no duplicates, each
// the server's address with no share and no path): a sign-in that succeeds puts its server in front, and
// with "Remember this password" checked hands the password to the keyring. Nothing else keeps a password:
// the recent texts and every location the dialog hands on are without one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/services/server/server_state.hpp"

namespace quillmere {

// The title of the warning a password the keyring did not keep is told under.
inline constexpr std::string_view kCouldntKeepPassword = "Couldn't keep the password";

// The dialog's frame: its answers taken, the recent list kept, the popup declared and its actions run.
// Nothing without a dialog; a popup the toolkit closed drops it.
void build_server_dialog(AppState& state);

// Closes the dialog and opens the notebook at the target's location with its sign-in.
void open_server_target(AppState& state, const ServerLogin& target);

// The URL of the location's server alone: no share, no path.
[[nodiscard]] std::string recent_server_text(const SmbLocation& location);

}  // namespace quillmere
