#include "onestore/read/files.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "onestore/read/tests/image_builder.hpp"

namespace onestore {
namespace {
namespace files_test {

using testing::ByteWriter;
using testing::test_guid;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }
std::string text_of(ByteView bytes) { return {bytes.begin(), bytes.end()}; }

// A FileDataStoreObject as the format frames it; `padding` and `length` default to the right values.
std::vector<std::uint8_t> file_object(std::string_view data, std::optional<std::size_t> padding = {},
                                      std::optional<std::uint64_t> length = {}) {
  ByteWriter w;
  w.guid(file_data_header_guid()).u64(length.value_or(data.size())).zeros(12).bytes(bytes_of(data));
  w.zeros(padding.value_or((4 - data.size()) & 7));
  w.guid(file_data_footer_guid());
  return w.data;
}

TEST(FilesObject, FileDataIsAViewBetweenHeaderAndPaddedFooter) {
  for (std::string_view data : {"", "abcd", "abcde", "0123456789AB", "x"}) {
    const auto chunk = file_object(data);
    EXPECT_EQ((chunk.size()) % 8, 0u) << data;
    auto file = read_file_data_object(chunk, 4096);
    ASSERT_TRUE(file) << data << ": " << file.error();
    EXPECT_EQ(text_of(*file), data);
    EXPECT_EQ(file->data(), chunk.data() + 36);
  }
  EXPECT_EQ(file_object("abcd").size(), 36u + 4 + 16);  // four bytes need no padding
  EXPECT_EQ(file_object("").size(), 36u + 4 + 16);      // none need four
}

TEST(FilesObject, EveryFailureAtItsOffset) {
  auto first = [](std::vector<std::uint8_t> v, std::size_t n) {
    v.resize(n);
    return v;
  };
  auto with = [](std::vector<std::uint8_t> v, std::size_t at, std::uint8_t b) {
    v[at] = b;
    return v;
  };
  auto plus_byte = [](std::vector<std::uint8_t> v) {
    v.push_back(0);
    return v;
  };
  const char* T = "Truncated structure";
  const char* F = "Invalid file-data object footer or length";
  struct Case {
    const char* name;
    std::vector<std::uint8_t> chunk;
    Error error;
  };
  const auto good = file_object("abcd");  // footer at 40
  const std::vector<Case> cases = {
      {"15 bytes", first(good, 15), {2000, T}},
      {"wrong header", with(good, 3, 0), {2000, "Invalid file-data object header"}},
      {"header before the length", first(good, 20), {2016, T}},
      {"length before the data", first(good, 30), {2024, T}},
      {"length past the chunk", file_object("abcd", 0, 100), {2036, T}},
      {"largest length", file_object("abcd", 0, ~0ull), {2036, T}},
      {"padding short", first(file_object("a"), 36 + 1 + 2), {2037, T}},
      {"footer short", first(good, 50), {2040, T}},
      {"padding missing", file_object("", 0), {2040, T}},
      {"one byte after the footer", plus_byte(good), {2040, F}},
      {"wrong footer", with(good, 40, 0), {2040, F}},
      {"padding too long", file_object("abcd", 8), {2040, F}},
  };
  for (const Case& c : cases) {
    auto r = read_file_data_object(c.chunk, 2000);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.error) << c.name << ": got " << r.error();
  }
}

// A store assembled by hand: two file data objects in a 4096-byte image and nodes whose bodies are views
// into the image, slot i at 3000 + 32 i (the node's position) with its body 12 bytes further on.
struct NodeDesc {
  std::uint32_t list = 0x10;
  RefKind kind = RefKind::Data;
  ChunkRef chunk;
  Guid guid;
  std::size_t body = 16;
  std::uint16_t id = kFileDataStoreObjectRef;
};

constexpr std::uint64_t kSlots = 3000;
std::uint64_t position_of(std::size_t slot) { return kSlots + 32 * slot; }
std::uint64_t body_of(std::size_t slot) { return position_of(slot) + 12; }

struct HandStore {
  std::vector<std::uint8_t> image = std::vector<std::uint8_t>(4096, 0);
  RevisionStore store;
  ChunkRef a;  // "abc" under test_guid(0xA)
  ChunkRef b;  // "hello!!" under test_guid(0xB)

