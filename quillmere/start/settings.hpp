// The user's settings: one JSON record in settings.json, read once at start-up and written whole after
// every change.
//
// The file, key by key in the order they are written (every key may be missing; a missing key takes
// the default shown):
//   "notebooks"            [text]            []        notebook locations in list order
//   "current"              text or null      null      the notebook shown last
//   "sidebar"              bool              false     the notebook list is open
//   "recent_fonts"         [text]            []        most recent first, at most 5
//   "toolbar"              Toolbar                     the formatting buttons' last choices
//   "user_name"            text or null      null      the author name of edits
//   "color_scheme"         "system" | "light" | "dark" "system"
//   "light_pages"          bool              false     pages stay light in a dark scheme
//   "hide_spelling"        bool              false
//   "search_scope"         "Section" | "Group" | "Notebook" | "All"   "All"
//   "tags"                 [NoteTag] or null null      null: the built-in tag list
//   "manual_updates"       bool              false     automatic update checks off
//   "ignore_pen_pressure"  bool              false
//   "ignore_grid"          bool              false     drawing does not snap to the grid
//   "default_font"         DefaultFont                 the font of new text
//   "page_tabs_left"       bool              false
//   "navigation_bar_right" bool              false
//   "servers"              [text]            []        saved server locations in list order
//   "keys"                 {command: [chord text]}  {}  shortcut overrides, by command name in byte order
//   "recent"               [Place]           []        pages shown last, most recent first
//   "passwords"            Passwords                   when protected sections lock again
//   "window"               WindowPlacement             the main window as it was last closed
// Toolbar: "highlight" colour or null (65535, yellow), "font_color" colour or null (255, red),
//   "bullets" and "numbering" [u64] ([]), "pen" u64 (0).
// DefaultFont: "face" text ("Calibri"), "size" any number, kept as a 32-bit float clamped to 6 .. 130
//   points (11.0), "color" colour or null (null: the automatic colour).
// NoteTag: "label" text and "shape" u16 required; "color", "highlight" colour or null; "art" text or null
//   (no picture), which an array may leave off its end.
// Place: "notebook", "section" text and "page" the page's identity text ("{GUID},n"), all required.
// WindowPlacement: "width", "height" any number of points (1180, 760), held to 0 .. 32768, the size it
//   has when not maximized; "maximized" bool (false).
// Passwords: "lock_after" u32 minutes or null (10; null: no idle locking), "lock_on_leave" bool (false).
// Colours are 32-bit COLORREF numbers, red in the lowest byte, written in decimal.
//
// Reading is tolerant of what is missing and strict about what is there: a record is an object (keys in
// any order, unknown keys skipped whatever they hold and however deep they nest, a key given twice
// refused) or an array of its values in the order above; a value of the wrong form anywhere, a name not
// in its list (the case counts), a number out of range, a missing required key or text after the record
// refuses the whole file, with the reader's message and its line and column. A refused file is kept beside it as settings.json.bad before
// anything can overwrite it.
//
// Writing: two spaces of indentation per level, one member or element per line, "[]" and "{}" for empty
// ones, no line feed after the closing brace; through settings.partial, flushed and renamed over the
// file.
#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "canvas/canvas.hpp"
#include "onestore/onestore.hpp"
#include "quillmere/start/environment.hpp"

