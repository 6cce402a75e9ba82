// Share enumeration: the RPC stub against byte fixtures, and the list of the tests' own servers.
#include "notebook/smb/shares.hpp"

#include <gtest/gtest.h>

#include "notebook/smb/tests/fixture.hpp"

namespace notebook::smb {
namespace {
namespace shares_test {

using namespace std::chrono_literals;
using testing::ServerKind;

// A level-1 share list answer as the server's stub would carry it.
Bytes share_list(const std::vector<ShareInfo>& shares) {
  Bytes s;
  auto text = [&](const std::string& t) {
    auto units = *utf16le(t);
    std::uint32_t n = static_cast<std::uint32_t>(units.size() / 2 + 1);
    put32(s, n);
    put32(s, 0);
    put32(s, n);
    s.insert(s.end(), units.begin(), units.end());
    put16(s, 0);
    while (s.size() % 4) s.push_back(0);
  };
  put32(s, 1);
  put32(s, 1);
  put32(s, 0x20000);
  put32(s, static_cast<std::uint32_t>(shares.size()));
  put32(s, 0x20004);
  put32(s, static_cast<std::uint32_t>(shares.size()));
  for (std::size_t i = 0; i < shares.size(); ++i) {
    put32(s, 0x20008 + static_cast<std::uint32_t>(i) * 8);
    put32(s, shares[i].type);
    put32(s, 0x2000C + static_cast<std::uint32_t>(i) * 8);
  }
  for (const auto& share : shares) {
    text(share.name);
    text(share.comment);
  }
  put32(s, static_cast<std::uint32_t>(shares.size()));
  put32(s, 0);  // no resume handle
  put32(s, 0);  // success
  return s;
}

TEST(ShareList, KeepsPlainDiskTreesInTheServersOrder) {
  std::vector<ShareInfo> shares = {
      {"notes", "Notebooks", 0},   {"IPC$", "IPC Service", 0x80000003}, {"data$", "", 0},
      {"printer", "", 1},          {"C$", "", 0x80000000},              {"scratch", "temporary", 0x40000000},
      {"Archive", "\xc3\xa9t\xc3\xa9", 0},
  };
  auto decoded = decode_share_enum(share_list(shares));
  ASSERT_TRUE(decoded) << to_string(decoded.error());
  EXPECT_EQ(*decoded, shares);
  EXPECT_EQ(listed_shares(*decoded), (std::vector<std::string>{"notes", "scratch", "Archive"}));
  EXPECT_TRUE(listed_shares(*decode_share_enum(share_list({{"IPC$", "", 0x80000003}, {"lp", "", 1}}))).empty());

  Bytes other_level = share_list(shares);
  other_level[0] = 2;
  EXPECT_FALSE(decode_share_enum(other_level));
  Bytes truncated = share_list(shares);
  truncated.resize(truncated.size() / 2);
  EXPECT_FALSE(decode_share_enum(truncated));
}

TEST(ShareList, RefusesBeforeAnyTraffic) {
  EXPECT_EQ(smb_list_shares("127.0.0.1:1", testing::kSignIn, Timeout{}).error().kind, IoErrorKind::InvalidInput);
  testing::StubServer silent(testing::StubServer::Mode::Silent);
  EXPECT_EQ(smb_list_shares(silent.address(), testing::kSignIn, Timeout::of(300ms)).error().kind,
            IoErrorKind::TimedOut);
}

class Shares : public ::testing::TestWithParam<ServerKind> {};

TEST_P(Shares, OfTheTestServer) {
  REQUIRE_SERVER(GetParam(), s);
  auto names = smb_list_shares(s->address(), testing::kSignIn, testing::kTestTimeout);
  ASSERT_TRUE(names) << to_string(names.error());
  EXPECT_EQ(*names, std::vector<std::string>{"notes"});
  auto refused = smb_list_shares(s->address(), SmbCredentials{testing::kUser, "wrong", ""}, testing::kTestTimeout);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, IoErrorKind::Other);
}

INSTANTIATE_TEST_SUITE_P(Servers, Shares, ::testing::Values(ServerKind::Signed, ServerKind::Encrypted),
                         testing::kind_name);

}  // namespace shares_test
}  // namespace
}  // namespace notebook::smb
