// Editing of stored property sets: properties replaced, added and removed in an existing
// ObjectSpaceObjectPropSet (laid out in read/properties.hpp), arrays of property sets written into one,
// and the places of a set's parts that the editing code and the property transplant (declare.hpp) work on.
//
// Positions of an image as the operations below name them:
//   the OIDs header at 0, its Count C0, the CompactIDs at 4 .. 4 + 4 × C0;
//   cProperties at P − 2, the root rgPrids at P (N entries), the root rgData from D = P + 4 × N to E,
//   the image length less its padding.
// The data size of a property follows from the layout (property_data_size, read/references.hpp), and a
// set takes 2 + 4 × its properties + their data sizes. A root property's data lies at D + the data sizes
// of the root properties before it, nested sets inline; since the reference streams are consumed depth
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
#include <map>
#include <span>
#include <vector>

#include "onestore/read/objects.hpp"
#include "onestore/read/properties.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/write/property_values.hpp"

namespace onestore {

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

// References per stream (OIDs, OSIDs, ContextIDs).
using StreamCounts = std::array<std::uint64_t, 3>;

// Where one root property of a parsed set lies: its id as stored, its rgData (nested sets included)
// and, per stream, its run of references. The views point into the image.
struct PropertyPlace {
  std::uint32_t id = 0;
  ByteView data;
  std::array<ByteView, 3> references;
};

// The parts of a parsed property set that an edit rebuilds: which streams the image has, each stream's
// body (its header at offset − 4 when present; empty at 0 when not), and the place of every root
// property, in order.
struct PropertySetLayout {
  std::array<bool, 3> present{};
  std::array<StreamRange, 3> streams{};
  std::vector<PropertyPlace> root;
};

// The layout of `image`, whose parse is `parsed`. The stream parser's failures.
Result<PropertySetLayout> property_set_layout(ByteView image, const PropertySet& parsed);

}  // namespace onestore
