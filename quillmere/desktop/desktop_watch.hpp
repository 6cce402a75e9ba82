// Listener threads on the session bus: the portal's setting changes that alter the program's
// appearance, and KWin's configuration reloads, which may change its frame's corner radius. Each runs on its own connection and hands what it
// hears to a poster, which forwards it to the UI thread; a poster that returns false (the loop has
// gone) ends the thread, as do the bus going away and stop().
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "quillmere/desktop/session_bus.hpp"

namespace quillmere {

// Whether a portal setting change of the namespace alters the appearance: every key of
// "org.freedesktop.appearance" and of KDE's "org.kde.kdeglobals…" namespaces does.
bool alters_appearance(std::string_view name_space);

// Posts one event to the UI thread; false when the loop has gone.
using AppearancePoster = std::function<bool()>;

// A running listener. Destroying it stops the thread and waits for it; the poster is never called
// after that.
class DesktopWatch {
 public:
  DesktopWatch(DesktopWatch&&) noexcept;
  DesktopWatch& operator=(DesktopWatch&&) noexcept;
  ~DesktopWatch();
  void stop();
  // The thread has ended by itself: its poster returned false or the bus went away.
  bool finished() const;

  struct State;

 private:
  explicit DesktopWatch(std::unique_ptr<State> state);
  friend std::expected<DesktopWatch, std::string> start_desktop_watch(std::unique_ptr<State>);
  std::unique_ptr<State> state_;
  std::thread thread_;
};

// Subscribes on the connection before it returns (a change made after the return is heard), then
// listens on a thread of its own, posting once for each change that alters the appearance. Fails when
// the subscription is refused.
[[nodiscard]] std::expected<DesktopWatch, std::string> watch_portal_settings(SessionBus bus, AppearancePoster poster);
// KWin's "reloadConfig" signal: the process-wide KWin radius read again (kwin_corner_radius, with the
// configuration files of `env`), then the poster called.
[[nodiscard]] std::expected<DesktopWatch, std::string> watch_kwin_config(SessionBus bus, EnvLookup env,
                                                                         AppearancePoster poster);

}  // namespace quillmere
