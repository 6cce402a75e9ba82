// Starting and stopping the tests' own smbd, and the loopback stand-ins.
#include "notebook/smb/tests/test_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

#include "notebook/smb/client.hpp"
#include "notebook/smb/runtime.hpp"

extern char** environ;

namespace notebook::smb::testing {
namespace {

using namespace std::chrono_literals;

int free_port() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  return ntohs(a.sin_port);
}

bool accepts(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

// True once the server answers a NEGOTIATE by our own client before `deadline`: the SMB2 one, or the SMB1
// probe where the server speaks only SMB1. Before it listens, the connection is refused at once.
bool answers_negotiate(Runtime& runtime, const TestServer& s, ServerKind kind, Deadline deadline) {
  if (kind == ServerKind::Smb1Only) return probe_smb1(runtime, s.address(), deadline);
  auto client = SmbClient::open(runtime, s.address(), deadline);
  if (!client) return false;
  const bool answered = (*client)->negotiate(deadline).has_value();
  (*client)->close();
  return answered;
}

bool alive(int pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == 0;
}

bool wait_gone(int pid, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno == ECHILD)) return true;
    if (r < 0 && ::kill(pid, 0) != 0) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

int spawn(const std::vector<std::string>& argv, int stdin_fd, int stdout_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdin_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdin_fd, 0);
  if (stdout_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1);
    posix_spawn_file_actions_adddup2(&actions, stdout_fd, 2);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  int r = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return r == 0 ? pid : -1;
}

std::string config_text(const std::string& t, int port, ServerKind kind) {
  std::ostringstream c;
  c << "[global]\n"
    << "server role = standalone server\n"
    << "interfaces = 127.0.0.1\n"
    << "bind interfaces only = yes\n"
    << "smb ports = " << port << "\n";
  switch (kind) {
    case ServerKind::Signed:
    case ServerKind::Guest: c << "server min protocol = SMB2_02\nserver signing = mandatory\n"; break;
    case ServerKind::Encrypted: c << "server min protocol = SMB2_02\nserver smb encrypt = required\n"; break;
    case ServerKind::Plain: c << "server min protocol = SMB2_02\n"; break;
    case ServerKind::Smb1Only: c << "server min protocol = NT1\nserver max protocol = NT1\n"; break;
    case ServerKind::Smb302:
      c << "server min protocol = SMB2_02\nserver max protocol = SMB3_02\nserver signing = mandatory\n";
      break;
    case ServerKind::Unwatched:
      c << "server min protocol = SMB2_02\nserver signing = mandatory\nchange notify = no\n";
      break;
  }
  c << "restrict anonymous = 2\n"
    << "private dir = " << t << "/private\n"
    << "lock directory = " << t << "/lock\n"
    << "state directory = " << t << "/state\n"
    << "cache directory = " << t << "/cache\n"
    << "pid directory = " << t << "/run\n"
    << "ncalrpc dir = " << t << "/ncalrpc\n"
    << "log file = " << t << "/log/log.%m\n"
    << "passdb backend = tdbsam:" << t << "/private/passdb.tdb\n"
    << "load printers = no\n"
    << "disable spoolss = yes\n"
    << "usershare path =\n";
  if (kind == ServerKind::Guest) c << "map to guest = Bad User\n";
  c << "[notes]\n"
    << "path = " << t << "/share\n"
    << "read only = no\n";
  if (kind == ServerKind::Guest) c << "guest ok = yes\n";
  // A plain disk share that the share list leaves out for its name.
  c << "[data$]\n"
    << "path = " << t << "/share\n"
    << "read only = yes\n";
  return c.str();
}

