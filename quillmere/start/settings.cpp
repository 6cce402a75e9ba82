#include "quillmere/start/settings.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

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

// A COLORREF: a whole number from 0 to 0xFFFFFFFF, or null for none.
std::expected<std::optional<std::uint32_t>, std::string> colour(const Json& value, const char* key) {
  if (value.is_null()) return std::nullopt;
  if (!value.is_number_unsigned() || value.get<std::uint64_t>() > 0xFFFFFFFFu) {
    return wrong_type(key, "a colour number or null");
  }
  return static_cast<std::uint32_t>(value.get<std::uint64_t>());
}

std::expected<std::vector<std::uint64_t>, std::string> numbers(const Json& value, const char* key) {
  if (!value.is_array()) return wrong_type(key, "an array of whole numbers");
  std::vector<std::uint64_t> out;
  for (const Json& entry : value) {
    if (!entry.is_number_unsigned()) return wrong_type(key, "an array of whole numbers");
    out.push_back(entry.get<std::uint64_t>());
  }
  return out;
}

std::expected<std::vector<std::string>, std::string> strings(const Json& value, const char* key) {
  if (!value.is_array()) return wrong_type(key, "an array of strings");
  std::vector<std::string> out;
  for (const Json& entry : value) {
    if (!entry.is_string()) return wrong_type(key, "an array of strings");
    out.push_back(entry.get<std::string>());
  }
  return out;
}

std::expected<canvas::NoteTag, std::string> note_tag(const Json& value) {
  constexpr const char* kTagShape = "an array of objects with a \"label\" string and a \"shape\" number";
  if (!value.is_object()) return wrong_type("tags", kTagShape);
  const auto label = value.find("label");
  const auto shape = value.find("shape");
  if (label == value.end() || !label->is_string() || shape == value.end() || !shape->is_number_unsigned() ||
      shape->get<std::uint64_t>() > 0xFFFF) {
    return wrong_type("tags", kTagShape);
  }
  canvas::NoteTag tag{label->get<std::string>(), static_cast<std::uint16_t>(shape->get<std::uint64_t>()), {}, {}, {}};
  if (const auto c = value.find("color"); c != value.end()) {
    auto read = colour(*c, "tags");
    if (!read) return std::unexpected(read.error());
    tag.color = *read;
  }
  if (const auto h = value.find("highlight"); h != value.end()) {
    auto read = colour(*h, "tags");
    if (!read) return std::unexpected(read.error());
    tag.highlight = *read;
  }
  if (const auto art = value.find("art"); art != value.end()) {
    if (!art->is_string()) return wrong_type("tags", kTagShape);
    tag.art = art->get<std::string>();
  }
  return tag;
}

std::expected<void, std::string> read_toolbar(const Json& value, ToolbarChoices& toolbar) {
  if (!value.is_object()) return wrong_type("toolbar", "an object");
  for (const auto& [key, member] : {std::pair{"highlight", &toolbar.highlight}, {"font_color", &toolbar.font_color}}) {
    if (const auto found = value.find(key); found != value.end()) {
      auto read = colour(*found, "toolbar");
      if (!read) return std::unexpected(read.error());
      *member = *read;
    }
  }
  for (const auto& [key, member] : {std::pair{"bullets", &toolbar.bullets}, {"numbering", &toolbar.numbering}}) {
    if (const auto found = value.find(key); found != value.end()) {
      auto read = numbers(*found, "toolbar");
      if (!read) return std::unexpected(read.error());
      *member = std::move(*read);
    }
  }
  if (const auto pen = value.find("pen"); pen != value.end()) {
    if (!pen->is_number_unsigned()) return wrong_type("toolbar", "an object whose \"pen\" is a whole number");
    toolbar.pen = pen->get<std::uint64_t>();
  }
  return {};
}

