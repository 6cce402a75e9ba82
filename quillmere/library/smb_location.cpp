#include "quillmere/library/smb_location.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "quillmere/watch/file_address.hpp"

namespace quillmere {

namespace smb_location_detail {

bool holds_white_space(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto at = utf8_code_point_at(text, i);
    if (at && is_white_space_code_point(at->first)) return true;
    i += at ? at->second : 1;
  }
  return false;
}

bool lowered_equals(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    if (end > start) parts.push_back(path.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return parts;
}

// User information before any password, parted at its first ";" into a domain (none without one) and
// a user name.
struct UserInfo {
  std::optional<std::string_view> domain;
  std::string_view user;
};
UserInfo split_user_info(std::string_view user_info) {
  const std::string_view before_password = user_info.substr(0, user_info.find(':'));
  const std::size_t semicolon = before_password.find(';');
  if (semicolon == std::string_view::npos) return UserInfo{std::nullopt, before_password};
  return UserInfo{before_password.substr(0, semicolon), before_password.substr(semicolon + 1)};
}

std::string joined(const std::vector<std::string>& segments) {
  std::string path;
  for (const std::string& segment : segments) {
    if (!path.empty()) path += '/';
    path += segment;
  }
  return path;
}

}  // namespace smb_location_detail

namespace smb_location_detail {

// %XX escapes decoded, nothing else changed: the bytes may not be UTF-8.
}  // namespace smb_location_detail

std::string percent_decode(std::string_view text) {
  return replace_invalid_utf8(percent_decode_bytes(text));
}

std::optional<SmbLocation> parse_smb_location(std::string_view text) {
  using namespace smb_location_detail;
  std::string_view rest = trim_white_space(text);
  if (rest.size() >= 6 && lowered_equals(rest.substr(0, 6), "smb://")) {
    rest.remove_prefix(6);
  } else {
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
  }
  std::string slashed(rest);
  for (char& c : slashed)
    if (c == '\\') c = '/';
  const std::string_view whole = slashed;
  const std::size_t slash = whole.find('/');
  const std::string_view authority = whole.substr(0, slash);
  const std::string_view path = slash == std::string_view::npos ? std::string_view() : whole.substr(slash + 1);
  const std::size_t at = authority.rfind('@');
  const std::string_view user_info = at == std::string_view::npos ? std::string_view() : authority.substr(0, at);
  const std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
  if (host.empty() || holds_white_space(host)) return std::nullopt;

  SmbLocation location;
  location.host = std::string(host);
  const UserInfo info = split_user_info(user_info);
  std::string decoded_user = percent_decode(info.user);
  if (!decoded_user.empty() && !lowered_equals(decoded_user, "guest")) location.user = std::move(decoded_user);
  location.domain = percent_decode(info.domain.value_or(""));
  const std::vector<std::string_view> parts = components(path);
  if (!parts.empty()) location.share = percent_decode(parts.front());
  const std::span<const std::string_view> after_share(parts);
  location.path = joined(decoded_path_segments(after_share.empty() ? after_share : after_share.subspan(1)));
  return location;
}

std::vector<std::string> decoded_path_segments(std::span<const std::string_view> components) {
  std::vector<std::string> segments;
  for (const std::string_view component : components)
    if (!component.empty()) segments.push_back(percent_decode(component));
  return segments;
}

bool is_server_location(std::string_view text) {
  return text.starts_with("smb://") && parse_smb_location(text).has_value();
}

std::optional<SmbLocation> parse_mount_source(std::string_view source, std::string_view below,
                                              std::string_view options) {
  using namespace smb_location_detail;
  if (!source.starts_with("//")) return std::nullopt;
  source.remove_prefix(2);
  const std::size_t at = source.rfind('@');
  const std::optional<std::string_view> user_part =
      at == std::string_view::npos ? std::nullopt : std::optional(source.substr(0, at));
  const std::vector<std::string_view> address =
      components(at == std::string_view::npos ? source : source.substr(at + 1));
  if (address.size() < 2) return std::nullopt;
  SmbLocation location;
  location.host = std::string(address[0]);
  location.share = std::string(address[1]);
  std::string user;
  std::optional<std::string> domain;
  if (user_part) {
    const UserInfo info = split_user_info(*user_part);
    if (info.domain) domain = std::string(*info.domain);
    user = std::string(info.user);
  } else {
    user = mount_option(options, "username", "user").value_or("");
  }
  std::vector<std::string_view> path(address.begin() + 2, address.end());
  for (const std::string_view piece : components(below)) path.push_back(piece);
  for (const std::string_view piece : path) {
    if (!location.path.empty()) location.path += '/';
    location.path += piece;
  }
  if (!user.empty() && !lowered_equals(user, "guest")) location.user = std::move(user);
  location.domain = domain ? std::move(*domain) : mount_option(options, "domain", "dom").value_or("");
  return location;
}

std::optional<SmbLocation> mounted_share_location(std::string_view source, std::string_view below,
                                                  std::string_view options) {
  auto location = parse_mount_source(source, below, options);
  if (!location) return location;
  std::string& host = location->host;
  // A bare IPv6 address: its colons are no port.
  if (std::ranges::count(host, ':') > 1 && !host.starts_with('[')) host = "[" + host + "]";
  const std::size_t close = host.starts_with('[') ? host.find(']') : 0;
  const bool has_port = close != std::string::npos && host.find(':', close) != std::string::npos;
  if (has_port) return location;
  if (const auto port = mount_option(options, "port", "port");
      port && !port->empty() && port->size() <= 5 && port->find_first_not_of("0123456789") == std::string::npos) {
    host += ":" + *port;
  }
  return location;
}

std::optional<std::string> mount_option(std::string_view options, std::string_view name, std::string_view other) {
  std::size_t start = 0;
  while (start <= options.size()) {
    const std::size_t comma = options.find(',', start);
    const std::string_view piece =
        options.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    const std::size_t equals = piece.find('=');
    if (equals != std::string_view::npos) {
      const std::string_view key = piece.substr(0, equals);
      if (key == name || key == other) return std::string(piece.substr(equals + 1));
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return std::nullopt;
}

std::string location_without_password(std::string_view text) {
  using namespace smb_location_detail;
  const std::string_view trimmed = trim_white_space(text);
  std::size_t start = static_cast<std::size_t>(trimmed.data() - text.data());
  const auto separator = [](char c) { return c == '/' || c == '\\'; };
  if (trimmed.size() >= 6 && lowered_equals(trimmed.substr(0, 6), "smb://")) {
    start += 6;
  } else if (trimmed.size() >= 2 && separator(trimmed[0]) && separator(trimmed[1])) {
    while (start < text.size() && separator(text[start])) ++start;
  } else {
    return std::string(text);
  }
  std::size_t end = start;
  while (end < text.size() && !separator(text[end])) ++end;
  const std::string_view authority = text.substr(start, end - start);
  const std::size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return std::string(text);
  const std::size_t colon = authority.substr(0, at).find(':');
  if (colon == std::string_view::npos) return std::string(text);
  std::string kept(text.substr(0, start + colon));
  kept.append(text.substr(start + at));
  return kept;
}

std::optional<std::string> service_instance_name(std::string_view host) {
  constexpr std::string_view kServiceSuffix = "._smb._tcp.local";
  while (host.ends_with('.')) host.remove_suffix(1);
  if (host.size() <= kServiceSuffix.size() ||
      !smb_location_detail::lowered_equals(host.substr(host.size() - kServiceSuffix.size()), kServiceSuffix))
    return std::nullopt;
  // An instance whose escapes are not text is no name to show or connect to.
  std::string decoded = percent_decode_bytes(host.substr(0, host.size() - kServiceSuffix.size()));
  if (!is_utf8(decoded)) return std::nullopt;
  return decoded;
}

std::string smb_service_address(const SmbLocation& location) {
  std::string_view host = location.host;
  while (host.ends_with('.')) host.remove_suffix(1);
  if (const std::optional<std::string> instance = service_instance_name(host)) return *instance + ".local:445";
  if (split_host_port(host).size() != host.size()) return std::string(host);
  return std::string(host) + ":445";
}

notebook::IoResult<notebook::ServerShare> server_share_of(const ServerLogin& login) {
  const std::string address = smb_service_address(login.location);
  const std::string host(split_host_port(address));
  std::string_view port_text = std::string_view(address).substr(std::min(host.size() + 1, address.size()));
  if (port_text.starts_with('+')) port_text.remove_prefix(1);
  // split_host_port took the text after the host for a port of at most 65535.
  const bool has_port = host.size() != address.size();
  const unsigned port = has_port ? static_cast<unsigned>(std::stoul(std::string(port_text))) : 0;
  // A decoded instance name could hold ":" or "/" and so name another port or place than the one shown;
  // an IPv6 address is not taken by the connection.
  if (!has_port || port == 0 || host.empty() || host.find_first_of(":/@") != std::string::npos) {
    return notebook::io_fail(notebook::IoErrorKind::InvalidInput, "Not a server name or address");
  }
  notebook::ServerShare share;
  share.name = host;
  share.address = host;
  share.port = static_cast<std::uint16_t>(port);
  share.user = login.user;
  share.password = login.password;
  share.domain = login.domain;
  share.share = login.location.share;
  share.timeout = notebook::smb::Timeout::of(notebook::kServerTimeout);
  return share;
}

notebook::IoResult<std::shared_ptr<notebook::smb::ShareConnection>> connect_server_share(const ServerLogin& login) {
  auto share = server_share_of(login);
  if (!share) return std::unexpected(share.error());
  return notebook::connect_server_share(*share);
}

KeyringServer keyring_server(const SmbLocation& location) {
  return KeyringServer{location.host, location.user, location.domain};
}

std::string smb_error_text(const notebook::IoError& error, const SmbLocation& location, bool guest) {
  using notebook::SmbFailure;
  // With its port, as written: two servers on one host are told apart.
  const std::string& host = location.host;
  const auto quoted = [](std::string_view text) { return "\u201C" + std::string(text) + "\u201D"; };
  switch (notebook::smb_error_kind(error)) {
    case SmbFailure::Unreachable:
      return "Can\u2019t reach " + quoted(host) + ". Check the address and that the server is on this network.";
    case SmbFailure::Smb1:
      return quoted(host) +
             " only uses SMB1, an old version of file sharing Quillmere doesn\u2019t support. Turn on SMB2 or later "
             "on the server.";
    case SmbFailure::SignIn:
      if (guest) return quoted(host) + " doesn\u2019t allow guests. Sign in with a name and password.";
      return "The name or password is incorrect.";
    case SmbFailure::NoShare:
      return quoted(host) + " has no shared folder named " + quoted(location.share) + ". Check the address.";
    case SmbFailure::Denied: {
      const std::size_t slash = location.path.rfind('/');
      std::string folder = slash == std::string::npos ? location.path : location.path.substr(slash + 1);
      if (folder.empty()) folder = location.share;
      return "This account can\u2019t open " + quoted(folder) + ". Sign in with another account.";
    }
    case SmbFailure::NoFolder:
      return quoted(location.path) + " isn\u2019t on the share. Check the address.";
    case SmbFailure::Other:
    case SmbFailure::ConnectionLost:
      break;
  }
  std::fprintf(stderr, "Connecting to %s: %s\n", host.c_str(), notebook::to_string(error).c_str());
  return "Couldn\u2019t connect to " + quoted(host) + ". Try again.";
}

std::string share_library_name(const SmbLocation& location) {
  const std::vector<std::string_view> parts = smb_location_detail::components(location.path);
  if (parts.empty()) return location.share;
  return std::string(parts.back());
}

}  // namespace quillmere
