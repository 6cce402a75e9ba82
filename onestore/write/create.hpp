// New store images made from nothing: the file of a new, empty section (.one), a notebook's table of
// contents (.onetoc2) listing section files, and the smallest section, one object space without any
// revision, from which a whole section is written again.
//
// The structures are laid out by the modules that read them: the header in read/header.hpp, the log and
// the file node lists in read/store.hpp, the root list and the revision manifests in read/revisions.hpp,
// the nodes of a revision's content in read/objects.cpp, property sets in read/properties.hpp. What an
// image built here holds, in file order (every structure after the header at a file offset that is a
// multiple of 8, the gap before it zero):
//
//   header           one committed transaction; random guidFile, guidFileVersion and
//                    guidDenyReadFileVersion, nFileVersionGeneration 1, both legacy references stp
//                    0xFFFFFFFF cb 0, fcrHashedChunkList zero when there is no hashed list,
//                    cbExpectedFileLength the image length; every field the header leaves free is zero.
//   property sets    one per object, in object order.
//   .one, per space  list L: the object group 0x0B4 (G1, 1), 0x022, a 0x024 per global ID table entry,
//                    0x028, a declaration per object (0x0A5, or 0x0C5 for a read-only JCID, whose chunk
//                    also gets a 0x0C2 in the hashed chunk list), 0x0B8. Declaration flags: bit 0 object
//                    references, bit 1 object-space or context references.
//                    list L + 1: 0x014 (nInstance 0), 0x01E (rid (G2, 1), no dependency, role 1,
//                    odcsDefault 0), 0x0B0 naming list L, 0x084 (nil reference, no overrides, the crc of
//                    every cRef), a 0x05A per root, 0x01C.
//   .onetoc2, space  list L + 1: 0x014, 0x01B (time 0, role 1, odcsDefault 0), 0x021, the 0x024 entries,
//                    0x028, a 0x02E per object (jci 1, bit 16 set when the object has object references),
//                    a 0x059 per root, 0x01C. List number L stays unused.
//   both, per space  list L + 2: 0x00C, 0x010 naming list L + 1. Then L advances by 3, from 0x10.
//   root list L      a 0x008 per space, then the 0x004 of the first.
//   hashed list      L + 1, when some object is read-only: its 0x0C2 nodes.
//   log fragment     (list id, node count) entries in the order the lists were written, the sentinel,
//                    nextFragment nil. The image ends here.
//
// Every fragment holds a whole list (sequence 0, nextFragment nil). Every CompactID resolves against the
// image's one global ID table. cRef counts one per root naming the object and one per CompactID in the
// object-reference properties (types 0x08 and 0x09) of the space's objects.
//
// Images from build_store_image (and so create_section_image and create_toc_image) are read back with
// parse_store, read_revisions and resolve_object_spaces and returned only when the reader accepts them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "onestore/read/schema.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/write/encode.hpp"
#include "onestore/write/header_identity.hpp"
#include "onestore/write/property_values.hpp"

namespace onestore {

// A CompactID of the image's global ID table (layout in read/objects.cpp).
using CompactId = std::uint32_t;

struct NewObject {
  std::vector<PropertyUpdate> properties;  // references (types 0x08-0x0D) as CompactIds of this image
  CompactId id = 0;
  std::uint32_t jcid = 0;
};

// One object space with one revision.
struct NewObjectSpace {
  std::vector<std::pair<std::uint32_t, CompactId>> roots;  // (RootRole, object), in order
  std::vector<NewObject> objects;  // the order of the property sets and of the declarations
  CompactId identity = 0;
};

// A section listed by a new table of contents.
struct NewTocEntry {
  std::string name;  // the section's file name, UTF-8
  Guid identity;
};

// Failure at 0: "Invalid section name" (a name with U+0000, "/" or "\", or not ending in ".one" in any
// ASCII case); then those of edit_time_now, the random source and build_store_image.
Result<std::vector<std::uint8_t>> create_section_image(std::string_view name, std::optional<std::uint32_t> color);
Result<std::vector<std::uint8_t>> create_section_image(std::string_view name, std::optional<std::uint32_t> color,
                                                       const RandomSource& random);

// Entry k of n takes table index k, index 0 being the root's.
inline constexpr std::size_t kMaxTocEntries = kMaxGlobalIdIndex;

// Failures at 0: "Invalid table-of-contents filename or section count" (a name with U+0000, "/" or "\",
// not ending in ".onetoc2" in any ASCII case, or more than kMaxTocEntries entries); "Invalid or duplicate
// section filename or identity" (an entry name with U+0000, "/" or "\", not ending in ".one", or equal to
// an earlier one in full Unicode lower case; a zero or repeated GUID); then those of build_store_image.
Result<std::vector<std::uint8_t>> create_toc_image(std::string_view name, std::span<const NewTocEntry> entries);
Result<std::vector<std::uint8_t>> create_toc_image(std::string_view name, std::span<const NewTocEntry> entries,
                                                   const RandomSource& random);

// The whole image laid out above; `spaces` must not be empty and every root's table index must lie in the
// image's table (both checked: a violation ends the program); the first space is the root object space.
// Only the name's CRC is stored. Failures: the random source's, encode_property_set's, "Chunk exceeds the
// encoded length limit" at 0 (a property set or fragment of 2^32 bytes or more), encode_file_node's, and
// the first failure of the reader on the finished image.
Result<std::vector<std::uint8_t>> build_store_image(std::string_view name, bool is_toc,
                                                    std::span<const NewObjectSpace> spaces);
Result<std::vector<std::uint8_t>> build_store_image(std::string_view name, bool is_toc,
                                                    std::span<const NewObjectSpace> spaces,
                                                    const RandomSource& random);

// Appends the log fragment (the 8-byte `entries`, the sentinel, nextFragment nil) and fills the header of
// `image`, whose first 1024 bytes are still zero. Failures: "Chunk exceeds the encoded length limit" at 0
// (a fragment above 0xFFFFFFFF bytes), then the random source's (guidFile, guidFileVersion,
// guidDenyReadFileVersion, in that order); the image is unchanged on failure.
Result<void> write_store_header(std::vector<std::uint8_t>& image, bool is_toc, ByteView entries,
                                std::optional<ChunkRef> hashed_chunk_list, ChunkRef root_list,
                                const HeaderAncestor& ancestor);
Result<void> write_store_header(std::vector<std::uint8_t>& image, bool is_toc, ByteView entries,
                                std::optional<ChunkRef> hashed_chunk_list, ChunkRef root_list,
                                const HeaderAncestor& ancestor, const RandomSource& random);

// Places the nodes as the list's only fragment at the image's next 8-aligned offset and gives where it
// lies. "Chunk exceeds the encoded length limit" at 0 for a fragment of 2^32 bytes or more.
Result<ChunkRef> append_list_fragment(std::vector<std::uint8_t>& image, std::uint32_t list_id,
                                      std::span<const EncodedNode> nodes);

// A section of one object space `space` without a revision: list 16 (0x014), list 17 (0x00C, 0x010 to
// list 16), root list 18 (0x008 to list 17, 0x004), log entries (16, 1), (17, 2), (18, 2). The header
// carries the given guidAncestor and crcName. Not read back. Failures: those of write_store_header.
Result<std::vector<std::uint8_t>> build_empty_section_image(const ExGuid& space, const HeaderAncestor& ancestor);
Result<std::vector<std::uint8_t>> build_empty_section_image(const ExGuid& space, const HeaderAncestor& ancestor,
                                                            const RandomSource& random);

}  // namespace onestore
