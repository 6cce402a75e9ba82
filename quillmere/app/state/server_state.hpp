// The "Open Notebook from Server" form as the window holds it while it is open: the stage it is at, what
// was typed, the listing last accepted, the request number that decides which answer counts, and the
// channel the listing threads answer on. The form's steps and the listing requests they make live with
// the requests (server/server_state.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "notebook/notebook.hpp"
#include "quillmere/library/server_listing.hpp"
#include "quillmere/library/smb_location.hpp"

namespace quillmere {

enum class ServerStage : std::uint8_t { AddressPage = 0, SignInPage = 1, BrowsePage = 2 };
// The "Remember this password" choice: unavailable without the keyring's client.
enum class RememberOption : std::uint8_t { Unavailable = 0, Off = 1, On = 2 };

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

// The form's state with the channel its answers come back on. Dropping it drops the answers still on
// their way: the threads find no receiver and their listings go.
struct ServerDialog {
  ServerDialogState state;
  ServerLister lister = list_server_folder;
  std::function<void()> wake;  // after each answer is sent, from the listing thread
  std::pair<notebook::FifoSender<ServerListing>, notebook::FifoReceiver<ServerListing>> answers =
      notebook::fifo_channel<ServerListing>();
};

}  // namespace quillmere
