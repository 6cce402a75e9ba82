// The settings record's JSON form is declared once, field by field, and the store's JSON codecs read and
// write it from that declaration. Three things are the settings' own: a key that is missing keeps the
// value a fresh record holds (yellow for the highlight, 10 minutes for the idle lock), not the empty value
// of its type; the size of new text is clamped rather than refused; and the text is laid out over indented
// lines (the notebook library's layout of its themes file), made from the compact text the codecs write.
//
// Index: the declarations; the record codec that keeps defaults; text that must be UTF-8; reading;
// writing.
#include "quillmere/start/settings.hpp"

#include <locale.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "notebook/notebook.hpp"
#include "quillmere/start/store_file.hpp"
#include "quillmere/watch/replace_file.hpp"

// --- The declarations ---

namespace onestore::json {

template <>
struct Variants<quillmere::ColorScheme> {
  static constexpr std::array<std::string_view, 3> names = {"system", "light", "dark"};
};

}  // namespace onestore::json

namespace quillmere::settings_detail {

// The stored form of the search scope, by the settings' number for it.
enum class StoredScope : std::uint8_t { Section, Group, Notebook, All };

}  // namespace quillmere::settings_detail

namespace onestore::json {

template <>
struct Variants<quillmere::settings_detail::StoredScope> {
  static constexpr std::array<std::string_view, 4> names = {"Section", "Group", "Notebook", "All"};
};

}  // namespace onestore::json

namespace quillmere::settings_detail {

namespace json = onestore::json;

// A record whose missing keys (or array that ends early) keep what a fresh record holds.
template <class T>
struct Keeping {
  using Type = T;
  static bool parse(json::TextReader& in, T& out) {
    static const std::vector<json::StreamField> fields = [] {
      std::vector<json::StreamField> kept = json::stream_fields<T>();
      for (json::StreamField& field : kept) field.reset = +[](void*) {};
      return kept;
    }();
    out = T{};
    return json::parse_record(in, &out, json::text_shape_of<T>(), fields);
  }
  static void emit(const T& record, json::TextWriter& out) { json::Record<T>::emit(record, out); }
};

struct Scope {
  using Type = std::uint8_t;
  static bool parse(json::TextReader& in, std::uint8_t& out) {
    StoredScope scope = StoredScope::All;
    if (!json::Enum<StoredScope>::parse(in, scope)) return false;
    out = static_cast<std::uint8_t>(scope);
    return true;
  }
  // A number the record cannot name is written as every notebook.
  static void emit(std::uint8_t scope, json::TextWriter& out) {
    json::Enum<StoredScope>::emit(scope <= 3 ? static_cast<StoredScope>(scope) : StoredScope::All, out);
  }
};

// Any number, as the nearest float: an infinity past the largest and a zero below the least; in the C
// locale, whatever the program's own.
bool parse_any_float(json::TextReader& in, float& out) {
  if (!json::starts_number(in.peek())) return in.invalid_type("f32");
  json::Number n;
  if (!in.number(n)) return false;
  static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", nullptr);
  const std::string digits(n.text);
  out = c_locale ? ::strtof_l(digits.c_str(), nullptr, c_locale) : std::strtof(digits.c_str(), nullptr);
  return true;
}

// The size of new text, in points: any number is read, and clamped to the sizes the page's text takes
// (6 to 130). A size beyond a float's range would otherwise be infinite, which has no number to be
// written back as, and a refused save or file loses every setting. Written the same way, so no size in
// memory can refuse a save.
struct FontSize {
  using Type = float;
  static constexpr float kSmallest = 6;
  static constexpr float kLargest = 130;
  static float clamped(float size) {
    if (std::isnan(size)) return canvas::default_font().size;
    return std::clamp(size, kSmallest, kLargest);
  }
  static bool parse(json::TextReader& in, float& out) {
    if (!parse_any_float(in, out)) return false;
    out = clamped(out);
    return true;
  }
  static void emit(float size, json::TextWriter& out) { out.f32(clamped(size)); }
};

// A side of the window in points: any number is read and held to what a window can have, for the reason
// the font size is.
struct WindowSide {
  using Type = float;
  static constexpr float kLargest = 32768;
  static float clamped(float side) { return std::isnan(side) ? 0 : std::clamp(side, 0.0f, kLargest); }
  static bool parse(json::TextReader& in, float& out) {
    if (!parse_any_float(in, out)) return false;
    out = clamped(out);
    return true;
  }
  static void emit(float side, json::TextWriter& out) { out.f32(clamped(side)); }
};

}  // namespace quillmere::settings_detail

