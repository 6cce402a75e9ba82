// Page creations and page edits in the cache JSON: the records that refuse unknown keys.
#include <string>

#include <gtest/gtest.h>

#include "notebook/json/tests/json_support.hpp"

namespace notebook {
namespace {
namespace placement_test {

using namespace onestore;
using testing::expect_round_trip;
using testing::read_both;
using testing::refusal;

const std::string kGuid = "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]";
const std::string kSpace = R"("{11111111-2222-3333-4444-555555555555},1")";

Guid guid_of(std::uint8_t first) {
  Guid g;
  for (std::uint8_t i = 0; i < 16; ++i) g.bytes[i] = static_cast<std::uint8_t>(first + i);
  return g;
}

TEST(CacheJsonPlacement, RecordsRoundTrip) {
  PageEdit keep{guid_of(1), ExGuid{guid_of(20), 1}, 2, page_position::Keep{}};
  EXPECT_EQ(expect_round_trip(keep),
            R"({"guid":)" + kGuid + R"(,"space":"{17161514-1918-1B1A-1C1D-1E1F20212223},1","level":2,"position":"Keep"})");
  expect_round_trip(PageEdit{guid_of(1), ExGuid{guid_of(20), 1}, 1, page_position::Before{}});
  expect_round_trip(PageEdit{guid_of(1), ExGuid{guid_of(20), 1}, 3, page_position::Before{ExGuid{guid_of(30), 2}}});
  PageCreation minimal{guid_of(1), guid_of(2), std::nullopt, std::nullopt, "Ann", 5, {}, {}, {}, {}};
  EXPECT_EQ(expect_round_trip(minimal), R"({"guid":)" + kGuid +
                                            R"(,"series_guid":[2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17],)"
                                            R"("before":null,"title":null,"author":"Ann","created":5})");
  PageCreation kept = minimal;
  kept.kept = std::pair{guid_of(3), 18446744073709551615ull};
  EXPECT_NE(expect_round_trip(kept, false).find(R"("created":5,"kept":[[3,)"), std::string::npos);
  PageCreation full{guid_of(1), guid_of(2), ExGuid{guid_of(4), 9}, "Title", "Ann", 5,
                    std::pair<std::string, std::string>{"Monday", "09:00"}, std::pair{guid_of(3), 1ull}, "Calibri",
                    0xFF00FFu};
  expect_round_trip(full);
  // In the array form a value left out before a value written is null.
  auto from_array = read_both<PageCreation>(
      "[" + kGuid + "," + kGuid + R"(,null,null,"Ann",5,null,[)" + kGuid + ",7]]");
  ASSERT_TRUE(from_array) << testing::outcome(from_array);
  EXPECT_FALSE(from_array->date);
  EXPECT_EQ(from_array->kept->second, 7u);
}

TEST(CacheJsonRefusals, PageEdit) {
  const std::string head = R"({"guid":)" + kGuid + R"(,"space":)" + kSpace + R"(,"level":1,"position":)";
  const struct {
    std::string text;
    const char* expected;
  } cases[] = {
      {head + R"({"Keep":null}})", "ok"},
      {head + R"({"Keep":0}})", "invalid type: integer `0`, expected unit"},
      {head + R"("Before"})", "invalid type: unit variant, expected newtype variant"},
      {head + R"({"Before":null}})", "ok"},
      {head + R"("Last"})", "unknown variant `Last`, expected `Keep` or `Before`"},
      {head + R"({"Last":null}})", "unknown variant `Last`, expected `Keep` or `Before`"},
      {head + R"(1})", "expected value"},
      {head + R"([]})", "expected value"},
      {head + R"({"Keep":null,"Before":null}})", "expected value"},
      {head + R"("Keep","page":null})", "unknown field `page`, expected one of `guid`, `space`, `level`, `position`"},
      {R"({"page":1,"guid":)" + kGuid + "}", "unknown field `page`, expected one of `guid`, `space`, `level`, `position`"},
      {"[" + kGuid + "," + kSpace + R"(,1,"Keep"])", "ok"},
      {"[" + kGuid + "," + kSpace + R"(,1])", "invalid length 3, expected struct PageEdit with 4 elements"},
      {R"({"guid":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15],"space":)" + kSpace + R"(,"level":1,"position":"Keep"})",
       "invalid length 15, expected an array of length 16"},
      {R"({"guid":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17],"space":)" + kSpace + R"(,"level":1,"position":"Keep"})",
       "trailing characters"},
      {R"({"guid":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,256],"space":)" + kSpace + R"(,"level":1,"position":"Keep"})",
       "invalid value: integer `256`, expected u8"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal<PageEdit>(c.text), c.expected) << c.text;
}

TEST(CacheJsonRefusals, PageCreation) {
  const std::string guids = R"("guid":)" + kGuid + R"(,"series_guid":)" + kGuid;
  const struct {
    std::string text;
    const char* expected;
  } cases[] = {
      {"{" + guids + R"(,"author":"a","created":1})", "ok"},
      {"{" + guids + R"(,"created":1})", "missing field `author`"},
      {R"({"guid":)" + kGuid + R"(,"created":1})", "missing field `series_guid`"},
      {"{" + guids + R"(,"author":"a","created":1,"extra":null})",
       "unknown field `extra`, expected one of `guid`, `series_guid`, `before`, `title`, `author`, `created`, `date`, "
       "`kept`, `title_font`, `title_color`"},
      {"[" + kGuid + "," + kGuid + R"(,null,null,"a",1])", "ok"},
      {"[" + kGuid + "," + kGuid + R"(,null,null,"a"])", "invalid length 5, expected struct PageCreation with 10 elements"},
      {"[" + kGuid + "," + kGuid + R"(,null,null,"a",1,null,null,null,null,null])", "trailing characters"},
      {"{" + guids + R"(,"author":"a","created":1,"date":["d"]})", "invalid length 1, expected an array of length 2"},
      {"{" + guids + R"(,"author":"a","created":1,"date":["d","t","x"]})", "trailing characters"},
      {"{" + guids + R"(,"author":"a","created":1,"kept":[)" + kGuid + "]}", "invalid length 1, expected a tuple of size 2"},
      {"{" + guids + R"(,"author":"a","created":1,"kept":[)" + kGuid + ",18446744073709551615]}", "ok"},
      {"{" + guids + R"(,"author":"a","created":1,"kept":[)" + kGuid + ",-1]}", "invalid value: integer `-1`, expected u64"},
      {"{" + guids + R"(,"author":"a","created":1,"kept":[)" + kGuid + ",1.5]}",
       "invalid type: floating point `1.5`, expected u64"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal<PageCreation>(c.text), c.expected) << c.text;
  auto minimal = read_both<PageCreation>("{" + guids + R"(,"author":"a","created":1})");
  ASSERT_TRUE(minimal);
  EXPECT_FALSE(minimal->before || minimal->title || minimal->date || minimal->kept || minimal->title_font ||
               minimal->title_color);
}

}  // namespace placement_test
}  // namespace
}  // namespace notebook
