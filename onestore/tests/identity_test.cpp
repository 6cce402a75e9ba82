#include "onestore/identity.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "onestore/header.hpp"
#include "onestore/tests/image_builder.hpp"

namespace onestore {
namespace {

const std::vector<std::uint8_t> kSample = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99,
                                           0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x05, 0x00, 0x00, 0x00};

TEST(IdentityExGuid, StoredFormReadsAndShowsAsText) {
  StoreCursor c(kSample, 40);
  auto id = read_ex_guid(c);
  ASSERT_TRUE(id);
  EXPECT_EQ(ex_guid_text(*id), "{33221100-5544-7766-8899-AABBCCDDEEFF},5");
  EXPECT_EQ(c.offset(), 60u);
  EXPECT_EQ(ex_guid_text(ExGuid{}), "{00000000-0000-0000-0000-000000000000},0");
  EXPECT_EQ(ex_guid_text(ExGuid{id->guid, 4294967295u}), "{33221100-5544-7766-8899-AABBCCDDEEFF},4294967295");
}

TEST(IdentityExGuid, StoredFormFailures) {
  struct Case {
    std::size_t length;
    std::uint64_t offset;
  };
  // 15 bytes left: at the cursor's own offset; 16 to 19: after the GUID.
  for (Case c : {Case{0, 100}, Case{15, 100}, Case{16, 116}, Case{19, 116}}) {
    StoreCursor cursor(ByteView(kSample).first(c.length), 100);
    auto r = read_ex_guid(cursor);
    ASSERT_FALSE(r) << c.length;
    EXPECT_EQ(r.error(), (Error{c.offset, "Truncated structure"})) << c.length;
  }
  std::vector<std::uint8_t> zero(20, 0);
  StoreCursor ok(zero, 0);
  EXPECT_TRUE(read_ex_guid(ok)->is_zero());
  zero[16] = 1;
  StoreCursor bad(zero, 8);
  EXPECT_EQ(read_ex_guid(bad).error(), (Error{8, "Zero GUID has a nonzero extension"}));
}

TEST(IdentityExGuid, TextFormParsing) {
  const std::string one = "{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3},1";
  auto parsed = parse_ex_guid(one);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->guid, guid_constant("{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3}"));
  EXPECT_EQ(parsed->guid.bytes[0], 0xE4);
  EXPECT_EQ(parsed->n, 1u);
  EXPECT_EQ(ex_guid_text(*parsed), one);
  EXPECT_EQ(*parse_ex_guid("{7b5c52e4-d88c-4da7-aeb1-5378d02996d3},1"), *parsed);
  EXPECT_EQ(parse_ex_guid("{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3},4294967295")->n, 4294967295u);
  EXPECT_TRUE(parse_ex_guid("{00000000-0000-0000-0000-000000000000},0")->is_zero());

  for (const char* bad : {
           "{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3},01",
           "{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3},+1",
           "{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3},4294967296",
           "{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3},",
           "7B5C52E4-D88C-4DA7-AEB1-5378D02996D3},1",
           "{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3,1",
           "{7B5C52E4D88C-4DA7-AEB1-5378D02996D3-},1",
           "{7B5C52E4-D88C-4DA7-AEB1-5378D02996DG},1",
           "{00000000-0000-0000-0000-000000000000},5",
           "(7B5C52E4-D88C-4DA7-AEB1-5378D02996D3),1",
           "{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3},1 ",
           "{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3},12345678901",
           "{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3}\xC3\xA9,1",
       }) {
    EXPECT_EQ(parse_ex_guid(bad).error(), (Error{0, "Invalid extended GUID"})) << bad;
  }
}

TEST(IdentityExGuid, OrderIsStoredBytesThenN) {
  ExGuid a, b;
  a.guid.bytes[15] = 1;
  b.guid.bytes[15] = 2;
  b.guid.bytes[0] = 0;
  EXPECT_LT(a, b);
  ExGuid c = a;
  c.guid.bytes[0] = 1;  // first stored byte outranks everything after it
  EXPECT_LT(b, c);
  ExGuid two{a.guid, 2}, ten{a.guid, 10};
  EXPECT_LT(two, ten);
  // Text order would put Data1's high byte first; stored order puts its low byte first.
  ExGuid low = *parse_ex_guid("{000000FF-0000-0000-0000-000000000000},1");
  ExGuid high = *parse_ex_guid("{01000000-0000-0000-0000-000000000000},1");
  EXPECT_LT(high, low);
}

TEST(IdentityRandom, VersionAndVariantBits) {
  std::set<Guid> seen;
  for (int i = 0; i < 64; ++i) {
    auto g = random_guid();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->bytes[7] & 0xF0, 0x40);
    EXPECT_EQ(g->bytes[8] & 0xC0, 0x80);
    seen.insert(*g);
  }
  EXPECT_EQ(seen.size(), 64u);
  EXPECT_EQ(guid_text(*random_guid())[15], '4');
}

