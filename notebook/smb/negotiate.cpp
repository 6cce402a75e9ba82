// The negotiation: NEGOTIATE with the client's fixed values, the checks of the server's choice and the
// 3.1.1 preauthentication hash's start; its confirmation below 3.1.1 by VALIDATE_NEGOTIATE_INFO on the
// first tree; and the SMB1 probe, on a connection of its own.
#include "notebook/smb/transport.hpp"

#include <asio/connect.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include <algorithm>
#include <cstring>

namespace notebook::smb {
namespace {

constexpr std::uint32_t kFsctlValidateNegotiateInfo = 0x00140204;
constexpr std::uint32_t kCapLargeMtu = 0x4;
constexpr std::uint16_t kClientSecurityMode = 1;
// DFS, LEASING, LARGE_MTU and ENCRYPTION. The encryption bit is meant for the 3.0 dialects, but servers
// negotiate a 3.1.1 cipher only for a client that sets it, and a share that requires encryption then
// refuses the sign-in outright.
constexpr std::uint32_t kClientCapabilities = 0x47;

}  // namespace

IoResult<void> SmbClient::negotiate(Deadline deadline) {
  NegotiateRequest request;
  request.security_mode = kClientSecurityMode;
  request.capabilities = kClientCapabilities;
  request.client_guid = client_guid_;
  if (auto r = random_bytes(request.salt); !r) return std::unexpected(r.error());
  std::vector<Bytes> sent;
  std::vector<SmbRequest> requests;
  requests.push_back(SmbRequest{command::Negotiate, encode_negotiate(request), 0, 1, false});
  auto answers = exchange_keeping(std::move(requests), deadline, &sent);
  if (!answers) return std::unexpected(answers.error());
  auto unusable = [](std::string text) { return client_failure(SmbClientFailureKind::MalformedData, std::move(text)); };
  const SmbResponse& answer = answers->front();
  if (answer.header.command != command::Negotiate) return unusable("The server did not answer the NEGOTIATE");
  if (answer.header.status != status::Success) {
    return client_failure(SmbClientFailureKind::MalformedData, "The server refused the NEGOTIATE", answer.header.status);
  }
  auto decoded = decode_negotiate(answer.body());
  if (!decoded) return unusable("The server's NEGOTIATE answer is malformed");
  if (std::find(std::begin(kDialects), std::end(kDialects), decoded->dialect) == std::end(kDialects)) {
    return unusable("The server chose dialect " + hex_text(decoded->dialect, 4) + ", which was not offered");
  }
  if (decoded->max_read < 65536 || decoded->max_write < 65536) {
    return unusable("The server allows reads or writes of less than 64 KiB");
  }
  if (decoded->dialect == 0x0311) {
    if (decoded->preauth_hash != 1) return unusable("The server chose no known preauthentication hash");
    if (decoded->compression) return unusable("The server chose compression, which was not offered");
    if (decoded->cipher && (*decoded->cipher < 1 || *decoded->cipher > 4)) {
      return unusable("The server chose a cipher that was not offered");
    }
    if (decoded->signing && *decoded->signing > signing_id::AesGmac) {
      return unusable("The server chose a signing algorithm that was not offered");
    }
    std::array<std::uint8_t, 64> zero{};
    const ByteSpan first[] = {zero, sent.front()};
    auto h1 = sha512(first);
    if (!h1) return std::unexpected(h1.error());
    const ByteSpan second[] = {*h1, answer.message()};
    auto h2 = sha512(second);
    if (!h2) return std::unexpected(h2.error());
    preauth_ = *h2;
  }
  Negotiated n;
  n.dialect = decoded->dialect;
  n.security_mode = decoded->security_mode;
  n.capabilities = decoded->capabilities;
  n.server_guid = decoded->server_guid;
  n.max_transact = decoded->max_transact;
  n.max_read = decoded->max_read;
  n.max_write = decoded->max_write;
  n.cipher = decoded->cipher;
  n.signing = decoded->signing;
  record_negotiation(*state_, n, n.dialect != 0x0202 && (n.capabilities & kCapLargeMtu));
  return {};
}

IoResult<void> SmbClient::validate_negotiation(std::uint32_t tree_id, Deadline deadline) {
  Negotiated n = negotiated();
  Bytes input;
  put32(input, kClientCapabilities);
  input.insert(input.end(), client_guid_.begin(), client_guid_.end());
  put16(input, kClientSecurityMode);
  put16(input, static_cast<std::uint16_t>(std::size(kDialects)));
  for (auto d : kDialects) put16(input, d);
  std::vector<SmbRequest> requests;
  requests.push_back(SmbRequest{command::Ioctl, encode_ioctl(kFsctlValidateNegotiateInfo, kRelatedFileId, input, 24),
                                tree_id, 1, false});
  auto answers = exchange(std::move(requests), deadline);
  if (!answers) return std::unexpected(answers.error());
  const SmbResponse& a = answers->front();
  auto unconfirmed = [] { return io_fail(IoErrorKind::InvalidData, "The server's negotiation could not be confirmed"); };
  if (a.header.command != command::Ioctl) return unconfirmed();
  if (a.header.status != status::Success) {
    // Servers of the 2.x dialects may not know the control; their refusal came signed, so it is theirs.
    bool known_refusal = a.header.status == status::NotSupported || a.header.status == status::InvalidDeviceRequest ||
                         a.header.status == status::FileClosed;
    if (n.dialect < 0x0300 && known_refusal) return {};
    return unconfirmed();
  }
  auto decoded = decode_ioctl(a.body());
  if (!decoded || decoded->output.size() < 24) return unconfirmed();
  const std::uint8_t* o = decoded->output.data();
  if (get32(o) != n.capabilities || std::memcmp(o + 4, n.server_guid.data(), 16) != 0 ||
      get16(o + 20) != n.security_mode || get16(o + 22) != n.dialect) {
    return unconfirmed();
  }
  return {};
}

// --- The SMB1 probe ---

bool probe_smb1(Runtime& runtime, std::string_view address, Deadline deadline) {
  static constexpr std::uint8_t kProbe[51] = {
      0,    0,   0,   47,                                      // transport header: 47 bytes follow
      0xFF, 'S', 'M', 'B', 0x72, 0, 0, 0, 0, 0x18, 0x01, 0x40,  // protocol, NEGOTIATE, status, flags, flags2
      0,    0,   0,   0,   0,    0, 0, 0, 0, 0,                 // PIDHigh, security features
      0,    0,   0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 0,            // reserved, TID, PIDLow, UID, MID
      0,    12,  0,                                              // WordCount, ByteCount
      0x02, 'N', 'T', ' ', 'L', 'M', ' ', '0', '.', '1', '2', 0};
  struct Probe {
    explicit Probe(asio::io_context& io) : resolver(io), socket(io) {}
    asio::ip::tcp::resolver resolver;
    asio::ip::tcp::socket socket;
    std::array<std::uint8_t, 39> answer{};
    bool ok = false;
    Signal signal;
  };
  auto probe = std::make_shared<Probe>(runtime.io());
  auto [host, port] = split_address(address);
  asio::post(runtime.io(), [probe, host = host, port = port] {
    probe->resolver.async_resolve(host, port, [probe](const std::error_code& ec, auto results) {
      if (ec) return probe->signal.raise();
      asio::async_connect(probe->socket, results, [probe](const std::error_code& ec2, const auto&) {
        if (ec2) return probe->signal.raise();
        asio::async_write(probe->socket, asio::buffer(kProbe), [probe](const std::error_code& ec3, std::size_t) {
          if (ec3) return probe->signal.raise();
          asio::async_read(probe->socket, asio::buffer(probe->answer), [probe](const std::error_code& ec4, std::size_t) {
            const auto& a = probe->answer;
            probe->ok = !ec4 && a[4] == 0xFF && a[5] == 'S' && a[6] == 'M' && a[7] == 'B' && a[37] == 0 && a[38] == 0;
            std::error_code ignored;
            probe->socket.close(ignored);
            probe->signal.raise();
          });
        });
      });
    });
  });
  bool finished = runtime.wait(probe->signal, deadline);
  // Close on the runtime, which owns the socket; the handlers hold the probe until they have run.
  asio::post(runtime.io(), [probe] {
    std::error_code ignored;
    probe->resolver.cancel();
    probe->socket.close(ignored);
  });
  if (!finished) return false;
  return probe->ok;
}

}  // namespace notebook::smb
