// Strict folder listings (byte fixtures and the server), and change subscriptions.
#include "notebook/smb/listing.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "notebook/smb/files.hpp"
#include "notebook/smb/tests/fixture.hpp"

namespace notebook::smb {
namespace {
namespace listing_test {

using namespace std::chrono_literals;
using testing::ServerKind;

// One FileDirectoryInformation entry: name, size and the offset of the next one (0 for the last).
Bytes entry(std::u16string_view name, std::int64_t size, std::uint32_t next, std::size_t padding = 0) {
  Bytes e(64, 0);
  for (int i = 0; i < 8; ++i) e[40 + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(size) >> (8 * i));
  for (int i = 0; i < 8; ++i) e[24 + i] = static_cast<std::uint8_t>(0x0123456789ABCDEFull >> (8 * i));
  e[56] = 0x20;
  std::uint32_t length = static_cast<std::uint32_t>(name.size() * 2);
  for (int i = 0; i < 4; ++i) e[60 + i] = static_cast<std::uint8_t>(length >> (8 * i));
  for (int i = 0; i < 4; ++i) e[i] = static_cast<std::uint8_t>(next >> (8 * i));
  for (char16_t c : name) {
    e.push_back(static_cast<std::uint8_t>(c));
    e.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  e.resize(e.size() + padding, 0);
  return e;
}
Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(DirectoryEntries, StrictReading) {
  // Two entries: 64 + 6 bytes padded to 72, then the last with 7 bytes after its name.
  auto good = parse_directory_entries(join({entry(u"abc", 5, 72, 2), entry(u"d\u00e9", 0, 0, 7)}));
  ASSERT_TRUE(good) << to_string(good.error());
  ASSERT_EQ(good->size(), 2u);
  EXPECT_EQ((*good)[0], (ShareEntry{"abc", 5, 0x0123456789ABCDEFull, 0x20}));
  EXPECT_EQ((*good)[1].name, "d\xc3\xa9");

  struct Case {
    const char* what;
    Bytes buffer;
  };
  Bytes odd_length = entry(u"ab", 0, 0);
  odd_length[60] = 3;
  Bytes zero_length = entry(u"ab", 0, 0);
  zero_length[60] = 0;
  Bytes long_name = entry(u"ab", 0, 0);
  long_name[60] = 6;
  Bytes lone_surrogate = entry(u"a\xD800", 0, 0);
  const Case cases[] = {
      {"empty", Bytes{}},
      {"shorter than an entry", Bytes(63, 0)},
      {"next offset not a multiple of 8", join({entry(u"abc", 0, 74, 4), entry(u"d", 0, 0)})},
      {"next offset below the name's end", join({entry(u"abcdef", 0, 72, 0), entry(u"d", 0, 0)})},
      {"next offset leaves less than an entry", join({entry(u"abc", 0, 72, 2), Bytes(60, 0)})},
      {"eight bytes after the last entry", entry(u"abc", 0, 0, 8)},
      {"a backslash in a name", entry(u"a\\b", 0, 0)},
      {"a slash in a name", entry(u"a/b", 0, 0)},
      {"a zero character in a name", entry(std::u16string_view(u"a\0b", 3), 0, 0)},
      {"a negative size", entry(u"abc", -1, 0)},
      {"an odd name length", odd_length},
      {"an empty name", zero_length},
      {"a name past the buffer", long_name},
      {"an unpaired surrogate", lone_surrogate},
      {"more than 65536 bytes", entry(std::u16string(32768, u'x'), 0, 0)},
  };
  for (const auto& c : cases) {
    auto r = parse_directory_entries(c.buffer);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().kind, IoErrorKind::InvalidData) << c.what;
  }
}

TEST(ChangeNotifications, NamesOfTheChangedEntries) {
  Bytes one = {0, 0, 0, 0, 1, 0, 0, 0, 6, 0, 0, 0, 'a', 0, '\\', 0, 'b', 0};
  auto parsed = parse_change_notifications(one);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->paths, std::vector<std::string>{"a/b"});
  EXPECT_TRUE(parse_change_notifications({})->overflow);
  Bytes broken = one;
  broken[8] = 60;
  EXPECT_FALSE(parse_change_notifications(broken));
}

TEST(ChangeSubscriptions, RefusalsByStatus) {
  struct Case {
    std::uint32_t status;
    IoErrorKind kind;
  };
  const Case cases[] = {
      {status::InvalidDeviceRequest, IoErrorKind::Unsupported},
      {status::NotSupported, IoErrorKind::Unsupported},
      {status::NotImplemented, IoErrorKind::Unsupported},
      {status::ObjectNameNotFound, IoErrorKind::NotFound},
      {status::AccessDenied, IoErrorKind::Other},
      {status::NotifyCleanup, IoErrorKind::Other},
  };
  for (const auto& c : cases) {
    IoError refused = refused_subscription(c.status);
    EXPECT_EQ(refused.kind, c.kind) << hex_text(c.status, 8);
    ASSERT_NE(refused.status_failure(), nullptr) << hex_text(c.status, 8);
    EXPECT_EQ(*refused.status_failure(), (SmbStatusFailure{c.status, command::ChangeNotify}));
  }
}

// Counts the calls of a watch's `ended`.
struct EndCount {
  std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
  std::function<void(IoError)> callback() const {
    return [calls = calls](IoError) { ++*calls; };
  }
};

TEST(ChangeSubscriptions, AServerWithoutChangeNotificationRefusesTheStart) {
  REQUIRE_SERVER(ServerKind::Unwatched, s);
  auto c = connect_share(s->address(), "notes", testing::kSignIn, testing::kTestTimeout);
  ASSERT_TRUE(c) << to_string(c.error());
  EndCount ended;
  auto watch = smb_watch_directory(**c, "", true, notify_filter::Default, {}, ended.callback());
  ASSERT_FALSE(watch);
  EXPECT_EQ(watch.error().kind, IoErrorKind::Unsupported);
  ASSERT_NE(watch.error().status_failure(), nullptr);
  EXPECT_EQ(watch.error().status_failure()->status, status::NotImplemented);
  // The refusal leaves the connection working.
  EXPECT_TRUE(smb_list_directory(**c, "", 100));
  tear_down_connection(**c);
  EXPECT_EQ(*ended.calls, 0);
}

class Listing : public testing::ShareTest {};

TEST_P(Listing, SortedByTheBytesOfTheNamesWithinTheLimit) {
  EXPECT_EQ(smb_list_directory(conn(), folder_, 0)->size(), 0u);  // "." and ".." never count
  for (const char* name : {"b", "B", "a", "\xc3\xa9", "A.one", "_"}) write_local(name, "x");
  std::filesystem::create_directory(local("folder"));
  auto listed = smb_list_directory(conn(), folder_, 7);
  ASSERT_TRUE(listed) << to_string(listed.error());
  std::vector<std::string> names;
  for (const auto& e : *listed) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"A.one", "B", "_", "a", "b", "folder", "\xc3\xa9"}));
  EXPECT_EQ((*listed)[0].size, 1u);
  EXPECT_TRUE((*listed)[5].attributes & attribute::Directory);
  EXPECT_NE((*listed)[0].modified, 0u);
  EXPECT_EQ(smb_list_directory(conn(), folder_, 6).error().kind, IoErrorKind::FileTooLarge);

  EXPECT_EQ(smb_list_directory(conn(), path("absent"), 10).error().kind, IoErrorKind::NotFound);
  EXPECT_EQ(smb_list_directory(conn(), path("a"), 10).error().kind, IoErrorKind::NotADirectory);
  EXPECT_EQ(smb_list_directory(conn(), std::string("a\0", 2), 10).error().kind, IoErrorKind::InvalidInput);
  auto root = smb_list_directory(conn(), "", 100000);
  ASSERT_TRUE(root) << to_string(root.error());
  EXPECT_TRUE(std::any_of(root->begin(), root->end(), [&](const ShareEntry& e) { return e.name == folder_; }));
}

