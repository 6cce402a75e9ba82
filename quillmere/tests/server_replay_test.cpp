// The "Open Notebook from Server" dialog in the running program, driven by replay scripts on the tests'
// own X screen and read back through the accessibility dumps the scripts ask for. A loopback listener
// of the test's own stands in for the server: it takes connections, closes the ones that only check that
// the host is there and the first sign-in attempt, and holds every later attempt unanswered, so that the
// dialog can be seen while it waits.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "quillmere/tests/window_fixture.hpp"

namespace {
namespace server_replay_test {

using namespace quillmere::testing;

const std::string kFirstPage = "Page 1: launch report data";
// Ctrl+Shift+P, the command's name and Enter: the dialog opens on its address page.
const std::string kOpenFromServer =
    "modifiers control shift\nkey p\nmodifiers\nwait 200\ntype Open Notebook from Server\nwait 200\nkey Enter\n"
    "wait 500\n";

class StandInServer {
 public:
  StandInServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      ADD_FAILURE() << "no loopback listener";
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~StandInServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (const int held : held_) ::close(held);
    if (listener_ >= 0) ::close(listener_);
  }
  StandInServer(const StandInServer&) = delete;
  StandInServer& operator=(const StandInServer&) = delete;

  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  int attempts() const { return attempts_.load(); }