void stop(TestServer& s) {
  if (s.lifeline >= 0) ::close(s.lifeline);
  s.lifeline = -1;
  if (s.pid > 0) {
    ::kill(s.pid, SIGTERM);
    if (!wait_gone(s.pid, 500ms)) {
      ::kill(-s.pid, SIGKILL);
      wait_gone(s.pid, 500ms);
    }
  }
  // The helper that smbd started for its pipes, when it is ours.
  std::ifstream pid_file(s.root + "/run/samba-dcerpcd.pid");
  int helper = 0;
  if (pid_file >> helper && helper > 0) {
    std::ifstream cmdline("/proc/" + std::to_string(helper) + "/cmdline");
    std::string args((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    if (args.find(s.config()) != std::string::npos) {
      ::kill(helper, SIGTERM);
      if (!wait_gone(helper, 2500ms)) ::kill(helper, SIGKILL);
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(s.root, ignored);
}

// Starts smbd over the server's folders and configuration and waits until it answers on its port.
bool launch(TestServer& s, ServerKind kind) {
  // smbd makes itself a session (and so a process group) of its own, which it then signals at exit; a
  // child that already leads a group cannot, so it is started in ours and leaves it by itself.
  // Its standard input is a pipe of ours: a foreground smbd ends when that pipe closes, so no server
  // outlives a test binary that crashed.
  int lifeline[2];
  if (::pipe2(lifeline, O_CLOEXEC) != 0) return false;
  s.pid = spawn({"smbd", "--foreground", "-s", s.config()}, lifeline[0], -1);
  ::close(lifeline[0]);
  s.lifeline = lifeline[1];
  auto runtime = Runtime::threaded();
  if (s.pid > 0 && runtime) {
    auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end && alive(s.pid)) {
      if (answers_negotiate(**runtime, s, kind, end)) {
        if (alive(s.pid)) return true;
        break;
      }
      std::this_thread::sleep_for(20ms);
    }
    if (alive(s.pid)) {
      ::kill(s.pid, SIGKILL);
      wait_gone(s.pid, 500ms);
    }
  }
  ::close(s.lifeline);
  s.lifeline = -1;
  s.pid = 0;
  return false;
}

// The socket inodes of established TCP connections whose local port is `port`.
std::set<std::string> served_sockets(int port) {
  std::set<std::string> inodes;
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    const auto colon = local.find(':');
    if (state == "01" && colon != std::string::npos && std::stoi(local.substr(colon + 1), nullptr, 16) == port) {
      inodes.insert("socket:[" + inode + "]");
    }
  }
  return inodes;
}

std::optional<TestServer> start(ServerKind kind) {
  char pattern[] = "/tmp/quillmere-smb-XXXXXX";
  if (!::mkdtemp(pattern)) return std::nullopt;
  TestServer s;
  s.root = pattern;
  ::chmod(s.root.c_str(), 0755);
  for (const char* d : {"private", "lock", "state", "cache", "run", "ncalrpc", "log", "share"}) {
    std::filesystem::create_directory(s.root + "/" + d);
  }
  ::chmod(s.share_path().c_str(), 0777);
  for (int attempt = 0; attempt < 3; ++attempt) {
    s.port = free_port();
    {
      std::ofstream conf(s.config());
      conf << config_text(s.root, s.port, kind);
    }
    if (attempt == 0) {
      std::string password = std::string(kPassword) + "\n" + kPassword + "\n";
      auto added = run_program({"smbpasswd", "-c", s.config(), "-a", "-s", kUser}, password);
      if (added.status != 0) break;
    }
    if (launch(s, kind)) return s;
  }
  stop(s);
  return std::nullopt;
}

struct Servers {
  std::mutex mutex;
  std::map<ServerKind, std::optional<TestServer>> started;
  ~Servers() {
    for (auto& [kind, s] : started) {
      if (s) stop(*s);
    }
  }
};
Servers& servers() {
  static Servers instance;
  return instance;
}

int listen_loopback(int& port) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(s, 16);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return s;
}

int connect_loopback(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(s);
    return -1;
  }
  int one = 1;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return s;
}

}  // namespace

std::optional<std::string> servers_unavailable() {
  if (::geteuid() != 0) return "the SMB server tests start smbd and need root";
  auto found = run_program({"sh", "-c", "command -v smbd && command -v smbpasswd"});
  if (found.status != 0) return "smbd is not installed (scripts/install-deps installs samba)";
  return std::nullopt;
}

void stop_servers() {
  auto& all = servers();
  std::lock_guard lock(all.mutex);
  for (auto& [kind, s] : all.started) {
    if (s) stop(*s);
    s.reset();
  }
}

const TestServer* server(ServerKind kind) {
  auto& all = servers();
  std::lock_guard lock(all.mutex);
  auto it = all.started.find(kind);
  if (it == all.started.end()) it = all.started.emplace(kind, start(kind)).first;
  return it->second ? &*it->second : nullptr;
}

