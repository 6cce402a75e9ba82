// What a failed share operation means: the I/O kind of each failure status the server answers (the same
// kind local storage gives for the same situation), the words that say what happened, and the user's
// message: every failure of the SMB layer maps to one of the eight `SmbFailure` kinds
// (notebook/errors/error.hpp holds the kinds and their texts).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "notebook/errors/error.hpp"

namespace notebook::smb {

// The kind a failure status maps to: every status the notebook's storage operations meet has the kind
// the local file system gives for the same situation (a folder that is not empty, DirectoryNotEmpty);
// any other status is Other.
IoErrorKind status_kind(std::uint32_t status);
// What a failure status says, in words about the share ("access denied on the share"); a status without
// words of its own is "the share refused the request".
std::string_view status_text(std::uint32_t status);
// The failure as a person reads it: a failure status in its words, a failure of the client in the
// client's words without the status that caused it, anything else as to_string shows it. It never holds a
// raw status or command number.
std::string failure_text(const IoError& error);
// The failure with failure_text as its message and its kind kept.
IoError worded_failure(const IoError& error);

// Never fails: what it does not recognise is `Other`.
SmbFailure smb_error_kind(const IoError& error);

}  // namespace notebook::smb

namespace notebook {
using smb::smb_error_kind;
}
