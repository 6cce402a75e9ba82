#include "onestore/page/versions.hpp"

namespace onestore {

Result<section_op::RestoreVersion> restore_version_op(const ExGuid& page, const ExGuid& version) {
  auto guid = random_guid();
  if (!guid) return std::unexpected(guid.error());
  return section_op::RestoreVersion{page, version, *guid};
}

}  // namespace onestore
