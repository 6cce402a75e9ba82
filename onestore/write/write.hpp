// The writing side of the store, in five parts: object payloads and property-set editing; object
// declarations, CompactIDs and the property transplant; the store writer and revision encoding;
// transaction verification; the whole-section rewrite.
//
// What the writer needs to know of the objects it writes: the byte form of a new file-data object
// (its declaration), the split between property-set and file-data objects by JCID, the references a
// property set lists, and the editing of stored property sets.
//
// File-data declarations are laid out in read/references.hpp.
//
// Editing works on an ObjectSpaceObjectPropSet image (laid out in properties.hpp and create.hpp) and
// names these positions of it:
//   OIDs header at 0, its Count C0 in bits 0-23, the CompactIDs at 4 .. 4 + 4 × C0;
//   cProperties at P − 2, the root rgPrids at P (N entries), the root rgData from D = P + 4 × N to E,
//   the image length less its padding.
// The data size of a property is 0 for NoData, Bool and single references, 4 for a reference array (its
// count), the value length for one to eight bytes, 4 + the length for type 7, for an array of sets 4
// (+ 4 for the element id when it has elements) + its element sets, for a nested set that set; a set
// takes 2 + 4 × its properties + their data sizes. A root property's data lies at D + the data sizes of
// the root properties before it, nested sets inline; since the reference streams are consumed depth
// first, the references of one root property (its nested sets' included) are one run of each stream.
//
// An edit rewrites only those runs and the headers it changes (ids, counts, data, CompactIDs, stream
// counts) and copies every other byte as it stands; new properties follow all stored ones in rgPrids
// and rgData, and their references follow all stored ones in the OIDs stream. Flags of the stream
// headers (bits 24-31) are kept. A rewritten image is padded with zeros to a multiple of 8 (an edit
// that changes nothing gives back the bytes as they were, padding included), and every image produced
// has passed parse_property_set; an image edited in place is replaced only when the edit succeeds.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "onestore/write/create.hpp"
#include "onestore/support/error.hpp"
#include "onestore/read/header.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/properties.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/references.hpp"
#include "onestore/read/store.hpp"

