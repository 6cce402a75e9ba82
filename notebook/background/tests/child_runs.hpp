// Fresh runs of this test binary as child processes, for the tests that kill writers: a child runs one
// named test of the binary with an environment that tells it its role, writes fixed-size records into a
// report pipe and, when asked to, waits for a start signal on a second pipe before it touches anything.
// A child opens its notebook and section the way the application does (`open_role_section`).
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <functional>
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

// Kills and reaps the child (one that ended already is only reaped); its wait status.
inline int end_child(ChildRun& child) {
  if (child.go >= 0) ::close(child.go);
  if (child.report >= 0) ::close(child.report);
  child.go = child.report = -1;
  int status = 0;
  if (child.pid > 0) {
    ::kill(child.pid, SIGKILL);
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  child.pid = -1;
  return status;
}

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
