// Starting SDL's video on the chosen back end, waiting for its events and waking the wait.
#include "quillmere/window/event_loop.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "quillmere/window/loop_state.hpp"
#include "quillmere/window/x11_lost_display.hpp"
#include "quillmere/window/x11_scale.hpp"

namespace quillmere {

namespace event_loop_detail {

// Set once a loop has started; SDL's video is process-wide.
bool& loop_started() {
  static bool started = false;
  return started;
}

bool non_empty(const EnvLookup& env, const char* name) {
  const std::optional<std::string> value = env(name);
  return value && !value->empty();
}

WindowMetrics metrics_of(std::uint32_t id) {
  SDL_Window* window = SDL_GetWindowFromID(id);
  if (window == nullptr) return {};
  int pixel_width = 0, pixel_height = 0, width = 0, height = 0;
  SDL_GetWindowSizeInPixels(window, &pixel_width, &pixel_height);
  SDL_GetWindowSize(window, &width, &height);
  return {static_cast<std::uint32_t>(std::max(pixel_width, 0)), static_cast<std::uint32_t>(std::max(pixel_height, 0)),
          width > 0 ? static_cast<float>(pixel_width) / static_cast<float>(width) : 1.0f};
}

constexpr int kLongestWaitMs = 1000;

void drain(std::vector<SDL_Event>& batch) {
  std::array<SDL_Event, 64> taken;
  for (;;) {
    const int got =
        SDL_PeepEvents(taken.data(), static_cast<int>(taken.size()), SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    if (got <= 0) return;
    batch.insert(batch.end(), taken.begin(), taken.begin() + got);
  }
}

}  // namespace event_loop_detail

std::expected<Backend, std::string> choose_backend(const EnvLookup& env) {
  using event_loop_detail::non_empty;
  if (non_empty(env, "WAYLAND_DISPLAY") || non_empty(env, "WAYLAND_SOCKET")) return Backend::Wayland;
  if (non_empty(env, "DISPLAY")) return Backend::X11;
  return std::unexpected(std::string("neither WAYLAND_DISPLAY nor WAYLAND_SOCKET nor DISPLAY is set."));
}

bool Waker::wake() const {
  std::lock_guard lock(state_->mutex);
  if (!state_->alive) return false;
  if (state_->pending.exchange(true)) return true;
  SDL_Event event{};
  event.type = state_->type;
  if (SDL_PushEvent(&event) < 0) state_->pending = false;  // a full queue wakes the loop anyway
  return true;
}

std::expected<EventLoop, std::string> EventLoop::start(Backend backend, const std::string& app_id) {
  if (event_loop_detail::loop_started()) {
    std::fputs("Only one application event loop is created\n", stderr);
    std::abort();
  }
  // Dates and times in the user's form; numbers and everything else stay in the "C" locale.
  std::setlocale(LC_TIME, "");
  const char* driver = backend == Backend::Wayland ? "wayland" : "x11";
  // The environment would otherwise beat these: the back end is ours to choose.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
  SDL_SetHintWithPriority(SDL_HINT_VIDEO_X11_FORCE_EGL, "1", SDL_HINT_OVERRIDE);
  // A desktop application: Control-C ends it as any program, closing its window ends nothing by
  // itself, the screen saver runs, the compositor composes it, and a click that focuses it counts.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
  ::setenv("SDL_VIDEO_X11_WMCLASS", app_id.c_str(), 1);
  ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", app_id.c_str(), 1);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::string failure = std::string("Cannot start the ") + (backend == Backend::Wayland ? "Wayland" : "X11") +
                          " display connection: " + SDL_GetError();
    SDL_Quit();
    return std::unexpected(std::move(failure));
  }
  const char* current = SDL_GetCurrentVideoDriver();
  if (current == nullptr || std::string_view(current) != driver) {
    std::string failure = std::string("The window library started the ") + (current ? current : "no") +
                          " video driver instead of " + driver;
    SDL_Quit();
    return std::unexpected(std::move(failure));
  }
  const std::uint32_t wake_type = SDL_RegisterEvents(1);
  if (wake_type == static_cast<std::uint32_t>(-1)) {
    SDL_Quit();
    return std::unexpected(std::string("The window library has no event type left for waking the loop"));
  }
  SDL_StartTextInput();
  auto wake = std::make_shared<event_loop_detail::WakeState>();
  wake->type = wake_type;
  auto state = std::make_unique<event_loop_detail::LoopState>(backend, std::move(wake));
  state->app_id = app_id;
  if (backend == Backend::X11) {
    state->unit_scale = event_loop_detail::x11_desktop_scale();
    event_loop_detail::end_on_lost_display();
  }
  event_loop_detail::loop_started() = true;
  return EventLoop(std::move(state));
}

EventLoop::EventLoop(std::unique_ptr<event_loop_detail::LoopState> state) : state_(std::move(state)) {}
EventLoop::EventLoop(EventLoop&&) noexcept = default;

EventLoop::~EventLoop() {
  if (!state_) return;
  {
    std::lock_guard lock(state_->wake->mutex);
    state_->wake->alive = false;
  }
  for (SDL_Cursor* cursor : state_->cursors)
    if (cursor != nullptr) SDL_FreeCursor(cursor);
  SDL_Quit();
}

Backend EventLoop::backend() const { return state_->backend; }
const std::string& EventLoop::app_id() const { return state_->app_id; }
Waker EventLoop::waker() const { return Waker(state_->wake); }
void EventLoop::request_exit() { state_->exit = true; }
bool EventLoop::exit_requested() const { return state_->exit; }

std::vector<WindowEvent> EventLoop::wait(std::optional<Clock::time_point> deadline) {
  using namespace event_loop_detail;
  LoopState& s = *state_;
  std::vector<SDL_Event> batch;
  // A touchpad's scroll going on is ended by a pause: the wait lasts no longer than to its end.
  if (const std::optional<std::uint32_t> due = s.translator.scroll_due()) {
    const auto left = std::chrono::milliseconds(static_cast<std::int32_t>(*due - SDL_GetTicks()));
    const Clock::time_point at = Clock::now() + std::max(left, std::chrono::milliseconds(0));
    if (!deadline || at < *deadline) deadline = at;
  }
  if (!s.redraws.empty() || !s.queued.empty() || s.exit) {
    SDL_PumpEvents();
  } else {
    SDL_Event first;
    for (;;) {
      int got = 0;
      if (!deadline) {
        // SDL can miss the wake-up of an event pushed from another thread just as it starts to block
        // (seen on a loaded machine: a replay's last steps never taken); no wait is longer than this,
        // so such an event is taken up then at the latest.
        got = SDL_WaitEventTimeout(&first, kLongestWaitMs);
      } else {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
        got = SDL_WaitEventTimeout(&first, static_cast<int>(std::clamp<long long>(left, 0, INT_MAX)));
      }
      if (got == 1) {
        batch.push_back(first);
        break;
      }
      if (deadline && Clock::now() >= *deadline) break;
      if (!deadline) break;  // the longest wait is over, or SDL failed to wait; the caller comes back
    }
  }
  {
    // Taken under the wakers' lock: a wake either finds the flag clear and pushes, or its event is
    // queued already and drained below.
    std::lock_guard lock(s.wake->mutex);
    s.wake->pending = false;
  }
  drain(batch);
  // A key-down's text-input comes from the same window-system event; make sure it is in this batch.
  if (EventTranslator::awaits_text(batch)) {
    SDL_PumpEvents();
    drain(batch);
  }
  std::vector<WindowEvent> events = std::exchange(s.queued, {});
  std::vector<WindowEvent> translated = s.translator.translate(batch, metrics_of, s.redraws);
  s.redraws.clear();
  events.insert(events.end(), std::make_move_iterator(translated.begin()), std::make_move_iterator(translated.end()));
  if (std::optional<WindowEvent> ended = s.translator.end_scroll(SDL_GetTicks())) events.push_back(std::move(*ended));
  for (SDL_Event& e : batch)
    if (e.type == SDL_DROPFILE || e.type == SDL_DROPTEXT) SDL_free(e.drop.file);
  return events;
}

}  // namespace quillmere
