#include "quillmere/window/wayland_selection.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>

namespace quillmere::clipboard_detail {

namespace wayland_selection_detail {

struct Offer {
  wl_data_offer* offer = nullptr;
  std::vector<std::string> types;
};

}  // namespace wayland_selection_detail

struct WaylandSelection::State {
  wl_display* display = nullptr;
  wl_event_queue* queue = nullptr;
  wl_display* wrapper = nullptr;  // the display on our queue
  wl_registry* registry = nullptr;
  wl_seat* seat = nullptr;
  std::uint32_t seat_version = 0;
  wl_data_device_manager* manager = nullptr;
  wl_data_device* device = nullptr;
  std::uint32_t manager_version = 0;
  std::vector<std::unique_ptr<wayland_selection_detail::Offer>> offers;
  wayland_selection_detail::Offer* selection = nullptr;

  ~State() {
    for (const auto& o : offers) wl_data_offer_destroy(o->offer);
    if (device != nullptr) {
      if (manager_version >= WL_DATA_DEVICE_RELEASE_SINCE_VERSION)
        wl_data_device_release(device);
      else
        wl_data_device_destroy(device);
    }
    if (manager != nullptr) wl_data_device_manager_destroy(manager);
    if (seat != nullptr) {
      if (seat_version >= WL_SEAT_RELEASE_SINCE_VERSION)
        wl_seat_release(seat);
      else
        wl_seat_destroy(seat);
    }
    if (registry != nullptr) wl_registry_destroy(registry);
    if (wrapper != nullptr) wl_proxy_wrapper_destroy(wrapper);
    if (display != nullptr) (void)wl_display_flush(display);
    if (queue != nullptr) wl_event_queue_destroy(queue);
  }
};

namespace wayland_selection_detail {

using State = WaylandSelection::State;
constexpr auto kPatience = std::chrono::seconds(1);

void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
  auto& s = *static_cast<State*>(data);
  if (s.seat == nullptr && std::strcmp(interface, wl_seat_interface.name) == 0) {
    s.seat_version = std::min<std::uint32_t>(version, 5);
    s.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, s.seat_version));
  } else if (s.manager == nullptr && std::strcmp(interface, wl_data_device_manager_interface.name) == 0) {
    s.manager_version = std::min<std::uint32_t>(version, 3);
    s.manager = static_cast<wl_data_device_manager*>(
        wl_registry_bind(registry, name, &wl_data_device_manager_interface, s.manager_version));
  }
}
void global_remove(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener kRegistry = {global, global_remove};

void offered_type(void* data, wl_data_offer*, const char* type) { static_cast<Offer*>(data)->types.emplace_back(type); }
void source_actions(void*, wl_data_offer*, std::uint32_t) {}
void action(void*, wl_data_offer*, std::uint32_t) {}
constexpr wl_data_offer_listener kOffer = {offered_type, source_actions, action};

// Offers of drags over our window come too: every offer but the selection's is let go once it is
// not needed.
void forget_other_offers(State& s) {
  std::erase_if(s.offers, [&](const std::unique_ptr<Offer>& o) {
    if (o.get() == s.selection) return false;
    wl_data_offer_destroy(o->offer);
    return true;
  });
}

void data_offer(void* data, wl_data_device*, wl_data_offer* offer) {
  auto& s = *static_cast<State*>(data);
  s.offers.push_back(std::make_unique<Offer>(Offer{offer, {}}));
  wl_data_offer_add_listener(offer, &kOffer, s.offers.back().get());
}
void enter(void*, wl_data_device*, std::uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t, wl_data_offer*) {}
void leave(void* data, wl_data_device*) { forget_other_offers(*static_cast<State*>(data)); }
void motion(void*, wl_data_device*, std::uint32_t, wl_fixed_t, wl_fixed_t) {}
void drop(void*, wl_data_device*) {}
void selection(void* data, wl_data_device*, wl_data_offer* offer) {
  auto& s = *static_cast<State*>(data);
  s.selection = nullptr;
  for (const auto& o : s.offers)
    if (o->offer == offer) s.selection = o.get();
  forget_other_offers(s);
}
constexpr wl_data_device_listener kDevice = {data_offer, enter, leave, motion, drop, selection};

std::expected<void, std::string> round_trip(State& s) {
  if (wl_display_roundtrip_queue(s.display, s.queue) >= 0) return {};
  const int error = wl_display_get_error(s.display);
  std::string why = std::strerror(error);
  if (error == EPROTO) {
    const wl_interface* interface = nullptr;
    std::uint32_t id = 0;
    const std::uint32_t code = wl_display_get_protocol_error(s.display, &interface, &id);
    why = "protocol error " + std::to_string(code) + " on " + (interface != nullptr ? interface->name : "?") + " " +
          std::to_string(id);
  }
  return std::unexpected("The Wayland display connection failed: " + why);
}

}  // namespace wayland_selection_detail