namespace quillmere {

enum class ColorScheme : std::uint8_t { System, Light, Dark };

using DefaultFont = canvas::DefaultFont;

// The formatting buttons' last choices. An absent colour is "No Color" for the highlight and
// "Automatic" for the font colour.
struct ToolbarChoices {
  std::optional<std::uint32_t> highlight = 0x00FFFF;   // yellow
  std::optional<std::uint32_t> font_color = 0x0000FF;  // red
  std::vector<std::uint64_t> bullets;                  // recently used bullet styles, most recent first
  std::vector<std::uint64_t> numbering;                // recently used number formats, the same
  std::uint64_t pen = 0;
  friend bool operator==(const ToolbarChoices&, const ToolbarChoices&) = default;
};

// When protected sections lock again by themselves.
struct PasswordSettings {
  std::optional<std::uint32_t> lock_after = 10;  // minutes without work in a section; none: no idle lock
  bool lock_on_leave = false;                    // as soon as the user leaves the section
  friend bool operator==(const PasswordSettings&, const PasswordSettings&) = default;
};

// The main window's size when it is not maximized, in points, and whether it is maximized.
struct WindowPlacement {
  float width = 1180, height = 760;
  bool maximized = false;
  friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// A visited page: the notebook's path, the section's path as the notebook lists it, and the page.
struct Place {
  std::string notebook;
  std::string section;
  onestore::ExGuid page;
  friend bool operator==(const Place&, const Place&) = default;
};

// The user's shortcut overrides: a command's stored name to its chord texts, in byte order of the names.
using StoredKeys = std::map<std::string, std::vector<std::string>>;

struct Settings {
  std::vector<std::string> notebooks;
  std::optional<std::string> current;
  bool sidebar = false;
  std::vector<std::string> recent_fonts;
  ToolbarChoices toolbar;
  std::optional<std::string> user_name;
  ColorScheme color_scheme = ColorScheme::System;
  bool light_pages = false;
  bool hide_spelling = false;
  // Where the notebook search looks: 0 the section, 1 its group, 2 its notebook, 3 every notebook.
  std::uint8_t search_scope = 3;
  std::optional<std::vector<canvas::NoteTag>> tags;  // none: the built-in list
  bool manual_updates = false;
  bool ignore_pen_pressure = false;
  bool ignore_grid = false;
  DefaultFont default_font;
  bool page_tabs_left = false;
  bool navigation_bar_right = false;
  std::vector<std::string> servers;
  StoredKeys keys;
  std::vector<Place> recent;  // most recent first
  PasswordSettings passwords;
  WindowPlacement window;
  friend bool operator==(const Settings&, const Settings&) = default;
};

// The tags the user applies: the settings' own list, or the built-in one when they hold none.
std::vector<canvas::NoteTag> user_tags(const Settings& settings);

// "system", "light" or "dark".
const char* color_scheme_name(ColorScheme scheme);
// The settings file's names of the search scopes, by number.
inline constexpr const char* kSearchScopeNames[] = {"Section", "Group", "Notebook", "All"};

// "settings.json" in the program's configuration folder (`app_config_dir`); nothing without a home.
std::optional<std::filesystem::path> settings_file_path(const EnvLookup& env);

// The settings a whole settings text gives, or why it gives none: the reader's message, " at line ",
// the line, " column " and the column.
[[nodiscard]] std::expected<Settings, std::string> parse_settings(std::string_view text);
// The text write_settings stores.
[[nodiscard]] std::expected<std::string, std::string> settings_text(const Settings& settings);

// The text with U+FFFD for each ill-formed UTF-8 sequence: a path that is not UTF-8 keeps its place in a
// state file, since refusing it would lose everything else the file holds.
void replace_invalid_utf8(std::string& text);

// The name a refused file is kept under: the file's name with ".bad" added.
[[nodiscard]] std::filesystem::path refused_file_path(const std::filesystem::path& file);

// Never fails: a missing file gives the defaults quietly; any other failure is reported as
// "Ignoring the settings in " + path + ": " + the failure, and gives the defaults. A file refused for its
// content is first kept as refused_file_path(path), which the line names.
[[nodiscard]] Settings load_settings(const std::filesystem::path& path, const Report& report = report_to_stderr);
// Makes the missing folders (0700), then replaces the file through settings.partial beside it, flushed
// and renamed over it. The failure reads "Cannot save the settings in " + path + ": " + why.
[[nodiscard]] std::expected<void, std::string> write_settings(const std::filesystem::path& path,
                                                              const Settings& settings);

}  // namespace quillmere
