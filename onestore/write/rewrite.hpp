// Writing a whole section again, and three small reads the section and table-of-contents code needs
// around it.
//
// A rewrite appends one transaction to a base image (usually the empty skeleton of
// build_empty_section_image, create.hpp). Per object space, in the order given:
//   every revision, oldest first, as a full revision (encode_revision with compact_all: no ridDependent,
//   a new random rid, every object and root declared, reference counts counted afresh from the roots,
//   every property set written again), the start node carrying the first label's context and role;
//   then, after the space's last revision, one declaration per further label of each revision: a 0x05C
//   for the zero context, otherwise a 0x05D (both laid out in read/revisions.hpp);
//   all appended to the space's revision manifest list, or to new lists when the base image lacks the
//   space. Then the embedded payloads (write_file_data_objects, commit.hpp).
// A protected rewrite first appends the section's encryption key container (read/keys.hpp), ahead of
// everything else and at the first free 8-aligned offset, without padding, and every revision it writes
// names that container from its 0x07C node.
//
// The base image keeps its header identity (guidFileType, guidFile, guidAncestor, crcName); the header
// records one more transaction.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "onestore/read/graph.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/store.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/write/commit.hpp"

namespace onestore {

// A (context, role) assignment that names a revision; the zero context is none.
struct RevisionLabel {
  ExGuid context;
  std::uint32_t role = 1;
  friend bool operator==(const RevisionLabel&, const RevisionLabel&) = default;
};

struct RewrittenRevision {
  std::vector<RevisionLabel> labels;       // at least one; the first is the revision's own
  std::map<std::uint32_t, ExGuid> roots;   // role -> root object
  std::map<ExGuid, StoredObject> objects;  // every object of the revision, all reachable, data in the clear
};

struct RewrittenSpace {
  ExGuid gosid;
  std::vector<RewrittenRevision> revisions;  // oldest first
};

// The key of a password-protected section as a rewrite uses it; the section layer implements it over
// its key. The rewrite never encrypts by itself.
class SectionKeyHooks {
 public:
  virtual ~SectionKeyHooks() = default;
  // The EncryptionData bytes of the section's encryption key container.
  virtual ByteView encryption_data() const = 0;
  // The data as it is to be stored; draws a fresh initialisation vector. Its failures pass through.
  virtual Result<std::vector<std::uint8_t>> encrypt_object_data(ByteView plain) const = 0;
  // An embedded payload's bytes as they are to be stored. Its failures pass through.
  virtual Result<std::vector<std::uint8_t>> encrypt_payload_data(ByteView plain) const = 0;
  // The stored bytes from which `plain` was decrypted, or none.
  virtual std::optional<ByteView> protected_stored_form(ByteView plain) const = 0;
};

// The base image with every space written again in one transaction; `base` is not changed. Failures at
// 0: "Chunk exceeds the encoded length limit" (a key container of 2^32 bytes or more), "A rewritten
// revision needs a label", "A rewritten section holds nothing" (no list written); the reader's on the
// base image, and those of prepare_append, count_object_references, encode_revision,
// append_to_revision_list, write_file_data_objects, build_transaction and apply_transaction, unchanged.
// A space without revisions adds nothing.
Result<std::vector<std::uint8_t>> rewrite_section(ByteView base, std::span<const RewrittenSpace> spaces,
                                                  std::span<const FilePayload> payloads,
                                                  const SectionKeyHooks* key);

// parse_store, read_revisions and resolve_object_spaces over the image; the first failure.
Result<void> check_store_image(ByteView image);

// The number of revisions in the dependency chain of `rid` (itself, the one it depends on, and so on),
// 1 to 512: chains of 512 or more give 512. The space and every revision of the chain must be known to
// `revisions` (checked; a missing one ends the program), as read_revisions guarantees for a space and
// rid taken from it.
std::uint32_t revision_chain_length(const Revisions& revisions, const ExGuid& space, const ExGuid& rid);

// The guidReference of every FileDataStoreObjectReferenceFND (0x094) with a reference that is neither
// zero nor nil and a payload of at least 16 bytes, by ascending list id and then list order, repeats
// kept.
std::vector<Guid> file_data_guids(const RevisionStore& store);

}  // namespace onestore
