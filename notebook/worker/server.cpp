// Connecting to a recorded server share.
#include "notebook/worker/server.hpp"

namespace notebook {

IoResult<std::string> server_address(const ServerShare& server) {
  const std::string host = server.address ? *server.address : server.name + ".local";
  if (host.empty() || host.starts_with('.') || host.find_first_of(":/") != std::string::npos) {
    return io_fail(IoErrorKind::InvalidInput, "Not a server name or address");
  }
  return host + ":" + std::to_string(server.port.value_or(kSmbPort));
}

IoResult<std::shared_ptr<smb::ShareConnection>> connect_server_share(const ServerShare& server) {
  auto address = server_address(server);
  if (!address) return std::unexpected(address.error());
  const smb::SmbCredentials credentials{server.user, server.password, server.domain};
  return smb::connect_share(*address, server.share, credentials, server.timeout);
}

}  // namespace notebook
