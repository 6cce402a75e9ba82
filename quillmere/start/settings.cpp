#include "quillmere/start/settings.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "quillmere/start/store_file.hpp"
#include "quillmere/start/unique_fd.hpp"

namespace quillmere {

namespace settings_detail {

using Json = nlohmann::json;

std::unexpected<std::string> wrong_type(const char* key, const char* expected) {
  return std::unexpected("\"" + std::string(key) + "\" must be " + expected);
}

// The value of `key` when it is present; a failure when it is present with another type.
std::expected<std::optional<std::string>, std::string> optional_string(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  if (!found->is_string()) return wrong_type(key, "a string");
  return found->get<std::string>();
}

std::expected<bool, std::string> flag(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) return false;
  if (!found->is_boolean()) return wrong_type(key, "true or false");
  return found->get<bool>();
}

std::expected<void, std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::string(std::strerror(errno)));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace settings_detail

using namespace settings_detail;

const char* color_scheme_name(ColorScheme scheme) {
  switch (scheme) {
    case ColorScheme::System:
      return "system";
    case ColorScheme::Light:
      return "light";
    case ColorScheme::Dark:
      return "dark";
  }
  return "system";
}

std::optional<std::filesystem::path> settings_file_path(const EnvLookup& env) {
  std::optional<std::filesystem::path> base = xdg_dir(env, "XDG_CONFIG_HOME", ".config");
  if (!base) return std::nullopt;
  return *base / "quillmere" / "settings.json";
}

std::expected<Settings, std::string> parse_settings(std::string_view text) {
  Json raw = Json::parse(text, nullptr, false);
  if (raw.is_discarded()) return std::unexpected(std::string("not valid JSON"));
  if (!raw.is_object()) return std::unexpected(std::string("not a JSON object"));
  Settings settings;
  if (const auto notebooks = raw.find("notebooks"); notebooks != raw.end()) {
    if (!notebooks->is_array()) return wrong_type("notebooks", "an array of strings");
    for (const Json& entry : *notebooks) {
      if (!entry.is_string()) return wrong_type("notebooks", "an array of strings");
      settings.notebooks.push_back(entry.get<std::string>());
    }
  }
  auto current = optional_string(raw, "current");
  if (!current) return std::unexpected(current.error());
  settings.current = std::move(*current);
  auto user_name = optional_string(raw, "user_name");
  if (!user_name) return std::unexpected(user_name.error());
  settings.user_name = std::move(*user_name);
  auto scheme = optional_string(raw, "color_scheme");
  if (!scheme) return std::unexpected(scheme.error());
  if (*scheme) {
    if (**scheme == "light") {
      settings.color_scheme = ColorScheme::Light;
    } else if (**scheme == "dark") {
      settings.color_scheme = ColorScheme::Dark;
    } else if (**scheme != "system") {
      return wrong_type("color_scheme", "\"system\", \"light\" or \"dark\"");
    }
  }
  auto light_pages = flag(raw, "light_pages");
  if (!light_pages) return std::unexpected(light_pages.error());
  settings.light_pages = *light_pages;
  auto hide_spelling = flag(raw, "hide_spelling");
  if (!hide_spelling) return std::unexpected(hide_spelling.error());
  settings.hide_spelling = *hide_spelling;
  if (const auto font = raw.find("default_font"); font != raw.end()) {
    constexpr const char* kFontShape = "an object with a \"family\" string and a \"size\" number";
    if (!font->is_object()) return wrong_type("default_font", kFontShape);
    const auto family = font->find("family");
    const auto size = font->find("size");
    if (family == font->end() || !family->is_string() || size == font->end() || !size->is_number()) {
      return wrong_type("default_font", kFontShape);
    }
    settings.default_font = DefaultFont{family->get<std::string>(), size->get<float>()};
  }
  settings.raw = std::move(raw);
  return settings;
}

Settings load_settings(const std::filesystem::path& path, const Report& report) {
  auto text = read_regular_file(path.c_str());
  if (!text) {
    struct stat status {};
    // Only a file that is not there at all is quiet; one that cannot be read is named.
    if (::lstat(path.c_str(), &status) != 0 && errno == ENOENT) return Settings{};
    report("Ignoring the settings in " + path.string() + ": " + text.error().reason);
    return Settings{};
  }
  auto settings = parse_settings(*text);
  if (!settings) {
    report("Ignoring the settings in " + path.string() + ": " + settings.error());
    // An object with a key of the wrong type still keeps its other keys for writing back; only the
    // unusable values give way to the defaults.
    Settings defaults;
    if (Json raw = Json::parse(*text, nullptr, false); raw.is_object()) defaults.raw = std::move(raw);
    return defaults;
  }
  return std::move(*settings);
}

std::expected<void, std::string> write_settings(const std::filesystem::path& path, const Settings& settings) {
  Json out = settings.raw.is_object() ? settings.raw : Json::object();
  out["notebooks"] = settings.notebooks;
  const auto put_optional = [&](const char* key, const std::optional<std::string>& value) {
    if (value) {
      out[key] = *value;
    } else {
      out.erase(key);
    }
  };
  put_optional("current", settings.current);
  put_optional("user_name", settings.user_name);
  out["color_scheme"] = color_scheme_name(settings.color_scheme);
  out["light_pages"] = settings.light_pages;
  out["hide_spelling"] = settings.hide_spelling;
  if (settings.default_font) {
    out["default_font"] = {{"family", settings.default_font->family}, {"size", settings.default_font->size}};
  } else {
    out.erase("default_font");
  }
  // Invalid UTF-8 in a text is written as U+FFFD rather than refused.
  const std::string text = out.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";

  const auto failed = [&](const std::string& why) {
    return std::unexpected("Couldn't write the settings to " + path.string() + ": " + why);
  };
  if (path.has_parent_path()) {
    if (auto made = create_private_directories(path.parent_path()); !made) return failed(made.error());
  }
  std::filesystem::path partial = path;
  partial.replace_extension(".partial");
  UniqueFd file(::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!file) return failed(std::strerror(errno));
  auto written = write_all(file.get(), text);
  if (written && ::fsync(file.get()) != 0) written = std::unexpected(std::string(std::strerror(errno)));
  // Closed here rather than by the holder, because a failed close can mean the bytes never landed.
  const int closed = ::close(file.release());
  if (written && closed != 0) written = std::unexpected(std::string(std::strerror(errno)));
  if (written && ::rename(partial.c_str(), path.c_str()) != 0) {
    written = std::unexpected(std::string(std::strerror(errno)));
  }
  if (!written) {
    ::unlink(partial.c_str());
    return failed(written.error());
  }
  return {};
}

}  // namespace quillmere
