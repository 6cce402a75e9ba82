// Server passwords: what the keyring's client is asked and handed (through a stand-in that records its
// arguments and standard input), how its answers and the sign-in prompt's are read, when the remember
// choice is offered, and a password stored, found and cleared in a real keyring daemon on a private
// session bus.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "quillmere/desktop/keyring.hpp"
#include "quillmere/desktop/native_dialogs.hpp"
#include "quillmere/desktop/tests/keyring_daemon.hpp"
#include "quillmere/desktop/tests/private_bus.hpp"
#include "quillmere/desktop/tests/standin.hpp"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using desktop_testing::StandInTest;
using desktop_testing::file_text;

// A stand-in keyring client in the fixture's folder: it records its arguments (in the dialog stand-in's
// log form) and its standard input, prints the bytes of "answer" and exits with `status`.
class Keyring : public StandInTest {
 protected:
  fs::path tool(const std::string& answer, int status = 0) {
    const fs::path script = folder / "secret-tool";
    std::ofstream(folder / "answer", std::ios::binary) << answer;
    std::ofstream(script) << "#!/bin/sh\n"
                          << "{ for a in \"$@\"; do printf '%s\\000' \"$a\"; done; printf '\\036\\000'; } >> '"
                          << (folder / "tool-log").string() << "'\n"
                          << "/bin/cat > '" << (folder / "input").string() << "'\n"
                          << "/bin/cat '" << (folder / "answer").string() << "'\n"
                          << "exit " << status << "\n";
    fs::permissions(script, fs::perms::owner_all);
    return script;
  }
  desktop_testing::StandInCalls tool_calls() const { return read_standin_log(folder / "tool-log"); }
  std::string tool_input() const { return file_text(folder / "input"); }
};

TEST_F(Keyring, ALookupAsksWithTheHostAndItsPortAndTheUserWhenThereIsOne) {
  struct Case {
    KeyringServer server;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {{"nas", "ann", ""}, {"lookup", "protocol", "smb", "server", "nas", "user", "ann"}},
      {{"nas:1445", "ann", "WORK"}, {"lookup", "protocol", "smb", "server", "nas:1445", "user", "ann"}},
      {{"nas:abc", "ann", ""}, {"lookup", "protocol", "smb", "server", "nas:abc", "user", "ann"}},
      {{"nas", std::nullopt, ""}, {"lookup", "protocol", "smb", "server", "nas"}},
      {{"nas", "", ""}, {"lookup", "protocol", "smb", "server", "nas"}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(folder / "tool-log");
    const fs::path secret_tool = tool("pw");
    auto found = keyring_lookup(c.server, KeyringAccess{secret_tool, false});
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(found->user, c.server.user.value_or(""));
    EXPECT_EQ(found->password, "pw");
    EXPECT_EQ(found->domain, c.server.domain);
    const auto calls = tool_calls();
    ASSERT_EQ(calls.size(), 1u) << c.server.server;
    EXPECT_EQ(calls[0], c.arguments) << c.server.server;
    EXPECT_EQ(tool_input(), "") << "nothing is handed to a lookup";
  }
}

TEST_F(Keyring, TheKeyringsAnswerLosesOnlyItsTrailingLineFeeds) {
  struct Case {
    std::string answer;
    int status;
    std::optional<std::string> password;  // none: nothing found, so the prompt is next
  };
  const Case cases[] = {
      {"pw", 0, "pw"},
      {"pw\n\n", 0, "pw"},
      {"  pw \t", 0, "  pw \t"},
      {"a\nb\n", 0, "a\nb"},
      {"\n", 0, ""},  // something was printed: an empty password is still an answer
      {"p\xFFw", 0, "p\xEF\xBF\xBDw"},
      {"", 0, std::nullopt},
      {"pw", 1, std::nullopt},
  };
  for (const Case& c : cases) {
    auto found = keyring_lookup({"nas", "ann", ""}, KeyringAccess{tool(c.answer, c.status), false});
    if (c.password) {
      ASSERT_TRUE(found) << c.answer;
      EXPECT_EQ(found->password, *c.password);
    } else {
      ASSERT_FALSE(found) << c.answer;
      EXPECT_EQ(found.error(), kSignInCanceled);
    }
  }
}

TEST_F(Keyring, NothingKeptAsksTheUserAndReadsTheAnswer) {
  struct Case {
    const char* program;  // the prompt program's name
    KeyringServer server;
    const char* answer;
    int status;
    std::vector<std::string> arguments;
    std::expected<Credentials, std::string> result;
  };
  const std::vector<std::string> zenity_nas_port{"--password", "--username", "--title=Sign in to nas:1445"};
  const std::vector<std::string> zenity_nas{"--password", "--username", "--title=Sign in to nas"};
  const std::vector<std::string> kdialog_nas{"--password", "Sign in to nas"};
  const Case cases[] = {
      {"zenity", {"nas:1445", "ann", "WORK"}, "bob|s3cret", 0, zenity_nas_port, Credentials{"bob", "s3cret", "WORK"}},
      {"zenity", {"nas", "ann", ""}, "|s3cret", 0, zenity_nas, Credentials{"ann", "s3cret", ""}},
      {"zenity", {"nas", "ann", ""}, "bob|", 0, zenity_nas, Credentials{"bob", "", ""}},
      {"zenity", {"nas", "ann", ""}, "  bob|a|b  ", 0, zenity_nas, Credentials{"bob", "a|b", ""}},
      {"zenity", {"nas", std::nullopt, ""}, "typed", 0, zenity_nas, Credentials{"", "typed", ""}},
      {"zenity", {"nas", "ann", ""}, "bob|pw", 1, zenity_nas, std::unexpected(std::string(kSignInCanceled))},
      {"kdialog", {"nas", "ann", ""}, "with|bar", 0, kdialog_nas, Credentials{"with", "bar", ""}},
      {"kdialog", {"nas", "ann", ""}, " plain ", 0, kdialog_nas, Credentials{"ann", "plain", ""}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(log);
    std::filesystem::remove(folder / "bin" / c.program);
    on_path(c.program);
    // Found on PATH, as on a desktop, and only there: not a real zenity beside it.
    ::setenv("PATH", (folder / "bin").c_str(), 1);
    ::unsetenv("QUILLMERE_DIALOG_PROGRAM");
    ::setenv("QUILLMERE_STANDIN_ANSWER", c.answer, 1);
    ::setenv("QUILLMERE_STANDIN_STATUS", std::to_string(c.status).c_str(), 1);
    auto found = keyring_lookup(c.server, KeyringAccess{tool(""), true});
    std::filesystem::remove(folder / "bin" / c.program);
    const auto prompts = calls();
    ASSERT_EQ(prompts.size(), 1u) << c.answer;
    EXPECT_EQ(prompts[0], c.arguments) << c.answer;
    ASSERT_EQ(found.has_value(), c.result.has_value()) << c.answer;
    if (found) {
      EXPECT_EQ(found->user, c.result->user) << c.answer;
      EXPECT_EQ(found->password, c.result->password) << c.answer;
      EXPECT_EQ(found->domain, c.result->domain) << c.answer;
    } else {
      EXPECT_EQ(found.error(), c.result.error());
    }
  }
}

TEST_F(Keyring, ZenityIsPreferredAndWithoutAnyPromptTheUserIsToldWhatToInstall) {
  on_path("kdialog");
  on_path("zenity");
  ::setenv("PATH", (folder / "bin").c_str(), 1);
  ::unsetenv("QUILLMERE_DIALOG_PROGRAM");
  ::setenv("QUILLMERE_STANDIN_ANSWER", "pw", 1);
  ASSERT_TRUE(keyring_lookup({"nas", "ann", ""}, KeyringAccess{tool(""), true}));
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0], (std::vector<std::string>{"--password", "--username", "--title=Sign in to nas"}));

  ::setenv("PATH", (folder / "nowhere").c_str(), 1);
  auto nobody = keyring_lookup({"nas", "ann", ""}, KeyringAccess{tool(""), true});
  ASSERT_FALSE(nobody);
  EXPECT_EQ(nobody.error(), "Install zenity or kdialog for Quillmere's dialogs.");
}

