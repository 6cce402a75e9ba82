#include "draw/picture/base64.hpp"

#include <gtest/gtest.h>

#include <string>

namespace draw {
namespace {
namespace base64_test {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Base64, EncodesWithPaddingAndReadsBack) {
  struct Case {
    const char* plain;
    const char* encoded;
  };
  // The test vectors of RFC 4648, section 10.
  for (Case c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"}, Case{"foob", "Zm9vYg=="},
                 Case{"fooba", "Zm9vYmE="}, Case{"foobar", "Zm9vYmFy"}}) {
    EXPECT_EQ(base64_encode(bytes_of(c.plain)), c.encoded);
    auto decoded = base64_decode(c.encoded);
    ASSERT_TRUE(decoded) << c.encoded;
    EXPECT_EQ(*decoded, bytes_of(c.plain));
  }
  EXPECT_EQ(base64_encode(std::vector<std::uint8_t>{0xFB, 0xFF, 0xBF}), "+/+/");
}

TEST(Base64, RefusesAllButTheCanonicalForm) {
  for (const char* text : {"Zg", "Zg=", "Zm9", "Z===", "=Zg=", "Zg==Zg==", "Zm 9v", "Zm9v\n", "Zh==", "Zm9=",
                           "Zm-v", "Zm_v"}) {
    EXPECT_FALSE(base64_decode(text)) << text;
  }
}

}  // namespace base64_test
}  // namespace
}  // namespace draw
