// The writing half of the file node layer, and the encoding of one new revision of an object space.
//
// A StoreWriter collects everything one commit adds to an existing image without touching it: bytes
// appended after the image's end (every chunk, fragment and list at an 8-aligned file offset), patches of
// existing bytes (only the links and terminators that chain a new fragment onto a list), the lists written
// with their node counts for the transaction log, and the root-list nodes still to be added. Nothing
// reaches an image until the transaction built from the writer is applied (commit.hpp).
//
// File nodes and list fragments are laid out in read/store.hpp, the root list, object space manifests and
// revision manifests in read/revisions.hpp, the content nodes of a revision (tables, declarations, object
// groups, count overrides, roots) in read/objects.cpp, ExGuids in support/identity.hpp. What the writer
// chooses where the layouts leave a choice:
//
//   File node      Reserved bit 31 always set; a reference always as stp u64 then cb u32 (StpFormat 0,
//                  CbFormat 0), nil as stp all ones, cb 0.
//   List fragment  the nodes, then zero padding until the length is 4 modulo 8, so that nextFragment and
//                  the footer end the fragment at a multiple of 8. A list is continued by appending a
//                  fragment with the next sequence number and pointing the old fragment's nextFragment at
//                  it; when 4 or more bytes of padding follow the old fragment's last node, a
//                  ChunkTerminatorFND goes there first. New lists take the id after the highest in use.
//   New space      its revision manifest list (starting with 0x014), an object space manifest list of
//                  0x00C and 0x010 (naming the revision manifest list), and a 0x008 naming that list for
//                  the root list.
//
// A revision manifest as encode_revision writes it:
//   .one      [0x014 (nInstance 0), new space only], 0x01E (no context) or 0x01F (with one), role and
//             odcsDefault 2 when protected else 0; [0x07C naming the key data, protected only]; per object
//             group a 0x0B0 and its 0x084 (nil reference, no overrides, the crc of the declared counts);
//             [a 0x05A per role, full revision only]; 0x01C.
//             An object group is its own list: 0x0B4, 0x022, a 0x024 for each table index the group
//             uses, 0x028, the declarations, 0x0B8. Objects are grouped by equal global ID tables and
//             keep their table indexes. Declarations: 0x0A5 (flags bit 0 object references, bit 1
//             object-space or context references); 0x0C5 for a read-only JCID, its MD5 over the plain
//             data zero-padded to a multiple of 8 when protected; 0x073 for file data.
//   .onetoc2  [0x014], 0x01B (time 0, odcsDefault 0), 0x021, a 0x024 for every entry of one new table
//             (the GUIDs of all written objects' tables in byte order, numbered from 0), 0x028, the
//             declarations inline: 0x02E (jci 1, bit 16 set when the object has object references) for a
//             full revision or a new object, else 0x042 (flags as in 0x0A5); [a 0x059 per role, full
//             revision only], 0x01C. Every object's property set is written anew with its CompactIDs
//             renumbered to the new table.
// A full revision (compact_all) depends on none and declares every object and root; any other declares
// the changed objects only and names the revision it follows. Unchanged .one data is not written again:
// its declaration points at the bytes where the current image holds them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "onestore/read/header.hpp"
#include "onestore/read/graph.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/store.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/write/declare.hpp"

namespace onestore {

// One file node as it will stand in a fragment.
using EncodedNode = std::vector<std::uint8_t>;

// The stored forms of identities (support/identity.hpp), appended to `out`.
void append_guid(std::vector<std::uint8_t>& out, const Guid& guid);
void append_ex_guid(std::vector<std::uint8_t>& out, const ExGuid& id);

// References of a file node to a list fragment or a data chunk.
FileNodeRef list_reference(ChunkRef fragment);
FileNodeRef data_reference(ChunkRef chunk);

// The flags byte of an object declaration (0x0A4, 0x0A5, 0x0C4, 0x0C5; the low bits of 0x042 too):
// whether the property set has object references, and whether it has object-space or context ones.
std::uint8_t declaration_flags(bool object_references, bool space_or_context_references);

// A write into bytes of the existing image.
struct Patch {
  std::uint64_t offset = 0;
  std::vector<std::uint8_t> bytes;
  friend bool operator==(const Patch&, const Patch&) = default;
};

// A list written in this commit and its total node count afterwards.
struct ListCount {
  std::uint32_t list_id = 0;
  std::uint64_t count = 0;
  friend bool operator==(const ListCount&, const ListCount&) = default;
};

// Everything one commit adds. Works on its own copy of the store's WriteState, so an abandoned commit
// leaves the store's state as it was.
struct StoreWriter {
  // The append buffer starts with room after a log fragment that ends the image, so that new data
  // begins at log_stp + max(log_cb, 1024) + 32.
  explicit StoreWriter(WriteState write_state);

