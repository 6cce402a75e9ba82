// Opening the "Open Notebook from Server" dialog: its record made from the address it opens on, its
// first request to the server started, its popup opened and the field of its stage focused. The dialog's
// frame (server_dialog.hpp) shares its node ids and its way of starting a request.
#pragma once

#include <optional>
#include <string>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/services/server/server_state.hpp"
#include "quillmere/library/smb_location.hpp"
#include "ui/ui.hpp"

namespace quillmere {

namespace server_form {
// "server" / "user", "password", "domain" and "address".
[[nodiscard]] ui::Id name_field_id();
[[nodiscard]] ui::Id password_field_id();
[[nodiscard]] ui::Id domain_field_id();
[[nodiscard]] ui::Id address_field_id();
}  // namespace server_form

// The dialog's popup, under the root.
[[nodiscard]] ui::Id server_popup_id();

// Opens the dialog, replacing any open one. With an "smb://" address that parses, the dialog signs in at
// once (a guest without a user, else with the keyring's password or the one the prompt gave) and opens
// the folder when it holds a notebook; with a local path on an SMB mount, the mount's server; with any
// other text, the address page and its hint.
void open_server_dialog(AppState& state, std::optional<std::string> address);

// "smb://", the domain and ";" (when there is a user and a domain), the user and "@" (when there is a
// user), the host as written, then "/" and the share and "/" and the path when they are not empty;
// domain, user, share and path percent-encoded.
[[nodiscard]] std::string smb_location_url(const SmbLocation& location);

// The field of the dialog's stage focused: the address on the address page, else the name while it is
// empty, else the password.
void focus_stage_field(ui::UiContext& ui, const ServerDialogState& dialog);
// The frame that started the request was declared before it: the next one shows its busy status (and
// no longer the last attempt's message) while the server is asked.
void start_request(AppState& state, std::optional<ServerRequest> request);

}  // namespace quillmere