TEST(IdentitySource, RunsOf255ThenANewGuid) {
  int draws = 0;
  IdentitySource source([&]() -> Result<Guid> {
    Guid g;
    g.bytes[0] = static_cast<std::uint8_t>(++draws);
    return g;
  });
  ExGuid first = *source.next();
  EXPECT_EQ(first.n, 1u);
  ExGuid last;
  for (int i = 2; i <= 255; ++i) last = *source.next();
  EXPECT_EQ(last.guid, first.guid);
  EXPECT_EQ(last.n, 255u);
  ExGuid fresh = *source.next();
  EXPECT_EQ(fresh.n, 1u);
  EXPECT_NE(fresh.guid, first.guid);
  EXPECT_EQ(draws, 2);
}

TEST(IdentitySource, RandomFailureLeavesTheSourceEmpty) {
  bool failing = true;
  IdentitySource source([&]() -> Result<Guid> {
    if (failing) return fail("System random source failed", 0);
    Guid g;
    g.bytes[3] = 9;
    return g;
  });
  auto r = source.next();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), PageModelError::Identity);
  EXPECT_STREQ(message(r.error()), "System random source failed");
  failing = false;
  EXPECT_EQ(source.next()->n, 1u);
}

TEST(IdentitySource, ProcessSourceHandsOutDistinctIdentities) {
  std::set<ExGuid> seen;
  for (int i = 0; i < 600; ++i) {
    auto id = new_ex_guid();
    ASSERT_TRUE(id);
    EXPECT_GE(id->n, 1u);
    EXPECT_LE(id->n, 255u);
    seen.insert(*id);
  }
  EXPECT_EQ(seen.size(), 600u);
  EXPECT_TRUE(new_guid());
}

// --- Edit times ---

constexpr std::uint64_t kUnixEpochFiletime = 116444736000000000ull;
constexpr std::uint64_t k1980Filetime = 119600064000000000ull;
// 2116-02-07 06:28:15 UTC, the last second Time32 can hold.
constexpr std::uint64_t kLastTime32Filetime = k1980Filetime + 0xFFFFFFFFull * 10000000ull;

TEST(IdentityTime, OverrideBoundaries) {
  struct Case {
    const char* name;
    std::uint64_t filetime;
    Result<EditTime> expected;
  };
  const char* range = "System time exceeds the OneNote Time32 range";
  const char* epoch = "An edit time precedes the Unix epoch";
  const Case cases[] = {
      {"1980-01-01", k1980Filetime, EditTime{0, k1980Filetime}},
      {"1980-01-01 plus 100 ns drops the fraction", k1980Filetime + 1, EditTime{0, k1980Filetime}},
      {"one second before 1980", k1980Filetime - 10000000, fail(range, 0)},
      {"Unix epoch is outside Time32, not before the epoch", kUnixEpochFiletime, fail(range, 0)},
      {"100 ns before the Unix epoch", kUnixEpochFiletime - 1, fail(epoch, 0)},
      {"FILETIME 0", 0, fail(epoch, 0)},
      {"last Time32 second", kLastTime32Filetime, EditTime{0xFFFFFFFFu, kLastTime32Filetime}},
      {"last Time32 second, fraction dropped", kLastTime32Filetime + 9999999,
       EditTime{0xFFFFFFFFu, kLastTime32Filetime}},
      {"one second after the last", kLastTime32Filetime + 10000000, fail(range, 0)},
      {"largest FILETIME", 0xFFFFFFFFFFFFFFFFull, fail(range, 0)},
  };
  for (const Case& c : cases) {
    ScopedEditTimeOverride scope(c.filetime);
    EXPECT_EQ(edit_time_now(), c.expected) << c.name;
  }
  EXPECT_FALSE(edit_time_override());
}

TEST(IdentityTime, ClockGivesWholeSecondsInBothForms) {
  ASSERT_FALSE(edit_time_override());
  auto now = edit_time_now();
  ASSERT_TRUE(now) << debug_string(now.error());
  EXPECT_EQ(now->filetime % 10000000, 0u);
  EXPECT_EQ(now->filetime, k1980Filetime + std::uint64_t{now->time32} * 10000000);
  // After 2024-01-01 (Time32 1388534400) on any machine that runs these tests.
  EXPECT_GT(now->time32, 1388534400u);
}

