// Single properties of stored objects as the page-list operations read and write them: the own
// (top-level) properties of an object's stored property set, by their whole identifier word, and the
// little-endian value bytes of new properties.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "onestore/read/objects.hpp"
#include "onestore/section/section.hpp"
#include "onestore/support/error.hpp"
#include "onestore/write/write.hpp"

namespace onestore {

// `width` bytes of `value`, little-endian.
inline std::vector<std::uint8_t> le_value(std::uint64_t value, int width) {
  std::vector<std::uint8_t> out;
  push_le(out, value, width);
  return out;
}
inline std::vector<std::uint8_t> float_value(float value) { return le_value(std::bit_cast<std::uint32_t>(value), 4); }
inline std::vector<std::uint8_t> guid_value(const Guid& guid) { return {guid.bytes.begin(), guid.bytes.end()}; }
// A reference property's value: each CompactID as 4 bytes, in order.
inline std::vector<std::uint8_t> compact_ids_value(std::span<const std::uint32_t> ids) {
  std::vector<std::uint8_t> out;
  for (const std::uint32_t id : ids) append_u32(out, id);
  return out;
}

// The objects of a space as the section holds them: its working objects, or its stored revision.
const LoadedRevision& space_objects(const ObjectSpaceState& state);

// The bytes of the first own property with identifier `id` that carries bytes; none when there is none,
// or when the object holds no plain property set. The parser's failures.
Result<std::optional<ByteView>> own_property_bytes(const StoredObject& object, std::uint32_t id);

// The first own 16-byte identifier `id` as a GUID (NotebookManagementEntityGuid and the like): none when
// the first property with bytes under `id` is missing or of another length.
Result<std::optional<Guid>> own_guid_property(const StoredObject& object, std::uint32_t id);

// Sets the reference property `id` (a list of object or object-space references, type 0x09 or 0x0B) of
// `object` to `targets`, replacing its value or adding it last; the targets' GUIDs join the object's
// table. Failures: "Object extension exceeds CompactID capacity" (an n above 255), and those of
// encode_property_set and reencode_property_set.
Result<void> set_reference_list(EditableObject& object, std::uint32_t id, std::span<const ExGuid> targets);

}  // namespace onestore
