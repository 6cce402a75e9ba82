#include "onestore/read/store.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "onestore/read/tests/image_builder.hpp"

namespace onestore {
namespace {
namespace store_test {

using testing::ByteWriter;
using testing::ImageBuilder;
using testing::ListOptions;
using testing::LogEntry;
using testing::NodeSpec;
using testing::test_ex_guid;

using Bytes = std::vector<std::uint8_t>;

// Node ids with a meaning to the append state; any other id is just carried.
constexpr std::uint16_t kSpaceRef = 0x008;
constexpr std::uint16_t kManifestRef = 0x010;
constexpr std::uint16_t kFileDataRef = 0x090;
constexpr std::uint16_t kPlain = 0x004;
constexpr std::uint16_t kListRef = 0x0B0;
constexpr std::uint64_t kFar = std::uint64_t{1} << 30;  // beyond every test image

Bytes le32(std::uint32_t v) { return ByteWriter().u32(v).data; }
Bytes le64(std::uint64_t v) { return ByteWriter().u64(v).data; }
Bytes link_bytes(ChunkRef c) { return ByteWriter().u64(c.stp).u32(static_cast<std::uint32_t>(c.cb)).data; }

// ListOptions with only the fields a case breaks, e.g. options().split({1}).count(1).
struct options {
  ListOptions o;
  options& split(std::vector<std::size_t> v) { return o.split = std::move(v), *this; }
  options& slack(std::size_t n) { return o.slack = n, *this; }
  options& terminate() { return o.terminate = true, *this; }
  options& header_magic(std::uint64_t m) { return o.header_magic = m, *this; }
  options& footer_magic(std::uint64_t m) { return o.footer_magic = m, *this; }
  options& sequence(std::uint32_t n) { return o.sequence = n, *this; }
  options& count(std::uint32_t n) { return o.count = n, *this; }
  operator ListOptions() const { return o; }
};

std::uint64_t node_size(const NodeSpec& n) { return testing::encode_file_node(n).size(); }

// Where the builder put the nextFragment reference of a list fragment, and what it holds.
std::uint64_t link_at(ChunkRef fragment) { return fragment.stp + fragment.cb - 20; }
ChunkRef next_of(const Bytes& image, ChunkRef fragment) {
  const std::uint8_t* p = image.data() + link_at(fragment);
  return {load_u64(p), load_u32(p + 8)};
}

ChunkRef log_of(const Bytes& image) {
  return {load_u64(image.data() + header_offset::fcrTransactionLog),
          load_u32(image.data() + header_offset::fcrTransactionLog + 8)};
}

// The reference checksums, written out independently of the library: zlib's CRC-32 for sections, the
// MSB-first CRC with polynomial 0xAF for tables of contents. Each returns the sound sentinel value.
std::uint32_t section_crc(ByteView bytes) {
  return static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}
std::uint32_t toc_crc(ByteView bytes) {
  std::uint32_t s = 0;
  for (std::uint8_t b : bytes) {
    s ^= std::uint32_t{b} << 24;
    for (int k = 0; k < 8; ++k) s = (s & 0x80000000u) ? (s << 1) ^ 0xAFu : s << 1;
  }
  return s;
}
std::uint32_t sound_crc(bool toc, ByteView bytes) { return toc ? toc_crc(bytes) : section_crc(bytes); }

Bytes entry_bytes(const std::vector<LogEntry>& entries) {
  ByteWriter w;
  for (const LogEntry& e : entries) w.u32(e.src).u32(e.value);
  return w.data;
}

LogEntry sentinel() { return {1, 0, true}; }

template <class T>
void expect_failure(const Result<T>& r, const char* message, std::uint64_t at, const std::string& name) {
  ASSERT_FALSE(r) << name << ": succeeded";
  EXPECT_EQ(r.error(), (Error{at, message})) << name << ": " << debug_string(r.error());
}

// A store whose only list is the root list, holding `nodes`.
struct Built {
  Bytes image;
  ChunkRef root;
};
Built with_root(const std::vector<NodeSpec>& nodes, const ListOptions& options = {}) {
  ImageBuilder b;
  Built out;
  out.root = b.add_list(0x10, nodes, options);
  b.set_root(out.root);
  out.image = b.finish();
  return out;
}

// --- Reading ---

TEST(StoreParse, ReadsLogAndListsOfBothFileTypes) {
  for (bool toc : {false, true}) {
    SCOPED_TRACE(toc ? ".onetoc2" : ".one");
    ImageBuilder b(toc);
    const NodeSpec leaf = NodeSpec::plain(kPlain, {1, 2, 3, 4});
    ChunkRef child = b.add_list(0x11, {leaf, NodeSpec::data(0x0C, {1024, 8})});
    ChunkRef root = b.add_list(0x10, {NodeSpec::list(kListRef, child, {9})});
    b.set_root(root);
    Bytes image = b.finish();

    auto store = parse_store(image);
    ASSERT_TRUE(store) << debug_string(store.error());
    EXPECT_EQ(store->header.is_toc, toc);
    EXPECT_TRUE(store->crc_mismatches.empty());
    EXPECT_EQ(store->image.data(), image.data());
    ASSERT_EQ(store->log.size(), 1u);
    EXPECT_EQ(store->log[0].stp, log_of(image).stp);
    EXPECT_EQ(store->log[0].entries.size(), 3 * 8u);  // two lists and the sentinel
    EXPECT_EQ(store->log[0].entries.data(), image.data() + log_of(image).stp);

    ASSERT_EQ(store->lists.size(), 2u);
    const FileNodeList& r = store->lists.at(0x10);
    ASSERT_EQ(r.nodes.size(), 1u);
    EXPECT_EQ(r.fragments, std::vector<ChunkRef>{root});
    EXPECT_EQ(r.nodes[0].id, kListRef);
    EXPECT_EQ(r.nodes[0].reference.kind, RefKind::List);
    EXPECT_EQ(r.nodes[0].reference.stp, child.stp);
    EXPECT_EQ(r.nodes[0].reference.cb, child.cb);
    EXPECT_EQ(r.nodes[0].position, root.stp + 16);
    EXPECT_EQ(r.nodes[0].body.data(), image.data() + root.stp + 16 + 16);  // header, stp u64, cb u32
    EXPECT_EQ(r.nodes[0].body.size(), 1u);

    const FileNodeList& c = store->lists.at(0x11);
    ASSERT_EQ(c.nodes.size(), 2u);
    EXPECT_EQ(c.nodes[0].reference.kind, RefKind::None);
    EXPECT_EQ(c.nodes[0].body.data(), image.data() + child.stp + 20);
    EXPECT_EQ(c.nodes[0].body.size(), 4u);
    EXPECT_EQ(c.nodes[1].reference.kind, RefKind::Data);
    EXPECT_EQ(c.nodes[1].position, child.stp + 16 + node_size(leaf));
    EXPECT_EQ(c.nodes[1].reference.stp, 1024u);
    EXPECT_EQ(c.nodes[1].reference.cb, 8u);
    EXPECT_EQ(c.nodes.capacity(), c.nodes.size());
  }
}

// Every failure of parse_store, one broken field per image, with the offset it must report.
TEST(StoreParse, FailuresAtTheirOffsets) {
  struct Broken {
    Bytes image;
    std::uint64_t at;
  };
  struct Case {
    const char* name;
    const char* message;
    std::function<Broken()> build;
  };
  const char* kOutside = "Chunk extends outside the data area";
  const char* kOverlap = "Overlapping structural chunks or a reference cycle";
  const char* kTruncated = "Truncated structure";
  const char* kCount = "Incorrect file-node count in transaction log";
  const NodeSpec plain = NodeSpec::plain(kPlain);

  // A root list with one node whose bytes are `node`, broken as each case needs.
  auto root_node = [&](NodeSpec node, std::uint64_t offset_in_node) {
    Built s = with_root({node});
    return Broken{s.image, s.root.stp + 16 + offset_in_node};
  };

  const std::vector<Case> cases = {
      {"header failure passes through", "Unsupported file-format version",
       [&] {
         ImageBuilder b;
         b.set_root(b.add_list({plain}));
         b.header.reader_version = 0x2B;
         return Broken{b.finish(), 76};
       }},
      {"log fragment beyond the image", kOutside,
       [&] {
         ImageBuilder b;
         b.set_root(b.add_list({plain}));
         b.header.transaction_log = ChunkRef{kFar, 20};
         return Broken{b.finish(), kFar};
       }},
      {"log fragment inside the header", kOutside,
       [&] {
         ImageBuilder b;
         b.set_root(b.add_list({plain}));
         b.header.transaction_log = ChunkRef{1000, 20};
         return Broken{b.finish(), 1000};
       }},
      {"fewer sentinels than cTransactionsInLog: the nil link is followed", kOutside,
       [&] {
         ImageBuilder b;
         b.set_root(b.add_list({plain}));
         b.header.transactions = 2;
         return Broken{b.finish(), kNilStp};
       }},
      {"log fragment linking to itself", kOverlap,
       [&] {
         ImageBuilder b;
         b.set_root(b.add_list({plain}));
         b.header.transactions = 2;
         Bytes image = b.finish();
         ChunkRef log = log_of(image);
         Bytes l = link_bytes(log);
         std::copy(l.begin(), l.end(), image.begin() + static_cast<std::ptrdiff_t>(log.stp + 16));
         return Broken{image, log.stp};
       }},
      {"log fragment with fewer than 8 bytes", kTruncated,
       [&] {
         ImageBuilder b;
         b.set_root(b.add_list({plain}));
         ChunkRef log = b.write_log(b.transaction_entries());
         b.header.transaction_log = ChunkRef{log.stp, 4};
         return Broken{b.finish(), log.stp};
       }},
      {"entry started with 10 bytes left runs out", kTruncated,
       [&] {
         ImageBuilder b;
         b.set_root(b.add_list({plain}));
         ChunkRef log = b.write_log(b.transaction_entries());
         b.header.transaction_log = ChunkRef{log.stp, 10};
         return Broken{b.finish(), log.stp + 8};
       }},
      {"srcID 0x0F", kCount,
       [&] {
         ImageBuilder b;
         b.set_root(b.add_list(0x10, {plain}));
         ChunkRef log = b.write_log({{0x10, 1}, {0x0F, 0}, sentinel()});
         return Broken{b.finish(), log.stp + 8};
       }},
      {"srcID 0", kCount,
       [&] {
         ImageBuilder b;
         b.set_root(b.add_list(0x10, {plain}));
         ChunkRef log = b.write_log({{0, 0}, {0x10, 1}, sentinel()});
         return Broken{b.finish(), log.stp};
       }},
      {"count of a list decreasing in a later transaction", kCount,
       [&] {
         ImageBuilder b;
         b.set_root(b.add_list(0x10, {plain}));
         ChunkRef log = b.write_log({{0x10, 1}, {0x20, 5}, sentinel(), {0x20, 3}, sentinel()});
         return Broken{b.finish(), log.stp + 24};
       }},
      {"root list beyond the image", kOutside,
       [&] {
         ImageBuilder b;
         b.add_list({plain});
         b.header.root_list = ChunkRef{kFar, 64};
         return Broken{b.finish(), kFar};
       }},
      {"no root list", kOutside,
       [&] {
         ImageBuilder b;
         b.add_list({plain});
         return Broken{b.finish(), 0};
       }},
      {"root list over the log", kOverlap,
       [&] {
         ImageBuilder b;
         b.add_list({plain});
         ChunkRef log = b.write_log(b.transaction_entries());
         b.header.root_list = ChunkRef{log.stp + 8, 16};
         return Broken{b.finish(), log.stp + 8};
       }},
      {"two nodes naming one list", kOverlap,
       [&] {
         ImageBuilder b;
         ChunkRef child = b.add_list({plain});
         b.set_root(b.add_list({NodeSpec::list(kListRef, child), NodeSpec::list(kListRef, child)}));
         return Broken{b.finish(), child.stp};
       }},
      {"list naming its parent", kOverlap,
       [&] {
         ImageBuilder b;
         ChunkRef child = b.add_list({NodeSpec::list(kListRef, {0, 0})});
         ChunkRef root = b.add_list({NodeSpec::list(kListRef, child)});
         b.set_root(root);
         b.patch(child.stp + 20, link_bytes(root));  // the child's reference, after its node header
         return Broken{b.finish(), root.stp};
       }},
      {"fragment under 36 bytes", "Truncated file-node fragment",
       [&] {
         ImageBuilder b;
         ChunkRef root = b.add_list({plain});
         b.header.root_list = ChunkRef{root.stp, 35};
         return Broken{b.finish(), root.stp};
       }},
      {"fragment header magic", "Incorrect file-node fragment signature",
       [&] {
         ImageBuilder b;
         ChunkRef root = b.add_list({plain}, options().header_magic(kFragmentFooterMagic));
         b.set_root(root);
         return Broken{b.finish(), root.stp};
       }},
      {"fragment footer magic", "Incorrect file-node fragment footer",
       [&] {
         ImageBuilder b;
         ChunkRef root = b.add_list({plain}, options().footer_magic(kFragmentHeaderMagic));
         b.set_root(root);
         return Broken{b.finish(), root.stp + root.cb - 8};
       }},
      {"first fragment with sequence 1", "Incorrect file-node fragment sequence",
       [&] {
         ImageBuilder b;
         ChunkRef root = b.add_list({plain}, options().sequence(1));
         b.set_root(root);
         return Broken{b.finish(), root.stp + 8};
       }},
      {"second fragment with sequence 2", "Incorrect file-node fragment sequence",
       [&] {
         ImageBuilder b;
         ChunkRef root = b.add_list({plain, plain}, options().split({1}));
         b.set_root(root);
         ChunkRef second = next_of(b.image, root);
         b.patch(second.stp + 12, le32(2));
         return Broken{b.finish(), second.stp + 8};
       }},
      {"second fragment of another list", "Incorrect file-node fragment sequence",
       [&] {
         ImageBuilder b;
         ChunkRef root = b.add_list(0x10, {plain, plain}, options().split({1}));
         b.set_root(root);
         ChunkRef second = next_of(b.image, root);
         b.patch(second.stp + 8, le32(0x11));
         return Broken{b.finish(), second.stp + 8};
       }},
      {"two lists with one identity", "Duplicate file-node list identity",
       [&] {
         ImageBuilder b;
         ChunkRef first = b.add_list(0x30, {plain});
         ChunkRef second = b.add_list(0x30, {plain});
         // Read in reverse node order: `second` first, so `first` is the duplicate.
         b.set_root(b.add_list(0x10, {NodeSpec::list(kListRef, first), NodeSpec::list(kListRef, second)}));
         return Broken{b.finish(), first.stp + 8};
       }},
      {"list the log never mentions", "File-node list is absent from the transaction log",
       [&] {
         ImageBuilder b;
         ChunkRef child = b.add_list(0x11, {plain});
         b.set_root(b.add_list(0x10, {NodeSpec::list(kListRef, child)}));
         b.write_log({{0x10, 1}, sentinel()});
         return Broken{b.finish(), child.stp + 8};
       }},
      {"node Size below 4", "File node is shorter than its header",
       [&] {
         NodeSpec n = plain;
         n.size = 3;
         return root_node(n, 0);
       }},
      {"node Size beyond the node area", kTruncated,
       [&] {
         NodeSpec n = plain;
         n.size = 12;  // the area holds the node's 4 bytes only
         return root_node(n, 4);
       }},
      {"base type 3", "Unsupported file-node base type",
       [&] {
         NodeSpec n = plain;
         n.base_type = 3;
         return root_node(n, 0);
       }},
      {"base type 15", "Unsupported file-node base type",
       [&] {
         NodeSpec n = plain;
         n.base_type = 15;
         return root_node(n, 0);
       }},
      {"Size without room for the stp field", kTruncated,
       [&] {
         NodeSpec n = NodeSpec::data(kPlain, {0, 0});
         n.size = 11;  // stp is 8 bytes
         return root_node(n, 4);
       }},
      {"Size without room for the cb field", kTruncated,
       [&] {
         NodeSpec n = NodeSpec::data(kPlain, {0, 0});
         n.stp_format = 1;  // u32 stp, then u32 cb at 8
         n.size = 11;
         return root_node(n, 8);
       }},
      {"data reference with cb 0 and stp 4096", kOutside,
       [&] {
         return Broken{with_root({NodeSpec::data(kPlain, {4096, 0})}).image, 4096};
       }},
      {"data reference beyond the image", kOutside,
       [&] {
         return Broken{with_root({NodeSpec::data(kPlain, {kFar, 8})}).image, kFar};
       }},
      {"nodes end at a terminator before the count, nil link", kOutside,
       [&] {
         return Broken{with_root({plain}, options().terminate().count(2)).image, kNilStp};
       }},
      {"nodes end with 3 bytes left before the count, nil link", kOutside,
       [&] {
         return Broken{with_root({plain}, options().slack(3).count(2)).image, kNilStp};
       }},
      {"nodes run into zero padding before the count", "File node is shorter than its header",
       [&] {
         Built s = with_root({plain}, options().slack(8).count(2));
         return Broken{s.image, s.root.stp + 16 + 4};
       }},
      {"next fragment beyond the image", kOutside,
       [&] {
         ImageBuilder b;
         ChunkRef root = b.add_list({plain, plain}, options().split({1}));
         b.set_root(root);
         b.patch(link_at(root), link_bytes({kFar, 40}));
         return Broken{b.finish(), kFar};
       }},
      {"next fragment over the first", kOverlap,
       [&] {
         ImageBuilder b;
         ChunkRef root = b.add_list({plain, plain}, options().split({1}));
         b.set_root(root);
         b.patch(link_at(root), link_bytes(root));
         return Broken{b.finish(), root.stp};
       }},
  };
  for (const Case& c : cases) {
    Broken broken = c.build();
    expect_failure(parse_store(broken.image), c.message, broken.at, c.name);
  }
}

// --- The transaction log ---

// Sentinels carry the CRC of every entry before them, sentinels included: the CRC is never reset and
// each entry is fed after it has been examined. Unsound sentinels are listed, not refused.
TEST(StoreLogCrc, SentinelsAreComparedWithTheRunningCrc) {
  using Rule = std::function<std::uint32_t(bool toc, int k, ByteView log_before, ByteView transaction_before)>;
  struct Case {
    const char* name;
    Rule sentinel;
    std::vector<int> mismatched;
  };
  const std::vector<Case> cases = {
      {"running over the whole log", [](bool toc, int, ByteView all, ByteView) { return sound_crc(toc, all); }, {}},
      {"restarted at each transaction",
       [](bool toc, int, ByteView, ByteView own) { return sound_crc(toc, own); },
       {1, 2}},
      {"the other file type's checksum",
       [](bool toc, int, ByteView all, ByteView) { return sound_crc(!toc, all); },
       {0, 1, 2}},
      {"one wrong sentinel; the next still compared, over the wrong one's bytes",
       [](bool toc, int k, ByteView all, ByteView) { return k == 1 ? 0xDEADBEEFu : sound_crc(toc, all); },
       {1}},
  };
  // Three transactions: the root list; two empty lists; one of them again.
  const std::vector<std::vector<std::uint32_t>> transactions = {{0x10}, {0x20, 0x21}, {0x20}};
  for (bool toc : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(toc ? ".onetoc2: " : ".one: ") + c.name);
      ImageBuilder b(toc);
      b.set_root(b.add_list(0x10, {NodeSpec::plain(kPlain)}));
      std::vector<LogEntry> entries;
      std::vector<std::size_t> sentinel_index;
      std::size_t transaction_start = 0;
      for (std::size_t t = 0; t < transactions.size(); ++t) {
        for (std::uint32_t id : transactions[t]) entries.push_back({id, id == 0x10 ? 1u : 0u});
        Bytes before = entry_bytes(entries);
        ByteView all(before);
        std::uint32_t value = c.sentinel(toc, static_cast<int>(t), all, all.subspan(transaction_start * 8));
        sentinel_index.push_back(entries.size());
        entries.push_back({1, value});
        transaction_start = entries.size();
      }
      ChunkRef log = b.write_log(entries);
      Bytes image = b.finish();

      auto store = parse_store(image);
      ASSERT_TRUE(store) << debug_string(store.error());
      std::vector<std::uint64_t> expected;
      for (int k : c.mismatched) expected.push_back(log.stp + 8 * sentinel_index[static_cast<std::size_t>(k)]);
      EXPECT_EQ(store->crc_mismatches, expected);
    }
  }
}

// A 1024-byte fragment carries 126 entries (0 to 1000) and its link at 1008. A .onetoc2 store leaves the
// entry at 1000 out of the CRC; a .one store feeds it. The sentinel in the next fragment shows which.
TEST(StoreLogCrc, TocLeavesOutTheEntryBeforeEachLink) {
  struct Case {
    bool toc;
    bool value_leaves_out_1000;
    bool sound;
  };
  const std::vector<Case> cases = {
      {false, false, true}, {false, true, false}, {true, true, true}, {true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.toc ? ".onetoc2" : ".one") +
                 (c.value_leaves_out_1000 ? ", CRC without 1000" : ", CRC with 1000"));
    ImageBuilder b(c.toc);
    b.set_root(b.add_list(0x10, {NodeSpec::plain(kPlain)}));
    std::vector<LogEntry> entries = {{0x10, 1}};
    entries.push_back({1, sound_crc(c.toc, entry_bytes(entries))});
    while (entries.size() < 126) entries.push_back({0x40, 0});  // the last of these stands at 1000
    const Bytes first = entry_bytes(entries);
    entries.push_back({1, sound_crc(c.toc, ByteView(first).first(c.value_leaves_out_1000 ? 1000 : 1008))});
    ChunkRef log = b.write_log(entries, {1024});
    ASSERT_EQ(log.cb, 1024u);
    Bytes image = b.finish();

    auto store = parse_store(image);
    ASSERT_TRUE(store) << debug_string(store.error());
    ASSERT_EQ(store->log.size(), 2u);
    EXPECT_EQ(store->log[0].entries.size(), 1008u);
    EXPECT_EQ(store->log[1].stp, load_u64(image.data() + log.stp + 1008));
    if (c.sound) {
      EXPECT_TRUE(store->crc_mismatches.empty());
    } else {
      EXPECT_EQ(store->crc_mismatches, std::vector<std::uint64_t>{store->log[1].stp});
    }
  }
}

