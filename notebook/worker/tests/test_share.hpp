// The server record of the test smbd's share, as a worker or an opener over the share takes it.
#pragma once

#include <cstdint>
#include <memory>

#include "notebook/smb/tests/test_server.hpp"
#include "notebook/worker/server.hpp"

namespace notebook::testing {

inline std::shared_ptr<ServerShare> test_server_share(int port) {
  auto server = std::make_shared<ServerShare>();
  server->name = "quillmere-test";
  server->address = "127.0.0.1";
  server->port = static_cast<std::uint16_t>(port);
  server->user = smb::testing::kUser;
  server->password = smb::testing::kPassword;
  server->share = "notes";
  return server;
}

}  // namespace notebook::testing
