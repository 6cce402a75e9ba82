// Folder listings on a share for discovery and the search index: one folder below a share root listed,
// one small file below it read, and a section taken from its cache instead of the share when the cache
// holds exactly the file that is there.
//
// What stays true: every relative path obeys the path rule of the local listings (folder_listing of the
// cache) and is refused with InvalidInput before the share is asked anything; share listings give the
// same entry record as local ones, with the kind taken from the entry's attributes (reparse point 0x400:
// other; directory 0x10: folder; else file), no placeholder pass, and the server's FILETIME as the time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "notebook/local/folder_listing.hpp"
#include "notebook/share/notebook_storage.hpp"
#include "notebook/smb/connection.hpp"
#include "onestore/support/identity.hpp"

namespace notebook {

// A share root without replica folder: `path` with backslashes turned into "/" must obey the path
// rule (else InvalidInput).
IoResult<ShareFolder> share_folder(std::shared_ptr<smb::ShareConnection> connection, std::string_view path);
// The entries of one folder below the root, in the order of their names' bytes; more than `maximum`:
// FileTooLarge.
IoResult<std::vector<FolderEntry>> list_share_folder(const ShareFolder& root, std::string_view relative,
                                                     std::uint64_t maximum);
// One file below the root by a verified read of at most `limit` bytes.
IoResult<std::vector<std::uint8_t>> read_share_notebook_file(const ShareFolder& root, std::string_view relative,
                                                             std::uint64_t limit);
// The cached base image of the section with this identity, when the root has a replica folder holding
// its cache and the share file has exactly the base's header and length; none on every failure or
// difference, and then the caller reads the file from the share.
std::optional<std::vector<std::uint8_t>> read_cached_share_section(const ShareFolder& root, std::string_view relative,
                                                                   const onestore::Guid& identity);

}  // namespace notebook