namespace onestore::json {

template <>
struct Fields<quillmere::ToolbarChoices> {
  static constexpr std::string_view name = "Toolbar";
  template <class K, class V>
  static void visit(K& r, V& v) {
    v.defaulted("highlight", r.highlight, Optional<U32>{});
    v.defaulted("font_color", r.font_color, Optional<U32>{});
    v.defaulted("bullets", r.bullets, List<U64>{});
    v.defaulted("numbering", r.numbering, List<U64>{});
    v.defaulted("pen", r.pen, U64{});
  }
};

template <>
struct Fields<quillmere::PasswordSettings> {
  static constexpr std::string_view name = "Passwords";
  template <class K, class V>
  static void visit(K& r, V& v) {
    v.defaulted("lock_after", r.lock_after, Optional<U32>{});
    v.defaulted("lock_on_leave", r.lock_on_leave, Bool{});
  }
};

template <>
struct Fields<quillmere::WindowPlacement> {
  static constexpr std::string_view name = "WindowPlacement";
  template <class K, class V>
  static void visit(K& r, V& v) {
    v.defaulted("width", r.width, quillmere::settings_detail::WindowSide{});
    v.defaulted("height", r.height, quillmere::settings_detail::WindowSide{});
    v.defaulted("maximized", r.maximized, Bool{});
  }
};

template <>
struct Fields<canvas::DefaultFont> {
  static constexpr std::string_view name = "DefaultFont";
  template <class K, class V>
  static void visit(K& r, V& v) {
    // In this order in the list form: face, colour, size.
    v.defaulted("face", r.face, Text{});
    v.defaulted("color", r.color, Optional<U32>{});
    v.defaulted("size", r.size, quillmere::settings_detail::FontSize{});
  }
};

template <>
struct Fields<canvas::NoteTag> {
  static constexpr std::string_view name = "NoteTag";
  template <class K, class V>
  static void visit(K& r, V& v) {
    v.required("label", r.label, Text{});
    v.required("shape", r.shape, U16{});
    v.optional("color", r.color, U32{});
    v.optional("highlight", r.highlight, U32{});
    v.defaulted("art", r.art, Optional<Text>{});  // null when the tag has no picture
  }
};

template <>
struct Fields<quillmere::Place> {
  static constexpr std::string_view name = "Place";
  template <class K, class V>
  static void visit(K& r, V& v) {
    v.required("notebook", r.notebook, Text{});
    v.required("section", r.section, Text{});
    v.required("page", r.page, ExGuidText{});
  }
};

template <>
struct Fields<quillmere::Settings> {
  static constexpr std::string_view name = "Settings";
  template <class K, class V>
  static void visit(K& r, V& v) {
    using quillmere::settings_detail::Keeping;
    v.defaulted("notebooks", r.notebooks, List<Text>{});
    v.defaulted("current", r.current, Optional<Text>{});
    v.defaulted("sidebar", r.sidebar, Bool{});
    v.defaulted("recent_fonts", r.recent_fonts, List<Text>{});
    v.defaulted("toolbar", r.toolbar, Keeping<quillmere::ToolbarChoices>{});
    v.defaulted("user_name", r.user_name, Optional<Text>{});
    v.defaulted("color_scheme", r.color_scheme, Enum<quillmere::ColorScheme>{});
    v.defaulted("light_pages", r.light_pages, Bool{});
    v.defaulted("hide_spelling", r.hide_spelling, Bool{});
    v.defaulted("search_scope", r.search_scope, quillmere::settings_detail::Scope{});
    v.defaulted("tags", r.tags, Optional<List<Record<canvas::NoteTag>>>{});
    v.defaulted("manual_updates", r.manual_updates, Bool{});
    v.defaulted("ignore_pen_pressure", r.ignore_pen_pressure, Bool{});
    v.defaulted("ignore_grid", r.ignore_grid, Bool{});
    v.defaulted("default_font", r.default_font, Keeping<canvas::DefaultFont>{});
    v.defaulted("page_tabs_left", r.page_tabs_left, Bool{});
    v.defaulted("navigation_bar_right", r.navigation_bar_right, Bool{});
    v.defaulted("servers", r.servers, List<Text>{});
    v.defaulted("keys", r.keys, TextMap<List<Text>>{});
    v.defaulted("recent", r.recent, List<Record<quillmere::Place>>{});
    v.defaulted("passwords", r.passwords, Keeping<quillmere::PasswordSettings>{});
    v.defaulted("window", r.window, Keeping<quillmere::WindowPlacement>{});
  }
};

}  // namespace onestore::json

