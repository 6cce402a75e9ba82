// What the writer needs to know of the objects it writes: the byte form of a new file-data object
// (its declaration), the split between property-set and file-data objects by JCID, the references a
// property set lists, and the editing of stored property sets.
//
// File-data declaration (little-endian): u32 a, a bytes of the file-data reference (UTF-16LE, no
// terminator), u32 b, b bytes of the extension (UTF-16LE, with its period, as ".png"); exactly 8 + a + b
// bytes. Objects with JCID 0x00080036, 0x00080039 or 0x0008003A carry one instead of a property set.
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

#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "onestore/create.hpp"
#include "onestore/error.hpp"
#include "onestore/identity.hpp"
#include "onestore/objects.hpp"
#include "onestore/properties.hpp"

namespace onestore {

// The bytes a property takes in its set's rgData; nested sets are sized in `set_sizes` (property_set_sizes).
std::uint64_t property_data_size(const PropertyEntry& entry, std::span<const std::uint64_t> set_sizes);

struct FileDataDeclaration {
  ByteView reference;
  ByteView extension;
};

bool is_file_data_jcid(std::uint32_t jcid);

// "Malformed file-data declaration" at 0 unless the bytes are exactly one declaration.
Result<FileDataDeclaration> parse_file_data_declaration(ByteView bytes);
// FileData for the file-data JCIDs (the declaration parsed), Plain for every other; ref_count 0.
Result<StoredObject> stored_object_payload(std::uint32_t jcid, ByteView data, SharedGlobalIdTable global_ids);
// CompactIDs of the OID stream references of a Plain object, set order then property order; none for
// Encrypted and FileData objects.
Result<std::vector<std::uint32_t>> object_references(const StoredObject& object);
// Table index (CompactID >> 8) of every reference of every stream, duplicates kept.
Result<std::vector<std::uint32_t>> referenced_table_indices(ByteView property_set);
// The part of each list between their longest common prefix and their longest common suffix.
std::pair<std::span<const ExGuid>, std::span<const ExGuid>> changed_identity_span(std::span<const ExGuid> a,
                                                                                  std::span<const ExGuid> b);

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
