// The worker of a section on a share of the tests' own server: it publishes over its own connection,
// closes it while working offline, and a pass asked for then connects once more for that pass. Also the
// address a server record connects to.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "notebook/smb/tests/fixture.hpp"
#include "notebook/worker/register.hpp"
#include "notebook/worker/tests/test_share.hpp"
#include "notebook/worker/tests/worker_support.hpp"

namespace notebook {
namespace {

using namespace std::chrono_literals;

// Established TCP connections of this process to `port` on loopback (the client's side of each). Only
// sockets this process holds count: another test's connection whose client happened to draw `port` as
// its own port shows `port` as its server side's remote end.
int connections_to(int port) {
  std::set<std::string> own;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(entry.path(), error);
    if (!error && target.string().starts_with("socket:[")) own.insert(target.string());
  }
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  int count = 0;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    const auto colon = remote.find(':');
    if (colon == std::string::npos || state != "01" || !own.contains("socket:[" + inode + "]")) continue;
    if (std::stoi(remote.substr(colon + 1), nullptr, 16) == port) ++count;
  }
  return count;
}

class WorkerOnShare : public smb::testing::ShareTest, protected testing::SectionSide {
 protected:
  void SetUp() override {
    ShareTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    write_local("Section.one", testing::two_pages().image);
    testing::create_or_fail(cache_path_, testing::two_pages().image);
    auto opened = open_cache(cache_path_, std::nullopt);
    ASSERT_TRUE(opened) << to_string(opened.error());
    cache_ = std::move(*opened);
    target_ = ShareTarget{path("Section.one"), testing::test_server_share(server_->port)};
  }
  void TearDown() override {
    stop_all();
    ShareTest::TearDown();
  }
  std::vector<std::string> texts() {
    const std::string bytes = read_local("Section.one");
    auto model = testing::page_in(testing::Bytes(bytes.begin(), bytes.end()), 0);
    return model ? testing::paragraph_texts(*model) : std::vector<std::string>{};
  }
  int worker_connections() { return connections_to(server_->port) - 1; }  // the fixture holds one

  testing::TempFolder folder_;
  std::string cache_path_ = folder_.file("cache.sqlite");
  ShareTarget target_;
};

TEST_P(WorkerOnShare, PublishesOverItsOwnConnection) {
  auto handle = register_sync_worker(cache_, WorkerInterval{0, 100'000'000}, target_, hooks());
  ASSERT_TRUE(handle) << to_string(handle.error());
  worker_.emplace(std::move(*handle));
  const std::uint64_t edit = submit(0);
  EXPECT_EQ(events_until("published " + std::to_string(edit)).back(), "published " + std::to_string(edit));
  EXPECT_EQ(texts(), (std::vector<std::string>{"One body", "typed 0"}));
  // Eventually: a connection an earlier test of this process dropped may still be closing.
  EXPECT_TRUE(testing::eventually([&] { return worker_connections() == 1; }));
  EXPECT_TRUE(stop());
  EXPECT_TRUE(testing::eventually([&] { return worker_connections() == 0; }));
}

TEST_P(WorkerOnShare, WorkingOfflineClosesTheConnectionAndAPassNowConnectsOnce) {
  auto handle = registered_over(share_storage_source(target_, std::nullopt), WorkerInterval{0, 100'000'000});
  ASSERT_TRUE(handle) << to_string(handle.error());
  worker_.emplace(std::move(*handle));
  const std::uint64_t first = submit(0);
  EXPECT_EQ(events_until("published " + std::to_string(first)).back(), "published " + std::to_string(first));
  // Eventually: a connection an earlier test of this process dropped may still be closing.
  EXPECT_TRUE(testing::eventually([&] { return worker_connections() == 1; }));

  set_worker_offline(shared(), true);
  EXPECT_TRUE(testing::eventually([&] { return worker_connections() == 0; }));
  const std::uint64_t second = submit(1);
  ASSERT_TRUE(testing::eventually([&] {
    auto requests = shared().requests.lock();
    return requests->first.has_value();  // the owner's request has reached the worker
  }));
  ASSERT_TRUE(testing::turned(shared()));
  EXPECT_EQ(receipt(second), "queued " + std::to_string(second));
  EXPECT_EQ(probe_->made, 1);

  request_worker_pass(shared());
  EXPECT_EQ(events_until("published " + std::to_string(second)).back(), "published " + std::to_string(second));
  EXPECT_EQ(texts(), (std::vector<std::string>{"One body", "typed 0", "typed 1"}));
  // The pass's connection goes again once the worker waits offline.
  EXPECT_TRUE(testing::eventually([&] { return worker_connections() == 0 && !shared().wake_requested.load(); }));
  ASSERT_TRUE(testing::turned(shared()));
  EXPECT_EQ(probe_->made, 2);
  EXPECT_EQ(worker_connections(), 0);
  EXPECT_TRUE(stop());
}

// A server that cannot be reached is reported after each pass, and the worker goes on trying.
TEST_P(WorkerOnShare, AnUnreachableServerIsReportedAndTriedAgain) {
  auto server = std::make_shared<ServerShare>(*target_.server);
  server->port = 1;  // nothing listens there
  target_.server = server;
  auto handle = registered_over(share_storage_source(target_, std::nullopt), WorkerInterval{0, 50'000'000});
  ASSERT_TRUE(handle) << to_string(handle.error());
  worker_.emplace(std::move(*handle));
  const std::string first = next_event();
  EXPECT_TRUE(first.starts_with("storage ")) << first;
  EXPECT_EQ(next_event(), first);
  EXPECT_GE(probe_->attempts, 2);
  EXPECT_EQ(probe_->made, 0);
  ASSERT_TRUE(observation() && observation()->failure);
  EXPECT_TRUE(stop());
}

