// The editable picture of a stored revision, as the section layer opens a revision for editing: the
// revision decoded, its page roots (the content children of its role-1 manifest) and what is reachable
// from them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "onestore/document/document.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/read/objects.hpp"

namespace onestore {

// How a section's objects find their embedded payloads while they are decoded; shared by every revision
// the section opens for editing.
using DecodingContext = std::shared_ptr<const PayloadSource>;

struct EditableRevision {
  std::vector<ExGuid> page_roots;
  // Objects the edits applied since the section layer last collected them have changed; empty here.
  std::vector<ExGuid> change_records;
  DecodingContext context;
  LoadedRevision stored;
  DecodedRevision decoded;
  // Every object reachable from the page roots: the objects referencing it, one entry per reference.
  std::map<ExGuid, std::vector<ExGuid>> reachable;
  std::set<ExGuid> identities;  // of every decoded object
};

// Decodes `revision` of `space` through the document decoder (`option` non-zero: as a table of contents;
// every caller passes 0) and finds its page roots: when the role-1 root is a Manifest among the decoded
// objects, its content children that are decoded objects, in stored order; otherwise none. Failures: the
// decoder's, and "Page content is unavailable" for an object reached from a page root that the revision
// lacks.
Result<EditableRevision> decode_document_definitions(const ExGuid& space, LoadedRevision revision,
                                                     std::uint32_t option, DecodingContext context);

}  // namespace onestore
