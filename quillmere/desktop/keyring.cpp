#include "quillmere/desktop/keyring.hpp"

#include <vector>

#include "quillmere/desktop/native_dialogs.hpp"

namespace quillmere {

namespace {

std::optional<std::string> stored_secret(std::string_view host, std::string_view user, std::string_view domain,
                                         const KeyringAccess& access) {
  const std::optional<std::filesystem::path> tool =
      access.secret_tool ? access.secret_tool : find_program("secret-tool");
  if (!tool) return std::nullopt;
  std::vector<std::string> argv{tool->string(), "lookup",          "protocol", "smb",
                                "server",       std::string(host), "user",     std::string(user)};
  if (!domain.empty()) {
    argv.emplace_back("domain");
    argv.emplace_back(domain);
  }
  auto result = run_program(argv);
  if (!result || result->status != 0) return std::nullopt;
  std::string secret = std::move(result->output);
  if (secret.ends_with('\n')) secret.pop_back();
  if (secret.empty()) return std::nullopt;
  return secret;
}

}  // namespace

std::expected<KeyringCredentials, std::string> keyring_lookup(std::string_view host, std::string_view user,
                                                              std::string_view domain, const KeyringAccess& access) {
  KeyringCredentials credentials{std::string(user), {}, std::string(domain)};
  if (auto secret = stored_secret(host, user, domain, access)) {
    credentials.password = std::move(*secret);
    return credentials;
  }
  if (access.prompt) {
    const std::string who = domain.empty() ? std::string(user) : std::string(domain) + "\\" + std::string(user);
    if (auto typed = ask_password("Sign in", "Password for " + who + " on " + std::string(host))) {
      credentials.password = std::move(*typed);
      return credentials;
    }
  }
  return std::unexpected(std::string(kSignInCanceled));
}

}  // namespace quillmere
