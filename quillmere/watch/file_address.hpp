// Percent escapes of addresses (file:, data: and smb: addresses) read back into the bytes they stand
// for, and the path a "file:" address names on this machine.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

// The text's bytes with each "%" and two hexadecimal digits (either case) replaced by the byte they
// give; a "%" without two such digits after it stays as it is. The result may be no UTF-8.
[[nodiscard]] std::string percent_decode_bytes(std::string_view text);

// The path of a "file:" address (the scheme in any case) on this machine: "file:///p",
// "file://localhost/p" or "file:/p", percent-decoded; none for another scheme or host, a relative path
// or a path holding a NUL byte.
[[nodiscard]] std::optional<std::string> local_file_path(std::string_view address);

}  // namespace quillmere
