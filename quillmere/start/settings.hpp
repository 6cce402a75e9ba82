// The user's settings: the few fields the start-up and the window read, and the whole JSON object they
// came from, so that keys this program does not know (or no longer knows) are written back unchanged.
//
// The file is one JSON object; the keys read here, all optional:
//   "notebooks"     array of strings   notebook folder paths, in the order shown
//   "current"       string             the notebook shown last
//   "sidebar"       bool               the notebook list is shown
//   "user_name"     string             the author name of edits
//   "color_scheme"  "system" | "light" | "dark"
//   "light_pages"   bool               pages stay light in a dark scheme
//   "hide_spelling" bool
//   "default_font"  {"family": string, "size": number}
//   "recent_fonts"  array of strings   recently used font names, most recent first
//   "tags"          array of tag objects, or null   the user's tags; null or absent: the built-in list
//                   each {"label": string, "shape": number, "color": colour or null,
//                   "highlight": colour or null, "art": string}, "label" and "shape" required
//   "toolbar"       {"highlight": colour or null, "font_color": colour or null,
//                    "bullets": [number], "numbering": [number], "pen": number}
//                   the formatting buttons' last choices; a missing key keeps its default
//   "servers"       array of strings   saved server locations ("smb://…"), most recent first
//   "recent"        array of {"notebook": string, "section": string, "page": "{GUID},n"}
//                   the pages shown last, most recent first
//   "page_tabs_left", "navigation_bar_right", "manual_updates", "ignore_pen_pressure", "ignore_grid"
//                   bool; the last three are stored negated, so that a missing key means the usual
//                   behaviour (automatic update checks, pen pressure used, snapping on)
//   "search_scope"  "section" | "group" | "notebook" | "all"   where the notebook search looks
// Colours are 32-bit COLORREF numbers, red in the lowest byte. These last three are only read here;
// what changes them writes them into `raw`.
// A file that is not such an object, or a key of the wrong type, makes the fields the defaults; the keys
// of an object are still kept for writing back.
#pragma once

#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "canvas/canvas.hpp"
#include "onestore/onestore.hpp"
#include "quillmere/start/environment.hpp"

namespace quillmere {

enum class ColorScheme : std::uint8_t { System, Light, Dark };

struct DefaultFont {
  std::string family;
  float size = 11;
  friend bool operator==(const DefaultFont&, const DefaultFont&) = default;
};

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
  std::optional<std::uint32_t> lock_after;  // minutes without work in a section; none: no idle lock
  bool lock_on_leave = false;                // as soon as the user leaves the section
  friend bool operator==(const PasswordSettings&, const PasswordSettings&) = default;
};

// A visited page: the notebook's path, the section's path as the notebook lists it, and the page.
struct Place {
  std::string notebook;
  std::string section;
  onestore::ExGuid page;
  friend bool operator==(const Place&, const Place&) = default;
};

struct Settings {
  std::vector<std::string> notebooks;
  std::optional<std::string> current;
  bool sidebar = false;
  std::optional<std::string> user_name;
  ColorScheme color_scheme = ColorScheme::System;
  bool light_pages = false;
  bool hide_spelling = false;
  std::optional<DefaultFont> default_font;
  std::vector<std::string> recent_fonts;
  std::optional<std::vector<canvas::NoteTag>> tags;  // none: the built-in list
  ToolbarChoices toolbar;
  std::vector<std::string> servers;
  PasswordSettings passwords;
  std::vector<Place> recent;  // most recent first
  bool page_tabs_left = false;
  bool navigation_bar_right = false;
  bool manual_updates = false;
  bool ignore_pen_pressure = false;
  bool ignore_grid = false;
  // Where the notebook search looks: 0 the section, 1 its group, 2 its notebook, 3 every notebook.
  std::uint8_t search_scope = 3;
  // The object the fields were read from; write_settings puts the fields back into it.
  nlohmann::json raw = nlohmann::json::object();
  friend bool operator==(const Settings&, const Settings&) = default;
};

// The tags the user applies: the settings' own list, or the built-in one when they hold none.
std::vector<canvas::NoteTag> user_tags(const Settings& settings);

// "system", "light" or "dark".
const char* color_scheme_name(ColorScheme scheme);
// The settings file's names of the search scopes, by number.
inline constexpr const char* kSearchScopeNames[] = {"section", "group", "notebook", "all"};

// XDG_CONFIG_HOME (or ~/.config) joined with "quillmere/settings.json"; nothing without a home.
std::optional<std::filesystem::path> settings_file_path(const EnvLookup& env);

// The settings as the text of a settings file gives them, or why they cannot be.
[[nodiscard]] std::expected<Settings, std::string> parse_settings(std::string_view text);
// Never fails: a missing file gives the defaults quietly; any other failure is reported as
// "Ignoring the settings in " + path + ": " + the failure, and gives the defaults.
[[nodiscard]] Settings load_settings(const std::filesystem::path& path, const Report& report = report_to_stderr);
// Writes the settings beside the file with the extension ".partial" and renames that over the file, so
// a reader sees the old settings or the new, never half; missing folders are made 0700.
[[nodiscard]] std::expected<void, std::string> write_settings(const std::filesystem::path& path,
                                                              const Settings& settings);

}  // namespace quillmere