bool stop_server(ServerKind kind) {
  auto& all = servers();
  std::lock_guard lock(all.mutex);
  auto it = all.started.find(kind);
  if (it == all.started.end() || !it->second) return false;
  TestServer& s = *it->second;
  if (s.lifeline < 0) return true;
  ::kill(s.pid, SIGTERM);
  if (!wait_gone(s.pid, 5s)) {
    ::kill(s.pid, SIGKILL);
    wait_gone(s.pid, 500ms);
  }
  ::close(s.lifeline);
  s.lifeline = -1;
  // The children that served connections go with their parent; the port is free once they are gone.
  for (int attempt = 0; attempt < 250 && accepts(s.port); ++attempt) std::this_thread::sleep_for(20ms);
  return !accepts(s.port);
}

bool start_server_again(ServerKind kind) {
  auto& all = servers();
  std::lock_guard lock(all.mutex);
  auto it = all.started.find(kind);
  if (it == all.started.end() || !it->second) return false;
  TestServer& s = *it->second;
  if (s.lifeline >= 0) return true;
  return launch(s, kind);
}

bool restart_server(ServerKind kind) { return stop_server(kind) && start_server_again(kind); }

int kill_serving_processes(ServerKind kind) {
  int port = 0;
  {
    auto& all = servers();
    std::lock_guard lock(all.mutex);
    auto it = all.started.find(kind);
    if (it == all.started.end() || !it->second) return 0;
    port = it->second->port;
  }
  const std::set<std::string> sockets = served_sockets(port);
  int killed = 0;
  DIR* processes = ::opendir("/proc");
  if (!processes) return 0;
  while (const dirent* entry = ::readdir(processes)) {
    const int pid = std::atoi(entry->d_name);
    if (pid <= 0 || pid == ::getpid()) continue;
    const std::string fds = "/proc/" + std::string(entry->d_name) + "/fd";
    std::error_code error;
    bool serves = false;
    for (std::filesystem::directory_iterator fd(fds, error), end; !error && fd != end; fd.increment(error)) {
      std::error_code unreadable;
      const auto target = std::filesystem::read_symlink(fd->path(), unreadable);
      if (!unreadable && sockets.contains(target.string())) serves = true;
    }
    if (serves && ::kill(pid, SIGKILL) == 0) ++killed;
  }
  ::closedir(processes);
  return killed;
}

RunResult run_program(const std::vector<std::string>& argv, const std::string& input) {
  int in[2];
  int out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return {};
  int pid = spawn(argv, in[0], out[1]);
  ::close(in[0]);
  ::close(out[1]);
  if (pid <= 0) {
    ::close(in[1]);
    ::close(out[0]);
    return {};
  }
  if (!input.empty()) (void)!::write(in[1], input.data(), input.size());
  ::close(in[1]);
  RunResult result;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

StubServer::StubServer(Mode mode) {
  listener_ = listen_loopback(port_);
  thread_ = std::thread([this, mode] {
    std::vector<int> open;
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      int c = ::accept(listener_, nullptr, nullptr);
      if (c < 0) continue;
      if (mode == Mode::Close) {
        ::close(c);
      } else {
        open.push_back(c);  // read nothing, answer nothing
      }
    }
    for (int c : open) ::close(c);
  });
}

StubServer::~StubServer() {
  stop_ = true;
  thread_.join();
  ::close(listener_);
}