  explicit HandStore(const std::vector<NodeDesc>& nodes) {
    a = put(1024, file_object("abc"));
    b = put(1200, file_object("hello!!"));
    store.image = image;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const NodeDesc& d = nodes[i];
      std::copy(d.guid.bytes.begin(), d.guid.bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(body_of(i)));
      FileNode node;
      node.id = d.id;
      node.reference = FileNodeRef{d.kind, d.chunk.stp, d.chunk.cb};
      node.body = ByteView(image).subspan(body_of(i), d.body);
      node.position = position_of(i);
      store.lists[d.list].nodes.push_back(node);
    }
  }

  ChunkRef put(std::uint64_t at, const std::vector<std::uint8_t>& object) {
    std::copy(object.begin(), object.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
    return ChunkRef{at, object.size()};
  }
};

TEST(FilesFind, LookupScansEveryNodeOfEveryList) {
  const Guid A = test_guid(0xA), B = test_guid(0xB), C = test_guid(0xC);
  const ChunkRef objA{1024, 36 + 3 + 1 + 16};
  const ChunkRef objB{1200, 36 + 7 + 5 + 16};
  const ChunkRef nil{kNilStp, 0};
  const char* Dup = "Duplicate file-data identity";
  const char* Lacks = "File-data object lacks a data reference";
  struct Case {
    const char* name;
    std::vector<NodeDesc> nodes;
    Guid lookup;
    std::optional<std::string> data;
    Error error;
  };
  const std::vector<Case> cases = {
      {"found in a later list", {{0x10, RefKind::Data, objA, A}, {0x11, RefKind::Data, objB, B}}, B, "hello!!", {}},
      {"not declared", {{0x10, RefKind::Data, objA, A}}, C, {}, {0, "File-data object is not declared"}},
      {"absent references withdraw a node",
       {{0x10, RefKind::Data, {0, 0}, C}, {0x10, RefKind::Data, nil, C}, {0x10, RefKind::List, nil, C}},
       C, {}, {0, "File-data object is not declared"}},
      {"an absent reference is no candidate, whatever its body",
       {{0x10, RefKind::Data, objA, A}, {0x11, RefKind::Data, nil, C, 15}}, A, "abc", {}},
      {"other node kinds are not looked at",
       {{0x10, RefKind::Data, objA, A, 16}, {0x11, RefKind::Data, objB, A, 3, 0x090}},
       A, "abc", {}},
      {"no reference at all", {{0x10, RefKind::None, {}, C}}, C, {}, {position_of(0), Lacks}},
      {"a list reference is no data reference", {{0x10, RefKind::List, objA, A}}, A, {}, {position_of(0), Lacks}},
      {"duplicate after the match", {{0x10, RefKind::Data, objA, A}, {0x12, RefKind::Data, objB, B},
                                     {0x20, RefKind::Data, objB, A}},
       A, {}, {position_of(2), Dup}},
      // List 0x11 is scanned before list 0x20, whatever order the nodes were added in.
      {"lists are scanned by identity", {{0x20, RefKind::Data, objA, A}, {0x11, RefKind::Data, objB, A}},
       A, {}, {position_of(0), Dup}},
      {"duplicate without a reference", {{0x10, RefKind::Data, objA, A}, {0x11, RefKind::None, {}, A}},
       A, {}, {position_of(1), Lacks}},
      {"short body after the match", {{0x10, RefKind::Data, objA, A}, {0x30, RefKind::Data, objB, C, 15}},
       A, {}, {body_of(1), "Truncated structure"}},
      {"short body fails any lookup", {{0x10, RefKind::Data, objA, A, 15}}, B, {}, {body_of(0), "Truncated structure"}},
      {"short body before the duplicate",
       {{0x10, RefKind::Data, objA, A}, {0x11, RefKind::Data, objB, C, 15}, {0x12, RefKind::Data, objB, A}},
       A, {}, {body_of(1), "Truncated structure"}},
      {"duplicate before a short body",
       {{0x10, RefKind::Data, objA, A}, {0x11, RefKind::Data, objB, A}, {0x12, RefKind::Data, objB, C, 15}},
       A, {}, {position_of(1), Dup}},
      {"match without data before a short body",
       {{0x10, RefKind::None, {}, A}, {0x11, RefKind::Data, objB, C, 15}}, A, {}, {position_of(0), Lacks}},
      {"chunk before the data area", {{0x10, RefKind::Data, {1000, 64}, A}}, A, {},
       {1000, "Chunk extends outside the data area"}},
      {"chunk past the image", {{0x10, RefKind::Data, {4090, 64}, A}}, A, {},
       {4090, "Chunk extends outside the data area"}},
      {"object fault at its image offset", {{0x10, RefKind::Data, {1024, 30}, A}}, A, {},
       {1024 + 24, "Truncated structure"}},
      {"object one byte longer than its footer", {{0x10, RefKind::Data, {1024, objA.cb + 1}, A}}, A, {},
       {1024 + 40, "Invalid file-data object footer or length"}},
  };
  for (const Case& c : cases) {
    HandStore hand(c.nodes);
    ASSERT_EQ(hand.a, objA);
    ASSERT_EQ(hand.b, objB);
    auto r = find_file_data_object(hand.store, c.lookup);
    // The index over the candidates gives what the scan gives, failures included.
    auto indexed = FileDataIndex(hand.store).find(c.lookup);
    ASSERT_EQ(indexed.has_value(), r.has_value()) << c.name;
    if (r) {
      EXPECT_EQ(indexed->data(), r->data()) << c.name;
    } else {
      EXPECT_EQ(indexed.error(), r.error()) << c.name;
    }
    if (c.data) {
      ASSERT_TRUE(r) << c.name << ": " << r.error();
      EXPECT_EQ(text_of(*r), *c.data) << c.name;
      EXPECT_GE(r->data(), hand.image.data()) << c.name;  // a view into the image
      EXPECT_LT(r->data(), hand.image.data() + hand.image.size()) << c.name;
    } else {
      ASSERT_FALSE(r) << c.name;
      EXPECT_EQ(r.error(), c.error) << c.name << ": got " << r.error();
    }
  }
}

TEST(FilesFind, ObjectsWrittenByTheImageBuilder) {
  testing::RevisionSpec revision;
  revision.rid = testing::test_ex_guid(0x51);
  testing::ObjectSpec object;
  object.id = testing::test_ex_guid(0x52);
  revision.objects.push_back(object);
  testing::SpaceSpec space;
  space.gosid = testing::test_ex_guid(0x50);
  space.revisions.push_back(revision);
  testing::StoreSpec spec;
  spec.spaces.push_back(space);
  spec.files = {{test_guid(0x61), {1, 2, 3}}, {test_guid(0x62), {}}};
  const auto image = testing::build_store(spec);
  auto store = parse_store(image);
  ASSERT_TRUE(store) << store.error();
  auto first = find_file_data_object(*store, test_guid(0x61));
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(std::vector<std::uint8_t>(first->begin(), first->end()), (std::vector<std::uint8_t>{1, 2, 3}));
  auto empty = find_file_data_object(*store, test_guid(0x62));
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(find_file_data_object(*store, test_guid(0x63)).error(), (Error{0, "File-data object is not declared"}));
}

TEST(FilesReference, TheThreeFormsAndNothingElse) {
  using namespace file_data_reference;
  const Guid g = guid_constant("{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3}");
  struct Good {
    std::string text;
    FileDataReference reference;
  };
  const std::vector<Good> good = {
      {"<ifndf>{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3}", Internal{g}},
      {"<ifndf>{7b5c52e4-d88c-4da7-aeb1-5378d02996d3}", Internal{g}},
      {"<file>7B5C52E4-D88C-4DA7-AEB1-5378D02996D3.onebin", External{"7B5C52E4-D88C-4DA7-AEB1-5378D02996D3.onebin"}},
      {"<file>7b5c52e4-d88c-4da7-aeb1-5378d02996d3.onebin", External{"7b5c52e4-d88c-4da7-aeb1-5378d02996d3.onebin"}},
      {"<invfdo>", Invalid{}},
  };
  for (const Good& c : good) {
    auto r = parse_file_data_reference(c.text);
    ASSERT_TRUE(r) << c.text;
    EXPECT_EQ(*r, c.reference) << c.text;
  }
  for (const char* bad : {
           "",
           "<file",
           "<file>",
           "<file>.onebin",
           "<file>7B5C52E4-D88C-4DA7-AEB1-5378D02996D3.ONEBIN",
           "<file>7B5C52E4-D88C-4DA7-AEB1-5378D02996D3.onebin.onebin",
           "<file>{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3}.onebin",
           "<ifndf>",
           "<ifndf>{",
           "<ifndf>{}",
           "<ifndf>7B5C52E4-D88C-4DA7-AEB1-5378D02996D3",
           "<ifndf>{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3",
           "<ifndf>{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3}}",
           "<ifndf>{7B5C52E4-D88C-4DA7-AEB1+5378D02996D3}",
           "<ifndf>{7B5C52E4-D88C-4DA7-AEB1-5378D02996DG}",
           "<ifndf>{7B5C52E4D88C-4DA7-AEB1-5378D02996D3-}",
           "<invfdo>x",
           "<INVFDO>",
           " <invfdo>",
       }) {
    auto r = parse_file_data_reference(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error(), (Error{0, "Invalid file-data reference syntax"})) << bad;
  }
}

TEST(FilesReference, StoredUtf16Bytes) {
  using namespace file_data_reference;
  const Guid g = guid_constant("{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3}");
  EXPECT_EQ(*decode_file_data_reference(testing::utf16le("<ifndf>{7b5c52e4-d88c-4da7-aeb1-5378d02996d3}")),
            FileDataReference{Internal{g}});

  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* message;
  };
  auto invfdo_then = [](std::vector<std::uint8_t> tail) {
    auto v = testing::utf16le("<invfdo>");
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
  };
  const std::vector<Case> cases = {
      {"odd length", invfdo_then({0}), "Odd UTF-16 file-data reference length"},
      {"unpaired high surrogate", invfdo_then({0x00, 0xD8}), "Invalid UTF-16 file-data reference"},
      {"unpaired low surrogate", invfdo_then({0x00, 0xDC}), "Invalid UTF-16 file-data reference"},
      // No terminator is removed: a stored zero unit makes the text another text.
      {"terminating zero", invfdo_then({0, 0}), "Invalid file-data reference syntax"},
      {"non-ASCII text", testing::utf16le("<invfdo>\xC3\xA9"), "Invalid file-data reference syntax"},
  };
  for (const Case& c : cases) {
    auto r = decode_file_data_reference(ByteView(c.bytes));
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), (Error{0, c.message})) << c.name;
  }

  // Only file-data objects carry a reference.
  const auto reference = testing::utf16le("<invfdo>");
  const auto odd = invfdo_then({0});
  const auto extension = testing::utf16le(".png");
  auto file = decode_file_data_reference(StoredObject{object_data::FileData{reference, extension}, {}, 0x00080036, 1});
  ASSERT_TRUE(file && file->has_value());
  EXPECT_EQ(**file, FileDataReference{Invalid{}});
  auto broken = decode_file_data_reference(StoredObject{object_data::FileData{odd, extension}, {}, 0x00080036, 1});
  EXPECT_EQ(broken.error(), (Error{0, "Odd UTF-16 file-data reference length"}));
  for (ObjectData data : {ObjectData{object_data::Plain{reference}}, ObjectData{object_data::Encrypted{reference}}}) {
    auto none = decode_file_data_reference(StoredObject{data, {}, 0x00020001, 1});
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_value());
  }
}

