// Server passwords kept in the desktop's keyring, through its command-line client "secret-tool", and,
// when the keyring holds none, asked of the user in a sign-in prompt (zenity, else kdialog). The program
// keeps no password of its own, and none is ever on a command line: the prompt and the keyring's lookup
// answer on standard output, and a stored password goes to the keyring on standard input.
//
// A keyring item has the attributes protocol=smb, server=<host with its port, as written>, user=<user
// name> and the label "<user> on <host with its port>"; its secret is the password's bytes, no line feed added.
// A lookup without a user name asks with protocol and server only.
//
// Every call waits for the programs it starts (a prompt until the user answers). Failures come back as
// the text the caller shows; nothing here writes to standard error.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "quillmere/desktop/native_dialogs.hpp"  // kNoDialogProgram, said when no prompt can be shown

namespace quillmere {

inline constexpr const char* kSignInCanceled = "Signing in was canceled";
inline constexpr const char* kKeyringTookNothing = "The Secret Service didn't take the password";
inline constexpr const char* kKeyringKeptNothing = "The Secret Service didn't keep the password";
inline constexpr const char* kRememberPassword = "Remember this password";

struct Credentials {
  std::string user;  // may be empty
  std::string password;
  std::string domain;
};
using KeyringCredentials = Credentials;

// The server a password is for, as a location names it.
struct KeyringServer {
  std::string server;               // the host as written, with ":" and a port when one is named
  std::optional<std::string> user;  // none: guest access
  std::string domain;               // empty when none is named
};

// Where the secrets come from; tests give stand-ins.
struct KeyringAccess {
  // The keyring's client; none: "secret-tool" looked up on PATH.
  std::optional<std::filesystem::path> secret_tool;
  // Whether to ask the user when the keyring holds nothing.
  bool prompt = true;
};

// The host without a trailing port: the text before the last ":" when what follows it is an optional
// "+" and a decimal number from 0 to 65535; else the whole text.
[[nodiscard]] std::string_view split_host_port(std::string_view host);

// The credentials for the server: the keyring's password for the user (every line feed at its end
// removed, nothing else trimmed), else what the user typed into the prompt "Sign in to <server>" (a
// "user|password" answer names the user; the location's user stands in for an empty one). Fails with
// kSignInCanceled when the prompt was cancelled (or not allowed), kNoDialogProgram when nothing can ask.
[[nodiscard]] std::expected<Credentials, std::string> keyring_lookup(const KeyringServer& server,
                                                                     const KeyringAccess& access = {});

// Keeps the password for the server and the credentials' user (an empty user attribute for none). The
// failure is the system's text when the client cannot start or be written to, else one of the texts
// above.
[[nodiscard]] std::expected<void, std::string> keyring_store(const KeyringServer& server,
                                                             const Credentials& credentials,
                                                             const KeyringAccess& access = {});

// kRememberPassword when a "secret-tool" file lies in a folder of PATH (an empty entry is the current
// folder; permissions are not looked at), else none; nothing when PATH is unset.
[[nodiscard]] std::optional<std::string> remember_password_option();

}  // namespace quillmere
