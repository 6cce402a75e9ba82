// What the desktop says about the program's appearance: which desktop it is, whether it prefers dark,
// the popup style and title-bar colours of KDE and GNOME, which title-bar buttons it shows, and the
// corner radius of KWin's frame.
//
// Each question has two forms: one over the process's own environment and a session bus it opens for
// the question (0.5 s at most), which the application calls, and one with the environment and the bus
// passed in (a null bus: there is none). Without a session bus, a portal or a KDE configuration every
// answer is the default given below; nothing here fails.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/desktop/kde_config.hpp"
#include "quillmere/desktop/session_bus.hpp"
#include "ui/ui.hpp"

namespace quillmere {

// How long a question to the session bus may take before the default answer is used.
inline constexpr std::chrono::milliseconds kDesktopBusTimeout{500};

// --- Which desktop ---

enum class DesktopKind : std::uint8_t { Gnome = 0, Kde = 1, Other = 2 };

// XDG_CURRENT_DESKTOP's colon-separated list: any entry "KDE" makes it KDE, else any entry "GNOME"
// GNOME; exact and case-sensitive.
DesktopKind desktop_kind_of(const std::optional<std::string>& current_desktop);
// The process's own, computed once.
DesktopKind desktop_kind();

// --- Dark or light ---

// The portal's "color-scheme" of "org.freedesktop.appearance": 1 prefers dark, 2 prefers light, 0 (and
// any other value) no preference.
enum class ColorSchemePreference : std::uint8_t { None, Dark, Light };
ColorSchemePreference color_scheme_preference(std::uint32_t value);

// A GTK_THEME of a dark variant: a theme name, a colon and "dark".
bool gtk_theme_is_dark(std::string_view name);

// The portal's colour scheme when it states a preference, else GTK_THEME; false when neither tells.
bool desktop_prefers_dark(SessionBus* bus, const EnvLookup& env);
bool desktop_prefers_dark();

// --- Popups and title bar ---

// The popup style of the desktop for the mode: KDE's from its configuration files, GNOME's from its
// interface font (read through the portal); none elsewhere, where the toolkit derives its own.
std::optional<ui::PopupStyle> desktop_popup_style(bool dark, DesktopKind kind, SessionBus* bus, const EnvLookup& env);
std::optional<ui::PopupStyle> desktop_popup_style(bool dark);

// The title-bar colours of KDE (from kdeglobals) and GNOME (fixed); none elsewhere, and none when the
// desktop's active colour is of the other mode.
std::optional<TitlebarColors> kde_titlebar_colors(bool dark, DesktopKind kind, const EnvLookup& env);
std::optional<TitlebarColors> kde_titlebar_colors(bool dark);

// --- KWin's frame ---

// The radius of KWin's Breeze frame corners in logical pixels, asked of KWin on `bus` (its support
// information) with breezerc; 0 when KWin does not answer or its frame has square corners.
float kwin_corner_radius(SessionBus& bus, const EnvLookup& env);
// The same on a connection of this layer's own, as the KWin listener asks from its thread.
float kwin_corner_radius_on(sd_bus* bus, const EnvLookup& env);

// The process-wide radius the window reads while drawing; written by the start-up and the KWin
// listener. 0 (square corners) at first.
float kwin_radius();
void set_kwin_radius(float radius);

// The radius of the window's rounded corners, which the window body keeps clear: 0 for an undecorated,
// maximized or full-screen window; 15 for the frame the program draws itself; else KWin's radius
// snapped to whole pixels at the scale.
float window_corner_radius(bool decorated, bool maximized, bool full_screen, bool adwaita_frame, float kwin,
                           float scale);

// The edges of a window that draws its own frame, by the direction a press there resizes it.
enum class FrameEdge : std::uint8_t { East, North, NorthEast, NorthWest, South, SouthEast, SouthWest, West };
// How far inside the window an edge reaches, and how far along an edge from a corner the corner does
// (the frame's corner radius), in logical units.
inline constexpr float kFrameEdgeReach = 6;
inline constexpr float kFrameCornerReach = 15;
// The edge under (x, y), logical units in a window `width` × `height`; none away from the edges, and
// for a window whose frame the window system draws or that is maximized or full screen (nothing to pull).
std::optional<FrameEdge> frame_edge_at(bool own_frame, bool maximized, bool full_screen, float width, float height,
                                       float x, float y);

// --- Title-bar buttons ---

// The "close", "minimize" and "maximize" entries of a "button-layout" value ("appmenu:minimize,close"),
// in order, repeats kept; the other entries are dropped.
std::vector<std::string> parse_button_layout(std::string_view layout);

// The buttons from "button-layout" of "org.gnome.desktop.wm.preferences" through the portal; when it
// cannot be read, "close" alone on GNOME, else "minimize", "maximize", "close".
std::vector<std::string> read_button_layout(SessionBus* bus, DesktopKind kind);
// The process's own, computed once per run.
const std::vector<std::string>& window_button_layout();

}  // namespace quillmere