// Only the first cTransactionsInLog transactions are read; what follows is never examined.
TEST(StoreLog, EntriesAfterTheLastCommittedSentinelAreNotRead) {
  ImageBuilder b;
  b.set_root(b.add_list(0x10, {NodeSpec::plain(kPlain)}));
  // The third transaction would fail three ways: a bad srcID, a falling count, and a count of 2 for a
  // list of one node.
  ChunkRef log =
      b.write_log({{0x10, 1}, sentinel(), {0x20, 4}, sentinel(), {0x05, 0}, {0x20, 1}, {0x10, 2}, sentinel()});
  b.header.transactions = 2;
  Bytes image = b.finish();

  auto store = parse_store(image);
  ASSERT_TRUE(store) << debug_string(store.error());
  ASSERT_EQ(store->log.size(), 1u);
  EXPECT_EQ(store->log[0].entries.size(), 4 * 8u);
  EXPECT_EQ(store->log[0].stp, log.stp);
  EXPECT_EQ(store->lists.at(0x10).nodes.size(), 1u);

  // A link after the last committed sentinel is not followed either.
  ImageBuilder c;
  c.set_root(c.add_list(0x10, {NodeSpec::plain(kPlain)}));
  ChunkRef first = c.write_log({{0x10, 1}, sentinel(), {0x20, 0}, sentinel()}, {2 * 8 + 12});
  c.header.transactions = 1;
  Bytes linked = c.finish();
  std::copy_n(link_bytes({kFar, 20}).begin(), 12, linked.begin() + static_cast<std::ptrdiff_t>(first.stp + 16));
  auto short_log = parse_store(linked);
  ASSERT_TRUE(short_log) << debug_string(short_log.error());
  EXPECT_EQ(short_log->log.size(), 1u);
}

