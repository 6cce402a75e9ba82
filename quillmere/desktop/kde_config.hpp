// KDE's configuration files as this program reads them (kdeglobals for the colour scheme, the font and
// the title bar; kwinrc for popup fading; breezerc for rounded corners), and what is built from them:
// the popup style of KDE and of GNOME, and the title-bar colours.
//
// The files are INI-like and read plainly: "[Section]" lines (a nested one, "[Colors:Header][Inactive]",
// is the section "Colors:Header][Inactive"), "key=value" lines trimmed on both sides, every other line
// ignored. There is no comment syntax and no handling of key suffixes such as "[$e]". The system's
// folders come first and the user's last, so that the user's file wins key by key. Colours are
// "r,g,b" or "#RRGGBB" in 8-bit sRGB; those handed on are linear light, as the toolkit theme's are.
// Unreadable files count as absent, never as a failure.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "draw/draw.hpp"
#include "quillmere/desktop/file_texts.hpp"
#include "quillmere/desktop/session_bus.hpp"
#include "ui/ui.hpp"

namespace quillmere {

// (section, key) to value.
using IniMap = std::map<std::pair<std::string, std::string>, std::string, std::less<>>;

IniMap parse_desktop_ini(std::span<const std::string> texts);
// The value at (section, key), none when absent.
const std::string* ini_value(const IniMap& map, std::string_view section, std::string_view key);

// A colour value ("r,g,b" or "#RRGGBB", parse_color_value) as linear light, opaque.
std::optional<draw::LinearRgba> parse_kde_color(std::string_view value);

// The user's configuration folder: XDG_CONFIG_HOME when it is set, non-empty and absolute, else
// HOME/.config; none without either.
std::optional<std::filesystem::path> user_config_folder(const EnvLookup& env);
// The file `name` in that folder.
std::optional<std::filesystem::path> user_config_file(const EnvLookup& env, std::string_view name);

// The texts of `name` in every configuration folder, least important first: XDG_CONFIG_DIRS ("/etc/xdg"
// when unset or empty) in reverse order, then the user's folder. Missing or unreadable files are left out.
std::vector<std::string> kde_config_files(const EnvLookup& env, std::string_view name);

// Relative luminance of a linear colour; a colour below 0.18 is dark.
float luminance(const draw::LinearRgba& colour);
inline constexpr float kDarkLuminance = 0.18f;

// Two 8-bit sRGB colours mixed by t, channel by channel, truncated toward zero and capped at 255.
ColorValue mix_colors(ColorValue a, ColorValue b, float t);

struct TitlebarColors {
  draw::LinearRgba active;
  draw::LinearRgba inactive;
  friend bool operator==(const TitlebarColors&, const TitlebarColors&) = default;
};

// KDE's title-bar colours from kdeglobals: [Colors:Header] BackgroundNormal (inactive: its [Inactive]
// section's, else the same), else [WM] activeBackground and inactiveBackground, else Breeze's light
// defaults; none when the active colour is of the other mode than `dark`.
std::optional<TitlebarColors> kde_titlebar_colors_from(const IniMap& kdeglobals, bool dark);
// GNOME's fixed title-bar colours.
TitlebarColors gnome_titlebar_colors(bool dark);

// A 32-bit float of a whole text, an optional leading '+' allowed; none otherwise.
std::optional<float> parse_config_float(std::string_view text);

// KDE's popup style from kdeglobals and kwinrc: the scheme's window, text, view and accent colours
// (all four Breeze's defaults for the mode when the window colour is of the other mode), its font size
// and its animation settings.
ui::PopupStyle kde_popup_style(const IniMap& kdeglobals, const IniMap& kwinrc, bool dark);
// GNOME's popup style (Adwaita's colours) at the size of its interface font, a text such as
// "Cantarell 11"; 11 points when none or not of that form.
ui::PopupStyle gnome_popup_style(const std::optional<std::string>& font_name, bool dark);

// The corner radius of KWin's Breeze frame, from KWin's support information (the text its
// "supportInformation" answers) and breezerc: smallSpacing x 2.5 on KWin 6.5 and later with Breeze,
// borderSize 0 and rounded corners not turned off; 0 otherwise.
float kwin_radius_from(std::string_view support_information, const IniMap& breezerc);

}  // namespace quillmere
