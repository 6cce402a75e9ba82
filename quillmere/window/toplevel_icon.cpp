#include "quillmere/window/toplevel_icon.hpp"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace quillmere {

namespace toplevel_icon_detail {

// ---- The protocol's two interfaces ----
//
// xdg_toplevel_icon_manager_v1: requests destroy (0), create_icon (1, new_id xdg_toplevel_icon_v1) and
// set_icon (2, object xdg_toplevel, object xdg_toplevel_icon_v1 or null); events icon_size (0, int) and
// done (1), which this program does not need: it offers every size it has.
// xdg_toplevel_icon_v1: requests destroy (0), set_name (1, string) and add_buffer (2, object wl_buffer,
// int scale); no events.

extern const wl_interface kIconInterface;
// Only passed as an argument: a stand-in carrying the interface's name.
const wl_interface kToplevelInterface = {"xdg_toplevel", 1, 0, nullptr, 0, nullptr};

const wl_interface* kNoTypes[] = {nullptr, nullptr};
const wl_interface* kCreateIconTypes[] = {&kIconInterface};
const wl_interface* kSetIconTypes[] = {&kToplevelInterface, &kIconInterface};
const wl_interface* kAddBufferTypes[] = {&wl_buffer_interface, nullptr};

const wl_message kManagerRequests[] = {
    {"destroy", "", kNoTypes},
    {"create_icon", "n", kCreateIconTypes},
    {"set_icon", "o?o", kSetIconTypes},
};
const wl_message kManagerEvents[] = {
    {"icon_size", "i", kNoTypes},
    {"done", "", kNoTypes},
};
const wl_interface kManagerInterface = {"xdg_toplevel_icon_manager_v1", 1, 3, kManagerRequests, 2, kManagerEvents};

const wl_message kIconRequests[] = {
    {"destroy", "", kNoTypes},
    {"set_name", "s", kNoTypes},
    {"add_buffer", "oi", kAddBufferTypes},
};
const wl_interface kIconInterface = {"xdg_toplevel_icon_v1", 1, 3, kIconRequests, 0, nullptr};

constexpr std::uint32_t kDestroy = 0;
constexpr std::uint32_t kCreateIcon = 1;
constexpr std::uint32_t kSetIcon = 2;
constexpr std::uint32_t kAddBuffer = 2;

// ---- The globals of the window's connection ----

struct Global {
  std::uint32_t name = 0;
  std::string interface;
  std::uint32_t version = 0;
};

void global(void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
  static_cast<std::vector<Global>*>(data)->push_back({name, interface, version});
}
void global_remove(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener kRegistry = {global, global_remove};

// Everything made on the private queue, released in reverse whatever happened.
struct Session {
  wl_display* display = nullptr;
  wl_event_queue* queue = nullptr;
  wl_display* wrapper = nullptr;
  wl_registry* registry = nullptr;
  wl_shm* shm = nullptr;
  wl_proxy* manager = nullptr;
  int memory = -1;
  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() {
    if (manager != nullptr) wl_proxy_destroy(manager);
    if (shm != nullptr) wl_shm_destroy(shm);
    if (registry != nullptr) wl_registry_destroy(registry);
    if (wrapper != nullptr) wl_proxy_wrapper_destroy(wrapper);
    if (queue != nullptr) wl_event_queue_destroy(queue);
    if (memory >= 0) ::close(memory);
  }
};

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(wrote));
  }
  return true;
}

}  // namespace toplevel_icon_detail

using namespace toplevel_icon_detail;

std::uint32_t toplevel_icon_word(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha) {
  const auto scaled = [alpha](std::uint8_t channel) { return std::uint32_t{channel} * alpha / 255; };
  return std::uint32_t{alpha} << 24 | scaled(red) << 16 | scaled(green) << 8 | scaled(blue);
}