WaylandSelection::WaylandSelection(std::unique_ptr<State> state) : s_(std::move(state)) {}
WaylandSelection::~WaylandSelection() = default;

std::expected<std::unique_ptr<WaylandSelection>, std::string> WaylandSelection::open(void* display) {
  using namespace wayland_selection_detail;
  auto s = std::make_unique<State>();
  s->display = static_cast<wl_display*>(display);
  s->queue = wl_display_create_queue(s->display);
  s->wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(s->display));
  if (s->queue == nullptr || s->wrapper == nullptr)
    return std::unexpected(std::string("Cannot open the Wayland clipboard"));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(s->wrapper), s->queue);
  s->registry = wl_display_get_registry(s->wrapper);
  wl_registry_add_listener(s->registry, &kRegistry, s.get());
  if (auto done = round_trip(*s); !done) return std::unexpected(done.error());
  if (s->seat == nullptr || s->manager == nullptr)
    return std::unexpected(std::string("The Wayland compositor offers no clipboard"));
  s->device = wl_data_device_manager_get_data_device(s->manager, s->seat);
  wl_data_device_add_listener(s->device, &kDevice, s.get());
  // The selection of the moment, sent when one of our surfaces has the focus.
  if (auto done = round_trip(*s); !done) return std::unexpected(done.error());
  return std::unique_ptr<WaylandSelection>(new WaylandSelection(std::move(s)));
}

std::expected<std::vector<std::string_view>, std::string> WaylandSelection::offered(
    std::span<const std::string_view> wanted, const std::function<void()>&) {
  // The selection events sent since the last read.
  if (auto done = wayland_selection_detail::round_trip(*s_); !done) return std::unexpected(done.error());
  std::vector<std::string_view> found;
  if (s_->selection == nullptr) return found;
  for (const std::string_view type : wanted)
    if (std::ranges::find(s_->selection->types, type) != s_->selection->types.end()) found.push_back(type);
  return found;
}

std::expected<std::vector<std::uint8_t>, std::string> WaylandSelection::read(std::string_view target,
                                                                             const std::function<void()>& pump) {
  if (s_->selection == nullptr) return std::vector<std::uint8_t>{};
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::unexpected(std::string("Cannot read the clipboard: no pipe"));
  wl_data_offer_receive(s_->selection->offer, std::string(target).c_str(), ends[1]);
  ::close(ends[1]);
  (void)wl_display_flush(s_->display);
  std::vector<std::uint8_t> bytes;
  auto deadline = std::chrono::steady_clock::now() + wayland_selection_detail::kPatience;
  for (;;) {
    pollfd ready{.fd = ends[0], .events = POLLIN, .revents = 0};
    if (::poll(&ready, 1, 5) > 0) {
      std::uint8_t chunk[65536];
      const ssize_t got = ::read(ends[0], chunk, sizeof chunk);
      if (got == 0) break;
      if (got < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        ::close(ends[0]);
        return std::unexpected(std::string("Cannot read the clipboard: ") + std::strerror(errno));
      }
      bytes.insert(bytes.end(), chunk, chunk + got);
      if (bytes.size() > kMaxSelectionBytes) {
        ::close(ends[0]);
        return std::unexpected(std::string("The clipboard's content is larger than 256 MiB"));
      }
      deadline = std::chrono::steady_clock::now() + wayland_selection_detail::kPatience;
      continue;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(ends[0]);
      return std::unexpected(std::string("The clipboard's owner did not answer in time"));
    }
    if (pump) pump();
    (void)wl_display_flush(s_->display);
  }
  ::close(ends[0]);
  return bytes;
}

}  // namespace quillmere::clipboard_detail
