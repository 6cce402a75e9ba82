// One running instance per cache folder. A start that shows the notebook library first offers its paths
// to an instance already listening on "instance.sock" in the cache folder; only when none takes them does
// it listen there itself, and later starts hand their paths to it.
//
// The message, one per connection: each path's raw bytes (absolute, not converted) followed by one zero
// byte, nothing else; the sender closes the connection after it, and there is no reply. A start without
// paths sends an empty message.
//
// The socket is reachable only by its owner: the cache folder is made 0700 when it is missing, and the
// listener drops, unread, a connection from any other user; a start hands its paths to no listener of
// another user either. A socket file that nobody listens on is
// removed only when it is a socket of this user; anything else at that path is left alone.
#pragma once

#include <expected>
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
// round is reported by nobody, the process only running without a listener.
[[nodiscard]] InstanceClaim claim_instance_socket(const std::filesystem::path& cache_dir,
                                                  std::span<const std::filesystem::path> paths,
                                                  const Report& report = report_to_stderr);

// Hands the paths of one received message to the event loop; false once the loop is gone.
using InstancePoster = std::function<bool(std::vector<std::string> paths)>;

// The listener thread's body: accepts connections one after another, reads each to its end and posts
// its paths once. A connection of another user, or one whose reading fails, posts nothing; accept
// failures are passed over. Returns, closing the listener, when the poster returns false.
void serve_instance_socket(InstanceListener listener, const InstancePoster& poster);

// Serves the listener on an unnamed detached thread; without a listener only drops the poster.
[[nodiscard]] std::expected<void, StartFailure> start_instance_listener(std::optional<InstanceListener> listener,
                                                                        InstancePoster poster);

}  // namespace quillmere