// A failure status of the share reaches the section in words: the event and the observation say what
// happened ("access denied on the share"), with the kind local storage would give, never the raw status
// and command.
TEST_P(WorkerOnShare, AFailureStatusIsToldInWords) {
  // The server's user may not read the file.
  std::filesystem::permissions(local("Section.one"), std::filesystem::perms::none);
  auto handle = registered_over(share_storage_source(target_, std::nullopt), testing::kHour);
  ASSERT_TRUE(handle) << to_string(handle.error());
  worker_.emplace(std::move(*handle));
  std::optional<SectionEvent> event;
  ASSERT_TRUE(testing::eventually([&] { return (event = events_->try_receive()).has_value(); }));
  const auto* failed = std::get_if<section_event::StorageFailed>(&*event);
  ASSERT_NE(failed, nullptr) << testing::event_text(*event);
  EXPECT_EQ(failed->error.kind, IoErrorKind::PermissionDenied);
  EXPECT_EQ(to_string(failed->error), "access denied on the share");
  ASSERT_TRUE(observation() && observation()->failure);
  EXPECT_EQ(to_string(*observation()->failure), "access denied on the share");
  EXPECT_TRUE(stop());
}

// While the worker publishes 1,000 one-Text edits given in 50 bursts, the server is stopped and started
// again on its port three times, and once the process serving the connections is killed instead: the
// worker reports the storage failures, connects again, and the file ends with every acknowledged edit
// once, each with its receipt.
TEST_P(WorkerOnShare, EveryAcknowledgedEditOutlastsTheServerGoingAway) {
  auto handle = register_sync_worker(cache_, WorkerInterval{0, 50'000'000}, target_, hooks());
  ASSERT_TRUE(handle) << to_string(handle.error());
  worker_.emplace(std::move(*handle));
  const auto& page = testing::two_pages().pages.at(0);
  const onestore::ExGuid text = *page.elements.at(0).at(0).text;
  std::vector<std::string> events;
  const auto drain = [&] {
    while (auto event = events_->try_receive()) events.push_back(testing::event_text(*event));
  };
  std::vector<std::uint64_t> acknowledged;
  for (int burst = 0; burst < 50; ++burst) {
    for (int i = 0; i < 20; ++i) {
      const std::string token = "e" + std::to_string(burst * 20 + i);
      auto id = submit_section_edit(
          cache_, "Ann",
          testing::edit_of({onestore::op::Page{page.space, onestore::page_op::Text{text, {0, 0}, token + ";"}}}));
      ASSERT_TRUE(id) << to_string(id.error());
      acknowledged.push_back(static_cast<std::uint64_t>(*id));
    }
    if (burst == 10 || burst == 20 || burst == 30) {
      ASSERT_TRUE(smb::testing::restart_server(GetParam()));
    }
    if (burst == 40) {
      EXPECT_GE(smb::testing::kill_serving_processes(GetParam()), 1);
    }
    std::this_thread::sleep_for(20ms);
    drain();
  }
  const auto all_published = [&] {
    drain();
    return receipt(acknowledged.back()) == "published " + std::to_string(acknowledged.back());
  };
  ASSERT_TRUE(testing::eventually(all_published, std::chrono::minutes(3)));
  EXPECT_TRUE(std::ranges::any_of(events, [](const std::string& e) { return e.starts_with("storage "); }));
  for (std::uint64_t edit : acknowledged) ASSERT_EQ(receipt(edit), "published " + std::to_string(edit));

  // The first paragraph: every token once, the newest first, then the paragraph's own text.
  const std::vector<std::string> paragraphs = texts();
  ASSERT_FALSE(paragraphs.empty());
  std::vector<std::string> tokens;
  std::istringstream split(paragraphs.front());
  for (std::string token; std::getline(split, token, ';');) tokens.push_back(token);
  ASSERT_EQ(tokens.size(), acknowledged.size() + 1);
  for (std::size_t i = 0; i < acknowledged.size(); ++i) {
    ASSERT_EQ(tokens[i], "e" + std::to_string(acknowledged.size() - 1 - i));
  }
  EXPECT_EQ(tokens.back(), "One body");
  EXPECT_TRUE(stop());
}

INSTANTIATE_TEST_SUITE_P(Servers, WorkerOnShare,
                         ::testing::Values(smb::testing::ServerKind::Signed, smb::testing::ServerKind::Encrypted),
                         smb::testing::kind_name);

TEST(ServerAddress, TheNameWithLocalAndPort445UnlessGiven) {
  struct Case {
    std::string name;
    std::optional<std::string> address;
    std::optional<std::uint16_t> port;
    std::string expected;  // "" when refused
  };
  const std::vector<Case> cases = {
      {"files", std::nullopt, std::nullopt, "files.local:445"},
      {"files", "192.168.1.20", std::nullopt, "192.168.1.20:445"},
      {"files", "nas.example.org", 1445, "nas.example.org:1445"},
      {"", std::nullopt, std::nullopt, ""},
      {"files", "", std::nullopt, ""},
      {"files", "evil:99", std::nullopt, ""},
      {"a/b", std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    ServerShare server;
    server.name = c.name;
    server.address = c.address;
    server.port = c.port;
    auto address = server_address(server);
    if (c.expected.empty()) {
      ASSERT_FALSE(address) << c.name;
      EXPECT_EQ(address.error().kind, IoErrorKind::InvalidInput);
    } else {
      ASSERT_TRUE(address) << c.name;
      EXPECT_EQ(*address, c.expected);
    }
  }
}

}  // namespace
}  // namespace notebook
