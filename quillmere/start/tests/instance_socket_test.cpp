// The single-instance socket over real sockets in a fresh cache folder: later starts hand their paths to
// the first, byte for byte; a stale socket is replaced; what is not this user's socket is left alone; the
// listener reads nothing from another user.
#include "quillmere/start/instance_socket.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "quillmere/start/tests/start_fixture.hpp"

namespace {
namespace instance_socket_test {

using namespace quillmere;
using namespace quillmere::testing;
using Paths = std::vector<std::string>;

// The listener served on a thread of the test, its posts kept in order; it ends when told to and
// woken by one more connection. A test that stops early ends it so: a thread left in accept would
// hang the test at its end instead of letting it fail.
class Served {
 public:
  explicit Served(InstanceListener listener)
      : path_(listener.path), thread_([this, listener = std::move(listener)]() mutable {
          serve_instance_socket(std::move(listener), [this](Paths paths, const InstanceAnswer& answer) {
            if (!post(std::move(paths))) return false;
            answer.taken();
            return true;
          });
        }) {}
  ~Served() {
    if (!thread_.joinable()) return;
    stop_at_next();
    (void)connect_instance_socket(path_);  // closed at once: an empty message, whose post is refused
    thread_.join();
  }

  std::optional<Paths> next() {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return !posts_.empty(); })) return std::nullopt;
    Paths paths = std::move(posts_.front());
    posts_.pop_front();
    return paths;
  }
  bool nothing_posted() {
    std::lock_guard lock(mutex_);
    return posts_.empty();
  }
  // The next post is refused, as by a loop that has ended; the serving thread returns then.
  void stop_at_next() {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  void join() { thread_.join(); }

 private:
  bool post(Paths paths) {
    std::lock_guard lock(mutex_);
    if (stop_) return false;
    posts_.push_back(std::move(paths));
    arrived_.notify_all();
    return true;
  }

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Paths> posts_;
  bool stop_ = false;
  fs::path path_;
  std::thread thread_;
};

struct Reports {
  std::vector<std::string> lines;
  Report sink() {
    return [this](const std::string& line) { lines.push_back(line); };
  }
};

mode_t mode_of(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode;
}

TEST(InstanceSocket, MessageForm) {
  const std::vector<fs::path> paths{"/a/b", "/c d", "/\xFF\xFE"};
  EXPECT_EQ(encode_instance_message(paths), std::string("/a/b\0/c d\0/\xFF\xFE\0", 14));
  EXPECT_EQ(encode_instance_message({}), "");
  struct Case {
    std::string bytes;
    Paths paths;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {std::string("\0\0", 2), {}},
      {std::string("/a\0\0/b\0", 7), {"/a", "/b"}},
      {"/unterminated", {"/unterminated"}},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_instance_message(c.bytes), c.paths);
}

