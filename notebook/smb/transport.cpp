// The SMB2/3 client's transport: the TCP connection, framing, credits, multi-credit requests, compounds,
// signing and encryption of each message, and the matching of answers to requests. The sequences that
// run over it (negotiate.cpp, sign_in.cpp, trees.cpp) leave what they learn in its state through
// transport.hpp; message layouts are in wire.hpp, signing in signing.hpp.
//
// Index: the runtime-side state (sending, cancelling, receiving on the runtime); the client (opening,
// its exchanges, the patient one that cancels what the server keeps pending); what the sequences set.
#include "notebook/smb/transport.hpp"

#include <asio/connect.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

namespace notebook::smb {

std::unexpected<IoError> client_failure(SmbClientFailureKind kind, std::string text,
                                        std::optional<std::uint32_t> status) {
  return io_fail(IoError(IoErrorKind::Other, SmbClientFailure{kind, std::move(text), status}));
}

std::pair<std::string, std::string> split_address(std::string_view address) {
  if (!address.empty() && address.front() == '[') {
    auto close = address.find(']');
    if (close != std::string_view::npos) {
      std::string host(address.substr(1, close - 1));
      auto rest = address.substr(close + 1);
      if (!rest.empty() && rest.front() == ':') return {host, std::string(rest.substr(1))};
      return {host, "445"};
    }
  }
  auto colon = address.rfind(':');
  if (colon == std::string_view::npos) return {std::string(address), "445"};
  return {std::string(address.substr(0, colon)), std::string(address.substr(colon + 1))};
}

namespace {

constexpr std::size_t kMaxFrame = 16 * 1024 * 1024;
// Room for the answers of most exchanges whole, a compound of small answers included.
constexpr std::size_t kInboxSize = 16 * 1024;

}  // namespace

// --- The runtime-side state ---

struct SmbClient::State : std::enable_shared_from_this<SmbClient::State> {
  struct Exchange {
    std::vector<SmbRequest> requests;
    std::vector<std::optional<SmbResponse>> answers;
    std::size_t remaining = 0;
    std::optional<IoError> failure;
    std::vector<Bytes>* sent = nullptr;
    Callbacks callbacks;
    Signal signal;
    bool finished = false;
  };
  struct Pending {
    std::shared_ptr<Exchange> exchange;
    std::size_t index = 0;
    bool checked = false;  // sent once signed in: its answer must pass the integrity checks
    bool encrypted = false;
    std::optional<std::uint64_t> async_id;  // once the server said the request went pending
  };

  explicit State(asio::io_context& context) : io(context) {}

  asio::io_context& io;
  // Made and dropped on the runtime; a caller holding the lock while the connection is open may write
  // to its descriptor (see write_locked).
  std::unique_ptr<asio::ip::tcp::socket> socket;
  std::unique_ptr<asio::ip::tcp::resolver> resolver;
  // The runtime's thread only: what has arrived and not yet been handed on, and a frame too large for it.
  FrameBuffer inbox;
  std::size_t inbox_used = 0;
  FrameBuffer frame;
  // Under the lock: the bytes the socket has not taken yet, sent by the runtime while `writing`.
  std::deque<Bytes> writes;
  bool writing = false;

  mutable std::mutex mutex;
  bool closed = false;
  std::optional<IoError> failure;
  std::uint64_t next_message_id = 0;
  std::uint32_t credits = 1;
  std::map<std::uint64_t, Pending> pending;
  std::deque<std::shared_ptr<Exchange>> waiting;
  Negotiated negotiated;
  bool multi_credit = false;
  std::uint64_t session_id = 0;
  std::uint16_t session_flags = 0;
  bool signed_in = false;
  bool encrypt_session = false;
  SigningAlgorithm signing = SigningAlgorithm::HmacSha256;
  SecretBytes signing_key;
  std::optional<AeadCipher> cipher;
  SecretBytes encryption_key;
  SecretBytes decryption_key;
  std::map<std::uint32_t, bool> tree_encrypts;
  std::array<std::uint8_t, 16> nonce_base{};
  std::uint64_t nonce_counter = 0;

