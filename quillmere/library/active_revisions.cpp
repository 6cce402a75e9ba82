#include "quillmere/library/active_revisions.hpp"

namespace quillmere {

std::map<onestore::ExGuid, onestore::ExGuid> active_revision_map(const onestore::Revisions& revisions) {
  std::map<onestore::ExGuid, onestore::ExGuid> active;
  for (const auto& [space, unused] : revisions.object_spaces)
    if (auto revision = onestore::active_default_revision(revisions, space)) active.emplace(space, *revision);
  return active;
}

}  // namespace quillmere
