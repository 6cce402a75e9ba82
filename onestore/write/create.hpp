// Making new store content: property sets from values, then whole new images.
//
// Property sets of new objects: a list of property values turned into the stored
// ObjectSpaceObjectPropSet, and the text and measurement values the editing code puts into them.
//
// Encoded image (little-endian), in this order:
//   OIDs header u32      Count (bits 0-23) = object references; bits 24-29 zero; bit 30 set when a
//                        ContextIDs stream follows; bit 31 set when no OSIDs stream follows.
//   OIDs body            Count CompactIDs (u32 each).
//   OSIDs header + body  written when there is an object-space or a context reference (Count 0 when
//                        only contexts exist); bit 30 as in the OIDs header, bit 31 zero.
//   ContextIDs h + body  written when there is a context reference; the header is the Count alone.
//   cProperties u16      number of properties.
//   rgPrids              the PropertyIds in list order, bit 31 (a Bool's value) as given.
//   rgData               per property in list order: NoData, Bool and single references nothing; one,
//                        two, four, eight bytes the value; type 7 u32 length (at most 0x3FFFFFFF) then
//                        the value; reference arrays their u32 count.
//   padding              zero bytes up to the next multiple of 8 (none when already aligned).
// Within each stream the references appear in list order, and within one array value in the order
// given. Only flat sets are written: arrays of property sets are added to an existing image by
// encode_property_array (write.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/write/header_identity.hpp"

namespace onestore {

// One file node as it will stand in a fragment.
using EncodedNode = std::vector<std::uint8_t>;

// One property of a new set. It owns its value, since the values of new objects are usually built on
// the spot (texts, measurements, CompactIDs). A Bool carries its value in bit 31 of `id` and has no
// bytes; fixed-size values are given in their stored little-endian form, a type-7 value without its
// length, references as 4-byte CompactIDs of the table the object is written with.
struct PropertyUpdate {
  std::uint32_t id = 0;
  std::vector<std::uint8_t> value;
};

// The same, with the value borrowed: the editing operations (write.hpp) take updates in this form, so a
// caller can patch with bytes it holds elsewhere (a stored value, a slice of a buffer) without copying
// them. The bytes must outlive the call.
struct PropertyUpdateView {
  std::uint32_t id = 0;
  ByteView value;

  PropertyUpdateView() = default;
  PropertyUpdateView(std::uint32_t property, ByteView bytes) : id(property), value(bytes) {}
  // Implicit, so that a list of owned updates converts to borrowed ones.
  PropertyUpdateView(const PropertyUpdate& update) : id(update.id), value(update.value) {}
};

// Borrowed views of a list of owned updates, in order.
std::vector<PropertyUpdateView> property_update_views(std::span<const PropertyUpdate> updates);

// The whole image laid out above. A type-7 value longer than 0x3FFFFFFF bytes fails with "Property data
// exceeds the format length limit" at 0. The caller guarantees the rest (checked; a violation ends the
// program): types 0x1 to 0xD only, NoData and Bool values empty, fixed-size values exactly their size,
// single references 4 bytes, reference arrays a multiple of 4, at most 65,535 properties and at most
// 0xFFFFFF references per stream.
Result<std::vector<std::uint8_t>> encode_property_set(std::span<const PropertyUpdate> properties);

// UTF-16LE code units of the UTF-8 text and one terminating zero unit: 2 × (units + 1) bytes. A
// malformed UTF-8 sequence becomes U+FFFD (one per maximal ill-formed subpart), so it never fails.
std::vector<std::uint8_t> utf16le_bytes(std::string_view text);

inline constexpr std::uint32_t kAuthorInitialsProperty = 0x1C001DF8;
inline constexpr std::uint32_t kAuthorNameProperty = 0x1C001D75;

// The initials (from author_initials) and then the name, each as utf16le_bytes.
std::vector<PropertyUpdate> author_properties(std::string_view name);

// A point in points (1/72 inch), first and second coordinate.
using MeasurementPoint = std::pair<float, float>;

// Each coordinate divided by 36 in single precision (points to half inches) as a 4-byte float, first
// then second coordinate, point after point: 8 bytes per point, no count. Never fails; infinities, NaNs
// and signed zeros go through as they are.
std::vector<std::uint8_t> measurement_bytes(std::span<const MeasurementPoint> points);

}  // namespace onestore

