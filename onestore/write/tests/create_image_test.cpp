#include "onestore/write/edit_time.hpp"
#include "onestore/write/header_identity.hpp"
#include "onestore/write/create.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "onestore/document/document.hpp"
#include "onestore/read/header.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/properties.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/store.hpp"
#include "onestore/read/tests/image_builder.hpp"
#include "onestore/write/write.hpp"

namespace onestore {
namespace {
namespace create_image_test {

using testing::ByteWriter;
using testing::test_guid;
using Bytes = std::vector<std::uint8_t>;
using LogEntries = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

constexpr std::uint64_t kFiletime = 1700000000ull * 10000000ull + 116444736000000000ull;

// Draws test_guid(0xA0, 1), (0xA0, 2), ... in order; fails the draw numbered `fail_at` (from 0).
struct FakeRandom {
  std::shared_ptr<std::uint32_t> draws = std::make_shared<std::uint32_t>(0);
  std::optional<std::uint32_t> fail_at;

  static FakeRandom failing_at(std::uint32_t k) {
    FakeRandom random;
    random.fail_at = k;
    return random;
  }
  static Guid nth(std::uint32_t k) { return test_guid(0xA0, static_cast<std::uint8_t>(k + 1)); }
  RandomSource source() const {
    return [draws = draws, fail_at = fail_at]() -> Result<Guid> {
      const std::uint32_t k = (*draws)++;
      if (fail_at && k == *fail_at) return fail("System random source failed", 0);
      return nth(k);
    };
  }
};

// An image and what the reader makes of it; the store and revisions view `image`.
class ReadImage {
 public:
  explicit ReadImage(Bytes bytes) : image(std::move(bytes)) {
    auto parsed = parse_store(image);
    EXPECT_TRUE(parsed) << parsed.error();
    if (!parsed) return;
    store = std::make_unique<RevisionStore>(std::move(*parsed));
    auto read = read_revisions(*store);
    EXPECT_TRUE(read) << read.error();
    if (read) revisions = std::make_unique<Revisions>(std::move(*read));
  }
  ReadImage(const ReadImage&) = delete;

  std::vector<std::uint16_t> node_ids(std::uint32_t list) const {
    std::vector<std::uint16_t> ids;
    for (const FileNode& node : store->lists.at(list).nodes) ids.push_back(node.id);
    return ids;
  }
  const FileNode& node(std::uint32_t list, std::size_t i) const { return store->lists.at(list).nodes.at(i); }
  LogEntries log_entries() const {
    LogEntries entries;
    for (const LogFragment& fragment : store->log) {
      for (std::size_t i = 0; i + 8 <= fragment.entries.size(); i += 8) {
        entries.emplace_back(load_u32(fragment.entries.data() + i), load_u32(fragment.entries.data() + i + 4));
      }
    }
    return entries;
  }

