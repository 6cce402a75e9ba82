// Making a share connection: runtime, TCP, NEGOTIATE, NTLM sign-in and TREE_CONNECT, and the SMB1 probe
// that tells a server that speaks nothing newer from a failed negotiation.
#include "notebook/smb/connection.hpp"

namespace notebook::smb {

ShareConnection::ShareConnection(std::string address_text, ShareTree share_tree, Timeout operation_timeout,
                                 std::shared_ptr<SmbClient> client, std::unique_ptr<Runtime> owned_runtime)
    : address(std::move(address_text)), tree(std::move(share_tree)), timeout(operation_timeout) {
  session.client = std::move(client);
  runtime.runtime = std::move(owned_runtime);
}

ShareConnection::~ShareConnection() {
  std::shared_ptr<SmbClient> client;
  {
    std::lock_guard lock(session.mutex);
    client.swap(session.client);
  }
  if (client) client->close();
  client.reset();
  std::unique_ptr<Runtime> owned;
  {
    std::lock_guard lock(runtime.mutex);
    owned.swap(runtime.runtime);
  }
}

std::string_view server_name_of(std::string_view address) { return address.substr(0, address.find(':')); }

IoResult<std::shared_ptr<SmbClient>> smb_connect(Runtime& runtime, std::string_view address,
                                                 const SmbCredentials& credentials, Timeout timeout,
                                                 Deadline deadline) {
  auto client = SmbClient::open(runtime, address, deadline);
  if (!client) return std::unexpected(client.error());
  if (auto negotiated = (*client)->negotiate(deadline); !negotiated) {
    (*client)->close();
    if (negotiated.error().kind == IoErrorKind::TimedOut) return std::unexpected(negotiated.error());
    if (probe_smb1(runtime, address, deadline)) return io_fail(IoError(IoErrorKind::Unsupported, SmbFailure::Smb1));
    if (negotiated.error().kind != IoErrorKind::Other) {
      return client_failure(SmbClientFailureKind::MalformedData, to_string(negotiated.error()));
    }
    return std::unexpected(negotiated.error());
  }
  (void)timeout;  // the deadline bounds every step; the connection keeps no time-out of its own
  SignInCredentials sign_in{credentials.user, credentials.password, credentials.domain};
  if (auto signed_in = (*client)->sign_in(sign_in, deadline); !signed_in) {
    (*client)->close();
    return std::unexpected(signed_in.error());
  }
  return client;
}

IoResult<std::shared_ptr<ShareConnection>> connect_share(std::string_view address, std::string_view share,
                                                         const SmbCredentials& credentials, Timeout timeout) {
  if (inside_runtime()) return io_fail(IoErrorKind::InvalidInput, "Share connections are not made on a runtime thread");
  if (timeout.is_zero()) return io_fail(IoErrorKind::InvalidInput, "The time-out must not be zero");
  auto runtime = Runtime::threaded();
  if (!runtime) return std::unexpected(runtime.error());
  Deadline deadline = deadline_after(timeout);
  auto client = smb_connect(**runtime, address, credentials, timeout, deadline);
  if (!client) return std::unexpected(client.error());
  ShareTree tree;
  tree.share = std::string(share);
  tree.unc_path = "\\\\" + std::string(server_name_of(address)) + "\\" + std::string(share);
  auto connected = (*client)->tree_connect(tree.unc_path, deadline);
  if (!connected) {
    (*client)->close();
    return std::unexpected(connected.error());
  }
  tree.tree_id = connected->tree_id;
  tree.dfs = connected->dfs;
  tree.encrypt = connected->encrypt;
  return std::make_shared<ShareConnection>(std::string(address), std::move(tree), timeout, std::move(*client),
                                           std::move(*runtime));
}

IoResult<void> reach_server(std::string_view address, Timeout timeout) {
  if (inside_runtime()) return io_fail(IoErrorKind::InvalidInput, "Servers are not reached on a runtime thread");
  auto runtime = Runtime::current_thread();
  if (!runtime) return std::unexpected(runtime.error());
  auto client = SmbClient::open(**runtime, address, deadline_after(timeout));
  if (!client) return std::unexpected(client.error());
  (*client)->close();
  return {};
}

bool speaks_only_smb1(std::string_view address, Timeout timeout) {
  if (inside_runtime()) return false;
  auto runtime = Runtime::current_thread();
  if (!runtime) return false;
  return probe_smb1(**runtime, address, deadline_after(timeout));
}

}  // namespace notebook::smb
