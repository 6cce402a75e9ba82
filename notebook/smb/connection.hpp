// A live connection to one share of one SMB server: the signed-in session, the share's tree, the
// operation time-out and the private runtime that all of the connection's network work runs on.
//
// The session slot and the runtime slot are emptied together by `tear_down_connection` (files.hpp) and by
// nothing else; afterwards every operation fails with NotConnected. Exchanges copy the session handle
// under the session slot's lock and then hold the runtime slot's lock for the whole exchange, so the
// exchanges of one connection run one at a time; the two locks are never held together.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "notebook/errors/error.hpp"
#include "notebook/smb/client.hpp"
#include "notebook/smb/runtime.hpp"

namespace notebook::smb {

// The sign-in, borrowed for the duration of a call. The password is never logged, shown or copied
// beyond the call.
struct SmbCredentials {
  std::string_view user;
  std::string_view password;
  std::string_view domain;
};

struct ShareTree {
  std::string share;     // as given to connect_share
  std::string unc_path;  // "\\server\share"
  std::uint32_t tree_id = 0;
  bool dfs = false;      // share capability DFS (0x8)
  bool encrypt = false;  // share flag ENCRYPT_DATA (0x8000)
};

class ShareConnection : public std::enable_shared_from_this<ShareConnection> {
 public:
  ShareConnection(std::string address, ShareTree tree, Timeout timeout, std::shared_ptr<SmbClient> client,
                  std::unique_ptr<Runtime> runtime);
  ShareConnection(const ShareConnection&) = delete;
  ShareConnection& operator=(const ShareConnection&) = delete;
  // Drops the client connection, then shuts the runtime down.
  ~ShareConnection();

  const std::string address;
  const ShareTree tree;
  const Timeout timeout;

  struct SessionSlot {
    std::mutex mutex;
    std::shared_ptr<SmbClient> client;
  } session;
  struct RuntimeSlot {
    std::mutex mutex;
    std::unique_ptr<Runtime> runtime;
  } runtime;
};

// Connects, negotiates, signs in and connects the share, bounded as a whole by `timeout`.
IoResult<std::shared_ptr<ShareConnection>> connect_share(std::string_view address, std::string_view share,
                                                         const SmbCredentials& credentials, Timeout timeout);

// The sign-in that connect_share and share enumeration share, on the caller's runtime.
IoResult<std::shared_ptr<SmbClient>> smb_connect(Runtime& runtime, std::string_view address,
                                                 const SmbCredentials& credentials, Timeout timeout,
                                                 Deadline deadline);

// Whether anything accepts a connection at `address` ("host:port", 445 without a port) within `timeout`:
// the transport opened and closed again, nothing sent. The failures are SmbClient::open's.
IoResult<void> reach_server(std::string_view address, Timeout timeout);

// Whether the server at `address` answers only the SMB1 NEGOTIATE; never fails.
bool speaks_only_smb1(std::string_view address, Timeout timeout);

// The text of an address before its first colon (the whole address without one).
std::string_view server_name_of(std::string_view address);

}  // namespace notebook::smb
