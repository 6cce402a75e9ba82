// What the program keeps of the desktop from the event loop's start to its end: the listener threads,
// and whether the window draws its own frame.
//
// Made once on the UI thread before any window exists, read afterwards; the listeners post from their
// own threads. Without a session bus there are no listeners and KWin's radius stays 0: the program
// starts all the same.
#pragma once

#include <optional>

#include "quillmere/desktop/appearance.hpp"
#include "quillmere/desktop/desktop_watch.hpp"
#include "quillmere/desktop/session_bus.hpp"

namespace quillmere {

struct DesktopListeners {
  std::optional<DesktopWatch> appearance;   // the portal's appearance settings
  std::optional<DesktopWatch> kwin_reload;  // KWin's configuration reloads, on KDE only
  // The program draws the window frame itself, Adwaita style: on GNOME under Wayland, where the
  // compositor draws none.
  bool adwaita_frame = false;
};

// Starts the portal listener; on KDE opens one connection (0.5 s at most), sets the process-wide KWin
// radius from it and listens for KWin's reloads on it; decides whether the window draws its frame.
// `appearance_changed` is posted for the portal's changes, `frame_changed` after each KWin reload.
DesktopListeners start_desktop_listeners(bool wayland, DesktopKind kind, const EnvLookup& env,
                                         AppearancePoster appearance_changed, AppearancePoster frame_changed);
// The same for this process: its environment and desktop_kind().
DesktopListeners start_desktop_listeners(bool wayland, AppearancePoster appearance_changed,
                                         AppearancePoster frame_changed);

// Stops the listeners and waits for them; their posters are not called afterwards.
void shutdown_desktop_helpers(DesktopListeners& listeners);

}  // namespace quillmere
