// New identities of the page model: the process-wide source's, with its failure as the page model's
// `Identity` kind.
#pragma once

#include "onestore/page/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/support/result.hpp"

namespace onestore {

Expected<ExGuid, PageModelError> next_identity(IdentitySource& source);
Expected<ExGuid, PageModelError> new_ex_guid();
// 16 random bytes marked as a version-4 GUID.
Expected<Guid, PageModelError> new_guid();

}  // namespace onestore
