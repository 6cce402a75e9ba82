// The mapping of SMB failures to the user's failure kinds: the carried kind first, then a failure
// status with its command, then a failure of the client, then the bare I/O kind.
#include "notebook/smb/failures.hpp"

#include "notebook/smb/wire.hpp"

namespace notebook::smb {
namespace {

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
    case SmbClientFailureKind::Cancelled:
    case SmbClientFailureKind::SessionExpired:
    case SmbClientFailureKind::DfsReferralRequired:
    case SmbClientFailureKind::MalformedData:
    case SmbClientFailureKind::ReadTooLarge: return SmbFailure::Other;
  }
  return SmbFailure::Other;
}

}  // namespace

SmbFailure smb_error_kind(const IoError& error) {
  if (const SmbFailure* f = error.smb_failure()) return *f;
  if (const SmbStatusFailure* s = error.status_failure()) return of_status(s->status, s->command);
  if (const SmbClientFailure* c = error.client_failure()) return of_client(c->kind);
  if (error.kind == IoErrorKind::TimedOut || error.kind == IoErrorKind::NotConnected) return SmbFailure::Unreachable;
  return SmbFailure::Other;
}

}  // namespace notebook::smb
