#include "quillmere/app/services/server/server_state.hpp"

#include <utility>

#include "onestore/onestore.hpp"

namespace quillmere {

namespace server_state_detail {

// The forms the form takes as a server address: "smb://" in any letter case, or a path that starts
// with two slashes or backslashes. A bare "nas/share" reads as a local path elsewhere, so it is not
// taken here either.
bool written_as_server_address(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.size() >= 6 && onestore::ascii_iequal(trimmed.substr(0, 6), "smb://")) return true;
  const auto separator = [](char c) { return c == '/' || c == '\\'; };
  return trimmed.size() >= 2 && separator(trimmed[0]) && separator(trimmed[1]);
}

// A request for `location` with the form's sign-in; the location names the typed user (none for a
// guest or a blank name), so the answer's location says who signed in.
ServerRequest request_for(ServerDialogState& state, SmbLocation location, std::string_view status) {
  ++state.request;
  state.status = std::string(status);
  state.busy = true;
  ServerCredentials sign_in = server_dialog_credentials(state);
  location.user = sign_in.user.empty() ? std::nullopt : std::optional<std::string>(sign_in.user);
  return ServerRequest{ServerLogin{std::move(location), std::move(sign_in.user), std::move(sign_in.password),
                                   std::move(sign_in.domain)},
                       state.request};
}

// Whether the address's host takes connections, asked with no sign-in at all.
ServerRequest reach_request_for(ServerDialogState& state, SmbLocation location) {
  ++state.request;
  state.status = std::string(kServerConnecting);
  state.busy = true;
  return ServerRequest{ServerLogin{std::move(location), {}, {}, {}}, state.request, true};
}

void show_message(ServerDialogState& state, std::string_view text) {
  state.status = std::string(text);
  state.busy = false;
}

void clear_status(ServerDialogState& state) {
  state.status.reset();
  state.busy = false;
}

// The entries a step into the listing picks from: the shares of a server, else the folders.
const std::vector<std::string>& entries_of(const ServerDialogState& state) {
  return state.location && state.location->share.empty() ? state.listing.shares : state.listing.folders;
}

}  // namespace server_state_detail

ServerDialogState new_server_dialog_state(std::string address, bool remember_available) {
  ServerDialogState state;
  state.address = std::move(address);
  state.remember = remember_available ? RememberOption::Off : RememberOption::Unavailable;
  return state;
}

ServerCredentials server_dialog_credentials(const ServerDialogState& state) {
  if (state.guest) return {};
  return {std::string(trim_white_space(state.name)), state.password, std::string(trim_white_space(state.domain))};
}

bool read_server_address(ServerDialogState& state) {
  using namespace server_state_detail;
  std::optional<SmbLocation> parsed =
      written_as_server_address(state.address) ? parse_smb_location(state.address) : std::nullopt;
  if (!parsed) {
    show_message(state, kServerAddressHint);
    return false;
  }
  if (parsed->user) state.name = *parsed->user;
  state.domain = parsed->domain;
  state.location = std::move(parsed);
  clear_status(state);
  return true;
}

std::optional<ServerRequest> pending_server_entry(ServerDialogState& state) {
  using namespace server_state_detail;
  switch (state.stage) {
    case ServerStage::AddressPage:
      if (!read_server_address(state)) return std::nullopt;
      return reach_request_for(state, *state.location);
    case ServerStage::SignInPage:
      if (!state.guest && trim_white_space(state.name).empty()) {
        show_message(state, kServerNameHint);
        return std::nullopt;
      }
      if (!state.location) return std::nullopt;
      return request_for(state, *state.location, kServerConnecting);
    case ServerStage::BrowsePage:
      break;
  }
  return std::nullopt;
}

std::optional<ServerRequest> server_dialog_open_folder(ServerDialogState& state, std::size_t index) {
  using namespace server_state_detail;
  if (!state.location) return std::nullopt;
  const std::vector<std::string>& entries = entries_of(state);
  if (index >= entries.size()) return std::nullopt;
  SmbLocation location = *state.location;
  const std::string& entry = entries[index];
  if (location.share.empty()) location.share = entry;
  else location.path = location.path.empty() ? entry : location.path + "/" + entry;
  return request_for(state, std::move(location), kServerLoading);
}

std::optional<ServerRequest> server_dialog_up(ServerDialogState& state) {
  using namespace server_state_detail;
  if (!state.location) return std::nullopt;
  SmbLocation location = *state.location;
  if (const std::size_t slash = location.path.rfind('/'); slash != std::string::npos) {
    location.path.resize(slash);
  } else if (!location.path.empty()) {
    location.path.clear();
  } else if (!location.share.empty()) {
    location.share.clear();
  } else {
    return std::nullopt;
  }
  return request_for(state, std::move(location), kServerLoading);
}

std::optional<ServerRequest> server_dialog_back(ServerDialogState& state) {
  using namespace server_state_detail;
  if (state.stage == ServerStage::BrowsePage) {
    if (std::optional<ServerRequest> up = server_dialog_up(state)) return up;
    // Above the server's shares: the sign-in again, with nothing pending.
    state.stage = ServerStage::SignInPage;
  } else {
    state.stage = ServerStage::AddressPage;
  }
  ++state.request;
  clear_status(state);
  return std::nullopt;
}

std::optional<ServerLogin> server_dialog_target(const ServerDialogState& state) {
  if (state.stage != ServerStage::BrowsePage || !state.location || state.location->share.empty()) return std::nullopt;
  if (state.listing.sections.empty() && !state.listing.notebook) return std::nullopt;
  const ServerCredentials sign_in = server_dialog_credentials(state);
  return ServerLogin{*state.location, sign_in.user, sign_in.password, sign_in.domain};
}

bool apply_server_result(ServerDialogState& state, ServerListing answer) {
  using namespace server_state_detail;
  if (answer.number != state.request) return false;
  if (state.stage == ServerStage::AddressPage) {
    // The answer to the reach question: the sign-in once the host took the connection.
    if (answer.listed) {
      state.stage = ServerStage::SignInPage;
      clear_status(state);
    } else {
      show_message(state, smb_error_text(answer.listed.error(), answer.location, false));
    }
    return false;
  }
  if (answer.listed) {
    const bool signed_in = state.stage == ServerStage::SignInPage;
    state.stage = ServerStage::BrowsePage;
    state.listing = std::move(*answer.listed);
    state.location = std::move(answer.location);
    clear_status(state);
    return signed_in;
  }
  const notebook::IoError& failure = answer.listed.error();
  show_message(state, smb_error_text(failure, answer.location, state.guest));
  const notebook::SmbFailure kind = notebook::smb_error_kind(failure);
  // What the user typed stays for the next attempt, the password too.
  if (kind == notebook::SmbFailure::SignIn || kind == notebook::SmbFailure::Denied ||
      state.stage != ServerStage::BrowsePage)
    state.stage = ServerStage::SignInPage;
  return false;
}

// --- Requests and answers ---

void start_server_request(ServerDialog& dialog, std::optional<ServerRequest> request) {
  if (request) start_browse_server(std::move(*request), dialog.lister, dialog.answers.first, dialog.wake);
}

std::optional<SmbLocation> take_server_answers(ServerDialog& dialog) {
  std::optional<SmbLocation> signed_in;
  while (std::optional<ServerListing> answer = dialog.answers.second.try_receive()) {
    SmbLocation location = answer->location;
    if (apply_server_result(dialog.state, std::move(*answer))) signed_in = std::move(location);
  }
  return signed_in;
}

}  // namespace quillmere
