// Fresh runs of this test binary as child processes, for the tests that kill writers: a child runs one
// named test of the binary with an environment that tells it its role, writes fixed-size records into a
// report pipe and, when asked to, waits for a start signal on a second pipe before it touches anything.
// A child opens its notebook and section the way the application does (`open_role_section`).
//
// A test that starts hundreds of children starts them from a life server instead (`LifeServer`): a
// process forked once while the test is still single-threaded, which forks each child from itself on
// request. A child then costs a fork, not a start of the sanitized binary (loading and relocating its
// libraries, registering their globals), which is most of the CPU time of such a test.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <functional>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/session/session.hpp"
#include "notebook/worker/tests/test_share.hpp"

extern char** environ;

namespace notebook::testing {

// Where the notebook of a run lies and how it is reached.
struct Role {
  bool share = false;
  std::string notebook;    // a local folder, or the folder's path in the share
  std::string cache_root;  // on the local disk
  int port = 0;            // the share's server
};

inline NotebookResult<Notebook> open_role_notebook(const Role& role) {
  if (!role.share) return list_notebook_folder(role.notebook, role.cache_root);
  auto connection = connect_server_share(*test_server_share(role.port));
  if (!connection) return notebook_fail(std::move(connection.error()));
  return open_share_notebook(std::move(*connection), role.notebook, role.cache_root);
}

// The section `name` opened the way the application opens it: the notebook first, then the section by
// its notebook's route.
inline NotebookResult<Section> open_role_section(const Role& role, const std::string& name,
                                                 std::shared_ptr<const SectionNotifier> notifier) {
  auto notebook = open_role_notebook(role);
  if (!notebook) return std::unexpected(std::move(notebook.error()));
  if (!role.share) return open_notebook_section(*notebook, name, std::nullopt, std::move(notifier));
  auto cache_path = section_cache_path(*notebook, name);
  if (!cache_path) return std::unexpected(std::move(cache_path.error()));
  const auto server = test_server_share(role.port);
  const std::string location = role.notebook + "/" + name;
  auto cache = open_section_cache(*cache_path, std::nullopt, server, location);
  if (!cache) return std::unexpected(std::move(cache.error()));
  return resume_smb(location, std::move(*cache), kShareSectionLimit, server, std::move(notifier));
}

// --- In the child ---

// Writes one record into the report pipe at `fd`; a child whose parent is gone ends.
template <class Record>
void send_child_record(int fd, const Record& record) {
  static_assert(sizeof(Record) <= PIPE_BUF, "a record is written in one piece");
  if (::write(fd, &record, sizeof record) != static_cast<ssize_t>(sizeof record)) ::_exit(4);
}

// A failure of the child, with its message on standard error.
[[noreturn]] inline void fail_child(const char* who, const char* what, const NotebookError& error) {
  std::fprintf(stderr, "%s: %s: %s\n", who, what, to_string(error).c_str());
  std::fflush(stderr);
  ::_exit(3);
}

// --- In the parent ---

// This process's environment without the test runner's sharding and output settings (the child must run
// its one test) and without the variables of `own_prefix`, with `added` ("NAME=value" each) after it.
inline std::vector<std::string> child_environment(std::string_view own_prefix, const std::vector<std::string>& added) {
  std::vector<std::string> out;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text(*entry);
    if (text.starts_with("GTEST_") || text.starts_with(own_prefix)) continue;
    out.emplace_back(text);
  }
  out.insert(out.end(), added.begin(), added.end());
  return out;
}

inline std::vector<char*> argument_pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

// A started child: its process, the reading end of its report pipe, and the writing end of its start
// signal (none when it was started without one).
struct ChildRun {
  pid_t pid = -1;
  int report = -1;
  int go = -1;
};

// Starts this binary running `test` alone, its report pipe at descriptor `report_fd` and, when `go_fd`
// is not negative, its start signal at `go_fd`; its standard output (the test runner's chatter) goes
// to /dev/null. None when it could not start, which fails the test.
inline std::optional<ChildRun> start_child(const char* test, std::vector<std::string> environment, int report_fd,
                                           int go_fd) {
  int report[2];
  int go[2] = {-1, -1};
  if (::pipe2(report, O_CLOEXEC) != 0) return std::nullopt;
  if (go_fd >= 0 && ::pipe2(go, O_CLOEXEC) != 0) {
    ::close(report[0]);
    ::close(report[1]);
    return std::nullopt;
  }
  std::vector<std::string> args{"/proc/self/exe", std::string("--gtest_filter=") + test};
  std::vector<char*> argv = argument_pointers(args);
  std::vector<char*> envp = argument_pointers(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, report[1], report_fd);
  if (go_fd >= 0) posix_spawn_file_actions_adddup2(&actions, go[0], go_fd);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, "/proc/self/exe", &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(report[1]);
  if (go[0] >= 0) ::close(go[0]);
  if (spawned != 0) {
    ADD_FAILURE() << "posix_spawn: " << std::strerror(spawned);
    ::close(report[0]);
    if (go[1] >= 0) ::close(go[1]);
    return std::nullopt;
  }
  return ChildRun{pid, report[0], go[1]};
}

