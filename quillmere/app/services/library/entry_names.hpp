// The names a notebook's folder or a copied section or package file may take: what the store takes as
// an entry name ("/", "\", "." and ".." and the like refused), and no ":" or control character, which
// other systems' file names cannot hold and which would garble a listing.
#pragma once

#include <string_view>

namespace quillmere {

[[nodiscard]] bool refused_entry_name(std::string_view name);

}  // namespace quillmere
