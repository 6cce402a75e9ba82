// Listener threads on the session bus: the portal's setting changes that alter the program's
// appearance, and KWin's configuration reloads. Each runs on its own connection and hands what it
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

enum class AppearanceChange : std::uint8_t { ColorScheme, Font, ButtonLayout };

// The change a portal setting stands for; none for settings the program does not show.
std::optional<AppearanceChange> classify_setting_change(std::string_view name_space, std::string_view key);

using AppearancePoster = std::function<bool(AppearanceChange)>;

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
// listens on a thread of its own. Fails when the subscription is refused.
[[nodiscard]] std::expected<DesktopWatch, std::string> watch_desktop_appearance(SessionBus bus,
                                                                                AppearancePoster poster);
// KWin's "reloadConfig" signal on /KWin.
[[nodiscard]] std::expected<DesktopWatch, std::string> watch_kwin_reload(SessionBus bus, std::function<bool()> poster);

}  // namespace quillmere