namespace onestore {

struct Transaction;  // commit.hpp

// A payload of a new file data object.
struct FilePayload {
  Guid guid;
  ByteView bytes;  // borrowed; must outlive the call
};

// --- Editing stored property sets ---

// An object's data ready for writing: a property-set image (or a file-data declaration), the table its
// CompactIDs resolve through (shared; copied before it is extended), and its JCID.
struct EditableObject {
  std::vector<std::uint8_t> bytes;
  SharedGlobalIdTable global_ids;
  std::uint32_t jcid = 0;
};

// One object's edit: updates of properties it has, properties to add, and the object. The values are
// borrowed and must outlive apply_object_edits.
struct ObjectEdit {
  std::vector<PropertyUpdateView> existing;
  std::vector<PropertyUpdateView> added;
  ExGuid object;
};

// The updates whose identifier (bit 31 ignored) the root set holds, and the others, each in input order.
struct SplitUpdates {
  std::vector<PropertyUpdateView> existing;
  std::vector<PropertyUpdateView> added;
};

// A copy of a Plain object's bytes with a new reference to its table and its JCID; Encrypted and
// FileData objects fail with "Object does not contain editable properties" at 0.
Result<EditableObject> editable_properties(const StoredObject& object);

// Replaces each property the root set has (same identifier and type, bit 31 ignored) and appends the
// others at the end of the root set.
Result<void> patch_properties(std::vector<std::uint8_t>& image, std::span<const PropertyUpdateView> updates);

// The patching engine. Updates may be Bool (no bytes; the id with its value bit replaces the stored
// id), one to eight bytes (exact size), type 7 (at most 0x3FFFFFFF bytes), ObjectID (one CompactID),
// ArrayOfObjectIDs (at most 0xFFFFFF CompactIDs) and, as new properties only, ArrayOfPropertyValues
// (its whole rgData: count, element id, element sets); bit 31 is clear except for Bool. Failures at 0:
// "Duplicate property update" (the same id twice, bit 31 ignored), "Replacement has an invalid property
// value", "Property type cannot be patched", "Property is missing or duplicated" (an existing update
// needs exactly one match, a new one none), "Object reference stream exceeds the format limit";
// "Root property count exceeds the format limit" at P − 2; "Property patches overlap" at the later
// patch's start; the parser's failures on the old or the new image. `extra_references` (whole
// CompactIDs, a caller's guarantee) are appended to the OIDs stream after those of new properties.
// Without any change the result is a copy of `old_image`, padding included.
Result<std::vector<std::uint8_t>> apply_property_patches(ByteView old_image,
                                                         std::span<const PropertyUpdateView> existing,
                                                         std::span<const PropertyUpdateView> added,
                                                         ByteView extra_references);

SplitUpdates split_property_updates(std::span<const PropertyUpdateView> updates,
                                    std::span<const PropertyEntry> root_set);

// One entry per edit, each made from the object's stored image in `revision`. Failures at 0:
// "Duplicate object edit", "Object is absent from the active revision", "Object does not contain
// editable properties", and those of apply_property_patches. An empty list gives an empty map.
Result<std::map<ExGuid, EditableObject>> apply_object_edits(const LoadedRevision& revision,
                                                            std::span<const ObjectEdit> edits);

// Removes every root property whose id equals one of `ids` (bit 31 ignored) with its data and its
// references. Every stream the image has stays, with its flags and the count of references kept; no
// match leaves the image as it is.
Result<void> replace_properties(std::vector<std::uint8_t>& image, std::span<const std::uint32_t> ids);

// Replaces the root array property `array_id` (type 0x10) by one of `elements`, each an element set of
// type `element_id` (0x11) holding one to eight bytes, type-7 values and ObjectIDs; the array becomes
// the last root property and its references follow all stored ones. No elements only removes it.
// Failures at 0: "Property-set arrays need array and element identifiers", "Property-set arrays hold
// scalars and single references", and those of replace_properties and apply_property_patches. The
// caller guarantees (checked; a violation ends the program) at most 65,535 properties per element set
// and values of exactly their size for one to eight bytes and ObjectIDs.
Result<void> encode_property_array(std::vector<std::uint8_t>& image, std::uint32_t array_id,
                                   std::uint32_t element_id,
                                   std::span<const std::vector<PropertyUpdateView>> elements);

// The size of every set of a parsed property set, by index, by the rule above.
std::vector<std::uint64_t> property_set_sizes(const PropertySet& parsed);

}  // namespace onestore

