#include "quillmere/library/display_names.hpp"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace quillmere {

std::map<std::string, std::string> read_display_names(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  const nlohmann::json parsed = nlohmann::json::parse(text.str(), nullptr, false);
  if (!parsed.is_object()) return {};
  std::map<std::string, std::string> names;
  for (const auto& [key, value] : parsed.items()) {
    if (!value.is_string()) return {};
    names.emplace(key, value.get<std::string>());
  }
  return names;
}

std::optional<std::string> stored_display_name(const std::filesystem::path& cache_dir, std::string_view path) {
  const auto names = read_display_names(cache_dir / kDisplayNamesFile);
  const auto found = names.find(std::string(path));
  if (found == names.end()) return std::nullopt;
  return found->second;
}

std::string display_names_text(const std::map<std::string, std::string>& names) {
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [path, name] : names) object[path] = name;
  // nlohmann's objects keep their members in byte order of the names.
  return object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::expected<void, std::string> store_display_name(const std::filesystem::path& cache_dir, std::string_view path,
                                                    std::string_view name) {
  const std::filesystem::path file = cache_dir / kDisplayNamesFile;
  std::map<std::string, std::string> names = read_display_names(file);
  names[std::string(path)] = std::string(name);
  const std::string text = display_names_text(names);
  std::filesystem::path partial = file;
  partial.replace_extension("partial");
  const auto failed = [&](const std::string& what) {
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    return std::unexpected("Couldn't keep the notebook's name in " + file.string() + ": " + what);
  };
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return failed("it could not be written");
  }
  std::error_code renamed;
  std::filesystem::rename(partial, file, renamed);
  if (renamed) return failed(renamed.message());
  return {};
}

std::string notebook_display_name(const std::filesystem::path& cache_dir, std::string_view path) {
  if (auto stored = stored_display_name(cache_dir, path)) return std::move(*stored);
  std::string_view trimmed = path;
  while (trimmed.size() > 1 && trimmed.ends_with('/')) trimmed.remove_suffix(1);
  const std::size_t slash = trimmed.find_last_of('/');
  return std::string(slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1));
}

}  // namespace quillmere
