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
#include "quillmere/library/opening.hpp"
#include "quillmere/library/server_listing.hpp"
#include "quillmere/library/smb_location.hpp"

namespace quillmere {

enum class ServerStage : std::uint8_t { AddressPage = 0, SignInPage = 1, BrowsePage = 2 };
// The "Remember this password" choice: unavailable without the keyring's client.
enum class RememberOption : std::uint8_t { Unavailable = 0, Off = 1, On = 2 };

inline constexpr std::string_view kServerLoading = "Loading\u2026";
inline constexpr std::string_view kServerConnecting = "Connecting\u2026";
inline constexpr std::string_view kServerAddressHint = "Enter an address like smb://server/share/folder.";
inline constexpr std::string_view kServerNameHint = "Enter your name, or connect as a guest.";
inline constexpr std::string_view kServerOpenHint = "Open a folder that holds a notebook.";

struct ServerDialogState {
  std::string address;
  std::string name;
  std::string password;  // never shown, logged or stored from here
  std::string domain;
  ServerFolder listing;  // what the last accepted answer gave for `location`
  // Set when an address is read, then replaced only by the location of each accepted answer; a request
  // is made for a copy, so a folder that fails to open leaves the one shown.
  std::optional<SmbLocation> location;
  // The local path the form was opened for (on an SMB mount, or any text that is no server address).
  std::optional<std::string> local_path;
  std::optional<std::string> status;  // busy (`busy` set) or a message; none: no status line
  bool busy = false;
  std::uint64_t request = 0;  // the generation: raised by every request and by Back from the sign-in
  bool guest = false;
  bool open_when_ready = false;
  // The section of the notebook the place named (its file's path in the notebook), shown once it opens.
  std::optional<std::string> section;
  // A named place, its host asked first: once it answered, the kept password signs in (none: the form
  // asks), so that a server out of reach is named before the keyring is asked anything.
  bool sign_in_when_reached = false;
  ServerStage stage = ServerStage::AddressPage;
  RememberOption remember = RememberOption::Unavailable;
};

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

// The form's state with the channel its answers come back on. Dropping it drops the answers still on
// their way: the threads find no receiver and their listings go.
struct ServerDialog {
  ServerDialogState state;
  ServerLister lister = list_server_folder;
  std::function<void()> wake;  // after each answer is sent, from the listing thread
  std::pair<notebook::FifoSender<ServerListing>, notebook::FifoReceiver<ServerListing>> answers =
      notebook::fifo_channel<ServerListing>();
};

// Starts a listing thread for the request, when there is one.
void start_server_request(ServerDialog& dialog, std::optional<ServerRequest> request);
// Applies every answer that came back, in the order they came; the location of the last one that
// completed a sign-in.
std::optional<SmbLocation> take_server_answers(ServerDialog& dialog);

}  // namespace quillmere