  Bytes image;
  std::unique_ptr<RevisionStore> store;
  std::unique_ptr<Revisions> revisions;
};

Bytes le32(std::uint32_t v) { return ByteWriter().u32(v).data; }
Bytes vec(ByteView v) { return {v.begin(), v.end()}; }

Bytes encoded(const std::vector<PropertyUpdate>& properties) {
  auto bytes = encode_property_set(properties);
  EXPECT_TRUE(bytes) << bytes.error();
  return bytes ? *bytes : Bytes{};
}

ByteView plain_data(const StoredObject& object) { return std::get<object_data::Plain>(object.data).bytes; }

// The header build_store_image writes, from the parts the reader reports.
Bytes expected_header(const ReadImage& read, bool toc, const Guid& file, const Guid& version, const Guid& deny,
                      std::uint32_t crc_name) {
  const StoreHeader& h = read.store->header;
  ByteWriter w;
  w.guid(toc ? toc_file_type() : section_file_type()).guid(file).zeros(16).guid(store_file_format());
  for (int i = 0; i < 4; ++i) w.u32(toc ? 0x1B : 0x2A);
  w.zeros(8).u32(0xFFFFFFFF).u32(0).u32(1).u32(0).zeros(8).u32(0xFFFFFFFF).u32(0).zeros(8);
  w.zeros(16).u32(crc_name);
  if (h.fcrHashedChunkList.is_zero()) {
    w.zeros(12);
  } else {
    w.u64(h.fcrHashedChunkList.stp).u32(static_cast<std::uint32_t>(h.fcrHashedChunkList.cb));
  }
  w.u64(h.fcrTransactionLog.stp).u32(static_cast<std::uint32_t>(h.fcrTransactionLog.cb));
  w.u64(h.fcrFileNodeListRoot.stp).u32(static_cast<std::uint32_t>(h.fcrFileNodeListRoot.cb));
  w.zeros(12).u64(read.image.size()).zeros(8).guid(version).u64(1).guid(deny);
  w.zeros(kHeaderSize - w.size());
  return w.data;
}

// --- New sections ---

TEST(CreateImageSection, LayoutOfANewSection) {
  ScopedEditTimeOverride at(kFiletime);
  FakeRandom random;
  auto image = create_section_image("Notes.one", 0x00ABCDEF, random.source());
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(*random.draws, 7u);  // S, the table's one GUID, G1, G2, three header GUIDs
  ReadImage read(std::move(*image));
  ASSERT_TRUE(read.revisions);
  const Guid s = FakeRandom::nth(0), t0 = FakeRandom::nth(1), g1 = FakeRandom::nth(2), g2 = FakeRandom::nth(3);

  EXPECT_EQ(vec(ByteView(read.image).first(kHeaderSize)),
            expected_header(read, false, FakeRandom::nth(4), FakeRandom::nth(5), FakeRandom::nth(6),
                            name_crc32(Guid{}, "Notes.one").crcName));
  EXPECT_TRUE(read.store->crc_mismatches.empty());
  EXPECT_EQ(read.log_entries(), (LogEntries{
                                    {16, 7}, {17, 7}, {18, 2}, {19, 2}, {1, read.log_entries().back().second}}));
  const LogFragment& log = read.store->log.back();
  EXPECT_EQ(log.stp + log.cb, read.image.size());  // the image ends with the log

  EXPECT_EQ(read.node_ids(16), (std::vector<std::uint16_t>{0x0B4, 0x022, 0x024, 0x028, 0x0A5, 0x0A5, 0x0B8}));
  EXPECT_EQ(vec(read.node(16, 0).body), ByteWriter().ex_guid({g1, 1}).data);
  EXPECT_EQ(vec(read.node(16, 2).body), ByteWriter().u32(0).guid(t0).data);
  EXPECT_EQ(vec(read.node(16, 4).body), ByteWriter().u32(0x0A).u32(0x00060007).u8(0).u32(1).data);
  EXPECT_EQ(vec(read.node(16, 5).body), ByteWriter().u32(0x0B).u32(0x00020031).u8(0).u32(1).data);
  EXPECT_EQ(read.node_ids(17), (std::vector<std::uint16_t>{0x014, 0x01E, 0x0B0, 0x084, 0x05A, 0x05A, 0x01C}));
  EXPECT_EQ(vec(read.node(17, 1).body), ByteWriter().ex_guid({g2, 1}).zeros(20).u32(1).u16(0).data);
  EXPECT_EQ(vec(read.node(17, 3).body), ByteWriter().u32(0).u32(0).u32(0x1134B892).data);
  EXPECT_TRUE(read.node(17, 3).reference.is_absent());
  EXPECT_EQ(vec(read.node(17, 5).body), ByteWriter().ex_guid({t0, 11}).u32(2).data);
  EXPECT_EQ(read.node_ids(18), (std::vector<std::uint16_t>{0x00C, 0x010}));
  EXPECT_EQ(read.node_ids(19), (std::vector<std::uint16_t>{0x008, 0x004}));
  // Everything lies at 8-aligned offsets, the property sets first.
  EXPECT_EQ(read.node(16, 4).reference.stp, kHeaderSize);
  for (const auto& [id, list] : read.store->lists) EXPECT_EQ(list.fragments.front().stp % 8, 0u) << id;

  ASSERT_EQ(read.revisions->root, (ExGuid{t0, 1}));
  auto loaded = load_active_default_revision(*read.revisions, read.revisions->root);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->roots, (std::map<std::uint32_t, ExGuid>{{1, {t0, 10}}, {2, {t0, 11}}}));
  EXPECT_EQ(vec(plain_data(loaded->objects.at({t0, 10}))),
            encoded({{0x1C001C30, vec(s.bytes)}, {0x18001C65, ByteWriter().u64(kFiletime).data}}));
  EXPECT_EQ(vec(plain_data(loaded->objects.at({t0, 11}))),
            encoded({{0x14001D82, le32(40)}, {0x1400348B, le32(40)}, {0x14001CBE, le32(0x00ABCDEF)}}));

