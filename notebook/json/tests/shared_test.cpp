// The types the edit journal shares with the page-object records: set attributes, outline edits, table
// edits and page positions, every variant written and read back by both readers.
#include <string>
#include <utility>
#include <variant>

#include <gtest/gtest.h>

#include "notebook/json/tests/json_support.hpp"

namespace notebook {
namespace {
namespace shared_test {

using namespace onestore;
using testing::expect_round_trip;
using testing::refusal;

template <class V>
void every_variant_round_trips() {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (expect_round_trip(V(std::in_place_index<I>)), ...);
  }(std::make_index_sequence<std::variant_size_v<V>>());
}

TEST(CacheJsonShared, EveryVariantRoundTrips) {
  every_variant_round_trips<FormatValue>();
  every_variant_round_trips<OutlineEdit>();
  every_variant_round_trips<TableEdit>();
  every_variant_round_trips<PagePosition>();
  for (std::uint8_t i = 0; i < 14; ++i) expect_round_trip(static_cast<FormatAttribute>(i));
  expect_round_trip(FormatValue(format_value::Color{std::array<std::uint8_t, 3>{255, 0, 1}}));
  expect_round_trip(FormatValue(format_value::FontSize{10.5f}));
}

TEST(CacheJsonShared, Refusals) {
  EXPECT_EQ(refusal<FormatValue>(R"({"Color":[255,0]})"), "invalid length 2, expected an array of length 3");
  EXPECT_EQ(refusal<FormatValue>(R"("Bold")"), "invalid type: unit variant, expected newtype variant");
  EXPECT_EQ(refusal<FormatAttribute>(R"("Bold")"), "ok");
  EXPECT_EQ(refusal<FormatAttribute>(R"("Language")").substr(0, 29), "unknown variant `Language`, e");
  EXPECT_EQ(refusal<PagePosition>(R"("Last")"), "unknown variant `Last`, expected `Keep` or `Before`");
  EXPECT_EQ(refusal<OutlineEdit>(R"("Collapsed")"), "invalid type: unit variant, expected newtype variant");
}

TEST(CacheJsonColumns, RevisionMapAndPayloadNames) {
  const ExGuid small{Guid{}, 0};
  Guid g;
  g.bytes[0] = 0xAB;
  const ExGuid large{g, 3};
  RevisionMap map;
  map.emplace(large, small);
  map.emplace(small, large);
  const std::string text = *revision_map_to_json(map);
  EXPECT_EQ(text, R"({"{00000000-0000-0000-0000-000000000000},0":"{000000AB-0000-0000-0000-000000000000},3",)"
                  R"("{000000AB-0000-0000-0000-000000000000},3":"{00000000-0000-0000-0000-000000000000},0"})");
  EXPECT_EQ(*revision_map_from_json_text(text), map);
  EXPECT_EQ(testing::outcome(revision_map_from_json_text(R"({"x":"y"})")), "Invalid extended GUID");
  const PayloadNames names = {"00ff", std::nullopt, ""};
  EXPECT_EQ(*payload_names_to_json(names), R"(["00ff",null,""])");
  EXPECT_EQ(*payload_names_from_json_text(R"(["00ff",null,""])"), names);
  EXPECT_EQ(testing::outcome(payload_names_from_json_text("null")), "invalid type: null, expected a sequence");
}

}  // namespace shared_test
}  // namespace
}  // namespace notebook
