#include "quillmere/desktop/appearance.hpp"

#include <cstdlib>
#include <string_view>

namespace quillmere {

namespace appearance_detail {

std::optional<SessionBus> open_own_bus() {
  auto bus = SessionBus::open(process_environment(), kDesktopBusTimeout);
  if (!bus) return std::nullopt;
  return std::move(*bus);
}

std::optional<std::string> portal_text(SessionBus* bus, const std::string& name_space, const std::string& key) {
  if (bus == nullptr) return std::nullopt;
  auto value = read_portal_setting(*bus, name_space, key);
  if (!value) return std::nullopt;
  if (const auto* text = std::get_if<std::string>(&*value)) return *text;
  return std::nullopt;
}

template <typename Result, typename Read>
Result with_own_bus(const Read& read) {
  auto bus = open_own_bus();
  return read(bus ? &*bus : nullptr);
}

// The user's kdeglobals, on KDE only.
std::optional<KdeConfig> kdeglobals(bool kde, const EnvLookup& env) {
  if (!kde) return std::nullopt;
  const auto path = user_config_file(env, "kdeglobals");
  if (!path) return std::nullopt;
  return read_kde_config(*path);
}

}  // namespace appearance_detail

ColorSchemePreference color_scheme_preference(std::uint32_t value) {
  if (value == 1) return ColorSchemePreference::Dark;
  if (value == 2) return ColorSchemePreference::Light;
  return ColorSchemePreference::None;
}

bool gtk_theme_is_dark(std::string_view name) { return name.ends_with(":dark") || name.ends_with("-dark"); }

bool desktop_prefers_dark(SessionBus* bus, const EnvLookup& env) {
  if (bus != nullptr) {
    if (auto value = read_portal_setting(*bus, "org.freedesktop.appearance", "color-scheme")) {
      if (const auto* number = std::get_if<std::uint32_t>(&*value)) {
        const ColorSchemePreference preference = color_scheme_preference(*number);
        if (preference != ColorSchemePreference::None) return preference == ColorSchemePreference::Dark;
      }
    }
  }
  if (const auto theme = env("GTK_THEME"); theme && !theme->empty()) return gtk_theme_is_dark(*theme);
  if (const auto theme = appearance_detail::portal_text(bus, "org.gnome.desktop.interface", "gtk-theme"))
    return gtk_theme_is_dark(*theme);
  return false;
}

bool desktop_prefers_dark() {
  return appearance_detail::with_own_bus<bool>(
      [](SessionBus* bus) { return desktop_prefers_dark(bus, process_environment()); });
}

bool names_kde(const std::optional<std::string>& current_desktop) {
  if (!current_desktop) return false;
  std::string_view rest = *current_desktop;
  for (;;) {
    const auto colon = rest.find(':');
    if (rest.substr(0, colon) == "KDE") return true;
    if (colon == std::string_view::npos) return false;
    rest = rest.substr(colon + 1);
  }
}

bool desktop_is_kde() {
  static const bool kde = names_kde(process_environment()("XDG_CURRENT_DESKTOP"));
  return kde;
}

std::optional<TitlebarColors> kde_titlebar_colors(bool dark, bool kde, const EnvLookup& env) {
  if (const auto globals = appearance_detail::kdeglobals(kde, env)) return titlebar_colors_from(*globals, dark);
  return std::nullopt;
}

std::optional<TitlebarColors> kde_titlebar_colors(bool dark) {
  return kde_titlebar_colors(dark, desktop_is_kde(), process_environment());
}

std::optional<DesktopPalette> desktop_palette(bool dark, bool kde, const EnvLookup& env) {
  if (const auto globals = appearance_detail::kdeglobals(kde, env)) return palette_from(*globals, dark);
  return std::nullopt;
}

std::optional<DesktopPalette> desktop_palette(bool dark) {
  return desktop_palette(dark, desktop_is_kde(), process_environment());
}

std::optional<float> kwin_border_width(SessionBus& bus, const EnvLookup& env) {
  if (!bus_name_has_owner(bus, "org.kde.KWin")) return std::nullopt;
  KdeConfig kwinrc;
  if (const auto path = user_config_file(env, "kwinrc")) kwinrc = read_kde_config(*path);
  std::string_view name = "Normal";
  if (const auto group = kwinrc.find("org.kde.kdecoration2"); group != kwinrc.end())
    if (const auto size = group->second.find("BorderSize"); size != group->second.end()) name = size->second;
  return border_size_width(name);
}

std::vector<std::string> parse_button_layout(std::string_view layout) {
  std::vector<std::string> buttons;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= layout.size(); ++i) {
    if (i < layout.size() && layout[i] != ':' && layout[i] != ',') continue;
    const std::string_view entry = layout.substr(start, i - start);
    if (entry == "close" || entry == "minimize" || entry == "maximize") buttons.emplace_back(entry);
    start = i + 1;
  }
  return buttons;
}

std::vector<std::string> read_title_button_list(SessionBus* bus, bool kde) {
  if (const auto layout = appearance_detail::portal_text(bus, "org.gnome.desktop.wm.preferences", "button-layout"))
    return parse_button_layout(*layout);
  if (kde) return {"minimize", "maximize", "close"};
  return {"close"};
}

const std::vector<std::string>& title_button_list() {
  static const std::vector<std::string> buttons = appearance_detail::with_own_bus<std::vector<std::string>>(
      [](SessionBus* bus) { return read_title_button_list(bus, desktop_is_kde()); });
  return buttons;
}

}  // namespace quillmere
