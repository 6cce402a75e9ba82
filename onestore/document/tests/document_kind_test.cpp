#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "onestore/document/document.hpp"
#include "onestore/read/tests/image_builder.hpp"
#include "onestore/support/text.hpp"

namespace onestore {
namespace {
namespace document_kind_test {

using testing::ByteWriter;
using testing::PropertySetSpec;
using testing::PropertySpec;
using testing::test_guid;
using P = PropertySpec;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kUnknownJcid = 0x00020099;
constexpr std::uint32_t kTocJcid = 0x00020001;

constexpr std::uint32_t kNoteTags = 0x40003489;
constexpr std::uint32_t kTagStatus = 0x10003470;
constexpr std::uint32_t kLevel = 0x0C001C03;

const char* const kInvalidLength = "Document scalar has an invalid length";
const char* const kRequiresBytes = "Document property requires bytes";
const char* const kNonFinite = "Non-finite document measurement";
const char* const kMissingId = "Compact ID refers to a missing global ID";
const char* const kOddString = "Odd UTF-16 document string length";
const char* const kMultiple = "Document scalar has multiple references";

ExGuid ex(std::uint8_t a, std::uint32_t n = 1) { return ExGuid{test_guid(a), n}; }
// A GUID in the encoder's map (index 0x50) but not in the objects' table.
const ExGuid kMissing = ex(0x50);

// Every hand-made object is declared under one dense table: test_guid(1) to test_guid(8) at indices 0 to 7.
const testing::CompactIdMap& compact_ids() {
  static const testing::CompactIdMap ids = [] {
    testing::CompactIdMap m;
    for (std::uint8_t i = 0; i < 8; ++i) m[test_guid(1 + i)] = i;
    m[kMissing.guid] = 0x50;
    return m;
  }();
  return ids;
}

SharedGlobalIdTable global_ids() {
  static const SharedGlobalIdTable table = [] {
    std::vector<GlobalIdTable::Entry> entries;
    for (std::uint8_t i = 0; i < 8; ++i) entries.emplace_back(i, test_guid(1 + i));
    return std::make_shared<const GlobalIdTable>(std::move(entries));
  }();
  return table;
}

const PayloadSource& no_payloads() {
  static const PayloadSource source = PayloadSource::refusing("Page metadata holds no payload");
  return source;
}

Bytes f32(float v) { return ByteWriter().u32(std::bit_cast<std::uint32_t>(v)).data; }
P measure(std::uint32_t id, float v) { return P::u32(id, std::bit_cast<std::uint32_t>(v)); }
Bytes text(std::string_view s) { return testing::utf16le(s); }
Bytes text_nul(std::string_view s) {
  Bytes b = testing::utf16le(s);
  b.push_back(0);
  b.push_back(0);
  return b;
}
Bytes guid_bytes(std::uint8_t a) { return ByteWriter().guid(test_guid(a)).data; }
Bytes repeat(std::size_t n, std::uint8_t v = 0) { return Bytes(n, v); }

// A property-set object with the bytes it views; decoded leftovers and ciphertext view them too.
struct PlainObject {
  PlainObject(std::uint32_t object_jcid, const PropertySetSpec& spec)
      : bytes(testing::encode_property_set(spec, compact_ids())), jcid(object_jcid) {}
  StoredObject stored() const { return StoredObject{object_data::Plain{bytes}, global_ids(), jcid, 1}; }
  Result<DocumentObject> decode(bool toc = false) const { return decode_kind(stored(), toc, no_payloads()); }
  Bytes bytes;
  std::uint32_t jcid;
};

Result<DocumentObject> decode(std::uint32_t jcid, const PropertySetSpec& spec, bool toc = false) {
  return PlainObject(jcid, spec).decode(toc);
}

// A tag set with a status and whatever else is given.
PropertySetSpec tag_set(std::vector<P> more = {}, std::uint16_t status = 0) {
  PropertySetSpec set{{P::u16(kTagStatus, status)}};
  for (P& p : more) set.properties.push_back(std::move(p));
  return set;
}

struct FailureCase {
  const char* name;
  std::uint32_t jcid;
  PropertySetSpec spec;
  const char* message;
  std::uint64_t offset = 0;
  bool toc = false;
};

void expect_failures(const std::vector<FailureCase>& cases) {
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = decode(c.jcid, c.spec, c.toc);
    ASSERT_FALSE(decoded) << "decoded as " << kind_name(decoded->kind);
    EXPECT_EQ(decoded.error(), (Error{c.offset, c.message})) << decoded.error();
  }
}

struct KindCase {
  const char* name;
  std::uint32_t jcid;
  PropertySetSpec spec;
  Kind expected;
  bool toc = false;
};

void expect_kinds(const std::vector<KindCase>& cases) {
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = decode(c.jcid, c.spec, c.toc);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->kind.index(), c.expected.index()) << kind_name(decoded->kind);
    EXPECT_TRUE(decoded->kind == c.expected);
    // Everything these cases store is read by the variant: nothing may be left over.
    ASSERT_FALSE(decoded->extra.empty());
    EXPECT_TRUE(decoded->extra[0].empty()) << decoded->extra[0].size() << " leftovers, first id " << std::hex
                                           << decoded->extra[0].front().id;
  }
}

// --- Property readers over hand-made property lists ---

// A property list of one root set, with the objects' table. The readers only see what this holds, so
// shapes the parser never produces for an id (bytes under a Boolean id, say) can be tried.
ObjectProperties root_of(std::vector<PropertyEntry> root) { return ObjectProperties{{std::move(root)}, global_ids()}; }

PropertyEntry bytes_entry(std::uint32_t id, const Bytes& b) { return PropertyEntry{id, property_value::Bytes{b}}; }
PropertyEntry refs_entry(std::uint32_t id, ReferenceStream stream, const Bytes& ids) {
  return PropertyEntry{id, property_value::References{stream, ids}};
}
Bytes compact(std::initializer_list<std::uint32_t> ids) {
  ByteWriter w;
  for (std::uint32_t id : ids) w.u32(id);
  return w.data;
}

