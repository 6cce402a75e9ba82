#include "quillmere/desktop/keyring.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "quillmere/desktop/file_texts.hpp"
#include "quillmere/desktop/native_dialogs.hpp"

namespace quillmere {

namespace keyring_detail {

std::optional<std::string> stored_password(const KeyringServer& server, const KeyringAccess& access) {
  const std::optional<std::filesystem::path> tool =
      access.secret_tool ? access.secret_tool : find_program("secret-tool");
  if (!tool) return std::nullopt;
  // Keyed by the host with its port: two servers on one host keep two passwords.
  std::vector<std::string> argv{tool->string(), "lookup", "protocol", "smb", "server", server.server};
  if (server.user && !server.user->empty()) {
    argv.emplace_back("user");
    argv.emplace_back(*server.user);
  }
  auto found = run_program(argv);
  if (!found || found->status != 0 || found->output.empty()) return std::nullopt;
  std::string password = replace_invalid_utf8(found->output);
  while (password.ends_with('\n')) password.pop_back();
  return password;
}

std::expected<Credentials, std::string> prompted(const KeyringServer& server, const std::string& user) {
  const std::string title = "Sign in to " + server.server;
  const DialogAnswer answered =
      run_dialog_program({"--password", "--username", "--title=" + title}, {"--password", title});
  if (answered.end == DialogEnd::Unavailable) return std::unexpected(std::string(kNoDialogProgram));
  if (answered.end != DialogEnd::Answered) return std::unexpected(std::string(kSignInCanceled));
  const std::string_view answer = answered.text;
  Credentials credentials{user, std::string(answer), server.domain};
  // zenity joins the two fields with "|"; a kdialog answer holding one is read the same way.
  if (const std::size_t bar = answer.find('|'); bar != std::string_view::npos) {
    if (bar > 0) credentials.user = std::string(answer.substr(0, bar));
    credentials.password = std::string(answer.substr(bar + 1));
  }
  return credentials;
}

}  // namespace keyring_detail

std::string_view split_host_port(std::string_view host) {
  const std::size_t colon = host.rfind(':');
  if (colon == std::string_view::npos) return host;
  std::string_view port = host.substr(colon + 1);
  if (port.starts_with('+')) port.remove_prefix(1);
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos) return host;
  if (std::stoul(std::string(port)) > 65535) return host;
  return host.substr(0, colon);
}

std::expected<Credentials, std::string> keyring_lookup(const KeyringServer& server, const KeyringAccess& access) {
  using namespace keyring_detail;
  const std::string user = server.user.value_or("");
  if (std::optional<std::string> password = stored_password(server, access))
    return Credentials{user, std::move(*password), server.domain};
  if (!access.prompt) return std::unexpected(std::string(kSignInCanceled));
  return prompted(server, user);
}

std::expected<void, std::string> keyring_store(const KeyringServer& server, const Credentials& credentials,
                                               const KeyringAccess& access) {
  using namespace keyring_detail;
  const std::string& host = server.server;
  const std::filesystem::path tool =
      access.secret_tool ? *access.secret_tool : find_program("secret-tool").value_or("secret-tool");
  std::vector<std::string> argv{tool.string(), "store",  "--label", credentials.user + " on " + host,
                                "protocol",    "smb",    "server",  host,
                                "user",        credentials.user};
  auto ran = run_program_with_input(argv, credentials.password);
  if (!ran) return std::unexpected(std::string(std::strerror(ran.error().error_number)));
  if (ran->input_error != 0) return std::unexpected(std::string(std::strerror(ran->input_error)));
  if (ran->status != 0) return std::unexpected(std::string(kKeyringKeptNothing));
  return {};
}

std::optional<std::string> remember_password_option() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string_view folders = path;
  while (true) {
    const std::size_t colon = folders.find(':');
    const std::string folder(folders.substr(0, colon));
    const std::string candidate = folder.empty() ? std::string("secret-tool") : folder + "/secret-tool";
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return std::string(kRememberPassword);
    if (colon == std::string_view::npos) return std::nullopt;
    folders.remove_prefix(colon + 1);
  }
}

}  // namespace quillmere
