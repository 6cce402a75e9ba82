// Printing through the tests' own print portal on a private session bus, and the viewer (the tests'
// stand-in opener) when the portal cannot print: what the portal receives, what standard error says,
// and that no PDF is left in the print folder once nothing needs it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "quillmere/desktop/print_portal.hpp"
#include "quillmere/desktop/tests/print_portal_standin.hpp"
#include "quillmere/desktop/tests/private_bus.hpp"
#include "quillmere/desktop/tests/standin.hpp"

namespace {
namespace print_portal_test {

using namespace quillmere;
using desktop_testing::PrintPortalStandIn;
using desktop_testing::PrivateBus;

const std::string kFallback = "The print portal failed, opening the PDF instead: ";

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

class PrintPortal : public desktop_testing::StandInTest {
 protected:
  void SetUp() override {
    StandInTest::SetUp();
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    saved.emplace_back("DBUS_SESSION_BUS_ADDRESS", bus ? std::optional<std::string>(bus) : std::nullopt);
  }
  void TearDown() override {
    remove_print_files_left();
    StandInTest::TearDown();
  }
  // A PDF claimed in the print folder, holding `text`.
  std::filesystem::path pdf(std::string_view stem, std::string_view text) {
    std::filesystem::create_directories(folder / "Printing");
    std::filesystem::path path = claim_print_file(folder / "Printing", stem);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // run_print_thread to its end; what it wrote on standard error.
  static std::string printed(const std::filesystem::path& path, const std::string& title, const EnvLookup& env) {
    ::testing::internal::CaptureStderr();
    run_print_thread(path, title, env);
    return ::testing::internal::GetCapturedStderr();
  }
};

TEST(PrintTokens, EveryRequestHasATokenAndPathOfItsOwn) {
  const std::string first = next_print_token();
  const std::string second = next_print_token();
  const std::string stem = "quillmere" + std::to_string(::getpid()) + "_";
  EXPECT_TRUE(first.starts_with(stem)) << first;
  EXPECT_TRUE(second.starts_with(stem)) << second;
  EXPECT_NE(first, second);
  // Only letters, digits and '_' may stand in an object path's element.
  for (char c : first) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '_') << first;
  EXPECT_EQ(portal_request_path(":1.42", "quillmere7_3"), "/org/freedesktop/portal/desktop/request/1_42/quillmere7_3");
  EXPECT_EQ(portal_request_path(":1.2.3", "t"), "/org/freedesktop/portal/desktop/request/1_2_3/t");
}

TEST_F(PrintPortal, APrintedOrCancelledPdfLeavesThePrintFolder) {
  struct Case {
    const char* name;
    PrintPortalStandIn::Answers answers;
    bool printed;
  };
  const Case cases[] = {
      {"printed", {0, true}, true},
      {"cancelled", {1, true}, false},
      {"closed otherwise", {2, false}, false},
  };
  on_path("xdg-open");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PrivateBus daemon;
    PrintPortalStandIn portal(daemon.address(), c.answers);
    const std::filesystem::path path = pdf(c.name, std::string("%PDF-1.7 ") + c.name);
    EXPECT_EQ(printed(path, "Trip plans", daemon.env()), "");
    const auto prepared = portal.prepared_when(1);
    ASSERT_EQ(prepared.size(), 1u);
    EXPECT_EQ(prepared[0].title, "Trip plans");
    EXPECT_FALSE(prepared[0].handle_token.empty());
    const auto received = portal.printed_when(c.printed ? 1 : 0);
    ASSERT_EQ(received.size(), c.printed ? 1u : 0u);
    if (c.printed) {
      EXPECT_EQ(received[0].title, "Trip plans");
      EXPECT_EQ(received[0].token, 100u);
      EXPECT_EQ(received[0].bytes, bytes_of(std::string("%PDF-1.7 ") + c.name));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(print_files_left().empty());
  }
  EXPECT_TRUE(calls().empty()) << "no viewer was opened";
}

TEST_F(PrintPortal, WhenThePortalCannotPrintTheViewerOpensThePdfUntilTheProgramEnds) {
  const PrivateBus daemon;
  struct Case {
    const char* name;
    std::optional<PrintPortalStandIn::Answers> portal;
    EnvLookup env;
    std::string failure;  // how the line on standard error goes on
  };
  const Case cases[] = {
      {"no token", PrintPortalStandIn::Answers{0, false}, daemon.env(), "The print dialog gave no token\n"},
      {"no portal", std::nullopt, daemon.env(), "The print dialog did not open: "},
      {"no bus", std::nullopt, desktop_testing::environment({{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}}),
       "No session bus at unix:path=/nonexistent/bus: "},
      {"no bus named", std::nullopt, desktop_testing::environment({}), "No session bus: "},
  };
  on_path("xdg-open");
  std::size_t opened = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<PrintPortalStandIn> portal;
    if (c.portal) portal.emplace(daemon.address(), *c.portal);
    const std::filesystem::path path = pdf(c.name, "%PDF-1.7");
    const std::string err = printed(path, "Trip plans", c.env);
    EXPECT_TRUE(err.starts_with(kFallback + c.failure)) << err;
    EXPECT_EQ(std::ranges::count(err, '\n'), 1) << err;
    if (portal) {
      EXPECT_TRUE(portal->printed_when(0).empty());
    }
    const auto viewer = calls_when(++opened);
    ASSERT_EQ(viewer.size(), opened);
    EXPECT_EQ(viewer.back(), std::vector<std::string>{path.string()});
    // The viewer reads the file by its name while the program runs.
    EXPECT_TRUE(std::filesystem::exists(path));
  }
  const std::vector<std::filesystem::path> left = print_files_left();
  EXPECT_EQ(left.size(), std::size(cases));
  remove_print_files_left();
  for (const std::filesystem::path& path : left) EXPECT_FALSE(std::filesystem::exists(path)) << path;
  EXPECT_TRUE(print_files_left().empty());
}

TEST_F(PrintPortal, APdfNoViewerCanOpenIsRemovedAtOnce) {
  std::filesystem::create_directories(folder / "empty");
  ::setenv("PATH", (folder / "empty").c_str(), 1);
  const std::filesystem::path path = pdf("Nothing opens it", "%PDF-1.7");
  const std::string err = printed(path, "Trip plans", desktop_testing::environment({}));
  EXPECT_TRUE(err.starts_with(kFallback)) << err;
  EXPECT_NE(err.find("\nCouldn't open " + path.string() + ": No program opens files on this desktop\n"),
            std::string::npos)
      << err;
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(print_files_left().empty());
}

// Two prints under way at once, answered newest first: each takes its own answer and prints its own file.
TEST_F(PrintPortal, TwoPrintsAtOnceEachTakeTheirOwnAnswer) {
  const PrivateBus daemon;
  PrintPortalStandIn portal(daemon.address(), {0, true, 2, 100});
  const std::filesystem::path first = pdf("Plans", "%PDF-1.7 plans");
  const std::filesystem::path second = pdf("Budget", "%PDF-1.7 budget");
  const EnvLookup env = daemon.env();
  std::thread one([&] { run_print_thread(first, "Plans", env); });
  std::thread two([&] { run_print_thread(second, "Budget", env); });
  one.join();
  two.join();
  const auto prepared = portal.prepared_when(2);
  ASSERT_EQ(prepared.size(), 2u);
  EXPECT_NE(prepared[0].handle_token, prepared[1].handle_token);
  const auto received = portal.printed_when(2);
  ASSERT_EQ(received.size(), 2u);
  for (const desktop_testing::PrintCall& call : received) {
    SCOPED_TRACE(call.title);
    const auto request = std::ranges::find(prepared, call.title, &desktop_testing::PrepareCall::title);
    ASSERT_NE(request, prepared.end());
    EXPECT_EQ(call.token, 100u + static_cast<std::uint32_t>(request - prepared.begin()));
    EXPECT_EQ(call.bytes, bytes_of(call.title == "Plans" ? "%PDF-1.7 plans" : "%PDF-1.7 budget"));
  }
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_FALSE(std::filesystem::exists(second));
}

TEST_F(PrintPortal, ANameInUseByAPrintUnderWayIsNotTakenAgain) {
  const std::filesystem::path printing = folder / "Printing";
  const std::filesystem::path first = claim_print_file(printing, "Trip plans");
  EXPECT_EQ(first, printing / "Trip plans.pdf");
  EXPECT_EQ(claim_print_file(printing, "Trip plans"), printing / "Trip plans (2).pdf");
  EXPECT_EQ(claim_print_file(printing, "Trip plans"), printing / "Trip plans (3).pdf");
  remove_print_file(first);
  EXPECT_EQ(claim_print_file(printing, "Trip plans"), first);
}

// The thread of its own finds the bus the environment names when it is started.
TEST_F(PrintPortal, TheStartedThreadPrintsOnTheProcesssBus) {
  const PrivateBus daemon;
  PrintPortalStandIn portal(daemon.address(), {});
  ::setenv("DBUS_SESSION_BUS_ADDRESS", daemon.address().c_str(), 1);
  const std::filesystem::path path = pdf("Started", "%PDF-1.7 started");
  ASSERT_TRUE(start_print_thread(path, "Started").has_value());
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  const auto received = portal.printed_when(1);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].bytes, bytes_of("%PDF-1.7 started"));
  for (int i = 0; i < 500 && std::filesystem::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(std::filesystem::exists(path));
}

