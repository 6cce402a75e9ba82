#include "onestore/support/checksum.hpp"
#include "onestore/read/objects.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <functional>
#include <optional>
#include <vector>

#include "onestore/read/revisions.hpp"
#include "onestore/read/store.hpp"
#include "onestore/read/tests/image_builder.hpp"
#include "onestore/read/tests/parsed_store.hpp"

namespace onestore {
namespace {
namespace objects_test {

using testing::ByteWriter;
using testing::ImageBuilder;
using testing::NodeSpec;
using testing::ObjectSpec;
using testing::RevisionSpec;
using testing::test_ex_guid;
using testing::test_guid;

const ExGuid kSpace = test_ex_guid(0x5A);
const ExGuid kBase = test_ex_guid(0xB1);  // the revision the broken one depends on
const ExGuid kRevision = test_ex_guid(0xB2);

// Objects of the base revision, in its table at indices 0, 1 and 2; kNew is only in the tables of the
// revisions under test, at index 3.
const ExGuid kPlain = test_ex_guid(0xA1);
const ExGuid kReadOnly = test_ex_guid(0xA2);
const ExGuid kFile = test_ex_guid(0xA3);
const ExGuid kNew = test_ex_guid(0xA4);
const ExGuid kGroup = test_ex_guid(0x61);
const ExGuid kSignature = test_ex_guid(0x71);

const std::vector<std::uint8_t> kPlainData = {1, 1, 1, 1, 1, 1, 1, 1};
const std::vector<std::uint8_t> kReadOnlyData = {2, 2, 2, 2, 2, 2, 2, 2};
const std::vector<std::uint8_t> kOtherData = {3, 3, 3, 3, 3, 3, 3, 3};
constexpr std::uint32_t kFileJcid = 0x00080001;

std::uint32_t cid(std::uint32_t index, std::uint32_t n = 1) { return index << 8 | n; }

std::vector<std::uint8_t> md5(ByteView bytes) {
  std::vector<std::uint8_t> out(16);
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), out.data(), &len, EVP_md5(), nullptr);
  return out;
}

// --- Content nodes ---

NodeSpec table_start() { return NodeSpec::plain(0x022); }
NodeSpec entry(std::uint32_t index, const Guid& guid) {
  return NodeSpec::plain(0x024, ByteWriter().u32(index).guid(guid).data);
}
NodeSpec table_end() { return NodeSpec::plain(0x028); }
NodeSpec import_one(std::uint32_t from, std::uint32_t to) {
  return NodeSpec::plain(0x025, ByteWriter().u32(from).u32(to).data);
}
NodeSpec import_run(std::uint32_t from, std::uint32_t count, std::uint32_t to) {
  return NodeSpec::plain(0x026, ByteWriter().u32(from).u32(count).u32(to).data);
}
// 0x0A4, or `id` for the other declarations with the same body (0x0C4 adds its md5Hash).
NodeSpec declare(ChunkRef chunk, std::uint32_t oid, std::uint32_t jcid = 0x00020001, std::uint8_t cref = 1,
                 std::uint16_t id = 0x0A4) {
  return NodeSpec::data(id, chunk, ByteWriter().u32(oid).u32(jcid).u8(0).u8(cref).data);
}
NodeSpec declare_read_only(ChunkRef chunk, std::uint32_t oid, std::vector<std::uint8_t> hash,
                           std::uint32_t jcid = 0x00120001) {
  return NodeSpec::data(0x0C4, chunk, ByteWriter().u32(oid).u32(jcid).u8(0).u8(1).bytes(hash).data);
}
NodeSpec declare_toc(ChunkRef chunk, std::uint32_t oid, std::uint16_t kind = 0x0001, std::uint8_t cref = 1) {
  return NodeSpec::data(0x02D, chunk, ByteWriter().u32(oid).u16(kind).zeros(4).u8(cref).data);
}
NodeSpec revise(ChunkRef chunk, std::uint32_t oid, std::uint8_t cref = 1) {
  return NodeSpec::data(0x041, chunk, ByteWriter().u32(oid).u8(static_cast<std::uint8_t>(cref << 2)).data);
}
std::vector<std::uint8_t> storage_string(std::string_view text) {
  auto units = testing::utf16le(text);
  return ByteWriter().u32(static_cast<std::uint32_t>(units.size() / 2)).bytes(units).data;
}
NodeSpec declare_file(std::uint32_t oid, std::string_view reference, std::uint32_t jcid = kFileJcid) {
  return NodeSpec::plain(
      0x072, ByteWriter().u32(oid).u32(jcid).u8(1).bytes(storage_string(reference)).bytes(storage_string(".bin")).data);
}
NodeSpec root(std::uint32_t oid, std::uint32_t role) {
  return NodeSpec::plain(0x059, ByteWriter().u32(oid).u32(role).data);
}
NodeSpec root_id(const ExGuid& id, std::uint32_t role) {
  return NodeSpec::plain(0x05A, ByteWriter().ex_guid(id).u32(role).data);
}
NodeSpec signature(const ExGuid& group) { return NodeSpec::plain(0x08C, ByteWriter().ex_guid(group).data); }
ExGuid zero_guid_with_n() { return ExGuid{Guid{}, 1}; }

struct Record {
  std::uint32_t oid;
  std::uint32_t cref;
};

// The running override checksum over the fed cRefs and then the records, as an override stores it.
std::uint32_t override_crc(bool toc, const std::vector<std::uint32_t>& fed, ByteView records) {
  std::uint32_t crc = toc ? 0u : 0xFFFFFFFFu;
  for (std::uint32_t cref : fed) crc = store_crc_update(crc, ByteWriter().u32(cref).data, toc);
  crc = store_crc_update(crc, records, toc);
  return toc ? crc : crc ^ 0xFFFFFFFFu;
}

std::vector<std::uint8_t> override_data(bool toc, const std::vector<std::uint32_t>& fed,
                                        const std::vector<Record>& small, const std::vector<Record>& wide,
                                        std::optional<std::uint32_t> crc) {
  ByteWriter records;
  for (const Record& r : small) records.u32(r.oid).u8(static_cast<std::uint8_t>(r.cref));
  for (const Record& r : wide) records.u32(r.oid).u32(r.cref);
  return ByteWriter()
      .u32(static_cast<std::uint32_t>(small.size()))
      .u32(static_cast<std::uint32_t>(wide.size()))
      .u32(crc.value_or(override_crc(toc, fed, records.data)))
      .bytes(records.data)
      .data;
}

// Builds the broken revision's nodes on the image that will hold them.
struct Kit {
  ImageBuilder& image;

  bool toc() const { return image.toc(); }
  ChunkRef data(const std::vector<std::uint8_t>& bytes) { return image.append(bytes); }

  // The revision's own table: the base revision's objects at 0 to 2, kNew at 3.
  std::vector<NodeSpec> table() const {
    return {table_start(),        entry(0, kPlain.guid), entry(1, kReadOnly.guid),
            entry(2, kFile.guid), entry(3, kNew.guid),   table_end()};
  }
  std::vector<NodeSpec> with_table(std::vector<NodeSpec> after) const {
    auto nodes = table();
    nodes.insert(nodes.end(), after.begin(), after.end());
    return nodes;
  }