// Closes the parent's ends of the child's pipes and kills the child; the process id to reap, or 0.
inline pid_t close_and_kill(ChildRun& child) {
  if (child.go >= 0) ::close(child.go);
  if (child.report >= 0) ::close(child.report);
  child.go = child.report = -1;
  const pid_t pid = child.pid;
  child.pid = -1;
  if (pid > 0) ::kill(pid, SIGKILL);
  return pid > 0 ? pid : 0;
}

// Kills and reaps the child (one that ended already is only reaped); its wait status.
inline int end_child(ChildRun& child) {
  int status = 0;
  if (const pid_t pid = close_and_kill(child)) {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  return status;
}

// --- The life server ---

// Whether this process has one thread: only then may it fork a process that forks again later.
inline bool single_threaded() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Threads:")) return std::atoi(line.c_str() + 8) == 1;
  }
  return false;
}

namespace life_server_detail {

// A request: its kind, and for a start the environment as NUL-separated texts; the report and start
// pipes' ends travel beside it. The answer is one number: the child's process id, or its wait status.
enum class Ask : std::uint8_t { Start, Reap };
constexpr std::size_t kMaxRequest = 1 << 16;

inline bool send_with_fds(int socket, const void* bytes, std::size_t size, const int* fds, int count) {
  iovec part{const_cast<void*>(bytes), size};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
  if (count > 0) {
    message.msg_control = control;
    message.msg_controllen = CMSG_SPACE(static_cast<std::size_t>(count) * sizeof(int));
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(static_cast<std::size_t>(count) * sizeof(int));
    std::memcpy(CMSG_DATA(header), fds, static_cast<std::size_t>(count) * sizeof(int));
  }
  ssize_t sent;
  while ((sent = ::sendmsg(socket, &message, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
  }
  return sent == static_cast<ssize_t>(size);
}

// The bytes of one message and up to two descriptors; none at the socket's end.
inline std::optional<std::string> receive_with_fds(int socket, std::vector<int>& fds) {
  std::string bytes(kMaxRequest, '\0');
  iovec part{bytes.data(), bytes.size()};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t got;
  while ((got = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
  }
  if (got <= 0) return std::nullopt;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
    const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
      fds.push_back(fd);
    }
  }
  bytes.resize(static_cast<std::size_t>(got));
  return bytes;
}

// In a child just forked by the server: the report pipe at `report_fd`, the start signal at `go_fd`,
// nothing else open but the standard streams (standard output at /dev/null), the given environment, and
// SIGPIPE at its default, as a fresh start of the binary would have them. Then the body; a body that
// returns ends the child.
[[noreturn]] inline void become_child(const std::string& request, std::vector<int>& fds, int report_fd, int go_fd,
                                      const std::function<void()>& body) {
  if (fds.empty() || ::dup2(fds[0], report_fd) < 0) ::_exit(5);
  if (go_fd >= 0 && (fds.size() < 2 || ::dup2(fds[1], go_fd) < 0)) ::_exit(5);
  const int null = ::open("/dev/null", O_WRONLY);
  if (null < 0 || ::dup2(null, 1) < 0) ::_exit(5);
  const int low = std::min(report_fd, go_fd < 0 ? report_fd : go_fd);
  const int high = std::max(report_fd, go_fd);
  ::close_range(3, static_cast<unsigned>(low) - 1, 0);
  if (go_fd >= 0 && high > low + 1) ::close_range(static_cast<unsigned>(low) + 1, static_cast<unsigned>(high) - 1, 0);
  ::close_range(static_cast<unsigned>(high) + 1, ~0u, 0);
  ::clearenv();
  for (std::size_t at = 1; at < request.size();) {
    const std::size_t end = request.find('\0', at);
    // The texts stay for the child's life: putenv keeps the pointer.
    auto* entry = new std::string(request.substr(at, end - at));
    ::putenv(entry->data());
    at = end == std::string::npos ? request.size() : end + 1;
  }
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  ::sigaction(SIGPIPE, &defaults, nullptr);
  body();
  ::_exit(0);
}

// The server's loop: a start forks a child, a reap waits for one; the socket's end ends the server.
[[noreturn]] inline void serve(int socket, int report_fd, int go_fd, const std::function<void()>& body) {
  for (;;) {
    std::vector<int> fds;
    auto request = receive_with_fds(socket, fds);
    if (!request || request->empty()) ::_exit(0);
    long long answer = -1;
    if (static_cast<Ask>((*request)[0]) == Ask::Start) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::close(socket);
        become_child(*request, fds, report_fd, go_fd, body);
      }
      answer = pid;
    } else {
      pid_t pid = 0;
      std::memcpy(&pid, request->data() + 1, std::min(sizeof pid, request->size() - 1));
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      answer = status;
    }
    for (int fd : fds) ::close(fd);
    if (!send_with_fds(socket, &answer, sizeof answer, nullptr, 0)) ::_exit(0);
  }
}

}  // namespace life_server_detail

