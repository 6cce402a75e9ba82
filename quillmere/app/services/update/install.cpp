#include "quillmere/app/services/update/install.hpp"

#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <thread>

#include "quillmere/app/services/update/check.hpp"
#include "quillmere/app/services/update/staging.hpp"
#include "quillmere/desktop/native_dialogs.hpp"

namespace quillmere {

namespace install_detail {

namespace fs = std::filesystem;

std::optional<std::uint32_t> process_id(std::string_view text) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // 0 and what does not fit a pid_t would signal a whole process group.
  if (value == 0 || value > 0x7fffffffu) return std::nullopt;
  return value;
}

void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  if (fs::is_directory(fs::symlink_status(path, ignored)))
    fs::remove_all(path, ignored);
  else
    fs::remove(path, ignored);
}

std::string move_failure(const fs::path& from, const fs::path& to, const std::error_code& error) {
  return "Cannot move " + from.string() + " to " + to.string() + ": " + error.message();
}

// The swap, steps that may fail: the reason, when one did. INSTALL is never left missing when putting
// the backup back succeeds.
std::optional<std::string> swap_in(const fs::path& staged, const fs::path& install, const FinishUpdateInputs& inputs) {
  const std::optional<fs::path> folder = staging_folder_for(install);
  const std::optional<fs::path> backup = update_backup_for(install);
  if (!folder || !backup) return std::string("No install name");
  // Only the stage beside INSTALL is installed, and only as it verifies now: the description kept
  // with it, the executable's length, digest and signature.
  if (staged.lexically_normal() != (*folder / kStagedProgram).lexically_normal())
    return "The staged copy " + staged.string() + " isn\u2019t in " + folder->string();
  auto verified = verify_stage(inputs.key, *folder, std::nullopt, inputs.platform);
  // A release older than the installed one, even a signed one, is never swapped in.
  if (verified && inputs.installed && !release_is_newer(verified->build.version, *inputs.installed))
    verified = std::unexpected(version_text(verified->build.version) + " isn\u2019t newer than " +
                               version_text(*inputs.installed));
  if (!verified) {
    log_rejection("the staged copy in " + folder->string() + ": " + verified.error());
    if (auto discarded = discard_stage(*folder); !discarded)
      std::fprintf(stderr, "Cannot remove the staged update: %s\n", discarded.error().c_str());
    return std::string(kUpdateRejected);
  }
  remove_quietly(*backup);
  std::error_code error;
  fs::rename(install, *backup, error);
  if (error) return move_failure(install, *backup, error);
  fs::rename(staged, install, error);
  if (error) {
    std::string reason = move_failure(staged, install, error);
    std::error_code restoring;
    fs::rename(*backup, install, restoring);
    if (restoring) reason = move_failure(*backup, install, restoring);
    return reason;
  }
  remove_quietly(*backup);
  std::error_code ignored;
  fs::remove_all(*folder, ignored);
  return std::nullopt;
}

}  // namespace install_detail

using namespace install_detail;

std::optional<fs::path> update_backup_for(const fs::path& install) {
  std::optional<fs::path> folder = staging_folder_for(install);
  if (!folder) return std::nullopt;
  return folder->replace_extension("old");
}

std::expected<void, std::string> launch_update_installer(const fs::path& staged, std::span<const std::string> own_arguments,
                                                         std::string_view build_version) {
  if (!parse_release_version(build_version)) return std::unexpected(std::string("Nothing to update"));
  const auto running = running_executable();
  const std::optional<fs::path> install = running && !running->empty() ? std::optional(*running) : std::nullopt;
  if (!install) return std::unexpected(std::string("Cannot find the running program"));
  std::vector<std::string> argv = {install->string(), "--finish-update", std::to_string(::getpid()), staged.string(),
                                   install->string()};
  argv.insert(argv.end(), own_arguments.begin(), own_arguments.end());
  return start_program(argv);
}

std::expected<void, std::string> finish_update(std::span<const std::string> arguments, const FinishUpdateInputs& inputs) {
  if (arguments.size() < 3) return std::unexpected(std::string(kFinishUsage));
  const std::optional<std::uint32_t> pid = process_id(arguments[0]);
  if (!pid || arguments[1].empty() || arguments[2].empty()) return std::unexpected(std::string(kFinishUsage));
  const fs::path staged(arguments[1]);
  const fs::path install(arguments[2]);

  const auto deadline = std::chrono::steady_clock::now() + inputs.quit_wait;
  while (::kill(static_cast<pid_t>(*pid), 0) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) return std::unexpected(std::string(kDidNotQuit));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  const std::optional<std::string> remembered = swap_in(staged, install, inputs);
  std::vector<std::string> argv = {install.string()};
  argv.insert(argv.end(), arguments.begin() + 3, arguments.end());
  if (auto started = start_program(argv); !started) return std::unexpected(std::move(started.error()));
  if (remembered) return std::unexpected(*remembered);
  return {};
}

}  // namespace quillmere
