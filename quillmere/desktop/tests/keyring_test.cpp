// Server passwords: the keyring's client asked with the server's attributes, and the password dialog
// when it holds none.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "quillmere/desktop/keyring.hpp"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

// A stand-in keyring client that records its arguments, one a line, and prints `secret`; with an
// empty secret it finds nothing (exit status 1, as the real one does).
class StandInKeyring {
 public:
  explicit StandInKeyring(const std::string& secret) {
    folder_ = fs::temp_directory_path() / ("quillmere-keyring-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
    std::ofstream script(tool());
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << log().string() << "'\n";
    if (secret.empty()) {
      script << "exit 1\n";
    } else {
      script << "printf '%s' '" << secret << "'\n";
    }
    script.close();
    fs::permissions(tool(), fs::perms::owner_all);
  }
  ~StandInKeyring() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  fs::path tool() const { return folder_ / "secret-tool"; }
  fs::path log() const { return folder_ / "log"; }
  std::string arguments() const {
    std::ifstream in(log());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  fs::path folder_;
};

TEST(Keyring, AStoredSecretIsLookedUpByTheServersAttributes) {
  struct Case {
    const char* domain;
    const char* arguments;
  };
  const Case cases[] = {
      {"", "lookup\nprotocol\nsmb\nserver\nfiles:445\nuser\nann\n"},
      {"WORK", "lookup\nprotocol\nsmb\nserver\nfiles:445\nuser\nann\ndomain\nWORK\n"},
  };
  for (const Case& c : cases) {
    StandInKeyring keyring("s3cret; $(not run)");
    auto found = keyring_lookup("files:445", "ann", c.domain, KeyringAccess{keyring.tool(), false});
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(found->user, "ann");
    EXPECT_EQ(found->password, "s3cret; $(not run)");
    EXPECT_EQ(found->domain, c.domain);
    EXPECT_EQ(keyring.arguments(), c.arguments);
  }
}

TEST(Keyring, NothingStoredAndNoPromptIsACanceledSignIn) {
  StandInKeyring keyring("");
  auto found = keyring_lookup("files", "ann", "", KeyringAccess{keyring.tool(), false});
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error(), "Signing in was canceled");
}

TEST(Keyring, NothingStoredAsksTheUser) {
  StandInKeyring keyring("");
  const std::string standin = std::string(QUILLMERE_TESTDATA) + "/desktop/dialog-standin";
  ::setenv("QUILLMERE_DIALOG_PROGRAM", standin.c_str(), 1);
  ::setenv("QUILLMERE_STANDIN_ANSWER", "typed pw", 1);
  auto typed = keyring_lookup("files", "ann", "", KeyringAccess{keyring.tool(), true});
  ::setenv("QUILLMERE_STANDIN_STATUS", "1", 1);  // the dialog cancelled
  auto canceled = keyring_lookup("files", "ann", "", KeyringAccess{keyring.tool(), true});
  ::unsetenv("QUILLMERE_DIALOG_PROGRAM");
  ::unsetenv("QUILLMERE_STANDIN_ANSWER");
  ::unsetenv("QUILLMERE_STANDIN_STATUS");
  ASSERT_TRUE(typed) << typed.error();
  EXPECT_EQ(typed->password, "typed pw");
  ASSERT_FALSE(canceled);
  EXPECT_EQ(canceled.error(), "Signing in was canceled");
}

}  // namespace
}  // namespace quillmere
