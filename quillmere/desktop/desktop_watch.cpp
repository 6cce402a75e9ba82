#include "quillmere/desktop/desktop_watch.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "quillmere/desktop/appearance.hpp"

namespace quillmere {

struct DesktopWatch::State {
  SessionBus bus;
  std::function<bool(sd_bus_message*)> on_signal;  // false: stop listening
  sd_bus_slot* slot = nullptr;
  int stop_fd = -1;
  std::atomic<bool> finished{false};
  bool done = false;  // the thread's own

  explicit State(SessionBus b) : bus(std::move(b)) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    sd_bus_slot_unref(slot);
    if (stop_fd >= 0) ::close(stop_fd);
  }
};

namespace desktop_watch_detail {

int on_message(sd_bus_message* message, void* userdata, sd_bus_error* /*error*/) {
  auto* state = static_cast<DesktopWatch::State*>(userdata);
  if (!state->done && !state->on_signal(message)) state->done = true;
  return 0;
}

// Milliseconds until the bus's next deadline (an absolute monotonic time), -1 for none.
int poll_timeout(sd_bus* bus) {
  std::uint64_t deadline = 0;
  if (sd_bus_get_timeout(bus, &deadline) < 0 || deadline == UINT64_MAX) return -1;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const std::uint64_t now_usec =
      static_cast<std::uint64_t>(now.tv_sec) * 1'000'000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
  if (deadline <= now_usec) return 0;
  return static_cast<int>(std::min<std::uint64_t>((deadline - now_usec + 999) / 1000, 60'000));
}

void listen(DesktopWatch::State& state) {
  sd_bus* bus = state.bus.get();
  while (!state.done) {
    const int r = sd_bus_process(bus, nullptr);
    if (r < 0) break;  // the bus has gone
    if (r > 0) continue;
    pollfd fds[2] = {{sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0}, {state.stop_fd, POLLIN, 0}};
    if (fds[0].fd < 0) break;
    if (::poll(fds, 2, poll_timeout(bus)) < 0 && errno != EINTR) break;
    if (fds[1].revents != 0) return;  // stopped: not finished by itself
  }
  state.finished = true;
}

std::string errno_text(int negative_errno) { return std::strerror(-negative_errno); }

}  // namespace desktop_watch_detail

DesktopWatch::DesktopWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}

DesktopWatch::DesktopWatch(DesktopWatch&& other) noexcept = default;

DesktopWatch& DesktopWatch::operator=(DesktopWatch&& other) noexcept {
  if (this != &other) {
    stop();
    state_ = std::move(other.state_);
    thread_ = std::move(other.thread_);
  }
  return *this;
}

DesktopWatch::~DesktopWatch() { stop(); }

void DesktopWatch::stop() {
  if (!thread_.joinable()) return;
  const std::uint64_t one = 1;
  // An eventfd write of 1 cannot fail short of overflow, which needs 2^64 - 1 stops.
  (void)!::write(state_->stop_fd, &one, sizeof one);
  thread_.join();
}

bool DesktopWatch::finished() const { return state_ && state_->finished; }

std::expected<DesktopWatch, std::string> start_desktop_watch(std::unique_ptr<DesktopWatch::State> state) {
  state->stop_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (state->stop_fd < 0) return std::unexpected("Desktop listener: " + std::string(std::strerror(errno)));
  DesktopWatch watch(std::move(state));
  DesktopWatch::State* raw = watch.state_.get();
  // A failure to start the thread throws, which ends the program as any other failure to start one does.
  watch.thread_ = std::thread([raw] { desktop_watch_detail::listen(*raw); });
  return watch;
}

bool alters_appearance(std::string_view name_space) {
  return name_space == "org.freedesktop.appearance" || name_space.starts_with("org.kde.kdeglobals");
}

std::expected<DesktopWatch, std::string> watch_portal_settings(SessionBus bus, AppearancePoster poster) {
  auto state = std::make_unique<DesktopWatch::State>(std::move(bus));
  state->on_signal = [poster = std::move(poster)](sd_bus_message* message) {
    const char* name_space = nullptr;
    const char* key = nullptr;
    if (sd_bus_message_read(message, "ss", &name_space, &key) < 0) return true;  // malformed: ignored
    // The value is not looked at: the UI thread reads what it needs again.
    return !alters_appearance(name_space) || poster();
  };
  const int r = sd_bus_match_signal(state->bus.get(), &state->slot, "org.freedesktop.portal.Desktop",
                                    "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                    "SettingChanged", desktop_watch_detail::on_message, state.get());
  if (r < 0) return std::unexpected("Desktop appearance listener: " + desktop_watch_detail::errno_text(r));
  return start_desktop_watch(std::move(state));
}

std::expected<DesktopWatch, std::string> watch_kwin_config(SessionBus bus, EnvLookup env, AppearancePoster poster) {
  auto state = std::make_unique<DesktopWatch::State>(std::move(bus));
  state->on_signal = [env = std::move(env), poster = std::move(poster)](sd_bus_message* message) {
    set_kwin_radius(kwin_corner_radius_on(sd_bus_message_get_bus(message), env));
    // A failed post is ignored: the radius stands for whatever frame comes next.
    (void)poster();
    return true;
  };
  const int r = sd_bus_match_signal(state->bus.get(), &state->slot, nullptr, nullptr, "org.kde.KWin", "reloadConfig",
                                    desktop_watch_detail::on_message, state.get());
  if (r < 0) return std::unexpected("KWin reload listener: " + desktop_watch_detail::errno_text(r));
  return start_desktop_watch(std::move(state));
}

}  // namespace quillmere