  // Finishing exchanges runs their callbacks, so it happens with the lock released.
  using Finished = std::vector<std::shared_ptr<Exchange>>;

  static void finish(const Finished& finished) {
    for (const auto& e : finished) {
      if (e->callbacks.done) {
        if (e->failure) {
          e->callbacks.done(std::unexpected(*e->failure));
        } else {
          std::vector<SmbResponse> answers;
          for (auto& a : e->answers) answers.push_back(std::move(*a));
          e->callbacks.done(std::move(answers));
        }
      }
      e->signal.raise();
    }
  }

  void fail_locked(IoError error, Finished& finished) {
    if (!closed) {
      closed = true;
      failure = error;
      asio::post(io, [self = shared_from_this()] { self->drop_socket(); });
    }
    for (auto& [id, p] : pending) {
      if (!p.exchange->finished) {
        p.exchange->finished = true;
        p.exchange->failure = error;
        finished.push_back(p.exchange);
      }
    }
    pending.clear();
    for (auto& e : waiting) {
      if (!e->finished) {
        e->finished = true;
        e->failure = error;
        finished.push_back(e);
      }
    }
    waiting.clear();
  }

  void fail(IoError error) {
    Finished finished;
    {
      std::lock_guard lock(mutex);
      fail_locked(std::move(error), finished);
    }
    finish(finished);
  }

  void drop_socket() {
    if (resolver) resolver->cancel();
    if (socket) {
      std::error_code ignored;
      socket->shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
      socket->close(ignored);
      socket.reset();
    }
    resolver.reset();
    writes.clear();
  }

  static IoError transport_error(const std::error_code& ec, std::string_view what) {
    return IoError(IoErrorKind::Other,
                   SmbClientFailure{SmbClientFailureKind::Transport, std::string(what) + ": " + ec.message(), {}});
  }

  // The transport failing under the lock: once signed in, the connection that was there is lost (the
  // server went away or the network cut it mid-exchange); before, the server was never reached.
  IoError transport_failure_locked(const std::error_code& ec, std::string_view what) const {
    if (!signed_in) return transport_error(ec, what);
    return IoError(IoErrorKind::ConnectionReset,
                   SmbClientFailure{SmbClientFailureKind::ConnectionLost,
                                    "The connection to the server was lost (" + std::string(what) + ": " +
                                        ec.message() + ")",
                                    {}});
  }

  void fail_transport(const std::error_code& ec, std::string_view what) {
    fail([&] {
      std::lock_guard lock(mutex);
      return transport_failure_locked(ec, what);
    }());
  }

  // --- Sending ---

  // On the runtime, or on a caller's thread for its own synchronous exchange: then the callbacks of any
  // other exchange that this ends (by a failure) still run on the runtime.
  void send(std::shared_ptr<Exchange> exchange, bool on_caller = false) {
    Finished finished;
    {
      std::lock_guard lock(mutex);
      if (closed) {
        exchange->finished = true;
        exchange->failure = failure.value_or(IoError(IoErrorKind::NotConnected));
        finished.push_back(exchange);
      } else if (exchange->requests.empty()) {
        exchange->finished = true;
        exchange->failure = IoError(IoErrorKind::Other, SmbClientFailure{SmbClientFailureKind::MalformedData,
                                                                         "An exchange needs at least one request",
                                                                         {}});
        finished.push_back(exchange);
      } else if (!waiting.empty() || credits < charge_of(*exchange)) {
        waiting.push_back(std::move(exchange));
      } else {
        send_locked(exchange, finished);
      }
    }
    if (on_caller) {
      finish_from_caller(finished);
    } else {
      finish(finished);
    }
  }

  void finish_from_caller(Finished& finished) {
    Finished later;
    std::erase_if(finished, [&](const std::shared_ptr<Exchange>& e) {
      if (!e->callbacks.done && !e->callbacks.interim) return false;
      later.push_back(e);
      return true;
    });
    finish(finished);
    if (!later.empty()) asio::post(io, [later = std::move(later)] { finish(later); });
  }

  std::uint32_t charge_of(const Exchange& e) const {
    std::uint32_t total = 0;
    for (const auto& r : e.requests) total += multi_credit ? std::max<std::uint16_t>(1, r.credit_charge) : 1;
    return total;
  }