TEST(DocumentKindReaders, FailuresRemoveThePropertyAndCarryTheirOffset) {
  static const Bytes one{1}, two{1, 2}, four{1, 2, 3, 4}, odd{0x41, 0, 0x42}, unpaired{0x41, 0x00, 0x00, 0xDC};
  static const Bytes fifteen = repeat(15), twenty = repeat(20), huge = f32(3.4e38f), nan = f32(std::nanf(""));
  static const Bytes two_refs = compact({0x001, 0x101}), third_missing = compact({0x001, 0x101, 0x5001});
  static const Bytes short_array = [] {
    Bytes b{3};
    for (float v : {1.0f, 2.0f}) {
      Bytes f = f32(v);
      b.insert(b.end(), f.begin(), f.end());
    }
    return b;
  }();
  static const Bytes empty;
  const std::uint32_t id = 0x1C000100;
  using Read = std::function<Result<void>(ObjectProperties&)>;
  auto drop = [](auto r) -> Result<void> {
    if (!r) return std::unexpected(r.error());
    return {};
  };
  struct Case {
    const char* name;
    PropertyEntry entry;
    Read read;
    const char* message;
    std::uint64_t offset = 0;
  };
  const std::vector<Case> cases = {
      {"flag holding bytes", bytes_entry(id, one), [&](auto& p) { return drop(take_flag_property(p, id)); },
       "Document flag requires a Boolean"},
      {"u8 holding no data", PropertyEntry{id, property_value::Empty{}},
       [&](auto& p) { return drop(take_u8_property(p, id)); }, kRequiresBytes},
      {"u8 of two bytes", bytes_entry(id, two), [&](auto& p) { return drop(take_u8_property(p, id)); },
       kInvalidLength},
      {"u16 of one byte", bytes_entry(id, one), [&](auto& p) { return drop(take_u16_property(p, id)); },
       kInvalidLength},
      {"u32 of two bytes", bytes_entry(id, two), [&](auto& p) { return drop(take_u32_property(p, id)); },
       kInvalidLength},
      {"u32 holding references", refs_entry(id, ReferenceStream::Objects, two_refs),
       [&](auto& p) { return drop(take_u32_property(p, id)); }, kRequiresBytes},
      {"time stamp of four bytes", bytes_entry(0x18001D77, four),
       [&](auto& p) { return drop(take_last_modified_stamp(p)); }, kInvalidLength},
      {"bytes holding sets", PropertyEntry{id, property_value::Sets{0, 0}},
       [&](auto& p) { return drop(take_bytes_property(p, id)); }, kRequiresBytes},
      {"string holding no data", PropertyEntry{id, property_value::Empty{}},
       [&](auto& p) { return drop(take_string_property(p, id)); }, kRequiresBytes},
      {"string of odd length", bytes_entry(id, odd), [&](auto& p) { return drop(take_string_property(p, id)); },
       kOddString},
      {"string with an unpaired surrogate", bytes_entry(id, unpaired),
       [&](auto& p) { return drop(take_string_property(p, id)); }, "Invalid UTF-16 document string"},
      {"guid of 15 bytes", bytes_entry(id, fifteen), [&](auto& p) { return drop(take_guid(p, id)); },
       kInvalidLength},
      {"guid holding no data", PropertyEntry{id, property_value::Empty{}},
       [&](auto& p) { return drop(take_guid(p, id)); }, kRequiresBytes},
      {"measurement overflowing once scaled", bytes_entry(id, huge),
       [&](auto& p) { return drop(take_measurement_property(p, id, 36)); }, kNonFinite},
      {"measurement not a number", bytes_entry(id, nan),
       [&](auto& p) { return drop(take_measurement_property(p, id, 1)); }, kNonFinite},
      {"measurement of two bytes", bytes_entry(id, two),
       [&](auto& p) { return drop(take_measurement_property(p, id, 36)); }, kInvalidLength},
      {"guid list of 20 bytes", bytes_entry(id, twenty),
       [&](auto& p) { return drop(take_guid_list_property(p, id)); }, "Media identifiers have an invalid length"},
      {"guid list holding no data", PropertyEntry{id, property_value::Empty{}},
       [&](auto& p) { return drop(take_guid_list_property(p, id)); }, kRequiresBytes},
      {"references of another stream", refs_entry(id, ReferenceStream::ObjectSpaces, two_refs),
       [&](auto& p) { return drop(take_references_property(p, id, ReferenceStream::Objects)); },
       "Document reference uses the wrong stream"},
      {"references holding bytes", bytes_entry(id, four),
       [&](auto& p) { return drop(take_references_property(p, id, ReferenceStream::Contexts)); },
       "Document reference uses the wrong stream"},
      {"references with a missing third id", refs_entry(id, ReferenceStream::Objects, third_missing),
       [&](auto& p) { return drop(take_references_property(p, id, ReferenceStream::Objects)); }, kMissingId, 8},
      {"reference naming two objects", refs_entry(id, ReferenceStream::Objects, two_refs),
       [&](auto& p) { return drop(take_reference_property(p, id)); }, kMultiple},
      {"reference from object spaces", refs_entry(id, ReferenceStream::ObjectSpaces, two_refs),
       [&](auto& p) { return drop(take_reference_property(p, id)); }, "Document reference uses the wrong stream"},
      {"measurement array short of its count", bytes_entry(id, short_array),
       [&](auto& p) { return drop(take_measurement_array_property(p, id, 1)); },
       "Document measurement array has an invalid length"},
      {"measurement array without its count", bytes_entry(id, empty),
       [&](auto& p) { return drop(take_measurement_array_property(p, id, 1)); },
       "Document measurement array has an invalid length"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ObjectProperties props = root_of({c.entry, bytes_entry(0x1C000200, one)});
    auto r = c.read(props);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), (Error{c.offset, c.message})) << r.error();
    ASSERT_EQ(props.sets[0].size(), 1u) << "the failed property stays in the set";
    EXPECT_EQ(props.sets[0][0].id, 0x1C000200u);
  }
}

TEST(DocumentKindReaders, ConvertStoredValues) {
  static const Bytes half{0x34, 0x12}, stamp = ByteWriter().u64(0x0102030405060708ull).data;
  static const Bytes two_guids = [] {
    Bytes b = guid_bytes(7);
    Bytes second = guid_bytes(3);
    b.insert(b.end(), second.begin(), second.end());
    return b;
  }();
  static const Bytes a_nul_nul{0x41, 0, 0, 0, 0, 0}, one_ref = compact({0x102}), none;
  static const Bytes size = f32(1.5f), array = [] {
    Bytes b{2, 9, 9, 9};  // bytes 1 to 3 of a 4-byte header are not read
    for (float v : {0.5f, -1.0f}) {
      Bytes f = f32(v);
      b.insert(b.end(), f.begin(), f.end());
    }
    return b;
  }();

  ObjectProperties props = root_of({
      PropertyEntry{0x88000001, property_value::Empty{}},  // bit 31 is the value, not part of the id
      PropertyEntry{0x08000002, property_value::Empty{}},
      bytes_entry(0x10000003, half),
      bytes_entry(0x18001D77, stamp),
      bytes_entry(0x1C000004, two_guids),
      bytes_entry(0x1C000005, a_nul_nul),
      bytes_entry(0x14000006, size),
      refs_entry(0x20000007, ReferenceStream::Objects, one_ref),
      refs_entry(0x24000008, ReferenceStream::Objects, none),
      bytes_entry(0x1C000009, array),
  });
  EXPECT_EQ(take_flag_property(props, 0x08000001).value(), true);
  EXPECT_EQ(take_flag_property(props, 0x88000002).value(), false);
  EXPECT_EQ(take_u16_property(props, 0x10000003).value(), 0x1234);
  EXPECT_EQ(take_last_modified_stamp(props).value(), 0x0102030405060708ull);
  EXPECT_EQ(take_guid_list_property(props, 0x1C000004).value(), (std::vector<Guid>{test_guid(7), test_guid(3)}));
  // Only one terminating unit is dropped.
  EXPECT_EQ(take_string_property(props, 0x1C000005).value(), std::string("A\0", 2));
  EXPECT_EQ(take_measurement_property(props, 0x14000006, 36).value(), 54.0f);
  EXPECT_EQ(take_reference_property(props, 0x20000007).value(), ex(2, 2));
  EXPECT_EQ(take_reference_property(props, 0x24000008).value(), std::nullopt);
  EXPECT_EQ(take_measurement_array_property(props, 0x1C000009, 4).value(), (std::vector<float>{18.0f, -36.0f}));
  EXPECT_TRUE(props.sets[0].empty());
}

TEST(DocumentKindReaders, MatchOnTheIdAndTypeOnlyInTheRootSet) {
  static const Bytes four{1, 0, 0, 0};
  ObjectProperties props{{{bytes_entry(0x14000001, four)}, {bytes_entry(0x14000002, four)}}, global_ids()};
  // Another type with the same identifier bits is another property.
  EXPECT_EQ(take_bytes_property(props, 0x1C000001).value(), std::nullopt);
  // Nested sets are not searched.
  EXPECT_EQ(take_u32_property(props, 0x14000002).value(), std::nullopt);
  EXPECT_EQ(take_property(props, 0x14000003), std::nullopt);
  EXPECT_EQ(props.sets[0].size(), 1u);
  EXPECT_EQ(props.sets[1].size(), 1u);
  EXPECT_EQ(take_guid_list_property(props, 0x1C000004).value(), std::vector<Guid>{});
  EXPECT_EQ(take_measurement_array_property(props, 0x1C000004, 1).value(), std::vector<float>{});
  EXPECT_EQ(take_u32_property(props, 0x94000001).value(), 1u);
}

