// File data objects: embedded files and pictures, stored outside property sets.
//
// A FileDataStoreObjectReferenceFND (0x094) names a FileDataStoreObject chunk (its Data reference) and
// carries the file's identity GUID as the first 16 body bytes. The chunk (little-endian):
//   0 16 guidHeader {BDE316E7-2665-4511-A4C4-8D4D0B7A9EAC}   16 8 cbLength   24 4 unused   28 8 reserved
//   36 cbLength the file's bytes, then (4 - cbLength) mod 8 padding bytes,
//   then guidFooter {71FBA722-0F79-4A0B-BB13-899256426B24}, ending exactly at the end of the chunk.
// An object of a revision names its file data by a FileDataReference text (UTF-16LE in the store):
//   "<ifndf>{GUID}" the file data object of that GUID in this file, "<file>GUID.onebin" data kept
//   outside the file, "<invfdo>" no file data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/store.hpp"

namespace onestore {


const Guid& file_data_header_guid();
const Guid& file_data_footer_guid();

// The FileData of one chunk, a view into it; failures at `offset` plus the failing field's position.
Result<ByteView> read_file_data_object(ByteView chunk, std::uint64_t offset);
// The FileData of the one object announced under `guid`; every lookup scans every node, so duplicates
// are always caught.
Result<ByteView> find_file_data_object(const RevisionStore& store, const Guid& guid);
// The nodes every lookup examines (0x094 nodes without an absent reference, lists in id order), so that
// many lookups in one store scan them without walking every list; the lookup over them is the same.
std::vector<FileNode> file_data_candidates(const RevisionStore& store);
Result<ByteView> find_file_data_object(const RevisionStore& store, std::span<const FileNode> candidates,
                                       const Guid& guid);

// find_file_data_object over one store's candidates, for many lookups: the candidates are indexed by GUID
// once, and each lookup gives what the scan over them gives, the same failure included.
class FileDataIndex {
 public:
  explicit FileDataIndex(const RevisionStore& store);
  Result<ByteView> find(const Guid& guid) const;

 private:
  const RevisionStore* store_;
  std::vector<FileNode> candidates_;
  std::vector<std::pair<Guid, std::uint32_t>> by_guid_;  // (GUID, candidate position), ascending
  std::optional<std::uint32_t> first_short_;  // the first candidate whose body cannot hold a GUID
};

// Little-endian 16-bit units of consecutive byte pairs; a final odd byte is dropped.
std::vector<std::uint16_t> utf16_units_le(ByteView bytes);

namespace file_data_reference {
struct Internal {
  Guid guid;
  friend bool operator==(const Internal&, const Internal&) = default;
};
struct External {
  std::string name;  // the text after "<file>": the GUID and ".onebin"
  friend bool operator==(const External&, const External&) = default;
};
struct Invalid {
  friend bool operator==(const Invalid&, const Invalid&) = default;
};
}  // namespace file_data_reference

using FileDataReference =
    std::variant<file_data_reference::Internal, file_data_reference::External, file_data_reference::Invalid>;

// A GUID in its 36-character hyphenated form, hex digits of either case.
std::optional<Guid> parse_guid_text(std::string_view text);
// "Invalid file-data reference syntax" at 0 for anything but the three forms.
Result<FileDataReference> parse_file_data_reference(std::string_view text);
// The stored UTF-16LE bytes of a reference: "Odd UTF-16 file-data reference length",
// "Invalid UTF-16 file-data reference", or the syntax failure, all at 0.
Result<FileDataReference> decode_file_data_reference(ByteView utf16le);
// The reference of a FileData object; nothing for any other object.
Result<std::optional<FileDataReference>> decode_file_data_reference(const StoredObject& object);

// Strict UTF-16 to UTF-8; nothing when a surrogate is unpaired.
std::optional<std::string> utf16_to_utf8(std::span<const std::uint16_t> units);

}  // namespace onestore
