#include "onestore/support/checksum.hpp"
#include "onestore/write/encode.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "onestore/read/properties.hpp"
#include "onestore/read/tests/image_builder.hpp"
#include "onestore/write/tests/zero_mapping.hpp"

namespace onestore {
namespace {
namespace encode_test {

using testing::ByteWriter;
using testing::PropertySetSpec;
using testing::PropertySpec;
using testing::test_ex_guid;
using testing::test_guid;

using Bytes = std::vector<std::uint8_t>;

Bytes vec(ByteView v) { return {v.begin(), v.end()}; }

using testing::ZeroMapping;

// A state whose image is `length` bytes and whose log lies well before its end.
WriteState state_of_length(std::uint64_t length, bool toc = false) {
  WriteState state;
  state.length = length;
  state.log_stp = 1024;
  state.log_cb = 1024;
  state.log_used = 16;
  state.last_list_id = 0x20;
  state.toc = toc;
  return state;
}

// The nodes of encoded bytes, as a reader sees them; `storage` must outlive the result.
std::vector<FileNode> decode(const std::vector<EncodedNode>& nodes, Bytes& storage) {
  storage.clear();
  for (const EncodedNode& node : nodes) storage.insert(storage.end(), node.begin(), node.end());
  StoreCursor cursor(storage, 0);
  std::vector<FileNode> decoded;
  auto ok = decode_file_nodes(cursor, nodes.size(), decoded);
  EXPECT_TRUE(ok) << ok.error();
  EXPECT_EQ(decoded.size(), nodes.size());
  return decoded;
}

std::vector<std::uint16_t> ids_of(const std::vector<FileNode>& nodes) {
  std::vector<std::uint16_t> ids;
  for (const FileNode& node : nodes) ids.push_back(node.id);
  return ids;
}

// The nodes of a list fragment the writer appended at `fragment`.
std::vector<FileNode> appended_list(const StoreWriter& writer, ChunkRef fragment, std::uint32_t* list_id = nullptr) {
  const ByteView bytes = ByteView(writer.append).subspan(fragment.stp - writer.base, fragment.cb);
  auto envelope = parse_fragment_envelope(bytes, fragment.cb, fragment.stp);
  EXPECT_TRUE(envelope) << envelope.error();
  if (list_id) *list_id = envelope->list_id;
  EXPECT_TRUE(envelope->next.is_nil());
  // Padding after the nodes may be 4 bytes or more, so the count the log will record is what ends them.
  std::uint64_t count = 0;
  for (const ListCount& list : writer.list_counts) {
    if (list.list_id == envelope->list_id) count = list.count;
  }
  StoreCursor cursor(envelope->nodes, envelope->nodes_offset);
  std::vector<FileNode> nodes;
  auto ok = decode_file_nodes(cursor, count, nodes);
  EXPECT_TRUE(ok) << ok.error();
  return nodes;
}

Bytes appended_bytes(const StoreWriter& writer, ChunkRef chunk) {
  return vec(ByteView(writer.append).subspan(chunk.stp - writer.base, chunk.cb));
}

ChunkRef data_reference(const FileNode& node) {
  EXPECT_EQ(node.reference.kind, RefKind::Data);
  return {node.reference.stp, node.reference.cb};
}

// --- Nodes and fragments ---

TEST(WriteStoreNode, HeaderWordReferenceAndPayload) {
  const Bytes payload{1, 2, 3};
  struct Case {
    FileNodeRef reference;
    std::uint32_t word;
  };
  for (const Case& c : {Case{{}, 0x80000000u | (7u << 10) | 0x123},
                        Case{{RefKind::Data, 0x1122334455667788ull, 0x99AABBCC}, 0x88000000u | (19u << 10) | 0x123},
                        Case{{RefKind::List, kNilStp, 0}, 0x90000000u | (19u << 10) | 0x123}}) {
    auto node = encode_file_node(0x123, c.reference, payload);
    ASSERT_TRUE(node) << node.error();
    EXPECT_EQ(load_u32(node->data()), c.word);
    Bytes storage;
    const auto decoded = decode({*node}, storage);
    EXPECT_EQ(decoded[0].id, 0x123);
    EXPECT_EQ(decoded[0].reference.kind, c.reference.kind);
    if (c.reference.kind != RefKind::None) {
      EXPECT_EQ(decoded[0].reference.stp, c.reference.stp);
      EXPECT_EQ(decoded[0].reference.cb, c.reference.cb);
    }
    EXPECT_EQ(vec(decoded[0].body), payload);
  }
}

TEST(WriteStoreNode, SizeAndLengthLimits) {
  const Bytes large(8192, 0);
  const FileNodeRef data{RefKind::Data, 4096, 8};
  auto widest = encode_file_node(0x0A5, data, ByteView(large).first(8175));
  ASSERT_TRUE(widest) << widest.error();
  EXPECT_EQ((load_u32(widest->data()) >> 10) & 0x1FFF, 8191u);

  struct Case {
    FileNodeRef reference;
    std::size_t payload;
  };
  for (const Case& c : {Case{data, 8176}, Case{{}, 8188}}) {
    EXPECT_EQ(encode_file_node(0x0A5, c.reference, ByteView(large.data(), c.payload)).error(),
              (Error{0, "File node exceeds the format size limit"}));
  }
  EXPECT_TRUE(encode_file_node(0x0A5, {}, ByteView(large.data(), 8187)));
  EXPECT_EQ(encode_file_node(0x0A5, {RefKind::Data, 4096, 0x100000000ull}, {}).error(),
            (Error{0, "Chunk exceeds the encoded length limit"}));
}

TEST(WriteStoreFragment, PaddedToFourModEightWithNilSuccessor) {
  for (std::size_t payload = 0; payload < 8; ++payload) {
    auto node = encode_file_node(0x024, {}, Bytes(payload, 0xAB));
    ASSERT_TRUE(node);
    const std::vector<EncodedNode> nodes{*node, *node};
    const Bytes fragment = encode_list_fragment(0x31, 7, nodes);
    EXPECT_EQ(fragment.size() % 8, 0u);
    const std::size_t nodes_length = 2 * node->size();
    EXPECT_EQ(fragment.size() - 36 - nodes_length, (12 - nodes_length % 8) % 8);  // 16 + nodes + padding is 4 mod 8
    auto envelope = parse_fragment_envelope(fragment, fragment.size(), 4096);
    ASSERT_TRUE(envelope) << envelope.error();
    EXPECT_EQ(envelope->list_id, 0x31u);
    EXPECT_EQ(envelope->sequence, 7u);
    EXPECT_TRUE(envelope->next.is_nil());
    StoreCursor cursor(envelope->nodes, envelope->nodes_offset);
    std::vector<FileNode> decoded;
    ASSERT_TRUE(decode_file_nodes(cursor, 2, decoded));
    EXPECT_EQ(decoded.size(), 2u);
    EXPECT_TRUE(std::ranges::all_of(envelope->nodes.subspan(nodes_length), [](std::uint8_t b) { return b == 0; }));
  }
  EXPECT_EQ(encode_list_fragment(0x10, 0, {}).size(), 40u);
}

// --- The writer ---

TEST(WriteStoreWriter, AppendsAtAlignedOffsetsAfterTheImage) {
  StoreWriter writer(state_of_length(5000));
  EXPECT_EQ(writer.base, 5000u);
  EXPECT_TRUE(writer.append.empty());
  EXPECT_GE(writer.append.capacity(), 65536u);

  auto first = append_chunk(writer, Bytes{1, 2, 3});
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, (ChunkRef{5000, 3}));
  auto second = append_chunk(writer, Bytes{4});
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, (ChunkRef{5008, 1}));
  EXPECT_EQ(writer.append, (Bytes{1, 2, 3, 0, 0, 0, 0, 0, 4}));