TEST(DocumentKindReaders, ObjectPropertySets) {
  // One root property repeated, once as true and once as false: the same id for the readers.
  const PlainObject repeated(kUnknownJcid, {{P::boolean(0x08000001, true), P::boolean(0x08000001, false)}});
  // Seventeen properties, the last repeating the first: the long-set path.
  PropertySetSpec long_set;
  for (std::uint32_t i = 0; i < 16; ++i) long_set.properties.push_back(P::u8(0x0C000100 + i, 1));
  long_set.properties.push_back(P::u8(0x0C000100, 2));
  const PlainObject repeated_long(kUnknownJcid, long_set);
  const PlainObject nested_twice(kUnknownJcid, {{P::u8(0x0C000001, 1), P::set(0x44000002, {{P::u8(0x0C000001, 2)}}),
                                                 P::set(0x44000003, {{P::u8(0x0C000001, 3)}})}});
  static const Bytes truncated = ByteWriter().u32(0x80000000).data;  // no streams, then no property count
  static const Bytes some{1, 2, 3};

  struct Case {
    const char* name;
    StoredObject object;
    const char* message;
    std::uint64_t offset;
  };
  const std::vector<Case> cases = {
      {"encrypted data", StoredObject{object_data::Encrypted{some}, global_ids(), kUnknownJcid, 1},
       "Expected document properties", 0},
      {"file data", StoredObject{object_data::FileData{some, some}, global_ids(), kUnknownJcid, 1},
       "Expected document properties", 0},
      {"parser failure", StoredObject{object_data::Plain{truncated}, global_ids(), kUnknownJcid, 1},
       "Truncated structure", 4},
      {"repeated in the root", repeated.stored(), "Repeated document property", 0},
      {"repeated in a long set", repeated_long.stored(), "Repeated document property", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto props = object_property_sets(c.object);
    ASSERT_FALSE(props);
    EXPECT_EQ(props.error(), (Error{c.offset, c.message})) << props.error();
  }

  auto props = object_property_sets(nested_twice.stored());
  ASSERT_TRUE(props) << props.error();
  EXPECT_EQ(props->sets.size(), 3u);
  EXPECT_EQ(props->global_ids, global_ids());
}

TEST(DocumentKindReaders, CompactIdsToExGuids) {
  const GlobalIdTable empty;
  const GlobalIdTable sparse({{0, test_guid(1)}, {1, test_guid(2)}, {5, test_guid(6)}});
  struct Case {
    const char* name;
    Bytes bytes;
    const GlobalIdTable* table;
    Result<std::vector<ExGuid>> expected;
  };
  const std::vector<Case> cases = {
      {"empty run", {}, global_ids().get(), std::vector<ExGuid>{}},
      {"n from the low byte", compact({0x0001, 0x02FF}), global_ids().get(), std::vector<ExGuid>{ex(1), ex(3, 255)}},
      {"five bytes", {0x01, 0, 0, 0, 0x01}, global_ids().get(), fail("Truncated structure", 4)},
      {"third index missing", compact({0x0001, 0x0101, 0x0801}), global_ids().get(), fail(kMissingId, 8)},
      {"sparse table", compact({0x0501, 0x0001}), &sparse, std::vector<ExGuid>{ex(6), ex(1)}},
      {"sparse table gap", compact({0x0501, 0x0201}), &sparse, fail(kMissingId, 4)},
      {"empty table, short run", {1, 2, 3}, &empty, fail("Truncated structure", 0)},
      {"empty table", compact({0x0001}), &empty, fail(kMissingId, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(compact_ids_to_ex_guids(c.bytes, *c.table), c.expected);
  }

  // Runs of 64 and more over a dense table take the array path: same values, same failure offsets.
  std::vector<std::uint32_t> ids;
  std::vector<ExGuid> expected;
  for (std::uint32_t i = 0; i < 70; ++i) {
    ids.push_back(((i % 8) << 8) | (i % 5));
    expected.push_back(ex(static_cast<std::uint8_t>(1 + i % 8), i % 5));
  }
  Bytes run;
  for (std::uint32_t id : ids) {
    Bytes b = ByteWriter().u32(id).data;
    run.insert(run.end(), b.begin(), b.end());
  }
  EXPECT_EQ(compact_ids_to_ex_guids(run, *global_ids()).value(), expected);
  Bytes broken = run;
  broken[4 * 66 + 1] = 0x08;  // index 8, one past the table
  EXPECT_EQ(compact_ids_to_ex_guids(broken, *global_ids()), fail(kMissingId, 264));
  broken = run;
  broken.push_back(0);
  EXPECT_EQ(compact_ids_to_ex_guids(broken, *global_ids()), fail("Truncated structure", 280));
  EXPECT_EQ(compact_ids_to_ex_guids(run, empty), fail(kMissingId, 0));
}

TEST(DocumentKindReaders, Strings) {
  const auto units = [](std::u16string_view text) {
    Bytes bytes;
    for (const char16_t unit : text) {
      bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
  };
  struct Utf16Case {
    const char* name;
    Bytes bytes;
    Result<std::string> expected;
  };
  const std::vector<Utf16Case> utf16 = {
      {"empty", {}, std::string()},
      {"one terminator only", {0, 0}, std::string()},
      {"A and two terminators", {0x41, 0, 0, 0, 0, 0}, std::string("A\0", 2)},
      {"surrogate pair", {0x3D, 0xD8, 0x00, 0xDE}, std::string("\xF0\x9F\x98\x80")},
      {"odd length", {0x41, 0, 0}, fail(kOddString, 0)},
      {"high surrogate at the end", {0x41, 0, 0x3D, 0xD8}, fail("Invalid UTF-16 document string", 0)},
      {"lone low surrogate", {0x00, 0xDE}, fail("Invalid UTF-16 document string", 0)},
      // Runs of eight units are taken whole when ASCII: these place other units across and after them.
      {"pair across the eighth unit", units(u"aaaaaaa\U0001F600bbbbbbbbb"),
       std::string("aaaaaaa\xF0\x9F\x98\x80" "bbbbbbbbb")},
      {"ASCII runs between others", units(u"\u00e9xxxxxxxxx\u30c6yyyyyyyyyyyyyyyy\u03b4z"),
       std::string("\xC3\xA9xxxxxxxxx\xE3\x83\x86yyyyyyyyyyyyyyyy\xCE\xB4z")},
      {"lone high surrogate after eight ASCII units", units(u"aaaaaaaa\xD83D" u"a"),
       fail("Invalid UTF-16 document string", 0)},
      {"lone low surrogate inside a run", units(u"aaaa\xDE00" u"aaaaaaaaaa"), fail("Invalid UTF-16 document string", 0)},
  };
  for (const auto& c : utf16) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf16_to_string(c.bytes), c.expected);
  }
  // A long mixed text and then a short one: nothing of the first shows in the second.
  std::u16string long_units;
  std::string long_text;
  for (int i = 0; i < 100; ++i) {
    long_units += u"ab\u00e9\U0001F600";
    long_text += "ab\xC3\xA9\xF0\x9F\x98\x80";
  }
  EXPECT_EQ(utf16_to_string(units(long_units)), long_text);
  EXPECT_EQ(utf16_to_string(units(u"\u00e9")), std::string("\xC3\xA9"));

  const std::vector<Utf16Case> list_formats = {
      {"one asterisk", {0x01, 0x00, 0x2A, 0x00}, std::string("*")},
      {"count past the units", {0x02, 0x00, 0x2A, 0x00}, fail("List format has an invalid length", 0)},
      {"empty format", {0x00, 0x00}, std::string()},
      {"one byte", {0x00}, fail("List format has an invalid length", 0)},
      {"a zero unit is kept", {0x01, 0x00, 0x00, 0x00}, std::string("\0", 1)},
      {"unpaired surrogate", {0x01, 0x00, 0x00, 0xD8}, fail("Invalid UTF-16 list format", 0)},
  };
  for (const auto& c : list_formats) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(list_format_to_string(c.bytes), c.expected);
  }

  const Bytes latin1{0x41, 0xE9, 0x00, 0xFF};
  EXPECT_EQ(latin1_to_string(latin1), std::string("A\xC3\xA9\0\xC3\xBF", 6));
  EXPECT_EQ(string_to_latin1(std::string("A\xC3\xA9\0\xC3\xBF", 6)), latin1);
  EXPECT_EQ(string_to_latin1("\xC4\x80"), std::nullopt);          // U+0100
  EXPECT_EQ(string_to_latin1("\xF0\x9F\x98\x80"), std::nullopt);  // U+1F600
  EXPECT_EQ(string_to_latin1("\xC3"), std::nullopt);              // cut short
  EXPECT_EQ(string_to_latin1("\xC1\x81"), std::nullopt);          // overlong A

  EXPECT_EQ(utf16_length(""), 0u);
  EXPECT_EQ(utf16_length("a\xF0\x9F\x98\x80"), 3u);
  EXPECT_EQ(utf16_length("\xC3\xA9\xE2\x82\xAC"), 2u);  // é €
}

// Text-run offsets count the units the encoder writes: one U+FFFD for each maximal ill-formed part.
TEST(DocumentKindReaders, Utf16LengthCountsWhatTheEncoderWrites) {
  struct Case {
    const char* name;
    std::string text;
    std::uint64_t units;
  };
  const std::vector<Case> cases{
      {"two stray lead bytes", "a\xFF\xFE b", 5},
      {"a sequence cut short", "\xE2\x82" "x", 2},
      {"a lone continuation byte", "\x80", 1},
      {"an overlong form", "\xC0\xAF", 2},
      {"a surrogate", "\xED\xA0\x80", 3},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 4},
      {"a four-byte lead cut short", "\xF0\x9F\x98", 1},
      {"ASCII runs around a bad byte", "abcdefgh\xFFijklmnop", 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf16_length(c.text), c.units);
    EXPECT_EQ(utf16le_bytes(c.text).size(), 2 * (c.units + 1));
  }
}

