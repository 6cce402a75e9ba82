#include "onestore/support/text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace onestore {
namespace {

TEST(AppendHex, TwoLowercaseDigitsPerByteAfterWhatIsThere) {
  const struct {
    const char* name;
    std::string before;
    std::vector<std::uint8_t> bytes;
    std::string after;
  } cases[] = {
      {"no bytes", "", {}, ""},
      {"a leading zero digit and the top byte", "", {0x0A, 0xFF}, "0aff"},
      {"every digit", "", {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}, "0123456789abcdef"},
      {"zero", "", {0x00}, "00"},
      {"appended to a text", "key ", {0x10}, "key 10"},
  };
  for (const auto& c : cases) {
    std::string out = c.before;
    append_hex(c.bytes, out);
    EXPECT_EQ(out, c.after) << c.name;
  }
}

}  // namespace
}  // namespace onestore
