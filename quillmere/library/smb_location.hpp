// Server locations: an "smb://" address or a UNC path read into its host, share, domain, folder and
// user. One parser serves every place a location is read, so each accepted form and each refusal holds
// everywhere.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

struct SmbLocation {
  std::string host;    // as written, with an optional ":port"; never decoded
  std::string share;   // decoded; may be empty
  std::string domain;  // decoded; empty when none is named
  std::string path;    // the folder inside the share, decoded, "/"-joined, no "/" at either end
  std::optional<std::string> user;  // decoded; none for guest access
  friend bool operator==(const SmbLocation&, const SmbLocation&) = default;
};

// What a library on a share is reached with. Guest access: empty user and password, the location's domain.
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

// The text without Unicode white space at either end; a byte that is not UTF-8 stops the trimming.
std::string_view trim_white_space(std::string_view text);

// Whether the text is a server location a library holds: it begins with exactly "smb://" and parses.
bool is_server_location(std::string_view text);

}  // namespace quillmere
