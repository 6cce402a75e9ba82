// Test-side assembly of store images, byte by byte from the store layouts. Tests, benchmarks and the
// sample stores use it to make well-formed images and to break one field at a time. It is not the
// store writer: it knows nothing of transactions over existing images.
//
// Three levels:
//   ByteWriter                      little-endian bytes
//   NodeSpec / ImageBuilder         file nodes, list fragments, the transaction log, the header
//   PropertySetSpec / StoreSpec     property sets and whole stores from object spaces, revisions and
//                                   objects, with global ID tables and CompactIDs assigned here
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/read/store.hpp"

namespace onestore::testing {

class ByteWriter {
 public:
  ByteWriter& u8(std::uint8_t v);
  ByteWriter& u16(std::uint16_t v);
  ByteWriter& u32(std::uint32_t v);
  ByteWriter& u64(std::uint64_t v);
  ByteWriter& guid(const Guid& g);
  ByteWriter& ex_guid(const ExGuid& id);
  ByteWriter& bytes(ByteView b);
  ByteWriter& zeros(std::size_t n);
  // One unsigned LEB128 integer, as ink stroke packets hold them.
  ByteWriter& varint(std::uint64_t v);
  // UTF-16LE code units of ASCII/UTF-8 text, no terminator.
  ByteWriter& utf16(std::string_view text);
  std::size_t size() const { return data.size(); }
  std::vector<std::uint8_t> data;
};

std::vector<std::uint8_t> utf16le(std::string_view utf8);

// A GUID for tests: bytes 0..14 zero except byte 0 = `a`, byte 15 = `b` (never the zero GUID when a or
// b is nonzero). ExGuid order between them follows (a, b).
Guid test_guid(std::uint8_t a, std::uint8_t b = 1);
ExGuid test_ex_guid(std::uint8_t a, std::uint32_t n = 1);

// A GUID spread over all 16 bytes: two splitmix64 steps from `state`, each output low byte first, then
// bit 0 of byte 0 set, so it is never the zero GUID. The benchmarks and the section fixture depend on
// these exact bytes.
Guid seeded_guid(std::uint64_t state);

// One file node. `stp` and `cb` are the values after scaling; the formats choose the stored widths
// (a scaled format stores value / 8). A nil reference is stp = kNilStp, cb = 0 and is stored as all
// ones of the stp width. `size` overrides the Size field; `base_type` overrides BaseType (else from kind).
struct NodeSpec {
  std::uint16_t id = 0;
  RefKind kind = RefKind::None;
  std::uint64_t stp = 0;
  std::uint64_t cb = 0;
  std::uint8_t stp_format = 0;
  std::uint8_t cb_format = 0;
  std::vector<std::uint8_t> body{};
  std::optional<std::uint32_t> size{};
  std::optional<std::uint8_t> base_type{};

  static NodeSpec plain(std::uint16_t id, std::vector<std::uint8_t> body = {});
  static NodeSpec data(std::uint16_t id, ChunkRef chunk, std::vector<std::uint8_t> body = {});
  static NodeSpec list(std::uint16_t id, ChunkRef chunk, std::vector<std::uint8_t> body = {});
};

std::vector<std::uint8_t> encode_file_node(const NodeSpec& node);

// How a list's nodes are cut into fragments and framed. Empty `split` puts all nodes in one fragment;
// otherwise split[i] nodes go to fragment i (the remainder to a last fragment). Each fragment is sized to
// its nodes plus `slack` bytes of padding and a terminator when `terminate` is set and room allows.
struct ListOptions {
  std::vector<std::size_t> split;
  std::size_t slack = 0;
  bool terminate = false;
  // Overrides of the first fragment's framing, for breaking one field.
  std::optional<std::uint64_t> header_magic;
  std::optional<std::uint64_t> footer_magic;
  std::optional<std::uint32_t> sequence;
  // The log count recorded for the list; default the number of nodes.
  std::optional<std::uint32_t> count;
};

struct LogEntry {
  std::uint32_t src = 0;
  std::uint32_t value = 0;
  bool sentinel_crc = false;  // compute value as the sound sentinel CRC at this point
};

struct HeaderSpec {
  bool toc = false;
  std::optional<Guid> file_type;   // default from toc
  std::optional<Guid> file_format;
  std::optional<std::uint32_t> reader_version;
  std::optional<std::uint32_t> transactions;  // default: the number of sentinels written
  std::optional<ChunkRef> transaction_log;    // default: the log written
  std::optional<ChunkRef> root_list;          // default: the root list set with set_root
  ChunkRef hashed_chunk_list{kNilStp, 0};
  Guid file = test_guid(0xF1);
  Guid ancestor;
  std::uint64_t generation = 1;
};

class ImageBuilder {
 public:
  explicit ImageBuilder(bool toc = false);