  // Overrides held in the node body (its reference nil); the crc covers `fed` and the records unless given.
  NodeSpec overrides(const std::vector<std::uint32_t>& fed, const std::vector<Record>& small,
                     const std::vector<Record>& wide = {}, std::optional<std::uint32_t> crc = {}) const {
    return NodeSpec::data(0x084, ChunkRef{kNilStp, 0}, override_data(toc(), fed, small, wide, crc));
  }
  // The overrides that must follow every object group: no records.
  NodeSpec closing(const std::vector<std::uint32_t>& fed = {}) const { return overrides(fed, {}); }

  // An object group whose list is exactly `nodes`.
  NodeSpec group_list(const ExGuid& id, const std::vector<NodeSpec>& nodes) {
    return NodeSpec::list(0x0B0, image.add_list(nodes), ByteWriter().ex_guid(id).data);
  }
  // A well-formed group: its start node, `inner`, its end node.
  NodeSpec group(const ExGuid& id, std::vector<NodeSpec> inner) {
    inner.insert(inner.begin(), NodeSpec::plain(0x0B4, ByteWriter().ex_guid(id).data));
    inner.push_back(NodeSpec::plain(0x0B8));
    return group_list(id, inner);
  }
};

std::vector<std::uint8_t> key_container(std::vector<std::uint8_t> data) {
  return ByteWriter().u64(0xFB6BA385DAD1A067ull).bytes(data).u64(0x2649294F8E198B3Cull).data;
}

// build_store for one object space, on an image that may already hold the data chunks its raw content
// names.
std::vector<std::uint8_t> finish_space(ImageBuilder& image, const std::vector<RevisionSpec>& revisions,
                                       const std::vector<testing::RoleDeclaration>& declarations = {}) {
  const bool toc = image.toc();
  std::vector<NodeSpec> list = {NodeSpec::plain(0x014, ByteWriter().ex_guid(kSpace).u32(0).data)};
  for (const RevisionSpec& r : revisions) {
    ByteWriter start;
    start.ex_guid(r.rid).ex_guid(r.dependency);
    if (toc) start.u64(0);
    start.u32(r.role).u16(r.encrypted ? 2 : 0);
    std::vector<NodeSpec> content = testing::revision_content(image, r);
    list.push_back(NodeSpec::plain(toc ? 0x01B : 0x01E, start.data));
    list.insert(list.end(), content.begin(), content.end());
    list.push_back(NodeSpec::plain(0x01C));
  }
  for (const auto& d : declarations)
    list.push_back(NodeSpec::plain(0x05C, ByteWriter().ex_guid(d.rid).u32(d.role).data));
  const ChunkRef revision_list = image.add_list(list);
  const ChunkRef manifest =
      image.add_list({NodeSpec::plain(0x00C, ByteWriter().ex_guid(kSpace).data), NodeSpec::list(0x010, revision_list)});
  image.set_root(image.add_list({NodeSpec::list(0x008, manifest, ByteWriter().ex_guid(kSpace).data),
                                 NodeSpec::plain(0x004, ByteWriter().ex_guid(kSpace).data)}));
  return image.finish();
}

// A parsed image with its revisions, read in the one object space of these fixtures.
class Parsed : public testing::ParsedStore {
 public:
  using ParsedStore::ParsedStore;
  std::span<const FileNode> content(const ExGuid& rid) const {
    return revisions().object_spaces.at(kSpace).revisions.at(rid).nodes;
  }
  std::uint64_t body_offset(const FileNode& node) const {
    return static_cast<std::uint64_t>(node.body.data() - image().data());
  }
  Result<LoadedRevision> load(const ExGuid& rid) const { return load_revision(revisions(), kSpace, rid); }
};

// --- Specs for build_store ---

ObjectSpec object(const ExGuid& id, std::vector<std::uint8_t> data, std::uint32_t ref_count,
                  std::uint32_t jcid = 0x00020001) {
  ObjectSpec o;
  o.id = id;
  o.jcid = jcid;
  o.raw_data = std::move(data);
  o.ref_count = ref_count;
  return o;
}

RevisionSpec revision(const ExGuid& rid, const ExGuid& dependency = {}) {
  RevisionSpec r;
  r.rid = rid;
  r.dependency = dependency;
  return r;
}

testing::StoreSpec one_space(std::vector<RevisionSpec> revisions, bool toc = false,
                             std::vector<testing::RoleDeclaration> declarations = {}) {
  testing::SpaceSpec space;
  space.gosid = kSpace;
  space.revisions = std::move(revisions);
  space.declarations = std::move(declarations);
  testing::StoreSpec spec;
  spec.toc = toc;
  spec.spaces.push_back(std::move(space));
  return spec;
}

// The base revision: kPlain (ordinary), kReadOnly (read-only) and kFile (file data), table 0 to 2.
RevisionSpec base_revision() {
  RevisionSpec base = revision(kBase);
  ObjectSpec read_only = object(kReadOnly, kReadOnlyData, 1);
  read_only.read_only = true;
  ObjectSpec file = object(kFile, {}, 1, kFileJcid);
  file.raw_data.reset();
  file.file_reference = "<file>";
  file.file_extension = ".bin";
  base.objects = {object(kPlain, kPlainData, 1), read_only, file};
  return base;
}

// A store whose revision kRevision has the given content and depends on the base revision.
std::vector<std::uint8_t> broken_store(bool toc, bool depends,
                                       const std::function<std::vector<NodeSpec>(Kit&)>& content) {
  ImageBuilder image(toc);
  Kit kit{image};
  RevisionSpec broken = revision(kRevision, depends ? kBase : ExGuid{});
  broken.raw_content = content(kit);
  return finish_space(image, {base_revision(), broken});
}

// The bytes of a Plain object; none for the other variants.
std::vector<std::uint8_t> plain_bytes(const StoredObject& object) {
  const auto* plain = std::get_if<object_data::Plain>(&object.data);
  if (!plain) return {};
  return {plain->bytes.begin(), plain->bytes.end()};
}

// --- Failures ---

// Where a failure is expected, in the broken revision's content nodes.
struct At {
  enum Kind { Byte, Node, Body, Stp, GroupNode, GroupBody } kind = Byte;
  std::size_t node = 0;
  std::uint64_t delta = 0;  // added; for Byte the offset itself
  std::size_t inner = 0;    // node within the group list
};
At byte(std::uint64_t offset) { return {At::Byte, 0, offset}; }
At node(std::size_t k) { return {At::Node, k, 0}; }
At body(std::size_t k, std::uint64_t delta = 0) { return {At::Body, k, delta}; }
At stp(std::size_t k, std::uint64_t delta = 0) { return {At::Stp, k, delta}; }
At group_body(std::size_t k, std::size_t inner, std::uint64_t delta = 0) { return {At::GroupBody, k, delta, inner}; }

std::uint64_t resolve_at(const Parsed& parsed, const At& at) {
  if (at.kind == At::Byte) return at.delta;
  const FileNode& n = parsed.content(kRevision)[at.node];
  switch (at.kind) {
    case At::Node:
      return n.position + at.delta;
    case At::Body:
      return parsed.body_offset(n) + at.delta;
    case At::Stp:
      return n.reference.stp + at.delta;
    default:
      break;
  }
  auto inner = resolve_list_reference(n, parsed.store());
  if (!inner) return ~0ull;
  const FileNode& g = (*inner)[at.inner];
  return at.kind == At::GroupNode ? g.position + at.delta : parsed.body_offset(g) + at.delta;
}

struct Case {
  const char* name;
  std::function<std::vector<NodeSpec>(Kit&)> content;
  const char* message;
  At at;
  bool toc = false;
  bool depends = true;
};

TEST(ObjectsLoadFailures, EveryMessageAtItsOffset) {
  const char* kTruncated = "Truncated structure";
  const char* kMissingId = "Compact ID refers to a missing global ID";
  const char* kZeroGuid = "Zero GUID has a nonzero extension";
  const char* kUnterminated = "Unterminated global identification table";
  const char* kOutside = "Global ID entry outside a table";
  const char* kExceeds = "Global ID import range exceeds its table";
  const char* kMissingEntry = "Global ID import refers to a missing entry";
  const char* kInvalidEntry = "Invalid or repeated global ID entry";
  const char* kFlags = "Object declaration does not match its property-set flags";
  const char* kImmutable = "Immutable object data changed";
  const char* kCrc = "Reference-count override checksum mismatch";
  const char* kBoundaries = "Object-group identity or boundaries do not match";
  const auto chunk = [](Kit& k) { return k.data(kOtherData); };

  const std::vector<Case> cases = {
      // Node kinds.
      {"unknown node", [](Kit& k) { return k.with_table({NodeSpec::plain(0x02F)}); },
       "Unsupported node in a revision manifest", node(6)},
      {"group start outside a group",
       [](Kit&) { return std::vector{NodeSpec::plain(0x0B4, ByteWriter().ex_guid(kGroup).data)}; },
       "Unsupported node in a revision manifest", node(0)},

      // Global identification tables.
      {"table start inside a table",
       [](Kit&) {
         return std::vector{table_start(), table_start()};
       },
       kUnterminated, node(1)},
      {"table open at the end",
       [](Kit&) {
         return std::vector{table_start(), entry(0, kNew.guid)};
       },
       kUnterminated, byte(0)},
      {"entry before any table", [](Kit&) { return std::vector{entry(0, kNew.guid)}; }, kOutside, node(0)},
      {"import after the table ended", [](Kit& k) { return k.with_table({import_one(0, 9)}); }, kOutside, node(6)},
      {"run after the table ended", [](Kit& k) { return k.with_table({import_run(0, 1, 9)}); }, kOutside, node(6)},
      {"import range overflows",
       [](Kit&) {
         return std::vector{table_start(), import_run(1, 0xFFFFFFFF, 0)};
       },
       "Global ID import range overflows", node(1)},
      {"import more than the previous table holds",
       [](Kit&) {
         return std::vector{table_start(), import_run(0, 4, 0)};
       },
       kExceeds, node(1)},
      {"import beyond index 0xFFFFFE",
       [](Kit&) {
         return std::vector{table_start(), import_run(0, 2, 0xFFFFFE)};
       },
       kExceeds, node(1)},
      {"import destination overflows",
       [](Kit&) {
         return std::vector{table_start(), import_one(0, 0xFFFFFFFF)};
       },
       kExceeds, node(1)},
      {"import in the first revision of a chain",
       [](Kit&) {
         return std::vector{table_start(), import_one(0, 0)};
       },
       kExceeds, node(1), false, false},
      {"import of absent indices",
       [](Kit&) {
         return std::vector{table_start(), import_run(1, 3, 0)};
       },
       kMissingEntry, node(1)},
      {"import of an absent index",
       [](Kit&) {
         return std::vector{table_start(), import_one(7, 0)};
       },
       kMissingEntry, node(1)},
      {"entry index 0xFFFFFF",
       [](Kit&) {
         return std::vector{table_start(), entry(0xFFFFFF, kNew.guid)};
       },
       kInvalidEntry, node(1)},
      {"entry with a zero GUID",
       [](Kit&) {
         return std::vector{table_start(), entry(0, Guid{})};
       },
       kInvalidEntry, node(1)},
      {"repeated index",
       [](Kit&) {
         return std::vector{table_start(), entry(0, kNew.guid), entry(0, kPlain.guid), table_end()};
       },
       kInvalidEntry, node(3)},
      {"import onto an entry's index",
       [](Kit&) {
         return std::vector{table_start(), entry(0, kNew.guid), import_one(1, 0), table_end()};
       },
       kInvalidEntry, node(3)},
      {"end without a start", [](Kit&) { return std::vector{table_end()}; }, "Global ID table end without a start",
       node(0)},
      {"GUID under two indices",
       [](Kit&) {
         return std::vector{table_start(), entry(0, kNew.guid), entry(5, kNew.guid), table_end()};
       },
       "Global ID table repeats a GUID", node(3)},

      // Declarations.
      {"declaration inside a table",
       [=](Kit& k) {
         return std::vector{table_start(), entry(0, kNew.guid), declare(chunk(k), cid(0))};
       },
       "Object declared inside a global ID table", node(2)},
      // The base revision had a table; this one starts with none.
      {"declaration before the revision's first table", [=](Kit& k) { return std::vector{declare(chunk(k), cid(0))}; },
       kMissingId, body(0)},
      {"declaration after an empty table",
       [=](Kit& k) {
         return std::vector{table_start(), table_end(), declare(chunk(k), cid(0))};
       },
       kMissingId, body(2)},
      {"declaration with an index the table lacks", [=](Kit& k) { return k.with_table({declare(chunk(k), cid(9))}); },
       kMissingId, body(6)},
      {"TOC declaration of another type", [=](Kit& k) { return k.with_table({declare_toc(chunk(k), cid(3), 0x0002)}); },
       "Invalid table-of-contents object type", node(6), true},
      {"object revision of an undeclared object", [=](Kit& k) { return k.with_table({revise(chunk(k), cid(3))}); },
       "Object revision has no previous declaration", node(6)},
      {"file data that is also read-only", [](Kit& k) { return k.with_table({declare_file(cid(3), "x", 0x00180001)}); },
       "Invalid file-data object flags", node(6)},
      {"file data that is also a property set",
       [](Kit& k) { return k.with_table({declare_file(cid(3), "x", 0x000A0001)}); }, "Invalid file-data object flags",
       node(6)},
      {"declaration without a data reference",
       [](Kit& k) {
         return k.with_table({NodeSpec::plain(0x0A4, ByteWriter().u32(cid(3)).u32(0x20001).u8(0).u8(1).data)});
       },
       "Object lacks a data reference", node(6)},
      {"declaration with a zero data reference",
       [](Kit& k) {
         return k.with_table({declare(ChunkRef{0, 0}, cid(3))});
       },
       "Chunk extends outside the data area", byte(0)},
      {"declaration with a nil data reference",
       [](Kit& k) {
         return k.with_table({declare(ChunkRef{kNilStp, 0}, cid(3))});
       },
       "Chunk extends outside the data area", byte(kNilStp)},
      {"declaration without IsPropertySet",
       [=](Kit& k) { return k.with_table({declare(chunk(k), cid(3), 0x00010001)}); }, kFlags, node(6)},
      {"ordinary declaration with IsReadOnly",
       [=](Kit& k) { return k.with_table({declare(chunk(k), cid(3), 0x00120001)}); }, kFlags, node(6)},
      {"read-only declaration without IsReadOnly",
       [=](Kit& k) { return k.with_table({declare_read_only(chunk(k), cid(3), md5(kOtherData), 0x00020001)}); }, kFlags,
       node(6)},
      {"object revision of a file-data object", [=](Kit& k) { return k.with_table({revise(chunk(k), cid(2))}); },
       kFlags, node(6)},
      {"read-only data against another MD5",
       [=](Kit& k) { return k.with_table({declare_read_only(chunk(k), cid(3), md5(kPlainData))}); },
       "Read-only object checksum mismatch", node(6)},
      {"redeclaration as another type", [=](Kit& k) { return k.with_table({declare(chunk(k), cid(0), 0x00020002)}); },
       "Object revision changes its type", node(6)},
      {"redeclaration with IsBinary", [=](Kit& k) { return k.with_table({declare(chunk(k), cid(0), 0x00030001)}); },
       "Object revision changes its type", node(6)},
      {"read-only object with other data",
       [=](Kit& k) { return k.with_table({declare_read_only(chunk(k), cid(1), md5(kOtherData))}); }, kImmutable,
       node(6)},
      {"file-data object with another reference",
       [](Kit& k) { return k.with_table({declare_file(cid(2), "<other>")}); }, kImmutable, node(6)},
      {"other data under one data signature",
       [](Kit& k) {
         return k.with_table({signature(kSignature), declare(k.data(kPlainData), cid(3)), signature(kSignature),
                              declare(k.data(kOtherData), cid(3))});
       },
       "Object data changed under the same data signature", node(9)},
      {"data signature with a zero GUID", [](Kit& k) { return k.with_table({signature(zero_guid_with_n())}); },
       kZeroGuid, body(6)},

      // Two faults at once: the earlier check wins.
      {"zero data reference and no IsPropertySet",
       [](Kit& k) {
         return k.with_table({declare(ChunkRef{0, 0}, cid(3), 0x00010001)});
       },
       "Chunk extends outside the data area", byte(0)},
      {"file-data flags before its strings",
       [](Kit& k) {
         return k.with_table({NodeSpec::plain(0x072, ByteWriter().u32(cid(3)).u32(0x00020001).u8(1).data)});
       },
       "Invalid file-data object flags", node(6)},
      {"type change under a data signature with other data",
       [](Kit& k) {
         return k.with_table({signature(kSignature), declare(k.data(kPlainData), cid(3)),
                              declare(k.data(kOtherData), cid(3), 0x00030001)});
       },
       "Object revision changes its type", node(8)},
      {"repeated group with an empty list",
       [](Kit& k) {
         return std::vector{k.group(kGroup, {}), k.closing(), k.group_list(kGroup, {}), k.closing()};
       },
       "Repeated object group", node(2)},

      // Reference-count overrides.
      {"override without a data reference",
       [](Kit& k) { return k.with_table({NodeSpec::plain(0x084, ByteWriter().u32(0).u32(0).u32(0).data)}); },
       "Reference-count override lacks its data reference", node(6)},
      {"override of an undeclared object",
       [](Kit& k) {
         return k.with_table({k.overrides({}, {{cid(3), 4}})});
       },
       "Reference-count override targets an undeclared object", node(6)},
      {"override record with an index the table lacks",
       [](Kit& k) {
         return k.with_table({k.overrides({}, {{cid(9), 4}})});
       },
       kMissingId, body(6, 12)},
      {"second record with an index the table lacks",
       [](Kit& k) {
         return k.with_table({k.overrides({}, {{cid(0), 4}, {cid(9), 4}})});
       },
       kMissingId, body(6, 17)},
      {"wide record with an index the table lacks",
       [](Kit& k) {
         return k.with_table({k.overrides({}, {{cid(0), 4}}, {{cid(9), 400}})});
       },
       kMissingId, body(6, 17)},
      {"override crc of other bytes",
       [](Kit& k) {
         return k.with_table({k.overrides({}, {{cid(0), 4}}, {}, 0x12345678)});
       },
       kCrc, node(6)},
      // In a .one store the crc after a group covers the group's cRefs before the records.
      {"override crc leaving out a group's declarations",
       [](Kit& k) {
         return std::vector{k.group(kGroup, {table_start(), entry(0, kNew.guid), table_end(),
                                             declare(k.data(kOtherData), cid(0), 0x20001, 7)}),
                            k.closing()};
       },
       kCrc, node(1)},
      // In a .onetoc2 store every declaration feeds it.
      {"TOC override crc leaving out a declaration",
       [](Kit& k) {
         return k.with_table({declare_toc(k.data(kOtherData), cid(3)), k.overrides({}, {{cid(3), 2}})});
       },
       kCrc, node(7), true},

      // Object groups.
      {"repeated object group",
       [](Kit& k) {
         return std::vector{k.group(kGroup, {}), k.closing(), k.group(kGroup, {}), k.closing()};
       },
       "Repeated object group", node(2)},
      {"empty object group",
       [](Kit& k) {
         return std::vector{k.group_list(kGroup, {}), k.closing()};
       },
       "Empty object group", node(0)},
      {"group list without its start node",
       [](Kit& k) {
         return std::vector{k.group_list(kGroup, {table_start(), table_end(), NodeSpec::plain(0x0B8)}), k.closing()};
       },
       kBoundaries, node(0)},
      {"group start naming another group",
       [](Kit& k) {
         return std::vector{k.group_list(kGroup, {NodeSpec::plain(0x0B4, ByteWriter().ex_guid(kSignature).data),
                                                  NodeSpec::plain(0x0B8)}),
                            k.closing()};
       },
       kBoundaries, node(0)},
      {"group list without its end node",
       [](Kit& k) {
         return std::vector{k.group_list(kGroup, {NodeSpec::plain(0x0B4, ByteWriter().ex_guid(kGroup).data),
                                                  table_start(), table_end()}),
                            k.closing()};
       },
       kBoundaries, node(0)},
      {"group list of its start node alone",
       [](Kit& k) {
         return std::vector{k.group_list(kGroup, {NodeSpec::plain(0x0B4, ByteWriter().ex_guid(kGroup).data)}),
                            k.closing()};
       },
       kBoundaries, node(0)},
      {"root inside a group",
       [](Kit& k) {
         return std::vector{k.group(kGroup, {table_start(), entry(0, kPlain.guid), table_end(), root(cid(0), 1)}),
                            k.closing()};
       },
       "Unexpected node in an object group", node(0)},
      {"group identity with a zero GUID",
       [](Kit& k) {
         return std::vector{NodeSpec::list(0x0B0, k.image.add_list({NodeSpec::plain(0x0B8)}),
                                           ByteWriter().ex_guid(zero_guid_with_n()).data),
                            k.closing()};
       },
       kZeroGuid, body(0)},
      {"declaration in a group with an index the table lacks",
       [](Kit& k) {
         return std::vector{
             k.group(kGroup, {table_start(), entry(0, kNew.guid), table_end(), declare(k.data(kOtherData), cid(5))}),
             k.closing()};
       },
       kMissingId, group_body(0, 4)},

      // Root objects.
      {"root with an index the table lacks", [](Kit& k) { return k.with_table({root(cid(9), 1)}); }, kMissingId,
       body(6)},
      {"root identity with a zero GUID", [](Kit& k) { return k.with_table({root_id(zero_guid_with_n(), 1)}); },
       kZeroGuid, body(6)},

      // Truncated bodies: the first field that does not fit, wherever the unread bytes before it end.
      {"entry cut in its GUID",
       [](Kit&) {
         return std::vector{table_start(), NodeSpec::plain(0x024, ByteWriter().u32(0).zeros(10).data)};
       },
       kTruncated, body(1, 4)},
      {"run cut before its destination",
       [](Kit&) {
         return std::vector{table_start(), NodeSpec::plain(0x026, ByteWriter().u32(0).u32(1).data)};
       },
       kTruncated, body(1, 8)},
      {"TOC declaration cut before its cRef",
       [](Kit& k) {
         return k.with_table(
             {NodeSpec::data(0x02D, k.data(kOtherData), ByteWriter().u32(cid(3)).u16(1).zeros(2).data)});
       },
       kTruncated, body(6, 10), true},
      {"declaration cut before its cRef",
       [](Kit& k) {
         return k.with_table(
             {NodeSpec::data(0x0A4, k.data(kOtherData), ByteWriter().u32(cid(3)).u32(0x20001).u8(0).data)});
       },
       kTruncated, body(6, 9)},
      {"object revision cut before its cRef",
       [](Kit& k) {
         return k.with_table({NodeSpec::data(0x042, k.data(kOtherData), ByteWriter().u32(cid(0)).u32(0).data)});
       },
       kTruncated, body(6, 8)},
      {"read-only declaration without md5Hash",
       [](Kit& k) { return k.with_table({declare(k.data(kOtherData), cid(3), 0x00120001, 1, 0x0C4)}); }, kTruncated,
       body(6, 10)},
      {"large read-only declaration cut in md5Hash",
       [](Kit& k) {
         return k.with_table({NodeSpec::data(0x0C5, k.data(kOtherData),
                                             ByteWriter().u32(cid(3)).u32(0x00120001).u8(0).u32(1).zeros(15).data)});
       },
       kTruncated, body(6, 13)},
      {"file data cut before its Extension",
       [](Kit& k) {
         return k.with_table(
             {NodeSpec::plain(0x072, ByteWriter().u32(cid(3)).u32(kFileJcid).u8(1).bytes(storage_string("ab")).data)});
       },
       kTruncated, body(6, 17)},
      {"file data reference longer than the body",
       [](Kit& k) {
         return k.with_table(
             {NodeSpec::plain(0x073, ByteWriter().u32(cid(3)).u32(kFileJcid).u32(1).u32(100).zeros(8).data)});
       },
       kTruncated, body(6, 16)},
      {"root identity cut in its n",
       [](Kit& k) { return k.with_table({NodeSpec::plain(0x05A, ByteWriter().guid(kPlain.guid).u16(1).data)}); },
       kTruncated, body(6, 16)},
      {"root cut before its role",
       [](Kit& k) { return k.with_table({NodeSpec::plain(0x059, ByteWriter().u32(cid(0)).data)}); }, kTruncated,
       body(6, 4)},
      {"override cut in its second record",
       [](Kit& k) {
         return k.with_table({NodeSpec::data(0x084, ChunkRef{kNilStp, 0},
                                             ByteWriter().u32(2).u32(0).u32(0).u32(cid(0)).u8(1).u32(cid(0)).data)});
       },
       kTruncated, body(6, 21)},
      {"override chunk cut in its counts",
       [](Kit& k) { return k.with_table({NodeSpec::data(0x084, k.data(ByteWriter().u32(0).u32(0).data), {})}); },
       kTruncated, stp(6, 8)},
      {"object group cut in its identity",
       [](Kit& k) {
         return std::vector{
             NodeSpec::list(0x0B0, k.image.add_list({NodeSpec::plain(0x0B8)}), ByteWriter().zeros(12).data),
             k.closing()};
       },
       kTruncated, body(0)},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed parsed(broken_store(c.toc, c.depends, c.content));
    ASSERT_FALSE(parsed.error()) << "fixture: " << debug_string(*parsed.error());
    auto loaded = parsed.load(kRevision);
    ASSERT_FALSE(loaded) << "loaded";
    EXPECT_EQ(loaded.error(), (Error{resolve_at(parsed, c.at), c.message})) << debug_string(loaded.error());
  }
}

TEST(ObjectsLoadFailures, ChainAndActiveRevisionAtByteZero) {
  RevisionSpec second = revision(kRevision, kBase);
  second.objects = {object(kNew, kOtherData, 1)};
  Parsed parsed(testing::build_store(one_space({base_revision(), second})));
  ASSERT_FALSE(parsed.error());

  Revisions cycle = parsed.revisions();
  cycle.object_spaces.at(kSpace).revisions.at(kBase).dependency = kRevision;
  Revisions dangling = parsed.revisions();
  dangling.object_spaces.at(kSpace).revisions.at(kBase).dependency = test_ex_guid(0xEE);
  Revisions roleless = parsed.revisions();
  roleless.object_spaces.at(kSpace).roles.clear();
  roleless.object_spaces.at(kSpace).roles[{test_ex_guid(0xC0), 1}] = kRevision;  // a context's, not the default
  roleless.object_spaces.at(kSpace).roles[{ExGuid{}, 2}] = kRevision;

  struct Load {
    const char* name;
    const Revisions* revisions;
    ExGuid space;
    std::optional<ExGuid> rid;  // none: the active default revision
    const char* message;
  };
  const std::vector<Load> loads = {
      {"unknown space", &parsed.revisions(), test_ex_guid(0xEE), kRevision, "Unknown object space"},
      {"unknown revision", &parsed.revisions(), kSpace, test_ex_guid(0xEE), "Unknown revision dependency"},
      {"unknown dependency", &dangling, kSpace, kRevision, "Unknown revision dependency"},
      {"dependency cycle", &cycle, kSpace, kRevision, "Revision dependency cycle"},
      {"active default of an unknown space", &parsed.revisions(), test_ex_guid(0xEE), std::nullopt,
       "Object space has no active default revision"},
      {"no (zero context, role 1) entry", &roleless, kSpace, std::nullopt,
       "Object space has no active default revision"},
  };
  for (const Load& l : loads) {
    SCOPED_TRACE(l.name);
    auto loaded =
        l.rid ? load_revision(*l.revisions, l.space, *l.rid) : load_active_default_revision(*l.revisions, l.space);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), (Error{0, l.message}));
    if (!l.rid) {
      EXPECT_EQ(active_default_revision(*l.revisions, l.space).error(), (Error{0, l.message}));
    }
  }
}