// The objects a commit declares, settled before their revision is encoded: edits checked against the
// revision they join, identical read-only objects shared, unchanged ones dropped; the CompactID
// operations the editing code and the encoder share; the narrowing of global ID tables; and the making
// of EditableObject records, including the copy of one property between objects of different tables.
//
// A CompactID (u32) names an identity through an object's global ID table: bits 0-7 the identity's n,
// bits 8-31 the table index of its GUID. An identity whose n is above 255 has none. Tables written here
// keep indices at or below 0xFFFFFE and hold no zero GUID. A table is shared between the objects that
// use it and is never changed: an object that needs another entry gets a new table of its own.
//
// A new file-data object carries a file-data declaration (laid out in write.hpp) and a table of one
// entry, index 0 -> the object's GUID.
//
// A property copied by reencode_property_set lands in this image (little-endian), the target's other
// properties kept byte for byte:
//   per written stream (OIDs, then OSIDs, then ContextIDs; every stream up to the highest one the
//   target has or that receives references):
//     header u32   Count bits 0-23 = the target's references + the copied ones; bits 24-29 from the
//                  target's header of that stream (zero when it had none); OIDs: bit 31 when only the
//                  OIDs are written, bit 30 when all three are; OSIDs: bit 30 when all three are.
//     body         the target's CompactIDs of that stream, then the copied ones, translated to the
//                  target's table, in the order the parser reads them.
//   cProperties u16  the target's count + 1
//   rgPrids          the target's ids, then the copied id as the source stores it (bit 31 included)
//   rgData           the target's data, then the source's data of the property, nested sets included
//   padding          zero bytes up to a multiple of 8
namespace onestore {

// Checks the edits of a commit against the revision of `graph` (`is_section`: a .one section, else a
// .onetoc2 table of contents), replaces each new read-only object without references by the stored
// reachable object of smallest identity with the same JCID and bytes, or else by the first smaller
// edit like it, and rewrites the object references to it; then drops the edits whose bytes and table
// entries equal a reachable stored object's (only when `graph` has counts). Failures at 0:
// "Read-only object requires a new identity", "An existing object's type cannot be changed", "New
// objects in a table of contents are its entries", "Invalid property object declaration", "File-data
// objects require a section file", "Object identity is absent from its global ID table", "Object
// extension exceeds CompactID capacity", and those of the parsers and of compact_id_for.
Result<std::map<ExGuid, EditableObject>> normalize_object_edits(const ObjectGraph& graph,
                                                                std::map<ExGuid, EditableObject> edits,
                                                                bool is_section);

// The CompactID of `id` in the object's table; a GUID the table lacks is entered at the lowest free
// index, in a new table that becomes the object's own. Failures at 0: "Object identity cannot be added
// to the global ID table" (zero GUID, or no index up to 0xFFFFFE free), then "Object extension exceeds
// CompactID capacity" (the GUID stays entered).
Result<std::uint32_t> compact_id_for(EditableObject& object, const ExGuid& id);
// The same without adding: "Object identity is absent from its global ID table", "Object extension
// exceeds CompactID capacity", at 0.
Result<std::uint32_t> compact_id_in(const ExGuid& id, const GlobalIdTable& table);

// Cuts the tables of the identities' objects down to the entries they use: their own GUIDs and, for
// Plain objects, every index their property sets reference. Objects whose tables hold equal entries
// form one group, taken in table order, and end sharing one new table; a group whose table holds
// exactly what it needs is left alone. Failures at 0: "Object identity is absent from its global ID
// table", "Object extension exceeds CompactID capacity", the parser's; the groups narrowed before
// stay narrowed. Every identity must have an object (checked; a missing one ends the program).
Result<void> narrow_global_id_tables(std::map<ExGuid, StoredObject>& objects, std::span<const ExGuid> identities);
Result<void> narrow_global_id_tables(std::map<ExGuid, StoredObject>& objects, const std::set<ExGuid>& identities);

// A store image held in memory and the file offset at which it begins.
struct ImageRegion {
  std::uint64_t offset;
  ByteView bytes;
};

// The file position (stp, cb) of `bytes`, a range of one of the regions (the first that holds it
// whole). "Stored object data lies outside the store" at 0 when none does.
Result<ChunkRef> stored_data_location(std::span<const ImageRegion> regions, ByteView bytes);

// The record of a new file-data object: its declaration (the texts as UTF-16LE), a one-entry table
// (index 0 -> `guid`) and JCID 0x00080039. "File-data references and extensions are nonempty and
// contain no NUL" at 0 for an empty reference or a zero byte in either text; the extension may be empty.
Result<EditableObject> file_data_reference_property(const Guid& guid, std::string_view reference,
                                                    std::string_view extension);

// The record of an object that page edits produced, its own identity entered in the record's table
// (added to a copy when absent). Plain data is copied with a new reference to its table; FileData is
// declared anew through file_data_reference_property with the object's JCID. Failures at 0: "Page edits
// only produce property objects" (Encrypted), "Invalid UTF-16 file-data declaration", and those of
// file_data_reference_property and compact_id_for.
Result<EditableObject> editable_object_with_identity(const ExGuid& id, const StoredObject& object);

// Gives `target` the source's value of `property` (bit 31 ignored when matching): the target's own
// value is removed, the source's is appended with everything it references, each CompactID translated
// from the source's table to the target's (whose own copy gains the GUIDs it lacks). A property the
// source lacks is only removed. Failures: "Compact ID refers to a missing global ID" at 4 × the
// CompactID's position among the property's references of its stream; "Root property count exceeds the
// format limit" and "Reference stream exceeds the format limit" at 0; those of the parser,
// replace_properties and compact_id_for. The target changes only on success.
Result<void> reencode_property_set(EditableObject& target, const EditableObject& source, std::uint32_t property);

}  // namespace onestore