  bool toc() const { return header.toc; }
  // Appends bytes at the next 8-aligned offset and returns where they went.
  ChunkRef append(ByteView bytes);
  void patch(std::uint64_t offset, ByteView bytes);
  std::uint32_t next_list_id() { return next_list_id_++; }

  // Writes a list and records its node count for the log; returns its first fragment.
  ChunkRef add_list(std::uint32_t list_id, const std::vector<NodeSpec>& nodes, const ListOptions& options = {});
  ChunkRef add_list(const std::vector<NodeSpec>& nodes, const ListOptions& options = {}) {
    return add_list(next_list_id(), nodes, options);
  }
  void set_root(ChunkRef root) { root_ = root; }

  // One committed transaction: a list entry for every list added since the last transaction, in list id
  // order, then a sound sentinel.
  std::vector<LogEntry> transaction_entries();
  // Writes the log from explicit entries; `fragment_sizes` cuts it into fragments of those byte sizes
  // (entries that do not fit go to the next one); empty means one fragment that fits all entries.
  ChunkRef write_log(const std::vector<LogEntry>& entries, const std::vector<std::size_t>& fragment_sizes = {});

  // Writes the log (one transaction for every list, when write_log was not called) and the header.
  std::vector<std::uint8_t> finish();

  HeaderSpec header;
  std::vector<std::uint8_t> image;

 private:
  std::uint32_t next_list_id_ = 0x10;
  std::map<std::uint32_t, std::uint32_t> pending_counts_;
  std::optional<ChunkRef> log_;
  std::optional<ChunkRef> root_;
  std::uint32_t sentinels_ = 0;
};

// --- Property sets ---

struct PropertySetSpec;

// One property. References are given as identities and turned into CompactIDs through the table of the
// revision that declares the object (or as raw CompactIDs for malformed sets).
struct PropertySpec {
  std::uint32_t id = 0;  // full PropertyId: id bits, type bits 26-30, bool bit 31
  std::vector<std::uint8_t> bytes{};                 // types 3 to 7
  std::vector<ExGuid> references{};                   // types 8 to 0xD
  std::vector<PropertySetSpec> sets;  // types 0x10 and 0x11 (no initializer: the element type is incomplete here)

