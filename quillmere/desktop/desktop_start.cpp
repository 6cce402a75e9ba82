#include "quillmere/desktop/desktop_start.hpp"

#include <utility>

namespace quillmere {

DesktopListeners start_desktop_listeners(bool wayland, DesktopKind kind, const EnvLookup& env,
                                         AppearancePoster appearance_changed, AppearancePoster frame_changed) {
  DesktopListeners listeners;
  if (auto bus = SessionBus::open(env, kDesktopBusTimeout)) {
    if (auto watch = watch_portal_settings(std::move(*bus), std::move(appearance_changed)))
      listeners.appearance = std::move(*watch);
  }
  if (kind == DesktopKind::Kde) {
    if (auto bus = SessionBus::open(env, kDesktopBusTimeout)) {
      set_kwin_radius(kwin_corner_radius(*bus, env));
      if (auto watch = watch_kwin_config(std::move(*bus), env, std::move(frame_changed)))
        listeners.kwin_reload = std::move(*watch);
    }
  }
  listeners.adwaita_frame = wayland && kind == DesktopKind::Gnome;
  return listeners;
}

DesktopListeners start_desktop_listeners(bool wayland, AppearancePoster appearance_changed,
                                         AppearancePoster frame_changed) {
  return start_desktop_listeners(wayland, desktop_kind(), process_environment(), std::move(appearance_changed),
                                 std::move(frame_changed));
}

void shutdown_desktop_helpers(DesktopListeners& listeners) {
  if (listeners.appearance) listeners.appearance->stop();
  if (listeners.kwin_reload) listeners.kwin_reload->stop();
}

}  // namespace quillmere
