#include "quillmere/desktop/appearance.hpp"

#include <systemd/sd-bus.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <string_view>

#include "quillmere/desktop/bus_call.hpp"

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

IniMap config_of(const EnvLookup& env, std::string_view name) {
  const std::vector<std::string> texts = kde_config_files(env, name);
  return parse_desktop_ini(texts);
}

// The float's bits, so that the UI thread reads it whole without a lock.
std::atomic<std::uint32_t> kwin_radius_bits{0};

}  // namespace appearance_detail

using namespace appearance_detail;

DesktopKind desktop_kind_of(const std::optional<std::string>& current_desktop) {
  const std::string_view list = current_desktop ? std::string_view(*current_desktop) : std::string_view{};
  const auto lists = [list](std::string_view name) {
    std::string_view rest = list;
    for (;;) {
      const auto colon = rest.find(':');
      if (rest.substr(0, colon) == name) return true;
      if (colon == std::string_view::npos) return false;
      rest.remove_prefix(colon + 1);
    }
  };
  if (lists("KDE")) return DesktopKind::Kde;
  if (lists("GNOME")) return DesktopKind::Gnome;
  return DesktopKind::Other;
}

DesktopKind desktop_kind() {
  static const DesktopKind kind = desktop_kind_of(process_environment()("XDG_CURRENT_DESKTOP"));
  return kind;
}

ColorSchemePreference color_scheme_preference(std::uint32_t value) {
  if (value == 1) return ColorSchemePreference::Dark;
  if (value == 2) return ColorSchemePreference::Light;
  return ColorSchemePreference::None;
}

bool gtk_theme_is_dark(std::string_view name) { return name.ends_with(":dark"); }

bool desktop_prefers_dark(SessionBus* bus, const EnvLookup& env) {
  if (bus != nullptr) {
    if (auto value = read_portal_setting(*bus, "org.freedesktop.appearance", "color-scheme")) {
      if (const auto* number = std::get_if<std::uint32_t>(&*value)) {
        const ColorSchemePreference preference = color_scheme_preference(*number);
        if (preference != ColorSchemePreference::None) return preference == ColorSchemePreference::Dark;
      }
    }
  }
  const auto theme = env("GTK_THEME");
  return theme && gtk_theme_is_dark(*theme);
}

bool desktop_prefers_dark() {
  return with_own_bus<bool>([](SessionBus* bus) { return desktop_prefers_dark(bus, process_environment()); });
}

std::optional<ui::PopupStyle> desktop_popup_style(bool dark, DesktopKind kind, SessionBus* bus, const EnvLookup& env) {
  switch (kind) {
    case DesktopKind::Kde: return kde_popup_style(config_of(env, "kdeglobals"), config_of(env, "kwinrc"), dark);
    case DesktopKind::Gnome:
      return gnome_popup_style(portal_text(bus, "org.gnome.desktop.interface", "font-name"), dark);
    case DesktopKind::Other: break;
  }
  return std::nullopt;
}

std::optional<ui::PopupStyle> desktop_popup_style(bool dark) {
  const DesktopKind kind = desktop_kind();
  // Only GNOME's style asks the portal.
  if (kind != DesktopKind::Gnome) return desktop_popup_style(dark, kind, nullptr, process_environment());
  return with_own_bus<std::optional<ui::PopupStyle>>(
      [&](SessionBus* bus) { return desktop_popup_style(dark, kind, bus, process_environment()); });
}

std::optional<TitlebarColors> kde_titlebar_colors(bool dark, DesktopKind kind, const EnvLookup& env) {
  if (kind == DesktopKind::Kde) return kde_titlebar_colors_from(config_of(env, "kdeglobals"), dark);
  if (kind == DesktopKind::Gnome) return gnome_titlebar_colors(dark);
  return std::nullopt;
}

std::optional<TitlebarColors> kde_titlebar_colors(bool dark) {
  return kde_titlebar_colors(dark, desktop_kind(), process_environment());
}

