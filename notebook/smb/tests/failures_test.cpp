// Every kind of SMB failure and the user's message for it, and the messages of real failures.
#include "notebook/smb/failures.hpp"

#include <gtest/gtest.h>

#include "notebook/smb/files.hpp"
#include "notebook/smb/tests/fixture.hpp"

namespace notebook::smb {
namespace {
namespace failures_test {

using testing::ServerKind;

IoError status(std::uint32_t s, std::uint16_t command) { return IoError(IoErrorKind::Other, SmbStatusFailure{s, command}); }
IoError client(SmbClientFailureKind kind) { return IoError(IoErrorKind::Other, SmbClientFailure{kind, "x", {}}); }

TEST(SmbErrorKind, EveryRule) {
  struct Case {
    IoError error;
    SmbFailure kind;
  };
  const Case cases[] = {
      {IoError(IoErrorKind::Unsupported, SmbFailure::Smb1), SmbFailure::Smb1},
      {IoError(IoErrorKind::Other, SmbFailure::Denied), SmbFailure::Denied},
      {status(0xC000006D, 1), SmbFailure::SignIn},
      {status(0xC0000234, 1), SmbFailure::SignIn},
      {status(0xC0000224, 1), SmbFailure::SignIn},
      {status(0xC0000022, 5), SmbFailure::Denied},
      {status(0xC00000CC, 3), SmbFailure::NoShare},
      {status(0xC0000034, 3), SmbFailure::NoShare},
      {status(0xC0000034, 5), SmbFailure::NoFolder},
      {status(0xC000003A, 5), SmbFailure::NoFolder},
      {status(0xC000000F, 14), SmbFailure::NoFolder},
      {status(0xC0000103, 5), SmbFailure::NoFolder},
      {status(0xC00000C9, 8), SmbFailure::Unreachable},
      {status(0xC0000203, 8), SmbFailure::Unreachable},
      {status(0xC0000043, 5), SmbFailure::Other},  // a sharing violation
      {client(SmbClientFailureKind::SignIn), SmbFailure::SignIn},
      {client(SmbClientFailureKind::Transport), SmbFailure::Unreachable},
      {client(SmbClientFailureKind::TimedOut), SmbFailure::Unreachable},
      {client(SmbClientFailureKind::DurableHandleLost), SmbFailure::Unreachable},
      {client(SmbClientFailureKind::Cancelled), SmbFailure::Other},
      {client(SmbClientFailureKind::MalformedData), SmbFailure::Other},
      {client(SmbClientFailureKind::ReadTooLarge), SmbFailure::Other},
      {client(SmbClientFailureKind::ConnectionLost), SmbFailure::ConnectionLost},
      {IoError(IoErrorKind::ConnectionReset), SmbFailure::ConnectionLost},
      {IoError(IoErrorKind::TimedOut), SmbFailure::Unreachable},
      {IoError(IoErrorKind::NotConnected), SmbFailure::Unreachable},
      {IoError(IoErrorKind::InvalidInput), SmbFailure::Other},
      {IoError(IoErrorKind::InvalidData, "The server answered another command"), SmbFailure::Other},
      {IoError(IoErrorKind::WouldBlock, SmbStatusFailure{0xC0000043, 5}), SmbFailure::Other},
  };
  for (const auto& c : cases) EXPECT_EQ(smb_error_kind(c.error), c.kind) << to_string(c.error);
}

// What a person is told of a failure: a status in its words, with its kind, never the raw number.
TEST(FailureText, SaysWhatHappenedInWords) {
  struct Case {
    IoError error;
    std::string text;
  };
  const Case cases[] = {
      {IoError(IoErrorKind::PermissionDenied, SmbStatusFailure{status::AccessDenied, 5}), "access denied on the share"},
      {IoError(IoErrorKind::DirectoryNotEmpty, SmbStatusFailure{status::DirectoryNotEmpty, 17}),
       "the folder on the share is not empty"},
      {IoError(IoErrorKind::Other, SmbStatusFailure{0xC0000999, 5}), "the share refused the request"},
      {IoError(IoErrorKind::Other, SmbClientFailure{SmbClientFailureKind::SignIn, "The server refused the sign-in",
                                                    0xC000006D}),
       "The server refused the sign-in"},
      {IoError(IoErrorKind::NotFound, "Cannot open x.one: No such file or directory"),
       "Cannot open x.one: No such file or directory"},
      {IoError(IoErrorKind::TimedOut), "timed out"},
  };
  for (const Case& c : cases) {
    const IoError worded = worded_failure(c.error);
    EXPECT_EQ(to_string(worded), c.text) << to_string(c.error);
    EXPECT_EQ(worded.kind, c.error.kind) << to_string(c.error);
  }
}

TEST(SmbErrorKind, MessagesOfRealFailures) {
  REQUIRE_SERVER(ServerKind::Signed, s);
  auto message = [](const IoError& e) { return std::string(smb_failure_message(smb_error_kind(e))); };
  auto wrong = connect_share(s->address(), "notes", SmbCredentials{testing::kUser, "wrong", ""}, testing::kTestTimeout);
  EXPECT_EQ(message(wrong.error()), "The server refused the sign-in");
  auto share = connect_share(s->address(), "absent", testing::kSignIn, testing::kTestTimeout);
  EXPECT_EQ(message(share.error()), "The server has no such share");
  auto unreachable = connect_share("127.0.0.1:1", "notes", testing::kSignIn, testing::kTestTimeout);
  EXPECT_EQ(message(unreachable.error()), "The server can't be reached");
  auto c = connect_share(s->address(), "notes", testing::kSignIn, testing::kTestTimeout);
  ASSERT_TRUE(c);
  auto folder = smb_open_file(**c, "no-such-folder/x.one", access::GenericRead, 7, 1, 0);
  EXPECT_EQ(message(folder.error()), "The folder is not on the share");
  tear_down_connection(**c);
  EXPECT_EQ(message(smb_fetch_header(**c, "x.one").error()), "The server can't be reached");
}

}  // namespace failures_test
}  // namespace
}  // namespace notebook::smb
