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
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "notebook/smb/tests/test_server.hpp"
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
  EXPECT_EQ(line_of(closed, "password text Password"), "") << "no password asked for\n" << closed;
  EXPECT_TRUE(line_of(closed, "entry Server Address").starts_with("entry Server Address = smb://127.0.0.1:1/notes"))
      << closed;

  const std::string typed = slurp(path("typed.txt"));
  EXPECT_NE(typed.find("Enter your name and password for the server \u201C" + server.address() + "\u201D."),
            std::string::npos)
      << typed;
  EXPECT_EQ(line_of(typed, "entry Name"), "entry Name = ann") << typed;
  EXPECT_EQ(line_of(typed, "entry Domain"), "entry Domain = WORKGROUP") << typed;
  // Shift+Tab went back from the domain to the password, which shows a bullet a character.
  EXPECT_EQ(line_of(typed, "password text Password"), "password text Password = \u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022 [focused]")
      << typed;
  EXPECT_EQ(typed.find("lantern"), std::string::npos) << typed;

  // The first attempt failed: its message, the fields as typed.
  const std::string failed = slurp(path("failed.txt"));
  EXPECT_EQ(line_of(failed, "entry Name"), "entry Name = ann") << failed;
  EXPECT_TRUE(line_of(failed, "password text Password").starts_with("password text Password = \u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022"))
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

