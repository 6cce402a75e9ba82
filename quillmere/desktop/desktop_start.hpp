// What the program keeps of the desktop from the event loop's start to its end: the listener threads,
// KWin's border width and whether the window draws its own frame.
//
// Made once on the UI thread before any window exists, read afterwards; the listeners post from their
// own threads. Without a session bus there are no listeners and the border is 0: the program starts
// all the same.
#pragma once

#include <functional>
#include <optional>

#include "quillmere/desktop/desktop_watch.hpp"
#include "quillmere/desktop/session_bus.hpp"

namespace quillmere {

struct DesktopListeners {
  std::optional<DesktopWatch> appearance;   // the portal's appearance settings
  std::optional<DesktopWatch> kwin_reload;  // KWin's configuration reloads, on KDE only
  float kwin_border_size = 0;               // pixels at scale 1; 0 when unknown
  bool draws_own_frame = false;             // on Wayland outside KDE, which has no server-side frames
};

// Starts the appearance listener; on KDE opens a connection (0.5 s at most), asks KWin for its border
// width and listens for its reloads on that connection; decides whether the window draws its frame.
DesktopListeners start_desktop_listeners(bool wayland, bool kde, const EnvLookup& env,
                                         AppearancePoster appearance_changed, std::function<bool()> kwin_reloaded);
// The same for this process: its environment and desktop_is_kde().
DesktopListeners start_desktop_listeners(bool wayland, AppearancePoster appearance_changed,
                                         std::function<bool()> kwin_reloaded);

// Stops the listeners and waits for them; their posters are not called afterwards.
void shutdown_desktop_helpers(DesktopListeners& listeners);

// The width of the window's own frame in points: 15 when it draws its own, else KWin's border at the
// scale rounded to whole pixels, back in points.
float window_inset(bool draws_own_frame, float kwin_border_size, float scale);

}  // namespace quillmere