TEST_F(Keyring, AStoredPasswordGoesOnStandardInputAndNeverOnTheCommandLine) {
  struct Case {
    KeyringServer server;
    Credentials credentials;
    int status;
    std::vector<std::string> arguments;
    std::optional<std::string> failure;
  };
  const Case cases[] = {
      {{"nas:1445", "ann", "WORK"}, {"ann", "s3 cret|\n", "WORK"}, 0,
       {"store", "--label", "ann on nas:1445", "protocol", "smb", "server", "nas:1445", "user", "ann"}, std::nullopt},
      {{"nas", std::nullopt, ""}, {"", "pw", ""}, 0,
       {"store", "--label", " on nas", "protocol", "smb", "server", "nas", "user", ""}, std::nullopt},
      {{"nas", "ann", ""}, {"ann", "pw", ""}, 1,
       {"store", "--label", "ann on nas", "protocol", "smb", "server", "nas", "user", "ann"},
       "The Secret Service didn't keep the password"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(folder / "tool-log");
    auto kept = keyring_store(c.server, c.credentials, KeyringAccess{tool("", c.status), false});
    const auto calls = tool_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], c.arguments);
    EXPECT_EQ(tool_input(), c.credentials.password) << "the bytes as they are, no line feed added";
    if (c.failure) {
      ASSERT_FALSE(kept);
      EXPECT_EQ(kept.error(), *c.failure);
    } else {
      EXPECT_TRUE(kept) << kept.error();
    }
  }
  auto missing = keyring_store({"nas", "ann", ""}, {"ann", "pw", ""}, KeyringAccess{folder / "missing", false});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");
}

