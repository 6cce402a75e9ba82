// Text in the stored UTF-16LE form: the encoding side. Stored texts are decoded by the reading side
// (read/files.hpp); what is encoded here is the UTF-8 text of the callers. Also the ASCII case folding
// by which names and identity texts are compared.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace onestore {

// UTF-16LE code units of the UTF-8 text and one terminating zero unit: 2 × (units + 1) bytes. A
// malformed UTF-8 sequence becomes U+FFFD (one per maximal ill-formed subpart), so it never fails.
std::vector<std::uint8_t> utf16le_bytes(std::string_view text);

// Equal when only the letters A to Z and a to z are folded; every other byte compares as it is.
bool ascii_iequal(std::string_view a, std::string_view b);
// Whether `text` ends with `suffix`, compared as ascii_iequal compares.
bool ends_with_ascii_folded(std::string_view text, std::string_view suffix);

}  // namespace onestore
