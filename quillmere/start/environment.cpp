#include "quillmere/start/environment.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "onestore/onestore.hpp"

namespace quillmere {

std::optional<std::string> process_env(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

void report_to_stderr(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

std::optional<std::filesystem::path> xdg_dir(const EnvLookup& env, const char* variable, const char* fallback) {
  if (std::optional<std::string> value = env(variable); value && !value->empty()) {
    std::filesystem::path path(*value);
    if (path.is_absolute()) return path;
  }
  std::optional<std::string> home = env("HOME");
  if (!home || home->empty()) return std::nullopt;
  return std::filesystem::path(*home) / fallback;
}

std::optional<std::filesystem::path> app_config_dir(const EnvLookup& env) {
  std::optional<std::filesystem::path> base = xdg_dir(env, "XDG_CONFIG_HOME", ".config");
  if (!base) return std::nullopt;
  return *base / "quillmere";
}

std::optional<std::filesystem::path> recovery_export_dir(const EnvLookup& env) {
  std::optional<std::filesystem::path> config = app_config_dir(env);
  if (!config) return std::nullopt;
  return *config / "Recovery";
}

std::string lossy_utf8(std::string_view bytes) {
  if (onestore::is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t from = at;
    if (onestore::next_utf8_code_point(bytes, at)) {
      out.append(bytes.substr(from, at - from));
    } else {
      onestore::append_utf8(out, onestore::kReplacementCharacter);
    }
  }
  return out;
}

std::optional<float> parse_float(std::string_view text) {
  // from_chars takes no leading plus; a second sign after it is still refused.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('+') || text.starts_with('-')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  // Read as a double and rounded once to float; beyond even the double's range a number is infinite or
  // zero by the sign of its exponent, as a decimal parse rounds it.
  double value = 0;
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value);
  if (end != last) return std::nullopt;
  const bool negative = text.starts_with('-');
  if (error == std::errc::result_out_of_range) {
    const bool tiny = text.find("e-") != std::string_view::npos || text.find("E-") != std::string_view::npos;
    const float magnitude = tiny ? 0.0f : std::numeric_limits<float>::infinity();
    return negative ? -magnitude : magnitude;
  }
  if (error != std::errc{}) return std::nullopt;
  return static_cast<float>(value);
}

}  // namespace quillmere

namespace quillmere {

std::expected<void, std::string> create_private_directories(const std::filesystem::path& path) {
  std::filesystem::path made;
  for (const std::filesystem::path& component : path) {
    if (component.empty()) continue;  // a trailing separator
    made /= component;
    if (::mkdir(made.c_str(), 0700) == 0) continue;
    const int error = errno;
    struct stat status {};
    if (error == EEXIST && ::stat(made.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) continue;
    if (error == EEXIST) return std::unexpected(made.string() + ": " + std::strerror(ENOTDIR));
    return std::unexpected(made.string() + ": " + std::strerror(error));
  }
  return {};
}

}  // namespace quillmere
