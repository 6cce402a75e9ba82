#include "quillmere/start/instance_socket.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

namespace quillmere {

namespace instance_socket_detail {

// A message longer than this is not a list of paths; its connection is dropped.
constexpr std::size_t kMaxMessageBytes = std::size_t{16} << 20;
// A peer that stops sending without closing does not hold the listener for longer than this.
constexpr std::chrono::seconds kReadTimeout{5};

std::expected<sockaddr_un, int> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& bytes = path.native();
  if (bytes.empty() || bytes.size() >= sizeof address.sun_path) return std::unexpected(ENAMETOOLONG);
  std::memcpy(address.sun_path, bytes.data(), bytes.size());
  return address;
}

// A new close-on-exec Unix stream socket and the address of the path for it.
struct AddressedSocket {
  UniqueFd fd;
  sockaddr_un address;
  const sockaddr* name() const { return reinterpret_cast<const sockaddr*>(&address); }
};

std::expected<AddressedSocket, int> addressed_socket(const std::filesystem::path& path) {
  auto address = socket_address(path);
  if (!address) return std::unexpected(address.error());
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return std::unexpected(errno);
  return AddressedSocket{std::move(fd), *address};
}

bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // No SIGPIPE when the listener has gone between connect and write.
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The whole message of one accepted connection, or nothing when reading fails.
std::optional<std::string> receive_all(int fd) {
  timeval timeout{};
  timeout.tv_sec = kReadTimeout.count();
  (void)::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);  // without it reading still works
  std::string message;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) return message;
    if (message.size() + static_cast<std::size_t>(n) > kMaxMessageBytes) return std::nullopt;
    message.append(buffer, static_cast<std::size_t>(n));
  }
}

// The byte a running instance replies with once its window has the paths.
constexpr char kTaken = '1';

enum class Answer : std::uint8_t { Taken, Closed, Silent };

// What the listener answers on the connection within `wait`.
Answer await_answer(int fd, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    // Rounded up, so that the wait is never shorter than asked.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Answer::Silent;
    pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return polled == 0 ? Answer::Silent : Answer::Closed;
    char byte = 0;
    const ssize_t n = ::recv(fd, &byte, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    return n == 1 && byte == kTaken ? Answer::Taken : Answer::Closed;
  }
}

bool peer_is_this_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) return false;
  return peer.uid == ::getuid();
}

// A socket file nobody listens on is left by a process that ended; it is removed only when it is
// a socket of this user, so a refused connect never deletes anything else.
void remove_stale_socket(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return;
  if (!S_ISSOCK(status.st_mode) || status.st_uid != ::getuid()) return;
  (void)::unlink(path.c_str());  // a failure shows as the bind's "address in use"
}

}  // namespace instance_socket_detail

using namespace instance_socket_detail;

std::string encode_instance_message(std::span<const std::filesystem::path> paths) {
  std::string message;
  for (const std::filesystem::path& path : paths) {
    message += path.native();
    message += '\0';
  }
  return message;
}

std::vector<std::string> decode_instance_message(std::string_view bytes) {
  std::vector<std::string> paths;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\0');
    if (end != 0) paths.emplace_back(bytes.substr(0, end));
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return paths;
}

std::expected<UniqueFd, int> connect_instance_socket(const std::filesystem::path& path) {
  auto socket = addressed_socket(path);
  if (!socket) return std::unexpected(socket.error());
  if (::connect(socket->fd.get(), socket->name(), sizeof socket->address) != 0) return std::unexpected(errno);
  return std::move(socket->fd);
}

std::expected<UniqueFd, int> listen_instance_socket(const std::filesystem::path& path) {
  auto socket = addressed_socket(path);
  if (!socket) return std::unexpected(socket.error());
  if (::bind(socket->fd.get(), socket->name(), sizeof socket->address) != 0) return std::unexpected(errno);
  if (::listen(socket->fd.get(), SOMAXCONN) != 0) return std::unexpected(errno);
  return std::move(socket->fd);
}

void InstanceAnswer::taken() const {
  if (!connection_ || !*connection_) return;
  (void)send_all(connection_->get(), std::string_view(&kTaken, 1));  // a sender that left needs none
  connection_->reset();
}

InstanceClaim claim_instance_socket(const std::filesystem::path& cache_dir,
                                    std::span<const std::filesystem::path> paths, const Report& report,
                                    std::chrono::milliseconds answer_wait) {
  const std::filesystem::path socket_path = cache_dir / kInstanceSocketName;
  const std::string message = encode_instance_message(paths);
  // Two starts at once are settled by the bind: the loser finds the address in use and offers its paths
  // to the winner in the next round.
  constexpr int kRounds = 3;
  int listen_error = 0;
  for (int round = 0; round < kRounds; ++round) {
    if (auto connection = connect_instance_socket(socket_path)) {
      // Paths go only to an instance of this user: a listener of anyone else is passed over as if
      // the connection had failed.
      if (peer_is_this_user(connection->get()) && send_all(connection->get(), message) &&
          ::shutdown(connection->get(), SHUT_WR) == 0) {
        switch (await_answer(connection->get(), answer_wait)) {
          case Answer::Taken:
            return InstanceClaim{false, std::nullopt};
          case Answer::Silent:
            report("The running instance at " + socket_path.string() +
                   " does not answer; this start opens its own window");
            return InstanceClaim{true, std::nullopt};
          case Answer::Closed:
            // On its way out: its socket goes, or the next round finds it gone.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            break;
        }
      }
    } else if (connection.error() == ECONNREFUSED) {
      remove_stale_socket(socket_path);
    }
    (void)create_private_directories(cache_dir);  // a folder that cannot be made shows as the bind's failure
    auto listener = listen_instance_socket(socket_path);
    if (listener) return InstanceClaim{true, InstanceListener{std::move(*listener), socket_path}};
    listen_error = listener.error();
    if (listen_error != EADDRINUSE) break;
  }
  // Three rounds of an address in use say nothing: another start holds the socket or something that
  // is no socket of ours lies there, and this instance works on without hearing from later starts.
  if (listen_error != EADDRINUSE) report("Cannot listen at " + socket_path.string() + ": " + std::strerror(listen_error));
  return InstanceClaim{true, std::nullopt};
}

void serve_instance_socket(InstanceListener listener, const InstancePoster& poster) {
  for (;;) {
    UniqueFd connection(::accept4(listener.socket.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection) {
      const int error = errno;
      // A listener that is no socket any more cannot recover; anything else is passed over.
      if (error == EBADF || error == EINVAL || error == ENOTSOCK) return;
      if (error != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (!peer_is_this_user(connection.get())) continue;
    std::optional<std::string> message = receive_all(connection.get());
    if (!message) continue;
    if (!poster(decode_instance_message(*message), InstanceAnswer(std::move(connection)))) return;
  }
}

std::expected<void, StartFailure> start_instance_listener(std::optional<InstanceListener> listener,
                                                          InstancePoster poster) {
  if (!listener) return {};
  try {
    std::thread(serve_instance_socket, std::move(*listener), std::move(poster)).detach();
  } catch (const std::system_error&) {
    return std::unexpected(StartFailure{"failed to spawn thread", true});
  }
  return {};
}

}  // namespace quillmere
