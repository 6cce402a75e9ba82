// The failure statuses' kinds and words, and the mapping of SMB failures to the user's failure kinds:
// the carried kind first, then a failure status with its command, then a failure of the client, then the
// bare I/O kind.
#include "notebook/smb/failures.hpp"

#include <algorithm>
#include <array>

#include "notebook/smb/wire.hpp"

namespace notebook::smb {
namespace {

struct StatusMeaning {
  std::uint32_t status;
  IoErrorKind kind;
  std::string_view text;
};

// Each status once, with the kind local storage gives for the same situation.
constexpr std::array kStatusMeanings{
    StatusMeaning{status::EndOfFile, IoErrorKind::UnexpectedEof, "the file on the share ended early"},
    StatusMeaning{status::AccessDenied, IoErrorKind::PermissionDenied, "access denied on the share"},
    StatusMeaning{status::DeletePending, IoErrorKind::PermissionDenied, "the file on the share is being deleted"},
    StatusMeaning{status::CannotDelete, IoErrorKind::PermissionDenied, "the share cannot delete the file"},
    StatusMeaning{status::NoSuchFile, IoErrorKind::NotFound, "no such file on the share"},
    StatusMeaning{status::ObjectNameNotFound, IoErrorKind::NotFound, "no such file on the share"},
    StatusMeaning{status::ObjectPathNotFound, IoErrorKind::NotFound, "no such folder on the share"},
    StatusMeaning{status::BadNetworkName, IoErrorKind::NotFound, "the server has no such share"},
    StatusMeaning{status::ObjectNameCollision, IoErrorKind::AlreadyExists, "the name is taken on the share"},
    StatusMeaning{status::SharingViolation, IoErrorKind::WouldBlock, "the file is in use on the share"},
    StatusMeaning{status::FileLockConflict, IoErrorKind::WouldBlock, "the file is locked on the share"},
    StatusMeaning{status::LockNotGranted, IoErrorKind::WouldBlock, "the file is locked on the share"},
    StatusMeaning{status::NotADirectory, IoErrorKind::NotADirectory,
                  "a file on the share stands where a folder was expected"},
    StatusMeaning{status::FileIsADirectory, IoErrorKind::IsADirectory,
                  "a folder on the share stands where a file was expected"},
    StatusMeaning{status::DirectoryNotEmpty, IoErrorKind::DirectoryNotEmpty, "the folder on the share is not empty"},
    StatusMeaning{status::DiskFull, IoErrorKind::StorageFull, "the share is full"},
    StatusMeaning{status::QuotaExceeded, IoErrorKind::StorageFull, "the share's quota is used up"},
    StatusMeaning{status::MediaWriteProtected, IoErrorKind::ReadOnlyFilesystem, "the share is read-only"},
    StatusMeaning{status::InvalidParameter, IoErrorKind::InvalidInput, "the share refused a parameter"},
    StatusMeaning{status::ObjectNameInvalid, IoErrorKind::InvalidInput, "the share does not take the name"},
    StatusMeaning{status::ObjectPathSyntaxBad, IoErrorKind::InvalidInput, "the share does not take the path"},
    StatusMeaning{status::NameTooLong, IoErrorKind::InvalidInput, "the name is too long for the share"},
    StatusMeaning{status::FileTooLarge, IoErrorKind::FileTooLarge, "the file is too large for the share"},
    StatusMeaning{status::NotSupported, IoErrorKind::Unsupported, "the share does not support the request"},
    StatusMeaning{status::NotImplemented, IoErrorKind::Unsupported, "the share does not support the request"},
    StatusMeaning{status::InvalidDeviceRequest, IoErrorKind::Unsupported, "the share does not support the request"},
    StatusMeaning{status::IoTimeout, IoErrorKind::TimedOut, "the share took too long"},
    StatusMeaning{status::Cancelled, IoErrorKind::Interrupted, "the share cancelled the request"},
    StatusMeaning{status::NoMemory, IoErrorKind::OutOfMemory, "the server is out of memory"},
    StatusMeaning{status::InsufficientResources, IoErrorKind::OutOfMemory, "the server is out of resources"},
    StatusMeaning{status::NetworkNameDeleted, IoErrorKind::NotConnected, "the share was disconnected"},
    StatusMeaning{status::UserSessionDeleted, IoErrorKind::NotConnected, "the session with the server ended"},
    StatusMeaning{status::NetworkSessionExpired, IoErrorKind::NotConnected, "the session with the server expired"},
};

const StatusMeaning* meaning_of(std::uint32_t s) {
  auto found = std::ranges::find(kStatusMeanings, s, &StatusMeaning::status);
  return found == kStatusMeanings.end() ? nullptr : &*found;
}

SmbFailure of_status(std::uint32_t s, std::uint16_t command) {
  switch (s) {
    case 0xC000006D:  // logon failure
    case 0xC000006E:  // account restriction
    case 0xC000006F:  // invalid logon hours
    case 0xC0000070:  // invalid workstation
    case 0xC0000071:  // password expired
    case 0xC0000072:  // account disabled
    case 0xC0000193:  // account expired
    case 0xC0000224:  // password must change
    case 0xC0000234:  // account locked out
      return SmbFailure::SignIn;
    case status::AccessDenied: return SmbFailure::Denied;
    case status::NoSuchFile:
    case status::ObjectNameNotFound:
    case status::ObjectPathNotFound:
    case status::BadNetworkName: return command == command::TreeConnect ? SmbFailure::NoShare : SmbFailure::NoFolder;
    case status::NotADirectory: return SmbFailure::NoFolder;
    case status::NetworkNameDeleted:
    case status::UserSessionDeleted: return SmbFailure::Unreachable;
    default: return SmbFailure::Other;
  }
}

SmbFailure of_client(SmbClientFailureKind kind) {
  switch (kind) {
    case SmbClientFailureKind::SignIn: return SmbFailure::SignIn;
    case SmbClientFailureKind::Transport:
    case SmbClientFailureKind::TimedOut:
    case SmbClientFailureKind::ServerUnresponsive:
    case SmbClientFailureKind::ReconnectFailed:
    case SmbClientFailureKind::DurableHandleLost: return SmbFailure::Unreachable;
    case SmbClientFailureKind::ConnectionLost: return SmbFailure::ConnectionLost;
    case SmbClientFailureKind::Cancelled:
    case SmbClientFailureKind::SessionExpired:
    case SmbClientFailureKind::DfsReferralRequired:
    case SmbClientFailureKind::MalformedData:
    case SmbClientFailureKind::ReadTooLarge: return SmbFailure::Other;
  }
  return SmbFailure::Other;
}

}  // namespace

IoErrorKind status_kind(std::uint32_t s) {
  const StatusMeaning* meaning = meaning_of(s);
  return meaning ? meaning->kind : IoErrorKind::Other;
}

std::string_view status_text(std::uint32_t s) {
  const StatusMeaning* meaning = meaning_of(s);
  return meaning ? meaning->text : "the share refused the request";
}

std::string failure_text(const IoError& error) {
  if (const SmbStatusFailure* s = error.status_failure()) return std::string(status_text(s->status));
  if (const SmbClientFailure* c = error.client_failure()) return c->text;
  return to_string(error);
}

IoError worded_failure(const IoError& error) { return IoError(error.kind, failure_text(error)); }

SmbFailure smb_error_kind(const IoError& error) {
  if (const SmbFailure* f = error.smb_failure()) return *f;
  if (const SmbStatusFailure* s = error.status_failure()) return of_status(s->status, s->command);
  if (const SmbClientFailure* c = error.client_failure()) return of_client(c->kind);
  if (error.kind == IoErrorKind::TimedOut || error.kind == IoErrorKind::NotConnected) return SmbFailure::Unreachable;
  if (error.kind == IoErrorKind::ConnectionReset || error.kind == IoErrorKind::ConnectionAborted ||
      error.kind == IoErrorKind::BrokenPipe) {
    return SmbFailure::ConnectionLost;
  }
  return SmbFailure::Other;
}

}  // namespace notebook::smb
