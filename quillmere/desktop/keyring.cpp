#include "quillmere/desktop/keyring.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "quillmere/desktop/file_texts.hpp"
#include "quillmere/desktop/native_dialogs.hpp"

extern char** environ;

namespace quillmere {

namespace keyring_detail {

std::optional<std::string> stored_password(const KeyringServer& server, const KeyringAccess& access) {
  const std::optional<std::filesystem::path> tool =
      access.secret_tool ? access.secret_tool : find_program("secret-tool");
  if (!tool) return std::nullopt;
  std::vector<std::string> argv{tool->string(), "lookup", "protocol", "smb", "server",
                                std::string(split_host_port(server.server))};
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

// The error of a call that failed, as the system words it.
std::string system_text(int error) { return std::strerror(error); }

// Writes all of `bytes` to `fd`; the error number of a failed write, or 0. A reader gone early must not
// end the program, so SIGPIPE is held back on this thread and any it raised is taken before it is let go.
int write_all(int fd, std::string_view bytes) {
  sigset_t pipe_signal, previous;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  int failure = 0;
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      failure = errno;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  if (failure == EPIPE) {
    const timespec now{0, 0};
    while (sigtimedwait(&pipe_signal, nullptr, &now) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return failure;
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
  const std::string host(split_host_port(server.server));
  const std::filesystem::path tool =
      access.secret_tool ? *access.secret_tool : find_program("secret-tool").value_or("secret-tool");
  std::vector<std::string> argv{tool.string(), "store",  "--label", credentials.user + " on " + host,
                                "protocol",    "smb",    "server",  host,
                                "user",        credentials.user};
  std::vector<char*> args;
  for (std::string& argument : argv) args.push_back(argument.data());
  args.push_back(nullptr);

  int input[2] = {-1, -1};
  // Without a pipe the keyring would be handed nothing.
  if (::pipe2(input, O_CLOEXEC) != 0) return std::unexpected(std::string(kKeyringTookNothing));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  const int failed = ::posix_spawnp(&pid, argv[0].c_str(), &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  if (failed != 0) {
    ::close(input[1]);
    return std::unexpected(system_text(failed));
  }
  const int write_failure = write_all(input[1], credentials.password);
  ::close(input[1]);
  int status = 0;
  pid_t waited = -1;
  while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (write_failure != 0) return std::unexpected(system_text(write_failure));
  if (waited < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::unexpected(std::string(kKeyringKeptNothing));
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
