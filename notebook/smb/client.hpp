// The SMB2/3 client: one TCP connection and one signed-in session, driven on a `Runtime`.
//
// The protocol logic of connecting, negotiating, signing in and connecting trees runs on the calling
// thread, one exchange at a time. A synchronous exchange's requests are signed or encrypted and written
// to the socket by the calling thread itself, so that they leave without waiting for the runtime's thread
// to wake; the socket's life, receiving, the framing, the checks of answers and the matching of answers
// to requests run on the runtime, as does whatever the socket does not take at once. Exchanges are
// synchronous for their callers and bounded by a deadline; the runtime's own work (change notification)
// starts exchanges without waiting.
//
// Integrity: once signed in, every request is signed (or, on an encrypted session or tree, encrypted),
// and every answer must be signed correctly, or come encrypted where encryption is required; anything
// else closes the connection and fails every exchange on it with InvalidData. Guest and anonymous
// sign-ins are refused. The negotiation is confirmed by the preauthentication hash on 3.1.1 and by the
// server's signed VALIDATE_NEGOTIATE_INFO answer below it. The password is used only while the
// AUTHENTICATE message is built; only the derived keys are kept.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/errors/error.hpp"
#include "notebook/smb/crypto.hpp"
#include "notebook/smb/runtime.hpp"
#include "notebook/smb/wire.hpp"

namespace notebook::smb {

struct SmbRequest {
  std::uint16_t command = 0;
  Bytes body;
  std::uint32_t tree_id = 0;
  std::uint16_t credit_charge = 1;
  bool related = false;  // chained to the previous request of the compound
};

// Leaves new elements uninitialized: frames of up to megabytes are read over at once, so zeroing them
// first would only cost time on the way of every answer.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() = default;
  template <class U>
  UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
  }
};
using FrameBuffer = std::vector<std::uint8_t, UninitializedAllocator<std::uint8_t>>;

struct SmbResponse {
  Header header;
  FrameBuffer buffer;     // holds the message at `start` (an encrypted frame also holds its envelope)
  std::size_t start = 0;
  // The whole message: header, body and any padding of its compound.
  std::span<std::uint8_t> message() { return std::span(buffer).subspan(start); }
  ByteSpan message() const { return ByteSpan(buffer).subspan(start); }
  ByteSpan body() const { return message().subspan(kHeaderSize); }
};

struct Negotiated {
  std::uint16_t dialect = 0;
  std::uint16_t security_mode = 0;
  std::uint32_t capabilities = 0;
  std::array<std::uint8_t, 16> server_guid{};
  std::uint32_t max_transact = 0;
  std::uint32_t max_read = 0;
  std::uint32_t max_write = 0;
  std::optional<std::uint16_t> cipher;   // 3.1.1 encryption context
  std::optional<std::uint16_t> signing;  // 3.1.1 signing context
};

struct TreeInfo {
  std::uint32_t tree_id = 0;
  bool dfs = false;
  bool encrypt = false;
};

struct SignInCredentials {
  std::string_view user;
  std::string_view password;
  std::string_view domain;
};

class SmbClient : public std::enable_shared_from_this<SmbClient> {
 public:
  // Opens the TCP transport to "host:port" (445 without a port) with TCP_NODELAY. Failures: Other
  // carrying a transport failure; TimedOut.
  static IoResult<std::shared_ptr<SmbClient>> open(Runtime& runtime, std::string_view address, Deadline deadline);

  ~SmbClient();

  // NEGOTIATE with the fixed values. A failure is Other carrying the client's failure, or TimedOut.
  IoResult<void> negotiate(Deadline deadline);
  // NTLM sign-in. A refused sign-in is Other carrying a SignIn failure (with the status when the server
  // gave one).
  IoResult<void> sign_in(const SignInCredentials& credentials, Deadline deadline);
  // A failure status is Other carrying the status and TREE_CONNECT.
  IoResult<TreeInfo> tree_connect(std::string_view unc_path, Deadline deadline);
  IoResult<void> tree_disconnect(std::uint32_t tree_id, Deadline deadline);
  IoResult<void> logoff(Deadline deadline);

  // Sends the requests as one chain and waits for every answer. Failures of the whole exchange:
  // TimedOut; Other carrying the client's failure; InvalidData for an answer that failed its integrity
  // checks (the connection is then closed).
  IoResult<std::vector<SmbResponse>> exchange(std::vector<SmbRequest> requests, Deadline deadline);
  // The two halves of `exchange`, so that several exchanges can be out at once: `post` sends the chain
  // (or queues it until the credits allow) without waiting, `collect` waits for its answers, with the
  // same failures. An exchange posted and never collected is answered and dropped.
  struct Posted;
  std::shared_ptr<Posted> post(std::vector<SmbRequest> requests);
  IoResult<std::vector<SmbResponse>> collect(const std::shared_ptr<Posted>& posted, Deadline deadline);
  // The same for requests the server may hold pending, such as a LOCK that waits for the range: when
  // `patience` passes before every answer is in, each request still unanswered is cancelled, and the
  // answers (STATUS_CANCELLED for a request the server gave up) are awaited for `after` more.
  IoResult<std::vector<SmbResponse>> exchange_patiently(std::vector<SmbRequest> requests, Deadline patience,
                                                        Timeout after);

  // Runtime-side form: `interim` is called (on the runtime) when the server answers STATUS_PENDING for a
  // request, `done` once with the answers or the failure.
  struct Callbacks {
    std::function<void(std::size_t index)> interim;
    std::function<void(IoResult<std::vector<SmbResponse>>)> done;
  };
  void start(std::vector<SmbRequest> requests, Callbacks callbacks);

  // Closes the transport (from any thread); every exchange still waiting fails.
  void close();
  bool is_closed() const;

  Negotiated negotiated() const;
  std::uint16_t credits() const;
  std::uint64_t session_id() const;
  std::uint16_t session_flags() const;
  bool encrypts_session() const;
  const std::string& server_name() const { return server_name_; }

  struct State;  // the runtime-side state

 private:
  SmbClient(Runtime& runtime, std::string server_name);
  IoResult<std::vector<SmbResponse>> exchange_keeping(std::vector<SmbRequest> requests, Deadline deadline,
                                                      std::vector<Bytes>* sent);
  IoResult<std::vector<SmbResponse>> wait_for(const Posted& posted, Deadline deadline);
  IoResult<void> validate_negotiation(std::uint32_t tree_id, Deadline deadline);

  Runtime& runtime_;
  std::string server_name_;
  std::shared_ptr<State> state_;
  std::array<std::uint8_t, 16> client_guid_{};
  std::array<std::uint8_t, 64> preauth_{};
  bool validated_ = false;
};

// A failure of the SMB client as an IoError of kind Other.
std::unexpected<IoError> client_failure(SmbClientFailureKind kind, std::string text,
                                        std::optional<std::uint32_t> status = std::nullopt);

// The SMB1 probe on its own TCP connection: true when the server answers the one-dialect SMB1 NEGOTIATE
// by choosing that dialect. Never fails.
bool probe_smb1(Runtime& runtime, std::string_view address, Deadline deadline);

// "host:port" split for name lookup ("[v6]:port" too); the port is "445" when none is given.
std::pair<std::string, std::string> split_address(std::string_view address);

}  // namespace notebook::smb