  StoreWriter odd(state_of_length(5001));
  auto aligned = append_chunk(odd, Bytes{9});
  ASSERT_TRUE(aligned);
  EXPECT_EQ(aligned->stp, 5008u);

  const ZeroMapping huge(std::size_t{1} << 32);
  EXPECT_EQ(append_chunk(writer, huge.view()).error(), (Error{0, "Chunk exceeds the encoded length limit"}));
}

TEST(WriteStoreWriter, RoomAfterALogFragmentThatEndsTheImage) {
  struct Case {
    std::uint64_t log_stp, log_cb, length, first_stp;
  };
  for (const Case& c : {
           Case{4096, 100, 4196, 4096 + 1024 + 32},   // a short fragment ends the image
           Case{4096, 2000, 6096, 4096 + 2000 + 32},  // a long one
           Case{4096, 100, 4200, 4096 + 1024 + 32},   // ends within the alignment of the image's end
           Case{4096, 100, 9000, 9000},               // the log lies before the end
       }) {
    WriteState state = state_of_length(c.length);
    state.log_stp = c.log_stp;
    state.log_cb = c.log_cb;
    StoreWriter writer(state);
    auto chunk = append_chunk(writer, Bytes{1});
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->stp, c.first_stp) << c.log_cb << " " << c.length;
  }
}

