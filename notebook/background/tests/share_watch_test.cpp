// Starting the share watch against the test servers for an engine that is already gone: what each start
// answers, and that a running watch's deliveries and its end reach a gone engine harmlessly.
#include "notebook/background/share_watch.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "notebook/smb/files.hpp"
#include "notebook/smb/tests/fixture.hpp"

namespace notebook {
namespace {
namespace share_watch_test {

using smb::testing::ServerKind;

TEST(ShareWatcher, StartsByServerAndFolder) {
  struct Case {
    const char* what;
    ServerKind server;
    std::string folder;
    std::optional<IoErrorKind> failure;  // none: the watch starts
  };
  const Case cases[] = {
      {"an existing folder", ServerKind::Signed, "watched/notebook", std::nullopt},
      {"the share root", ServerKind::Signed, "", std::nullopt},
      {"a missing folder", ServerKind::Signed, "watched/absent", IoErrorKind::NotFound},
      {"a server without change notification", ServerKind::Unwatched, "watched/notebook", IoErrorKind::Unsupported},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    REQUIRE_SERVER(c.server, s);
    std::filesystem::create_directories(s->share_path() + "/watched/notebook");
    std::filesystem::permissions(s->share_path() + "/watched/notebook", std::filesystem::perms::all);
    auto connection = smb::connect_share(s->address(), "notes", smb::testing::kSignIn, smb::testing::kTestTimeout);
    ASSERT_TRUE(connection) << to_string(connection.error());
    auto watch = start_share_watcher(**connection, c.folder, std::weak_ptr<BackgroundShared>(), 7);
    if (c.failure) {
      ASSERT_FALSE(watch);
      EXPECT_EQ(watch.error().kind, *c.failure) << to_string(watch.error());
      continue;
    }
    ASSERT_TRUE(watch) << to_string(watch.error());
    // A change and then the connection's end are delivered to nobody.
    const std::string file = c.folder.empty() ? "fresh.one" : c.folder + "/fresh.one";
    ASSERT_TRUE(smb::smb_create_file(**connection, file, {}));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    smb::tear_down_connection(**connection);
    watch->reset();
    std::filesystem::remove(s->share_path() + "/" + file);
  }
}

}  // namespace share_watch_test
}  // namespace

}  // namespace notebook