TEST(StoreLog, TransactionsSpanFragments) {
  ImageBuilder b;
  b.set_root(b.add_list(0x10, {NodeSpec::plain(kPlain), NodeSpec::plain(kPlain)}));
  // Fragments of 28 bytes hold two entries each; the transaction's list entries are split from its
  // sentinel, and the second transaction raises the root list's count.
  ChunkRef log = b.write_log({{0x10, 1}, {0x20, 0}, sentinel(), {0x10, 2}, sentinel()}, {28, 28});
  Bytes image = b.finish();
  auto store = parse_store(image);
  ASSERT_TRUE(store) << debug_string(store.error());
  ASSERT_EQ(store->log.size(), 3u);
  EXPECT_EQ(store->log[0].stp, log.stp);
  EXPECT_EQ(store->log[0].entries.size(), 16u);
  EXPECT_EQ(store->log[1].entries.size(), 16u);
  EXPECT_EQ(store->log[2].entries.size(), 8u);
  EXPECT_TRUE(store->crc_mismatches.empty());
  EXPECT_EQ(store->lists.at(0x10).nodes.size(), 2u);
}

// --- Node counts ---

TEST(StoreLists, NodeCountsLimitWhatIsRead) {
  NodeSpec garbage = NodeSpec::plain(kPlain);
  garbage.base_type = 5;
  NodeSpec plain = NodeSpec::plain(kPlain);

  {
    SCOPED_TRACE("nodes beyond the count are never decoded");
    Built s = with_root({plain, garbage}, options().count(1));
    auto store = parse_store(s.image);
    ASSERT_TRUE(store) << debug_string(store.error());
    EXPECT_EQ(store->lists.at(0x10).nodes.size(), 1u);
  }
  {
    SCOPED_TRACE("a fragment holding only uncommitted nodes is not read");
    ImageBuilder b;
    ChunkRef root = b.add_list(0x10, {plain, plain}, options().split({1}).count(1));
    b.set_root(root);
    b.patch(next_of(b.image, root).stp, le64(0));  // break the second fragment's magic
    Bytes image = b.finish();
    auto store = parse_store(image);
    ASSERT_TRUE(store) << debug_string(store.error());
    EXPECT_EQ(store->lists.at(0x10).fragments, std::vector<ChunkRef>{root});
  }
  {
    SCOPED_TRACE("a count of 0 completes the list after its first fragment");
    ImageBuilder b;
    ChunkRef root = b.add_list(0x10, {garbage, garbage}, options().split({1}).count(0));
    b.set_root(root);
    b.patch(link_at(root), link_bytes({kFar, 40}));
    Bytes image = b.finish();
    auto store = parse_store(image);
    ASSERT_TRUE(store) << debug_string(store.error());
    EXPECT_TRUE(store->lists.at(0x10).nodes.empty());
    EXPECT_EQ(store->lists.at(0x10).fragments.size(), 1u);
  }
  {
    SCOPED_TRACE("a count spanning fragments ended by terminators and spare bytes");
    ImageBuilder b;
    ChunkRef root = b.add_list(0x10, {plain, plain, plain, plain}, options().split({1, 0, 2}).slack(3).terminate());
    b.set_root(root);
    Bytes image = b.finish();
    auto store = parse_store(image);
    ASSERT_TRUE(store) << debug_string(store.error());
    const FileNodeList& list = store->lists.at(0x10);
    EXPECT_EQ(list.nodes.size(), 4u);
    ASSERT_EQ(list.fragments.size(), 4u);
    EXPECT_EQ(list.fragments[0], root);
    EXPECT_EQ(list.fragments[1], next_of(image, root));
    EXPECT_EQ(list.nodes[3].position, list.fragments[3].stp + 16);
    EXPECT_EQ(list.nodes.capacity(), 4u);
  }
}

