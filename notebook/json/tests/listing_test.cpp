// The folder-listing cache: the compact text of each record, the round trip through the byte reader, the
// lenient header and the refusals.
#include <string>

#include <gtest/gtest.h>

#include "notebook/json/listing.hpp"
#include "notebook/json/tests/json_support.hpp"

namespace notebook {
namespace {
namespace listing_test {

using testing::bytes_of;
using testing::outcome;

onestore::Guid guid_of(std::uint8_t first) {
  onestore::Guid g;
  g.bytes[0] = first;
  return g;
}

std::string zeros(std::size_t n) { return std::string(n, '0'); }

TEST(ListingJson, EveryHeldFormWrittenCompactlyAndReadBack) {
  FolderListing listing;
  listing["a.one"] = Read{{10, 20}, std::vector<std::uint8_t>(kListingHeaderBytes, 0xAB), 10,
                          held::Section{"Notes", std::nullopt, guid_of(1)}};
  listing["b.one"] = Read{{1, 2}, std::nullopt, 1, held::Locked{}};
  listing["Open.onetoc2"] = Read{{3, 4}, std::nullopt, 3, held::Toc{{}, 0x00FF00u}};
  listing["t.onetoc2"] =
      Read{{5, 6}, std::nullopt, 5, held::Toc{{TocReference{std::nullopt, guid_of(2), 7}}, std::nullopt}};
  auto text = listing_to_json(listing);
  ASSERT_TRUE(text) << outcome(text);
  const std::string guid1 = "[1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]";
  const std::string guid2 = "[2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]";
  std::string header;
  for (std::size_t i = 0; i < kListingHeaderBytes; ++i) header += "ab";
  // Keys in byte order: upper case first.
  const std::string expected =
      R"({"Open.onetoc2":{"listed":{"size":3,"modified":4},"header":null,"length":3,)"
      R"("held":{"Toc":{"unresolved":[],"color":65280}}},)"
      R"("a.one":{"listed":{"size":10,"modified":20},"header":")" + header + R"(","length":10,)"
      R"("held":{"Section":{"name":"Notes","color":null,"document":)" + guid1 + "}}},"
      R"("b.one":{"listed":{"size":1,"modified":2},"header":null,"length":1,"held":"Locked"},)"
      R"("t.onetoc2":{"listed":{"size":5,"modified":6},"header":null,"length":5,)"
      R"("held":{"Toc":{"unresolved":[{"filename":null,"file":)" + guid2 + R"(,"order":7}],"color":null}}}})";
  EXPECT_EQ(*text, expected);
  auto back = read_listing(bytes_of(*text));
  ASSERT_TRUE(back) << outcome(back);
  EXPECT_EQ(*back, listing);
}

// A header is a hint: anything but 1024 bytes of hex pairs leaves the entry without one.
TEST(ListingJson, HeadersThatAreNotExactlyTheFirstBytesAreDropped) {
  const auto entry = [](std::string header_value) {
    return R"({"x":{"listed":{"size":1,"modified":2},"header":)" + header_value +
           R"(,"length":1,"held":"Locked"}})";
  };
  struct Case {
    std::string header;
    bool kept;
  };
  std::string upper;
  for (std::size_t i = 0; i < kListingHeaderBytes; ++i) upper += "AB";
  const std::vector<Case> cases = {
      {'"' + zeros(2 * kListingHeaderBytes) + '"', true},
      {'"' + upper + '"', true},
      {'"' + zeros(2 * kListingHeaderBytes - 1) + '"', false},
      {'"' + zeros(2 * kListingHeaderBytes - 2) + '"', false},
      {'"' + zeros(2 * kListingHeaderBytes - 2) + "0g\"", false},
      {"null", false},
      {"17", false},
  };
  for (const auto& c : cases) {
    auto read = read_listing(bytes_of(entry(c.header)));
    ASSERT_TRUE(read) << c.header.substr(0, 12) << ": " << outcome(read);
    EXPECT_EQ(read->at("x").header.has_value(), c.kept) << c.header.substr(0, 12);
  }
  auto missing = read_listing(bytes_of(R"({"x":{"listed":{"size":1,"modified":2},"length":1,"held":"Locked"}})"));
  ASSERT_TRUE(missing) << outcome(missing);
  EXPECT_FALSE(missing->at("x").header);
}

TEST(ListingJson, ANameGivenTwiceKeepsTheLaterRecord) {
  auto read = read_listing(bytes_of(R"({"x":{"listed":{"size":1,"modified":2},"length":1,"held":"Locked"},)"
                                    R"("x":{"listed":{"size":3,"modified":4},"length":5,"held":{"Locked":null}}})"));
  ASSERT_TRUE(read) << outcome(read);
  ASSERT_EQ(read->size(), 1u);
  EXPECT_EQ(read->at("x").listed, (Listed{3, 4}));
  EXPECT_EQ(read->at("x").length, 5u);
}

TEST(ListingJson, BrokenEntriesAreRefused) {
  struct Case {
    std::string text;
    std::string_view starts;
  };
  const std::vector<Case> cases = {
      {R"({"x":{"listed":{"size":1,"modified":2},"length":1,"held":"Lost"}})", "unknown variant"},
      {R"({"x":{"listed":{"size":1},"length":1,"held":"Locked"}})", "missing field"},
      {R"({"x":{"listed":{"size":1,"modified":2},"length":-1,"held":"Locked"}})", "invalid value"},
      {R"({"x":{"listed":{"size":1,"modified":2},"length":1,"held":{"Section":{"name":null,"color":null}}}})",
       "missing field"},
      {"[]", "invalid type"},
      {"null", "invalid type"},
      {"", "EOF while parsing"},
      {R"({"x":{"listed":{"size":1,"modified":2},"length":1,"held":{"Locked":0}}})", "invalid type"},
      {R"({"x":{"listed":{"size":1,"modified":2},"length":1,"held":"Toc"}})", "invalid type"},
      {R"({"x":[{"size":1,"modified":2},null,1]})", "invalid length 3, expected struct Read with 4 elements"},
      {R"({} x)", "trailing characters"},
      {"{\"\xff\":1}", "invalid unicode code point"},
  };
  for (const auto& c : cases) {
    auto read = read_listing(bytes_of(c.text));
    ASSERT_FALSE(read) << c.text;
    EXPECT_TRUE(outcome(read).starts_with(c.starts)) << c.text << ": " << outcome(read);
  }
}

// Each record's own rules, with the exact message a refusal gives.
TEST(ListingJson, RecordRulesAndTheirMessages) {
  const std::string listed = R"("listed":{"size":1,"modified":2},"length":1)";
  const auto section = [&](const std::string& content) {
    return "{\"x\":{" + listed + R"(,"held":{"Section":)" + content + "}}}";
  };
  const std::string doc16 = "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]";
  struct Case {
    std::string text;
    std::string expected;  // "ok" or the message, without its place
  };
  const std::vector<Case> cases = {
      {"{}", "ok"},
      {section(R"({"document":)" + doc16 + "}"), "ok"},
      {section("[null,null," + doc16 + "]"), "ok"},
      {section(R"({"name":"N","color":5})"), "missing field `document`"},
      {section("[null,null]"), "invalid length 2, expected struct variant Held::Section with 3 elements"},
      {section("[null," + doc16 + "]"), "invalid type: sequence, expected u32"},
      {section(R"({"document":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]})"),
       "invalid length 15, expected an array of length 16"},
      {section(R"({"document":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17]})"), "trailing characters"},
      {section(R"({"document":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,256]})"),
       "invalid value: integer `256`, expected u8"},
      {"{\"x\":{" + listed + R"(,"held":{"Locked":null}}})", "ok"},
      {"{\"x\":{" + listed + R"(,"held":{"Locked":null,"Toc":null}}})", "expected value"},
      {"{\"x\":{" + listed + R"(,"held":{}}})", "expected value"},
      {"{\"x\":{" + listed + R"(,"held":"Lost"}})", "unknown variant `Lost`, expected one of `Section`, `Locked`, `Toc`"},
      {"{\"x\":{" + listed + R"(,"held":{"Toc":{"color":null}}}})", "missing field `unresolved`"},
      {"{\"x\":{" + listed + R"(,"held":{"Toc":[[]]}}})", "invalid length 1, expected struct variant Held::Toc with 2 elements"},
      {"{\"x\":{" + listed + R"(,"held":{"Toc":{"unresolved":[{"file":)" + doc16 + R"(,"order":3}]}}}})", "ok"},
      {"{\"x\":{" + listed + R"(,"held":{"Toc":{"unresolved":[[null,)" + doc16 + "]]}}}}",
       "invalid length 2, expected struct TocReference with 3 elements"},
      {R"({"x":{"listed":[1],"length":1,"held":"Locked"}})", "invalid length 1, expected struct Listed with 2 elements"},
      {R"({"x":{"listed":{"size":1,"modified":2},"length":1,"held":"Locked","later":[{"a":[]}]}})", "ok"},
      {R"({"x":[{"size":1,"modified":2},"",1,"Locked"]})", "ok"},
      {R"({"x":[{"size":1,"modified":2},"",1,"Locked",null]})", "trailing characters"},
      {R"({"x":{"listed":{"size":1,"modified":2},"length":18446744073709551616,"held":"Locked"}})",
       "invalid type: floating point `1.8446744073709552e19`, expected u64"},
  };
  for (const Case& c : cases) {
    auto read = read_listing(bytes_of(c.text));
    const std::string got = read ? "ok" : read.error().message;
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

}  // namespace listing_test
}  // namespace
}  // namespace notebook
