#include "quillmere/desktop/desktop_paths.hpp"

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "quillmere/desktop/file_texts.hpp"
#include "quillmere/desktop/kde_config.hpp"

namespace quillmere {

std::optional<std::filesystem::path> documents_dir(const EnvLookup& env) {
  // An empty HOME is no home: a relative Documents would be wherever the program was started.
  const std::optional<std::string> home = env("HOME");
  if (!home || home->empty()) return std::nullopt;
  const std::optional<std::filesystem::path> file = user_config_file(env, "user-dirs.dirs");
  if (!file) return std::nullopt;
  const std::filesystem::path fallback = std::filesystem::path(*home) / "Documents";
  std::ifstream in(*file, std::ios::binary);
  if (!in) return fallback;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || !is_utf8(text)) return fallback;
  constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.starts_with(kKey)) continue;
    std::string_view value = trim_white_space(line.substr(kKey.size()));
    while (value.starts_with('"')) value.remove_prefix(1);
    while (value.ends_with('"')) value.remove_suffix(1);
    if (value.starts_with("$HOME")) {
      value.remove_prefix(5);
      while (value.starts_with('/')) value.remove_prefix(1);
      return std::filesystem::path(*home) / value;
    }
    if (value.starts_with('/')) return std::filesystem::path(value);
  }
  return fallback;
}

}  // namespace quillmere