TEST(DocumentKindReaders, ArraysBitsAndRuns) {
  auto floats = [](std::initializer_list<float> values, Bytes head) {
    for (float v : values) {
      Bytes f = f32(v);
      head.insert(head.end(), f.begin(), f.end());
    }
    return head;
  };
  struct Case {
    const char* name;
    std::optional<Bytes> bytes;
    std::size_t header;
    Result<std::vector<float>> expected;
  };
  const std::vector<Case> arrays = {
      {"absent", std::nullopt, 1, std::vector<float>{}},
      {"count 0", Bytes{0}, 1, std::vector<float>{}},
      {"no count byte", Bytes{}, 1, fail("Document measurement array has an invalid length", 0)},
      {"two floats", floats({1.5f, 0.0f}, {2}), 1, std::vector<float>{54.0f, 0.0f}},
      {"4-byte header", floats({1.0f}, {1, 0xFF, 0xFF, 0xFF}), 4, std::vector<float>{36.0f}},
      {"header too short", floats({1.0f, 2.0f}, {2, 0, 0, 0}), 1,
       fail("Document measurement array has an invalid length", 0)},
      {"non-finite", floats({1.0f, 3.4e38f}, {2}), 1, fail(kNonFinite, 0)},
  };
  for (const Case& c : arrays) {
    SCOPED_TRACE(c.name);
    std::optional<ByteView> view;
    if (c.bytes) view = ByteView(*c.bytes);
    EXPECT_EQ(measurement_array(view, c.header), c.expected);
  }

  EXPECT_EQ(unpack_bits(Bytes{3, 0x05}, 3), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(unpack_bits(Bytes{9, 0xFF, 0x01}, 9), std::vector<bool>(9, true));
  EXPECT_EQ(unpack_bits(Bytes{9, 0xFF, 0x02}, 9).back(), false);

  std::vector<std::uint32_t> values{7};
  append_u32_values(values, compact({3, 0x01000000}));
  EXPECT_EQ(values, (std::vector<std::uint32_t>{7, 3, 0x01000000}));

  EXPECT_FALSE(indices_out_of_order(std::vector<std::uint32_t>{}));
  EXPECT_FALSE(indices_out_of_order(std::vector<std::uint32_t>{0, 3, 3, 10}));
  EXPECT_TRUE(indices_out_of_order(std::vector<std::uint32_t>{0, 5, 3, 10}));

  const std::vector<std::uint32_t> boundaries{0, 3, 5, 10};
  const std::vector<ExGuid> formats{ex(1), ex(2), ex(3)};
  EXPECT_EQ(build_text_runs(boundaries, formats, 4),
            (std::vector<TextRun>{{0, 3, ex(1), 4}, {3, 5, ex(2), 5}, {5, 10, ex(3), 6}}));
  EXPECT_EQ(build_text_runs(std::vector<std::uint32_t>{0, 0}, {}, std::nullopt),
            (std::vector<TextRun>{{0, 0, std::nullopt, std::nullopt}}));
}

TEST(DocumentKindReaders, PayloadSources) {
  static const Bytes a{1, 2}, b{3}, c{4, 5, 6};
  auto function = std::make_shared<const PayloadSource::Function>([&](const Guid& g) -> Result<ByteView> {
    if (g == test_guid(9)) return ByteView(c);
    return fail("Function has no such payload", 0);
  });
  auto map = std::make_shared<const std::map<Guid, ByteView>>(std::map<Guid, ByteView>{{test_guid(1), a}});

  testing::StoreSpec spec;
  spec.files.push_back({test_guid(0x31), {7, 7, 7}});
  spec.spaces.push_back({ex(0x20), {{.rid = ex(0x21), .objects = {{.id = ex(0x22)}}}}});
  const Bytes image = testing::build_store(spec);
  auto store = parse_store(image);
  ASSERT_TRUE(store) << store.error();

  struct Case {
    const char* name;
    PayloadSource source;
    Guid guid;
    Result<Bytes> expected;
  };
  const std::vector<Case> cases = {
      {"refusing", PayloadSource::refusing("Version metadata holds no payload"), test_guid(1),
       fail("Version metadata holds no payload", 0)},
      {"store", PayloadSource::store(*store), test_guid(0x31), Bytes{7, 7, 7}},
      {"store without the file", PayloadSource::store(*store), test_guid(0x32),
       fail("File-data object is not declared", 0)},
      {"decrypted map", PayloadSource::decrypted_map(map), test_guid(1), a},
      {"decrypted map without the file", PayloadSource::decrypted_map(map), test_guid(2),
       fail("Protected file payload was not decoded", 0)},
      {"shared function", PayloadSource::shared_function(function), test_guid(9), c},
      {"first override wins", PayloadSource::overrides_then({{test_guid(2), b}, {test_guid(1), a}, {test_guid(1), b}},
                                                            function),
       test_guid(1), a},
      {"overrides fall back", PayloadSource::overrides_then({{test_guid(1), a}}, function), test_guid(9), c},
      {"fallback failure", PayloadSource::overrides_then({{test_guid(1), a}}, function), test_guid(8),
       fail("Function has no such payload", 0)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto payload = k.source.payload(k.guid);
    if (k.expected) {
      ASSERT_TRUE(payload) << payload.error();
      EXPECT_EQ(Bytes(payload->begin(), payload->end()), *k.expected);
    } else {
      ASSERT_FALSE(payload);
      EXPECT_EQ(payload.error(), k.expected.error());
    }
  }
}

// --- The decoding frame ---

TEST(DocumentKindFrame, EmptyRootSet) {
  auto decoded = decode(kPageSeriesJcid, {});
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_TRUE(std::holds_alternative<kind::PageSeries>(decoded->kind));
  EXPECT_EQ(decoded->jcid, kPageSeriesJcid);
  EXPECT_TRUE(decoded->children.empty() && decoded->contents.empty() && decoded->structure.empty());
  EXPECT_TRUE(decoded->child_spaces.empty() && decoded->media.empty() && decoded->tags.empty());
  EXPECT_EQ(decoded->layout, Layout{});
  EXPECT_EQ(decoded->format, Format{});
  EXPECT_EQ(decoded->level, std::nullopt);
  EXPECT_EQ(decoded->extra, (std::vector<std::vector<ExtraProperty>>{{}}));
}

TEST(DocumentKindFrame, CommonFieldsOfAnyObject) {
  const PropertySetSpec spec{{
      P::objects(0x24001C20, {ex(1), ex(2, 3)}),
      P::objects(0x24001C1F, {ex(3)}),
      P::objects(0x24001D5F, {ex(4)}),
      P::object_spaces(0x2C001D63, {ex(5), ex(6)}),
      P::u8(kLevel, 31),
      measure(0x14001C14, 1.5f),
      measure(0x14001C15, -1.0f),
      measure(0x14001C1B, 0.0f),
      P::boolean(0x08001CBD, true),
      measure(0x14001C1C, 0.5f),
      measure(0x14001CDB, 2.0f),
      P::boolean(0x08001C04, true),
      P::boolean(0x08001C05, false),
      P::boolean(0x08001C06, true),
      P::boolean(0x08001C07, true),
      P::boolean(0x08001C08, true),
      P::boolean(0x08001C09, true),
      P::boolean(0x08001E16, true),
      P::boolean(0x08001E14, true),
      P::boolean(0x08001E19, true),
      P::boolean(0x08003401, true),
      P::boolean(0x08001E22, false),
      P::blob(0x1C001C0A, text_nul("Calibri")),
      P::u16(0x10001C0B, 22),
      P::u32(0x14001C0C, 0x00112233),
      P::u32(0x14001C0D, 0x00445566),
      P::u32(0x14001C3B, 1033),
      P::u8(0x0C003477, 200),
      P::boolean(0x08003476, true),
      measure(0x1400342E, 0.25f),
      measure(0x1400342F, 0.5f),
      measure(0x14003430, 1.0f),
      measure(0x14001CCB, 2.0f),
      P::blob(0x1C001C98, [] {
        Bytes b = guid_bytes(7);
        Bytes c = guid_bytes(8);
        b.insert(b.end(), c.begin(), c.end());
        return b;
      }()),
      P::u32(0x14001D09, 100),
      P::u32(0x14001D7A, 200),
      P::object(0x20001D78, ex(7)),
      P::object(0x20001D79, ex(8)),
      P::u32(0x14001C99, 300),
  }};
  auto decoded = decode(kUnknownJcid, spec);
  ASSERT_TRUE(decoded) << decoded.error();
  const DocumentObject& o = *decoded;
  EXPECT_TRUE(std::holds_alternative<kind::Unknown>(o.kind));
  EXPECT_EQ(o.children, (std::vector<ExGuid>{ex(1), ex(2, 3)}));
  EXPECT_EQ(o.contents, std::vector<ExGuid>{ex(3)});
  EXPECT_EQ(o.structure, std::vector<ExGuid>{ex(4)});
  EXPECT_EQ(o.child_spaces, (std::vector<ExGuid>{ex(5), ex(6)}));
  EXPECT_EQ(o.level, 31);
  EXPECT_EQ(o.layout, (Layout{54.0f, -36.0f, 0.0f, true, 18.0f, 72.0f}));
  Format format;
  format.bold = true;
  format.italic = false;
  format.underline = format.strike = format.superscript = format.subscript = true;
  format.hidden = format.hyperlink = format.hyperlink_label = format.math = true;
  format.embedded_object = false;
  format.font = "Calibri";
  format.font_size = 11.0f;
  format.color = 0x00112233;
  format.highlight = 0x00445566;
  format.language = 1033;
  format.alignment = 200;
  format.rtl = true;
  format.space_before = 9.0f;
  format.space_after = 18.0f;
  format.line_spacing = 36.0f;
  format.list_spacing = 72.0f;
  EXPECT_EQ(o.format, format);
  EXPECT_EQ(o.media, (std::vector<Guid>{test_guid(7), test_guid(8)}));
  EXPECT_EQ(o.created, 100u);
  EXPECT_EQ(o.modified, 200u);
  EXPECT_EQ(o.author_original, ex(7));
  EXPECT_EQ(o.author_most_recent, ex(8));
  EXPECT_EQ(o.media_time, 300u);
  EXPECT_EQ(o.extra, (std::vector<std::vector<ExtraProperty>>{{}}));
}

TEST(DocumentKindFrame, FailuresInReadingOrder) {
  const std::vector<FailureCase> cases = {
      {"child reference missing from the table", kUnknownJcid, {{P::objects(0x24001C20, {ex(1), kMissing})}},
       kMissingId, 4},
      {"child space missing", kUnknownJcid, {{P::object_spaces(0x2C001D63, {kMissing})}}, kMissingId, 0},
      {"level 0", kUnknownJcid, {{P::u8(kLevel, 0)}}, "Child indentation level is out of range"},
      {"level 32 on a page", kPageJcid, {{P::u8(kLevel, 32)}}, "Child indentation level is out of range"},
      {"layout x infinite", kUnknownJcid, {{measure(0x14001C14, std::numeric_limits<float>::infinity())}},
       kNonFinite},
      {"layout reserved width overflowing", kUnknownJcid, {{measure(0x14001CDB, 3.4e38f)}}, kNonFinite},
      {"font of odd length", kUnknownJcid, {{P::blob(0x1C001C0A, {0x41, 0, 0x42})}}, kOddString},
      {"line spacing not a number", kUnknownJcid, {{measure(0x14003430, std::nanf(""))}}, kNonFinite},
      {"media of 20 bytes", kUnknownJcid, {{P::blob(0x1C001C98, repeat(20))}},
       "Media identifiers have an invalid length"},
      {"most recent author missing", kUnknownJcid, {{P::object(0x20001D79, kMissing)}}, kMissingId},
      {"repeated root property", kUnknownJcid, {{P::u32(0x14001D09, 1), P::u32(0x14001D09, 2)}},
       "Repeated document property"},
      {"unknown reference missing from the table", kUnknownJcid,
       {{P::objects(0x24000123, {ex(1), ex(2), kMissing})}}, kMissingId, 8},
      {"unknown context in a nested set missing", kUnknownJcid,
       {{P::set(0x44000123, {{P::context(0x30000124, kMissing)}})}}, kMissingId},
      // Two broken properties: the one read first decides.
      {"children before level", kUnknownJcid, {{P::u8(kLevel, 0), P::objects(0x24001C20, {kMissing})}}, kMissingId},
      {"level before layout", kUnknownJcid,
       {{measure(0x14001C14, std::numeric_limits<float>::infinity()), P::u8(kLevel, 40)}},
       "Child indentation level is out of range"},
      {"layout before format", kUnknownJcid, {{P::blob(0x1C001C0A, {1}), measure(0x14001C1C, 1e38f)}}, kNonFinite},
      {"format before note tags", kUnknownJcid,
       {{P::array(kNoteTags, std::vector<PropertySetSpec>(10, tag_set())), P::blob(0x1C001C0A, {1})}}, kOddString},
      {"note tags before the variant", kPageJcid,
       {{P::blob(0x1C001D3C, {1}), P::array(kNoteTags, {PropertySetSpec{}})}}, "Note tag has no status"},
      {"variant before closing reads", kPageJcid, {{P::blob(0x1C001C98, {1}), P::blob(0x1C001D3C, {1})}},
       kOddString},
      {"closing reads before leftovers", kUnknownJcid,
       {{P::object(0x20000123, kMissing), P::blob(0x1C001C98, {1})}}, "Media identifiers have an invalid length"},
  };
  expect_failures(cases);
}

TEST(DocumentKindFrame, LeftoversKeepTheirSetAndResolveReferences) {
  const PropertySetSpec spec{{
      P::boolean(0x08000101, true),
      P::blob(0x1C000102, {9, 8, 7}),
      P::objects(0x24000103, {ex(2), ex(1, 7)}),
      P::object_space(0x28000104, ex(3)),
      P::contexts(0x34000105, {ex(4)}),
      P::array(0x40000106, {{{P::u32(0x14000107, 5)}}, {{P::object(0x20000108, ex(5))}}}),
      P::u32(0x14001D09, 1),  // created: read, so not left over
  }};
  const PlainObject object(kUnknownJcid, spec);
  auto decoded = object.decode();
  ASSERT_TRUE(decoded) << decoded.error();
  ASSERT_EQ(decoded->extra.size(), 3u);
  const auto& root = decoded->extra[0];
  ASSERT_EQ(root.size(), 6u);
  EXPECT_EQ(root[0], (ExtraProperty{0x88000101, extra_value::Empty{}}));
  const auto* bytes = std::get_if<extra_value::Bytes>(&root[1].value);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(Bytes(bytes->bytes.begin(), bytes->bytes.end()), (Bytes{9, 8, 7}));
  // A view into the stored object, not a copy.
  EXPECT_GE(bytes->bytes.data(), object.bytes.data());
  EXPECT_LE(bytes->bytes.data() + 3, object.bytes.data() + object.bytes.size());
  EXPECT_EQ(root[2], (ExtraProperty{0x24000103, extra_value::ObjectIds{{ex(2), ex(1, 7)}}}));
  EXPECT_EQ(root[3], (ExtraProperty{0x28000104, extra_value::ObjectSpaceIds{{ex(3)}}}));
  EXPECT_EQ(root[4], (ExtraProperty{0x34000105, extra_value::ContextIds{{ex(4)}}}));
  EXPECT_EQ(root[5], (ExtraProperty{0x40000106, extra_value::Sets{1, 3}}));
  ASSERT_EQ(decoded->extra[1].size(), 1u);
  EXPECT_EQ(decoded->extra[1][0].id, 0x14000107u);
  const auto last = decoded->extra[2];
  EXPECT_EQ(std::vector<ExtraProperty>(last.begin(), last.end()),
            (std::vector<ExtraProperty>{{0x20000108, extra_value::ObjectIds{{ex(5)}}}}));
}

TEST(DocumentKindFrame, EncryptedObjectsAreNotParsed) {
  // Not a property set at all: parsing it would fail.
  static const Bytes ciphertext{0xFF, 0xFF, 0xFF, 0xFF, 0x01};
  static const Bytes none;
  for (const Bytes* bytes : {&ciphertext, &none}) {
    auto decoded = decode_kind(StoredObject{object_data::Encrypted{*bytes}, global_ids(), kPageJcid, 1}, true,
                               no_payloads());
    ASSERT_TRUE(decoded) << decoded.error();
    const auto* encrypted = std::get_if<kind::Encrypted>(&decoded->kind);
    ASSERT_NE(encrypted, nullptr) << kind_name(decoded->kind);
    EXPECT_EQ(encrypted->ciphertext.data(), bytes->data());
    EXPECT_EQ(encrypted->ciphertext.size(), bytes->size());
    EXPECT_EQ(decoded->jcid, kPageJcid);
    EXPECT_TRUE(decoded->extra.empty());
    EXPECT_EQ(decoded->format, Format{});
    EXPECT_EQ(decoded->layout, Layout{});
    EXPECT_EQ(decoded->created, std::nullopt);
  }
}

TEST(DocumentKindFrame, FileDataObjectsGoStraightToTheirFile) {
  static const Bytes external = text("<file>0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.onebin");
  static const Bytes internal = text("<ifndf>{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
  static const Bytes extension = text_nul(".png");
  auto decoded = decode_kind(StoredObject{object_data::FileData{external, extension}, global_ids(), 0x00080001, 1},
                             false, no_payloads());
  ASSERT_TRUE(decoded) << decoded.error();
  const auto* file = std::get_if<kind::File>(&decoded->kind);
  ASSERT_NE(file, nullptr) << kind_name(decoded->kind);
  EXPECT_EQ(file->extension, ".png");
  EXPECT_EQ(decoded->jcid, 0x00080001u);
  EXPECT_TRUE(decoded->extra.empty());

  auto refused = decode_kind(StoredObject{object_data::FileData{internal, extension}, global_ids(), 0x00080001, 1},
                             false, no_payloads());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), (Error{0, "Page metadata holds no payload"}));
}

TEST(DocumentKindFrame, JcidsAreComparedWhole) {
  const PropertySetSpec page{{P::blob(0x1C001D3C, text("Title"))}};
  // The page node's low bits without its graph-node flag, and with a further flag.
  for (std::uint32_t jcid : {0x0002000Bu, 0x0016000Bu, 0x00000000u}) {
    SCOPED_TRACE(jcid);
    auto decoded = decode(jcid, page);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_TRUE(std::holds_alternative<kind::Unknown>(decoded->kind)) << kind_name(decoded->kind);
    ASSERT_EQ(decoded->extra[0].size(), 1u);
    EXPECT_EQ(decoded->extra[0][0].id, 0x1C001D3Cu);
  }
}

TEST(DocumentKindFrame, KindNames) {
  EXPECT_EQ(kKindNames.front(), "Section");
  EXPECT_EQ(kind_name(Kind{kind::VersionHistoryMetadata{}}), "VersionHistoryMetadata");
  EXPECT_EQ(kind_name(Kind{kind::File{}}), "File");
  EXPECT_EQ(kind_name(Kind{kind::Toc{}}), "Toc");
  EXPECT_EQ(kind_name(Kind{kind::Unknown{}}), "Unknown");
  EXPECT_EQ(kKindNames[std::variant_size_v<Kind> - 2], "Encrypted");
}

// --- Sections, page series, manifests and metadata ---

TEST(DocumentKindSection, Variants) {
  auto page = [] {
    kind::Page p;
    p.alternate_title = "Plan";
    p.level = 2;
    p.width = 612.0f;
    p.height = 792.0f;
    p.margin_origin_x = 36.0f;
    p.margin_origin_y = -18.0f;
    p.rtl = false;
    p.recordings = {test_guid(9), test_guid(10)};
    return p;
  };
  Bytes recordings = guid_bytes(9);
  Bytes tenth = guid_bytes(10);
  recordings.insert(recordings.end(), tenth.begin(), tenth.end());
  const std::vector<KindCase> cases = {
      {"section without a template", kSectionJcid, {}, kind::Section{}},
      {"section with a template", kSectionJcid, {{P::object_spaces(0x2C001D62, {ex(3)})}}, kind::Section{ex(3)}},
      {"page series", kPageSeriesJcid, {}, kind::PageSeries{}},
      {"manifest without history", kManifestJcid, {}, kind::Manifest{}},
      {"manifest with history", kManifestJcid, {{P::contexts(0x3400347B, {ex(4, 9)})}}, kind::Manifest{ex(4, 9)}},
      {"version history", kVersionHistoryJcid, {}, kind::VersionHistory{}},
      {"version proxy", kVersionProxyJcid, {{P::contexts(0x3400347B, {ex(2)}), P::u64(0x18001D77, 0x01D0000012345678)}},
       kind::VersionProxy{ex(2), 0x01D0000012345678}},
      {"version proxy without a time stamp", kVersionProxyJcid, {{P::contexts(0x3400347B, {ex(2)})}},
       kind::VersionProxy{ex(2), std::nullopt}},
      {"version history metadata", 0x00020046, {}, kind::VersionHistoryMetadata{}},
      {"template metadata", 0x0002003E, {{P::blob(0x1C001CA5, text_nul("Simple"))}}, kind::TemplateMetadata{"Simple"}},
      {"page", kPageJcid,
       {{P::blob(0x1C001D3C, text_nul("Plan")), P::u32(0x14001DFF, 2), measure(0x14001C01, 17.0f),
         measure(0x14001C02, 22.0f), measure(0x14001D0F, 1.0f), measure(0x14001D10, -0.5f),
         P::boolean(0x08001C92, false), P::blob(0x1C001CA3, recordings)}},
       page()},
      {"page title only a terminator", kPageJcid, {{P::blob(0x1C001D3C, {0, 0})}},
       kind::Page{"", {}, {}, {}, {}, {}, {}, {}}},
      {"metadata level 0", 0x00020030, {{P::blob(0x1C001CF3, text("Plan")), P::u32(0x14001DFF, 0)}},
       kind::Metadata{"Plan", 0}},
      {"metadata level 40", 0x00020030, {{P::u32(0x14001DFF, 40)}}, kind::Metadata{std::nullopt, 40}},
      {"conflict metadata", 0x00020038,
       {{P::blob(0x1C001CF3, text("Plan")), P::u32(0x14001DFF, 1), P::blob(0x1C001D9E, text_nul("Ann"))}},
       kind::ConflictMetadata{"Plan", 1, "Ann"}},
      {"revision metadata", 0x00020044, {{P::u64(0x18001D77, 77)}}, kind::RevisionMetadata{77}},
      {"section metadata", 0x00020031, {{P::blob(0x1C00349B, text("Work")), P::u32(0x14001CBE, 0xFF00FF)}},
       kind::SectionMetadata{"Work", 0xFF00FF}},
  };
  expect_kinds(cases);
}

TEST(DocumentKindSection, Failures) {
  const std::vector<FailureCase> cases = {
      {"two default templates", kSectionJcid, {{P::object_spaces(0x2C001D62, {ex(1), ex(2)})}},
       "Section has multiple default page templates"},
      {"template missing from the table", kSectionJcid, {{P::object_spaces(0x2C001D62, {ex(1), kMissing})}},
       kMissingId, 4},
      {"two history contexts", kManifestJcid, {{P::contexts(0x3400347B, {ex(1), ex(2)})}},
       "Page manifest has multiple history contexts"},
      {"version proxy without context", kVersionProxyJcid, {}, "Version proxy requires one context"},
      {"version proxy with two contexts", kVersionProxyJcid, {{P::contexts(0x3400347B, {ex(1), ex(2)})}},
       "Version proxy requires one context"},
      {"page title of odd length", kPageJcid, {{P::blob(0x1C001D3C, {0x41, 0, 0x42})}}, kOddString},
      {"page width overflowing", kPageJcid, {{measure(0x14001C01, 1e37f)}}, kNonFinite},
      {"page recordings of 20 bytes", kPageJcid, {{P::blob(0x1C001CA3, repeat(20))}},
       "Media identifiers have an invalid length"},
      {"page title before width", kPageJcid, {{measure(0x14001C01, 1e37f), P::blob(0x1C001D3C, {1})}}, kOddString},
      {"metadata title of odd length", 0x00020030, {{P::blob(0x1C001CF3, {1})}}, kOddString},
      {"conflict author of odd length", 0x00020038, {{P::blob(0x1C001D9E, {1})}}, kOddString},
      {"section name of odd length", 0x00020031, {{P::blob(0x1C00349B, {1})}}, kOddString},
      {"template name of odd length", 0x0002003E, {{P::blob(0x1C001CA5, {1})}}, kOddString},
  };
  expect_failures(cases);
}

TEST(DocumentKindSection, FieldlessKindsLeaveTheirPropertiesOver) {
  // A page title on a version history is nobody's to read.
  for (std::uint32_t jcid : {kPageSeriesJcid, kVersionHistoryJcid, 0x00020046u}) {
    SCOPED_TRACE(jcid);
    auto decoded = decode(jcid, {{P::blob(0x1C001D3C, {1}), P::objects(0x24001C20, {ex(1)})}});
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->children, std::vector<ExGuid>{ex(1)});
    ASSERT_EQ(decoded->extra[0].size(), 1u);
    EXPECT_EQ(decoded->extra[0][0].id, 0x1C001D3Cu);
  }
}