std::vector<std::uint8_t> toplevel_icon_buffer(std::span<const IconImage> images) {
  std::vector<std::uint8_t> buffer;
  for (const IconImage& image : images) {
    const std::vector<std::uint8_t>& p = image.pixels;
    for (std::size_t at = 0; at + 4 <= p.size(); at += 4) {
      const std::uint32_t word = toplevel_icon_word(p[at], p[at + 1], p[at + 2], p[at + 3]);
      for (int shift = 0; shift < 32; shift += 8) buffer.push_back(static_cast<std::uint8_t>(word >> shift));
    }
  }
  return buffer;
}

bool set_wayland_toplevel_icon(wl_display* display, xdg_toplevel* toplevel, std::span<const IconImage> images) {
  if (display == nullptr || toplevel == nullptr || images.empty()) return false;
  Session s;
  s.display = display;
  // The window's own connection, on a queue of our own, so that SDL's events are not dispatched here.
  s.queue = wl_display_create_queue(display);
  s.wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  if (s.queue == nullptr || s.wrapper == nullptr) return false;
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(s.wrapper), s.queue);
  s.registry = wl_display_get_registry(s.wrapper);
  std::vector<Global> globals;
  if (s.registry == nullptr || wl_registry_add_listener(s.registry, &kRegistry, &globals) != 0) return false;
  if (wl_display_roundtrip_queue(display, s.queue) < 0) return false;
  const Global* shm = nullptr;
  const Global* manager = nullptr;
  for (const Global& g : globals) {
    if (g.interface == "wl_shm") shm = &g;
    if (g.interface == kManagerInterface.name) manager = &g;
  }
  if (shm == nullptr || manager == nullptr) return false;
  s.shm = static_cast<wl_shm*>(wl_registry_bind(s.registry, shm->name, &wl_shm_interface, 1));
  s.manager = static_cast<wl_proxy*>(wl_registry_bind(s.registry, manager->name, &kManagerInterface, 1));
  if (s.shm == nullptr || s.manager == nullptr) return false;

  const std::vector<std::uint8_t> pixels = toplevel_icon_buffer(images);
  s.memory = ::memfd_create("quillmere-icon", MFD_CLOEXEC);
  if (s.memory < 0 || !write_all(s.memory, pixels)) return false;

  wl_shm_pool* pool = wl_shm_create_pool(s.shm, s.memory, static_cast<std::int32_t>(pixels.size()));
  if (pool == nullptr) return false;
  const std::uint32_t version = wl_proxy_get_version(s.manager);
  wl_proxy* icon = wl_proxy_marshal_flags(s.manager, kCreateIcon, &kIconInterface, version, 0, nullptr);
  std::vector<wl_buffer*> buffers;
  std::int32_t offset = 0;
  for (const IconImage& image : images) {
    const auto size = static_cast<std::int32_t>(image.width);
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, offset, size, size, 4 * size, WL_SHM_FORMAT_ARGB8888);
    offset += 4 * size * size;
    if (buffer == nullptr) continue;
    buffers.push_back(buffer);
    if (icon != nullptr) wl_proxy_marshal_flags(icon, kAddBuffer, nullptr, version, 0, buffer, 1);
  }
  if (icon != nullptr) {
    wl_proxy_marshal_flags(s.manager, kSetIcon, nullptr, version, 0, toplevel, icon);
    wl_proxy_marshal_flags(icon, kDestroy, nullptr, version, WL_MARSHAL_FLAG_DESTROY);
  }
  for (wl_buffer* buffer : buffers) wl_buffer_destroy(buffer);
  wl_shm_pool_destroy(pool);
  // The compositor keeps the icon that was set; the manager goes with its destructor request.
  wl_proxy_marshal_flags(s.manager, kDestroy, nullptr, version, WL_MARSHAL_FLAG_DESTROY);
  s.manager = nullptr;
  return icon != nullptr && buffers.size() == images.size() && wl_display_roundtrip_queue(display, s.queue) >= 0;
}

}  // namespace quillmere