// --- Chains ---

TEST(ObjectsLoadChain, LaterRevisionsOverrideEarlierOnes) {
  const ExGuid a = test_ex_guid(0x11), b = test_ex_guid(0x12), c = test_ex_guid(0x13);
  const std::vector<std::uint8_t> a1 = {0xA1, 0, 0, 0, 0, 0, 0, 0}, a2 = {0xA2, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<std::uint8_t> b1 = {0xB1, 0, 0, 0, 0, 0, 0, 0}, c2 = {0xC2, 0, 0, 0, 0, 0, 0, 0};
  RevisionSpec first = revision(kBase);
  first.roots = {{1, a}, {2, b}};
  first.objects = {object(a, a1, 1), object(b, b1, 1)};
  // Redeclaring `a` with IsGraphNode added is no change of type.
  RevisionSpec second = revision(kRevision, kBase);
  second.roots = {{1, c}};
  second.objects = {object(a, a2, 5, 0x00060001), object(c, c2, 1)};
  Parsed parsed(testing::build_store(one_space({first, second})));
  ASSERT_FALSE(parsed.error());

  auto latest = parsed.load(kRevision);
  ASSERT_TRUE(latest) << debug_string(latest.error());
  EXPECT_EQ(latest->roots, (std::map<std::uint32_t, ExGuid>{{1, c}, {2, b}}));
  ASSERT_EQ(latest->objects.size(), 3u);
  const StoredObject& sa = latest->objects.at(a);
  const StoredObject& sb = latest->objects.at(b);
  const StoredObject& sc = latest->objects.at(c);
  EXPECT_EQ(plain_bytes(sa), a2);
  EXPECT_EQ(sa.jcid, 0x00060001u);
  EXPECT_EQ(sa.ref_count, 5u);
  EXPECT_EQ(plain_bytes(sb), b1);
  EXPECT_EQ(plain_bytes(sc), c2);
  // One table per declaring revision, shared by what it declared.
  EXPECT_EQ(sa.global_ids, sc.global_ids);
  EXPECT_NE(sa.global_ids, sb.global_ids);
  ASSERT_EQ(sb.global_ids->size(), 2u);
  EXPECT_EQ(*sb.global_ids->find(0), a.guid);
  EXPECT_EQ(*sb.global_ids->find(1), b.guid);

  auto earlier = parsed.load(kBase);
  ASSERT_TRUE(earlier);
  EXPECT_EQ(earlier->objects.size(), 2u);
  EXPECT_EQ(plain_bytes(earlier->objects.at(a)), a1);
  EXPECT_EQ(earlier->roots, (std::map<std::uint32_t, ExGuid>{{1, a}, {2, b}}));

  auto active = load_active_default_revision(parsed.revisions(), kSpace);
  ASSERT_TRUE(active);
  EXPECT_EQ(active->roots, latest->roots);
}

TEST(ObjectsLoadChain, ActiveDefaultRevisionFollowsTheLastLabel) {
  RevisionSpec second = revision(kRevision, kBase);
  second.objects = {object(kNew, kOtherData, 1)};
  testing::RoleDeclaration back_to_base;
  back_to_base.rid = kBase;
  Parsed parsed(testing::build_store(one_space({base_revision(), second}, false, {back_to_base})));
  ASSERT_FALSE(parsed.error());
  auto active = active_default_revision(parsed.revisions(), kSpace);
  ASSERT_TRUE(active);
  EXPECT_EQ(*active, kBase);
  auto loaded = load_active_default_revision(parsed.revisions(), kSpace);
  ASSERT_TRUE(loaded);
  EXPECT_FALSE(loaded->objects.contains(kNew));
}

// --- Tables ---

TEST(ObjectsLoadTables, FindAndResolve) {
  const GlobalIdTable dense({{0, test_guid(1)}, {1, test_guid(2)}});
  const GlobalIdTable sparse({{0, test_guid(1)}, {5, test_guid(2)}, {9, test_guid(3)}});
  EXPECT_EQ(*dense.find(1), test_guid(2));
  EXPECT_EQ(*sparse.find(5), test_guid(2));
  EXPECT_EQ(*sparse.find(9), test_guid(3));
  EXPECT_EQ(sparse.find(1), nullptr);
  EXPECT_EQ(sparse.find(10), nullptr);
  // n is the low byte; the CompactID 0 is index 0 like any other.
  EXPECT_EQ(*resolve_compact_id(cid(5, 0x2A), sparse, 77), (ExGuid{test_guid(2), 0x2A}));
  EXPECT_EQ(*resolve_compact_id(0, sparse, 77), (ExGuid{test_guid(1), 0}));
  EXPECT_EQ(resolve_compact_id(cid(6), sparse, 77).error(), (Error{77, "Compact ID refers to a missing global ID"}));
}

TEST(ObjectsLoadTables, ImportsFromTheTableThatEndedThePreviousRevision) {
  const ExGuid x = test_ex_guid(0x21), y = test_ex_guid(0x22), z = test_ex_guid(0x23), w = test_ex_guid(0x24);
  ImageBuilder image;
  Kit kit{image};
  // The base revision replaces its first table with a second; imports copy from the second.
  RevisionSpec first = revision(kBase);
  first.raw_content = std::vector{table_start(),
                                  entry(0, x.guid),
                                  table_end(),
                                  declare(kit.data(kPlainData), cid(0)),
                                  table_start(),
                                  entry(0, y.guid),
                                  entry(1, z.guid),
                                  entry(2, kNew.guid),
                                  entry(3, w.guid),
                                  table_end(),
                                  declare(kit.data(kOtherData), cid(0))};
  // Entries arrive out of index order; the highest index allowed is 0xFFFFFE.
  RevisionSpec second = revision(kRevision, kBase);
  second.raw_content = std::vector{table_start(),
                                   import_one(1, 0xFFFFFE),
                                   import_run(2, 2, 6),
                                   import_one(0, 3),
                                   entry(2, x.guid),
                                   table_end(),
                                   declare(kit.data(kReadOnlyData), cid(0xFFFFFE)),
                                   root(cid(7), 3)};
  Parsed parsed(finish_space(image, {first, second}));
  ASSERT_FALSE(parsed.error());
  auto loaded = parsed.load(kRevision);
  ASSERT_TRUE(loaded) << debug_string(loaded.error());

  const auto table = loaded->objects.at(z).global_ids->entries();
  EXPECT_EQ(
      std::vector(table.begin(), table.end()),
      (std::vector<GlobalIdTable::Entry>{{2, x.guid}, {3, y.guid}, {6, kNew.guid}, {7, w.guid}, {0xFFFFFE, z.guid}}));
  EXPECT_EQ(loaded->roots.at(3), w);
  // Objects keep the table they were declared under.
  EXPECT_EQ(loaded->objects.at(x).global_ids->size(), 1u);
  EXPECT_EQ(loaded->objects.at(y).global_ids->size(), 4u);
}

// --- Overrides, groups, signatures, roots ---

TEST(ObjectsLoadOverrides, ChecksumCoversWhatTheFileTypeFeeds) {
  struct Accepted {
    const char* name;
    bool toc;
    std::function<std::vector<NodeSpec>(Kit&)> content;
    std::uint32_t new_count;  // kNew's reference count after the load
  };
  const std::vector<Accepted> cases = {
      // .one: only declarations inside a group feed the checksum; the group's end does not restart it.
      {"top-level declarations do not feed a .one crc", false,
       [](Kit& k) {
         return k.with_table({declare(k.data(kOtherData), cid(3), 0x20001, 9), k.overrides({}, {{cid(3), 4}})});
       },
       4},
      {"a group's declarations then the records", false,
       [](Kit& k) {
         return std::vector{k.group(kGroup, {table_start(), entry(0, kNew.guid), entry(1, kPlain.guid), table_end(),
                                             declare(k.data(kOtherData), cid(0), 0x20001, 7),
                                             declare(k.data(kPlainData), cid(1), 0x20001, 8)}),
                            k.overrides({7, 8}, {{cid(0), 3}}, {{cid(1), 300}})};
       },
       3},
      // The override's data may also stand in a chunk of its own.
      {"override data in a chunk", false,
       [](Kit& k) {
         return std::vector{k.group(kGroup, {table_start(), entry(0, kNew.guid), table_end(),
                                             declare(k.data(kOtherData), cid(0), 0x20001, 7)}),
                            NodeSpec::data(0x084, k.data(override_data(false, {7}, {}, {{cid(0), 70000}}, {})))};
       },
       70000},
      // .onetoc2: every declaration since the last override, in groups or not.
      {"every declaration feeds a .onetoc2 crc", true,
       [](Kit& k) {
         return k.with_table({declare_toc(k.data(kOtherData), cid(3), 1, 6), k.overrides({6}, {{cid(3), 2}}),
                              declare_toc(k.data(kPlainData), cid(0), 1, 5), k.overrides({5}, {})});
       },
       2},
      // Entering a group restarts it, dropping what the declarations before the group fed.
      {"a .onetoc2 group restarts the crc", true,
       [](Kit& k) {
         return k.with_table({declare_toc(k.data(kPlainData), cid(0), 1, 6),
                              k.group(kGroup, {table_start(), entry(0, kNew.guid), table_end(),
                                               declare(k.data(kOtherData), cid(0), 0x20001, 7)}),
                              k.overrides({7}, {{cid(0), 1}})});
       },
       1},
      {"a .onetoc2 group's declarations", true,
       [](Kit& k) {
         return std::vector{k.group(kGroup, {table_start(), entry(0, kNew.guid), table_end(),
                                             declare(k.data(kOtherData), cid(0), 0x20001, 7)}),
                            k.overrides({7}, {{cid(0), 1}})};
       },
       1},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed parsed(broken_store(c.toc, true, c.content));
    ASSERT_FALSE(parsed.error()) << debug_string(*parsed.error());
    auto loaded = parsed.load(kRevision);
    ASSERT_TRUE(loaded) << debug_string(loaded.error());
    EXPECT_EQ(loaded->objects.at(kNew).ref_count, c.new_count);
  }
}

TEST(ObjectsLoadGroups, GroupNodesRunInPlaceBeforeTheFollowingNodes) {
  // build_store's own group: declarations inside, overrides after.
  RevisionSpec grouped = revision(kBase);
  grouped.in_object_group = true;
  grouped.objects = {object(kPlain, kPlainData, 2), object(kNew, kOtherData, 1)};
  Parsed built(testing::build_store(one_space({grouped})));
  ASSERT_FALSE(built.error());
  auto simple = built.load(kBase);
  ASSERT_TRUE(simple) << debug_string(simple.error());
  EXPECT_EQ(simple->objects.size(), 2u);
  EXPECT_EQ(simple->objects.at(kPlain).ref_count, 2u);

  // The group's table stays current after the group: the override and root that follow resolve through
  // it. A signature set in the group ends with it, so the object may change afterwards.
  Parsed parsed(broken_store(false, true, [](Kit& k) {
    return std::vector{k.group(kGroup, {table_start(), entry(4, kNew.guid), table_end(),
                                        NodeSpec::plain(0x08C, ByteWriter().ex_guid(kSignature).data),
                                        declare(k.data(kOtherData), cid(4), 0x20001, 1)}),
                       k.overrides({1}, {{cid(4), 9}}), root(cid(4), 1), declare(k.data(kPlainData), cid(4))};
  }));
  ASSERT_FALSE(parsed.error());
  auto loaded = parsed.load(kRevision);
  ASSERT_TRUE(loaded) << debug_string(loaded.error());
  EXPECT_EQ(loaded->roots.at(1), kNew);
  EXPECT_EQ(plain_bytes(loaded->objects.at(kNew)), kPlainData);
  EXPECT_EQ(loaded->objects.at(kNew).ref_count, 1u);  // the last declaration's
  EXPECT_NE(loaded->objects.at(kNew).global_ids->find(4), nullptr);
}

TEST(ObjectsLoadSignatures, SameDataOrAnotherGroupIsAccepted) {
  const ExGuid other = test_ex_guid(0x72);
  Parsed parsed(broken_store(false, true, [=](Kit& k) {
    const ChunkRef again = k.data(kOtherData);  // equal bytes in another chunk
    return k.with_table({signature(kSignature), declare(k.data(kOtherData), cid(3)), declare(again, cid(3)),
                         signature(other), declare(k.data(kPlainData), cid(3)), signature(ExGuid{}),
                         declare(k.data(kReadOnlyData), cid(3))});
  }));
  ASSERT_FALSE(parsed.error());
  auto loaded = parsed.load(kRevision);
  ASSERT_TRUE(loaded) << debug_string(loaded.error());
  EXPECT_EQ(plain_bytes(loaded->objects.at(kNew)), kReadOnlyData);
}

TEST(ObjectsLoadSignatures, DataIsComparedAcrossTheChainWhileGroupsEndWithTheirRevision) {
  // The base revision signs kNew's data; the same signature in the next revision compares with it, but a
  // revision that names no signature group checks nothing.
  for (bool signs_again : {true, false}) {
    SCOPED_TRACE(signs_again ? "signed again" : "unsigned");
    ImageBuilder image;
    Kit kit{image};
    RevisionSpec first = revision(kBase);
    first.raw_content = kit.with_table({signature(kSignature), declare(kit.data(kPlainData), cid(3))});
    RevisionSpec second = revision(kRevision, kBase);
    second.raw_content = kit.table();
    if (signs_again) second.raw_content->push_back(signature(kSignature));
    second.raw_content->push_back(declare(kit.data(kOtherData), cid(3)));
    Parsed parsed(finish_space(image, {first, second}));
    ASSERT_FALSE(parsed.error());
    auto loaded = parsed.load(kRevision);
    if (signs_again) {
      ASSERT_FALSE(loaded);
      EXPECT_EQ(loaded.error().message, std::string_view("Object data changed under the same data signature"));
    } else {
      ASSERT_TRUE(loaded) << debug_string(loaded.error());
      EXPECT_EQ(plain_bytes(loaded->objects.at(kNew)), kOtherData);
    }
  }
}

TEST(ObjectsLoadRoots, LaterNodeReplacesTheRole) {
  Parsed parsed(broken_store(false, true, [](Kit& k) {
    return k.with_table({root(cid(0), 1), root(cid(2), 3), root_id(kNew, 1), root_id(ExGuid{}, 4)});
  }));
  ASSERT_FALSE(parsed.error());
  auto loaded = parsed.load(kRevision);
  ASSERT_TRUE(loaded) << debug_string(loaded.error());
  EXPECT_EQ(loaded->roots, (std::map<std::uint32_t, ExGuid>{{1, kNew}, {3, kFile}, {4, ExGuid{}}}));
}

// --- Object data ---

TEST(ObjectsLoadData, ReadOnlyAndFileDataDeclarations) {
  // The base revision declares all three kinds; the revision under test redeclares them unchanged.
  Parsed parsed(broken_store(false, true, [](Kit& k) {
    return k.with_table({declare_read_only(k.data(kReadOnlyData), cid(1), md5(kReadOnlyData)),
                         declare_file(cid(2), "<file>"), revise(k.data(kOtherData), cid(0), 6)});
  }));
  ASSERT_FALSE(parsed.error());
  auto loaded = parsed.load(kRevision);
  ASSERT_TRUE(loaded) << debug_string(loaded.error());
  const StoredObject& read_only = loaded->objects.at(kReadOnly);
  EXPECT_EQ(read_only.jcid, 0x00120001u);
  EXPECT_EQ(plain_bytes(read_only), kReadOnlyData);
  const auto* file = std::get_if<object_data::FileData>(&loaded->objects.at(kFile).data);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::vector(file->reference.begin(), file->reference.end()), testing::utf16le("<file>"));
  EXPECT_EQ(std::vector(file->extension.begin(), file->extension.end()), testing::utf16le(".bin"));
  EXPECT_EQ(loaded->objects.at(kFile).jcid, kFileJcid);
  // 0x041 keeps the JCID and takes cRef from bits 2-7.
  EXPECT_EQ(loaded->objects.at(kPlain).jcid, 0x00020001u);
  EXPECT_EQ(loaded->objects.at(kPlain).ref_count, 6u);
  EXPECT_EQ(plain_bytes(loaded->objects.at(kPlain)), kOtherData);
}

