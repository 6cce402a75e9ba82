#include "quillmere/app/server/server_state.hpp"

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

ServerRequest request_for(ServerDialogState& state, std::string_view status) {
  ++state.request;
  state.status = std::string(status);
  const ServerCredentials sign_in = server_credentials(state);
  return ServerRequest{ServerLogin{*state.location, sign_in.user, sign_in.password, sign_in.domain}, state.request};
}

// The entries a step into the listing picks from: the shares of a server, else the folders.
const std::vector<std::string>& entries_of(const ServerDialogState& state) {
  return state.location && state.location->share.empty() ? state.listing.shares : state.listing.folders;
}

}  // namespace server_state_detail

ServerDialogState new_server_dialog_state(std::string address, bool keep_password_offered) {
  ServerDialogState state;
  state.address = std::move(address);
  state.keep_password_offered = keep_password_offered;
  return state;
}

ServerCredentials server_credentials(const ServerDialogState& state) {
  if (state.guest) return {};
  return {std::string(trim_white_space(state.name)), state.password, std::string(trim_white_space(state.domain))};
}

std::optional<ServerRequest> server_connect_request(ServerDialogState& state) {
  using namespace server_state_detail;
  switch (state.stage) {
    case ServerStage::Address: {
      std::optional<SmbLocation> parsed =
          written_as_server_address(state.address) ? parse_smb_location(state.address) : std::nullopt;
      if (!parsed) {
        state.status = std::string(kServerAddressHint);
        return std::nullopt;
      }
      if (parsed->user) {
        state.name = *parsed->user;
        state.domain = parsed->domain;
      }
      state.location = parsed;
      state.listed_at = std::move(parsed);
      state.stage = ServerStage::SignIn;
      state.status.reset();
      return std::nullopt;
    }
    case ServerStage::SignIn:
      if (!state.guest && trim_white_space(state.name).empty()) {
        state.status = std::string(kServerNameHint);
        return std::nullopt;
      }
      if (!state.location) return std::nullopt;
      return request_for(state, kServerConnecting);
    case ServerStage::Browsing:
      break;
  }
  return std::nullopt;
}

std::optional<ServerRequest> server_open_entry(ServerDialogState& state, std::size_t index) {
  using namespace server_state_detail;
  if (!state.location) return std::nullopt;
  const std::vector<std::string>& entries = entries_of(state);
  if (index >= entries.size()) return std::nullopt;
  const std::string entry = entries[index];
  SmbLocation& location = *state.location;
  if (location.share.empty()) location.share = entry;
  else location.path = location.path.empty() ? entry : location.path + "/" + entry;
  return request_for(state, kServerLoading);
}

std::optional<ServerRequest> server_go_up(ServerDialogState& state) {
  using namespace server_state_detail;
  if (state.stage != ServerStage::Browsing) {
    state.stage = ServerStage::Address;
    ++state.request;
    state.status.reset();
    return std::nullopt;
  }
  if (!state.location) return std::nullopt;
  SmbLocation& location = *state.location;
  if (const std::size_t slash = location.path.rfind('/'); slash != std::string::npos) {
    location.path.resize(slash);
  } else if (!location.path.empty()) {
    location.path.clear();
  } else if (!location.share.empty()) {
    location.share.clear();
  } else {
    // Above the server's shares: the sign-in again, with nothing pending.
    state.stage = ServerStage::SignIn;
    ++state.request;
    state.status.reset();
    return std::nullopt;
  }
  return request_for(state, kServerLoading);
}

std::optional<ServerLogin> server_open_request(const ServerDialogState& state) {
  if (state.stage != ServerStage::Browsing || !state.location || state.location->share.empty()) return std::nullopt;
  if (state.listing.sections.empty() && !state.listing.notebook) return std::nullopt;
  const ServerCredentials sign_in = server_credentials(state);
  return ServerLogin{*state.location, sign_in.user, sign_in.password, sign_in.domain};
}

bool apply_server_result(ServerDialogState& state, ServerListing answer) {
  if (answer.number != state.request) return false;
  if (answer.listed) {
    const bool signed_in = state.stage == ServerStage::SignIn;
    state.stage = ServerStage::Browsing;
    state.listing = std::move(*answer.listed);
    state.location = answer.location;
    state.listed_at = std::move(answer.location);
    state.status.reset();
    return signed_in;
  }
  const notebook::IoError& failure = answer.listed.error();
  state.status = smb_error_text(failure, answer.location, state.guest);
  const notebook::SmbFailure kind = notebook::smb_error_kind(failure);
  if (kind == notebook::SmbFailure::SignIn || kind == notebook::SmbFailure::Denied ||
      state.stage != ServerStage::Browsing) {
    state.password.clear();
    state.stage = ServerStage::SignIn;
    return false;
  }
  // Still browsing what was last listed: the location goes back to it, so that the next step into the
  // listing starts from the folder it shows rather than from the one that failed.
  state.location = state.listed_at;
  return false;
}

// --- Requests and answers ---

void start_server_request(ServerBrowser& browser, std::optional<ServerRequest> request) {
  if (request) start_browse_server(std::move(*request), browser.lister, browser.answers.first, browser.wake);
}

bool take_server_answers(ServerBrowser& browser) {
  bool signed_in = false;
  while (std::optional<ServerListing> answer = browser.answers.second.try_receive())
    signed_in = apply_server_result(browser.state, std::move(*answer)) || signed_in;
  return signed_in;
}

}  // namespace quillmere