TEST(IdentityTime, OverrideIsScopedAndPerThread) {
  const std::uint64_t recorded = k1980Filetime + 50 * 10000000ull;
  {
    ScopedEditTimeOverride outer(recorded);
    EXPECT_EQ(edit_time_now()->time32, 50u);
    {
      ScopedEditTimeOverride inner(std::nullopt);  // an edit without a recorded time reads the clock
      EXPECT_FALSE(edit_time_override());
      EXPECT_GT(edit_time_now()->time32, 50u);
    }
    EXPECT_EQ(edit_time_override(), recorded);
    std::optional<std::uint64_t> seen_elsewhere = 1;
    std::thread([&] { seen_elsewhere = edit_time_override(); }).join();
    EXPECT_FALSE(seen_elsewhere);
  }
  EXPECT_FALSE(edit_time_override());
  set_edit_time_override(recorded);
  EXPECT_EQ(edit_time_now()->filetime, recorded);
  set_edit_time_override(std::nullopt);
  EXPECT_FALSE(edit_time_override());
}

// --- Header identity ---

// A random source that hands out GUIDs 1, 2, 3... (byte 0) and fails at one chosen draw.
struct FakeRandom {
  int draws = 0;
  int fail_at = 0;  // 0: never
  RandomSource source() {
    return [this]() -> Result<Guid> {
      ++draws;
      if (draws == fail_at) return fail("System random source failed", 0);
      return testing::test_guid(static_cast<std::uint8_t>(draws), 0x77);
    };
  }
};

std::vector<std::uint8_t> store_image(std::uint64_t generation) {
  testing::ImageBuilder b;
  b.header.generation = generation;
  b.header.ancestor = testing::test_guid(0xA1);
  return b.finish();
}

Guid guid_at(const std::vector<std::uint8_t>& image, std::size_t offset) {
  return guid_from_bytes(ByteView(image).subspan(offset, 16));
}

TEST(IdentityHeader, NameCrcOfUtf16WithTerminator) {
  const Guid ancestor = testing::test_guid(0xA2);
  const HeaderAncestor abc = name_crc32(ancestor, "abc");
  EXPECT_EQ(abc.guidAncestor, ancestor);
  EXPECT_EQ(abc.crcName, 0x15CC89F0u);
  EXPECT_NE(name_crc32(ancestor, "ABC").crcName, abc.crcName);
  const auto stored = abc.stored();
  EXPECT_EQ(guid_from_bytes(ByteView(stored).first(16)), ancestor);
  EXPECT_EQ(load_u32(stored.data() + 16), 0x15CC89F0u);

  struct Case {
    const char* name;
    std::vector<std::uint8_t> utf16le;
  };
  const Case cases[] = {
      {"", {0x00, 0x00}},
      {"\xC3\xA9", {0xE9, 0x00, 0x00, 0x00}},                                    // é
      {"a\xF0\x9F\x98\x80", {0x61, 0x00, 0x3D, 0xD8, 0x00, 0xDE, 0x00, 0x00}},  // a, U+1F600
  };
  for (const Case& c : cases) {
    const auto expected = static_cast<std::uint32_t>(
        crc32(0, c.utf16le.data(), static_cast<uInt>(c.utf16le.size())));
    EXPECT_EQ(name_crc32(Guid{}, c.name).crcName, expected) << c.name;
  }
}

TEST(IdentityHeader, RenewWritesThreeFreshGuidsAndTheNextGeneration) {
  auto image = store_image(5);
  const auto before = image;
  FakeRandom random;
  auto renewed = renew_file_identity(image, random.source());
  ASSERT_TRUE(renewed) << debug_string(renewed.error());
  EXPECT_EQ(random.draws, 3);
  auto h = parse_store_header(image);
  ASSERT_TRUE(h);
  EXPECT_EQ(*renewed, testing::test_guid(1, 0x77));
  EXPECT_EQ(h->guidFile, testing::test_guid(1, 0x77));
  EXPECT_EQ(h->guidFileVersion, testing::test_guid(2, 0x77));
  EXPECT_EQ(h->nFileVersionGeneration, 6u);
  EXPECT_EQ(h->guidDenyReadFileVersion, testing::test_guid(3, 0x77));
  // Everything else, ancestor, name CRC and body included, is as it was.
  auto masked = [](std::vector<std::uint8_t> v) {
    std::fill(v.begin() + 16, v.begin() + 32, 0);
    std::fill(v.begin() + 212, v.begin() + 252, 0);
    return v;
  };
  EXPECT_EQ(masked(image), masked(before));

  // The real source: the renewed header still parses and the new GUID is a version-4 one.
  auto other = store_image(5);
  auto fresh = renew_file_identity(other);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(guid_at(other, header_offset::guidFile), *fresh);
  EXPECT_EQ(fresh->bytes[7] & 0xF0, 0x40);
  EXPECT_EQ(parse_store_header(other)->nFileVersionGeneration, 6u);
}