// The writing half of the file node layer, and the encoding of one new revision of an object space.
//
// A StoreWriter collects everything one commit adds to an existing image without touching it: bytes
// appended after the image's end (every chunk, fragment and list at an 8-aligned file offset), patches of
// existing bytes (only the links and terminators that chain a new fragment onto a list), the lists written
// with their node counts for the transaction log, and the root-list nodes still to be added. Nothing
// reaches an image until the transaction built from the writer is applied (commit.hpp).
//
// What is written (little-endian throughout):
//
//   File node      header u32 = 0x80000000 (Reserved, always 1) | BaseType << 27 | Size << 10 | FileNodeID,
//                  BaseType 0 (no reference), 1 (data chunk) or 2 (file node list); Size, the whole node,
//                  is below 8192. A reference is always stp u64 then cb u32 (StpFormat 0, CbFormat 0); nil is
//                  stp all ones, cb 0. The payload follows.
//   List fragment  magic u64 0xA4567AB1F5F7F4C4, FileNodeListID u32, nFragmentSequence u32, the nodes,
//                  zero padding until the length is 4 modulo 8, nextFragment nil (stp u64 all ones, cb u32
//                  0), footer u64 0x8BC215C38233BA4B: a multiple of 8 bytes. A list is continued by
//                  appending a fragment with the next sequence number and pointing the old fragment's
//                  nextFragment at it; when 4 or more bytes of padding follow the old fragment's last node, a
//                  ChunkTerminatorFND (0x800010FF) goes there first. New lists take the id after the
//                  highest in use.
//   New space      revision manifest list (its nodes, starting with 0x014), an object space manifest list
//                  of 0x00C (gosid) and 0x010 (its reference), and a 0x008 (that list, gosid) for the root
//                  list. ExGuids are 20 bytes: GUID, then n as u32.
//
// A revision manifest as encode_revision writes it:
//   .one      [0x014 gosid, nInstance 0 (new space)]
//             0x01E rid, ridDependent, RevisionRole u32, odcsDefault u16      (no context)
//             0x01F the same, then gctxid                                    (with a context)
//             [0x07C data reference to the key data (protected)]
//             per object group: 0x0B0 list reference, ObjectGroupID
//                               0x084 nil data reference; c8BitOverrides 0, c32BitOverrides 0, crc
//             [0x05A root ExGuid, RootRole u32, per role (full revision)]
//             0x01C
//             An object group is its own list: 0x0B4 ObjectGroupID, 0x022, a 0x024 (index u32, GUID)
//             for each table index the group uses, 0x028, the declarations, 0x0B8. Its crc is the
//             reflected CRC-32 from 0xFFFFFFFF over each declared reference count (4 bytes), XOR
//             0xFFFFFFFF. Objects are grouped by equal global ID tables and keep their table indexes.
//             Declarations: 0x0A5 (data ref; CompactID, JCID, flags u8 = fHasOidReferences |
//             fHasOsidReferences << 1, cRef u32); 0x0C5 for a read-only JCID, the same and the MD5 of
//             the plain data (zero-padded to a multiple of 8 when protected); 0x073 for file data
//             (CompactID, JCID, cRef u32, then the reference and extension texts, each a u32 count of
//             UTF-16 units and the units).
//   .onetoc2  [0x014], 0x01B rid, ridDependent, 8 zero bytes, RevisionRole u32, odcsDefault u16 0,
//             0x021 (one zero byte), a 0x024 for every entry of one new table (the GUIDs of all written
//             objects' tables in byte order, numbered from 0), 0x028, declarations inline: 0x02E (data
//             ref; CompactID, u32 0x00000001 | fHasOidReferences << 16, u16 0, cRef u32) for a full
//             revision or a new object, else 0x042 (data ref; CompactID, u32 flags, cRef u32);
//             [0x059 root CompactID, RootRole u32 (full revision)], 0x01C. Every object's property set
//             is written anew with its CompactIDs renumbered to the new table.
// A full revision (compact_all) depends on none and declares every object and root; any other declares
// the changed objects only and names the revision it follows. Unchanged .one data is not written again:
// its declaration points at the bytes where the current image holds them.
namespace onestore {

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
std::vector<std::uint8_t> encode_list_fragment(std::uint32_t list_id, std::uint32_t sequence,
                                               std::span<const EncodedNode> nodes);

// Overwrites appended bytes (offset >= base; the range must lie in what was appended) or records a patch.
void store_bytes_at(StoreWriter& writer, std::uint64_t offset, ByteView bytes);
// Appends at the next 8-aligned file offset. "Chunk exceeds the encoded length limit" at 0 for 2^32
// bytes or more.
Result<ChunkRef> append_chunk(StoreWriter& writer, ByteView bytes);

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
  // The stored bytes from which `plain` was decrypted when the section was opened (they lie in the
  // image), or none.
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

// The payload of a RevisionRoleAndContextDeclarationFND (0x05D): rid, RevisionRole 1 (u32), gctxid.
std::array<std::uint8_t, 44> role_and_context_payload(const ExGuid& rid, const ExGuid& context);

// The reflected CRC-32 step (polynomial 0xEDB88320) over the value's four little-endian bytes, without
// initial or final inversion.
std::uint32_t crc32_update_u32(std::uint32_t crc, std::uint32_t value);

}  // namespace onestore

