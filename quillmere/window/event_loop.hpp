// The application's one event loop: SDL's video on the display the environment names, waited on by the
// UI thread, woken from any thread.
//
// There is no fall-back: the back end chosen is the back end used, and SDL's silent switch to an
// invisible offscreen driver when no display answers is refused.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quillmere/window/window_event.hpp"

namespace quillmere {

enum class Backend : std::uint8_t { Wayland, X11 };

using EnvLookup = std::function<std::optional<std::string>(const char*)>;

// Wayland when WAYLAND_DISPLAY or WAYLAND_SOCKET is non-empty, else X11 when DISPLAY is non-empty.
[[nodiscard]] std::expected<Backend, std::string> choose_backend(const EnvLookup& env);

namespace event_loop_detail {
struct LoopState;
struct WakeState;
}  // namespace event_loop_detail

// Wakes the loop's wait() from any thread; copies share the loop.
class Waker {
 public:
  // False once the loop has ended.
  bool wake() const;

 private:
  friend class EventLoop;
  explicit Waker(std::shared_ptr<event_loop_detail::WakeState> state) : state_(std::move(state)) {}
  std::shared_ptr<event_loop_detail::WakeState> state_;
};

// Everything but its Waker is for the UI thread alone.
class EventLoop {
 public:
  using Clock = std::chrono::steady_clock;

  // Sets the time locale from the environment, then starts SDL's video on that back end. `app_id` is
  // the Wayland application id and X11 class of every window (the window library takes it once, at
  // its start). A second loop in one process is a broken invariant and ends the program.
  [[nodiscard]] static std::expected<EventLoop, std::string> start(Backend backend,
                                                                   const std::string& app_id = "quillmere");

  EventLoop(EventLoop&&) noexcept;
  EventLoop& operator=(EventLoop&&) = delete;
  ~EventLoop();

  Backend backend() const;
  const std::string& app_id() const;
  Waker waker() const;

  // Blocks until at least one event, the deadline or a wake, then returns every queued event. A redraw
  // asked for since the last call makes it return at once.
  std::vector<WindowEvent> wait(std::optional<Clock::time_point> deadline);

  void request_exit();
  bool exit_requested() const;

 private:
  friend class Window;
  explicit EventLoop(std::unique_ptr<event_loop_detail::LoopState> state);
  std::unique_ptr<event_loop_detail::LoopState> state_;
};

}  // namespace quillmere