// --- Which lists are read, and in what order ---

// The order shows in which of two broken lists is reported.
TEST(StoreLists, ReadDepthFirstInReverseNodeOrder) {
  const NodeSpec plain = NodeSpec::plain(kPlain);
  const ListOptions bad = options().header_magic(0);
  {
    SCOPED_TRACE("the later reference of a list is read first");
    ImageBuilder b;
    ChunkRef a = b.add_list({plain}, bad);
    ChunkRef c = b.add_list({plain}, bad);
    b.set_root(b.add_list({NodeSpec::list(kListRef, a), NodeSpec::list(kListRef, c)}));
    expect_failure(parse_store(b.finish()), "Incorrect file-node fragment signature", c.stp, "reverse");
  }
  {
    SCOPED_TRACE("a list's children are read before its earlier siblings");
    ImageBuilder b;
    ChunkRef a = b.add_list({plain}, bad);
    ChunkRef grandchild = b.add_list({plain}, bad);
    ChunkRef c = b.add_list({NodeSpec::list(kListRef, grandchild)});
    b.set_root(b.add_list({NodeSpec::list(kListRef, a), NodeSpec::list(kListRef, c)}));
    expect_failure(parse_store(b.finish()), "Incorrect file-node fragment signature", grandchild.stp, "depth");
  }
  {
    SCOPED_TRACE("the hashed chunk list is read before the root list");
    ImageBuilder b;
    b.set_root(b.add_list({plain}, bad));
    ChunkRef hashed = b.add_list({plain}, bad);
    b.header.hashed_chunk_list = hashed;
    expect_failure(parse_store(b.finish()), "Incorrect file-node fragment signature", hashed.stp, "hashed");
  }
}

