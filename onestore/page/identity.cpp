#include "onestore/page/identity.hpp"

namespace onestore {

Expected<ExGuid, PageModelError> next_identity(IdentitySource& source) {
  auto id = source.next();
  if (!id) return std::unexpected(PageModelError::Identity);
  return *id;
}

Expected<ExGuid, PageModelError> new_ex_guid() {
  auto id = next_process_identity();
  if (!id) return std::unexpected(PageModelError::Identity);
  return *id;
}

Expected<Guid, PageModelError> new_guid() {
  auto guid = random_guid();
  if (!guid) return std::unexpected(PageModelError::Identity);
  return *guid;
}

}  // namespace onestore
