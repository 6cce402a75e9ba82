// One running instance per cache folder. A start that shows the notebook library first offers its paths
// to an instance already listening on "instance.sock" in the cache folder; only when none takes them does
// it listen there itself, and later starts hand their paths to it.
//
// The message, one per connection: each path's raw bytes (absolute, not converted) followed by one zero
// byte, nothing else; the sender then shuts its side and waits for the reply, one byte "1" once the
// running window has taken the paths. A start without paths sends an empty message. A connection closed
// without the reply is an instance on its way out (the start tries again); no reply within a few
// seconds is an instance that hangs, and the start opens its own window beside it, without a listener.
//
// The socket is reachable only by its owner: the cache folder is made 0700 when it is missing, and the
// listener drops, unread, a connection from any other user; a start hands its paths to no listener of
// another user either. A socket file that nobody listens on is
// removed only when it is a socket of this user; anything else at that path is left alone.
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/start/environment.hpp"
#include "quillmere/start/start_failure.hpp"
#include "quillmere/start/unique_fd.hpp"

namespace quillmere {

inline constexpr const char* kInstanceSocketName = "instance.sock";
// How long a start waits for the running instance to take its paths: long enough for a window busy on a
// loaded machine, whose answer comes from its event loop; a start that waited less would open a second
// window on the same cache.
inline constexpr std::chrono::milliseconds kInstanceAnswerWait{10000};

// A bound, listening socket and its path.
struct InstanceListener {
  UniqueFd socket;
  std::filesystem::path path;
};

struct InstanceClaim {
  bool running_instance = true;              // false: a running instance took the paths
  std::optional<InstanceListener> listener;  // none when listening failed
};

// The message bytes for the paths.
std::string encode_instance_message(std::span<const std::filesystem::path> paths);
// The paths of a received message: the runs of bytes between zero bytes, empty ones dropped.
std::vector<std::string> decode_instance_message(std::string_view bytes);

// Close-on-exec Unix stream sockets connected to, or bound and listening at, the path; the failure is
// the errno value.
[[nodiscard]] std::expected<UniqueFd, int> connect_instance_socket(const std::filesystem::path& path);
[[nodiscard]] std::expected<UniqueFd, int> listen_instance_socket(const std::filesystem::path& path);

// At most three rounds of: offer the paths to a listener (done when one takes them); make the cache
// folder; listen. Never fails: when it cannot listen it reports "Cannot listen at " + the socket path +
// ": " + the reason and this process runs without a listener; an address still in use after the third
// round is reported by nobody, the process only running without a listener. A listener that does not
// answer within `answer_wait` is reported as "The running instance at " + the socket path + " does not
// answer; this start opens its own window", and this process runs without a listener.
[[nodiscard]] InstanceClaim claim_instance_socket(const std::filesystem::path& cache_dir,
                                                  std::span<const std::filesystem::path> paths,
                                                  const Report& report = report_to_stderr,
                                                  std::chrono::milliseconds answer_wait = kInstanceAnswerWait);

// The reply owed to the start that sent a message: `taken` sends it once the window has the paths.
// Copies share the connection; the last one to go closes it, replied or not.
class InstanceAnswer {
 public:
  InstanceAnswer() = default;
  explicit InstanceAnswer(UniqueFd connection) : connection_(std::make_shared<UniqueFd>(std::move(connection))) {}
  void taken() const;

 private:
  std::shared_ptr<UniqueFd> connection_;
};

// Hands the paths of one received message to the event loop with the reply it owes; false once the
// loop is gone.
using InstancePoster = std::function<bool(std::vector<std::string> paths, InstanceAnswer answer)>;

// The listener thread's body: accepts connections one after another, reads each to its end and posts
// its paths once, with the connection for the reply. A connection of another user, or one whose reading fails, posts nothing; accept
// failures are passed over. Returns, closing the listener, when the poster returns false.
void serve_instance_socket(InstanceListener listener, const InstancePoster& poster);

// Serves the listener on an unnamed detached thread; without a listener only drops the poster.
[[nodiscard]] std::expected<void, StartFailure> start_instance_listener(std::optional<InstanceListener> listener,
                                                                        InstancePoster poster);

}  // namespace quillmere
