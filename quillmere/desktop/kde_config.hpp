// KDE's configuration files as this program reads them: kdeglobals for the colour scheme and the
// window manager's title-bar colours, kwinrc for the window border size.
//
// The files are INI-like: "[Group]" lines (a nested group is written "[Outer][Inner]" and kept here as
// that text; the keys under a header without its "]" are dropped), "key=value" lines with blanks around
// either side ignored, "#" comments. A key may carry KConfig markers such as "[$e]" or "[$i]", which are
// dropped; a key with a locale ("Name[de]") is a key of its own. A later line with the same key wins.
// Colours are "r,g,b" or "r,g,b,a" in 8-bit sRGB; those given here are linear light, as the toolkit
// theme's are. Unreadable or malformed files give nothing, never a failure.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "draw/draw.hpp"
#include "quillmere/desktop/session_bus.hpp"

namespace quillmere {

using KdeConfig = std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>>;

KdeConfig parse_kde_config(std::string_view text);

// A colour value ("r,g,b", what follows the third part ignored, or "#RRGGBB", parse_color_value) as
// linear light, opaque.
std::optional<draw::LinearRgba> parse_kde_color(std::string_view value);

// A configuration file of the user: under XDG_CONFIG_HOME when it is set, non-empty and absolute, else
// under HOME/.config; none without either.
std::optional<std::filesystem::path> user_config_file(const EnvLookup& env, std::string_view name);

// The whole file parsed; empty when it cannot be read.
KdeConfig read_kde_config(const std::filesystem::path& path);

struct TitlebarColors {
  draw::LinearRgba active;
  draw::LinearRgba inactive;
  friend bool operator==(const TitlebarColors&, const TitlebarColors&) = default;
};

// The desktop's window, view and decoration colours.
struct DesktopPalette {
  draw::LinearRgba window;       // [Colors:Window] BackgroundNormal
  draw::LinearRgba window_text;  // [Colors:Window] ForegroundNormal
  draw::LinearRgba view;         // [Colors:View] BackgroundNormal: lists, fields, pages of text
  draw::LinearRgba view_text;    // [Colors:View] ForegroundNormal
  draw::LinearRgba focus;        // [Colors:View] DecorationFocus: focus rings and the accent
  draw::LinearRgba hover;        // [Colors:View] DecorationHover
  friend bool operator==(const DesktopPalette&, const DesktopPalette&) = default;
};

// Whether the scheme's window background is dark; none when the file does not give it. A light
// scheme's colours in a dark interface (or the reverse) would be unreadable, so the colours below are
// given only for the mode the scheme is of (or when the file does not tell).
std::optional<bool> kde_scheme_is_dark(const KdeConfig& globals);

// [WM] activeBackground and inactiveBackground; none when either is missing or malformed, or when the
// scheme is of the other mode.
std::optional<TitlebarColors> titlebar_colors_from(const KdeConfig& globals, bool dark);
// None when any of the six colours is missing or malformed, or when the scheme is of the other mode.
std::optional<DesktopPalette> palette_from(const KdeConfig& globals, bool dark);

// KWin's border size names (kwinrc [org.kde.kdecoration2] BorderSize) in pixels at scale 1, as the
// default decoration draws them; none for a name it does not know.
std::optional<float> border_size_width(std::string_view name);

}  // namespace quillmere
