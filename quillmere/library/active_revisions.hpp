// Which revision of each object space of a store is the one readers see: the map the synchronization
// compares stores by.
#pragma once

#include <map>

#include "onestore/onestore.hpp"

namespace quillmere {

// Each object space with the identity of its active default revision, in identity order; a space without
// one is left out.
[[nodiscard]] std::map<onestore::ExGuid, onestore::ExGuid> active_revision_map(const onestore::Revisions& revisions);

}  // namespace quillmere
