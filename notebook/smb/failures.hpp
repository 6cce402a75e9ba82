// What a user is told of a failed share operation: every failure of the SMB layer maps to one of the
// seven `SmbFailure` kinds (notebook/io/error.hpp holds the kinds and their texts).
#pragma once

#include "notebook/io/error.hpp"

namespace notebook::smb {

// Never fails: what it does not recognise is `Other`.
SmbFailure smb_error_kind(const IoError& error);

}  // namespace notebook::smb

namespace notebook {
using smb::smb_error_kind;
}
