// A whole protected section decrypted for reading, without opening it for editing: every encrypted
// property payload and every internal file payload that its named revisions use, under a work budget,
// checked against the section's protection and its read-only hashes, and proved by decoding the whole
// document and its page list.
//
// Clear property sets are kept by the object space they were met in and where their payload lies in
// the image, so the store image must stay in place, and outlive the result.
#pragma once

#include <map>
#include <utility>

#include "onestore/document/decode.hpp"
#include "onestore/protected/crypto/key.hpp"
#include "onestore/protected/protection.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/support/secret.hpp"

namespace onestore {

struct ClearPayloads {
  const Revisions* revisions = nullptr;
  // (object space, payload location) -> the payload's clear form
  std::map<std::pair<ExGuid, const std::uint8_t*>, SecretBytes> properties;
  // file data GUID -> the file's bytes, for every Internal file-data reference
  std::map<Guid, SecretBytes> files;
  // Views of the two maps for the document layer's protected decoder.
  ProtectionState state;
};

// Failures, the first ending it (everything decrypted so far is wiped): UnsupportedFormat (a table of
// contents; a revision not encrypted); Store "Protected document transaction checksum mismatch";
// read_only_hashes'; Store "Protected object space has no revision" (a space without revisions or
// without a key container); "Missing encryption key reference"; the container reader's; "Object space
// changes its encryption metadata"; WrongPassword (a space's descriptor is not the protection's);
// WorkLimit (`objects` per loaded revision, `bytes` per payload, drawn before the work); "Read-only
// encrypted object has no hash"; the payload decryption's own; "Decrypted read-only object hash
// mismatch"; "File payload uses inconsistent encryption metadata"; "Protected revision contains clear
// properties"; and, as Store, those of loading, file-data references, file data objects, reachability,
// the document decoder and the page list.
ProtectionResult<ClearPayloads> decrypt_protected_revision(const Revisions& revisions,
                                                           const SectionProtection& protection, WorkBudget& budget);

// The revision with each encrypted payload replaced by its clear form; "Protected object was not
// decoded" for one that was not decrypted.
Result<LoadedRevision> load_protected_revision(const ClearPayloads& payloads, const ExGuid& space, const ExGuid& revision);
Result<Document> decode_protected_document(const ClearPayloads& payloads);

}  // namespace onestore