TEST(StoreLists, OnlyTheLastRevisionManifestReferenceIsFollowed) {
  const NodeSpec plain = NodeSpec::plain(kPlain);
  ImageBuilder b;
  // The first two manifests are broken and must stay unread; other list references are all followed.
  ChunkRef x = b.add_list(0x20, {plain}, options().header_magic(0));
  ChunkRef other = b.add_list(0x21, {plain});
  ChunkRef y = b.add_list(0x22, {plain}, options().footer_magic(0));
  ChunkRef z = b.add_list(0x23, {plain});
  ChunkRef space = b.add_list(0x11, {NodeSpec::list(kManifestRef, x), NodeSpec::list(kListRef, other),
                                     NodeSpec::list(kManifestRef, y), NodeSpec::list(kManifestRef, z)});
  ChunkRef hashed = b.add_list(0x12, {plain});
  b.set_root(b.add_list(0x10, {NodeSpec::list(kSpaceRef, space), NodeSpec::list(kListRef, {kNilStp, 0}),
                               NodeSpec::list(kListRef, {0, 0})}));
  b.header.hashed_chunk_list = hashed;
  Bytes image = b.finish();

  auto store = parse_store(image);
  ASSERT_TRUE(store) << debug_string(store.error());
  std::vector<std::uint32_t> ids;
  for (const auto& [id, list] : store->lists) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{0x10, 0x11, 0x12, 0x21, 0x23}));
}

TEST(StoreLists, ChunksThatTouchDoNotOverlap) {
  ImageBuilder b;
  ChunkRef child = b.add_list({NodeSpec::plain(kPlain)});  // 40 bytes, so the next chunk touches it
  ChunkRef root = b.add_list({NodeSpec::list(kListRef, child, {0, 0, 0, 0})});  // 56 bytes
  ASSERT_EQ(child.stp + child.cb, root.stp);
  b.set_root(root);
  Bytes image = b.finish();
  ASSERT_EQ(root.stp + root.cb, log_of(image).stp);
  EXPECT_TRUE(parse_store(image));
}

// --- References in file nodes ---

// Stored widths and scales of the compressed forms, written by hand.
TEST(StoreNodes, CompressedReferenceFormats) {
  struct Case {
    const char* name;
    std::uint32_t stp_format, cb_format;
    Bytes stored;  // stp field then cb field
    std::uint64_t stp, cb;
  };
  const std::vector<Case> cases = {
      {"u64 stp, u32 cb", 0, 0, ByteWriter().u64(0x123456789A).u32(0x20).data, 0x123456789A, 0x20},
      {"u32 stp, u64 cb", 1, 1, ByteWriter().u32(0x1000).u64(0x100000000).data, 0x1000, 0x100000000},
      {"u16 stp x8, u16 cb x8", 2, 3, ByteWriter().u16(0x0100).u16(0x0002).data, 2048, 16},
      {"u32 stp x8, byte cb x8", 3, 2, ByteWriter().u32(0x20000000).u8(3).data, 0x100000000, 24},
      {"nil u16", 2, 3, ByteWriter().u16(0xFFFF).u16(0).data, kNilStp, 0},
      {"nil u32", 1, 0, ByteWriter().u32(0xFFFFFFFF).u32(0).data, kNilStp, 0},
      {"nil u32 x8", 3, 2, ByteWriter().u32(0xFFFFFFFF).u8(0).data, kNilStp, 0},
      {"nil u64", 0, 1, ByteWriter().u64(kNilStp).u64(0).data, kNilStp, 0},
      {"all-ones stp with a size is not nil", 2, 2, ByteWriter().u16(0xFFFF).u8(1).data, 0x7FFF8, 8},
      {"zero", 2, 2, ByteWriter().u16(0).u8(0).data, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint32_t size = 4 + static_cast<std::uint32_t>(c.stored.size()) + 2;
    ByteWriter w;
    w.u32(0x0AB | (size << 10) | (c.stp_format << 23) | (c.cb_format << 25) | (1u << 27));
    w.bytes(c.stored).u16(0xBEEF);
    StoreCursor cursor(w.data, 5000);
    std::vector<FileNode> nodes;
    ASSERT_TRUE(decode_file_nodes(cursor, 1, nodes));
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].id, 0x0AB);
    EXPECT_EQ(nodes[0].position, 5000u);
    EXPECT_EQ(nodes[0].reference.kind, RefKind::Data);
    EXPECT_EQ(nodes[0].reference.stp, c.stp);
    EXPECT_EQ(nodes[0].reference.cb, c.cb);
    EXPECT_EQ(nodes[0].reference.is_absent(), c.cb == 0 && (c.stp == 0 || c.stp == kNilStp));
    ASSERT_EQ(nodes[0].body.size(), 2u);
    EXPECT_EQ(nodes[0].body.data(), w.data.data() + size - 2);
  }
}

TEST(StoreNodes, AbsentDataReferencesSkipTheChunkRule) {
  ImageBuilder b;
  NodeSpec nil = NodeSpec::data(kPlain, {kNilStp, 0});
  nil.stp_format = 2;
  ChunkRef root = b.add_list({NodeSpec::data(kPlain, {0, 0}), nil, NodeSpec::list(kListRef, {0, 0})});
  b.set_root(root);
  const Bytes image = b.finish();
  auto store = parse_store(image);
  ASSERT_TRUE(store) << debug_string(store.error());
  EXPECT_EQ(store->lists.begin()->second.nodes.size(), 3u);
}

// --- resolve_list_reference ---

TEST(StoreResolve, GivesTheStoredNodesOfTheNamedList) {
  ImageBuilder b;
  ChunkRef child = b.add_list(0x11, {NodeSpec::plain(kPlain), NodeSpec::plain(kPlain)});
  b.set_root(b.add_list(0x10, {NodeSpec::list(kListRef, child)}));
  Bytes image = b.finish();
  auto store = parse_store(image);
  ASSERT_TRUE(store) << debug_string(store.error());
  auto nodes = resolve_list_reference(store->lists.at(0x10).nodes[0], *store);
  ASSERT_TRUE(nodes) << debug_string(nodes.error());
  EXPECT_EQ(nodes->data(), store->lists.at(0x11).nodes.data());
  EXPECT_EQ(nodes->size(), 2u);
}

