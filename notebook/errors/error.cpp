// Display texts of I/O failures and the errno mapping.
#include "notebook/errors/error.hpp"

#include <cerrno>
#include <cstring>
#include <cstdio>

namespace notebook {

std::string_view io_error_kind_text(IoErrorKind kind) {
  switch (kind) {
    case IoErrorKind::NotFound: return "entity not found";
    case IoErrorKind::PermissionDenied: return "permission denied";
    case IoErrorKind::ConnectionRefused: return "connection refused";
    case IoErrorKind::ConnectionReset: return "connection reset";
    case IoErrorKind::ConnectionAborted: return "connection aborted";
    case IoErrorKind::NotConnected: return "not connected";
    case IoErrorKind::AddrInUse: return "address in use";
    case IoErrorKind::AddrNotAvailable: return "address not available";
    case IoErrorKind::BrokenPipe: return "broken pipe";
    case IoErrorKind::AlreadyExists: return "entity already exists";
    case IoErrorKind::WouldBlock: return "operation would block";
    case IoErrorKind::NotADirectory: return "not a directory";
    case IoErrorKind::IsADirectory: return "is a directory";
    case IoErrorKind::DirectoryNotEmpty: return "directory not empty";
    case IoErrorKind::ReadOnlyFilesystem: return "read-only filesystem or storage medium";
    case IoErrorKind::StorageFull: return "no storage space";
    case IoErrorKind::InvalidInput: return "invalid input parameter";
    case IoErrorKind::InvalidData: return "invalid data";
    case IoErrorKind::TimedOut: return "timed out";
    case IoErrorKind::WriteZero: return "write zero";
    case IoErrorKind::Interrupted: return "operation interrupted";
    case IoErrorKind::FileTooLarge: return "file too large";
    case IoErrorKind::ResourceBusy: return "resource busy";
    case IoErrorKind::Unsupported: return "unsupported";
    case IoErrorKind::UnexpectedEof: return "unexpected end of file";
    case IoErrorKind::OutOfMemory: return "out of memory";
    case IoErrorKind::Other: return "other error";
  }
  return "other error";
}

IoErrorKind io_error_kind_of_errno(int error_number) {
  switch (error_number) {
    case ENOENT: return IoErrorKind::NotFound;
    case EACCES:
    case EPERM: return IoErrorKind::PermissionDenied;
    case ECONNREFUSED: return IoErrorKind::ConnectionRefused;
    case ECONNRESET: return IoErrorKind::ConnectionReset;
    case ECONNABORTED: return IoErrorKind::ConnectionAborted;
    case ENOTCONN: return IoErrorKind::NotConnected;
    case EADDRINUSE: return IoErrorKind::AddrInUse;
    case EADDRNOTAVAIL: return IoErrorKind::AddrNotAvailable;
    case EPIPE: return IoErrorKind::BrokenPipe;
    case EEXIST: return IoErrorKind::AlreadyExists;
    case EAGAIN: return IoErrorKind::WouldBlock;
    case ENOTDIR: return IoErrorKind::NotADirectory;
    case EISDIR: return IoErrorKind::IsADirectory;
    case ENOTEMPTY: return IoErrorKind::DirectoryNotEmpty;
    case EROFS: return IoErrorKind::ReadOnlyFilesystem;
    case ENOSPC: return IoErrorKind::StorageFull;
    case EINVAL: return IoErrorKind::InvalidInput;
    case ETIMEDOUT: return IoErrorKind::TimedOut;
    case EINTR: return IoErrorKind::Interrupted;
    case EFBIG: return IoErrorKind::FileTooLarge;
    case EBUSY: return IoErrorKind::ResourceBusy;
    case ENOSYS:
    case EOPNOTSUPP: return IoErrorKind::Unsupported;
    case ENOMEM: return IoErrorKind::OutOfMemory;
    default: return IoErrorKind::Other;
  }
}

std::string_view smb_failure_message(SmbFailure failure) {
  switch (failure) {
    case SmbFailure::Unreachable: return "The server can't be reached";
    case SmbFailure::Smb1: return "The server speaks only SMB1";
    case SmbFailure::SignIn: return "The server refused the sign-in";
    case SmbFailure::NoShare: return "The server has no such share";
    case SmbFailure::Denied: return "Access denied";
    case SmbFailure::NoFolder: return "The folder is not on the share";
    case SmbFailure::Other: return "The server refused the request";
    case SmbFailure::ConnectionLost: return "The connection to the server was lost";
  }
  return "The server refused the request";
}

std::string hex_text(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

std::string to_string(const IoError& error) {
  struct Visit {
    const IoError& e;
    std::string operator()(std::monostate) const { return std::string(io_error_kind_text(e.kind)); }
    std::string operator()(const std::string& m) const { return m; }
    std::string operator()(const SmbStatusFailure& f) const {
      return "the server answered status " + hex_text(f.status, 8) + " to command " + std::to_string(f.command);
    }
    std::string operator()(const SmbClientFailure& f) const {
      if (f.status) return f.text + " (status " + hex_text(*f.status, 8) + ")";
      return f.text;
    }
    std::string operator()(SmbFailure f) const { return std::string(smb_failure_message(f)); }
  };
  return std::visit(Visit{error}, error.payload);
}

std::ostream& operator<<(std::ostream& out, const IoError& error) { return out << to_string(error); }

std::unexpected<IoError> io_fail_errno(std::string_view what) {
  int saved = errno;
  return io_fail(io_error_kind_of_errno(saved), std::string(what) + ": " + std::strerror(saved));
}

}  // namespace notebook