// A server notebook opened directly, from its recent entry, whose port takes no connection: the
// dialog names the host and port, and the keyring is asked nothing; with a host that answers, the
// keyring's password is looked up for the entry's user and the sign-in goes to the server. At 900 × 600,
// with one recent notebook and one saved server, the notebook's row lies at (450, 417).
TEST_F(ServerReplay, ANotebookOpenedDirectlyIsReachedBeforeTheKeyringIsAsked) {
  const StandInServer server;
  fs::create_directories(path("bin"));
  // The keyring's client, as the desktop has it: it notes each question and knows a password.
  make_file("bin/secret-tool", "#!/bin/sh\necho \"$@\" >> " + path("keyring.log") + "\nprintf lantern-7\n");
  fs::permissions(path("bin/secret-tool"), fs::perms::owner_all);
  const char* search = std::getenv("PATH");
  struct Case {
    const char* name;
    std::string host;
    std::string says;  // in the dialog
    bool keyring_asked;
    int attempts;  // sign-ins the server saw
  };
  const Case cases[] = {
      {"unreachable", "127.0.0.1:1",
       "Can\u2019t reach \u201C127.0.0.1:1\u201D. Check the address and that the server is on this network.", false, 0},
      {"reachable", server.address(), "\u201C" + server.address() + "\u201D", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove(path("keyring.log"), ignored);
    fs::remove_all(path("config"), ignored);
    fs::create_directories(path("config/quillmere"));
    make_file("config/quillmere/settings.json", "{\"servers\": [\"smb://files.example/share\"], \"recent\": [{\"notebook\": "
                                                "\"smb://ann@" + c.host + "/notes/Team%20Notebook\", \"section\": \"Plans.one\", \"page\": "
                                                "\"{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3},1\"}]}\n");
    const int attempts_before = server.attempts();
    const std::string tree = path(std::string(c.name) + ".txt");
    const std::string script = make_file(std::string(c.name) + "-steps.txt",
                                         "resize 900 600\nwait 1500\nmove 450 417\npress left\nrelease left\nwait 2500\n"
                                         "accessibility " + tree + "\nquit\n");
    const Outcome outcome =
        run({}, on_screen({{"QUILLMERE_REPLAY", script},
                           {"XDG_CONFIG_HOME", path("config")},
                           {"XDG_CACHE_HOME", path("cache")},
                           {"PATH", path("bin") + ":" + (search ? search : "/usr/bin:/bin")}}),
            std::chrono::seconds(120));
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string shown = slurp(tree);
    EXPECT_NE(shown.find("dialog Open Notebook from Server"), std::string::npos) << shown;
    EXPECT_NE(shown.find(c.says), std::string::npos) << shown;
    EXPECT_EQ(fs::exists(path("keyring.log")), c.keyring_asked) << slurp(path("keyring.log"));
    if (c.keyring_asked) {
      EXPECT_NE(slurp(path("keyring.log")).find("lookup protocol smb server " + server.address() + " user ann"),
                std::string::npos)
          << slurp(path("keyring.log"));
    }
    EXPECT_EQ(server.attempts() - attempts_before, c.attempts);
  }
}

// A server's place named on the command line, a notebook or a section file in it, opens the server
// dialog as "Open Notebook from Server…" does: a host that takes no connection named, port and all; one
// that answers asked for the sign-in; an address that cannot be read shown with what an address looks
// like. Nothing is said in a message box, and the program starts and ends as usual.
TEST_F(ServerReplay, AServerPlaceOnTheCommandLineOpensTheSignIn) {
  const StandInServer server;
  struct Case {
    const char* name;
    std::string place;
    std::string says;  // in the dialog
  };
  const Case cases[] = {
      {"unreachable", "smb://127.0.0.1:1/notes/Team",
       "Can\u2019t reach \u201C127.0.0.1:1\u201D. Check the address and that the server is on this network."},
      {"notebook", "smb://ann@" + server.address() + "/notes/Team%20Notebook",
       "Enter your name and password for the server \u201C" + server.address() + "\u201D."},
      {"section", "smb://ann@" + server.address() + "/notes/Team%20Notebook/Plans.one",
       "Enter your name and password for the server \u201C" + server.address() + "\u201D."},
      {"unreadable", "smb://", "Enter an address like smb://server/share/folder."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove(path("standin.log"), ignored);
    const std::string tree = path(std::string(c.name) + ".txt");
    const std::string script =
        make_file(std::string(c.name) + "-steps.txt", "resize 900 600\nwait 3000\naccessibility " + tree + "\nquit\n");
    const Outcome outcome = run({c.place, "--cache", path("cache")},
                                on_screen({{"QUILLMERE_REPLAY", script},
                                           {"XDG_CONFIG_HOME", path("config")},
                                           kDialogStandIn,
                                           {"QUILLMERE_STANDIN_LOG", path("standin.log")}}),
                                std::chrono::seconds(120));
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string shown = slurp(tree);
    EXPECT_NE(shown.find("dialog Open Notebook from Server"), std::string::npos) << shown;
    EXPECT_NE(shown.find(c.says), std::string::npos) << shown;
    EXPECT_FALSE(fs::exists(path("standin.log"))) << "a message was shown: " << slurp(path("standin.log"));
  }
}

// --- A notebook on the tests' own server ---

namespace server_testing = notebook::smb::testing;

// The paragraphs of the section file's pages that hold `word`, read back with the store library; none
// while the file cannot be read (a write half done, the folder not there).
std::vector<std::string> paragraphs_holding(const std::string& file, const std::string& word) {
  std::vector<std::string> found;
  std::error_code missing;
  if (!fs::exists(file, missing)) return found;
  auto section = read_stored_section(file);
  if (!section) return found;
  for (const onestore::PageListEntry& entry : section->pages) {
    auto page = onestore::open_page_model(section->section, entry.page);
    if (!page) continue;
    for (const onestore::PageObject& object : page->objects)
      if (const auto* outline = std::get_if<onestore::Outline>(&object))
        for (const onestore::PageParagraph& paragraph : outline->paragraphs)
          if (const auto* text = std::get_if<onestore::TextObject>(&paragraph.content))
            if (text->text.text.find(word) != std::string::npos) found.push_back(text->text.text);
  }
  return found;
}

// The notebook "Office" in the folder "Team" of the test server's share "notes", reopened at each start
// from the settings, its password kept by the desktop's keyring (a stand-in of its client that knows the
// test user's). The server is started again after a test that stopped it, whatever the test did.
class SharedNotebookReplay : public WindowProgram {
 protected:
  void SetUp() override {
    WindowProgram::SetUp();
    if (auto why = server_testing::servers_unavailable()) GTEST_SKIP() << *why;
    server_ = server_testing::server(server_testing::ServerKind::Signed);
    if (!server_) GTEST_SKIP() << "smbd did not start";
    team_ = fs::path(server_->share_path()) / "Team";
    fs::remove_all(team_);
    fs::create_directories(team_);
    two_section_notebook((team_ / "Office").string(), path("listing"), "Archive", "Old notes");
    // The server's user writes there as the test does.
    fs::permissions(team_, fs::perms::all);
    for (const auto& entry : fs::recursive_directory_iterator(team_)) fs::permissions(entry.path(), fs::perms::all);
    fs::create_directories(path("bin"));
    make_file("bin/secret-tool", std::string("#!/bin/sh\nprintf '%s' '") + server_testing::kPassword + "'\n");
    fs::permissions(path("bin/secret-tool"), fs::perms::owner_all);
    location_ = "smb://" + std::string(server_testing::kUser) + "@" + server_->address() + "/notes/Team/Office";
    fs::create_directories(path("config/quillmere"));
    make_file("config/quillmere/settings.json", "{\"notebooks\": [\"" + location_ + "\"]}\n");
  }
  void TearDown() override {
    if (stopped_) (void)server_testing::start_server_again(server_testing::ServerKind::Signed);
    std::error_code ignored;
    if (!team_.empty()) fs::remove_all(team_, ignored);
    WindowProgram::TearDown();
  }

  std::map<std::string, std::optional<std::string>> environment(const std::string& name, const std::string& script) {
    const char* search = std::getenv("PATH");
    return on_screen({{"QUILLMERE_REPLAY", make_file(name, script)},
                      {"XDG_CONFIG_HOME", path("config")},
                      {"XDG_CACHE_HOME", path("cache")},
                      {"PATH", path("bin") + ":" + (search ? search : "/usr/bin:/bin")}});
  }
  // Waits up to `limit` for `done`, giving up early when the program has ended.
  template <typename Done>
  bool while_running(Running& running, std::chrono::seconds limit, Done done) {
    const auto began = std::chrono::steady_clock::now();
    while (!done()) {
      int status = 0;
      if (running.pid > 0 && ::waitpid(running.pid, &status, WNOHANG) == running.pid) {
        running.pid = -1;
        return done();
      }
      if (std::chrono::steady_clock::now() - began > limit) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
  }

  std::string office_file(const std::string& section) const { return (team_ / "Office" / section).string(); }

  const server_testing::TestServer* server_ = nullptr;
  fs::path team_;
  std::string location_;
  bool stopped_ = false;
};

// A start with the server stopped shows the notebook as this computer kept it, "Offline"; a paragraph
// typed there waits, and once the server answers again it reaches the share's file while the program
// still runs, without the section or the program being opened again.
TEST_F(SharedNotebookReplay, AnEditTypedOfflineReachesTheShareWhenTheServerIsBack) {
  // Opened once with the server there, so that this computer keeps the notebook and its section.
  const Outcome kept = run({}, environment("kept.txt", "resize 1180 760\nwait 4000\naccessibility " + path("kept-tree.txt") + "\nquit\n"),
                           std::chrono::seconds(120));
  ASSERT_EQ(kept.status, 0) << kept.err;
  ASSERT_NE(slurp(path("kept-tree.txt")).find("Spring garden"), std::string::npos) << slurp(path("kept-tree.txt"));

  stopped_ = server_testing::stop_server(server_testing::ServerKind::Signed);
  ASSERT_TRUE(stopped_);
  const std::string word = "lanternfish";
  const std::string typed_mark = path("typed-tree.txt");
  Running offline = start(
      {}, environment("offline.txt", "resize 1180 760\nwait 3000\naccessibility " + path("offline-tree.txt") +
                                         "\nmove 500 400\npress\nrelease\nwait 300\ntype " + word +
                                         "\nwait 1500\naccessibility " + typed_mark + "\nwait 45000\nquit\n"));
  ASSERT_TRUE(while_running(offline, std::chrono::seconds(120), [&] { return fs::exists(typed_mark); }))
      << slurp(offline.err_path);
  const std::string offline_tree = slurp(path("offline-tree.txt"));
  EXPECT_NE(offline_tree.find("Spring garden"), std::string::npos) << offline_tree;
  EXPECT_NE(offline_tree.find("Offline"), std::string::npos) << offline_tree;
  EXPECT_NE(slurp(typed_mark).find(word), std::string::npos) << slurp(typed_mark);
  EXPECT_EQ(paragraphs_holding(office_file("Plans.one"), word), std::vector<std::string>{});

  ASSERT_TRUE(server_testing::start_server_again(server_testing::ServerKind::Signed));
  stopped_ = false;
  const auto back = std::chrono::steady_clock::now();
  EXPECT_TRUE(while_running(offline, std::chrono::seconds(40),
                            [&] { return !paragraphs_holding(office_file("Plans.one"), word).empty(); }))
      << "the typed word never reached the share while the program ran\n" << slurp(offline.err_path);
  std::cout << "[ figures  ] the typed word reached the share "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - back).count()
            << " ms after the server was back\n";
  EXPECT_NE(offline.pid, -1) << "the program ended first";
  const Outcome ended = finish(offline, std::chrono::seconds(180));
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_EQ(paragraphs_holding(office_file("Plans.one"), word), std::vector<std::string>{word});
}

// A section file of a server notebook named on the command line: the keyring's password signs in, and
// the notebook opens at that section, not at its first.
TEST_F(SharedNotebookReplay, ASectionNamedOnTheCommandLineOpensInItsNotebook) {
  make_file("config/quillmere/settings.json", "{}\n");
  const Outcome outcome =
      run({location_ + "/Archive.one"},
          environment("section.txt", "resize 1180 760\nwait 6000\naccessibility " + path("section-tree.txt") + "\nquit\n"),
          std::chrono::seconds(120));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string tree = slurp(path("section-tree.txt"));
  EXPECT_NE(tree.find("Old notes"), std::string::npos) << tree;
  EXPECT_EQ(tree.find("Spring garden"), std::string::npos) << "the first section's page\n" << tree;
  EXPECT_EQ(tree.find("dialog Open Notebook from Server"), std::string::npos) << tree;
}

// A teammate adds a page to two other sections of the notebook while the window is open: to the one
// beside the shown section, which the window keeps open ready for a switch (its worker hears of the
// change), and to one further on (the notebook's engine does). A search then finds both pages' words
// without either section being opened. The search before the change shows the index had read both.
TEST_F(SharedNotebookReplay, ASearchFindsWhatATeammateWroteIntoOtherSections) {
  const fs::path office = team_ / "Office";
  fs::remove_all(office);
  const char* const names[] = {"Plans", "Archive", "Ledger"};
  sections_notebook(office.string(), path("listing-three"), names, "Spring garden");
  const char* const archive_notes[] = {"Old notes"};
  const char* const ledger_notes[] = {"Ledger notes"};
  add_section_pages(office_file("Archive.one"), archive_notes, 30);
  add_section_pages(office_file("Ledger.one"), ledger_notes, 31);
  for (const auto& entry : fs::recursive_directory_iterator(office)) fs::permissions(entry.path(), fs::perms::all);

  const std::string before = path("before-tree.txt"), after = path("after-tree.txt");
  Running running = start(
      {}, environment("teammate.txt", "resize 1180 760\nwait 4000\nmodifiers control\nkey e\nmodifiers\nwait 400\n"
                                      "type notes\nwait 2000\naccessibility " + before +
                                          "\nkey Escape\nwait 12000\nmodifiers control\nkey e\nmodifiers\nwait 400\n"
                                          "type heron\nwait 3000\naccessibility " + after + "\nquit\n"));
  ASSERT_TRUE(while_running(running, std::chrono::seconds(120), [&] { return fs::exists(before); }))
      << slurp(running.err_path);
  const std::string searched = slurp(before);
  ASSERT_NE(searched.find("list item Old notes"), std::string::npos) << searched;
  ASSERT_NE(searched.find("list item Ledger notes"), std::string::npos) << searched;

  // The teammate's program writes each section beside and puts it in place whole.
  const struct {
    const char* section;
    const char* title;
    std::uint8_t serial;
  } changes[] = {{"Archive.one", "Heron count", 40}, {"Ledger.one", "Heron tally", 41}};
  for (const auto& change : changes) {
    const std::string file = office_file(change.section), beside = file + ".new";
    fs::copy_file(file, beside, fs::copy_options::overwrite_existing);
    const char* const added[] = {change.title};
    add_section_pages(beside, added, change.serial);
    fs::permissions(beside, fs::perms::all);
    fs::rename(beside, file);
  }

  const Outcome ended = finish(running, std::chrono::seconds(180));
  ASSERT_EQ(ended.status, 0) << ended.err;
  const std::string found = slurp(after);
  for (const auto& change : changes)
    EXPECT_NE(found.find(std::string("list item ") + change.title), std::string::npos) << change.section << "\n"
                                                                                        << found;
}

}  // namespace server_replay_test
}  // namespace
