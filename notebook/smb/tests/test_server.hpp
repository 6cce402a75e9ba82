// The file servers of the SMB tests: smbd started by the test binary itself, in a temporary folder of its
// own, on a free loopback port, one per configuration and process, stopped when the tests end; and the
// small stand-ins (a server that never answers, one that closes at once, a relay that can change bytes).
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace notebook::smb::testing {

enum class ServerKind {
  Signed,      // signing mandatory
  Encrypted,   // encryption required
  Plain,       // no signing line: the server's defaults
  Smb1Only,    // NT1 only
  Guest,       // bad users become guests
  Smb302,      // signing mandatory, nothing newer than 3.0.2
  Unwatched,   // signing mandatory, change notification turned off
};

struct TestServer {
  std::string root;  // the temporary folder T
  std::string share_path() const { return root + "/share"; }
  std::string config() const { return root + "/smb.conf"; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port); }
  int port = 0;
  int pid = 0;
  int lifeline = -1;  // the write end of smbd's standard input: it exits when this process goes
};

inline constexpr const char* kUser = "nobody";
inline constexpr const char* kPassword = "Quill-mere.7";

// Why the server tests cannot run here (not root, smbd missing), or nothing.
std::optional<std::string> servers_unavailable();
// The server of that kind, started on first use; nullptr when it could not start. Servers stop at
// process exit, or at stop_servers().
const TestServer* server(ServerKind kind);
void stop_servers();
// Stops the started server of that kind with SIGTERM (its children serving connections go with it) and
// starts it again on the same port over the same folders; false when it does not come back.
bool restart_server(ServerKind kind);
// The two halves of a restart, for a test that does something while the server is gone: stopped (the
// port refuses connections), then started again on the same port over the same folders.
bool stop_server(ServerKind kind);
bool start_server_again(ServerKind kind);
// Kills every process other than this one that serves an established connection on the port of the
// server of that kind (smbd's child for each client); how many were killed.
int kill_serving_processes(ServerKind kind);

// A loopback listener that accepts connections and then either reads and never answers, or closes each
// connection at once.
class StubServer {
 public:
  enum class Mode { Silent, Close };
  explicit StubServer(Mode mode);
  ~StubServer();
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A loopback relay to a server that can change what the server sends: with `tamper` it flips one data
// byte of each successful READ answer in the clear, and one byte of each encrypted message; with
// `unsign` it clears the signed flag and signature of each successful READ answer; with
// `alter_negotiate` it changes the capabilities of the NEGOTIATE answer. It can also cut the connection
// part-way through an answer, and counts the client's frames and how many were on their way at once.
class Relay {
 public:
  explicit Relay(int server_port);
  ~Relay();
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  std::atomic<bool> tamper{false};
  std::atomic<bool> unsign{false};
  std::atomic<bool> alter_negotiate{false};
  std::atomic<int> tampered{0};
  // While set, nothing is forwarded in either direction (a server that stopped answering).
  std::atomic<bool> hold{false};
  // Frames (messages, compounds or encrypted envelopes) sent by the client so far.
  std::atomic<int> client_frames{0};
  // The most client frames passed on at one time whose answer frames had not come back yet.
  std::atomic<int> most_in_flight{0};
  // When set to n >= 0: once n more bytes from the server are passed on, the relay closes the connection
  // they came on, in the middle of whatever frame it was passing (and goes back to -1).
  std::atomic<std::int64_t> cut_after{-1};

 private:
  int listener_ = -1;
  int port_ = 0;
  int server_port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Runs a program (argument vector, no shell) with `input` on its standard input; its exit status and
// standard output.
struct RunResult {
  int status = -1;
  std::string output;
};
RunResult run_program(const std::vector<std::string>& argv, const std::string& input = {});

}  // namespace notebook::smb::testing