  WriteState state;
  std::vector<std::uint8_t> append;  // file offset of append[i] is base + i
  std::uint64_t base = 0;            // the image length when the writer was made
  std::vector<Patch> patches;        // offsets below base, in the order made
  std::vector<ListCount> list_counts;
  std::vector<EncodedNode> root_additions;
  std::array<std::uint8_t, kHeaderSize> header{};  // as it was when the writer was made
};

// Failures at 0: "File node exceeds the format size limit" (Size 8192 or more), then "Chunk exceeds the
// encoded length limit" (a cb above 0xFFFFFFFF).
Result<EncodedNode> encode_file_node(std::uint16_t id, const FileNodeRef& reference, ByteView payload);
// The node encoded and appended to `nodes`; encode_file_node's failures. Without a reference, a node of
// base type 0.
Result<void> append_file_node(std::vector<EncodedNode>& nodes, std::uint16_t id, const FileNodeRef& reference,
                              ByteView payload);
Result<void> append_file_node(std::vector<EncodedNode>& nodes, std::uint16_t id, ByteView payload = {});
std::vector<std::uint8_t> encode_list_fragment(std::uint32_t list_id, std::uint32_t sequence,
                                               std::span<const EncodedNode> nodes);

// Overwrites appended bytes (offset >= base; the range must lie in what was appended) or records a patch.
void store_bytes_at(StoreWriter& writer, std::uint64_t offset, ByteView bytes);
// Appends at the next 8-aligned file offset. "Chunk exceeds the encoded length limit" at 0 for 2^32
// bytes or more.
Result<ChunkRef> append_chunk(StoreWriter& writer, ByteView bytes);
// The same for one chunk made of `parts` in order, each copied once, straight into the append buffer.
Result<ChunkRef> append_chunk(StoreWriter& writer, std::span<const ByteView> parts);

struct StartedList {
  ChunkRef fragment;  // the list's only fragment
  ListTail tail;
};

// A new list of `nodes` under the next free list id. Failures at 0: "File-node list identities are
// exhausted", "Chunk exceeds the encoded length limit".
Result<StartedList> start_file_node_list(StoreWriter& writer, std::span<const EncodedNode> nodes);
// A continuation fragment of the list ending at `tail`; gives the list's new tail. Failures at 0: "Chunk
// exceeds the encoded length limit", "File-node fragment sequences are exhausted".
Result<ListTail> extend_file_node_list(StoreWriter& writer, const ListTail& tail, std::span<const EncodedNode> nodes);

// Places a revision's nodes (and labels) in the space's revision manifest list; a new space gets its
// lists and a root-list addition. "Object space is absent from the root list" at 0 for an existing space
// the state does not know; the failures of the list operations.
Result<void> append_to_revision_list(StoreWriter& writer, const ExGuid& space, bool new_space,
                                     std::span<const EncodedNode> nodes);

// --- Revision encoding ---

// What a password-protected section's key does for the encoder; the section layer implements it over
// its key. The encoder never encrypts by itself.
class RevisionProtection {
 public:
  virtual ~RevisionProtection() = default;
  // The data as it is to be stored; draws a fresh initialisation vector. Its failures pass through.
  virtual Result<std::vector<std::uint8_t>> encrypt_object_data(ByteView plain) const = 0;
  // An embedded payload's bytes as they are to be stored (file payloads have a format of their own).
  // Its failures pass through.
  virtual Result<std::vector<std::uint8_t>> encrypt_payload_data(ByteView plain) const = 0;
  // The stored bytes from which `plain` was decrypted when the section was opened (they lie in the
  // image), or none. Looked up by where `plain` lies in memory: the section keeps its image, segments
  // and clear copies in place for as long as it is open.
  virtual std::optional<ByteView> protected_stored_form(ByteView plain) const = 0;
  // Where the section's encryption key data is stored.
  virtual ChunkRef key_data_reference() const = 0;
};

// One new revision of one object space. `objects` and `changes` are borrowed and must outlive the call.
struct RevisionPlan {
  std::optional<ExGuid> dependency;          // the revision this one follows
  std::optional<ExGuid> rid;                 // absent: a new random one
  const LoadedRevision* objects = nullptr;   // the revision's objects and roots
  const ReferenceUpdate* changes = nullptr;  // `changed` to declare; `compact_all` for a full revision
  std::set<ExGuid> changed_data;             // objects whose property data is new
  std::set<ExGuid> new_objects;              // objects declared for the first time
  ExGuid context;                            // zero: none
  std::uint32_t role = 1;
  ExGuid space;
  bool new_space = false;  // the space has no revision manifest list yet
};

// Where the new data of an object went.
struct NewObjectData {
  ExGuid id;
  ChunkRef chunk;
  friend bool operator==(const NewObjectData&, const NewObjectData&) = default;
};

struct EncodedRevision {
  ExGuid rid;
  std::vector<NewObjectData> new_data;  // .one objects of `changed_data`, in declaration order
};

// Appends the revision's nodes to `out` in file order and its new data and object group lists to the
// writer. `regions` are the images where unchanged data lies; `protection` is given for a protected
// section (never for a table of contents). Failures at 0: "TOC checkpoint requires table-of-contents
// property objects", "Global ID table exceeds CompactID capacity", "System random source failed", "A
// dependent revision needs the revision it follows", "Object identity is absent from its global ID
// table", "Object extension exceeds CompactID capacity", "Encrypted objects cannot be checkpointed",
// "Protected object has no stored form", "Stored object data lies outside the store", those of the
// writer operations above, and those of property parsing, reference resolution and the protection,
// passed through. On failure `out` and the writer hold partial output and are dropped.
Result<EncodedRevision> encode_revision(StoreWriter& writer, const RevisionPlan& plan,
                                        std::span<const ImageRegion> regions, const RevisionProtection* protection,
                                        std::vector<EncodedNode>& out);
// The same with the source of new GUIDs given (the revision's rid when absent, then one per object group).
Result<EncodedRevision> encode_revision(StoreWriter& writer, const RevisionPlan& plan,
                                        std::span<const ImageRegion> regions, const RevisionProtection* protection,
                                        std::vector<EncodedNode>& out, const RandomSource& random);

// The payload of a RevisionRoleAndContextDeclarationFND (0x05D, read/revisions.hpp) giving `rid`
// RevisionRole 1 in `context`.
std::array<std::uint8_t, 44> role_and_context_payload(const ExGuid& rid, const ExGuid& context);

// The reflected CRC-32 step (polynomial 0xEDB88320) over the value's four little-endian bytes, without
// initial or final inversion.
std::uint32_t crc32_update_u32(std::uint32_t crc, std::uint32_t value);

}  // namespace onestore
