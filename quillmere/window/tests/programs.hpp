// Other programs the window tests run (xdotool, xclip, sway, this test binary), with pipes to their
// input and output when asked, and the event loop pumped while they work.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "quillmere/window/event_loop.hpp"

extern char** environ;

namespace quillmere::window_testing {

struct Child {
  pid_t pid = -1;
  int input = -1;   // its standard input, when piped
  int output = -1;  // its standard output, when piped
};

// `changes` sets (a value) or removes (none) variables of this process's environment for the child.
inline std::optional<Child> spawn(const std::vector<std::string>& argv, bool pipe_input, bool pipe_output,
                                  const std::map<std::string, std::optional<std::string>>& changes = {}) {
  std::map<std::string, std::string> env;
  for (char** at = environ; *at != nullptr; ++at) {
    const std::string entry = *at;
    const auto equals = entry.find('=');
    if (equals != std::string::npos) env[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
  for (const auto& [name, value] : changes) {
    if (value)
      env[name] = *value;
    else
      env.erase(name);
  }
  std::vector<std::string> entries;
  for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
  std::vector<char*> envp, args;
  for (auto& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> copy = argv;
  for (auto& a : copy) args.push_back(a.data());
  args.push_back(nullptr);

  int in[2] = {-1, -1}, out[2] = {-1, -1};
  if (pipe_input && ::pipe2(in, O_CLOEXEC) != 0) return std::nullopt;
  if (pipe_output && ::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (pipe_input)
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (pipe_output) posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  Child child;
  const int failed = ::posix_spawnp(&child.pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (pipe_input) ::close(in[0]);
  if (pipe_output) ::close(out[1]);
  if (failed != 0) return std::nullopt;
  child.input = pipe_input ? in[1] : -1;
  child.output = pipe_output ? out[0] : -1;
  return child;
}

// Waits for the child's end, pumping `loop` meanwhile when given (an X client asking us for the
// clipboard needs it, and xdotool's typing of characters it maps onto spare keys for a moment) and
// keeping what it reports in `events`, and reads its output; kills it at the time-out. The exit status, or -1.
inline int finish(Child& child, std::chrono::milliseconds timeout, EventLoop* loop = nullptr,
                  std::string* output = nullptr, std::vector<WindowEvent>* events = nullptr) {
  if (child.input >= 0) ::close(std::exchange(child.input, -1));
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  for (;;) {
    if (child.output >= 0) {
      pollfd ready{.fd = child.output, .events = POLLIN, .revents = 0};
      if (::poll(&ready, 1, loop != nullptr ? 0 : 10) > 0) {
        char bytes[4096];
        const ssize_t got = ::read(child.output, bytes, sizeof bytes);
        if (got > 0 && output != nullptr) output->append(bytes, static_cast<std::size_t>(got));
        if (got == 0) ::close(std::exchange(child.output, -1));
        continue;
      }
    }
    if (::waitpid(child.pid, &status, WNOHANG) == child.pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child.pid, SIGKILL);
      ::waitpid(child.pid, &status, 0);
      status = -1;
      break;
    }
    if (loop != nullptr) {
      std::vector<WindowEvent> some = loop->wait(std::chrono::steady_clock::now() + std::chrono::milliseconds(10));
      if (events != nullptr) events->insert(events->end(), some.begin(), some.end());
    } else if (child.output < 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (child.output >= 0) {
    char bytes[4096];
    ssize_t got = 0;
    while ((got = ::read(child.output, bytes, sizeof bytes)) > 0)
      if (output != nullptr) output->append(bytes, static_cast<std::size_t>(got));
    ::close(std::exchange(child.output, -1));
  }
  if (status == -1) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int run(const std::vector<std::string>& argv, EventLoop* loop = nullptr,
               std::vector<WindowEvent>* events = nullptr) {
  std::optional<Child> child = spawn(argv, false, false);
  if (!child) return -1;
  return finish(*child, std::chrono::seconds(20), loop, nullptr, events);
}

// Waits on the loop until `done` holds for what came, or the time is up.
inline std::vector<WindowEvent> collect(EventLoop& loop, std::chrono::milliseconds limit,
                                        const std::function<bool(const std::vector<WindowEvent>&)>& done) {
  std::vector<WindowEvent> got;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done(got) && std::chrono::steady_clock::now() < deadline) {
    std::vector<WindowEvent> some = loop.wait(deadline);
    got.insert(got.end(), some.begin(), some.end());
  }
  return got;
}

// A program given `bytes` on its standard input, which is then closed (a clipboard owner, say).
inline std::optional<Child> fed(const std::vector<std::string>& argv, std::span<const std::uint8_t> bytes) {
  auto child = spawn(argv, true, false);
  if (!child) return std::nullopt;
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t put = ::write(child->input, bytes.data() + done, bytes.size() - done);
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  ::close(std::exchange(child->input, -1));
  return child;
}

inline void stop(Child& child) {
  ::kill(child.pid, SIGKILL);
  ::waitpid(child.pid, nullptr, 0);
}

// The read, again while it fails (with the loop pumped between), until another program has taken the
// clipboard.
template <class Read>
auto eventually(EventLoop& loop, Read read) {
  auto got = read();
  for (int attempt = 0; attempt < 150 && !got; ++attempt) {
    (void)loop.wait(std::chrono::steady_clock::now() + std::chrono::milliseconds(30));
    got = read();
  }
  return got;
}

}  // namespace quillmere::window_testing