// New store images made from nothing: the file of a new, empty section (.one), a notebook's table of
// contents (.onetoc2) listing section files, and the smallest section, one object space without any
// revision, from which a whole section is written again.
//
// An image built here holds exactly one committed transaction. Every structure after the 1024-byte
// header starts at a file offset that is a multiple of 8, the gap before it zero; all integers are
// little-endian; an ExGuid is stored as its GUID and then n (u32), 20 bytes. In file order:
//
//   header           guidFileType (.one or .onetoc2), random guidFile, guidFileFormat, the four ffv
//                    fields 0x2A (.one) or 0x1B (.onetoc2), both legacy references stp 0xFFFFFFFF cb 0,
//                    cTransactionsInLog 1, guidAncestor and crcName, fcrHashedChunkList (or zero),
//                    fcrTransactionLog, fcrFileNodeListRoot, cbExpectedFileLength = the image length,
//                    random guidFileVersion, nFileVersionGeneration 1, random guidDenyReadFileVersion;
//                    every other byte zero.
//   property sets    one per object, in object order.
//   .one, per space  list L: 0x0B4 (G1, 1), 0x022, 0x024 (index u32, GUID) per global ID table entry,
//                    0x028, a declaration per object, 0x0B8. Declarations: 0x0A5 (data ref; CompactID,
//                    JCID, flags u8, cRef u32), or for a JCID with the read-only bit 0x0C5 (the same, then
//                    the MD5 of the property set), whose chunk also gets a 0x0C2 (data ref; MD5) in the
//                    hashed chunk list. Flags: bit 0 object references, bit 1 object-space or context
//                    references.
//                    list L + 1: 0x014 (gosid, nInstance 0), 0x01E (rid (G2, 1), ridDependent zero, role
//                    1, odcsDefault 0), 0x0B0 (list ref to L; (G1, 1)), 0x084 (nil data ref; 0, 0, the
//                    inverted reflected CRC-32 from 0xFFFFFFFF over every cRef), a 0x05A (root ExGuid,
//                    RootRole) per root, 0x01C.
//   .onetoc2, space  list L + 1: 0x014, 0x01B (rid, ridDependent zero, timeCreation 0 u64, role 1,
//                    odcsDefault 0), 0x021 (one zero byte), the 0x024 entries, 0x028, a 0x02E (data ref;
//                    CompactID, u32 jci 1 | object-reference flag << 16, u16 0, cRef u32) per object, a
//                    0x059 (root CompactID, RootRole) per root, 0x01C. List number L stays unused.
//   both, per space  list L + 2: 0x00C (gosid), 0x010 (list ref to L + 1). Then L advances by 3.
//   root list L      0x008 (list ref to the space's L + 2; gosid) per space, then 0x004 (root gosid).
//   hashed list      L + 1, when some object is read-only: its 0x0C2 nodes.
//   log fragment     (list id, node count) entries in the order the lists were written, the sentinel
//                    (1, CRC of the entries: standard CRC-32 for .one, MsoCrc32 from 0 for .onetoc2),
//                    nextFragment nil (stp all ones u64, cb 0 u32). The image ends here.
//
// Every fragment holds a whole list (sequence 0, nextFragment nil). A CompactID resolves against the
// image's one global ID table: GUID of entry id >> 8, n = id & 0xFF. cRef counts one per root naming the
// object and one per 4-byte CompactID in the object-reference properties (types 0x08 and 0x09) of the
// space's objects.
//
// Images from build_store_image (and so create_section_image and create_toc_image) are read back with
// parse_store, read_revisions and resolve_object_spaces and returned only when the reader accepts them.
namespace onestore {

// A CompactID resolved against the image's global ID table: bits 0-7 n, bits 8-31 the table index.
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
struct TocEntry {
  std::string name;  // the section's file name, UTF-8
  Guid identity;
};

// Failure at 0: "Invalid section name" (a name with U+0000, "/" or "\", or not ending in ".one" in any
// ASCII case); then those of edit_time_now, the random source and build_store_image.
Result<std::vector<std::uint8_t>> create_section_image(std::string_view name, std::optional<std::uint32_t> color);
Result<std::vector<std::uint8_t>> create_section_image(std::string_view name, std::optional<std::uint32_t> color,
                                                       const RandomSource& random);

inline constexpr std::size_t kMaxTocEntries = 0xFFFFFE;

// Failures at 0: "Invalid table-of-contents filename or section count" (a name with U+0000, "/" or "\",
// not ending in ".onetoc2" in any ASCII case, or more than kMaxTocEntries entries); "Invalid or duplicate
// section filename or identity" (an entry name with U+0000, "/" or "\", not ending in ".one", or equal to
// an earlier one in full Unicode lower case; a zero or repeated GUID); then those of build_store_image.
Result<std::vector<std::uint8_t>> create_toc_image(std::string_view name, std::span<const TocEntry> entries);
Result<std::vector<std::uint8_t>> create_toc_image(std::string_view name, std::span<const TocEntry> entries,
                                                   const RandomSource& random);

// The whole image laid out above; `spaces` must not be empty and every root's table index must lie in the
// image's table (both checked: a violation ends the program); the first space is the root object space. Only the name's CRC is stored. Failures: the random source's,
// encode_property_set's, "Chunk exceeds the encoded length limit" at 0 (a property set or fragment of
// 2^32 bytes or more), encode_file_node's, and the first failure of the reader on the finished image.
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

// Author initials: // The full Unicode upper-case form (one character may give up to three) of the first character of each
// word, concatenated. Words are the runs of characters without the White_Space property; a name without
// words gives "". Ill-formed UTF-8 counts as U+FFFD.
std::string author_initials(std::string_view name);

}  // namespace onestore
