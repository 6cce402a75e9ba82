// The failure value of every file and share operation of the notebook library: a kind and an optional
// payload. The kinds are the operating system's (with the few the notebook library adds); the payload is
// a message text, or a carried failure of the SMB layer: a failure status with the command it answered,
// a failure of the SMB client itself, or one of the SMB layer's user-facing failure kinds.
//
// Texts carried here never hold a password or a key: the SMB layer words its client failures itself.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>

#include "onestore/support/result.hpp"

namespace notebook {

enum class IoErrorKind : std::uint8_t {
  NotFound,
  PermissionDenied,
  ConnectionRefused,
  ConnectionReset,
  ConnectionAborted,
  NotConnected,
  AddrInUse,
  AddrNotAvailable,
  BrokenPipe,
  AlreadyExists,
  WouldBlock,
  NotADirectory,
  IsADirectory,
  DirectoryNotEmpty,
  ReadOnlyFilesystem,
  StorageFull,
  InvalidInput,
  InvalidData,
  TimedOut,
  WriteZero,
  Interrupted,
  FileTooLarge,
  ResourceBusy,
  Unsupported,
  UnexpectedEof,
  OutOfMemory,
  Other,
};

// The kind's display text ("entity not found", "timed out", ...).
std::string_view io_error_kind_text(IoErrorKind kind);
// The kind an errno value stands for (Other for one without a kind of its own).
IoErrorKind io_error_kind_of_errno(int error_number);

// What a user is told of a failed share operation; the order and the texts are fixed.
enum class SmbFailure : std::uint8_t {
  Unreachable = 0,
  Smb1 = 1,
  SignIn = 2,
  NoShare = 3,
  Denied = 4,
  NoFolder = 5,
  Other = 6,
  ConnectionLost = 7,
};

// "The server can't be reached", "The server speaks only SMB1", ..., "The connection to the server was
// lost".
std::string_view smb_failure_message(SmbFailure failure);

// A failure status the server answered, with the SMB2 command of the answer.
struct SmbStatusFailure {
  std::uint32_t status = 0;
  std::uint16_t command = 0;
  friend bool operator==(const SmbStatusFailure&, const SmbStatusFailure&) = default;
};

// A failure of the SMB client itself, apart from a plain failure status.
enum class SmbClientFailureKind : std::uint8_t {
  Transport,           // the transport failed or was closed
  SignIn,              // the sign-in was refused or could not be completed
  TimedOut,            // no answer, no credits or no send in time
  ServerUnresponsive,  // the server stopped answering
  ReconnectFailed,
  DurableHandleLost,
  Cancelled,
  SessionExpired,
  DfsReferralRequired,
  MalformedData,  // the server sent something that is not a sound answer
  ReadTooLarge,
  ConnectionLost,  // the transport failed or ended after the sign-in, in the middle of the session
};

struct SmbClientFailure {
  SmbClientFailureKind kind = SmbClientFailureKind::Transport;
  std::string text;                   // what went wrong, in the client's words
  std::optional<std::uint32_t> status;  // the status that made it fail, when one did
  friend bool operator==(const SmbClientFailure&, const SmbClientFailure&) = default;
};

struct IoError {
  using Payload = std::variant<std::monostate, std::string, SmbStatusFailure, SmbClientFailure, SmbFailure>;

  IoErrorKind kind = IoErrorKind::Other;
  Payload payload;

  IoError() = default;
  explicit IoError(IoErrorKind k) : kind(k) {}
  IoError(IoErrorKind k, std::string message) : kind(k), payload(std::move(message)) {}
  IoError(IoErrorKind k, SmbStatusFailure failure) : kind(k), payload(failure) {}
  IoError(IoErrorKind k, SmbClientFailure failure) : kind(k), payload(std::move(failure)) {}
  IoError(IoErrorKind k, SmbFailure failure) : kind(k), payload(failure) {}

  // The message text, when the payload is one.
  const std::string* message() const { return std::get_if<std::string>(&payload); }
  const SmbStatusFailure* status_failure() const { return std::get_if<SmbStatusFailure>(&payload); }
  const SmbClientFailure* client_failure() const { return std::get_if<SmbClientFailure>(&payload); }
  const SmbFailure* smb_failure() const { return std::get_if<SmbFailure>(&payload); }

  friend bool operator==(const IoError&, const IoError&) = default;
};

// "0x" and the value in upper-case hexadecimal, `digits` wide.
std::string hex_text(std::uint32_t value, int digits);

// Display form: the payload's text when there is one, else the kind's text.
std::string to_string(const IoError& error);
std::ostream& operator<<(std::ostream& out, const IoError& error);

template <class T>
using IoResult = onestore::Expected<T, IoError>;

inline std::unexpected<IoError> io_fail(IoErrorKind kind) { return std::unexpected(IoError(kind)); }
inline std::unexpected<IoError> io_fail(IoErrorKind kind, std::string message) {
  return std::unexpected(IoError(kind, std::move(message)));
}
inline std::unexpected<IoError> io_fail(IoError error) { return std::unexpected(std::move(error)); }
// The failure of the last system call, kind from errno, with `what` and the system's text.
std::unexpected<IoError> io_fail_errno(std::string_view what);

}  // namespace notebook