// --- Left by an earlier run ---

namespace fs = std::filesystem;

// A file in `folder` holding its name, last changed `hours` ago.
void old_file(const fs::path& path, int hours) {
  std::ofstream(path, std::ios::binary) << path.filename().string();
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(hours));
}

TEST_F(PrintPortal, StalePdfsOfThePrivatePrintFolderAreRemovedAndNothingIsFollowed) {
  const fs::path printing = folder / "Printing";
  const fs::path outside = folder / "elsewhere";
  fs::create_directories(printing);
  fs::create_directories(outside);
  fs::permissions(printing, fs::perms::owner_all, fs::perm_options::replace);
  old_file(printing / "Old.pdf", 5);
  old_file(printing / "Also old.pdf", 2);
  old_file(printing / "Recent.pdf", 0);
  old_file(printing / "Notes.txt", 5);
  old_file(outside / "Kept.pdf", 5);
  fs::create_symlink(outside / "Kept.pdf", printing / "Link.pdf");
  fs::create_directory(printing / "Folder.pdf");
  old_file(printing / "Folder.pdf" / "Inside.pdf", 5);

  auto removed = remove_stale_print_files(printing, std::chrono::hours(1));
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_EQ(*removed, 2u);
  EXPECT_FALSE(fs::exists(printing / "Old.pdf"));
  EXPECT_FALSE(fs::exists(printing / "Also old.pdf"));
  for (const fs::path& kept : {printing / "Recent.pdf", printing / "Notes.txt", outside / "Kept.pdf",
                               printing / "Folder.pdf" / "Inside.pdf"})
    EXPECT_TRUE(fs::exists(kept)) << kept;
  EXPECT_TRUE(fs::is_symlink(printing / "Link.pdf"));
}

