#include "notebook/errors/error.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace notebook {
namespace {

TEST(IoError, DisplaysItsPayloadOrElseItsKind) {
  struct Case {
    IoError error;
    std::string text;
  };
  const Case cases[] = {
      {IoError(IoErrorKind::TimedOut), "timed out"},
      {IoError(IoErrorKind::ResourceBusy, "The file header changed after the edit snapshot"),
       "The file header changed after the edit snapshot"},
      {IoError(IoErrorKind::Other, SmbStatusFailure{0xC00000CC, 3}),
       "the server answered status 0xC00000CC to command 3"},
      {IoError(IoErrorKind::Other, SmbClientFailure{SmbClientFailureKind::SignIn, "The server refused the sign-in",
                                                    0xC000006D}),
       "The server refused the sign-in (status 0xC000006D)"},
      {IoError(IoErrorKind::Unsupported, SmbFailure::Smb1), "The server speaks only SMB1"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_string(c.error), c.text);
}

TEST(IoError, KindsOfSystemErrors) {
  EXPECT_EQ(io_error_kind_of_errno(ENOENT), IoErrorKind::NotFound);
  EXPECT_EQ(io_error_kind_of_errno(EACCES), IoErrorKind::PermissionDenied);
  EXPECT_EQ(io_error_kind_of_errno(EEXIST), IoErrorKind::AlreadyExists);
  EXPECT_EQ(io_error_kind_of_errno(EAGAIN), IoErrorKind::WouldBlock);
  EXPECT_EQ(io_error_kind_of_errno(ENOTDIR), IoErrorKind::NotADirectory);
  EXPECT_EQ(io_error_kind_of_errno(EFBIG), IoErrorKind::FileTooLarge);
  EXPECT_EQ(io_error_kind_of_errno(EBUSY), IoErrorKind::ResourceBusy);
  EXPECT_EQ(io_error_kind_of_errno(EXDEV), IoErrorKind::Other);
}

TEST(SmbFailure, MessagesInTheirFixedOrder) {
  const char* texts[] = {"The server can't be reached", "The server speaks only SMB1", "The server refused the sign-in",
                         "The server has no such share", "Access denied",           "The folder is not on the share",
                         "The server refused the request", "The connection to the server was lost"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(smb_failure_message(static_cast<SmbFailure>(i)), texts[i]);
}

}  // namespace
}  // namespace notebook