// Children forked from a server process that runs `body` in each; the children's report pipe lands at
// `report_fd` and their start signal, when there is one, at `go_fd`. Start it while the test is still
// single-threaded; its calls may come from any thread.
class LifeServer {
 public:
  // None when this process has threads already (the children are then started as fresh runs).
  static std::unique_ptr<LifeServer> start(std::function<void()> body, int report_fd, int go_fd) {
    if (!single_threaded()) return nullptr;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return nullptr;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
      ::close(ends[0]);
      ::close(ends[1]);
      return nullptr;
    }
    if (pid == 0) {
      ::close(ends[0]);
      life_server_detail::serve(ends[1], report_fd, go_fd, body);
    }
    ::close(ends[1]);
    return std::unique_ptr<LifeServer>(new LifeServer(pid, ends[0], go_fd >= 0));
  }

  LifeServer(const LifeServer&) = delete;
  LifeServer& operator=(const LifeServer&) = delete;
  ~LifeServer() {
    ::close(socket_);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }

  // A child with `environment` (entries "NAME=value"); none when it could not start, which fails the
  // test.
  std::optional<ChildRun> start_child(const std::vector<std::string>& environment) {
    int report[2];
    int go[2] = {-1, -1};
    if (::pipe2(report, O_CLOEXEC) != 0) return std::nullopt;
    if (with_go_ && ::pipe2(go, O_CLOEXEC) != 0) {
      ::close(report[0]);
      ::close(report[1]);
      return std::nullopt;
    }
    std::string request(1, static_cast<char>(life_server_detail::Ask::Start));
    for (const std::string& entry : environment) request.append(entry).push_back('\0');
    const int fds[2] = {report[1], go[0]};
    const auto pid = ask(request, fds, with_go_ ? 2 : 1);
    ::close(report[1]);
    if (go[0] >= 0) ::close(go[0]);
    if (!pid || *pid <= 0) {
      ADD_FAILURE() << "the life server could not start a child";
      ::close(report[0]);
      if (go[1] >= 0) ::close(go[1]);
      return std::nullopt;
    }
    return ChildRun{static_cast<pid_t>(*pid), report[0], go[1]};
  }

  // Kills the child and has the server reap it; its wait status.
  int end_child(ChildRun& child) {
    const pid_t pid = close_and_kill(child);
    if (!pid) return 0;
    std::string request(1, static_cast<char>(life_server_detail::Ask::Reap));
    request.append(reinterpret_cast<const char*>(&pid), sizeof pid);
    const auto answer = ask(request, nullptr, 0);
    if (!answer) ADD_FAILURE() << "the life server did not reap child " << pid;
    return answer ? static_cast<int>(*answer) : 0;
  }

 private:
  LifeServer(pid_t pid, int socket, bool with_go) : pid_(pid), socket_(socket), with_go_(with_go) {}

  std::optional<long long> ask(const std::string& request, const int* fds, int count) {
    const std::lock_guard<std::mutex> turn(mutex_);
    if (!life_server_detail::send_with_fds(socket_, request.data(), request.size(), fds, count)) return std::nullopt;
    long long answer = 0;
    ssize_t got;
    while ((got = ::recv(socket_, &answer, sizeof answer, 0)) < 0 && errno == EINTR) {
    }
    if (got != static_cast<ssize_t>(sizeof answer)) return std::nullopt;
    return answer;
  }

  pid_t pid_;
  int socket_;
  bool with_go_;
  std::mutex mutex_;
};

// Reads whole records of type Record from `fd` until `deadline`, the pipe's end, or `each` returning
// true for a record; false once the pipe ended. `partial` keeps the bytes of a record not read whole
// yet between calls.
template <class Record>
bool read_records(int fd, std::chrono::steady_clock::time_point deadline, std::string& partial,
                  const std::function<bool(const Record&)>& each) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;
    pollfd ready{fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return true;
    char buffer[sizeof(Record)];
    const ssize_t got = ::read(fd, buffer, sizeof(Record) - partial.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    partial.append(buffer, static_cast<std::size_t>(got));
    if (partial.size() < sizeof(Record)) continue;
    Record record;
    std::memcpy(&record, partial.data(), sizeof record);
    partial.clear();
    if (each(record)) return true;
  }
}

}  // namespace notebook::testing