// Reading a section commit back before it is accepted: the transaction is read as if it had been applied
// and compared, structure by structure, with what the commit meant to write. Nothing is changed either
// way; the first mismatch is the answer. Tables of contents and whole-section rewrites are not verified.
//
// No copy of the new image is made. Every read goes through a view of the image after the transaction:
// bytes below the transaction's length come from the current image's regions, bytes from it on from the
// appended bytes, and the transaction's patches are laid over both (a later patch wins).
//
// What is read and what must hold (little-endian; layouts as in store.hpp, commit.hpp and above):
//
//   Header      the new 1024 bytes equal the after state's; cTransactionsInLog (96, u32) is the before
//               state's + 1; cbExpectedFileLength (196, u64) is the after state's length, which is the
//               transaction's length plus its appended bytes.
//   Log         from the before state's position on: a fragment of cb bytes has (cb - 12) rounded down to
//               a multiple of 8 bytes of 8-byte entries (srcID u32, switch u32), its nextFragment (stp u64,
//               cb u32) right after them. List entries feed the reflected CRC-32 and give each list id its
//               count (the last entry wins); the first end entry (srcID 1) holds the CRC XOR 0xFFFFFFFF,
//               and the position and CRC after it are the after state's.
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
namespace onestore {

// What a password-protected section's key does for verification; the section layer implements it over
// its key. The verifier never decrypts by itself.
class VerificationProtection {
 public:
  virtual ~VerificationProtection() = default;
  // Clear property-set bytes of stored object data. Its failures pass through.
  virtual Result<std::vector<std::uint8_t>> decrypt_object_data(ByteView stored) const = 0;
  // Clear bytes of a stored embedded payload. Its failures pass through.
  virtual Result<std::vector<std::uint8_t>> decrypt_payload_data(ByteView stored) const = 0;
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

// Writing a whole section again, and three small reads the section and table-of-contents code needs
// around it.
//
// A rewrite appends one transaction to a base image (usually the empty skeleton of
// build_empty_section_image, create.hpp). Per object space, in the order given:
//   every revision, oldest first, as a full revision (encode_revision with compact_all: no ridDependent,
//   a new random rid, every object and root declared, reference counts counted afresh from the roots,
//   every property set written again), the start node carrying the first label's context and role;
//   then, after the space's last revision, one declaration per further label of each revision:
//     0x05C RevisionRoleDeclarationFND            rid (20 bytes), RevisionRole u32        (zero context)
//     0x05D RevisionRoleAndContextDeclarationFND  rid, RevisionRole u32, context (20)     (otherwise)
//   all appended to the space's revision manifest list, or to new lists when the base image lacks the
//   space. Then the embedded payloads (write_file_data_objects, commit.hpp).
// A protected rewrite first appends the section's encryption key container (keys.hpp), ahead of
// everything else and at the first free 8-aligned offset:
//   u64 0xFB6BA385DAD1A067, the EncryptionData bytes, u64 0x2649294F8E198B3C
// and every revision it writes names that container from its 0x07C node.
//
// The base image keeps its header identity (guidFileType, guidFile, guidAncestor, crcName); the header
// records one more transaction.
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
