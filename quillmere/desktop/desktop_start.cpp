#include "quillmere/desktop/desktop_start.hpp"

#include <cmath>
#include <utility>

#include "quillmere/desktop/appearance.hpp"

namespace quillmere {

DesktopListeners start_desktop_listeners(bool wayland, bool kde, const EnvLookup& env,
                                         AppearancePoster appearance_changed, std::function<bool()> kwin_reloaded) {
  DesktopListeners listeners;
  if (auto bus = SessionBus::open(env, kDesktopBusTimeout)) {
    if (auto watch = watch_desktop_appearance(std::move(*bus), std::move(appearance_changed)))
      listeners.appearance = std::move(*watch);
  }
  if (kde) {
    if (auto bus = SessionBus::open(env, kDesktopBusTimeout)) {
      listeners.kwin_border_size = kwin_border_width(*bus, env).value_or(0);
      if (auto watch = watch_kwin_reload(std::move(*bus), std::move(kwin_reloaded)))
        listeners.kwin_reload = std::move(*watch);
    }
  }
  listeners.draws_own_frame = wayland && !kde;
  return listeners;
}

DesktopListeners start_desktop_listeners(bool wayland, AppearancePoster appearance_changed,
                                         std::function<bool()> kwin_reloaded) {
  return start_desktop_listeners(wayland, desktop_is_kde(), process_environment(), std::move(appearance_changed),
                                 std::move(kwin_reloaded));
}

void shutdown_desktop_helpers(DesktopListeners& listeners) {
  if (listeners.appearance) listeners.appearance->stop();
  if (listeners.kwin_reload) listeners.kwin_reload->stop();
}

float window_inset(bool draws_own_frame, float kwin_border_size, float scale) {
  if (draws_own_frame) return 15;
  if (!(scale > 0)) return kwin_border_size;
  return std::round(kwin_border_size * scale) / scale;
}

}  // namespace quillmere