  void send_waiting_locked(Finished& finished) {
    while (!closed && !waiting.empty() && credits >= charge_of(*waiting.front())) {
      auto e = waiting.front();
      waiting.pop_front();
      send_locked(e, finished);
    }
  }

  void send_locked(const std::shared_ptr<Exchange>& e, Finished& finished) {
    bool encrypt = signed_in && (encrypt_session || std::any_of(e->requests.begin(), e->requests.end(), [&](auto& r) {
                                   auto t = tree_encrypts.find(r.tree_id);
                                   return t != tree_encrypts.end() && t->second;
                                 }));
    e->answers.resize(e->requests.size());
    e->remaining = e->requests.size();
    Bytes chain;
    std::size_t total_body = 0;
    for (const auto& r : e->requests) total_body += kHeaderSize + r.body.size() + 8;
    chain.reserve(total_body + (encrypt ? kTransformSize : 0) + 4);
    chain.resize(4 + (encrypt ? kTransformSize : 0));
    std::size_t chain_start = chain.size();
    std::size_t previous = 0;
    for (std::size_t i = 0; i < e->requests.size(); ++i) {
      const auto& r = e->requests[i];
      std::uint16_t charge = multi_credit ? std::max<std::uint16_t>(1, r.credit_charge) : 1;
      Header h;
      h.credit_charge = multi_credit ? charge : 0;
      h.command = r.command;
      h.credits = static_cast<std::uint16_t>(charge + (credits < 512 ? 64 : 8));
      h.message_id = next_message_id;
      h.tree_id = r.tree_id;
      h.session_id = session_id;
      if (i > 0 && r.related) h.flags |= flag::Related;
      bool sign = signed_in && !encrypt;
      if (sign) h.flags |= flag::Signed;
      next_message_id += charge;
      credits -= charge;
      if (i > 0) {
        while ((chain.size() - chain_start) % 8 != 0) chain.push_back(0);
        std::uint32_t next = static_cast<std::uint32_t>(chain.size() - previous);
        for (int k = 0; k < 4; ++k) chain[previous + 20 + k] = static_cast<std::uint8_t>(next >> (8 * k));
      }
      previous = chain.size();
      chain.resize(chain.size() + kHeaderSize);
      encode_header(h, chain.data() + previous);
      chain.insert(chain.end(), r.body.begin(), r.body.end());
      pending[h.message_id] = Pending{e, i, signed_in, encrypt, std::nullopt};
    }
    seal_and_write(std::move(chain), chain_start, encrypt, e->sent, finished);
  }

  // Signs each message of the chain (or encrypts the whole chain), frames it and writes it; `sent`
  // keeps each message as it was before signing. The chain has room for the frame's length and, when
  // it is encrypted, the envelope in front of `chain_start`.
  void seal_and_write(Bytes chain, std::size_t chain_start, bool encrypt, std::vector<Bytes>* sent,
                      Finished& finished) {
    // Signatures cover each message with its padding; NextCommand fields are final now.
    std::size_t at = chain_start;
    while (at < chain.size()) {
      std::uint32_t next = get32(chain.data() + at + 20);
      std::size_t end = next ? at + next : chain.size();
      std::span<std::uint8_t> message(chain.data() + at, end - at);
      if (sent) sent->emplace_back(message.begin(), message.end());
      if (signed_in && !encrypt) {
        if (auto r = sign_message(signing, signing_key.view(), message); !r) {
          fail_locked(r.error(), finished);
          return;
        }
      }
      at = end;
    }
    if (encrypt) {
      if (auto r = encrypt_chain(chain, chain_start); !r) {
        fail_locked(r.error(), finished);
        return;
      }
    }
    std::size_t length = chain.size() - 4;
    chain[0] = 0;
    chain[1] = static_cast<std::uint8_t>(length >> 16);
    chain[2] = static_cast<std::uint8_t>(length >> 8);
    chain[3] = static_cast<std::uint8_t>(length);
    write_locked(std::move(chain), finished);
  }