// --- Page structure and note tags ---

TEST(DocumentKindStructure, Variants) {
  Bytes indents{2, 0, 0, 0};
  for (float v : {0.5f, 1.0f}) {
    Bytes f = f32(v);
    indents.insert(indents.end(), f.begin(), f.end());
  }
  const std::vector<KindCase> cases = {
      {"title", 0x0006002C, {}, kind::Title{}},
      {"outline group", 0x00060019, {}, kind::OutlineGroup{}},
      {"outline without indents", kOutlineJcid, {}, kind::Outline{}},
      {"outline with indents", kOutlineJcid, {{P::blob(0x1C001C12, indents)}}, kind::Outline{{18.0f, 36.0f}}},
      {"paragraph", kParagraphJcid,
       {{P::objects(0x24001C26, {ex(2), ex(1)}), P::object(0x2000342C, ex(3)), P::u8(0x0C001C11, 0xEE)}},
       kind::Paragraph{{ex(2), ex(1)}, ex(3), 0xEE}},
      {"empty paragraph", kParagraphJcid, {}, kind::Paragraph{}},
  };
  expect_kinds(cases);
}

TEST(DocumentKindStructure, LevelsAtTheEdges) {
  for (std::uint8_t level : {1, 31}) {
    auto decoded = decode(kParagraphJcid, {{P::u8(kLevel, level)}});
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->level, level);
  }
}