 private:
  void serve() {
    while (!stop_) {
      pollfd waiting{listener_, POLLIN, 0};
      if (::poll(&waiting, 1, 100) <= 0) continue;
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      // An SMB2 NEGOTIATE begins, after its four-byte length, with 0xFE 'S' 'M' 'B'; a check that the host
      // is there sends nothing and closes.
      unsigned char start[8] = {};
      std::size_t got = 0;
      pollfd reading{connection, POLLIN, 0};
      while (got < sizeof start && ::poll(&reading, 1, 2000) > 0) {
        const ssize_t n = ::read(connection, start + got, sizeof start - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      }
      if (got == sizeof start && start[4] == 0xFE && ++attempts_ > 1) {
        held_.push_back(connection);
        continue;
      }
      ::close(connection);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> attempts_{0};
  std::vector<int> held_;
  std::thread thread_;
};

// The dump's line for the node that begins with `start`; empty when there is none.
std::string line_of(const std::string& tree, const std::string& start) {
  std::size_t at = 0;
  while (at < tree.size()) {
    const std::size_t end = tree.find('\n', at);
    std::string line = tree.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const std::size_t indent = line.find_first_not_of(' ');
    if (indent != std::string::npos && line.compare(indent, start.size(), start) == 0) return line.substr(indent);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return {};
}

std::string backspaces(std::size_t count) {
  std::string keys;
  for (std::size_t i = 0; i < count; ++i) keys += "key Backspace\n";
  return keys;
}

class ServerReplay : public WindowProgram {};

// The sign-in as a user goes through it with the keyboard: an address whose port takes no connection is
// named, port and all, before any password is asked for; the right address leads to the sign-in, where
// Tab and Shift+Tab go from field to field and the password shows only bullets; a failed attempt keeps
// every field as typed, and its message gives way to "Connecting…" while the next attempt waits.
TEST_F(ServerReplay, TheSignInFormIsFilledWithTheKeyboard) {
  const StandInServer server;
  const std::string section = section_copy("sign-in.one");
  const std::string script = make_file(
      "sign-in.txt",
      "resize 800 600\nwait 1500\n" + kOpenFromServer +
          "type smb://127.0.0.1:1/notes\nkey Enter\nwait 1500\naccessibility " + path("closed.txt") + "\n" +
          // The address field's text, kept as typed, taken back and the right address typed.
          backspaces(std::string("smb://127.0.0.1:1/notes").size()) + "type smb://" + server.address() +
          "/notes\nkey Enter\nwait 1500\n" +
          "type ann\nkey Tab\ntype lantern-7\nkey Tab\ntype WORKGROUP\nmodifiers shift\nkey Tab\nmodifiers\n"
          "wait 200\naccessibility " + path("typed.txt") + "\n" +
          "key Enter\nwait 3000\naccessibility " + path("failed.txt") + "\n" +
          "key Enter\nwait 500\naccessibility " + path("again.txt") + "\nquit\n");
  const Outcome outcome = run({"--section", section, kFirstPage, "--cache", path("cache")},
                              on_screen({{"QUILLMERE_REPLAY", script}}), std::chrono::seconds(120));
  ASSERT_EQ(outcome.status, 0) << outcome.err;

  const std::string closed = slurp(path("closed.txt"));
  EXPECT_NE(closed.find("Can\u2019t reach \u201C127.0.0.1:1\u201D. Check the address and that the server is on this "
                        "network."),
            std::string::npos)
      << closed;
  EXPECT_EQ(line_of(closed, "entry Password"), "") << "no password asked for\n" << closed;
  EXPECT_TRUE(line_of(closed, "entry Server Address").starts_with("entry Server Address = smb://127.0.0.1:1/notes"))
      << closed;

  const std::string typed = slurp(path("typed.txt"));
  EXPECT_NE(typed.find("Enter your name and password for the server \u201C" + server.address() + "\u201D."),
            std::string::npos)
      << typed;
  EXPECT_EQ(line_of(typed, "entry Name"), "entry Name = ann") << typed;
  EXPECT_EQ(line_of(typed, "entry Domain"), "entry Domain = WORKGROUP") << typed;
  // Shift+Tab went back from the domain to the password, which shows a bullet a character.
  EXPECT_EQ(line_of(typed, "entry Password"), "entry Password = \u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022 [focused]")
      << typed;
  EXPECT_EQ(typed.find("lantern"), std::string::npos) << typed;

  // The first attempt failed: its message, the fields as typed.
  const std::string failed = slurp(path("failed.txt"));
  EXPECT_EQ(line_of(failed, "entry Name"), "entry Name = ann") << failed;
  EXPECT_TRUE(line_of(failed, "entry Password").starts_with("entry Password = \u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022"))
      << failed;
  // The failure's line names the server; the title names it too, so the title's line is passed over.
  std::string message;
  std::istringstream lines(failed);
  for (std::string line; std::getline(lines, line);)
    if (line.find("\u201C" + server.address() + "\u201D") != std::string::npos &&
        line.find("Enter your name and password") == std::string::npos)
      message = line;
  EXPECT_NE(message, "") << "the failure names the server\n" << failed;
  EXPECT_EQ(failed.find("Connecting\u2026"), std::string::npos) << failed;

  // The second, held by the server: the busy status, and the last message gone.
  const std::string again = slurp(path("again.txt"));
  EXPECT_NE(again.find("Connecting\u2026"), std::string::npos) << again;
  if (!message.empty()) {
    EXPECT_EQ(again.find(message), std::string::npos) << again;
  }
  EXPECT_EQ(server.attempts(), 2) << outcome.err;
}

// A server notebook among the recent notebooks of the welcome view is shown by its decoded name and,
// clicked, is connected to through the server dialog rather than refused as no folder or file. At
// 900 × 600, with one recent notebook and one saved server, the notebook's row lies at (450, 417).
TEST_F(ServerReplay, ARecentNotebookOnAServerOpensThere) {
  const StandInServer server;
  const std::string notebook = "smb://" + server.address() + "/notes/Team%20Notebook";
  fs::create_directories(path("config/quillmere"));
  make_file("config/quillmere/settings.json",
            "{\"servers\": [\"smb://files.example/share\"], \"recent\": [{\"notebook\": \"" + notebook +
                "\", \"section\": \"Plans.one\", \"page\": \"{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3},1\"}]}\n");
  const std::string script = make_file("recent.txt", "resize 900 600\nwait 1500\naccessibility " + path("welcome.txt") +
                                                         "\nmove 450 417\npress left\nrelease left\nwait 2000\n"
                                                         "accessibility " + path("opened.txt") + "\nquit\n");
  const Outcome outcome = run({}, on_screen({{"QUILLMERE_REPLAY", script},
                                             {"XDG_CONFIG_HOME", path("config")},
                                             {"XDG_CACHE_HOME", path("cache")},
                                             kDialogStandIn,
                                             {"QUILLMERE_STANDIN_LOG", path("standin.log")}}),
                              std::chrono::seconds(120));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string welcome = slurp(path("welcome.txt"));
  // The row's name decoded; its description the place as kept.
  EXPECT_EQ(line_of(welcome, "push button Team"), "push button Team Notebook -- " + notebook) << welcome;
  const std::string opened = slurp(path("opened.txt"));
  EXPECT_NE(opened.find("dialog Open Notebook from Server"), std::string::npos) << opened;
  EXPECT_NE(opened.find("\u201C" + server.address() + "\u201D"), std::string::npos) << opened;
  EXPECT_FALSE(fs::exists(path("standin.log"))) << "a message was shown: " << slurp(path("standin.log"));
  EXPECT_GE(server.attempts(), 1) << "the server was asked";
}

}  // namespace server_replay_test
}  // namespace