TEST(WriteStoreWriter, BytesAtOffsetsPatchTheImageOrOverwriteTheAppend) {
  StoreWriter writer(state_of_length(4096));
  ASSERT_TRUE(append_chunk(writer, Bytes(16, 0)));
  store_bytes_at(writer, 4100, Bytes{7, 8});
  store_bytes_at(writer, 2000, Bytes{5});
  store_bytes_at(writer, 4095, Bytes{6});
  EXPECT_EQ(writer.append, (Bytes{0, 0, 0, 0, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(writer.patches, (std::vector<Patch>{{2000, {5}}, {4095, {6}}}));
}

TEST(WriteStoreList, StartedListsTakeTheNextIdentity) {
  StoreWriter writer(state_of_length(4096));
  auto a = encode_file_node(0x024, {}, Bytes(3, 1));
  auto b = encode_file_node(0x028, {}, {});
  ASSERT_TRUE(a && b);
  auto list = start_file_node_list(writer, std::vector<EncodedNode>{*a, *b});
  ASSERT_TRUE(list) << list.error();
  EXPECT_EQ(list->fragment.stp, 4096u);
  EXPECT_EQ(list->fragment.cb, 48u);
  EXPECT_EQ(list->tail.stp, 4096u);
  EXPECT_EQ(list->tail.cb, 48u);
  EXPECT_EQ(list->tail.list_id, 0x21u);
  EXPECT_EQ(list->tail.next_sequence, 1u);
  EXPECT_EQ(list->tail.count, 2u);
  EXPECT_EQ(list->tail.end, 4096u + 16 + 7 + 4);
  EXPECT_EQ(writer.state.last_list_id, 0x21u);
  EXPECT_EQ(writer.list_counts, (std::vector<ListCount>{{0x21, 2}}));
  std::uint32_t id = 0;
  EXPECT_EQ(ids_of(appended_list(writer, list->fragment, &id)), (std::vector<std::uint16_t>{0x024, 0x028}));
  EXPECT_EQ(id, 0x21u);
}

TEST(WriteStoreList, ExtendingPatchesTheOldFragmentOrTheAppend) {
  auto node = encode_file_node(0x0FE, {}, Bytes(4, 2));
  ASSERT_TRUE(node);
  const std::vector<EncodedNode> nodes{*node};

  struct Case {
    const char* name;
    std::uint64_t end;  // of the old fragment's last node; its link is at 2048 + 64 - 20 = 2092
    std::vector<Patch> patches;
  };
  const auto link = ByteWriter().u64(4096).u32(48).data;
  for (const Case& c : {
           Case{"four bytes of padding", 2088, {{2088, {0xFF, 0x10, 0x00, 0x80}}, {2092, link}}},
           Case{"three bytes of padding", 2089, {{2092, link}}},
           Case{"no padding", 2092, {{2092, link}}},
       }) {
    StoreWriter writer(state_of_length(4096));
    const ListTail tail{2048, 64, 0x13, 3, 10, c.end};
    auto extended = extend_file_node_list(writer, tail, nodes);
    ASSERT_TRUE(extended) << c.name << ": " << extended.error();
    EXPECT_EQ(writer.patches, c.patches) << c.name;
    EXPECT_EQ(extended->stp, 4096u);
    EXPECT_EQ(extended->cb, 48u);  // 16 + the node (8) + padding (4) + 20
    EXPECT_EQ(extended->list_id, 0x13u);
    EXPECT_EQ(extended->next_sequence, 4u);
    EXPECT_EQ(extended->count, 11u);
    EXPECT_EQ(extended->end, 4096u + 16 + 8);
    EXPECT_EQ(writer.list_counts, (std::vector<ListCount>{{0x13, 11}}));
    auto envelope = parse_fragment_envelope(writer.append, 48, 4096);
    ASSERT_TRUE(envelope);
    EXPECT_EQ(envelope->list_id, 0x13u);
    EXPECT_EQ(envelope->sequence, 3u);
  }

  // A list appended in this commit is linked inside the append buffer.
  StoreWriter writer(state_of_length(4096));
  auto started = start_file_node_list(writer, nodes);
  ASSERT_TRUE(started);
  auto again = extend_file_node_list(writer, started->tail, nodes);
  ASSERT_TRUE(again);
  EXPECT_TRUE(writer.patches.empty());
  auto first =
      parse_fragment_envelope(appended_bytes(writer, started->fragment), started->fragment.cb, started->fragment.stp);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->next, (ChunkRef{again->stp, again->cb}));
  EXPECT_EQ(writer.list_counts, (std::vector<ListCount>{{0x21, 1}, {0x21, 2}}));
}

TEST(WriteStoreList, NewSpaceGetsItsListsAndARootAddition) {
  StoreWriter writer(state_of_length(4096));
  const ExGuid space = test_ex_guid(0x51, 3);
  auto start = encode_file_node(0x014, {}, ByteWriter().ex_guid(space).u32(0).data);
  ASSERT_TRUE(start);
  ASSERT_TRUE(append_to_revision_list(writer, space, true, std::vector<EncodedNode>{*start}));

  ASSERT_EQ(writer.list_counts.size(), 2u);
  const ListTail& tail = writer.state.spaces.at(space);
  EXPECT_EQ(tail.list_id, 0x21u);
  EXPECT_EQ(tail.count, 1u);
  ASSERT_EQ(writer.root_additions.size(), 1u);
  Bytes storage;
  const auto root = decode(writer.root_additions, storage);
  EXPECT_EQ(root[0].id, 0x008);
  EXPECT_EQ(vec(root[0].body), ByteWriter().ex_guid(space).data);
  ASSERT_EQ(root[0].reference.kind, RefKind::List);

  std::uint32_t manifest_id = 0;
  const auto manifest = appended_list(writer, {root[0].reference.stp, root[0].reference.cb}, &manifest_id);
  EXPECT_EQ(manifest_id, 0x22u);
  ASSERT_EQ(ids_of(manifest), (std::vector<std::uint16_t>{0x00C, 0x010}));
  EXPECT_EQ(vec(manifest[0].body), ByteWriter().ex_guid(space).data);
  EXPECT_TRUE(manifest[1].body.empty());
  EXPECT_EQ(manifest[1].reference.kind, RefKind::List);
  EXPECT_EQ(manifest[1].reference.stp, tail.stp);
  const auto revisions = appended_list(writer, {tail.stp, tail.cb});
  EXPECT_EQ(ids_of(revisions), (std::vector<std::uint16_t>{0x014}));
  EXPECT_EQ(writer.list_counts, (std::vector<ListCount>{{0x21, 1}, {0x22, 2}}));

  // The space is known now: its next revision extends the list.
  ASSERT_TRUE(append_to_revision_list(writer, space, false, std::vector<EncodedNode>{*start}));
  EXPECT_EQ(writer.state.spaces.at(space).count, 2u);
  EXPECT_EQ(writer.root_additions.size(), 1u);
}

TEST(WriteStoreList, Failures) {
  auto node = encode_file_node(0x01C, {}, {});
  ASSERT_TRUE(node);
  const std::vector<EncodedNode> nodes{*node};

  WriteState exhausted = state_of_length(4096);
  exhausted.last_list_id = 0xFFFFFFFF;
  StoreWriter no_ids(exhausted);
  EXPECT_EQ(start_file_node_list(no_ids, nodes).error(), (Error{0, "File-node list identities are exhausted"}));
  EXPECT_EQ(append_to_revision_list(no_ids, test_ex_guid(1), true, nodes).error(),
            (Error{0, "File-node list identities are exhausted"}));

  StoreWriter writer(state_of_length(4096));
  EXPECT_EQ(extend_file_node_list(writer, ListTail{2048, 64, 0x13, 0xFFFFFFFF, 1, 2060}, nodes).error(),
            (Error{0, "File-node fragment sequences are exhausted"}));
  EXPECT_EQ(append_to_revision_list(writer, test_ex_guid(1), false, nodes).error(),
            (Error{0, "Object space is absent from the root list"}));
}

TEST(WriteStoreRevision, RoleAndContextPayloadAndCrcStep) {
  const ExGuid rid = test_ex_guid(0x11, 2);
  const ExGuid context = test_ex_guid(0x22, 3);
  const auto payload = role_and_context_payload(rid, context);
  EXPECT_EQ(vec(payload), ByteWriter().ex_guid(rid).u32(1).ex_guid(context).data);

  // zlib's crc32 of the bytes 01 00 00 00, which applies both inversions.
  EXPECT_EQ(crc32_update_u32(0xFFFFFFFFu, 1) ^ 0xFFFFFFFFu, 0x99F8B879u);
  EXPECT_EQ(crc32_update_u32(crc32_update_u32(0xFFFFFFFFu, 7), 9),
            store_crc_update(0xFFFFFFFFu, ByteWriter().u32(7).u32(9).data, false));
}

// --- Revision encoding over objects made by hand ---

constexpr std::uint32_t kRefs = 0x1C20;    // ArrayOfObjectIDs
constexpr std::uint32_t kValue = 0x1C01;   // four bytes
constexpr std::uint32_t kSpaces = 0x1C30;  // ArrayOfObjectSpaceIDs
constexpr std::uint32_t kReadOnlyJcid = 0x00120001;

struct HandRevision {
  // Object data; each buffer is its own image region, so unchanged data has a file position.
  std::vector<std::unique_ptr<Bytes>> buffers;
  std::vector<ImageRegion> regions;
  LoadedRevision revision;
  ReferenceUpdate changes;

  static SharedGlobalIdTable table(std::vector<GlobalIdTable::Entry> entries) {
    return std::make_shared<const GlobalIdTable>(std::move(entries));
  }

  const Bytes& add(const ExGuid& id, const PropertySetSpec& spec, SharedGlobalIdTable ids,
                   std::uint32_t jcid = 0x00020001, std::uint32_t ref_count = 1) {
    testing::CompactIdMap map;
    for (const auto& [index, guid] : ids->entries()) map[guid] = index;
    buffers.push_back(std::make_unique<Bytes>(testing::encode_property_set(spec, map)));
    regions.push_back(ImageRegion{0x10000 * buffers.size(), *buffers.back()});
    revision.objects[id] = StoredObject{object_data::Plain{*buffers.back()}, std::move(ids), jcid, ref_count};
    return *buffers.back();
  }

  RevisionPlan plan(bool compact_all) {
    changes.compact_all = compact_all;
    RevisionPlan p;
    p.objects = &revision;
    p.changes = &changes;
    p.dependency = compact_all ? std::nullopt : std::optional<ExGuid>(test_ex_guid(0xD0));
    p.rid = test_ex_guid(0xE0);
    p.space = test_ex_guid(0x5A);
    return p;
  }
};

const ExGuid kA = test_ex_guid(0xA1);
const ExGuid kB = test_ex_guid(0xB1);
const ExGuid kC = test_ex_guid(0xC1);

// A (root) references B and C; A and B share a table with an entry nobody uses, C has its own.
HandRevision two_tables() {
  HandRevision h;
  const auto shared = HandRevision::table({{0, kA.guid}, {1, kB.guid}, {2, kC.guid}, {5, test_guid(0x77)}});
  const auto own = HandRevision::table({{0, kC.guid}});
  h.add(kA, {{PropertySpec::objects(kRefs, {kB, kC})}}, shared, 0x00020001, 1);
  h.add(kB, {{PropertySpec::u32(kValue, 2)}}, shared, 0x00020001, 1);
  h.add(kC, {{PropertySpec::u32(kValue, 3)}}, own, 0x00020001, 1);
  h.revision.roots[1] = kA;
  return h;
}

TEST(WriteStoreRevision, FullRevisionGroupsObjectsByTable) {
  HandRevision h = two_tables();
  RevisionPlan plan = h.plan(true);
  plan.changed_data = {kB};
  plan.context = test_ex_guid(0xCC, 4);
  StoreWriter writer(state_of_length(8192));
  std::vector<EncodedNode> out;
  auto encoded = encode_revision(writer, plan, h.regions, nullptr, out);
  ASSERT_TRUE(encoded) << encoded.error();
  EXPECT_EQ(encoded->rid, *plan.rid);

  Bytes storage;
  const auto nodes = decode(out, storage);
  ASSERT_EQ(ids_of(nodes), (std::vector<std::uint16_t>{0x01F, 0x0B0, 0x084, 0x0B0, 0x084, 0x05A, 0x01C}));
  EXPECT_EQ(vec(nodes[0].body), ByteWriter()
                                    .ex_guid(*plan.rid)
                                    .zeros(20)  // a full revision follows none
                                    .u32(1)
                                    .u16(0)
                                    .ex_guid(plan.context)
                                    .data);
  EXPECT_EQ(vec(nodes[5].body), ByteWriter().ex_guid(kA).u32(1).data);
  EXPECT_TRUE(nodes[6].body.empty());

  // The shared table comes first ((0, A) before (0, C)); it lists only the indexes its objects use.
  const auto first = appended_list(writer, {nodes[1].reference.stp, nodes[1].reference.cb});
  ASSERT_EQ(ids_of(first), (std::vector<std::uint16_t>{0x0B4, 0x022, 0x024, 0x024, 0x024, 0x028, 0x0A5, 0x0A5, 0x0B8}));
  EXPECT_EQ(vec(first[0].body), vec(nodes[1].body));  // the ObjectGroupID
  EXPECT_EQ(nodes[1].body.size(), 20u);
  EXPECT_EQ(vec(first[2].body), ByteWriter().u32(0).guid(kA.guid).data);
  EXPECT_EQ(vec(first[3].body), ByteWriter().u32(1).guid(kB.guid).data);
  EXPECT_EQ(vec(first[4].body), ByteWriter().u32(2).guid(kC.guid).data);
  EXPECT_EQ(vec(first[6].body), ByteWriter().u32(0x001).u32(0x00020001).u8(1).u32(1).data);
  EXPECT_EQ(vec(first[7].body), ByteWriter().u32(0x101).u32(0x00020001).u8(0).u32(1).data);
  // Unchanged data stays where it is; new data is appended and reported.
  EXPECT_EQ(data_reference(first[6]), (ChunkRef{h.regions[0].offset, h.buffers[0]->size()}));
  const ChunkRef b_data = data_reference(first[7]);
  EXPECT_EQ(appended_bytes(writer, b_data), *h.buffers[1]);
  EXPECT_EQ(encoded->new_data, (std::vector<NewObjectData>{{kB, b_data}}));

  const auto second = appended_list(writer, {nodes[3].reference.stp, nodes[3].reference.cb});
  ASSERT_EQ(ids_of(second), (std::vector<std::uint16_t>{0x0B4, 0x022, 0x024, 0x028, 0x0A5, 0x0B8}));
  EXPECT_EQ(vec(second[4].body), ByteWriter().u32(0x001).u32(0x00020001).u8(0).u32(1).data);
  EXPECT_NE(vec(nodes[1].body), vec(nodes[3].body));

  // Each group's overrides carry no records and the CRC of the counts it declared.
  const std::uint32_t two = crc32_update_u32(crc32_update_u32(0xFFFFFFFFu, 1), 1) ^ 0xFFFFFFFFu;
  const std::uint32_t one = crc32_update_u32(0xFFFFFFFFu, 1) ^ 0xFFFFFFFFu;
  EXPECT_EQ(vec(nodes[2].body), ByteWriter().u32(0).u32(0).u32(two).data);
  EXPECT_EQ(vec(nodes[4].body), ByteWriter().u32(0).u32(0).u32(one).data);
  EXPECT_EQ(nodes[2].reference.kind, RefKind::Data);
  EXPECT_EQ(nodes[2].reference.stp, kNilStp);
  EXPECT_EQ(nodes[2].reference.cb, 0u);
  // Two group lists were started.
  EXPECT_EQ(writer.list_counts.size(), 2u);
}

TEST(WriteStoreRevision, DependentRevisionDeclaresTheChangedOnly) {
  HandRevision h = two_tables();
  h.changes.changed = {kC};
  RevisionPlan plan = h.plan(false);
  plan.new_space = true;
  StoreWriter writer(state_of_length(8192));
  std::vector<EncodedNode> out;
  auto encoded = encode_revision(writer, plan, h.regions, nullptr, out);
  ASSERT_TRUE(encoded) << encoded.error();
  Bytes storage;
  const auto nodes = decode(out, storage);
  ASSERT_EQ(ids_of(nodes), (std::vector<std::uint16_t>{0x014, 0x01E, 0x0B0, 0x084, 0x01C}));
  EXPECT_EQ(vec(nodes[0].body), ByteWriter().ex_guid(plan.space).u32(0).data);
  EXPECT_EQ(vec(nodes[1].body), ByteWriter().ex_guid(*plan.rid).ex_guid(*plan.dependency).u32(1).u16(0).data);
  EXPECT_TRUE(encoded->new_data.empty());
}

TEST(WriteStoreRevision, FlagsReadOnlyAndFileData) {
  HandRevision h;
  const ExGuid space_ref = test_ex_guid(0x99);
  const ExGuid file = test_ex_guid(0xF1);
  const auto table = HandRevision::table({{0, kA.guid}, {1, kB.guid}, {2, space_ref.guid}, {3, file.guid}});
  h.add(kA, {{PropertySpec::object_spaces(kSpaces, {space_ref})}}, table);
  const Bytes& read_only = h.add(kB, {{PropertySpec::u32(kValue, 9)}}, table, kReadOnlyJcid);
  const Bytes reference = testing::utf16le("<invfdo>");
  const Bytes extension = testing::utf16le(".png");
  h.revision.objects[file] = StoredObject{object_data::FileData{reference, extension}, table, 0x00080039, 4};
  h.changes.changed = {kA, kB, file};
  RevisionPlan plan = h.plan(false);
  StoreWriter writer(state_of_length(8192));
  std::vector<EncodedNode> out;
  auto encoded = encode_revision(writer, plan, h.regions, nullptr, out);
  ASSERT_TRUE(encoded) << encoded.error();
  Bytes storage;
  const auto nodes = decode(out, storage);
  const auto group = appended_list(writer, {nodes[1].reference.stp, nodes[1].reference.cb});
  ASSERT_EQ(ids_of(group),
            (std::vector<std::uint16_t>{0x0B4, 0x022, 0x024, 0x024, 0x024, 0x024, 0x028, 0x0A5, 0x0C5, 0x073, 0x0B8}));
  // Object-space references set fHasOsidReferences only.
  EXPECT_EQ(vec(group[7].body), ByteWriter().u32(0x001).u32(0x00020001).u8(2).u32(1).data);
  std::array<std::uint8_t, 16> md5{};
  unsigned int length = 0;
  ASSERT_EQ(EVP_Digest(read_only.data(), read_only.size(), md5.data(), &length, EVP_md5(), nullptr), 1);
  EXPECT_EQ(vec(group[8].body), ByteWriter().u32(0x101).u32(kReadOnlyJcid).u8(0).u32(1).bytes(md5).data);
  EXPECT_EQ(group[9].reference.kind, RefKind::None);
  EXPECT_EQ(vec(group[9].body),
            ByteWriter().u32(0x301).u32(0x00080039).u32(4).u32(8).bytes(reference).u32(4).bytes(extension).data);
}

TEST(WriteStoreRevision, TableOfContentsRenumbersIntoOneTable) {
  HandRevision h;
  // Indexes out of GUID order, and two tables: the revision's table holds both tables' GUIDs in byte
  // order, numbered from 0.
  const ExGuid root = test_ex_guid(0x30);
  const ExGuid entry = test_ex_guid(0x10, 2);
  const ExGuid other = test_ex_guid(0x20);
  const auto first = HandRevision::table({{4, root.guid}, {9, entry.guid}});
  const auto second = HandRevision::table({{0, other.guid}});
  h.add(root, {{PropertySpec::objects(kRefs, {entry, entry})}}, first, 0x00020001, 1);
  h.add(entry, {{PropertySpec::u32(kValue, 1)}}, first, 0x00020001, 2);
  h.add(other, {{PropertySpec::u32(kValue, 2)}}, second, 0x00020001, 0);
  h.revision.roots[1] = root;
  RevisionPlan plan = h.plan(true);
  StoreWriter writer(state_of_length(8192, true));
  std::vector<EncodedNode> out;
  auto encoded = encode_revision(writer, plan, h.regions, nullptr, out);
  ASSERT_TRUE(encoded) << encoded.error();
  EXPECT_TRUE(encoded->new_data.empty());
  EXPECT_TRUE(writer.list_counts.empty());  // no object group lists in a table of contents

  Bytes storage;
  const auto nodes = decode(out, storage);
  ASSERT_EQ(ids_of(nodes),
            (std::vector<std::uint16_t>{0x01B, 0x021, 0x024, 0x024, 0x024, 0x028, 0x02E, 0x02E, 0x02E, 0x059, 0x01C}));
  EXPECT_EQ(vec(nodes[0].body), ByteWriter().ex_guid(*plan.rid).zeros(20).zeros(8).u32(1).u16(0).data);
  EXPECT_EQ(vec(nodes[1].body), Bytes{0});
  EXPECT_EQ(vec(nodes[2].body), ByteWriter().u32(0).guid(entry.guid).data);
  EXPECT_EQ(vec(nodes[3].body), ByteWriter().u32(1).guid(other.guid).data);
  EXPECT_EQ(vec(nodes[4].body), ByteWriter().u32(2).guid(root.guid).data);
  // Declarations in ExGuid order: entry (0x10), other (0x20), root (0x30).
  EXPECT_EQ(vec(nodes[6].body), ByteWriter().u32(0x002).u32(0x00000001).u16(0).u32(2).data);
  EXPECT_EQ(vec(nodes[7].body), ByteWriter().u32(0x101).u32(0x00000001).u16(0).u32(0).data);
  EXPECT_EQ(vec(nodes[8].body), ByteWriter().u32(0x201).u32(0x00010001).u16(0).u32(1).data);
  EXPECT_EQ(vec(nodes[9].body), ByteWriter().u32(0x201).u32(1).data);

  // Every property set is written anew; the root's references now name index 0.
  const Bytes rewritten = appended_bytes(writer, data_reference(nodes[8]));
  testing::CompactIdMap renumbered{{entry.guid, 0}, {other.guid, 1}, {root.guid, 2}};
  EXPECT_EQ(rewritten, testing::encode_property_set({{PropertySpec::objects(kRefs, {entry, entry})}}, renumbered));
  EXPECT_EQ(appended_bytes(writer, data_reference(nodes[6])), *h.buffers[1]);

  // A dependent revision declares a known object with 0x042 and a new one with 0x02E.
  h.changes.changed = {entry, other};
  RevisionPlan dependent = h.plan(false);
  dependent.new_objects = {other};
  std::vector<EncodedNode> later;
  ASSERT_TRUE(encode_revision(writer, dependent, h.regions, nullptr, later));
  const auto later_nodes = decode(later, storage);
  ASSERT_EQ(ids_of(later_nodes),
            (std::vector<std::uint16_t>{0x01B, 0x021, 0x024, 0x024, 0x024, 0x028, 0x042, 0x02E, 0x01C}));
  EXPECT_EQ(vec(later_nodes[6].body), ByteWriter().u32(0x002).u32(0).u32(2).data);
}

TEST(WriteStoreRevision, FreshIdentitiesComeFromTheRandomSource) {
  HandRevision h = two_tables();
  RevisionPlan plan = h.plan(true);
  plan.rid.reset();
  std::uint8_t draws = 0;
  const RandomSource counting = [&]() -> Result<Guid> { return test_guid(0x40 + draws++); };
  StoreWriter writer(state_of_length(8192));
  std::vector<EncodedNode> out;
  auto encoded = encode_revision(writer, plan, h.regions, nullptr, out, counting);
  ASSERT_TRUE(encoded) << encoded.error();
  EXPECT_EQ(encoded->rid, (ExGuid{test_guid(0x40), 1}));
  EXPECT_EQ(draws, 3);  // the rid, then one ObjectGroupID per group
  Bytes storage;
  const auto nodes = decode(out, storage);
  EXPECT_EQ(vec(nodes[1].body), ByteWriter().ex_guid(ExGuid{test_guid(0x41), 1}).data);
  EXPECT_EQ(vec(nodes[3].body), ByteWriter().ex_guid(ExGuid{test_guid(0x42), 1}).data);
}

// Stands in for a section key: "encrypts" by inverting every byte, and knows the stored form of one
// plain buffer.
class FakeProtection : public RevisionProtection {
 public:
  Result<Bytes> encrypt_object_data(ByteView plain) const override {
    if (refuse) return fail("This protection format is not supported", 0);
    Bytes out(plain.begin(), plain.end());
    for (auto& b : out) b = static_cast<std::uint8_t>(~b);
    return out;
  }
  Result<Bytes> encrypt_payload_data(ByteView) const override { return fail("Not a payload writer", 0); }
  std::optional<ByteView> protected_stored_form(ByteView plain) const override {
    if (plain.data() == known_plain) return stored;
    return std::nullopt;
  }
  ChunkRef key_data_reference() const override { return {3000, 64}; }

  const std::uint8_t* known_plain = nullptr;
  ByteView stored;
  bool refuse = false;
};

TEST(WriteStoreRevision, ProtectedRevisionGoesThroughTheKey) {
  HandRevision h = two_tables();
  h.revision.objects.at(kC).jcid = kReadOnlyJcid;
  h.changes.changed = {kB, kC};
  RevisionPlan plan = h.plan(false);
  plan.changed_data = {kB};
  // C's stored form is the buffer of A (any bytes in a region will do).
  FakeProtection key;
  key.known_plain = h.buffers[2]->data();
  key.stored = *h.buffers[0];
  StoreWriter writer(state_of_length(8192));
  std::vector<EncodedNode> out;
  auto encoded = encode_revision(writer, plan, h.regions, &key, out);
  ASSERT_TRUE(encoded) << encoded.error();
  Bytes storage;
  const auto nodes = decode(out, storage);
  ASSERT_EQ(ids_of(nodes), (std::vector<std::uint16_t>{0x01E, 0x07C, 0x0B0, 0x084, 0x0B0, 0x084, 0x01C}));
  EXPECT_EQ(load_u16(nodes[0].body.data() + 44), 2);  // odcsDefault
  EXPECT_EQ(data_reference(nodes[1]), (ChunkRef{3000, 64}));
  EXPECT_TRUE(nodes[1].body.empty());

  const auto first = appended_list(writer, {nodes[2].reference.stp, nodes[2].reference.cb});
  const ChunkRef b_data = data_reference(first[4]);
  EXPECT_EQ(appended_bytes(writer, b_data), *key.encrypt_object_data(*h.buffers[1]));
  const auto second = appended_list(writer, {nodes[4].reference.stp, nodes[4].reference.cb});
  ASSERT_EQ(second[4].id, 0x0C5);
  EXPECT_EQ(data_reference(second[4]), (ChunkRef{h.regions[0].offset, h.buffers[0]->size()}));
  // The MD5 covers the plain data padded with zeros to a multiple of 8.
  Bytes padded = *h.buffers[2];
  padded.resize((padded.size() + 7) / 8 * 8, 0);
  std::array<std::uint8_t, 16> md5{};
  unsigned int length = 0;
  ASSERT_EQ(EVP_Digest(padded.data(), padded.size(), md5.data(), &length, EVP_md5(), nullptr), 1);
  EXPECT_EQ(vec(second[4].body.subspan(13)), vec(md5));
}

TEST(WriteStoreRevision, Failures) {
  struct Case {
    const char* name;
    std::function<void(HandRevision&, RevisionPlan&, FakeProtection&, bool&)> breaking;
    Error error;
  };
  const auto table = HandRevision::table({{0, kA.guid}});
  const std::vector<Case> cases{
      {"TOC object of another type",
       [](HandRevision& h, RevisionPlan&, FakeProtection&, bool& toc) {
         toc = true;
         h.revision.objects.at(kB).jcid = 0x00020002;
       },
       {0, "TOC checkpoint requires table-of-contents property objects"}},
      {"TOC object that is not plain",
       [](HandRevision& h, RevisionPlan&, FakeProtection&, bool& toc) {
         toc = true;
         h.revision.objects.at(kB).data = object_data::FileData{};
       },
       {0, "TOC checkpoint requires table-of-contents property objects"}},
      {"random source",
       [](HandRevision&, RevisionPlan& p, FakeProtection&, bool&) { p.rid.reset(); },
       {0, "System random source failed"}},
      {"no dependency",
       [](HandRevision& h, RevisionPlan& p, FakeProtection&, bool&) {
         h.changes.compact_all = false;
         p.dependency.reset();
       },
       {0, "A dependent revision needs the revision it follows"}},
      {"GUID missing from the table",
       [&](HandRevision& h, RevisionPlan&, FakeProtection&, bool&) { h.revision.objects.at(kB).global_ids = table; },
       {0, "Object identity is absent from its global ID table"}},
      {"GUID missing from a .onetoc2 table",
       [](HandRevision& h, RevisionPlan&, FakeProtection&, bool& toc) {
         toc = true;
         h.revision.roots[2] = test_ex_guid(0x66);
       },
       {0, "Object identity is absent from its global ID table"}},
      {"extension above 255",
       [](HandRevision& h, RevisionPlan&, FakeProtection&, bool&) {
         auto node = h.revision.objects.extract(kB);
         node.key() = ExGuid{kB.guid, 256};
         h.revision.objects.insert(std::move(node));
       },
       {0, "Object extension exceeds CompactID capacity"}},
      {"encrypted object",
       [](HandRevision& h, RevisionPlan&, FakeProtection&, bool&) {
         h.revision.objects.at(kB).data = object_data::Encrypted{*h.buffers[1]};
       },
       {0, "Encrypted objects cannot be checkpointed"}},
      {"protected object without its stored form",
       [](HandRevision&, RevisionPlan&, FakeProtection& key, bool&) { key.known_plain = nullptr; },
       {0, "Protected object has no stored form"}},
      {"encryption fails",
       [](HandRevision&, RevisionPlan& p, FakeProtection& key, bool&) {
         p.changed_data = {kA};
         key.refuse = true;
       },
       {0, "This protection format is not supported"}},
      {"data outside the images",
       [](HandRevision& h, RevisionPlan&, FakeProtection&, bool&) { h.regions.pop_back(); },
       {0, "Stored object data lies outside the store"}},
      {"unparsable property set",
       [](HandRevision& h, RevisionPlan&, FakeProtection&, bool&) {
         h.buffers[1]->assign({1, 0, 0, 0});
         h.revision.objects.at(kB).data = object_data::Plain{*h.buffers[1]};
       },
       {4, "Truncated structure"}},  // the parser's own offset, within the property set
  };
  for (const Case& c : cases) {
    HandRevision h;
    h.add(kA, {{PropertySpec::objects(kRefs, {kB})}}, HandRevision::table({{0, kA.guid}, {1, kB.guid}}));
    h.add(kB, {{PropertySpec::u32(kValue, 1)}}, HandRevision::table({{0, kB.guid}}));
    h.revision.roots[1] = kA;
    h.changes.changed = {kA, kB};
    RevisionPlan plan = h.plan(true);
    FakeProtection key;
    key.known_plain = h.buffers[1]->data();
    key.stored = *h.buffers[1];
    bool toc = false;
    c.breaking(h, plan, key, toc);
    const bool protect = std::string_view(c.name).find("protect") != std::string_view::npos ||
                         std::string_view(c.name).find("encryption") != std::string_view::npos;
    if (protect) {
      h.changes.compact_all = false;
      plan.dependency = test_ex_guid(0xD0);
    }
    StoreWriter writer(state_of_length(8192, toc));
    std::vector<EncodedNode> out;
    const RandomSource broken = []() -> Result<Guid> { return fail("System random source failed", 0); };
    const RandomSource fixed = []() -> Result<Guid> { return test_guid(0x42); };
    auto encoded = encode_revision(writer, plan, h.regions, protect ? &key : nullptr, out,
                                   std::string_view(c.name) == "random source" ? broken : fixed);
    ASSERT_FALSE(encoded) << c.name;
    EXPECT_EQ(encoded.error(), c.error) << c.name;
  }
}

}  // namespace encode_test
}  // namespace
}  // namespace onestore