  auto document = decode_document(*read.revisions);
  ASSERT_TRUE(document) << document.error();
  const DocumentRevision& revision = document->spaces.at({t0, 1}).revisions.begin()->second;
  EXPECT_TRUE(std::holds_alternative<kind::Section>(revision.objects.at({t0, 10}).kind));
  EXPECT_EQ(std::get<kind::SectionMetadata>(revision.objects.at({t0, 11}).kind).color, 0x00ABCDEFu);
  auto pages = section_pages(*document);
  ASSERT_TRUE(pages) << pages.error();
  EXPECT_TRUE(pages->empty());
}

TEST(CreateImageSection, NoColorStoresAllOnes) {
  auto image = create_section_image("Notes.one", std::nullopt);
  ASSERT_TRUE(image) << image.error();
  ReadImage read(std::move(*image));
  auto loaded = load_active_default_revision(*read.revisions, read.revisions->root);
  ASSERT_TRUE(loaded) << loaded.error();
  const ExGuid metadata{read.revisions->root.guid, 11};
  EXPECT_EQ(vec(plain_data(loaded->objects.at(metadata))),
            encoded({{0x14001D82, le32(40)}, {0x1400348B, le32(40)}, {0x14001CBE, le32(0xFFFFFFFF)}}));
}

TEST(CreateImageSection, SectionNames) {
  struct Case {
    std::string name;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"Notes.one", true},         {"NOTES.ONE", true},       {".one", true},       {"Café.One", true},
      {"Notes.one.txt", false},    {"a/b.one", false},        {"a\\b.one", false},  {std::string("a\0b.one", 7), false},
      {"one", false},              {"", false},               {"Notes.onetoc2", false},
  };
  for (const Case& c : cases) {
    auto image = create_section_image(c.name, std::nullopt);
    if (!c.accepted) {
      ASSERT_FALSE(image) << c.name;
      EXPECT_EQ(image.error(), (Error{0, "Invalid section name"})) << c.name;
      continue;
    }
    ASSERT_TRUE(image) << c.name << ": " << image.error();
    auto header = parse_store_header(*image);
    ASSERT_TRUE(header);
    // Letter case counts in crcName.
    EXPECT_EQ(header->crcName, name_crc32(Guid{}, c.name).crcName) << c.name;
  }
}

TEST(CreateImageSection, FailuresOfTimeAndRandomSourcePassThrough) {
  {
    ScopedEditTimeOverride before_epoch(116444736000000000ull - 1);
    EXPECT_EQ(create_section_image("a.one", std::nullopt).error(), (Error{0, "An edit time precedes the Unix epoch"}));
  }
  for (std::uint32_t k = 0; k < 7; ++k) {
    const FakeRandom random = FakeRandom::failing_at(k);
    auto image = create_section_image("a.one", std::nullopt, random.source());
    ASSERT_FALSE(image) << "draw " << k;
    EXPECT_EQ(image.error(), (Error{0, "System random source failed"})) << "draw " << k;
  }
}

TEST(CreateImageSection, EveryCallDrawsNewIdentities) {
  auto a = create_section_image("a.one", std::nullopt);
  auto b = create_section_image("a.one", std::nullopt);
  ASSERT_TRUE(a && b);
  ReadImage ra(std::move(*a)), rb(std::move(*b));
  EXPECT_NE(ra.store->header.guidFile, rb.store->header.guidFile);
  EXPECT_NE(ra.store->header.guidFileVersion, rb.store->header.guidFileVersion);
  EXPECT_NE(ra.revisions->root, rb.revisions->root);  // the table's GUID
  auto la = load_active_default_revision(*ra.revisions, ra.revisions->root);
  auto lb = load_active_default_revision(*rb.revisions, rb.revisions->root);
  ASSERT_TRUE(la && lb);
  // The section GUID S differs, so the section objects' data do.
  EXPECT_NE(vec(plain_data(la->objects.begin()->second)), vec(plain_data(lb->objects.begin()->second)));
}

// --- New tables of contents ---

TEST(CreateImageToc, LayoutOfATableOfContents) {
  FakeRandom random;
  const std::vector<NewTocEntry> entries = {{"First.one", test_guid(0x11)}, {"second.ONE", test_guid(0x22)}};
  auto image = create_toc_image("Open Notebook.onetoc2", entries, random.source());
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(*random.draws, 7u);  // three table GUIDs, G2, three header GUIDs
  ReadImage read(std::move(*image));
  ASSERT_TRUE(read.revisions);
  const Guid t0 = FakeRandom::nth(0), t1 = FakeRandom::nth(1), t2 = FakeRandom::nth(2);

  EXPECT_EQ(vec(ByteView(read.image).first(kHeaderSize)),
            expected_header(read, true, FakeRandom::nth(4), FakeRandom::nth(5), FakeRandom::nth(6),
                            name_crc32(Guid{}, "Open Notebook.onetoc2").crcName));
  EXPECT_TRUE(read.store->crc_mismatches.empty());
  const auto log = read.log_entries();
  EXPECT_EQ(log, (LogEntries{
                     {17, 2 * 2 + 8}, {18, 2}, {19, 2}, {1, log.back().second}}));
  EXPECT_FALSE(read.store->lists.contains(16));

  EXPECT_EQ(read.node_ids(17), (std::vector<std::uint16_t>{0x014, 0x01B, 0x021, 0x024, 0x024, 0x024, 0x028, 0x02E,
                                                           0x02E, 0x02E, 0x059, 0x01C}));
  EXPECT_EQ(vec(read.node(17, 1).body),
            ByteWriter().ex_guid({FakeRandom::nth(3), 1}).zeros(20).u64(0).u32(1).u16(0).data);
  EXPECT_EQ(vec(read.node(17, 2).body), Bytes{0});
  EXPECT_EQ(vec(read.node(17, 5).body), ByteWriter().u32(2).guid(t2).data);
  // Entries without references, the root with the oid-reference bit.
  EXPECT_EQ(vec(read.node(17, 7).body), ByteWriter().u32(0x10A).u32(0x00000001).u16(0).u32(1).data);
  EXPECT_EQ(vec(read.node(17, 8).body), ByteWriter().u32(0x20A).u32(0x00000001).u16(0).u32(1).data);
  EXPECT_EQ(vec(read.node(17, 9).body), ByteWriter().u32(0x00A).u32(0x00010001).u16(0).u32(1).data);
  EXPECT_EQ(vec(read.node(17, 10).body), ByteWriter().u32(0x00A).u32(1).data);

  auto loaded = load_active_default_revision(*read.revisions, read.revisions->root);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(vec(plain_data(loaded->objects.at({t1, 10}))),
            encoded({{0x1C001D94, vec(test_guid(0x11).bytes)},
                     {0x14001CB9, le32(1)},
                     {0x1C001D6B, utf16le_bytes("First.one")},
                     {0x14001CBE, le32(0xFFFFFFFF)}}));

  auto document = decode_document(*read.revisions);
  ASSERT_TRUE(document) << document.error();
  const DocumentRevision& revision = document->spaces.at({t0, 1}).revisions.begin()->second;
  EXPECT_EQ(std::get<kind::Toc>(revision.objects.at({t0, 10}).kind).entries,
            (std::vector<ExGuid>{{t1, 10}, {t2, 10}}));
  const auto& second = std::get<kind::Toc>(revision.objects.at({t2, 10}).kind);
  EXPECT_EQ(second.filename, "second.ONE");  // letter case kept
  EXPECT_EQ(second.identity, test_guid(0x22));
  EXPECT_EQ(second.order, 2u);
  EXPECT_EQ(second.color, 0xFFFFFFFFu);
}

TEST(CreateImageToc, NoEntries) {
  auto image = create_toc_image("a.onetoc2", {});
  ASSERT_TRUE(image) << image.error();
  ReadImage read(std::move(*image));
  ASSERT_TRUE(read.revisions);
  const auto log = read.log_entries();
  EXPECT_EQ(log, (LogEntries{{17, 8}, {18, 2}, {19, 2}, {1, log.back().second}}));
  EXPECT_EQ(read.node_ids(17), (std::vector<std::uint16_t>{0x014, 0x01B, 0x021, 0x024, 0x028, 0x02E, 0x059, 0x01C}));
  EXPECT_EQ(vec(read.node(17, 5).body), ByteWriter().u32(0x00A).u32(0x00000001).u16(0).u32(1).data);
  auto document = decode_document(*read.revisions);
  ASSERT_TRUE(document) << document.error();
  const DocumentRevision& revision = document->spaces.begin()->second.revisions.begin()->second;
  EXPECT_TRUE(std::get<kind::Toc>(revision.objects.begin()->second.kind).entries.empty());
}

TEST(CreateImageToc, NamesAndEntries) {
  const char* const bad_name = "Invalid table-of-contents filename or section count";
  const char* const bad_entry = "Invalid or duplicate section filename or identity";
  struct Case {
    const char* label;
    std::string name;
    std::vector<NewTocEntry> entries;
    const char* message;  // null: accepted
  };
  const std::vector<Case> cases = {
      {"upper-case extension", "NOTEBOOK.ONETOC2", {{"a.one", test_guid(1)}}, nullptr},
      {"bare extension", ".onetoc2", {}, nullptr},
      {"names differing only beyond simple case", "n.onetoc2",
       {{"\xC3\x9F.one", test_guid(1)}, {"SS.one", test_guid(2)}}, nullptr},
      {"wrong extension", "n.onetoc", {}, bad_name},
      {"section extension", "n.one", {}, bad_name},
      {"separator", "a/n.onetoc2", {}, bad_name},
      {"backslash", "a\\n.onetoc2", {}, bad_name},
      {"NUL", std::string("n\0.onetoc2", 10), {}, bad_name},
      {"entry not .one", "n.onetoc2", {{"a.txt", test_guid(1)}}, bad_entry},
      {"entry with separator", "n.onetoc2", {{"x/a.one", test_guid(1)}}, bad_entry},
      {"entry with backslash", "n.onetoc2", {{"x\\a.one", test_guid(1)}}, bad_entry},
      {"entry with NUL", "n.onetoc2", {{std::string("a\0.one", 6), test_guid(1)}}, bad_entry},
      {"empty entry name", "n.onetoc2", {{"", test_guid(1)}}, bad_entry},
      {"names equal regardless of ASCII case", "n.onetoc2", {{"A.one", test_guid(1)}, {"a.ONE", test_guid(2)}},
       bad_entry},
      {"names equal in Unicode lower case", "n.onetoc2",
       {{"\xC3\x84.one", test_guid(1)}, {"\xC3\xA4.one", test_guid(2)}}, bad_entry},
      {"repeated GUID", "n.onetoc2", {{"a.one", test_guid(1)}, {"b.one", test_guid(1)}}, bad_entry},
      {"zero GUID", "n.onetoc2", {{"a.one", Guid{}}}, bad_entry},
      {"a bad name wins over a bad entry", "n.txt", {{"", Guid{}}}, bad_name},
  };
  for (const Case& c : cases) {
    auto image = create_toc_image(c.name, c.entries);
    if (!c.message) {
      EXPECT_TRUE(image) << c.label << ": " << image.error();
      continue;
    }
    ASSERT_FALSE(image) << c.label;
    EXPECT_EQ(image.error(), (Error{0, c.message})) << c.label;
  }
}

TEST(CreateImageToc, RandomSourceFailuresPassThrough) {
  const std::vector<NewTocEntry> entries = {{"a.one", test_guid(1)}, {"b.one", test_guid(2)}};
  for (std::uint32_t k = 0; k < 7; ++k) {
    const FakeRandom random = FakeRandom::failing_at(k);
    auto image = create_toc_image("n.onetoc2", entries, random.source());
    ASSERT_FALSE(image) << "draw " << k;
    EXPECT_EQ(image.error(), (Error{0, "System random source failed"})) << "draw " << k;
  }
}

// --- Whole images ---

TEST(CreateImageStore, SpacesReferencesAndReadOnlyObjects) {
  // Space 1: A refers to B twice and to space 2; B is read-only. Space 2: C alone.
  NewObjectSpace first{.roots = {{1, 0x0A}},
                       .objects = {{{{0x24001C20, ByteWriter().u32(0x0B).u32(0x0B).data},
                                     {0x2C001D63, ByteWriter().u32(0x02).data}},
                                    0x0A,
                                    0x00060007},
                                   {{{0x14001D82, le32(7)}}, 0x0B, kJcidIsReadOnly | kJcidIsPropertySet | 0x31}},
                       .identity = 0x01};
  NewObjectSpace second{.roots = {{1, 0x0C}}, .objects = {{{}, 0x0C, 0x00020031}}, .identity = 0x02};
  const std::vector<NewObjectSpace> spaces = {first, second};
  auto image = build_store_image("Two.one", false, spaces);
  ASSERT_TRUE(image) << image.error();
  ReadImage read(std::move(*image));
  ASSERT_TRUE(read.revisions);

  const auto log = read.log_entries();
  EXPECT_EQ(log, (LogEntries{{16, 7},
                                                                      {17, 6},
                                                                      {18, 2},
                                                                      {19, 6},
                                                                      {20, 6},
                                                                      {21, 2},
                                                                      {22, 3},
                                                                      {23, 1},
                                                                      {1, log.back().second}}));
  EXPECT_EQ(read.node_ids(22), (std::vector<std::uint16_t>{0x008, 0x008, 0x004}));
  const Guid t0 = read.revisions->root.guid;
  EXPECT_EQ(vec(read.node(22, 2).body), ByteWriter().ex_guid({t0, 1}).data);

  EXPECT_EQ(read.node_ids(16), (std::vector<std::uint16_t>{0x0B4, 0x022, 0x024, 0x028, 0x0A5, 0x0C5, 0x0B8}));
  EXPECT_EQ(vec(read.node(16, 4).body), ByteWriter().u32(0x0A).u32(0x00060007).u8(3).u32(1).data);
  const FileNode& read_only = read.node(16, 5);
  EXPECT_EQ(vec(read_only.body.first(13)), ByteWriter().u32(0x0B).u32(0x00120031).u8(0).u32(2).data);
  ASSERT_EQ(read_only.body.size(), 29u);
  const FileNode& hashed = read.node(23, 0);
  EXPECT_EQ(hashed.id, 0x0C2);
  EXPECT_EQ(hashed.reference.stp, read_only.reference.stp);
  EXPECT_EQ(hashed.reference.cb, read_only.reference.cb);
  EXPECT_EQ(vec(hashed.body), vec(read_only.body.subspan(13)));
  EXPECT_EQ(read.store->header.fcrHashedChunkList, read.store->lists.at(23).fragments.front());
  // The overrides CRC runs over both counts, 1 then 2.
  const std::uint32_t crc = crc32_update_u32(crc32_update_u32(0xFFFFFFFFu, 1), 2) ^ 0xFFFFFFFFu;
  EXPECT_EQ(vec(read.node(17, 3).body), ByteWriter().u32(0).u32(0).u32(crc).data);

  // The reader checked B's MD5 and both counts when loading.
  auto loaded = load_active_default_revision(*read.revisions, ExGuid{t0, 2});
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->objects.size(), 1u);
}

