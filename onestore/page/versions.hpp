// Small operations of page versions: the section operation that restores a version. The version metadata
// of a revision and the identity transform of version identities are the section layer's
// (section/versions/versions.hpp), which lists, opens and restores versions.
#pragma once

#include "onestore/page/op/edit.hpp"
#include "onestore/section/versions/versions.hpp"
#include "onestore/support/error.hpp"

namespace onestore {

// With a fresh GUID; fails only when the random source does ("System random source failed").
Result<section_op::RestoreVersion> restore_version_op(const ExGuid& page, const ExGuid& version);

}  // namespace onestore
