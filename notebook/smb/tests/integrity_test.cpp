// What signing, encryption and the confirmed negotiation protect against: answers changed, stripped of
// their signature or made up on the way, and servers that do not ask for signing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "notebook/smb/files.hpp"
#include "notebook/smb/tests/fixture.hpp"

namespace notebook::smb {
namespace {
namespace integrity_test {

using testing::ServerKind;

class Integrity : public ::testing::TestWithParam<ServerKind> {};

std::string kind_name(const ::testing::TestParamInfo<ServerKind>& info) {
  switch (info.param) {
    case ServerKind::Encrypted: return "Encrypted";
    case ServerKind::Plain: return "SigningNotRequired";
    default: return "Signed";
  }
}

TEST_P(Integrity, AChangedOrUnsignedReadAnswerEndsTheConnection) {
  REQUIRE_SERVER(GetParam(), s);
  std::string folder = "integrity-" + kind_name({GetParam(), 0});
  std::filesystem::create_directories(s->share_path() + "/" + folder);
  std::ofstream(s->share_path() + "/" + folder + "/f.bin") << std::string(4096, 'z');
  for (bool strip : {false, true}) {
    if (strip && GetParam() == ServerKind::Encrypted) continue;  // no signature to strip
    testing::Relay relay(s->port);
    auto c = connect_share(relay.address(), "notes", testing::kSignIn, testing::kTestTimeout);
    ASSERT_TRUE(c) << to_string(c.error());
    auto file = smb_open_file(**c, folder + "/f.bin", access::GenericRead, 7, 1, 0);
    ASSERT_TRUE(file) << to_string(file.error());
    std::vector<std::uint8_t> buffer(4096);
    ASSERT_EQ(*smb_read_at(*file, 0, buffer), 4096u);
    (strip ? relay.unsign : relay.tamper) = true;
    auto changed = smb_read_at(*file, 0, buffer);
    ASSERT_FALSE(changed) << "strip " << strip;
    EXPECT_EQ(changed.error().kind, IoErrorKind::InvalidData);
    EXPECT_GE(relay.tampered, 1);
    EXPECT_EQ((*c)->session.client, nullptr);
    EXPECT_EQ(smb_read_at(*file, 0, buffer).error().kind, IoErrorKind::NotConnected);
  }
  std::filesystem::remove_all(s->share_path() + "/" + folder);
}

INSTANTIATE_TEST_SUITE_P(Servers, Integrity,
                         ::testing::Values(ServerKind::Signed, ServerKind::Encrypted, ServerKind::Plain), kind_name);

TEST(Integrity, AServerThatDoesNotAskStillGetsASignedSession) {
  REQUIRE_SERVER(ServerKind::Plain, s);
  auto c = connect_share(s->address(), "notes", testing::kSignIn, testing::kTestTimeout);
  ASSERT_TRUE(c) << to_string(c.error());
  auto status = testing::run_program({"smbstatus", "-j", "-s", s->config()});
  ASSERT_EQ(status.status, 0) << status.output;
  auto report = nlohmann::json::parse(status.output);
  ASSERT_EQ(report["sessions"].size(), 1u) << status.output;
  const auto& session = report["sessions"].begin().value();
  EXPECT_EQ(session["signing"]["degree"], "full") << status.output;
  EXPECT_NE(session["signing"]["cipher"], "-") << status.output;
  EXPECT_EQ(report["tcons"].size(), 1u) << status.output;
}

TEST(Integrity, TheNegotiationIsConfirmedBelow311) {
  REQUIRE_SERVER(ServerKind::Smb302, s);
  auto c = connect_share(s->address(), "notes", testing::kSignIn, testing::kTestTimeout);
  ASSERT_TRUE(c) << to_string(c.error());
  EXPECT_EQ((*c)->session.client->negotiated().dialect, 0x0302);
  EXPECT_TRUE(smb_fetch_header(**c, "absent.one").error().kind == IoErrorKind::NotFound);

  testing::Relay relay(s->port);
  relay.alter_negotiate = true;
  auto altered = connect_share(relay.address(), "notes", testing::kSignIn, testing::kTestTimeout);
  ASSERT_FALSE(altered);
  EXPECT_EQ(altered.error().kind, IoErrorKind::InvalidData);
  EXPECT_EQ(to_string(altered.error()), "The server's negotiation could not be confirmed");
  EXPECT_EQ(relay.tampered, 1);
}

TEST(Integrity, TheServerPassesAnIndependentCheck) {
  REQUIRE_SERVER(ServerKind::Signed, s);
  auto listed = testing::run_program({"smbclient", "-p", std::to_string(s->port), "//127.0.0.1/notes", "-U",
                                      std::string(testing::kUser) + "%" + testing::kPassword, "-m", "SMB3", "-c", "ls"});
  EXPECT_EQ(listed.status, 0) << listed.output;
}

}  // namespace integrity_test
}  // namespace
}  // namespace notebook::smb
