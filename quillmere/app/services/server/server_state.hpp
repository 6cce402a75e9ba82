// What the "Open Notebook from Server" form walks through: an address, a sign-in, then the shares and
// folders of the server until one holds a notebook. Each step that needs the server becomes a request
// for a listing thread; its answer is applied later, and only when no later request was made since
// (the request number decides), so an answer the user has moved past is never shown.
//
// The form's state lives on the UI thread; no lock is needed, since requests carry their number to
// the thread and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "notebook/notebook.hpp"
#include "quillmere/app/state/server_state.hpp"
#include "quillmere/library/opening.hpp"
#include "quillmere/library/server_listing.hpp"
#include "quillmere/library/smb_location.hpp"

namespace quillmere {

inline constexpr std::string_view kServerLoading = "Loading\u2026";
inline constexpr std::string_view kServerConnecting = "Connecting\u2026";
inline constexpr std::string_view kServerAddressHint = "Enter an address like smb://server/share/folder.";
inline constexpr std::string_view kServerNameHint = "Enter your name, or connect as a guest.";
inline constexpr std::string_view kServerOpenHint = "Open a folder that holds a notebook.";

[[nodiscard]] ServerDialogState new_server_dialog_state(std::string address, bool remember_available);

// The sign-in a request carries. A guest signs in with nothing; otherwise the name and domain trimmed
// of white space, the password as typed.
[[nodiscard]] ServerCredentials server_dialog_credentials(const ServerDialogState& state);

// The address read: its location kept, its user and domain filling the form; false, with the hint shown,
// for an address that is neither "smb://…" nor "//…" or "\\…". The stage stays as it is.
bool read_server_address(ServerDialogState& state);
// Connect (or Enter). At the address: the address read, then the question whether its host takes
// connections on its port (the sign-in follows its answer); an address that does not read only shows
// the hint. At the sign-in: the request for the location with the typed user, unless the name is blank
// and not a guest. While browsing: nothing.
[[nodiscard]] std::optional<ServerRequest> pending_server_entry(ServerDialogState& state);
// Opens the share or folder at `index` of the listing; nothing for an index past it.
[[nodiscard]] std::optional<ServerRequest> server_dialog_open_folder(ServerDialogState& state, std::size_t index);
// The level above the location: the folder above, or the server's shares above a share's top; nothing
// at the server's top or without a location.
[[nodiscard]] std::optional<ServerRequest> server_dialog_up(ServerDialogState& state);
// Back: while browsing, server_dialog_up, and the sign-in again at the server's top; from the sign-in,
// the address again. Every step back makes a pending answer stale.
[[nodiscard]] std::optional<ServerRequest> server_dialog_back(ServerDialogState& state);
// The login a notebook is opened with: only while browsing a folder of a share that holds sections or
// a notebook's table of contents.
[[nodiscard]] std::optional<ServerLogin> server_dialog_target(const ServerDialogState& state);

// Applies a listing thread's answer; true when it completed a sign-in (the form may then keep the
// password). At the address, a host that took the connection leads to the sign-in; one that did not is
// named in the status. A failure keeps every field as typed. A stale answer changes nothing.
bool apply_server_result(ServerDialogState& state, ServerListing answer);

// --- Requests and answers ---

// Starts a listing thread for the request, when there is one.
void start_server_request(ServerDialog& dialog, std::optional<ServerRequest> request);
// Applies every answer that came back, in the order they came; the location of the last one that
// completed a sign-in.
std::optional<SmbLocation> take_server_answers(ServerDialog& dialog);

}  // namespace quillmere