TEST(DocumentKindStructure, NoteTags) {
  const PropertySetSpec spec{{
      P::array(kNoteTags,
               {tag_set({P::object(0x20003488, ex(2)), P::u16(0x10003463, 3), P::u16(0x10003464, 4),
                         P::u32(0x14003467, 5), P::u32(0x1400346E, 6), P::u32(0x1400346F, 7), P::u32(0x1400346A, 8),
                         P::u32(0x1400346B, 9), P::blob(0x1C003469, guid_bytes(6))},
                        0x0004),
                tag_set({P::u32(0x14000999, 42)}, 1)}),
      P::set(0x44000998, {{P::u8(0x0C000997, 1)}}),
  }};
  auto decoded = decode(kParagraphJcid, spec);
  ASSERT_TRUE(decoded) << decoded.error();
  ASSERT_EQ(decoded->tags.size(), 2u);
  EXPECT_EQ(decoded->tags[0], (Tag{ex(2), 3, 4, 5, 0x0004, 6, 7, 8, 9, test_guid(6), 1}));
  Tag status_only;
  status_only.status = 1;
  status_only.extra_set = 2;
  EXPECT_EQ(decoded->tags[1], status_only);
  // What a tag's readers leave is in its own set's list; the array itself is taken.
  ASSERT_EQ(decoded->extra.size(), 4u);
  ASSERT_EQ(decoded->extra[0].size(), 1u);
  EXPECT_EQ(decoded->extra[0][0], (ExtraProperty{0x44000998, extra_value::Sets{3, 4}}));
  EXPECT_TRUE(decoded->extra[1].empty());
  ASSERT_EQ(decoded->extra[2].size(), 1u);
  EXPECT_EQ(decoded->extra[2][0].id, 0x14000999u);
  EXPECT_EQ(decoded->extra[3].size(), 1u);

  auto nine = decode(kParagraphJcid, {{P::array(kNoteTags, std::vector<PropertySetSpec>(9, tag_set()))}});
  ASSERT_TRUE(nine) << nine.error();
  EXPECT_EQ(nine->tags.size(), 9u);
  EXPECT_EQ(nine->tags.back().extra_set, 9u);

  auto none = decode(kParagraphJcid, {{P::array(kNoteTags, {})}});
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->tags.empty());
  EXPECT_EQ(none->extra, (std::vector<std::vector<ExtraProperty>>{{}}));
}

