// Property sets: the ObjectSpaceObjectPropSet that every property-set object carries.
//
// Layout (little-endian; offsets from the start of the property-set bytes):
//   OIDs header u32: Count bits 0-23, bits 24-29 ignored, ExtendedStreamsPresent bit 30,
//                    OsidStreamNotPresent bit 31 (both set is inconsistent); then Count CompactIDs.
//   OSIDs header, present when bit 31 is clear: bit 31 clear, bit 30 equal to the OIDs header's; body.
//   ContextIDs header, present when the OSIDs are and bit 30 is set: bits 30 and 31 clear; body.
//   PropertySet: cProperties u16, rgPrids (u32 each), rgData in rgPrids order, unaligned.
//   Padding: 0 to 7 bytes, only when the total length is a multiple of 8.
// PropertyId: id bits 0-25, type bits 26-30, bit 31 the value of a Bool. Types: 1 NoData, 2 Bool,
// 3/4/5/6 one, two, four, eight bytes, 7 u32 length (<= 0x3FFFFFFF) and data, 8/9 one or u32-count
// CompactIDs from the OIDs, 0xA/0xB from the OSIDs, 0xC/0xD from the ContextIDs, 0x10 u32 count then (when
// count > 0) an element PropertyID of type 0x11 and count nested PropertySets, 0x11 one nested PropertySet.
// The streams are consumed depth first, in the order the parse meets reference properties. The number
// of sets is bounded by half the byte length, since each needs its 2-byte count.
//
// Nothing is copied: the parsed form holds views into the bytes it was given.
#pragma once

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/schema.hpp"

namespace onestore {

// The id compared when properties are matched: bits 0 to 30.
inline std::uint32_t property_key(std::uint32_t id) { return id & 0x7FFFFFFF; }
inline bool property_bool(std::uint32_t id) { return (id >> 31) != 0; }

enum class ReferenceStream : std::uint8_t { Objects, ObjectSpaces, Contexts };

namespace property_value {
struct Empty {};
struct Bytes {
  ByteView bytes;  // for type 0x7 without the length field
};
struct References {
  ReferenceStream stream = ReferenceStream::Objects;
  ByteView ids;  // 4 bytes per CompactID, a range of the stream
};
struct Sets {
  std::uint32_t first = 0;  // [first, end) indices into PropertySet::sets
  std::uint32_t end = 0;
};
}  // namespace property_value

using PropertyValue =
    std::variant<property_value::Empty, property_value::Bytes, property_value::References, property_value::Sets>;

struct PropertyEntry {
  std::uint32_t id = 0;  // as stored, bit 31 included
  PropertyValue value;
};

struct PropertySet {
  std::vector<std::vector<PropertyEntry>> sets;  // 0 is the top-level set
  ByteView padding;
  ByteView root_ids;  // the top-level rgPrids
};

struct PropertyReferences {
  std::vector<ExGuid> objects;
  std::vector<ExGuid> object_spaces;
  std::vector<ExGuid> contexts;
};

struct StreamRange {
  ByteView bytes;
  std::uint64_t offset = 0;  // 0 for an absent stream
};

struct ReferenceStreams {
  StreamRange objects;
  StreamRange object_spaces;
  StreamRange contexts;
};

// Failures at offsets counted from the start of `bytes`.
Result<PropertySet> parse_property_set(ByteView bytes);
// The same parse into `out`, for a caller that parses many sets: the lists of `out` and `spare` are
// reused, and a list `out` no longer needs goes to `spare`. On failure `out` holds no useful sets.
Result<void> parse_property_set_into(ByteView bytes, PropertySet& out, std::vector<std::vector<PropertyEntry>>& spare);
// Reads the stream headers and bodies only and leaves the cursor after them.
Result<ReferenceStreams> read_reference_streams(StoreCursor& cursor);
// References in set order, then property order (not stream order).
Result<PropertyReferences> resolve_property_references(const StoredObject& object);
Result<std::vector<ExGuid>> read_compact_ids(StoreCursor cursor, const GlobalIdTable& table);
// `dense[i]` is the GUID of index i.
Result<std::vector<ExGuid>> resolve_compact_ids_dense(ByteView bytes, std::span<const Guid> dense);

}  // namespace onestore
