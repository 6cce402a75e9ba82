// Connecting and signing in against the tests' own smbd and stand-ins.
#include "notebook/smb/connection.hpp"

#include <gtest/gtest.h>

#include <asio/post.hpp>

#include <chrono>
#include <future>

#include "notebook/smb/files.hpp"
#include "notebook/smb/tests/fixture.hpp"

namespace notebook::smb {
namespace {
namespace connection_test {

using namespace std::chrono_literals;
using testing::kPassword;
using testing::kUser;
using testing::ServerKind;

const Timeout kTimeout = Timeout::of(10s);
const SmbCredentials kGood{kUser, kPassword, ""};


TEST(ShareConnection, RefusesBeforeSendingAnything) {
  EXPECT_EQ(connect_share("127.0.0.1:1", "notes", kGood, Timeout{}).error().kind, IoErrorKind::InvalidInput);
  // From a runtime's own thread.
  auto runtime = Runtime::threaded();
  ASSERT_TRUE(runtime);
  std::promise<IoErrorKind> kind;
  asio::post((*runtime)->io(), [&] { kind.set_value(connect_share("127.0.0.1:1", "notes", kGood, kTimeout).error().kind); });
  EXPECT_EQ(kind.get_future().get(), IoErrorKind::InvalidInput);
}

TEST(ShareConnection, ServersThatNeverAnswerOrCloseAtOnce) {
  testing::StubServer silent(testing::StubServer::Mode::Silent);
  auto start = std::chrono::steady_clock::now();
  auto timed_out = connect_share(silent.address(), "notes", kGood, Timeout::of(300ms));
  EXPECT_EQ(timed_out.error().kind, IoErrorKind::TimedOut);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);

  // The SMB2 NEGOTIATE and the SMB1 probe are both dropped: the negotiation's failure, not SMB1.
  testing::StubServer closing(testing::StubServer::Mode::Close);
  auto dropped = connect_share(closing.address(), "notes", kGood, kTimeout);
  ASSERT_FALSE(dropped);
  EXPECT_EQ(dropped.error().kind, IoErrorKind::Other);
  ASSERT_NE(dropped.error().client_failure(), nullptr);
  EXPECT_FALSE(speaks_only_smb1(closing.address(), kTimeout));

  // Nothing listens.
  auto refused = connect_share(closing.address().substr(0, 10) + ":1", "notes", kGood, kTimeout);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().client_failure()->kind, SmbClientFailureKind::Transport);
}

TEST(ShareConnection, AnSmb1OnlyServerIsRecognised) {
  REQUIRE_SERVER(ServerKind::Smb1Only, s);
  auto r = connect_share(s->address(), "notes", kGood, kTimeout);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, IoErrorKind::Unsupported);
  ASSERT_NE(r.error().smb_failure(), nullptr);
  EXPECT_EQ(*r.error().smb_failure(), SmbFailure::Smb1);
}

class SignIn : public ::testing::TestWithParam<ServerKind> {};

TEST_P(SignIn, ConnectsTheShareAndRefusesWrongSignIns) {
  REQUIRE_SERVER(GetParam(), s);
  auto c = connect_share(s->address(), "notes", kGood, kTimeout);
  ASSERT_TRUE(c) << to_string(c.error());
  EXPECT_EQ((*c)->address, s->address());
  EXPECT_EQ((*c)->tree.unc_path, "\\\\127.0.0.1\\notes");
  EXPECT_NE((*c)->tree.tree_id, 0u);
  EXPECT_EQ((*c)->session.client->negotiated().dialect, 0x0311);
  if (GetParam() == ServerKind::Encrypted) {
    EXPECT_TRUE((*c)->session.client->encrypts_session());
  }

  auto wrong = connect_share(s->address(), "notes", SmbCredentials{kUser, "wrong", ""}, kTimeout);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().kind, IoErrorKind::Other);
  ASSERT_NE(wrong.error().client_failure(), nullptr);
  EXPECT_EQ(wrong.error().client_failure()->kind, SmbClientFailureKind::SignIn);
  EXPECT_EQ(wrong.error().client_failure()->status, 0xC000006Du);

  auto no_share = connect_share(s->address(), "absent", kGood, kTimeout);
  ASSERT_FALSE(no_share);
  EXPECT_EQ(no_share.error().kind, IoErrorKind::Other);
  ASSERT_NE(no_share.error().status_failure(), nullptr);
  EXPECT_EQ(*no_share.error().status_failure(), (SmbStatusFailure{0xC00000CC, 3}));
}

INSTANTIATE_TEST_SUITE_P(Servers, SignIn, ::testing::Values(ServerKind::Signed, ServerKind::Encrypted),
                         testing::kind_name);

TEST(ShareConnection, GuestAndAnonymousSignInsAreRefused) {
  REQUIRE_SERVER(ServerKind::Guest, s);
  // An unknown user becomes a guest on this server.
  auto guest = connect_share(s->address(), "notes", SmbCredentials{"stranger", "whatever", ""}, kTimeout);
  ASSERT_FALSE(guest);
  ASSERT_NE(guest.error().client_failure(), nullptr);
  EXPECT_EQ(guest.error().client_failure()->kind, SmbClientFailureKind::SignIn);
  auto anonymous = connect_share(s->address(), "notes", SmbCredentials{"", "", ""}, kTimeout);
  ASSERT_FALSE(anonymous);
  ASSERT_NE(anonymous.error().client_failure(), nullptr);
  EXPECT_EQ(anonymous.error().client_failure()->kind, SmbClientFailureKind::SignIn);
  // The real user still signs in.
  EXPECT_TRUE(connect_share(s->address(), "notes", kGood, kTimeout));
}

}  // namespace connection_test
}  // namespace
}  // namespace notebook::smb
