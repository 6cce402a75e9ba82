// A connection to the user's session bus, and the desktop portal's settings read over it.
//
// sd-bus stays private to this layer: the header names its connection type only. Every call on a
// connection waits at most the time-out it was opened with, so a desktop without a bus or without a
// portal costs one short wait, and the callers answer "nothing" (their defaults) then.
// A connection is used by one thread at a time; the listeners open their own.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <variant>

struct sd_bus;

namespace quillmere {

using EnvLookup = std::function<std::optional<std::string>(const char*)>;

// The process's own environment (getenv).
EnvLookup process_environment();

// DBUS_SESSION_BUS_ADDRESS when it is set and non-empty, else the user's bus socket in XDG_RUNTIME_DIR
// ("unix:path=<dir>/bus"); none when neither is set.
std::optional<std::string> session_bus_address(const EnvLookup& env);

class SessionBus {
 public:
  // Connects and waits for the bus's greeting, each step bounded by the time-out, which then bounds
  // every later method call on the connection.
  [[nodiscard]] static std::expected<SessionBus, std::string> open(const EnvLookup& env,
                                                                   std::chrono::milliseconds timeout);
  SessionBus(SessionBus&& other) noexcept;
  SessionBus& operator=(SessionBus&& other) noexcept;
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;
  ~SessionBus();

  // The connection itself, for this layer's sources.
  sd_bus* get() const { return bus_; }

 private:
  explicit SessionBus(sd_bus* bus) : bus_(bus) {}
  sd_bus* bus_ = nullptr;
};

// The kinds of value the settings read here have: numbers ("color-scheme") and texts.
using PortalValue = std::variant<std::uint32_t, std::string>;

// One setting of the portal's Settings interface: ReadOne, and when that fails in any way, Read (which
// an older portal has alone, its answer wrapped in one more variant). Fails with the bus's message of
// the second call when the portal is missing, does not know the setting, or answers with another kind
// of value.
[[nodiscard]] std::expected<PortalValue, std::string> read_portal_setting(SessionBus& bus,
                                                                          const std::string& name_space,
                                                                          const std::string& key);

// Whether a name has an owner on the bus (false when the bus does not answer).
bool bus_name_has_owner(SessionBus& bus, const std::string& name);

}  // namespace quillmere