TEST(StoreResolve, FailuresAtTheirOffsets) {
  ImageBuilder b;
  ChunkRef unread = b.add_list(0x12, {NodeSpec::plain(kPlain)});
  ChunkRef child = b.add_list(0x11, {NodeSpec::plain(kPlain), NodeSpec::plain(kPlain)}, options().split({1}));
  b.set_root(b.add_list(0x10, {NodeSpec::list(kListRef, child)}));
  Bytes image = b.finish();
  auto store = parse_store(image);
  ASSERT_TRUE(store) << debug_string(store.error());
  const ChunkRef second = next_of(image, child);

  auto node = [](RefKind kind, std::uint64_t stp, std::uint64_t cb) {
    return FileNode{kPlain, FileNodeRef{kind, stp, cb}, {}, 7777};
  };
  struct Case {
    const char* name;
    FileNode node;
    const char* message;
    std::uint64_t at;
  };
  const std::vector<Case> cases = {
      {"no reference", node(RefKind::None, 0, 0), "Node requires a file-node list reference", 7777},
      {"data reference", node(RefKind::Data, child.stp, child.cb), "Node requires a file-node list reference", 7777},
      {"nil", node(RefKind::List, kNilStp, 0), "Chunk extends outside the data area", kNilStp},
      {"beyond the image", node(RefKind::List, child.stp, image.size()), "Chunk extends outside the data area",
       child.stp},
      {"cb 7", node(RefKind::List, child.stp, 7), "Truncated structure", child.stp},
      {"cb 11", node(RefKind::List, child.stp, 11), "Truncated structure", child.stp + 8},
      {"first fragment with another cb", node(RefKind::List, child.stp, child.cb - 8),
       "Reference does not identify a committed file-node list", child.stp + 8},
      {"second fragment", node(RefKind::List, second.stp, second.cb),
       "Reference does not identify a committed file-node list", second.stp + 8},
      {"a list never read", node(RefKind::List, unread.stp, unread.cb),
       "Reference does not identify a committed file-node list", unread.stp + 8},
  };
  for (const Case& c : cases) expect_failure(resolve_list_reference(c.node, *store), c.message, c.at, c.name);
}

// --- Append state ---

struct SpaceStore {
  Bytes image;
  ChunkRef root, fd, manifest_a, rev_a, rev_b2;
  std::vector<NodeSpec> root_nodes;
};

Bytes guid_body(std::uint8_t a) { return ByteWriter().ex_guid(test_ex_guid(a)).data; }

// Root: space A (one revision manifest list), space B (two, the last of which counts), space C (none),
// the file data store list.
SpaceStore spaces_store(bool toc) {
  SpaceStore s;
  ImageBuilder b(toc);
  const NodeSpec plain = NodeSpec::plain(kPlain, {1, 2, 3});
  s.fd = b.add_list(0x11, {plain, plain});
  s.rev_a = b.add_list(0x12, {plain, plain, plain}, options().split({2}));
  s.manifest_a = b.add_list(0x13, {NodeSpec::list(kManifestRef, s.rev_a)});
  ChunkRef rev_b1 = b.add_list(0x14, {plain});
  s.rev_b2 = b.add_list(0x15, {plain});
  ChunkRef manifest_b =
      b.add_list(0x16, {NodeSpec::list(kManifestRef, rev_b1), NodeSpec::list(kManifestRef, s.rev_b2)});
  ChunkRef manifest_c = b.add_list(0x17, {plain});
  s.root_nodes = {NodeSpec::list(kSpaceRef, manifest_b, guid_body(0xB)),
                  NodeSpec::list(kSpaceRef, s.manifest_a, guid_body(0xA)),
                  NodeSpec::list(kSpaceRef, manifest_c, guid_body(0xC)), NodeSpec::list(kFileDataRef, s.fd)};
  s.root = b.add_list(0x10, s.root_nodes);
  b.set_root(s.root);
  s.image = b.finish();
  return s;
}

TEST(StoreAppend, StateOfAStoreWithSpacesAndFileData) {
  for (bool toc : {false, true}) {
    SCOPED_TRACE(toc ? ".onetoc2" : ".one");
    SpaceStore s = spaces_store(toc);
    auto store = parse_store(s.image);
    ASSERT_TRUE(store) << debug_string(store.error());
    auto state = prepare_append(*store);
    ASSERT_TRUE(state) << debug_string(state.error());

    EXPECT_EQ(state->toc, toc);
    EXPECT_EQ(state->length, s.image.size());
    EXPECT_TRUE(std::equal(state->header.begin(), state->header.end(), s.image.begin()));
    const ChunkRef log = log_of(s.image);
    EXPECT_EQ(state->log_stp, log.stp);
    EXPECT_EQ(state->log_cb, log.cb);
    EXPECT_EQ(state->log_used, 9 * 8u);  // eight lists and the sentinel
    EXPECT_EQ(state->last_list_id, 0x17u);
    ByteView entries(s.image.data() + log.stp, 9 * 8);
    // The log's only fragment ends right after the sentinel, which a table of contents leaves out.
    if (toc) {
      EXPECT_EQ(state->log_crc, toc_crc(entries.first(8 * 8)));
    } else {
      EXPECT_EQ(state->log_crc ^ 0xFFFFFFFFu, section_crc(entries));
    }

    std::uint64_t root_end = s.root.stp + 16;
    for (const NodeSpec& n : s.root_nodes) root_end += node_size(n);
    EXPECT_EQ(state->root_list.stp, s.root.stp);
    EXPECT_EQ(state->root_list.cb, s.root.cb);
    EXPECT_EQ(state->root_list.list_id, 0x10u);
    EXPECT_EQ(state->root_list.next_sequence, 1u);
    EXPECT_EQ(state->root_list.count, 4u);
    EXPECT_EQ(state->root_list.end, root_end);

    ASSERT_TRUE(state->file_data_list);
    EXPECT_EQ(state->file_data_list->stp, s.fd.stp);
    EXPECT_EQ(state->file_data_list->count, 2u);
    EXPECT_EQ(state->file_data_list->end, s.fd.stp + 16 + 2 * 7);

    ASSERT_EQ(state->spaces.size(), 2u);
    const auto spaces = state->spaces.entries();
    auto it = spaces.begin();
    EXPECT_EQ(it->first, test_ex_guid(0xA));
    const ChunkRef rev_a_last = next_of(s.image, s.rev_a);
    EXPECT_EQ(it->second.stp, rev_a_last.stp);
    EXPECT_EQ(it->second.cb, rev_a_last.cb);
    EXPECT_EQ(it->second.list_id, 0x12u);
    EXPECT_EQ(it->second.next_sequence, 2u);
    EXPECT_EQ(it->second.count, 3u);
    EXPECT_EQ(it->second.end, rev_a_last.stp + 16 + 7);
    ++it;
    EXPECT_EQ(it->first, test_ex_guid(0xB));
    EXPECT_EQ(it->second.stp, s.rev_b2.stp);
    EXPECT_EQ(it->second.list_id, 0x15u);
  }
}

TEST(StoreAppend, TocLogCrcLeavesOutTheEntryAt1000) {
  for (bool toc : {false, true}) {
    SCOPED_TRACE(toc ? ".onetoc2" : ".one");
    ImageBuilder b(toc);
    b.set_root(b.add_list(0x10, {NodeSpec::plain(kPlain)}));
    std::vector<LogEntry> entries = {{0x10, 1}};
    while (entries.size() < 125) entries.push_back({0x40, 0});
    entries.push_back(sentinel());
    ChunkRef log = b.write_log(entries, {1024});
    Bytes image = b.finish();
    auto store = parse_store(image);
    ASSERT_TRUE(store) << debug_string(store.error());
    ASSERT_EQ(store->log.size(), 1u);
    auto state = prepare_append(*store);
    ASSERT_TRUE(state) << debug_string(state.error());
    EXPECT_EQ(state->log_used, 1008u);
    EXPECT_EQ(state->log_cb, 1024u);
    ByteView all(image.data() + log.stp, 1008);
    if (toc) {
      EXPECT_EQ(state->log_crc, toc_crc(all.first(1000)));
    } else {
      EXPECT_EQ(state->log_crc ^ 0xFFFFFFFFu, section_crc(all));
    }
  }
}

