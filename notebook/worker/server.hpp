// A share of a server as a notebook on it records it, and the connection a worker or the background
// engine makes to it again whenever it lost one.
//
// The record holds the sign-in, password included, because reconnecting needs it; it is never shown,
// logged or put into a failure's text.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "notebook/errors/error.hpp"
#include "notebook/smb/connection.hpp"

namespace notebook {

inline constexpr std::uint16_t kSmbPort = 445;
// The application's time-out for every exchange with a server.
inline constexpr std::chrono::seconds kServerTimeout{10};

struct ServerShare {
  std::string name;                    // the server's name
  std::optional<std::string> address;  // a host name or IPv4 address; the name + ".local" when absent
  std::optional<std::uint16_t> port;   // 445 when absent
  std::string user;
  std::string password;
  std::string domain;
  std::string share;
  smb::Timeout timeout = smb::Timeout::of(kServerTimeout);
};

// "host:port" of the record: the address, or the name + ".local", and the port. A host that is empty or
// holds ':' or '/' (it would change where the connection goes) is InvalidInput.
IoResult<std::string> server_address(const ServerShare& server);

// Connects to the server's share and signs in; the failure of the attempt (server failures as the SMB
// layer's share failure kinds).
IoResult<std::shared_ptr<smb::ShareConnection>> connect_server_share(const ServerShare& server);

}  // namespace notebook
