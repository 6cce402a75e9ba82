// Server locations: an "smb://" address or a UNC path read into its host, share, domain, folder and
// user. One parser serves every place a location is read, so each accepted form and each refusal holds
// everywhere. A login adds the credentials a connection needs; a share is reached with it in 10 s at most.
//
// A password written into a location is never used: the credentials come from the keyring, a prompt or
// the server form. `location_without_password` gives the text a library keeps, shows and stores.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/notebook.hpp"
#include "quillmere/desktop/file_texts.hpp"  // trim_white_space
#include "quillmere/desktop/keyring.hpp"

namespace quillmere {

struct SmbLocation {
  std::string host;                 // as written, with an optional ":port"; never decoded
  std::string share;                // decoded; may be empty
  std::string domain;               // decoded; empty when none is named
  std::string path;                 // the folder inside the share, decoded, "/"-joined, no "/" at either end
  std::optional<std::string> user;  // decoded; none for guest access
  friend bool operator==(const SmbLocation&, const SmbLocation&) = default;
};

// What a library on a share is reached with. Guest access: empty user and password, the location's
// domain. The password is never logged, shown or stored.
struct ServerLogin {
  SmbLocation location;
  std::string user;
  std::string password;
  std::string domain;
};

// None when the host is empty or holds white space; a share, domain or path is never refused. A
// password written in the location is dropped.
std::optional<SmbLocation> parse_smb_location(std::string_view text);

// %XX escapes decoded; a "%" without two hexadecimal digits after it stays. Bytes that are then not
// UTF-8 become U+FFFD.
std::string percent_decode(std::string_view text);

// Whether the text is a server location a library holds: it begins with exactly "smb://" and parses.
bool is_server_location(std::string_view text);

// The location of a mounted share: `source` as the mount table names it ("//[user@]host/share/..."),
// `below` the folder's path below the mount point, `options` the mount's option text (its "username" or
// "user", "domain" or "dom" are read when the source names none). Nothing is percent-decoded. None when
// the source does not begin with "//" or names no host and share.
std::optional<SmbLocation> parse_mount_source(std::string_view source, std::string_view below,
                                              std::string_view options);

// parse_mount_source with the host given as the rest of the program takes it: an IPv6 address in brackets,
// and the mount's "port" option after it when the source names no port of its own.
std::optional<SmbLocation> mounted_share_location(std::string_view source, std::string_view below,
                                                  std::string_view options);

// The value of the first option of a comma-separated option text named exactly `name` or `other`.
std::optional<std::string> mount_option(std::string_view options, std::string_view name, std::string_view other);

// The components given that are not empty, each percent-decoded, in order.
std::vector<std::string> decoded_path_segments(std::span<const std::string_view> components);

// The text with a password written into its user information removed, everything else kept as written
// ("smb://dom;ann:pw@files/notes" gives "smb://dom;ann@files/notes"). Only an "smb://" text (any letter
// case) or a UNC path (two leading slashes or backslashes) is changed: any other text is a local path.
[[nodiscard]] std::string location_without_password(std::string_view text);

// The decoded instance name of a service-discovery host ("My%20NAS._smb._tcp.local" gives "My NAS";
// trailing dots ignored, the ending in any letter case); none for any other host, and for an instance
// whose escapes decode to bytes that are not UTF-8.
std::optional<std::string> service_instance_name(std::string_view host);

// The address to connect to, always with a port: trailing dots dropped; for a service-discovery name
// ("NAS._smb._tcp.local") the decoded instance name and ".local:445"; a host that split_host_port finds
// a port in stays as it is; any other gets ":445" (so "[fe80::1]" and "files:abc" get one too).
std::string smb_service_address(const SmbLocation& location);

// Connects to the login's share and signs in, within 10 seconds; the failure unchanged.
[[nodiscard]] notebook::IoResult<std::shared_ptr<notebook::smb::ShareConnection>> connect_server_share(
    const ServerLogin& login);

// The login as the notebook library's workers and background engine reconnect with it. An address
// that would name another port or path than the location does is InvalidInput.
[[nodiscard]] notebook::IoResult<notebook::ServerShare> server_share_of(const ServerLogin& login);

// The server the keyring keeps the location's password for: the host with its port, as written.
[[nodiscard]] KeyringServer keyring_server(const SmbLocation& location);

// The sentence a user reads for a failed connection to `location`, by the failure's kind; `guest`: the
// request was made without a user name. A failure of no known kind is also written to standard error.
std::string smb_error_text(const notebook::IoError& error, const SmbLocation& location, bool guest);

// The last non-empty component of the location's folder, or the share's name when it has none.
std::string share_library_name(const SmbLocation& location);

}  // namespace quillmere