TEST_F(Keyring, AClientThatLeavesWithoutReadingIsAFailureNotTheProgramsEnd) {
  const fs::path script = folder / "secret-tool";
  std::ofstream(script) << "#!/bin/sh\nexec 0<&-\nexit 0\n";
  fs::permissions(script, fs::perms::owner_all);
  // More than a pipe holds, so the write meets the closed end.
  const std::string long_password(1 << 20, 'x');
  auto kept = keyring_store({"nas", "ann", ""}, {"ann", long_password, ""}, KeyringAccess{script, false});
  ASSERT_FALSE(kept);
  EXPECT_EQ(kept.error(), "Broken pipe");
}

TEST_F(Keyring, TheRememberChoiceIsOfferedOnlyWhenTheClientLiesOnThePath) {
  fs::create_directories(folder / "with");
  fs::create_directories(folder / "without");
  fs::create_directories(folder / "with" / "secret-tool-folder");
  std::ofstream(folder / "with" / "secret-tool") << "not even runnable";
  fs::create_directory(folder / "without" / "secret-tool");  // a folder of that name is no hit
  struct Case {
    std::optional<std::string> path;
    bool offered;
  };
  const Case cases[] = {
      {std::nullopt, false},
      {"", false},
      {(folder / "without").string(), false},
      {(folder / "without").string() + ":" + (folder / "with").string(), true},
      {(folder / "without").string() + "::", false},  // empty entries are the current folder
  };
  for (const Case& c : cases) {
    if (c.path) {
      ::setenv("PATH", c.path->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
    EXPECT_EQ(remember_password_option(), c.offered ? std::optional<std::string>("Remember this password") : std::nullopt)
        << c.path.value_or("(unset)");
  }
  // An empty entry finds a client in the current folder.
  const fs::path here = fs::current_path();
  fs::current_path(folder / "with");
  ::setenv("PATH", (folder / "without").string().append(":").c_str(), 1);
  const auto from_here = remember_password_option();
  fs::current_path(here);
  EXPECT_EQ(from_here, std::optional<std::string>("Remember this password"));
}

TEST_F(Keyring, APasswordIsStoredFoundAndClearedInTheDesktopsKeyring) {
  if (!desktop_testing::KeyringDaemon::available()) GTEST_SKIP() << "gnome-keyring-daemon, secret-tool or dbus-daemon is missing";
  const desktop_testing::PrivateBus bus;
  const desktop_testing::KeyringDaemon daemon(bus);
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::optional<std::string> saved_address = address ? std::optional<std::string>(address) : std::nullopt;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
  ::setenv("PATH", "/usr/bin:/bin", 1);

  const KeyringServer server{"nas:1445", "ann", "WORK"};
  const KeyringAccess no_prompt{std::nullopt, false};
  EXPECT_FALSE(keyring_lookup(server, no_prompt)) << "an empty keyring finds nothing";
  const std::string password = "s3cret with spaces|and a bar";
  const auto kept = keyring_store(server, {"ann", password, "WORK"});
  const auto found = keyring_lookup(server, no_prompt);
  // Another port of the same host is another server, with none kept; another user has none either.
  const auto other_port = keyring_lookup({"nas", "ann", ""}, no_prompt);
  const auto other_user = keyring_lookup({"nas:1445", "bob", ""}, no_prompt);
  const auto guest_kept = keyring_store({"nas", std::nullopt, ""}, {"", "guest pw", ""});
  const auto any_user = run_program({"/usr/bin/secret-tool", "search", "--all", "protocol", "smb", "server", "nas"});
  const auto port_items =
      run_program({"/usr/bin/secret-tool", "search", "--all", "protocol", "smb", "server", "nas:1445"});
  const auto cleared =
      run_program({"/usr/bin/secret-tool", "clear", "protocol", "smb", "server", "nas:1445", "user", "ann"});
  const auto after = keyring_lookup(server, no_prompt);

  if (saved_address) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", saved_address->c_str(), 1);
  } else {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  ASSERT_TRUE(kept) << kept.error();
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(found->password, password);
  EXPECT_EQ(found->user, "ann");
  EXPECT_EQ(found->domain, "WORK");
  EXPECT_FALSE(other_port);
  EXPECT_FALSE(other_user);
  EXPECT_TRUE(guest_kept) << guest_kept.error();
  ASSERT_TRUE(any_user);
  EXPECT_NE(any_user->output.find("label =  on nas\n"), std::string::npos) << any_user->output;
  EXPECT_EQ(any_user->output.find("label = ann on"), std::string::npos) << any_user->output;
  ASSERT_TRUE(port_items);
  EXPECT_NE(port_items->output.find("label = ann on nas:1445"), std::string::npos) << port_items->output;
  ASSERT_TRUE(cleared);
  EXPECT_EQ(cleared->status, 0);
  EXPECT_FALSE(after) << "cleared";
  // The keyring keeps its items encrypted: the password is in none of the daemon's files.
  for (const auto& entry : fs::recursive_directory_iterator(bus.folder())) {
    if (entry.is_regular_file()) {
      EXPECT_EQ(file_text(entry.path()).find(password), std::string::npos) << entry.path();
    }
  }
}

}  // namespace
}  // namespace quillmere