TEST(DocumentKindStructure, Failures) {
  // Ten tags, the first of which would fail: the count is checked before any tag is read.
  std::vector<PropertySetSpec> ten(10, tag_set());
  ten[0] = PropertySetSpec{};
  Bytes short_indents{3, 0, 0, 0};
  for (float v : {0.5f, 1.0f}) {
    Bytes f = f32(v);
    short_indents.insert(short_indents.end(), f.begin(), f.end());
  }
  const std::vector<FailureCase> cases = {
      {"ten note tags", kParagraphJcid, {{P::array(kNoteTags, ten)}}, "An element has more than nine note tags"},
      {"tag without status", kParagraphJcid,
       {{P::array(kNoteTags,
                  {{{P::object(0x20003488, ex(2)), P::u16(0x10003463, 3), P::u16(0x10003464, 4),
                     P::u32(0x14003467, 5), P::u32(0x1400346E, 6), P::u32(0x1400346F, 7), P::u32(0x1400346A, 8),
                     P::u32(0x1400346B, 9), P::blob(0x1C003469, guid_bytes(6))}}})}},
       "Note tag has no status"},
      {"second tag without status", kParagraphJcid, {{P::array(kNoteTags, {tag_set(), PropertySetSpec{}})}},
       "Note tag has no status"},
      {"tag definition missing from the table", kParagraphJcid,
       {{P::array(kNoteTags, {tag_set({P::object(0x20003488, kMissing)})})}}, kMissingId},
      {"tag task id of 20 bytes", kParagraphJcid,
       {{P::array(kNoteTags, {tag_set({P::blob(0x1C003469, repeat(20))})})}}, kInvalidLength},
      {"definition read before status", kParagraphJcid,
       {{P::array(kNoteTags, {{{P::object(0x20003488, kMissing)}}})}}, kMissingId},
      {"status read before task id", kParagraphJcid,
       {{P::array(kNoteTags, {{{P::blob(0x1C003469, repeat(20))}}})}}, "Note tag has no status"},
      {"indents short of their count", kOutlineJcid, {{P::blob(0x1C001C12, short_indents)}},
       "Document measurement array has an invalid length"},
      {"indents with a 1-byte header", kOutlineJcid, {{P::blob(0x1C001C12, {1, 0, 0, 0x80, 0x3F})}},
       "Document measurement array has an invalid length"},
      {"list reference missing from the table", kParagraphJcid, {{P::objects(0x24001C26, {ex(1), kMissing})}},
       kMissingId, 4},
      {"lists before style", kParagraphJcid,
       {{P::object(0x2000342C, kMissing), P::objects(0x24001C26, {ex(1), kMissing})}}, kMissingId, 4},
  };
  expect_failures(cases);
}