TEST(ObjectsLoadData, EncryptedRevisionsSkipTheReadOnlyChecksum) {
  ImageBuilder image;
  Kit kit{image};
  RevisionSpec encrypted = revision(kRevision);
  encrypted.encrypted = true;
  encrypted.raw_content =
      kit.with_table({declare_read_only(kit.data(kOtherData), cid(3), std::vector<std::uint8_t>(16, 0xEE)),
                      declare(kit.data(kPlainData), cid(0))});
  encrypted.raw_content->insert(encrypted.raw_content->begin(), NodeSpec::data(0x07C, kit.data(key_container({9, 9}))));
  Parsed parsed(finish_space(image, {encrypted}));
  ASSERT_FALSE(parsed.error()) << debug_string(*parsed.error());
  auto loaded = parsed.load(kRevision);
  ASSERT_TRUE(loaded) << debug_string(loaded.error());
  const auto* sealed = std::get_if<object_data::Encrypted>(&loaded->objects.at(kNew).data);
  ASSERT_NE(sealed, nullptr);
  EXPECT_EQ(std::vector(sealed->bytes.begin(), sealed->bytes.end()), kOtherData);
  EXPECT_TRUE(std::holds_alternative<object_data::Encrypted>(loaded->objects.at(kPlain).data));
}

