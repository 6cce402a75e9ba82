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

#include "quillmere/app/app_state.hpp"
#include "quillmere/app/server/server_state.hpp"

namespace quillmere {

// The title of the warning a password the keyring did not keep is told under.
inline constexpr std::string_view kCouldntKeepPassword = "Couldn't keep the password";

[[nodiscard]] ui::Id server_popup_id();

// Opens the dialog, replacing any open one. With an "smb://" address that parses, the dialog signs in at
// once (a guest without a user, else with the keyring's password or the one the prompt gave) and opens
// the folder when it holds a notebook; with a local path on an SMB mount, the mount's server; with any
// other text, the address page and its hint.
void open_server_dialog(AppState& state, std::optional<std::string> address);

// A recent server's row used: forgotten (and the settings saved), or connected to without opening
// anything by itself.
void saved_server_action(AppState& state, std::size_t index, bool forget);

// The dialog's frame: its answers taken, the recent list kept, the popup declared and its actions run.
// Nothing without a dialog; a popup the toolkit closed drops it.
void build_server_dialog(AppState& state);

// Closes the dialog and opens the notebook at the target's location with its sign-in.
void open_server_target(AppState& state, const ServerLogin& target);

// "smb://", the domain and ";" (when there is a user and a domain), the user and "@" (when there is a
// user), the host as written, then "/" and the share and "/" and the path when they are not empty;
// domain, user, share and path percent-encoded.
[[nodiscard]] std::string smb_location_url(const SmbLocation& location);
// The URL of the location's server alone: no share, no path.
[[nodiscard]] std::string recent_server_text(const SmbLocation& location);

}  // namespace quillmere
