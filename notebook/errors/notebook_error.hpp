// NotebookError: the one failure value of the notebook library's cache and the layers above it. Nine
// kinds, in this order: Database, Io, Document, Remote, RemoteIo, Discovery, Rejected, AssetChanged,
// Protected. Each carries the failure of the layer below it and shows that failure's own text; the I/O
// kind inside Io, RemoteIo and Remote is part of the contract (callers branch on AlreadyExists and
// WouldBlock), not only its text.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <variant>

#include "notebook/errors/error.hpp"
#include "notebook/errors/write_result.hpp"
#include "notebook/sqlite/sqlite.hpp"
#include "onestore/page/error.hpp"
#include "onestore/protected/crypto/key.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/result.hpp"

namespace notebook {

enum class NotebookErrorKind : std::uint8_t {
  Database,
  Io,
  Document,
  Remote,
  RemoteIo,
  Discovery,
  Rejected,
  AssetChanged,
  Protected,
};

namespace notebook_error {
struct Database {
  DatabaseError error;
  friend bool operator==(const Database&, const Database&) = default;
};
struct Io {
  IoError error;
  friend bool operator==(const Io&, const Io&) = default;
};
struct Document {
  onestore::Error error;
  friend bool operator==(const Document&, const Document&) = default;
};
// Writing the section file on a server failed, and how far the write got.
struct Remote {
  CommitState state = CommitState::NotCommitted;
  IoError error;
  friend bool operator==(const Remote&, const Remote&) = default;
};
// A failure of the storage (local folder or share) that holds the section.
struct RemoteIo {
  IoError error;
  friend bool operator==(const RemoteIo&, const RemoteIo&) = default;
};
// A discovery that stopped: the form, the relative path it stopped at (`detail`) and, for CannotRead, the
// I/O failure, for InvalidFile the store failure.
struct Discovery {
  enum class Form : std::uint8_t { DirectoryChanged, InvalidEntry, CannotRead, InvalidFile, LimitExceeded };
  Form form = Form::InvalidEntry;
  std::string detail;
  std::optional<IoError> cause;
  std::optional<onestore::Error> store = std::nullopt;
  friend bool operator==(const Discovery&, const Discovery&) = default;
};
struct Rejected {
  onestore::PageEditError error;
  friend bool operator==(const Rejected&, const Rejected&) = default;
};
struct AssetChanged {
  friend bool operator==(const AssetChanged&, const AssetChanged&) = default;
};
struct Protected {
  onestore::ProtectionError error;
  friend bool operator==(const Protected&, const Protected&) = default;
};
}  // namespace notebook_error

struct NotebookError {
  using Value = std::variant<notebook_error::Database, notebook_error::Io, notebook_error::Document,
                             notebook_error::Remote, notebook_error::RemoteIo, notebook_error::Discovery,
                             notebook_error::Rejected, notebook_error::AssetChanged, notebook_error::Protected>;
  Value value;

  NotebookError() : value(notebook_error::Io{IoError(IoErrorKind::Other)}) {}
  NotebookError(Value v) : value(std::move(v)) {}
  // The conversions used throughout the library.
  NotebookError(DatabaseError e) : value(notebook_error::Database{std::move(e)}) {}
  NotebookError(IoError e) : value(notebook_error::Io{std::move(e)}) {}
  NotebookError(onestore::Error e) : value(notebook_error::Document{e}) {}
  NotebookError(onestore::ProtectionError e) : value(notebook_error::Protected{e}) {}
  NotebookError(onestore::PageEditError e) : value(notebook_error::Rejected{std::move(e)}) {}

  NotebookErrorKind kind() const { return static_cast<NotebookErrorKind>(value.index()); }
  // The I/O failure of Io and RemoteIo, or null.
  const IoError* io() const;

  friend bool operator==(const NotebookError&, const NotebookError&) = default;
};

// The display text of each kind: the inner failure's text for Database, Io and RemoteIo; the store
// message, " at byte " and the offset for Document; the state's name, ": " and the failure for Remote;
// for Discovery "Directory changed during discovery: ", "Invalid or unsupported directory entry: " or
// "Discovery limit exceeded at " and the detail, "Cannot read ", the detail, ": " and the I/O failure, or
// "Invalid notebook file ", the detail, ": " and the store failure; "External payload identity now refers to different
// bytes" for AssetChanged; the protection failure's text for Protected.
std::string to_string(const NotebookError& error);
std::ostream& operator<<(std::ostream& out, const NotebookError& error);

// The inner cause: the I/O failure of Remote and of Discovery, the store failure of a Protected store
// form and of an invalid file's Discovery; nothing for the other kinds, which are their inner failure.
using NotebookCause = std::variant<std::monostate, const IoError*, const onestore::Error*>;
NotebookCause cause(const NotebookError& error);

template <class T>
using NotebookResult = onestore::Expected<T, NotebookError>;

// A check of the library's own: an Io failure of the kind, with the message when one is given.
inline std::unexpected<NotebookError> notebook_fail(IoErrorKind kind) {
  return std::unexpected(NotebookError(IoError(kind)));
}
inline std::unexpected<NotebookError> notebook_fail(IoErrorKind kind, std::string message) {
  return std::unexpected(NotebookError(IoError(kind, std::move(message))));
}
template <class E>
inline std::unexpected<NotebookError> notebook_fail(E error) {
  return std::unexpected(NotebookError(std::move(error)));
}

// A result of a lower layer with its failure turned into a NotebookError.
template <class T, class E>
NotebookResult<T> lift(onestore::Expected<T, E> result) {
  if (!result) return std::unexpected(NotebookError(std::move(result.error())));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

}  // namespace notebook