TEST(ObjectsLoadData, BuiltStoresLoadAsDeclared) {
  for (bool toc : {false, true}) {
    SCOPED_TRACE(toc ? ".onetoc2" : ".one");
    RevisionSpec base = base_revision();
    ObjectSpec counted = object(kNew, {}, 300);
    counted.raw_data.reset();  // an empty property set from the builder
    base.objects.push_back(counted);
    Parsed parsed(testing::build_store(one_space({base}, toc)));
    ASSERT_FALSE(parsed.error()) << debug_string(*parsed.error());
    auto loaded = parsed.load(kBase);
    ASSERT_TRUE(loaded) << debug_string(loaded.error());
    EXPECT_EQ(loaded->roots, (std::map<std::uint32_t, ExGuid>{{1, kPlain}}));
    EXPECT_EQ(plain_bytes(loaded->objects.at(kPlain)), kPlainData);
    EXPECT_EQ(plain_bytes(loaded->objects.at(kReadOnly)), kReadOnlyData);
    EXPECT_TRUE(std::holds_alternative<object_data::FileData>(loaded->objects.at(kFile).data));
    EXPECT_EQ(loaded->objects.at(kNew).ref_count, 300u);
  }
}

}  // namespace objects_test
}  // namespace
}  // namespace onestore