TEST_P(Listing, TenThousandNamesOverManyAnswers) {
  std::vector<std::string> expected;
  for (int i = 0; i < 10000; ++i) {
    std::string name = "n" + std::to_string(i * 7919 % 10007);
    std::ofstream(local(name)).put('x');
    expected.push_back(name);
  }
  std::sort(expected.begin(), expected.end());
  auto listed = smb_list_directory(conn(), folder_, 10000);
  ASSERT_TRUE(listed) << to_string(listed.error());
  std::vector<std::string> names;
  for (const auto& e : *listed) names.push_back(e.name);
  EXPECT_EQ(names, expected);
  EXPECT_EQ(smb_list_directory(conn(), folder_, 9999).error().kind, IoErrorKind::FileTooLarge);
}

TEST_P(Listing, WatchesReportChangesAndTheirEnd) {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<std::string> seen;
  std::optional<IoError> end;
  auto watch = smb_watch_directory(
      conn(), folder_, true, notify_filter::Default,
      [&](ShareChanges changes) {
        std::lock_guard lock(mutex);
        seen.insert(seen.end(), changes.paths.begin(), changes.paths.end());
        cv.notify_all();
      },
      [&](IoError error) {
        std::lock_guard lock(mutex);
        end = error;
        cv.notify_all();
      });
  ASSERT_TRUE(watch) << to_string(watch.error());
  // smbd hands its own changes to the subscription through its notify daemon, which under load has been
  // seen to drop one; a new file every few seconds, for 30 s at most, tells a lost message from a watch
  // that reports nothing.
  bool reported = false;
  for (int round = 0; round < 10 && !reported; ++round) {
    const std::string name = "fresh-" + std::to_string(round) + ".one";
    ASSERT_TRUE(smb_create_file(conn(), path(name), {}));
    std::unique_lock lock(mutex);
    reported = cv.wait_for(lock, 3s, [&] {
      return std::any_of(seen.begin(), seen.end(), [](const std::string& p) { return p.starts_with("fresh-"); });
    });
  }
  EXPECT_TRUE(reported);
  tear_down_connection(conn());
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(cv.wait_for(lock, 30s, [&] { return end.has_value(); }));
    EXPECT_EQ(end->kind, IoErrorKind::NotConnected);
  }
  EXPECT_EQ(smb_watch_directory(conn(), folder_, false, 1, {}, {}).error().kind, IoErrorKind::NotConnected);
}

TEST_P(Listing, WatchesOfFoldersThatCannotBeWatched) {
  write_local("file", "x");
  struct Case {
    std::string path;
    IoErrorKind kind;
  };
  const Case cases[] = {
      {path("absent"), IoErrorKind::NotFound},
      {path("absent/below"), IoErrorKind::NotFound},
      {path("file"), IoErrorKind::NotADirectory},
      {std::string("a\0", 2), IoErrorKind::InvalidInput},
  };
  EndCount ended;
  for (const auto& c : cases) {
    auto watch = smb_watch_directory(conn(), c.path, true, notify_filter::Default, {}, ended.callback());
    ASSERT_FALSE(watch) << c.path;
    EXPECT_EQ(watch.error().kind, c.kind) << c.path << ": " << to_string(watch.error());
  }
  EXPECT_TRUE(smb_list_directory(conn(), folder_, 10));
  tear_down_connection(conn());
  EXPECT_EQ(*ended.calls, 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, Listing, ::testing::Values(ServerKind::Signed, ServerKind::Encrypted),
                         testing::kind_name);

}  // namespace listing_test
}  // namespace
}  // namespace notebook::smb