TEST(StoreAppend, LastListIdIsTheHighestSrcId) {
  ImageBuilder b;
  b.set_root(b.add_list(0x10, {NodeSpec::plain(kPlain)}));
  b.write_log({{0x10, 1}, {0x25, 0}, sentinel(), {0x11, 0}, sentinel(), {0x99, 0}, sentinel()});
  b.header.transactions = 2;  // 0x99 is not committed
  const Bytes image = b.finish();
  auto store = parse_store(image);
  ASSERT_TRUE(store) << debug_string(store.error());
  auto state = prepare_append(*store);
  ASSERT_TRUE(state) << debug_string(state.error());
  EXPECT_EQ(state->last_list_id, 0x25u);
}

TEST(StoreAppend, RootNodesThatAreSkippedOrReplaced) {
  const NodeSpec plain = NodeSpec::plain(kPlain);
  {
    SCOPED_TRACE("no file data store, absent space references, a later record of one space");
    ImageBuilder b;
    ChunkRef rev1 = b.add_list({plain});
    ChunkRef rev2 = b.add_list({plain});
    ChunkRef m1 = b.add_list({NodeSpec::list(kManifestRef, rev1)});
    ChunkRef m2 = b.add_list({NodeSpec::list(kManifestRef, rev2)});
    b.set_root(b.add_list({NodeSpec::list(kSpaceRef, m1, guid_body(1)), NodeSpec::list(kSpaceRef, {kNilStp, 0}),
                           NodeSpec::data(kSpaceRef, {0, 0}), NodeSpec::list(kSpaceRef, m2, guid_body(1))}));
    const Bytes image = b.finish();
    auto store = parse_store(image);
    ASSERT_TRUE(store) << debug_string(store.error());
    auto state = prepare_append(*store);
    ASSERT_TRUE(state) << debug_string(state.error());
    EXPECT_FALSE(state->file_data_list);
    ASSERT_EQ(state->spaces.size(), 1u);
    EXPECT_EQ(state->spaces.entries().begin()->second.stp, rev2.stp);
  }
  {
    SCOPED_TRACE("only the first file data store reference counts");
    ImageBuilder b;
    ChunkRef fd = b.add_list({plain});
    b.set_root(b.add_list({NodeSpec::list(kFileDataRef, fd), NodeSpec::plain(kFileDataRef)}));
    const Bytes image = b.finish();
    auto store = parse_store(image);
    ASSERT_TRUE(store) << debug_string(store.error());
    auto state = prepare_append(*store);
    ASSERT_TRUE(state) << debug_string(state.error());
    ASSERT_TRUE(state->file_data_list);
    EXPECT_EQ(state->file_data_list->stp, fd.stp);
  }
}

TEST(StoreAppend, FailuresAtTheirOffsets) {
  struct Broken {
    Bytes image;
    std::uint64_t at;
  };
  struct Case {
    const char* name;
    const char* message;
    std::function<Broken()> build;
  };
  const NodeSpec plain = NodeSpec::plain(kPlain);
  const std::vector<Case> cases = {
      {"file data store reference to data", "File-data store reference lacks a list",
       [&] {
         Built s = with_root({plain, NodeSpec::data(kFileDataRef, {0, 0}), NodeSpec::plain(kFileDataRef)});
         return Broken{s.image, s.root.stp + 16 + node_size(plain)};
       }},
      {"space node without a reference", "Node requires a file-node list reference",
       [&] {
         Built s = with_root({plain, NodeSpec::plain(kSpaceRef, guid_body(1))});
         return Broken{s.image, s.root.stp + 16 + node_size(plain)};
       }},
      {"space node with a data reference", "Node requires a file-node list reference",
       [&] {
         Built s = with_root({NodeSpec::data(kSpaceRef, {1024, 16}, guid_body(1))});
         return Broken{s.image, s.root.stp + 16};
       }},
      {"space identity cut short", "Truncated structure",
       [&] {
         ImageBuilder b;
         ChunkRef m = b.add_list({NodeSpec::list(kManifestRef, b.add_list({plain}))});
         ChunkRef root = b.add_list({NodeSpec::list(kSpaceRef, m, {1, 2, 3})});
         b.set_root(root);
         return Broken{b.finish(), root.stp + 16 + 16};
       }},
      {"empty revision manifest list", "Cannot append to an empty file-node list",
       [&] {
         ImageBuilder b;
         ChunkRef rev = b.add_list({});
         ChunkRef m = b.add_list({NodeSpec::list(kManifestRef, rev)});
         b.set_root(b.add_list({NodeSpec::list(kSpaceRef, m, guid_body(1))}));
         return Broken{b.finish(), rev.stp};
       }},
      {"empty root list", "Cannot append to an empty file-node list",
       [&] {
         Built s = with_root({});
         return Broken{s.image, s.root.stp};
       }},
  };
  for (const Case& c : cases) {
    Broken broken = c.build();
    auto store = parse_store(broken.image);
    ASSERT_TRUE(store) << c.name << ": " << debug_string(store.error());
    expect_failure(prepare_append(*store), c.message, broken.at, c.name);
  }
}

TEST(StoreAppend, ListTail) {
  const NodeSpec plain = NodeSpec::plain(kPlain, {0xAA});
  ImageBuilder b;
  ChunkRef empty = b.add_list(0x12, {});
  ChunkRef unread = b.add_list(0x13, {plain});
  ChunkRef two = b.add_list(0x11, {plain, plain, plain, plain, plain}, options().split({2}).slack(8).terminate());
  b.set_root(b.add_list(0x10, {NodeSpec::list(kListRef, two), NodeSpec::list(kListRef, empty)}));
  Bytes image = b.finish();
  auto store = parse_store(image);
  ASSERT_TRUE(store) << debug_string(store.error());
  const ChunkRef second = next_of(image, two);

  auto tail = list_tail(*store, two.stp, two.cb);
  ASSERT_TRUE(tail) << debug_string(tail.error());
  EXPECT_EQ(tail->stp, second.stp);
  EXPECT_EQ(tail->cb, second.cb);
  EXPECT_EQ(tail->list_id, 0x11u);
  EXPECT_EQ(tail->next_sequence, 2u);
  EXPECT_EQ(tail->count, 5u);
  EXPECT_EQ(tail->end, second.stp + 16 + 3 * node_size(plain));  // before the terminator

  struct Case {
    const char* name;
    ChunkRef ref;
    const char* message;
    std::uint64_t at;
  };
  const std::vector<Case> cases = {
      {"zero", {0, 0}, "Chunk extends outside the data area", 0},
      {"beyond the image", {two.stp, image.size()}, "Chunk extends outside the data area", two.stp},
      {"cb 7", {two.stp, 7}, "Truncated structure", two.stp},
      {"cb 8", {two.stp, 8}, "Truncated structure", two.stp + 8},
      {"second fragment", second, "Reference does not identify a committed file-node list", second.stp + 8},
      {"a list never read", unread, "Reference does not identify a committed file-node list", unread.stp + 8},
      {"a list without nodes", empty, "Cannot append to an empty file-node list", empty.stp},
  };
  for (const Case& c : cases) expect_failure(list_tail(*store, c.ref.stp, c.ref.cb), c.message, c.at, c.name);
}

// --- Decoders for fragments a writer has just produced ---

