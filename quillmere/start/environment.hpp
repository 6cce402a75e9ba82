// What the start-up reads of the process's surroundings, passed in so that tests give their own: the
// environment (getenv in the program, a map in tests) and where warnings go (standard error in the
// program). Also the few text forms the start-up shares: a path as text and a decimal number.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

using EnvLookup = std::function<std::optional<std::string>(const char*)>;
// One warning line, without its line feed.
using Report = std::function<void(const std::string& line)>;

// The real process's environment and standard error.
std::optional<std::string> process_env(const char* name);
void report_to_stderr(const std::string& line);

// The variable's value when it is set, non-empty and an absolute path; else HOME joined with
// `fallback`; nothing when HOME is unset or empty.
std::optional<std::filesystem::path> xdg_dir(const EnvLookup& env, const char* variable, const char* fallback);

// The program's configuration folder: the user's (XDG_CONFIG_HOME, else ~/.config) joined with
// "quillmere"; nothing without a home. It holds the settings and, in "Recovery", the recovery exports.
std::optional<std::filesystem::path> app_config_dir(const EnvLookup& env);
std::optional<std::filesystem::path> recovery_export_dir(const EnvLookup& env);

// The bytes as UTF-8 text, each maximal ill-formed subpart replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);
inline std::string lossy_path_text(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

// A 32-bit float written in decimal, the whole text: an optional sign, digits with an optional point and
// exponent, or "inf", "infinity" and "nan" in any case. No white space is skipped.
std::optional<float> parse_float(std::string_view text);

}  // namespace quillmere

namespace quillmere {

// Makes every missing folder of `path` with mode 0700 (before the umask); folders that exist keep their
// mode. Fails with the system's text when a folder cannot be made or a component is not a folder.
[[nodiscard]] std::expected<void, std::string> create_private_directories(const std::filesystem::path& path);

}  // namespace quillmere