TEST_F(PrintPortal, AFolderThatIsNotPrivateOrIsALinkIsLeftAlone) {
  const fs::path open = folder / "Open";
  fs::create_directories(open);
  fs::permissions(open, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                  fs::perm_options::replace);
  old_file(open / "Old.pdf", 5);
  const fs::path link = folder / "Linked";
  const fs::path target = folder / "Target";
  fs::create_directories(target);
  fs::permissions(target, fs::perms::owner_all, fs::perm_options::replace);
  old_file(target / "Old.pdf", 5);
  fs::create_directory_symlink(target, link);
  struct Case {
    fs::path folder;
    std::string error;
  };
  const Case cases[] = {
      {open, "Couldn't remove old prints from " + open.string() + ": it is not private to this user"},
      {link, "Couldn't remove old prints from " + link.string() + ": it is not a folder"},
  };
  for (const Case& c : cases) {
    auto removed = remove_stale_print_files(c.folder, std::chrono::hours(1));
    ASSERT_FALSE(removed) << c.folder;
    EXPECT_EQ(removed.error(), c.error);
  }
  EXPECT_TRUE(fs::exists(open / "Old.pdf"));
  EXPECT_TRUE(fs::exists(target / "Old.pdf"));
  // A folder not made yet holds nothing to remove.
  EXPECT_EQ(remove_stale_print_files(folder / "Missing", std::chrono::hours(1)), 0u);
}

}  // namespace print_portal_test
}  // namespace
