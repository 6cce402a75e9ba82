// Installing a staged update: the program that is ending starts a second copy of itself in the
// hand-off mode, which waits for it to quit, verifies the stage once more, swaps the staged executable
// into place and starts it with the old process's arguments.
//
//   quillmere --finish-update PID STAGED INSTALL [ARGUMENT]...
//
// During the swap the previous executable stays beside INSTALL as the backup ".{name}.old"; a swap
// that fails puts it back. Past the wait for the old process the program is always restarted: the new
// executable after a good swap, the old one otherwise (a stage that no longer verifies is discarded and
// never run).
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/app/services/update/release.hpp"
#include "quillmere/desktop/desktop_entry.hpp"  // running_executable

namespace quillmere {

inline constexpr std::string_view kFinishUsage = "Usage: quillmere --finish-update PID STAGED INSTALL [ARGUMENT]...";
inline constexpr std::string_view kDidNotQuit = "Quillmere didn\u2019t quit, so the update wasn\u2019t installed.";

// ".{name}.old" beside INSTALL; none when INSTALL has no file name.
[[nodiscard]] std::optional<std::filesystem::path> update_backup_for(const std::filesystem::path& install);

// Starts the running executable in the hand-off mode for `staged`, passing this process's id and its
// own arguments (those after the program name); not waited for. "Nothing to update" in a development
// build.
[[nodiscard]] std::expected<void, std::string> launch_update_installer(const std::filesystem::path& staged,
                                                                      std::span<const std::string> own_arguments,
                                                                      std::string_view build_version);

struct FinishUpdateInputs {
  ReleaseKey key;
  // The installed program's release (the hand-off runs as it); none in a development build.
  std::optional<ReleaseVersion> installed;
  std::string_view platform = platform_key();
  std::chrono::milliseconds quit_wait{60'000};
};

// The hand-off mode, from the arguments after "--finish-update".
[[nodiscard]] std::expected<void, std::string> finish_update(std::span<const std::string> arguments,
                                                            const FinishUpdateInputs& inputs);

}  // namespace quillmere
