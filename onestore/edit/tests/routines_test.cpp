#include "onestore/edit/routines.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "onestore/page/ink/ink.hpp"

namespace onestore {
namespace {
namespace routines_test {

using Bytes = std::vector<std::uint8_t>;

Bytes repeated(std::uint8_t byte, std::size_t count, std::optional<std::uint8_t> last) {
  Bytes out(count, byte);
  if (last) out.push_back(*last);
  return out;
}

struct Leb128Case {
  const char* name;
  Bytes bytes;
  std::optional<std::uint64_t> value;
  std::size_t position;  // after a successful read
};

TEST(ReadUnsignedLeb128, ReadsNumbersAndRefusesThoseOutOfRange) {
  for (const Leb128Case& c : {
           Leb128Case{"two bytes", {0x96, 0x01}, 150, 2},
           Leb128Case{"one byte of a longer stream", {0x05, 0x7F}, 5, 1},
           Leb128Case{"a continued last byte", {0x80}, std::nullopt, 0},
           Leb128Case{"nothing", {}, std::nullopt, 0},
           Leb128Case{"the largest number", repeated(0xFF, 9, 0x01), std::numeric_limits<std::uint64_t>::max(), 10},
           Leb128Case{"bit 63 alone", repeated(0x80, 9, 0x01), std::uint64_t{1} << 63, 10},
           Leb128Case{"a tenth byte beyond 64 bits", repeated(0xFF, 9, 0x7F), std::nullopt, 0},
           Leb128Case{"a tenth byte with only a high bit", repeated(0x80, 9, 0x02), std::nullopt, 0},
           Leb128Case{"ten continued bytes", repeated(0x80, 10, std::nullopt), std::nullopt, 0},
       }) {
    SCOPED_TRACE(c.name);
    std::size_t at = 0;
    const auto read = read_unsigned_leb128(c.bytes, at);
    EXPECT_EQ(read, c.value);
    if (c.value) {
      EXPECT_EQ(at, c.position);
    }
  }
}

TEST(FiniteInkShape, DropsShapesWithNumbersThatAreNotFinite) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const InkShape line{ink_shape::Line{{0.0f, inf}, {1.0f, 1.0f}}};
  EXPECT_FALSE(finite_ink_shape(line));
  const InkShape nan_transform{ink_shape::Closed{{1, 0, 0, 1, nan, 0}, {}}};
  EXPECT_FALSE(finite_ink_shape(nan_transform));
  const InkShape empty_anchors{ink_shape::Closed{{1, 0, 0, 1, 0, -0.0f}, {}}};
  EXPECT_EQ(finite_ink_shape(empty_anchors), empty_anchors);
  const InkShape subnormal{ink_shape::Line{{std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max()}, {0, 0}}};
  EXPECT_EQ(finite_ink_shape(subnormal), subnormal);
  EXPECT_FALSE(finite_ink_shape(std::nullopt));
}

TEST(SingleOutlinePage, HoldsCopiesOfTheParagraphsAndDefinitions) {
  const ExGuid outline{Guid{}, 7};
  std::map<ExGuid, Definition> definitions;
  definitions[ExGuid{Guid{}, 3}] = Definition{};
  std::vector<PageParagraph> paragraphs(2);
  paragraphs[0].id = ExGuid{Guid{}, 4};
  paragraphs[1].id = ExGuid{Guid{}, 5};
  const Page page = single_outline_page(outline, definitions, paragraphs);
  EXPECT_EQ(page.title, "");
  EXPECT_FALSE(page.identity);
  EXPECT_FALSE(page.created);
  EXPECT_EQ(page.margin_origin, (Point{0.0f, 0.0f}));
  EXPECT_FALSE(page.rtl);
  EXPECT_FALSE(page.color);
  EXPECT_FALSE(page.rule_lines);
  EXPECT_EQ(page.definitions, definitions);
  ASSERT_EQ(page.objects.size(), 1u);
  const auto* only = std::get_if<Outline>(&page.objects.front());
  ASSERT_TRUE(only);
  Outline expected;
  expected.id = outline;
  expected.paragraphs = paragraphs;
  EXPECT_EQ(*only, expected);
  EXPECT_EQ(paragraphs.size(), 2u);  // the caller's stay

  const Page empty = single_outline_page(outline, {}, {});
  EXPECT_TRUE(std::get<Outline>(empty.objects.front()).paragraphs.empty());
  EXPECT_TRUE(empty.definitions.empty());
}

}  // namespace routines_test
}  // namespace
}  // namespace onestore