TEST(FilesText, GuidText) {
  EXPECT_EQ(parse_guid_text("7b5c52e4-D88C-4da7-AEB1-5378d02996d3"),
            guid_constant("{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3}"));
  EXPECT_EQ(parse_guid_text("00112233-4455-6677-8899-AABBCCDDEEFF")->bytes,
            (std::array<std::uint8_t, 16>{0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99, 0xAA, 0xBB,
                                          0xCC, 0xDD, 0xEE, 0xFF}));
  for (const char* bad : {"", "{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3}", "7B5C52E4-D88C-4DA7-AEB1-5378D02996D",
                          "7B5C52E4-D88C-4DA7-AEB1-5378D02996D33", "7B5C52E4_D88C-4DA7-AEB1-5378D02996D3",
                          "7B5C52E4-D88C-4DA7-AEB1-5378D02996 3", "7B5C52E-4D88C-4DA7-AEB1-5378D02996D3"}) {
    EXPECT_FALSE(parse_guid_text(bad)) << bad;
  }
}

TEST(FilesText, Utf16UnitsAndStrictConversion) {
  EXPECT_EQ(utf16_units_le(std::vector<std::uint8_t>{0x41, 0x00, 0x00, 0xD8, 0x7F}),
            (std::vector<std::uint16_t>{0x0041, 0xD800}));
  EXPECT_TRUE(utf16_units_le({}).empty());

  struct Case {
    std::vector<std::uint16_t> units;
    std::optional<std::string> utf8;
  };
  const std::vector<Case> cases = {
      {{}, ""},
      {{0x41, 0xE9, 0x20AC}, "A\xC3\xA9\xE2\x82\xAC"},
      {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
      {{0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF"},
      {{0x0000, 0xFFFF}, std::string("\0\xEF\xBF\xBF", 4)},
      {{0xD800}, std::nullopt},
      {{0xDC00, 0xD800}, std::nullopt},
      {{0xD800, 0x0041}, std::nullopt},
      {{0x41, 0xD83D}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf16_to_utf8(c.units), c.utf8) << c.units.size();
  }
}

}  // namespace files_test
}  // namespace
}  // namespace onestore
