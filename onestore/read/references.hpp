// What both the reading and the writing side know of an object's data: the file-data declaration that
// file-data objects carry instead of a property set, the split between the two by JCID, the references a
// property set lists, the sizes of property data, and the changed span between two identity lists.
//
// File-data declaration (little-endian): u32 a, a bytes of the file-data reference (UTF-16LE, no
// terminator), u32 b, b bytes of the extension (UTF-16LE, with its period, as ".png"); exactly 8 + a + b
// bytes. Objects with JCID 0x00080036, 0x00080039 or 0x0008003A carry one instead of a property set.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "onestore/read/objects.hpp"
#include "onestore/read/properties.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"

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

}  // namespace onestore