Relay::Relay(int server_port) : server_port_(server_port) {
  listener_ = listen_loopback(port_);
  thread_ = std::thread([this] {
    struct Pair {
      int client = -1;
      int server = -1;
      std::vector<std::uint8_t> from_server;  // bytes not yet forwarded (whole frames are inspected)
      std::vector<std::uint8_t> from_client;  // bytes of a client frame not yet counted
    };
    std::vector<Pair> pairs;
    int in_flight = 0;
    while (!stop_) {
      std::vector<pollfd> fds{{listener_, POLLIN, 0}};
      for (auto& p : pairs) {
        short events = hold ? 0 : POLLIN;
        fds.push_back({p.client, events, 0});
        fds.push_back({p.server, events, 0});
      }
      if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0) {
          int one = 1;
          ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
          int s = connect_loopback(server_port_);
          if (s < 0) {
            ::close(c);
          } else {
            pairs.push_back({c, s, {}, {}});
          }
        }
      }
      std::vector<std::size_t> done;
      // Only the pairs that were polled; one accepted just now waits for the next round.
      const std::size_t polled = (fds.size() - 1) / 2;
      for (std::size_t i = 0; i < polled; ++i) {
        auto& p = pairs[i];
        short client_events = fds[1 + 2 * i].revents;
        short server_events = fds[2 + 2 * i].revents;
        std::uint8_t buffer[65536];
        bool closed = false;
        if (client_events & (POLLIN | POLLHUP | POLLERR)) {
          ssize_t n = ::read(p.client, buffer, sizeof buffer);
          if (n <= 0 || ::send(p.server, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) {
            closed = true;
          } else {
            p.from_client.insert(p.from_client.end(), buffer, buffer + n);
            while (p.from_client.size() >= 4) {
              std::size_t length = (std::size_t{p.from_client[1]} << 16) | (std::size_t{p.from_client[2]} << 8) |
                                   p.from_client[3];
              if (p.from_client.size() < 4 + length) break;
              ++client_frames;
              most_in_flight = std::max(most_in_flight.load(), ++in_flight);
              p.from_client.erase(p.from_client.begin(), p.from_client.begin() + static_cast<std::ptrdiff_t>(4 + length));
            }
          }
        }
        if (!closed && (server_events & (POLLIN | POLLHUP | POLLERR))) {
          ssize_t n = ::read(p.server, buffer, sizeof buffer);
          if (n <= 0) {
            closed = true;
          } else {
            p.from_server.insert(p.from_server.end(), buffer, buffer + n);
            // Forward whole frames, changing the data of a clear, successful READ answer when asked.
            while (p.from_server.size() >= 4) {
              std::size_t length = (std::size_t{p.from_server[1]} << 16) | (std::size_t{p.from_server[2]} << 8) |
                                   p.from_server[3];
              if (p.from_server.size() < 4 + length) break;
              std::uint8_t* m = p.from_server.data() + 4;
              bool read_answer = length > 64 + 16 + 32 && m[0] == 0xFE && m[12] == 8 && m[13] == 0 &&
                                 m[8] == 0 && m[9] == 0 && m[10] == 0 && m[11] == 0;
              bool encrypted = length > 52 + 64 && m[0] == 0xFD && m[1] == 'S';
              bool negotiate_answer = length > 64 + 28 && m[0] == 0xFE && m[12] == 0 && m[13] == 0;
              if (tamper && read_answer) {
                m[64 + 16 + 20] ^= 0x01;  // inside the data that follows the READ answer's fixed part
                ++tampered;
              } else if (tamper && encrypted) {
                m[52 + 70] ^= 0x01;
                ++tampered;
              } else if (unsign && read_answer) {
                m[16] &= static_cast<std::uint8_t>(~0x08);
                std::memset(m + 48, 0, 16);
                ++tampered;
              } else if (alter_negotiate && negotiate_answer) {
                m[64 + 24] ^= 0x02;  // the LEASING capability
                ++tampered;
              }
              std::size_t total = 4 + length;
              const std::int64_t budget = cut_after;
              if (budget >= 0 && static_cast<std::size_t>(budget) < total) {
                // The cut: the frame's first bytes go, then the connection.
                (void)::send(p.client, p.from_server.data(), static_cast<std::size_t>(budget), MSG_NOSIGNAL);
                cut_after = -1;
                closed = true;
                break;
              }
              if (budget >= 0) cut_after = budget - static_cast<std::int64_t>(total);
              if (::send(p.client, p.from_server.data(), total, MSG_NOSIGNAL) != static_cast<ssize_t>(total)) {
                closed = true;
                break;
              }
              in_flight = std::max(0, in_flight - 1);
              p.from_server.erase(p.from_server.begin(), p.from_server.begin() + static_cast<std::ptrdiff_t>(total));
            }
          }
        }
        if (closed) done.push_back(i);
      }
      for (auto it = done.rbegin(); it != done.rend(); ++it) {
        ::close(pairs[*it].client);
        ::close(pairs[*it].server);
        pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(*it));
      }
    }
    for (auto& p : pairs) {
      ::close(p.client);
      ::close(p.server);
    }
  });
}

Relay::~Relay() {
  stop_ = true;
  thread_.join();
  ::close(listener_);
}

}  // namespace notebook::smb::testing
