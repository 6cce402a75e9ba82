// Whole revisions and documents decoded into the typed document, with the checks between their objects;
// protected sections decoded from their clear objects; and a section's page list. The walk and the layout
// of a section it follows are described in decode.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "onestore/document/kinds.hpp"
#include "onestore/document/objects.hpp"
#include "onestore/document/payloads.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"

namespace onestore {

struct DecodedRevision {
  std::map<std::uint32_t, ExGuid> roots;
  DocumentObjects objects;  // every object reachable from the roots
  // Per decoded, non-encrypted object in ascending order: (referenced space, zero context) for each
  // object-space reference, then (this space, context) for each context reference.
  std::vector<std::pair<ExGuid, ExGuid>> space_references;
};
using DocumentRevision = DecodedRevision;

Result<DecodedRevision> decode_revision(const ExGuid& space, const LoadedRevision& revision, bool decode_toc,
                                        const PayloadSource& payloads);

// The latest last-modified time (Time32) among the revision's objects: every edit stamps it on what it
// changes and on the objects above, so for a page it is when the page last changed. None when no object
// stores one.
std::optional<std::uint32_t> latest_modified(const DecodedRevision& revision);

struct DocumentSpace {
  std::map<ExGuid, ExGuid> contexts;  // context reached -> the revision in force for it (role 1)
  std::map<ExGuid, DocumentRevision> revisions;
};

struct Document {
  Guid file_id;
  std::map<ExGuid, DocumentSpace> spaces;
  ExGuid root;
};

// The context of version histories, skipped when it has no revision.
const ExGuid& version_history_context();

Result<Document> decode_document(const Revisions& revisions);

// What the protected-section services fill while decrypting: the clear property set of every encrypted
// payload, and the clear bytes of every embedded file. A payload is named by the object space it was met
// in and by where its bytes lie in the image (so the image must not move while the state is used): one
// object may be stored differently in two revisions, and each revision must get its own clear form.
struct ProtectionState {
  std::map<std::pair<ExGuid, const std::uint8_t*>, ByteView> properties;
  std::shared_ptr<const std::map<Guid, ByteView>> files;
};

// Loads a revision and gives each Encrypted object the clear property set of its payload; one without
// fails with "Protected object was not decoded".
Result<LoadedRevision> load_protected_revision(const ProtectionState& state, const Revisions& revisions,
                                               const ExGuid& space, const ExGuid& revision);
Result<Document> decode_protected_document(const Revisions& revisions, const ProtectionState& state);

// The revision the space's default context resolves to, or "Object space has no active revision".
Result<const DocumentRevision*> active_root_object(const Document& document, const ExGuid& space);
// For every object reachable from `from` through children, contents and structure: the objects that
// reference it, once per reference; "Page content is unavailable" for a missing object.
Result<std::map<ExGuid, std::vector<ExGuid>>> reachable_objects_from(const DocumentRevision& revision,
                                                                    std::span<const ExGuid> from);

// --- Pages of a section ---

struct SectionPage {
  ExGuid space;
  ExGuid page;
  friend bool operator==(const SectionPage&, const SectionPage&) = default;
};

Result<std::vector<SectionPage>> section_pages(const Document& document);

}  // namespace onestore