namespace onestore {
namespace {
namespace objects_test {

// The flat load orders a chain's objects by identity by a table of n (one GUID over a short range of n)
// or by sorting (a wide range, several GUIDs). Each must give load_revision's order, data following ids.
TEST(ObjectsLoadData, FlatLoadIsInAscendingIdentity) {
  struct Order {
    const char* name;
    std::vector<ExGuid> declared;
  };
  const Guid shared = test_guid(0x40);
  auto with_n = [&shared](std::initializer_list<std::uint32_t> ns) {
    std::vector<ExGuid> ids;
    for (std::uint32_t n : ns) ids.push_back(ExGuid{shared, n});
    return ids;
  };
  const std::vector<Order> orders = {
      {"one GUID, short range", with_n({7, 3, 9, 4, 8, 5})},
      {"one GUID, wide range", with_n({900, 3, 70000, 12})},
      {"several GUIDs", {test_ex_guid(0x93, 2), test_ex_guid(0x21, 5), test_ex_guid(0x93, 1), test_ex_guid(0x55)}},
  };
  for (const Order& order : orders) {
    SCOPED_TRACE(order.name);
    RevisionSpec base = revision(kBase);
    for (std::size_t at = 0; at < order.declared.size(); ++at) {
      base.objects.push_back(object(order.declared[at], std::vector<std::uint8_t>(4, static_cast<std::uint8_t>(at)), 1));
    }
    Parsed parsed(testing::build_store(one_space({base})));
    ASSERT_FALSE(parsed.error()) << debug_string(*parsed.error());
    auto mapped = parsed.load(kBase);
    ASSERT_TRUE(mapped) << debug_string(mapped.error());
    LoadedObjects flat;
    auto loaded = load_revision_objects(parsed.revisions(), kSpace, kBase, flat);
    ASSERT_TRUE(loaded) << debug_string(loaded.error());
    ASSERT_EQ(flat.objects.size(), mapped->objects.size());
    ASSERT_EQ(flat.order.size(), mapped->objects.size());
    auto expected = mapped->objects.begin();
    for (const std::uint32_t at : flat.order) {
      ASSERT_LT(at, flat.objects.size());
      EXPECT_EQ(flat.objects[at].first, expected->first);
      EXPECT_EQ(plain_bytes(flat.objects[at].second), plain_bytes(expected->second));
      ++expected;
    }
  }
}

}  // namespace objects_test
}  // namespace
}  // namespace onestore