namespace quillmere {

namespace settings_detail {

// --- Text that must be UTF-8 ---

void make_utf8(std::string& text) { replace_invalid_utf8(text); }
void make_utf8(std::vector<std::string>& texts) {
  for (std::string& text : texts) make_utf8(text);
}
void make_utf8(std::optional<std::string>& text) {
  if (text) make_utf8(*text);
}

Settings writable(Settings settings) {
  make_utf8(settings.notebooks);
  make_utf8(settings.current);
  make_utf8(settings.recent_fonts);
  make_utf8(settings.user_name);
  if (settings.tags) {
    for (canvas::NoteTag& tag : *settings.tags) {
      make_utf8(tag.label);
      make_utf8(tag.art);
    }
  }
  make_utf8(settings.default_font.face);
  make_utf8(settings.servers);
  StoredKeys keys;
  for (auto& [stored, chords] : settings.keys) {
    std::string name = stored;
    make_utf8(name);
    make_utf8(chords);
    keys[std::move(name)] = std::move(chords);
  }
  settings.keys = std::move(keys);
  for (Place& place : settings.recent) {
    make_utf8(place.notebook);
    make_utf8(place.section);
  }
  return settings;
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

std::vector<canvas::NoteTag> user_tags(const Settings& settings) {
  return settings.tags ? *settings.tags : canvas::default_note_tags();
}

std::optional<std::filesystem::path> settings_file_path(const EnvLookup& env) {
  std::optional<std::filesystem::path> folder = app_config_dir(env);
  if (!folder) return std::nullopt;
  return *folder / "settings.json";
}

void replace_invalid_utf8(std::string& text) {
  if (onestore::is_valid_utf8(text)) return;
  std::string fixed;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    if (onestore::next_utf8_code_point(text, at))
      fixed.append(text, start, at - start);
    else
      fixed += "\xEF\xBF\xBD";
  }
  text = std::move(fixed);
}

std::filesystem::path refused_file_path(const std::filesystem::path& file) {
  std::filesystem::path kept = file;
  kept += ".bad";
  return kept;
}

// --- Reading ---

std::expected<Settings, std::string> parse_settings(std::string_view text) {
  json::TextReader in(text, true);
  // An unknown key's value is dropped whatever its depth, rather than the whole file with it.
  in.lift_nesting_limit();
  Settings settings;
  if (!Keeping<Settings>::parse(in, settings) || !in.finish()) return std::unexpected(json::to_string(in.take_error()));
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
  if (settings) return std::move(*settings);
  // The next save writes the defaults over the file: what it held is kept aside first, the newest
  // refused file replacing an older one.
  const std::filesystem::path kept = refused_file_path(path);
  std::string line = "Ignoring the settings in " + path.string() + ": " + settings.error();
  if (auto copied = replace_file(kept, *text, 0600); copied)
    line += "; the file is kept as " + kept.string();
  else
    line += "; it could not be kept as " + kept.string() + ": " + copied.error();
  report(line);
  return Settings{};
}

// --- Writing ---

std::expected<std::string, std::string> settings_text(const Settings& settings) {
  json::WriteFault fault;
  json::TextWriter out(fault);
  Keeping<Settings>::emit(writable(settings), out);
  if (fault.failed()) return std::unexpected(json::to_string(fault.take()));
  return notebook::indent_json(out.text(), "  ");
}

std::expected<void, std::string> write_settings(const std::filesystem::path& path, const Settings& settings) {
  const auto failed = [&](const std::string& why) {
    return std::unexpected("Cannot save the settings in " + path.string() + ": " + why);
  };
  auto text = settings_text(settings);
  if (!text) return failed(text.error());
  if (path.has_parent_path()) {
    if (auto made = create_private_directories(path.parent_path()); !made) return failed(made.error());
  }
  if (auto replaced = replace_file(path, *text, 0600); !replaced) return failed(replaced.error());
  return {};
}

}  // namespace quillmere