  // Sends at once from the thread that holds the lock (the caller's, for a synchronous exchange), so the
  // request does not wait for the runtime's thread to wake; whatever the socket does not take at once is
  // left to the runtime, which sends it in order before anything later.
  void write_locked(Bytes chain, Finished& finished) {
    if (writing || !socket) {
      writes.push_back(std::move(chain));
      return;
    }
    std::size_t sent = 0;
    while (sent < chain.size()) {
      ssize_t n = ::send(socket->native_handle(), chain.data() + sent, chain.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        break;
      } else {
        fail_locked(transport_failure_locked(std::error_code(n < 0 ? errno : EPIPE, std::system_category()),
                                             "Sending to the server failed"),
                    finished);
        return;
      }
    }
    if (sent == chain.size()) return;
    chain.erase(chain.begin(), chain.begin() + static_cast<std::ptrdiff_t>(sent));
    writes.push_back(std::move(chain));
    writing = true;
    asio::post(io, [self = shared_from_this()] {
      std::lock_guard lock(self->mutex);
      self->write_next();
    });
  }

  // --- Cancelling ---

  // Every request of the exchange that the server has not answered yet is cancelled: by its async id
  // once the server said it went pending, else by its message id. A CANCEL has no answer of its own;
  // each cancelled request is answered, with STATUS_CANCELLED unless it completed first. An exchange
  // still waiting for credits is never sent and fails.
  void cancel(const std::shared_ptr<Exchange>& exchange) {
    Finished finished;
    {
      std::lock_guard lock(mutex);
      if (closed || exchange->finished) return;
      if (auto queued = std::find(waiting.begin(), waiting.end(), exchange); queued != waiting.end()) {
        waiting.erase(queued);
        exchange->finished = true;
        exchange->failure = IoError(IoErrorKind::Interrupted, "The exchange was cancelled before it was sent");
        finished.push_back(exchange);
      } else {
        // A failed write clears `pending`: the targets are taken first.
        std::vector<std::pair<std::uint64_t, Pending>> targets;
        for (const auto& [id, p] : pending) {
          if (p.exchange == exchange) targets.emplace_back(id, p);
        }
        for (const auto& [id, p] : targets) {
          if (closed) break;
          send_cancel_locked(id, p, finished);
        }
      }
    }
    finish_from_caller(finished);
  }

  void send_cancel_locked(std::uint64_t message_id, const Pending& target, Finished& finished) {
    Header h;
    h.command = command::Cancel;
    h.message_id = message_id;
    h.session_id = session_id;
    if (target.async_id) {
      h.flags |= flag::AsyncCommand;
      h.async_id = *target.async_id;
    } else {
      h.tree_id = target.exchange->requests[target.index].tree_id;
    }
    if (signed_in && !target.encrypted) h.flags |= flag::Signed;
    Bytes chain(4 + (target.encrypted ? kTransformSize : 0));
    const std::size_t start = chain.size();
    chain.resize(start + kHeaderSize);
    encode_header(h, chain.data() + start);
    const std::uint8_t body[] = {4, 0, 0, 0};  // StructureSize 4, Reserved
    chain.insert(chain.end(), std::begin(body), std::end(body));
    seal_and_write(std::move(chain), start, target.encrypted, nullptr, finished);
  }