  static PropertySpec empty(std::uint32_t pid);                  // type 1
  static PropertySpec boolean(std::uint32_t pid, bool value);    // type 2
  static PropertySpec u8(std::uint32_t pid, std::uint8_t v);
  static PropertySpec u16(std::uint32_t pid, std::uint16_t v);
  static PropertySpec u32(std::uint32_t pid, std::uint32_t v);
  static PropertySpec u64(std::uint32_t pid, std::uint64_t v);
  static PropertySpec blob(std::uint32_t pid, std::vector<std::uint8_t> data);  // type 7
  static PropertySpec object(std::uint32_t pid, ExGuid target);                // type 8
  static PropertySpec objects(std::uint32_t pid, std::vector<ExGuid> targets);  // type 9
  static PropertySpec object_space(std::uint32_t pid, ExGuid target);          // type 0xA
  static PropertySpec object_spaces(std::uint32_t pid, std::vector<ExGuid> targets);
  static PropertySpec context(std::uint32_t pid, ExGuid target);               // type 0xC
  static PropertySpec contexts(std::uint32_t pid, std::vector<ExGuid> targets);
  static PropertySpec set(std::uint32_t pid, PropertySetSpec nested);          // type 0x11
  static PropertySpec array(std::uint32_t pid, std::vector<PropertySetSpec> elements);  // type 0x10
};

struct PropertySetSpec {
  std::vector<PropertySpec> properties{};
};

// The PropertyId with identifier `id` (bits 0-25) and `type`.
std::uint32_t pid(std::uint32_t id, std::uint32_t type);

// Assigns CompactIDs: GUID -> table index.
using CompactIdMap = std::map<Guid, std::uint32_t>;

// The whole ObjectSpaceObjectPropSet of a top-level set: streams (OSIDs and ContextIDs written only when
// used), then the set, then zero padding to a multiple of 8 when `pad`.
std::vector<std::uint8_t> encode_property_set(const PropertySetSpec& spec, const CompactIdMap& ids, bool pad = true);
// Every identity the set references, depth first.
void collect_references(const PropertySetSpec& spec, std::vector<ExGuid>& out);

// --- Whole stores ---

struct ObjectSpec {
  ExGuid id{};
  std::uint32_t jcid = 0x00020001;  // IsPropertySet
  PropertySetSpec properties{};
  std::optional<std::vector<std::uint8_t>> raw_data{};  // property-set bytes as they stand, instead
  std::optional<std::uint32_t> ref_count{};             // default: the count from the revision's graph
  bool read_only = false;  // 0x0C4 with its MD5; implied by a JCID with IsReadOnly
  // A file-data object (0x072): reference text and extension, jcid should carry IsFileData only.
  std::optional<std::string> file_reference{};
  std::string file_extension{};
};

struct RevisionSpec {
  ExGuid rid{};
  ExGuid dependency{};  // zero: none
  std::uint32_t role = 1;
  ExGuid context{};  // zero: none (0x01E); nonzero: 0x01F
  bool encrypted = false;
  std::optional<std::vector<std::uint8_t>> key{};  // EncryptionData of the key container (0x07C)
  std::vector<ObjectSpec> objects{};
  std::map<std::uint32_t, ExGuid> roots{};  // role -> root object (0x059); default: {1: first object}
  bool default_roots = true;
  bool in_object_group = false;  // declare the objects inside one object group
  // Content nodes as they stand, instead of those made from the objects.
  std::optional<std::vector<NodeSpec>> raw_content{};
};

struct RoleDeclaration {
  ExGuid rid{};
  std::uint32_t role = 1;
  ExGuid context{};  // zero: 0x05C, else 0x05D
};

struct SpaceSpec {
  ExGuid gosid{};
  std::vector<RevisionSpec> revisions{};
  std::vector<RoleDeclaration> declarations{};  // after the revisions
};

struct FileDataSpec {
  Guid guid{};
  std::vector<std::uint8_t> data{};
};

struct StoreSpec {
  bool toc = false;
  std::vector<SpaceSpec> spaces{};
  std::optional<ExGuid> root{};  // default: the first space
  std::vector<FileDataSpec> files{};
};

// Builds a complete, valid store: every declared object gets its reference count from the revision's
// reachable graph unless given; tables hold every GUID an object or its references use.
std::vector<std::uint8_t> build_store(const StoreSpec& spec);

// The content nodes build_store writes for one revision (key, table, declarations, roots), for tests
// that then break one of them; object data and object group lists are appended to `image`.
std::vector<NodeSpec> revision_content(ImageBuilder& image, const RevisionSpec& revision);

}  // namespace onestore::testing