float kwin_corner_radius(SessionBus& bus, const EnvLookup& env) { return kwin_corner_radius_on(bus.get(), env); }

float kwin_corner_radius_on(sd_bus* bus, const EnvLookup& env) {
  BusCall call;
  const int r = sd_bus_call_method(bus, "org.kde.KWin", "/KWin", "org.kde.KWin", "supportInformation",
                                   &call.error, &call.reply, "");
  if (r < 0) return 0;
  const char* text = nullptr;
  if (sd_bus_message_read_basic(call.reply, SD_BUS_TYPE_STRING, &text) < 0 || text == nullptr) return 0;
  return kwin_radius_from(text, config_of(env, "breezerc"));
}

float kwin_radius() { return std::bit_cast<float>(kwin_radius_bits.load(std::memory_order_relaxed)); }

void set_kwin_radius(float radius) {
  kwin_radius_bits.store(std::bit_cast<std::uint32_t>(radius), std::memory_order_relaxed);
}

float window_corner_radius(bool decorated, bool maximized, bool full_screen, bool adwaita_frame, float kwin,
                           float scale) {
  if (!decorated || maximized || full_screen) return 0;
  if (adwaita_frame) return 15;
  if (!(scale > 0)) return kwin;
  // std::round rounds halves away from zero, as whole physical pixels want here.
  return std::round(kwin * scale) / scale;
}

std::optional<FrameEdge> frame_edge_at(bool own_frame, bool maximized, bool full_screen, float width, float height,
                                       float x, float y) {
  if (!own_frame || maximized || full_screen) return std::nullopt;
  if (x < 0 || y < 0 || x >= width || y >= height) return std::nullopt;
  const auto within = [](float from_edge, float reach) { return from_edge < reach; };
  const float left = x, right = width - x, top = y, bottom = height - y;
  const bool west = within(left, kFrameEdgeReach), east = within(right, kFrameEdgeReach);
  const bool north = within(top, kFrameEdgeReach), south = within(bottom, kFrameEdgeReach);
  if (!west && !east && !north && !south) return std::nullopt;
  // Near a corner along either of its edges, the corner.
  const bool westward = within(left, kFrameCornerReach), eastward = within(right, kFrameCornerReach);
  const bool northward = within(top, kFrameCornerReach), southward = within(bottom, kFrameCornerReach);
  using enum FrameEdge;
  if ((north && westward) || (west && northward)) return NorthWest;
  if ((north && eastward) || (east && northward)) return NorthEast;
  if ((south && westward) || (west && southward)) return SouthWest;
  if ((south && eastward) || (east && southward)) return SouthEast;
  if (north) return North;
  if (south) return South;
  return west ? West : East;
}

std::vector<std::string> parse_button_layout(std::string_view layout) {
  std::vector<std::string> buttons;
  buttons.reserve(4);
  std::size_t start = 0;
  for (std::size_t i = 0; i <= layout.size(); ++i) {
    if (i < layout.size() && layout[i] != ':' && layout[i] != ',') continue;
    const std::string_view entry = layout.substr(start, i - start);
    if (entry == "close" || entry == "minimize" || entry == "maximize") buttons.emplace_back(entry);
    start = i + 1;
  }
  return buttons;
}

std::vector<std::string> read_button_layout(SessionBus* bus, DesktopKind kind) {
  if (const auto layout = portal_text(bus, "org.gnome.desktop.wm.preferences", "button-layout"))
    return parse_button_layout(*layout);
  if (kind == DesktopKind::Gnome) return {"close"};
  return {"minimize", "maximize", "close"};
}

const std::vector<std::string>& window_button_layout() {
  static const std::vector<std::string> buttons = with_own_bus<std::vector<std::string>>(
      [](SessionBus* bus) { return read_button_layout(bus, desktop_kind()); });
  return buttons;
}

}  // namespace quillmere
