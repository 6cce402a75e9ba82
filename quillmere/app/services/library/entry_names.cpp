#include "quillmere/app/services/library/entry_names.hpp"

#include "onestore/onestore.hpp"

namespace quillmere {

bool refused_entry_name(std::string_view name) {
  if (!onestore::is_valid_entry_name(name) || name.find(':') != name.npos) return true;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    // U+0080 to U+009F, the second block of control characters.
    if (byte == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) <= 0x9F) return true;
  }
  return false;
}

}  // namespace quillmere
