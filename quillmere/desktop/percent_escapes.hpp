// Percent escapes of addresses (file:, data: and smb: addresses) read back into the bytes they stand for.
#pragma once

#include <string>
#include <string_view>

namespace quillmere {

// The text's bytes with each "%" and two hexadecimal digits (either case) replaced by the byte they
// give; a "%" without two such digits after it stays as it is. The result may be no UTF-8.
[[nodiscard]] std::string percent_decode_bytes(std::string_view text);

}  // namespace quillmere
