#include "onestore/read/keys.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "onestore/read/tests/image_builder.hpp"

namespace onestore {
namespace {
namespace keys_test {

using testing::ByteWriter;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t kHeader = 0xFB6BA385DAD1A067ull;
constexpr std::uint64_t kFooter = 0x2649294F8E198B3Cull;
constexpr std::uint64_t kAt = 1040;  // where each container is placed

Bytes header() { return ByteWriter().u64(kHeader).data; }
Bytes footer() { return ByteWriter().u64(kFooter).data; }
Bytes data(std::size_t n) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(0x41 + i);
  return out;
}
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// An image with the container at kAt and `trailing` bytes after it, and a store viewing it.
struct Image {
  Bytes bytes;
  RevisionStore store;
  explicit Image(const Bytes& container, std::size_t trailing = 0) : bytes(kAt, 0) {
    bytes.insert(bytes.end(), container.begin(), container.end());
    bytes.resize(bytes.size() + trailing, 0xEE);
    store.image = bytes;
  }
};

TEST(KeysContainer, FindsTheEncryptionData) {
  struct Case {
    const char* name;
    Bytes container;
    std::size_t data_size;  // EncryptionData starts at kAt + 8
  };
  const Bytes footer_then_zeros = cat({footer(), Bytes(8, 0)});
  const std::vector<Case> cases = {
      {"header and footer only", cat({header(), footer()}), 0},
      {"no padding, size not a multiple of 8", cat({header(), data(7), footer()}), 7},
      {"24 bytes: footer 3 bytes before the end, zeros after", cat({header(), data(5), footer(), Bytes(3, 0)}), 5},
      {"7 bytes of padding", cat({header(), data(1), footer(), Bytes(7, 0)}), 1},
      {"a footer at the very end wins over an earlier one", cat({header(), footer_then_zeros, footer()}), 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image(c.container, 16);
    auto found = read_encryption_key_container(image.store, kAt, c.container.size());
    ASSERT_TRUE(found) << debug_string(found.error());
    EXPECT_EQ(found->data(), image.bytes.data() + kAt + 8);
    EXPECT_EQ(found->size(), c.data_size);
  }
}

TEST(KeysContainer, FailuresAtTheChunkOffset) {
  struct Case {
    const char* name;
    Bytes container;
    std::uint64_t stp;
    std::optional<std::uint64_t> cb;  // default: the container's size
    const char* message;
  };
  const char* kInvalid = "Invalid encryption key container";
  const char* kOutside = "Chunk extends outside the data area";
  const Bytes sound = cat({header(), footer()});
  Bytes dirty_padding = cat({header(), data(5), footer(), Bytes(3, 0)});
  dirty_padding[22] = 1;
  const std::vector<Case> cases = {
      {"empty chunk", sound, kAt, 0, kOutside},
      {"inside the header", sound, 1016, std::nullopt, kOutside},
      {"beyond the image", sound, kAt, 17, kOutside},
      {"shorter than 16 bytes", cat({header(), Bytes(7, 0)}), kAt, std::nullopt, kInvalid},
      {"wrong header", cat({footer(), footer()}), kAt, std::nullopt, kInvalid},
      {"no footer", cat({header(), data(8)}), kAt, std::nullopt, kInvalid},
      {"a nonzero padding byte", dirty_padding, kAt, std::nullopt, kInvalid},
      {"padding when the size is not a multiple of 8", cat({header(), data(6), footer(), Bytes(1, 0)}), kAt,
       std::nullopt, kInvalid},
      {"8 bytes of padding", cat({header(), footer(), Bytes(8, 0)}), kAt, std::nullopt, kInvalid},
  };
  for (const Case& c : cases) {
    Image image(c.container);
    auto found = read_encryption_key_container(image.store, c.stp, c.cb.value_or(c.container.size()));
    ASSERT_FALSE(found) << c.name;
    EXPECT_EQ(found.error(), (Error{c.stp, c.message})) << c.name << ": " << debug_string(found.error());
  }
}

}  // namespace keys_test
}  // namespace
}  // namespace onestore
