// Text in the stored UTF-16LE form: the encoding side. Stored texts are decoded by the reading side
// (read/files.hpp); what is encoded here is the UTF-8 text of the callers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace onestore {

// UTF-16LE code units of the UTF-8 text and one terminating zero unit: 2 × (units + 1) bytes. A
// malformed UTF-8 sequence becomes U+FFFD (one per maximal ill-formed subpart), so it never fails.
std::vector<std::uint8_t> utf16le_bytes(std::string_view text);

// The UTF-8 form of one code point, appended.
void append_utf8(std::string& out, std::uint32_t cp);

}  // namespace onestore