TEST(InstanceSocket, LaterStartsHandTheirPathsToTheFirst) {
  TempFolder folder;
  const fs::path cache = folder / "cache/quillmere";
  Reports reports;
  InstanceClaim first = claim_instance_socket(cache, {}, reports.sink());
  ASSERT_TRUE(first.running_instance);
  ASSERT_TRUE(first.listener);
  EXPECT_EQ(first.listener->path, cache / "instance.sock");
  EXPECT_TRUE(S_ISSOCK(mode_of(cache / "instance.sock")));
  // Folders made for the socket are the user's alone.
  EXPECT_EQ(mode_of(folder / "cache") & 0777, 0700u);
  EXPECT_EQ(mode_of(cache) & 0777, 0700u);
  // The listener is not passed to programs the instance starts.
  EXPECT_EQ(::fcntl(first.listener->socket.get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);

  Served served(std::move(*first.listener));
  const std::vector<fs::path> paths{"/books/Notes", "/books/caf\xE9.one"};
  InstanceClaim second = claim_instance_socket(cache, paths, reports.sink());
  EXPECT_FALSE(second.running_instance);
  EXPECT_FALSE(second.listener);
  EXPECT_EQ(served.next(), (Paths{"/books/Notes", "/books/caf\xE9.one"}));

  InstanceClaim empty = claim_instance_socket(cache, {}, reports.sink());
  EXPECT_FALSE(empty.running_instance);
  EXPECT_EQ(served.next(), Paths{});

  // An instance whose loop has ended takes nothing, and says so by closing without the reply. Its
  // listener closes with its thread, so its socket file is stale then, and the start replaces it and is
  // the running instance itself: its paths are not lost.
  served.stop_at_next();
  InstanceClaim after = claim_instance_socket(cache, paths, reports.sink());
  served.join();
  EXPECT_TRUE(served.nothing_posted());
  EXPECT_TRUE(reports.lines.empty());
  EXPECT_TRUE(after.running_instance);
  EXPECT_TRUE(after.listener);
}

// An instance that hangs (stopped, or stuck in its exit) still has its socket queue connections, but
// never answers: the start waits only so long, says so, and runs its own window without a listener.
TEST(InstanceSocket, AStartWhoseHandOverIsNotAnsweredRunsOnItsOwn) {
  TempFolder folder;
  auto hung = listen_instance_socket(folder / "instance.sock");
  ASSERT_TRUE(hung.has_value());
  Reports reports;
  const auto began = std::chrono::steady_clock::now();
  InstanceClaim claim =
      claim_instance_socket(folder.path(), std::vector<fs::path>{"/mine"}, reports.sink(), std::chrono::milliseconds(300));
  const auto took = std::chrono::steady_clock::now() - began;
  EXPECT_TRUE(claim.running_instance);
  EXPECT_FALSE(claim.listener);
  EXPECT_GE(took, std::chrono::milliseconds(300));
  EXPECT_LT(took, std::chrono::seconds(3));
  EXPECT_EQ(reports.lines, (std::vector<std::string>{"The running instance at " + (folder / "instance.sock").string() +
                                                     " does not answer; this start opens its own window"}));
}

TEST(InstanceSocket, AStaleSocketIsReplaced) {
  TempFolder folder;
  leave_stale_socket(folder / "instance.sock");
  Reports reports;
  InstanceClaim claim = claim_instance_socket(folder.path(), {}, reports.sink());
  EXPECT_TRUE(claim.running_instance);
  ASSERT_TRUE(claim.listener);
  EXPECT_TRUE(reports.lines.empty());
  // The new socket listens.
  EXPECT_TRUE(connect_instance_socket(folder / "instance.sock"));
}

TEST(InstanceSocket, WhatIsNotThisUsersSocketIsLeftAlone) {
  TempFolder folder;
  const fs::path socket_path = folder / "instance.sock";
  folder.file("instance.sock", "a file of the user's");
  Reports reports;
  InstanceClaim claim = claim_instance_socket(folder.path(), {}, reports.sink());
  EXPECT_TRUE(claim.running_instance);
  EXPECT_FALSE(claim.listener);
  EXPECT_EQ(slurp(socket_path), "a file of the user's");
  EXPECT_TRUE(reports.lines.empty()) << "an address in use through every round is no failure to report";

  if (::geteuid() != 0) GTEST_SKIP() << "a socket of another user needs root to make";
  fs::remove(socket_path);
  leave_stale_socket(socket_path);
  ASSERT_EQ(::lchown(socket_path.c_str(), 65534, 65534), 0) << std::strerror(errno);
  reports.lines.clear();
  InstanceClaim foreign = claim_instance_socket(folder.path(), {}, reports.sink());
  EXPECT_TRUE(foreign.running_instance);
  EXPECT_FALSE(foreign.listener);
  struct stat status {};
  ASSERT_EQ(::lstat(socket_path.c_str(), &status), 0) << "another user's socket is not removed";
  EXPECT_TRUE(S_ISSOCK(status.st_mode));
  EXPECT_EQ(status.st_uid, 65534u);
}

TEST(InstanceSocket, ACacheFolderThatCannotBeMadeLeavesNoListener) {
  TempFolder folder;
  folder.file("taken", "");
  Reports reports;
  InstanceClaim claim = claim_instance_socket(folder / "taken/quillmere", {}, reports.sink());
  EXPECT_TRUE(claim.running_instance);
  EXPECT_FALSE(claim.listener);
  EXPECT_EQ(reports.lines,
            (std::vector<std::string>{"Cannot listen at " + (folder / "taken/quillmere/instance.sock").string() +
                                      ": Not a directory"}));
}

// Sends the message as user `uid` from a child process; its exit status is 0 when the message was sent.
// Called while the process has one thread, so the child may do more than the calls safe in a signal
// handler.
int send_as(uid_t uid, const fs::path& socket_path, std::string_view message) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0) ::_exit(2);
    auto connection = connect_instance_socket(socket_path);
    if (!connection) ::_exit(3);
    if (::send(connection->get(), message.data(), message.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(message.size())) {
      ::_exit(4);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(InstanceSocket, TheListenerReadsNothingFromAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "a second user's connection needs root to make";
  TempFolder folder;
  Reports reports;
  InstanceClaim claim = claim_instance_socket(folder.path(), {}, reports.sink());
  ASSERT_TRUE(claim.listener);
  // Opened up so that the other user reaches the socket at all; only the peer check stands then.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(claim.listener->path.c_str(), 0777), 0);
  const fs::path socket_path = claim.listener->path;
  // Sent before the listener serves: the whole message waits in the connection for it to accept, so
  // the send cannot meet a connection the listener has already dropped.
  ASSERT_EQ(send_as(65534, socket_path, std::string("/from/nobody\0", 13)), 0);
  Served served(std::move(*claim.listener));
  InstanceClaim own = claim_instance_socket(folder.path(), std::vector<fs::path>{"/from/me"}, reports.sink());
  EXPECT_FALSE(own.running_instance);
  // Connections are served in order: had the other user's been read, it would have come first.
  EXPECT_EQ(served.next(), Paths{"/from/me"});

  served.stop_at_next();
  (void)claim_instance_socket(folder.path(), {}, reports.sink());  // wakes the listener to end it
  served.join();
  EXPECT_TRUE(served.nothing_posted());
}

// The paths of a start go to no listener of another user.
TEST(InstanceSocket, PathsGoToNoOtherUsersListener) {
  if (::geteuid() != 0) GTEST_SKIP() << "a second user's listener needs root to make";
  TempFolder folder;
  ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
  const fs::path socket_path = folder / "instance.sock";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(10);  // ends the child if nobody connects
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(2);
    auto listener = listen_instance_socket(socket_path);
    if (!listener) ::_exit(3);
    (void)::write(ready[1], "r", 1);
    UniqueFd connection(::accept(listener->get(), nullptr, nullptr));
    if (!connection) ::_exit(4);
    char byte = 0;
    // Exit status 0 only when the connection closes without a byte.
    ::_exit(::recv(connection.get(), &byte, 1, 0) == 0 ? 0 : 1);
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);

  Reports reports;
  InstanceClaim claim = claim_instance_socket(folder.path(), std::vector<fs::path>{"/mine"}, reports.sink());
  EXPECT_TRUE(claim.running_instance);
  EXPECT_FALSE(claim.listener);
  EXPECT_TRUE(reports.lines.empty()) << "an address in use through every round is no failure to report";
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's listener read the paths";
}

}  // namespace instance_socket_test
}  // namespace