std::expected<std::vector<Place>, std::string> places(const Json& value) {
  constexpr const char* kShape =
      "an array of objects with \"notebook\", \"section\" and \"page\" strings, the page an identity";
  if (!value.is_array()) return wrong_type("recent", kShape);
  std::vector<Place> out;
  for (const Json& entry : value) {
    if (!entry.is_object()) return wrong_type("recent", kShape);
    const auto notebook = entry.find("notebook");
    const auto section = entry.find("section");
    const auto page = entry.find("page");
    if (notebook == entry.end() || !notebook->is_string() || section == entry.end() || !section->is_string() ||
        page == entry.end() || !page->is_string())
      return wrong_type("recent", kShape);
    auto id = onestore::parse_ex_guid(page->get<std::string>());
    if (!id) return wrong_type("recent", kShape);
    out.push_back(Place{notebook->get<std::string>(), section->get<std::string>(), *id});
  }
  return out;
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
  auto sidebar = flag(raw, "sidebar");
  if (!sidebar) return std::unexpected(sidebar.error());
  settings.sidebar = *sidebar;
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
  for (const auto& [key, member] : {std::pair{"recent_fonts", &settings.recent_fonts}, {"servers", &settings.servers}}) {
    if (const auto found = raw.find(key); found != raw.end()) {
      auto read = strings(*found, key);
      if (!read) return std::unexpected(read.error());
      *member = std::move(*read);
    }
  }
  if (const auto tags = raw.find("tags"); tags != raw.end() && !tags->is_null()) {
    if (!tags->is_array()) return wrong_type("tags", "an array of tag objects or null");
    std::vector<canvas::NoteTag> list;
    for (const Json& entry : *tags) {
      auto tag = note_tag(entry);
      if (!tag) return std::unexpected(tag.error());
      list.push_back(std::move(*tag));
    }
    settings.tags = std::move(list);
  }
  if (const auto toolbar = raw.find("toolbar"); toolbar != raw.end()) {
    if (auto read = read_toolbar(*toolbar, settings.toolbar); !read) return std::unexpected(read.error());
  }
  if (const auto passwords = raw.find("passwords"); passwords != raw.end()) {
    constexpr const char* kShape =
        "an object with an optional \"lock_after\" whole number of minutes and a \"lock_on_leave\" flag";
    if (!passwords->is_object()) return wrong_type("passwords", kShape);
    if (const auto after = passwords->find("lock_after"); after != passwords->end() && !after->is_null()) {
      if (!after->is_number_unsigned() || after->get<std::uint64_t>() > 0xFFFFFFFFu) return wrong_type("passwords", kShape);
      settings.passwords.lock_after = after->get<std::uint32_t>();
    }
    if (const auto leave = passwords->find("lock_on_leave"); leave != passwords->end()) {
      if (!leave->is_boolean()) return wrong_type("passwords", kShape);
      settings.passwords.lock_on_leave = leave->get<bool>();
    }
  }
  if (const auto recent = raw.find("recent"); recent != raw.end()) {
    auto read = places(*recent);
    if (!read) return std::unexpected(read.error());
    settings.recent = std::move(*read);
  }
  for (const auto& [key, member] : {std::pair{"page_tabs_left", &settings.page_tabs_left},
                                    {"navigation_bar_right", &settings.navigation_bar_right},
                                    {"manual_updates", &settings.manual_updates},
                                    {"ignore_pen_pressure", &settings.ignore_pen_pressure},
                                    {"ignore_grid", &settings.ignore_grid}}) {
    auto read = flag(raw, key);
    if (!read) return std::unexpected(read.error());
    *member = *read;
  }
  auto scope = optional_string(raw, "search_scope");
  if (!scope) return std::unexpected(scope.error());
  if (*scope) {
    const auto named = std::ranges::find(kSearchScopeNames, **scope);
    if (named == std::end(kSearchScopeNames)) return wrong_type("search_scope", "\"section\", \"group\", \"notebook\" or \"all\"");
    settings.search_scope = static_cast<std::uint8_t>(named - std::begin(kSearchScopeNames));
  }
  settings.raw = std::move(raw);
  return settings;
}

std::vector<canvas::NoteTag> user_tags(const Settings& settings) {
  return settings.tags ? *settings.tags : canvas::default_note_tags();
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
  out["sidebar"] = settings.sidebar;
  out["light_pages"] = settings.light_pages;
  out["hide_spelling"] = settings.hide_spelling;
  out["servers"] = settings.servers;
  Json passwords = Json::object();
  if (settings.passwords.lock_after) passwords["lock_after"] = *settings.passwords.lock_after;
  passwords["lock_on_leave"] = settings.passwords.lock_on_leave;
  out["passwords"] = passwords;
  Json recent = Json::array();
  for (const Place& place : settings.recent)
    recent.push_back({{"notebook", place.notebook}, {"section", place.section}, {"page", onestore::ex_guid_text(place.page)}});
  out["recent"] = std::move(recent);
  out["page_tabs_left"] = settings.page_tabs_left;
  out["navigation_bar_right"] = settings.navigation_bar_right;
  out["manual_updates"] = settings.manual_updates;
  out["ignore_pen_pressure"] = settings.ignore_pen_pressure;
  out["ignore_grid"] = settings.ignore_grid;
  out["search_scope"] = kSearchScopeNames[settings.search_scope < std::size(kSearchScopeNames) ? settings.search_scope : 3];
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
