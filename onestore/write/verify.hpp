// Reading a section commit back before it is accepted: the transaction is read as if it had been applied
// and compared, structure by structure, with what the commit meant to write. Nothing is changed either
// way; the first mismatch is the answer. Tables of contents and whole-section rewrites are not verified.
//
// No copy of the new image is made. Every read goes through a view of the image after the transaction:
// bytes below the transaction's length come from the current image's regions, bytes from it on from the
// appended bytes, and the transaction's patches are laid over both (a later patch wins).
//
// What must hold, structure by structure (the layouts are those of the reading side: read/header.hpp,
// read/store.hpp, read/revisions.hpp, read/objects.cpp, read/files.hpp; what the writer writes is in
// encode.hpp and commit.hpp):
//
//   Header      the new header equals the after state's; cTransactionsInLog is the before state's + 1;
//               cbExpectedFileLength is the after state's length, which is the transaction's length plus
//               its appended bytes.
//   Log         from the before state's position on, the list entries feed the CRC and give each list id
//               its count (the last entry wins); the first sentinel holds the CRC XOR 0xFFFFFFFF, and the
//               position and CRC after it are the after state's.
//   Lists       every list that grew (each space's revision manifest list, the root list, the file data
//               store list) grew by exactly one new fragment: logged with the after state's count, linked
//               from the before state's last fragment, sequence one on, nil successor, holding exactly the
//               nodes the log adds.
//   Revisions   each new revision's nodes, in the order the commit wrote them: 0x01E or 0x01F (rid,
//               ridDependent, role, odcsDefault 2 when protected, gctxid), the key (0x07C) when protected,
//               object groups (0x0B0 naming a logged list of 0x0B4, 0x022, 0x024 entries, 0x028,
//               declarations, 0x0B8; then 0x084 with no overrides and the CRC of the declared counts),
//               root references (0x05A) of a full revision only, 0x01C; then the labels (0x05D). A full
//               revision declares every object and root, any other exactly its changed objects.
//   Objects     each declaration (0x073, 0x0A5, 0x0C5) names an object of its revision once, with its
//               JCID and count; property-set data read back (decrypted when protected) equals the object's
//               bytes, with flags and MD5 to match, and a reachable object references only reachable ones.
//   Root list   one 0x008 per new space, otherwise 0x090 nodes only.
//   Payloads    one 0x094 per embedded payload, in order, naming a FileDataStoreObject whose data (decrypted
//               when protected) is the payload's bytes.
//
// A write state that cannot describe the image (a log position outside its fragment, a list tail too short
// to be a fragment, a list that lost nodes) is refused with its own message instead of being walked.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "onestore/read/graph.hpp"
#include "onestore/read/store.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/support/secret.hpp"
#include "onestore/write/commit.hpp"
#include "onestore/write/declare.hpp"

namespace onestore {

// What a password-protected section's key does for verification; the section layer implements it over
// its key. The verifier never decrypts by itself.
class VerificationProtection {
 public:
  virtual ~VerificationProtection() = default;
  // Clear property-set bytes of stored object data. Its failures pass through.
  virtual Result<SecretBytes> decrypt_object_data(ByteView stored) const = 0;
  // Clear bytes of a stored embedded payload. Its failures pass through.
  virtual Result<SecretBytes> decrypt_payload_data(ByteView stored) const = 0;
  // Where the section's encryption key data is stored.
  virtual ChunkRef key_data_reference() const = 0;
};

// One revision the commit wrote. `graph` and `changes` are borrowed and must outlive the call.
struct WrittenRevision {
  ExGuid space;
  ExGuid rid;
  std::optional<ExGuid> dependency;
  std::uint32_t role = 1;
  ExGuid context;                          // zero: none
  const ObjectGraph* graph = nullptr;      // the revision's objects and roots, and the reachable counts
  const ReferenceUpdate* changes = nullptr;  // `changed` and `compact_all`
};

// One role-and-context label the commit wrote.
struct WrittenLabel {
  ExGuid space;
  ExGuid rid;
  ExGuid context;
};

// Succeeds when `transaction`, taking the store from `before` to `after`, writes exactly the revisions,
// labels and payloads given (each in the order written); `regions` are the views of the current image.
// `protection` is given for a protected section.
//
// Failures at 0 unless stated, in the order checked:
//   "The transaction header does not commit its bytes"
//   "The write state's log position lies outside its fragment" (at the before state's log_stp)
//   "A transaction log fragment is too short for its link", "The transaction log links back into itself"
//     (both at the fragment's stp)
//   "The transaction log checksum does not match", "The transaction log ends elsewhere than its state"
//   "A sealed space has no list", "A list's nodes disagree with the transaction log",
//   "A list has fewer nodes after the transaction than before",
//   "The write state's list tail is too short for a fragment" (at the tail's stp),
//   "An appended fragment is not linked to its list",
//   "An appended fragment has the wrong list, sequence or successor", "An appended fragment lacks logged
//     nodes" (both at the fragment's stp),
//   "A revision manifest is truncated", "A new space's revision list names another space",
//   "A dependent revision follows none", "A revision starts with the wrong identity, dependency or label",
//   "A protected revision does not name its key", "Unexpected node in a revision manifest",
//   "A revision declares other objects or roots than it changed",
//   "A revision label names another revision or context",
//   "A revision list gains nodes no revision or label declares",
//   "An object group lacks its list", "An object group is not logged", "Unexpected node in an object group",
//   "An object group's count overrides do not match", "A revision declares an unknown object",
//   "A declaration disagrees with its object or its count", "An object declaration lacks its data",
//   "An object's stored bytes differ from its revision", "An object references one its revision cannot reach",
//   "The root list gains other nodes than new spaces declare", "Embedded payloads have no store",
//   "A payload declaration lacks its data", "An embedded payload differs from its declaration",
//   "A chunk lies outside the store", "An appended chunk lies outside the transaction";
// "Truncated structure" at the offset of a field that does not fit in its node; and the failures of the
// fragment envelope and node decoding, CompactID resolution, property parsing, file data objects and the
// protection, passed through.
Result<void> verify_transaction(const WriteState& before, const WriteState& after, const Transaction& transaction,
                                std::span<const ImageRegion> regions, std::span<const WrittenRevision> revisions,
                                std::span<const WrittenLabel> labels, std::span<const FilePayload> payloads,
                                const VerificationProtection* protection);

}  // namespace onestore