  IoResult<void> encrypt_chain(Bytes& chain, std::size_t chain_start) {
    if (!cipher) return io_fail(IoErrorKind::Other, "Encryption is required but no cipher was negotiated");
    std::uint8_t* t = chain.data() + 4;
    std::memset(t, 0, kTransformSize);
    t[0] = 0xFD;
    t[1] = 'S';
    t[2] = 'M';
    t[3] = 'B';
    std::array<std::uint8_t, 16> nonce = nonce_base;
    std::uint64_t counter = ++nonce_counter;
    for (int i = 0; i < 8; ++i) nonce[i] = static_cast<std::uint8_t>(counter >> (8 * i));
    std::size_t nonce_length = aead_nonce_length(*cipher);
    std::memcpy(t + 20, nonce.data(), nonce_length);
    std::uint32_t size = static_cast<std::uint32_t>(chain.size() - chain_start);
    for (int i = 0; i < 4; ++i) t[36 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    t[42] = 1;
    for (int i = 0; i < 8; ++i) t[44 + i] = static_cast<std::uint8_t>(session_id >> (8 * i));
    auto tag = aead_encrypt(*cipher, encryption_key.view(), ByteSpan(t + 20, nonce_length), ByteSpan(t + 20, 32),
                            std::span<std::uint8_t>(chain.data() + chain_start, size));
    if (!tag) return std::unexpected(tag.error());
    std::memcpy(t + 4, tag->data(), 16);
    return {};
  }

  void write_next() {
    if (writes.empty() || !socket) {
      writing = false;
      return;
    }
    writing = true;
    asio::async_write(*socket, asio::buffer(writes.front()),
                      [self = shared_from_this()](const std::error_code& ec, std::size_t) {
                        std::unique_lock lock(self->mutex);
                        if (!self->writes.empty()) self->writes.pop_front();
                        if (ec) {
                          Finished finished;
                          self->fail_locked(self->transport_failure_locked(ec, "Sending to the server failed"),
                                            finished);
                          lock.unlock();
                          finish(finished);
                          return;
                        }
                        self->write_next();
                      });
  }

  // --- Receiving (on the runtime) ---

  // Reads whatever has arrived, up to the inbox's size, and hands on every whole frame in it: a small
  // answer costs one read, its length and its message together.
  void read_next() {
    if (!socket) return;
    if (inbox.size() != kInboxSize) inbox.resize(kInboxSize);
    socket->async_read_some(asio::buffer(inbox.data() + inbox_used, inbox.size() - inbox_used),
                            [self = shared_from_this()](const std::error_code& ec, std::size_t n) {
                              if (ec) return self->fail_transport(ec, "The connection to the server ended");
                              self->inbox_used += n;
                              self->take_frames();
                            });
  }

  void take_frames() {
    std::size_t at = 0;
    while (inbox_used - at >= 4) {
      const std::uint8_t* p = inbox.data() + at;
      std::size_t length = (std::size_t{p[1]} << 16) | (std::size_t{p[2]} << 8) | p[3];
      if (p[0] != 0 || length < kHeaderSize || length > kMaxFrame) {
        return fail(IoError(IoErrorKind::InvalidData, "The server sent a malformed frame"));
      }
      std::size_t have = inbox_used - at - 4;
      if (have >= length) {
        FrameBuffer message(p + 4, p + 4 + length);
        at += 4 + length;
        receive(std::move(message));
        continue;
      }
      if (4 + length > inbox.size()) {
        // A large answer (a READ of up to megabytes) is read the rest of the way into a buffer of its own,
        // which the answer then keeps.
        frame.resize(length);
        std::memcpy(frame.data(), p + 4, have);
        inbox_used = 0;
        if (!socket) return;
        asio::async_read(*socket, asio::buffer(frame.data() + have, length - have),
                         [self = shared_from_this()](const std::error_code& ec, std::size_t) {
                           if (ec) return self->fail_transport(ec, "The connection to the server ended");
                           self->receive(std::move(self->frame));
                           self->frame = FrameBuffer();
                           self->read_next();
                         });
        return;
      }
      break;
    }
    if (at > 0) {
      std::memmove(inbox.data(), inbox.data() + at, inbox_used - at);
      inbox_used -= at;
    }
    read_next();
  }

  void receive(FrameBuffer frame_bytes) {
    Finished finished;
    {
      std::lock_guard lock(mutex);
      if (closed) return;
      if (auto r = receive_locked(std::move(frame_bytes), finished); !r) fail_locked(r.error(), finished);
      send_waiting_locked(finished);
    }
    finish(finished);
  }

  IoResult<void> receive_locked(FrameBuffer bytes, Finished& finished) {
    bool encrypted = false;
    std::size_t start = 0;
    if (bytes.size() >= 4 && bytes[0] == 0xFD && bytes[1] == 'S' && bytes[2] == 'M' && bytes[3] == 'B') {
      if (!signed_in || !cipher || bytes.size() < kTransformSize + kHeaderSize) {
        return io_fail(IoErrorKind::InvalidData, "The server sent an encrypted message out of place");
      }
      std::uint8_t* t = bytes.data();
      std::uint32_t size = get32(t + 36);
      if (size != bytes.size() - kTransformSize || get16(t + 42) != 1 || get64(t + 44) != session_id) {
        return io_fail(IoErrorKind::InvalidData, "The server sent a malformed encrypted message");
      }
      std::size_t nonce_length = aead_nonce_length(*cipher);
      if (auto r = aead_decrypt(*cipher, decryption_key.view(), ByteSpan(t + 20, nonce_length), ByteSpan(t + 20, 32),
                                std::span<std::uint8_t>(bytes.data() + kTransformSize, size), ByteSpan(t + 4, 16));
          !r) {
        return io_fail(IoErrorKind::InvalidData, "An encrypted answer failed its check");
      }
      encrypted = true;
      start = kTransformSize;
    }
    bool single = true;
    std::size_t at = start;
    while (at < bytes.size()) {
      if (!is_smb2_message(ByteSpan(bytes).subspan(at))) {
        return io_fail(IoErrorKind::InvalidData, "The server sent a message of an unknown kind");
      }
      Header h = decode_header(bytes.data() + at);
      std::size_t end = bytes.size();
      if (h.next_command != 0) {
        if (h.next_command % 8 != 0 || h.next_command < kHeaderSize || h.next_command > bytes.size() - at) {
          return io_fail(IoErrorKind::InvalidData, "The server sent a malformed compound");
        }
        end = at + h.next_command;
        single = false;
      }
      if (auto r = receive_message(bytes, at, end, h, encrypted, start, single && at == start && end == bytes.size(),
                                   finished);
          !r) {
        return r;
      }
      at = end;
    }
    return {};
  }

  IoResult<void> receive_message(FrameBuffer& bytes, std::size_t at, std::size_t end, const Header& h, bool encrypted,
                                 std::size_t start, bool whole_frame, Finished& finished) {
    if (!(h.flags & flag::ServerToRedir)) {
      return io_fail(IoErrorKind::InvalidData, "The server sent a request in place of an answer");
    }
    credits = std::min<std::uint32_t>(credits + h.credits, 65535);
    // Unsolicited breaks: this client takes no oplocks or leases, so there is nothing to answer.
    if (h.message_id == ~std::uint64_t{0}) return {};
    auto found = pending.find(h.message_id);
    if (found == pending.end()) {
      return io_fail(IoErrorKind::InvalidData, "The server answered a request that was not sent");
    }
    // An answer to another command is passed on: its caller checks the command and tears down.
    Pending& p = found->second;
    bool interim = h.status == status::Pending && (h.flags & flag::AsyncCommand);
    std::span<std::uint8_t> message(bytes.data() + at, end - at);
    if (p.checked && !encrypted) {
      if (p.encrypted || encrypt_session) {
        return io_fail(IoErrorKind::InvalidData, "The server answered in the clear on an encrypted connection");
      }
      bool is_signed = h.flags & flag::Signed;
      if (!(interim && !is_signed)) {
        if (!is_signed) return io_fail(IoErrorKind::InvalidData, "The server sent an unsigned answer");
        if (!signature_matches(signing, signing_key.view(), message)) {
          return io_fail(IoErrorKind::InvalidData, "The server's answer failed its signature check");
        }
      }
    }
    auto exchange = p.exchange;
    std::size_t index = p.index;
    if (interim) {
      p.async_id = h.async_id;
      if (exchange->callbacks.interim) {
        // Runs on the runtime after the lock is released.
        asio::post(io, [exchange, index] { exchange->callbacks.interim(index); });
      }
      return {};
    }
    pending.erase(found);
    if (exchange->finished) return {};
    SmbResponse response;
    response.header = h;
    if (whole_frame) {
      // The frame is this one message (after the envelope, when there is one): no copy of the data.
      response.buffer = std::move(bytes);
      response.start = start;
    } else {
      response.buffer.assign(message.begin(), message.end());
    }
    exchange->answers[index] = std::move(response);
    if (--exchange->remaining == 0) {
      exchange->finished = true;
      finished.push_back(exchange);
    }
    return {};
  }
};

// --- The client ---

SmbClient::SmbClient(Runtime& runtime, std::string server_name)
    : runtime_(runtime), server_name_(std::move(server_name)), state_(std::make_shared<State>(runtime.io())) {}

SmbClient::~SmbClient() { close(); }

IoResult<std::shared_ptr<SmbClient>> SmbClient::open(Runtime& runtime, std::string_view address, Deadline deadline) {
  auto colon = address.find(':');
  std::shared_ptr<SmbClient> client(new SmbClient(runtime, std::string(address.substr(0, colon))));
  std::weak_ptr<State> weak = client->state_;
  runtime.on_shutdown([weak] {
    if (auto state = weak.lock()) {
      state->fail(IoError(IoErrorKind::NotConnected));
      state->drop_socket();
    }
  });
  if (auto r = random_bytes(client->client_guid_); !r) return std::unexpected(r.error());
  if (auto r = random_bytes(client->state_->nonce_base); !r) return std::unexpected(r.error());

  auto [host, port] = split_address(address);
  struct Opening {
    Signal signal;
    std::optional<IoError> failure;
  };
  auto opening = std::make_shared<Opening>();
  auto state = client->state_;
  asio::post(runtime.io(), [state, opening, host = host, port = port] {
    state->resolver = std::make_unique<asio::ip::tcp::resolver>(state->io);
    state->socket = std::make_unique<asio::ip::tcp::socket>(state->io);
    state->resolver->async_resolve(
        host, port, [state, opening](const std::error_code& ec, asio::ip::tcp::resolver::results_type results) {
          if (ec || !state->socket) {
            opening->failure = State::transport_error(ec ? ec : asio::error::operation_aborted,
                                                      "The server's name could not be looked up");
            return opening->signal.raise();
          }
          asio::async_connect(*state->socket, results,
                              [state, opening](const std::error_code& ec2, const asio::ip::tcp::endpoint&) {
                                if (ec2 || !state->socket) {
                                  opening->failure = State::transport_error(
                                      ec2 ? ec2 : asio::error::operation_aborted, "The server could not be reached");
                                  return opening->signal.raise();
                                }
                                std::error_code ignored;
                                state->socket->set_option(asio::ip::tcp::no_delay(true), ignored);
                                state->read_next();
                                opening->signal.raise();
                              });
        });
  });
  if (!runtime.wait(opening->signal, deadline)) {
    client->close();
    return io_fail(IoErrorKind::TimedOut);
  }
  if (opening->failure) {
    client->close();
    return std::unexpected(*opening->failure);
  }
  return client;
}

void SmbClient::close() {
  state_->fail(IoError(IoErrorKind::Other,
                       SmbClientFailure{SmbClientFailureKind::Transport, "The connection was closed", {}}));
}

bool SmbClient::is_closed() const {
  std::lock_guard lock(state_->mutex);
  return state_->closed;
}
Negotiated SmbClient::negotiated() const {
  std::lock_guard lock(state_->mutex);
  return state_->negotiated;
}
std::uint16_t SmbClient::credits() const {
  std::lock_guard lock(state_->mutex);
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(state_->credits, 65535));
}
std::uint64_t SmbClient::session_id() const {
  std::lock_guard lock(state_->mutex);
  return state_->session_id;
}
std::uint16_t SmbClient::session_flags() const {
  std::lock_guard lock(state_->mutex);
  return state_->session_flags;
}
bool SmbClient::encrypts_session() const {
  std::lock_guard lock(state_->mutex);
  return state_->encrypt_session;
}

// Posts the exchange to the runtime unless the connection is closed. The check and the post happen under
// the state's lock, and closing takes that lock before the runtime can go, so nothing is ever posted to
// a runtime that has shut down.
namespace {
void post_exchange(Runtime& runtime, const std::shared_ptr<SmbClient::State>& state,
                   const std::shared_ptr<SmbClient::State::Exchange>& exchange) {
  {
    std::lock_guard lock(state->mutex);
    if (!state->closed) {
      asio::post(runtime.io(), [state, exchange] { state->send(exchange); });
      return;
    }
    exchange->finished = true;
    exchange->failure = state->failure.value_or(IoError(IoErrorKind::NotConnected));
  }
  SmbClient::State::finish({exchange});
}
}  // namespace

void SmbClient::start(std::vector<SmbRequest> requests, Callbacks callbacks) {
  auto exchange = std::make_shared<State::Exchange>();
  exchange->requests = std::move(requests);
  exchange->callbacks = std::move(callbacks);
  post_exchange(runtime_, state_, exchange);
}

IoResult<std::vector<SmbResponse>> SmbClient::exchange(std::vector<SmbRequest> requests, Deadline deadline) {
  return exchange_keeping(std::move(requests), deadline, nullptr);
}

struct SmbClient::Posted {
  std::shared_ptr<State::Exchange> exchange;
};

std::shared_ptr<SmbClient::Posted> SmbClient::post(std::vector<SmbRequest> requests) {
  auto exchange = std::make_shared<State::Exchange>();
  exchange->requests = std::move(requests);
  state_->send(exchange, true);
  return std::make_shared<Posted>(Posted{std::move(exchange)});
}

IoResult<std::vector<SmbResponse>> SmbClient::collect(const std::shared_ptr<Posted>& posted, Deadline deadline) {
  return wait_for(*posted, deadline);
}

IoResult<std::vector<SmbResponse>> SmbClient::exchange_keeping(std::vector<SmbRequest> requests, Deadline deadline,
                                                               std::vector<Bytes>* sent) {
  auto exchange = std::make_shared<State::Exchange>();
  exchange->requests = std::move(requests);
  exchange->sent = sent;
  // Sent from this thread; the answers come in on the runtime.
  state_->send(exchange, true);
  return wait_for(Posted{std::move(exchange)}, deadline);
}

IoResult<std::vector<SmbResponse>> SmbClient::wait_for(const Posted& posted, Deadline deadline) {
  const std::shared_ptr<State::Exchange>& exchange = posted.exchange;
  if (!runtime_.wait(exchange->signal, deadline)) {
    std::lock_guard lock(state_->mutex);
    // The runtime may still fill `sent`: it points into the caller's frame, which is about to go.
    exchange->sent = nullptr;
    if (!exchange->finished) {
      exchange->finished = true;
      exchange->failure = IoError(IoErrorKind::TimedOut);
    }
    return io_fail(IoErrorKind::TimedOut);
  }
  std::lock_guard lock(state_->mutex);
  if (exchange->failure) return std::unexpected(*exchange->failure);
  std::vector<SmbResponse> answers;
  answers.reserve(exchange->answers.size());
  for (auto& a : exchange->answers) answers.push_back(std::move(*a));
  return answers;
}

IoResult<std::vector<SmbResponse>> SmbClient::exchange_patiently(std::vector<SmbRequest> requests, Deadline patience,
                                                                 Timeout after) {
  auto posted = post(std::move(requests));
  if (!runtime_.wait(posted->exchange->signal, patience)) state_->cancel(posted->exchange);
  return wait_for(*posted, deadline_after(after));
}

// --- What the sequences set ---

void record_negotiation(SmbClient::State& state, const Negotiated& negotiated, bool multi_credit) {
  std::lock_guard lock(state.mutex);
  state.negotiated = negotiated;
  state.multi_credit = multi_credit;
}

void record_session_id(SmbClient::State& state, std::uint64_t session_id) {
  std::lock_guard lock(state.mutex);
  state.session_id = session_id;
}

void record_session(SmbClient::State& state, SessionKeys keys) {
  std::lock_guard lock(state.mutex);
  state.session_flags = keys.session_flags;
  state.signing = keys.signing;
  state.signing_key = std::move(keys.signing_key);
  state.cipher = keys.cipher;
  state.encryption_key = std::move(keys.encryption_key);
  state.decryption_key = std::move(keys.decryption_key);
  state.encrypt_session = keys.encrypt_session;
  state.signed_in = true;
}

IoResult<void> record_tree(SmbClient::State& state, const TreeInfo& tree) {
  std::lock_guard lock(state.mutex);
  if (tree.encrypt && !state.cipher) {
    return client_failure(SmbClientFailureKind::MalformedData, "The share requires encryption that was not negotiated");
  }
  state.tree_encrypts[tree.tree_id] = tree.encrypt;
  return {};
}

}  // namespace notebook::smb