// --- Authors, tag definitions, tables of contents, unknown objects ---

TEST(DocumentKindOther, Variants) {
  const PropertySetSpec toc{{
      P::objects(0x24001CF6, {ex(3), ex(4)}),
      P::blob(0x1C001D6B, text_nul("Work.one")),
      P::blob(0x1C001D94, guid_bytes(0x33)),
      P::u32(0x14001CB9, 2),
      P::u32(0x14001CBE, 0x00ABCDEF),
  }};
  const std::vector<KindCase> cases = {
      {"author", kAuthorJcid, {{P::blob(0x1C001D75, text_nul("Ann Lee"))}}, kind::Author{"Ann Lee"}},
      {"author without name", kAuthorJcid, {}, kind::Author{}},
      {"tag definition", kTagDefinitionJcid,
       {{P::blob(0x1C003468, text("To Do")), P::u16(0x10003463, 1), P::u16(0x10003464, 2), P::u32(0x14003466, 3),
         P::u32(0x14003465, 4)}},
       kind::TagDefinition{"To Do", 1, 2, 3, 4}},
      {"tag definition with an empty label", kTagDefinitionJcid, {{P::blob(0x1C003468, {})}},
       kind::TagDefinition{"", {}, {}, {}, {}}},
      {"toc entry", kTocJcid, toc, kind::Toc{{ex(3), ex(4)}, "Work.one", test_guid(0x33), 2, 0x00ABCDEF}, true},
      {"toc entry without entries", kTocJcid, {}, kind::Toc{}, true},
  };
  expect_kinds(cases);

  // The same entry decoded as part of a section: nothing reads its properties.
  auto unknown = decode(kTocJcid, toc, false);
  ASSERT_TRUE(unknown) << unknown.error();
  EXPECT_TRUE(std::holds_alternative<kind::Unknown>(unknown->kind));
  ASSERT_EQ(unknown->extra[0].size(), 5u);
  EXPECT_EQ(unknown->extra[0][0], (ExtraProperty{0x24001CF6, extra_value::ObjectIds{{ex(3), ex(4)}}}));
}

TEST(DocumentKindOther, Failures) {
  const std::vector<FailureCase> cases = {
      {"author name of odd length", kAuthorJcid, {{P::blob(0x1C001D75, {0x41})}}, kOddString},
      {"tag definition label of odd length", kTagDefinitionJcid, {{P::blob(0x1C003468, {0x41})}}, kOddString},
      {"toc identity of 12 bytes", kTocJcid, {{P::blob(0x1C001D94, repeat(12))}}, kInvalidLength, 0, true},
      {"toc entry missing from the table", kTocJcid, {{P::objects(0x24001CF6, {ex(1), kMissing})}}, kMissingId, 4,
       true},
      {"toc filename before identity", kTocJcid,
       {{P::blob(0x1C001D94, repeat(12)), P::blob(0x1C001D6B, {1})}}, kOddString, 0, true},
      // Unread, the entry's references are still resolved.
      {"unread toc entry missing from the table", kTocJcid, {{P::objects(0x24001CF6, {kMissing})}}, kMissingId},
  };
  expect_failures(cases);
}

}  // namespace document_kind_test
}  // namespace
}  // namespace onestore
