// The kinds, display texts and causes of NotebookError.
#include <gtest/gtest.h>

#include "notebook/errors/notebook_error.hpp"

namespace notebook {
namespace {
namespace error_test {

TEST(NotebookErrorText, EachKindShowsItsFailure) {
  DatabaseError db;
  db.message = "database is locked";
  struct Case {
    NotebookError error;
    NotebookErrorKind kind;
    const char* text;
  };
  const Case cases[] = {
      {NotebookError(db), NotebookErrorKind::Database, "database is locked"},
      {NotebookError(IoError(IoErrorKind::InvalidData)), NotebookErrorKind::Io, "invalid data"},
      {NotebookError(IoError(IoErrorKind::InvalidData, "Not a notebook cache")), NotebookErrorKind::Io,
       "Not a notebook cache"},
      {NotebookError(onestore::Error{1234, "Chunk extends outside the data area"}), NotebookErrorKind::Document,
       "Chunk extends outside the data area at byte 1234"},
      {NotebookError(notebook_error::Remote{CommitState::Unknown, IoError(IoErrorKind::Other, "The server can't be reached")}),
       NotebookErrorKind::Remote, "Unknown: The server can't be reached"},
      {NotebookError(notebook_error::Remote{CommitState::NotCommitted, IoError(IoErrorKind::WouldBlock)}),
       NotebookErrorKind::Remote, "NotCommitted: operation would block"},
      {NotebookError(notebook_error::RemoteIo{IoError(IoErrorKind::AlreadyExists)}), NotebookErrorKind::RemoteIo,
       "entity already exists"},
      {NotebookError(notebook_error::Discovery{notebook_error::Discovery::Form::DirectoryChanged, "Notes", std::nullopt, std::nullopt}),
       NotebookErrorKind::Discovery, "Directory changed during discovery: Notes"},
      {NotebookError(notebook_error::Discovery{notebook_error::Discovery::Form::InvalidEntry, "a\\b", std::nullopt, std::nullopt}),
       NotebookErrorKind::Discovery, "Invalid or unsupported directory entry: a\\b"},
      {NotebookError(notebook_error::Discovery{notebook_error::Discovery::Form::CannotRead, "Group",
                                               IoError(IoErrorKind::PermissionDenied), std::nullopt}),
       NotebookErrorKind::Discovery, "Cannot read Group: permission denied"},
      {NotebookError(notebook_error::Discovery{notebook_error::Discovery::Form::InvalidFile, "Open.onetoc2", std::nullopt,
                                               onestore::Error{0, "Missing notebook TOC root"}}),
       NotebookErrorKind::Discovery, "Invalid notebook file Open.onetoc2: Missing notebook TOC root at byte 0"},
      {NotebookError(notebook_error::Discovery{notebook_error::Discovery::Form::LimitExceeded, "a/b", std::nullopt,
                                               std::nullopt}),
       NotebookErrorKind::Discovery, "Discovery limit exceeded at a/b"},
      {NotebookError(onestore::PageEditError(onestore::page_edit_error::Fixed{"Choose a page"})),
       NotebookErrorKind::Rejected, "Choose a page"},
      {NotebookError(notebook_error::AssetChanged{}), NotebookErrorKind::AssetChanged,
       "External payload identity now refers to different bytes"},
      {NotebookError(onestore::ProtectionError::work_limit()), NotebookErrorKind::Protected,
       "Opening the protected section exceeded its work limit"},
      {NotebookError(onestore::ProtectionError::wrong_password()), NotebookErrorKind::Protected,
       "The password did not match the section verifier"},
      {NotebookError(onestore::ProtectionError::from_store(onestore::Error{8, "Truncated"})),
       NotebookErrorKind::Protected, "Truncated at byte 8"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.kind(), c.kind) << c.text;
    EXPECT_EQ(to_string(c.error), c.text);
  }
}

TEST(NotebookErrorCause, OnlyWrappingKindsHaveOne) {
  const NotebookError remote(notebook_error::Remote{CommitState::Unknown, IoError(IoErrorKind::Other, "gone")});
  auto remote_cause = cause(remote);
  ASSERT_TRUE(std::holds_alternative<const IoError*>(remote_cause));
  EXPECT_EQ(to_string(*std::get<const IoError*>(remote_cause)), "gone");

  EXPECT_TRUE(std::holds_alternative<std::monostate>(cause(NotebookError(notebook_error::AssetChanged{}))));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(cause(NotebookError(onestore::ProtectionError::work_limit()))));
  const NotebookError protection(onestore::ProtectionError::from_store(onestore::Error{8, "Truncated"}));
  auto store = cause(protection);
  ASSERT_TRUE(std::holds_alternative<const onestore::Error*>(store));
  EXPECT_EQ(std::get<const onestore::Error*>(store)->offset, 8u);
}

}  // namespace error_test
}  // namespace
}  // namespace notebook
