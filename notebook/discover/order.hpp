// Table-of-contents order and copies. A folder's table of contents orders its sections and groups; a
// notebook may hold several files with one identity (a section file copied into another folder, a group
// folder copied with its table of contents), and one of them must be the one the user works with.
//
// Ordering a folder: each section's key is (the order number its identity has in the folder's table of
// contents, else 0xFFFFFFFF; its path), a group's the same with its own table of contents' identity;
// keys compare by number, then path byte-wise. Listed entries come first in the table's order, the rest
// by path. Every section, and every group with a table of contents, is recorded as an occurrence of its
// identity; `in_toc` when the folder's table has a reference with that identity whose name equals the
// entry's own name (ASCII case folded; a reference without a name never matches).
//
// Resolving copies, over the whole tree once every folder is ordered:
// - groups: of the occurrences of one table-of-contents identity, the winner is listed first, then the
//   one modified last, then the shorter path, then byte-wise. Every other group is removed from the tree
//   with a skipped entry "A copy of “<winner's last name>”, which opens instead" (CopyOf the winner).
// - sections: of the occurrences of one section identity outside the removed groups, the winner is
//   listed first, then the shorter path, then byte-wise. Every other one is marked `copy`.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "notebook/discover/tree.hpp"
#include "notebook/json/listing.hpp"
#include "onestore/support/identity.hpp"

namespace notebook {

struct IdentityOccurrence {
  std::string path;            // the section file, or the group folder
  std::uint64_t modified = 0;  // of the file's record in the new snapshot (a group's: its table of contents)
  bool is_toc = false;         // a group's table of contents
  bool in_toc = false;         // the parent folder's table of contents lists it by name
  friend bool operator==(const IdentityOccurrence&, const IdentityOccurrence&) = default;
};
// Every place an identity was found, in the order found.
using IdentityMap = std::map<onestore::Guid, std::vector<IdentityOccurrence>>;

// Sorts the folder's sections and groups, fills `order` and `unresolved`, and records its occurrences.
void order_folder(DiscoveredFolder& folder, std::span<const TocReference> references, IdentityMap& identities,
                  const FolderListing& snapshot);

// Removes copy groups and marks copy sections through the whole tree.
void resolve_copies(DiscoveredFolder& root, const IdentityMap& identities);

}  // namespace notebook
