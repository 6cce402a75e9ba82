// The events other threads post to the UI thread: the instance socket's paths, the replay script's
// steps, repaints and refreshes of background work, and units of work that need the application state.
// Posting is possible from any thread and keeps the posting order; the channel wakes the event loop,
// which hands the events to the user-event handler one at a time.
#pragma once

#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "quillmere/desktop/access_bridge.hpp"
#include "quillmere/start/instance_socket.hpp"
#include "quillmere/start/replay.hpp"
#include "quillmere/window/event_loop.hpp"

namespace quillmere {

struct AppState;

namespace user_event {
// `ask` is cleared for a termination signal: no one may be there to answer a question, so a changed
// temporary page is not asked about.
struct Quit {
  bool ask = true;
};
struct Refresh {};
// A section's synchronization worker has news; the UI thread fetches it from the section.
struct SyncNotice {};
struct UpdateNotice {};
// A step of the replay script, or a tick while one of its waits lasts.
struct Replay {
  ReplayPost post;
};
struct Repaint {};
struct AppearanceChanged {};
// KWin reloaded its configuration: the window's corner radius may differ.
struct FrameChanged {};
// Called once with the application state on the UI thread.
struct JobDone {
  std::function<std::expected<void, std::string>(AppState&)> work;
};
// Paths a later start handed over; the window answers it once it has them (a window that hangs never
// does, and the start opens its own).
struct OpenPaths {
  std::vector<std::string> paths;
  InstanceAnswer answer;
};
// What assistive technology asked of a node, from the accessibility bridge's thread.
struct Accessibility {
  AccessRequest request;
};
}  // namespace user_event

using UserEvent = std::variant<user_event::Quit, user_event::Refresh, user_event::UpdateNotice, user_event::Replay,
                               user_event::Repaint, user_event::AppearanceChanged, user_event::FrameChanged,
                               user_event::JobDone, user_event::OpenPaths, user_event::Accessibility,
                               user_event::SyncNotice>;

// A handle for posting; copies share one channel.
class EventProxy {
 public:
  EventProxy() = default;
  explicit EventProxy(Waker waker);
  // A channel nobody is woken for: what is posted waits for `take` (tests drain it so).
  [[nodiscard]] static EventProxy unwoken();
  // False once the loop has gone (the event is dropped then).
  bool post(UserEvent event) const;
  // Everything posted so far, oldest first.
  std::vector<UserEvent> take() const;
  // After this every post fails.
  void close() const;

 private:
  struct Channel {
    std::mutex mutex;
    std::deque<UserEvent> queue;
    bool closed = false;
    std::optional<Waker> waker;
  };
  std::shared_ptr<Channel> channel_;
};

}  // namespace quillmere