TEST(CreateImageStore, ReaderFailuresAreReturned) {
  NewObjectSpace space{.roots = {{1, 0x0A}, {2, 0x0A}}, .objects = {{{}, 0x0A, 0x00020031}}, .identity = 0x01};
  auto image = build_store_image("a.one", false, std::span<const NewObjectSpace>(&space, 1));
  ASSERT_FALSE(image);
  EXPECT_EQ(image.error(), (Error{0, "Object is the root of multiple roles"}));
}

TEST(CreateImageStore, ListFragmentsStartAtEightAlignedOffsets) {
  Bytes image(kHeaderSize + 3, 0xEE);
  auto node = encode_file_node(0x004, FileNodeRef{}, ByteWriter().zeros(20).data);
  ASSERT_TRUE(node);
  const std::vector<EncodedNode> nodes = {*node};
  auto placed = append_list_fragment(image, 0x33, nodes);
  ASSERT_TRUE(placed) << placed.error();
  EXPECT_EQ(placed->stp, kHeaderSize + 8);
  EXPECT_EQ(vec(ByteView(image).subspan(kHeaderSize + 3, 5)), Bytes(5, 0));
  EXPECT_EQ(vec(ByteView(image).subspan(placed->stp)), encode_list_fragment(0x33, 0, nodes));
  EXPECT_EQ(placed->stp + placed->cb, image.size());
}