TEST(IdentityHeader, RenewFailuresLeaveTheImageUnchanged) {
  struct Case {
    const char* name;
    std::uint64_t generation;
    int fail_at;
    bool break_header;
    Error expected;
    int draws;
  };
  const Error random_failed{0, "System random source failed"};
  const Case cases[] = {
      {"exhausted generation", 0xFFFFFFFFFFFFFFFFull, 0, false, {228, "File generation counter is exhausted"}, 1},
      {"first draw fails before the counter check", 0xFFFFFFFFFFFFFFFFull, 1, false, random_failed, 1},
      {"first draw fails", 5, 1, false, random_failed, 1},
      {"second draw fails", 5, 2, false, random_failed, 2},
      {"third draw fails", 5, 3, false, random_failed, 3},
      {"header does not parse", 5, 0, true, {0, "Unrecognized revision-store file type"}, 0},
  };
  for (const Case& c : cases) {
    auto image = store_image(c.generation);
    if (c.break_header) image[0] ^= 0xFF;
    const auto before = image;
    FakeRandom random{.fail_at = c.fail_at};
    auto r = renew_file_identity(image, random.source());
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.expected) << c.name;
    EXPECT_EQ(random.draws, c.draws) << c.name;
    EXPECT_EQ(image, before) << c.name;
  }
}

TEST(IdentityHeader, SetAncestorWritesOrClearsGuidAndNameCrc) {
  auto image = store_image(1);
  const auto before = image;
  const Guid origin = testing::test_guid(0xB5);
  ASSERT_TRUE(set_header_ancestor(image, Ancestor{origin, "Notes.one"}));
  auto h = parse_store_header(image);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->guidAncestor, origin);
  EXPECT_EQ(h->crcName, name_crc32(origin, "Notes.one").crcName);

  ASSERT_TRUE(set_header_ancestor(image, std::nullopt));
  EXPECT_EQ(std::vector(image.begin() + 128, image.begin() + 148), std::vector<std::uint8_t>(20, 0));
  auto zeroed = before;
  std::fill(zeroed.begin() + 128, zeroed.begin() + 148, 0);
  EXPECT_EQ(image, zeroed);

  auto broken = store_image(1);
  broken[header_offset::ffvOldestCodeThatMayReadThisFile] = 0x2B;
  const auto broken_before = broken;
  EXPECT_EQ(set_header_ancestor(broken, Ancestor{origin, "x"}).error(),
            (Error{76, "Unsupported file-format version"}));
  EXPECT_EQ(broken, broken_before);
  std::vector<std::uint8_t> short_image(1023, 0);
  EXPECT_EQ(set_header_ancestor(short_image, std::nullopt).error(), (Error{0, "Truncated structure"}));
}

TEST(IdentityHeader, RandomGuidTableDrawsInOrderAndStopsAtTheFirstFailure) {
  FakeRandom random;
  auto table = random_guid_table(2, random.source());
  ASSERT_TRUE(table);
  EXPECT_EQ(*table, (std::vector<Guid>{testing::test_guid(1, 0x77), testing::test_guid(2, 0x77),
                                       testing::test_guid(3, 0x77)}));
  FakeRandom failing{.fail_at = 2};
  EXPECT_EQ(random_guid_table(5, failing.source()).error(), (Error{0, "System random source failed"}));
  EXPECT_EQ(failing.draws, 2);
  EXPECT_EQ(random_guid_table(0)->size(), 1u);
}

// --- Author initials ---

TEST(IdentityInitials, FirstCharacterOfEachWordInFullUpperCase) {
  struct Case {
    const char* name;
    const char* initials;
  };
  const Case cases[] = {
      {"ada lovelace", "AL"},
      {"\xC3\x9F" "eta", "SS"},  // ß: one character becomes two
      {"  ", ""},
      {"", ""},
      {"  grace   brewster\t\n murray  hopper ", "GBMH"},
      {"\xC3\xA9mile zola", "\xC3\x89Z"},                                // é gives É
      {"\xC5\x89", "\xCA\xBCN"},                                         // ŉ gives ʼN
      {"\xEF\xAC\x83x", "FFI"},                                          // ﬃ: one becomes three
      {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"},                          // Deseret, above U+FFFF
      // Separated by U+00A0, U+3000, U+2028, U+0085 and U+202F.
      {"a\xC2\xA0" "b\xE3\x80\x80" "c\xE2\x80\xA8" "d\xC2\x85" "e\xE2\x80\xAF" "f", "ABCDEF"},
      {"a\xE2\x80\x8B" "b", "A"},  // U+200B is not White_Space
      {"1st 2nd", "12"},
      {"\xFF" "ab cd", "\xEF\xBF\xBD" "C"},  // an ill-formed byte counts as U+FFFD
  };
  for (const Case& c : cases) EXPECT_EQ(author_initials(c.name), c.initials) << c.name;
}

}  // namespace
}  // namespace onestore
