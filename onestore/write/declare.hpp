// The objects a commit declares, settled before their revision is encoded: edits checked against the
// revision they join, identical read-only objects shared, unchanged ones dropped; the CompactID
// operations the editing code and the encoder share; the narrowing of global ID tables; and the making
// of EditableObject records, including the copy of one property between objects of different tables.
//
// CompactIDs are laid out in read/objects.cpp; an identity whose n is above 255 has none. Tables written
// here keep indices at or below kMaxGlobalIdIndex and hold no zero GUID. A table is shared between the
// objects that use it and is never changed: an object that needs another entry gets a new table of its
// own. A new file-data object carries a file-data declaration (laid out in read/references.hpp) and a
// table of one entry, index 0 -> the object's GUID.
//
// A property copied by reencode_property_set lands in a property set (laid out in read/properties.hpp)
// that keeps the target's other properties byte for byte:
//   streams     every stream up to the highest one the target has or that receives references, each
//               with the target's CompactIDs of that stream, then the copied ones translated to the
//               target's table, in the order the parser reads them; Count covers both, bits 24-29 come
//               from the target's header of that stream (zero when it had none), and the two flags of
//               the OIDs header say which streams were written.
//   properties  cProperties the target's count + 1; rgPrids the target's ids, then the copied id as the
//               source stores it (bit 31 included); rgData the target's data, then the source's data of
//               the property, nested sets included; zero padding up to a multiple of 8.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string_view>

#include "onestore/read/graph.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/store.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/write/edit.hpp"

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

// The table a shared table stands for: an empty one when there is none.
const GlobalIdTable& table_of(const SharedGlobalIdTable& table);
// The index of the first entry (in index order) holding `guid`.
std::optional<std::uint32_t> global_id_index(const GlobalIdTable& table, const Guid& guid);
// The CompactID of `id` at table index `index`: "Object extension exceeds CompactID capacity" at 0 when
// its n is above 255.
Result<std::uint32_t> compact_id_at(std::uint32_t index, const ExGuid& id);

// The CompactID of `id` in the object's table; a GUID the table lacks is entered at the lowest free
// index, in a new table that becomes the object's own. Failures at 0: "Object identity cannot be added
// to the global ID table" (zero GUID, or no index up to kMaxGlobalIdIndex free), then "Object extension exceeds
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
// (index 0 -> `guid`) and JCID kPictureFileJcid. "File-data references and extensions are nonempty and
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
