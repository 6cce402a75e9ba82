// The listing file: a notebook's listing snapshot kept between runs, in the cache directory.
//
//   <cache root>/listings/<key>.json   key = SHA-256 of the notebook's location text (its UTF-8 bytes) as
//                                      64 lower-case hexadecimal digits
//
// The file is the snapshot's compact JSON (the codec of notebook/json/listing). It is only a record of
// what was read: a file that is missing, cannot be read or does not parse (a path or a member given
// twice, a number out of range, a value of the wrong type) counts as no snapshot at all, and the next
// successful discovery replaces it. It is written whole or not at all, through a temporary file beside it
// and a rename, so a reader never sees a part of one.
#pragma once

#include <string>
#include <string_view>

#include "notebook/cache/replicas.hpp"
#include "notebook/errors/error.hpp"
#include "notebook/json/listing.hpp"

namespace notebook {

// The "listings" folder of the cache directory.
std::string listings_folder(std::string_view cache_root);
// The listing file of the notebook with this location text. Pure: touches no file.
std::string listing_file_path(std::string_view cache_root, std::string_view location);

// The snapshot the file holds; empty for a missing, unreadable or malformed file.
FolderListing read_listing_file(const std::string& path);
// The snapshot written in the file's place, the folder made first (mode 0777 before the umask) when it is
// missing. A failure leaves the previous file as it was. The temporaries a killed save of any listing
// file left in the folder are removed first (write_file_by_rename says which are left alone); `through`
// is the temporary's file, for tests.
IoResult<void> write_listing_file(const std::string& path, const FolderListing& listing,
                                  const TemporaryFileIo& through = {});

}  // namespace notebook