// --- The empty section ---

TEST(CreateImageEmpty, OneSpaceWithoutARevision) {
  const ExGuid space{test_guid(0x51), 1};
  const HeaderAncestor ancestor = name_crc32(test_guid(0x52), "Old.one");
  FakeRandom random;
  auto image = build_empty_section_image(space, ancestor, random.source());
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(*random.draws, 3u);
  ReadImage read(std::move(*image));
  ASSERT_TRUE(read.revisions);
  EXPECT_EQ(read.store->header.guidAncestor, test_guid(0x52));
  EXPECT_EQ(read.store->header.crcName, ancestor.crcName);
  EXPECT_EQ(read.store->header.guidFile, FakeRandom::nth(0));
  EXPECT_EQ(read.store->header.cbExpectedFileLength, read.image.size());
  const auto log = read.log_entries();
  EXPECT_EQ(log, (LogEntries{{16, 1}, {17, 2}, {18, 2}, {1, log.back().second}}));
  EXPECT_EQ(read.node_ids(16), (std::vector<std::uint16_t>{0x014}));
  EXPECT_EQ(vec(read.node(16, 0).body), ByteWriter().ex_guid(space).u32(0).data);
  EXPECT_EQ(read.node_ids(17), (std::vector<std::uint16_t>{0x00C, 0x010}));
  EXPECT_EQ(read.node_ids(18), (std::vector<std::uint16_t>{0x008, 0x004}));
  EXPECT_EQ(read.revisions->root, space);
  ASSERT_TRUE(read.revisions->object_spaces.contains(space));
  EXPECT_TRUE(read.revisions->object_spaces.at(space).revisions.empty());

  for (std::uint32_t k = 0; k < 3; ++k) {
    const FakeRandom failing = FakeRandom::failing_at(k);
    EXPECT_EQ(build_empty_section_image(space, ancestor, failing.source()).error(),
              (Error{0, "System random source failed"}));
  }
}

}  // namespace create_image_test
}  // namespace
}  // namespace onestore
