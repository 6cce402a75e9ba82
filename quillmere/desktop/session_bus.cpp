#include "quillmere/desktop/session_bus.hpp"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "quillmere/desktop/bus_call.hpp"

namespace quillmere {

namespace session_bus_detail {

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";

// Reads a number or a text out of the variant the reply holds, looking through variants nested in it.
std::expected<PortalValue, std::string> read_variant(sd_bus_message* reply) {
  int depth = 0;
  for (;;) {
    char type = 0;
    const char* contents = nullptr;
    int r = sd_bus_message_peek_type(reply, &type, &contents);
    if (r <= 0) return std::unexpected(std::string("the answer holds no value"));
    if (type == SD_BUS_TYPE_VARIANT) {
      // A bound against a hostile answer of variants within variants.
      if (++depth > 4) return std::unexpected(std::string("the answer nests too many variants"));
      r = sd_bus_message_enter_container(reply, SD_BUS_TYPE_VARIANT, contents);
      if (r < 0) return std::unexpected(bus_errno_text(r));
      continue;
    }
    if (type == SD_BUS_TYPE_UINT32) {
      std::uint32_t value = 0;
      r = sd_bus_message_read_basic(reply, SD_BUS_TYPE_UINT32, &value);
      if (r < 0) return std::unexpected(bus_errno_text(r));
      return value;
    }
    if (type == SD_BUS_TYPE_STRING) {
      const char* value = nullptr;
      r = sd_bus_message_read_basic(reply, SD_BUS_TYPE_STRING, &value);
      if (r < 0) return std::unexpected(bus_errno_text(r));
      return std::string(value);
    }
    return std::unexpected("the answer is of type \"" + std::string(1, type) + "\"");
  }
}

}  // namespace session_bus_detail

EnvLookup process_environment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

std::optional<std::string> session_bus_address(const EnvLookup& env) {
  if (auto address = env("DBUS_SESSION_BUS_ADDRESS"); address && !address->empty()) return address;
  if (auto runtime = env("XDG_RUNTIME_DIR"); runtime && !runtime->empty()) return "unix:path=" + *runtime + "/bus";
  return std::nullopt;
}

std::expected<SessionBus, std::string> SessionBus::open(const EnvLookup& env, std::chrono::milliseconds timeout) {
  const auto address = session_bus_address(env);
  if (!address)
    return std::unexpected(std::string("No session bus: neither DBUS_SESSION_BUS_ADDRESS nor XDG_RUNTIME_DIR is set"));
  sd_bus* raw = nullptr;
  int r = sd_bus_new(&raw);
  if (r < 0) return std::unexpected("No session bus: " + bus_errno_text(r));
  SessionBus bus(raw);
  const auto usec = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(timeout).count());
  if ((r = sd_bus_set_address(raw, address->c_str())) < 0 || (r = sd_bus_set_bus_client(raw, 1)) < 0 ||
      (r = sd_bus_set_method_call_timeout(raw, usec)) < 0 || (r = sd_bus_start(raw)) < 0)
    return std::unexpected("No session bus at " + *address + ": " + bus_errno_text(r));
  // The authentication and the greeting, within the time-out: sd-bus's own limit for them is far longer,
  // and a socket that accepts but never answers must not hold the program up.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while ((r = sd_bus_is_ready(raw)) <= 0) {
    if (r < 0 || (r = sd_bus_process(raw, nullptr)) < 0)
      return std::unexpected("No session bus at " + *address + ": " + bus_errno_text(r));
    if (r > 0) continue;
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::unexpected("No session bus at " + *address + ": no answer in time");
    if ((r = sd_bus_wait(raw, static_cast<std::uint64_t>(left.count()))) < 0)
      return std::unexpected("No session bus at " + *address + ": " + bus_errno_text(r));
  }
  return bus;
}

SessionBus::SessionBus(SessionBus&& other) noexcept : bus_(std::exchange(other.bus_, nullptr)) {}

SessionBus& SessionBus::operator=(SessionBus&& other) noexcept {
  if (this != &other) {
    sd_bus_close_unref(bus_);
    bus_ = std::exchange(other.bus_, nullptr);
  }
  return *this;
}

// No flush: nothing sent here needs one, and a bus that does not read would hold the close up.
SessionBus::~SessionBus() { sd_bus_close_unref(bus_); }

std::expected<PortalValue, std::string> read_portal_setting(SessionBus& bus, const std::string& name_space,
                                                            const std::string& key) {
  using namespace session_bus_detail;
  const std::string what = name_space + " " + key + ": ";
  {
    BusCall call;
    const int r = sd_bus_call_method(bus.get(), kPortalService, kPortalPath, kSettingsInterface, "ReadOne", &call.error,
                                     &call.reply, "ss", name_space.c_str(), key.c_str());
    if (r >= 0) {
      auto value = read_variant(call.reply);
      if (!value) return std::unexpected(what + value.error());
      return value;
    }
    // Any failure of ReadOne (an older portal, an error, the time-out) is asked again the older way.
  }
  BusCall call;
  const int r = sd_bus_call_method(bus.get(), kPortalService, kPortalPath, kSettingsInterface, "Read", &call.error,
                                   &call.reply, "ss", name_space.c_str(), key.c_str());
  if (r < 0) return std::unexpected(what + call.text(r));
  auto value = read_variant(call.reply);
  if (!value) return std::unexpected(what + value.error());
  return value;
}

bool bus_name_has_owner(SessionBus& bus, const std::string& name) {
  BusCall call;
  const int r = sd_bus_call_method(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "NameHasOwner", &call.error, &call.reply, "s", name.c_str());
  if (r < 0) return false;
  int owned = 0;
  if (sd_bus_message_read_basic(call.reply, SD_BUS_TYPE_BOOLEAN, &owned) < 0) return false;
  return owned != 0;
}

}  // namespace quillmere
