// Small operations of page versions: the section operation that restores a version, the version metadata
// of a revision, and the identity transform of version identities.
#pragma once

#include <optional>

#include "onestore/document/decode.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/support/error.hpp"

namespace onestore {

// With a fresh GUID; fails only when the random source does ("System random source failed").
Result<section_op::RestoreVersion> restore_version_op(const ExGuid& page, const ExGuid& version);
// The role-4 root decoded, when it is a RevisionMetadata; none without such a root or object.
Result<std::optional<kind::RevisionMetadata>> revision_metadata(const LoadedRevision& revision);
std::optional<kind::RevisionMetadata> revision_metadata(const DecodedRevision& revision);
// The GUID bytes exclusive-ored with `mask`; n unchanged.
ExGuid xor_guid(ExGuid& identity, const Guid& mask);

}  // namespace onestore
