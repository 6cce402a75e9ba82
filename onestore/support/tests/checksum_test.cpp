#include "onestore/support/checksum.hpp"

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace onestore {
namespace {

std::string hex(const std::array<std::uint8_t, 16>& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t b : digest) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

ByteView bytes_of(std::string_view text) { return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}; }

TEST(Md5Digest, MatchesTheReferenceVectors) {
  struct Case {
    std::string_view input;
    std::string_view digest;
  };
  static constexpr Case kCases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : kCases) EXPECT_EQ(hex(md5_digest(bytes_of(c.input))), c.digest) << c.input;
}

// Every length around the block and length-field boundaries, with every padding, against the library.
TEST(Md5Digest, AgreesWithTheLibraryAcrossBlockBoundaries) {
  std::vector<std::uint8_t> data(300);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 131 + 7);
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  ASSERT_NE(context, nullptr);
  for (std::size_t length = 0; length <= data.size(); ++length) {
    for (std::size_t padding = 0; padding <= 8; ++padding) {
      std::vector<std::uint8_t> padded(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length));
      padded.resize(length + padding, 0);
      std::array<std::uint8_t, 16> expected{};
      unsigned int size = 0;
      ASSERT_EQ(EVP_DigestInit_ex(context, EVP_md5(), nullptr), 1);
      ASSERT_EQ(EVP_DigestUpdate(context, padded.data(), padded.size()), 1);
      ASSERT_EQ(EVP_DigestFinal_ex(context, expected.data(), &size), 1);
      EXPECT_EQ(hex(md5_digest(ByteView(data).first(length), padding)), hex(expected)) << length << " " << padding;
    }
  }
  EVP_MD_CTX_free(context);
}

}  // namespace
}  // namespace onestore
