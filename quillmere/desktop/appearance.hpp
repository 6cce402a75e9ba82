// What the desktop says about the program's appearance: whether it prefers dark, its palette and
// title-bar colours, which title-bar buttons it shows, and KWin's border width.
//
// Each question has two forms: one over the process's own environment and a session bus it opens for
// the question (0.5 s at most), which the application calls, and one with the environment and the bus
// passed in (a null bus: there is none). Without a session bus, a portal or a KDE configuration every
// answer is the default given below; nothing here fails.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/desktop/kde_config.hpp"
#include "quillmere/desktop/session_bus.hpp"

namespace quillmere {

// How long a question to the session bus may take before the default answer is used.
inline constexpr std::chrono::milliseconds kDesktopBusTimeout{500};

// --- Dark or light ---

// The portal's "color-scheme" of "org.freedesktop.appearance": 1 prefers dark, 2 prefers light, 0 (and
// any other value) no preference.
enum class ColorSchemePreference : std::uint8_t { None, Dark, Light };
ColorSchemePreference color_scheme_preference(std::uint32_t value);

// A GTK theme name of a dark variant: "Adwaita:dark" (as GTK_THEME writes it) or "Adwaita-dark".
bool gtk_theme_is_dark(std::string_view name);

// The portal's colour scheme when it states a preference; otherwise a GTK theme name: GTK_THEME, else
// the "gtk-theme" of "org.gnome.desktop.interface" read through the portal. False when nothing tells.
bool desktop_prefers_dark(SessionBus* bus, const EnvLookup& env);
bool desktop_prefers_dark();

// --- KDE ---

// XDG_CURRENT_DESKTOP's colon-separated list names "KDE".
bool names_kde(const std::optional<std::string>& current_desktop);
// The process's own, computed once.
bool desktop_is_kde();

// The title-bar colours from kdeglobals of the user's configuration folder; none outside KDE, when the
// file or the colours cannot be read, or when its scheme is of the other mode.
std::optional<TitlebarColors> kde_titlebar_colors(bool dark, bool kde, const EnvLookup& env);
std::optional<TitlebarColors> kde_titlebar_colors(bool dark);

// The desktop's window, view and decoration colours for the mode, from the same file and on the same
// terms; none elsewhere (no other desktop publishes a palette the program can read).
std::optional<DesktopPalette> desktop_palette(bool dark, bool kde, const EnvLookup& env);
std::optional<DesktopPalette> desktop_palette(bool dark);

// KWin's window border width in pixels at scale 1: none unless KWin is on the bus; then the border
// size of kwinrc's [org.kde.kdecoration2] BorderSize, "Normal" when the file does not set one, and
// none for a size name not known here.
std::optional<float> kwin_border_width(SessionBus& bus, const EnvLookup& env);

// --- Title-bar buttons ---

// The "close", "minimize" and "maximize" entries of a "button-layout" value ("appmenu:minimize,close"),
// in order; the other entries are dropped.
std::vector<std::string> parse_button_layout(std::string_view layout);

// The buttons from "button-layout" of "org.gnome.desktop.wm.preferences" through the portal; when it
// cannot be read, "minimize", "maximize", "close" on KDE, else "close" alone.
std::vector<std::string> read_title_button_list(SessionBus* bus, bool kde);
// The process's own, computed once per run.
const std::vector<std::string>& title_button_list();

}  // namespace quillmere
