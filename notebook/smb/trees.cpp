// Tree connections: TREE_CONNECT with the share's encryption recorded (and the negotiation confirmed on
// the first tree below 3.1.1), and TREE_DISCONNECT.
#include "notebook/smb/transport.hpp"

namespace notebook::smb {

IoResult<TreeInfo> SmbClient::tree_connect(std::string_view unc_path, Deadline deadline) {
  auto body = encode_tree_connect(unc_path);
  if (!body) return std::unexpected(body.error());
  std::vector<SmbRequest> requests;
  requests.push_back(SmbRequest{command::TreeConnect, std::move(*body), 0, 1, false});
  auto answers = exchange(std::move(requests), deadline);
  if (!answers) return std::unexpected(answers.error());
  const SmbResponse& a = answers->front();
  if (a.header.command != command::TreeConnect) {
    return client_failure(SmbClientFailureKind::MalformedData, "The server did not answer the TREE_CONNECT");
  }
  if (a.header.status != status::Success) {
    return io_fail(IoError(IoErrorKind::Other, SmbStatusFailure{a.header.status, command::TreeConnect}));
  }
  auto decoded = decode_tree_connect(a.body());
  if (!decoded || a.header.tree_id == 0) {
    return client_failure(SmbClientFailureKind::MalformedData, "The server's TREE_CONNECT answer is malformed");
  }
  TreeInfo tree{a.header.tree_id, (decoded->capabilities & 0x8) != 0, (decoded->share_flags & 0x8000) != 0};
  if (auto r = record_tree(*state_, tree); !r) return std::unexpected(r.error());
  if (!validated_ && negotiated().dialect < 0x0311) {
    if (auto r = validate_negotiation(tree.tree_id, deadline); !r) {
      close();
      return std::unexpected(r.error());
    }
    validated_ = true;
  }
  return tree;
}

IoResult<void> SmbClient::tree_disconnect(std::uint32_t tree_id, Deadline deadline) {
  std::vector<SmbRequest> requests;
  requests.push_back(SmbRequest{command::TreeDisconnect, encode_reserved4(), tree_id, 1, false});
  auto answers = exchange(std::move(requests), deadline);
  if (!answers) return std::unexpected(answers.error());
  if (answers->front().header.status != status::Success) {
    return io_fail(IoError(IoErrorKind::Other, SmbStatusFailure{answers->front().header.status,
                                                                command::TreeDisconnect}));
  }
  return {};
}

}  // namespace notebook::smb
