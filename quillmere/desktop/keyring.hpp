// Server passwords from the desktop's keyring, through its command-line client ("secret-tool lookup",
// run from an argument vector, the secret read from its standard output), and when the keyring holds
// none, from the user in a password dialog. Nothing here stores, logs or shows a password.
//
// A stored secret is looked up by the attributes protocol=smb, server=<host as written>, user=<user>,
// and domain=<domain> when the domain is not empty.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

inline constexpr const char* kSignInCanceled = "Signing in was canceled";

struct KeyringCredentials {
  std::string user;
  std::string password;
  std::string domain;
};

// Where the secrets come from; tests give stand-ins.
struct KeyringAccess {
  // The keyring's client; none: look "secret-tool" up on PATH.
  std::optional<std::filesystem::path> secret_tool;
  // Whether to ask the user when the keyring holds nothing.
  bool prompt = true;
};

// The user's credentials for a server, or kSignInCanceled when the keyring holds none and the user did
// not give one.
[[nodiscard]] std::expected<KeyringCredentials, std::string> keyring_lookup(std::string_view host,
                                                                            std::string_view user,
                                                                            std::string_view domain,
                                                                            const KeyringAccess& access = {});

}  // namespace quillmere