TEST(StoreFragment, EnvelopeChecksAndFields) {
  ImageBuilder b;
  const NodeSpec plain = NodeSpec::plain(kPlain);
  ChunkRef first = b.add_list(0x2A, {plain, plain}, options().split({1}));
  const ChunkRef second = next_of(b.image, first);
  const std::uint64_t stp = 5000;  // reported offsets follow the stp given, not the bytes' origin
  ByteView bytes(b.image.data() + first.stp, first.cb);

  auto env = parse_fragment_envelope(bytes, first.cb, stp);
  ASSERT_TRUE(env) << debug_string(env.error());
  EXPECT_EQ(env->list_id, 0x2Au);
  EXPECT_EQ(env->sequence, 0u);
  EXPECT_EQ(env->next, second);
  EXPECT_EQ(env->nodes_offset, stp + 16);
  EXPECT_EQ(env->nodes.data(), bytes.data() + 16);
  EXPECT_EQ(env->nodes.size(), first.cb - 36);

  Bytes minimal =
      ByteWriter().u64(kFragmentHeaderMagic).u32(7).u32(3).u64(kNilStp).u32(0).u64(kFragmentFooterMagic).data;
  auto empty = parse_fragment_envelope(minimal, 36, stp);
  ASSERT_TRUE(empty) << debug_string(empty.error());
  EXPECT_TRUE(empty->nodes.empty());
  EXPECT_EQ(empty->sequence, 3u);
  EXPECT_TRUE(empty->next.is_nil());

  Bytes bad_header = minimal;
  bad_header[0] ^= 1;
  Bytes bad_footer = minimal;
  bad_footer[35] ^= 1;
  expect_failure(parse_fragment_envelope(minimal, 35, stp), "Truncated file-node fragment", stp, "35 bytes");
  expect_failure(parse_fragment_envelope(bad_header, 36, stp), "Incorrect file-node fragment signature", stp, "header");
  expect_failure(parse_fragment_envelope(bad_footer, 36, stp), "Incorrect file-node fragment footer", stp + 28,
                 "footer");
}

TEST(StoreFragment, DecodeFileNodesStopsAtCountTerminatorOrShortTail) {
  const Bytes a = testing::encode_file_node(NodeSpec::plain(kPlain, {1, 2, 3, 4}));
  const Bytes far = testing::encode_file_node(NodeSpec::data(0x0C, {kFar, 8}));  // no chunk rule here
  const Bytes terminator = ByteWriter().u32(kChunkTerminatorFnd | (4u << 10)).data;
  auto area = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  struct Case {
    const char* name;
    Bytes bytes;
    std::size_t already;  // nodes in the list before the call
    std::uint64_t count;
    std::size_t decoded;
    std::size_t consumed;
  };
  const std::vector<Case> cases = {
      {"stops at the count", area({a, far, a}), 0, 2, 2, a.size() + far.size()},
      {"counts nodes already in the list", area({a, far, a}), 1, 2, 1, a.size()},
      {"a full list takes nothing", area({a}), 2, 2, 0, 0},
      {"stops at a terminator", area({a, terminator, a}), 0, 9, 1, a.size()},
      {"stops with 3 bytes left", area({far, {0, 0, 0}}), 0, 9, 1, far.size()},
      {"fewer than 4 bytes take nothing", Bytes{1, 2, 3}, 0, 9, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<FileNode> nodes(c.already);
    StoreCursor cursor(c.bytes, 6000);
    ASSERT_TRUE(decode_file_nodes(cursor, c.count, nodes));
    EXPECT_EQ(nodes.size(), c.already + c.decoded);
    EXPECT_EQ(cursor.offset(), 6000 + c.consumed);
    if (c.decoded > 0) {
      EXPECT_EQ(nodes[c.already].position, 6000u);
    }
  }
}

TEST(StoreFragment, DecodeFileNodesFailuresLeaveTheListAsItWas) {
  NodeSpec short_node = NodeSpec::plain(kPlain);
  short_node.size = 0;
  NodeSpec bad_type = NodeSpec::plain(kPlain);
  bad_type.base_type = 4;
  NodeSpec no_cb = NodeSpec::list(kPlain, {2048, 16});
  no_cb.stp_format = 2;
  no_cb.cb_format = 3;
  no_cb.size = 7;  // header and stp, one byte of the u16 cb
  const Bytes good = testing::encode_file_node(NodeSpec::plain(kPlain));
  struct Case {
    const char* name;
    NodeSpec node;
    const char* message;
    std::uint64_t at;  // relative to the broken node
  };
  const std::vector<Case> cases = {
      {"Size 0", short_node, "File node is shorter than its header", 0},
      {"base type 4", bad_type, "Unsupported file-node base type", 0},
      {"no room for the cb field", no_cb, "Truncated structure", 6},
  };
  for (const Case& c : cases) {
    Bytes bytes = good;
    Bytes broken = testing::encode_file_node(c.node);
    bytes.insert(bytes.end(), broken.begin(), broken.end());
    std::vector<FileNode> nodes(1);
    StoreCursor cursor(bytes, 6000);
    expect_failure(decode_file_nodes(cursor, 5, nodes), c.message, 6000 + good.size() + c.at, c.name);
    EXPECT_EQ(nodes.size(), 1u) << c.name;
    EXPECT_EQ(cursor.offset(), 6000u) << c.name;
  }
}

// The shared tails behave as one ordered map per copy, across folds: checked against a plain map, with
// copies taken along the way that must not see later changes.
TEST(SpaceTails, CopiesAreIndependentMapsAcrossFolds) {
  std::map<ExGuid, ListTail> model;
  SpaceTails tails;
  std::vector<std::pair<SpaceTails, std::map<ExGuid, ListTail>>> copies;
  std::uint32_t seed = 12345;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (std::uint64_t step = 0; step < 3000; ++step) {
    // Mostly changes to known spaces, sometimes a new one, as commits make them.
    const std::uint32_t space = (next() >> 8) % (step < 1000 ? 5000 : 1200);
    const ExGuid id{testing::test_guid(static_cast<std::uint8_t>(space & 0xFF), space >> 8), space};
    const ListTail tail{step * 8, 20 + step, space, static_cast<std::uint32_t>(step), step, step * 8 + 20};
    tails.insert_or_assign(id, tail);
    model.insert_or_assign(id, tail);
    if (step % 250 == 0) copies.emplace_back(tails, model);
  }
  copies.emplace_back(tails, model);
  for (const auto& [copy, expected] : copies) {
    ASSERT_EQ(copy.size(), expected.size());
    const auto entries = copy.entries();
    ASSERT_EQ(entries.size(), expected.size());
    for (auto a = entries.begin(), b = expected.begin(); a != entries.end(); ++a, ++b) {
      ASSERT_EQ(a->first, b->first);
      ASSERT_EQ(a->second.stp, b->second.stp);
      ASSERT_EQ(a->second.count, b->second.count);
      const ListTail* found = copy.find(b->first);
      ASSERT_NE(found, nullptr);
      ASSERT_EQ(found->end, b->second.end);
    }
  }
  EXPECT_FALSE(tails.contains(ExGuid{testing::test_guid(0xEE, 0xEE), 7}));
  EXPECT_EQ(SpaceTails().size(), 0u);
  EXPECT_EQ(SpaceTails().find(ExGuid{}), nullptr);
}

}  // namespace store_test
}  // namespace
}  // namespace onestore
