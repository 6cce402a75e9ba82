// Encryption key containers: the framing around the EncryptionData an ObjectDataEncryptionKeyV2FNDX
// (0x07C) names. Layout (offsets from the chunk's start, little-endian):
//   0          8  Header  u64 0xFB6BA385DAD1A067
//   8          n  EncryptionData, handed back unexamined
//   8 + n      8  Footer  u64 0x2649294F8E198B3C
//   16 + n     k  padding, 0 to 7 zero bytes, allowed only when the chunk size is a multiple of 8
// The footer is looked for with k = 0, 1, ..., 7; the first k that fits wins, so a footer at the very
// end is preferred to an earlier one followed by zeros. Every failure is reported at the chunk's offset.
#include "onestore/read/keys.hpp"

#include <algorithm>

namespace onestore {
namespace {

inline constexpr std::uint64_t kFramingSize = 16;
inline constexpr std::uint64_t kMaxPadding = 7;

}  // namespace

Result<ByteView> read_encryption_key_container(const RevisionStore& store, std::uint64_t stp, std::uint64_t cb) {
  if (auto ok = check_chunk(stp, cb, store.image.size()); !ok) return std::unexpected(ok.error());
  const ByteView chunk = store.image.subspan(stp, cb);
  if (cb < kFramingSize || load_u64(chunk.data()) != kKeyContainerHeader) return fail("Invalid encryption key container", stp);
  const std::uint64_t max_padding = cb % 8 == 0 ? kMaxPadding : 0;
  for (std::uint64_t k = 0; k <= max_padding && cb - k >= kFramingSize; ++k) {
    const ByteView padding = chunk.last(k);
    if (load_u64(chunk.data() + cb - k - 8) != kKeyContainerFooter) continue;
    if (!std::all_of(padding.begin(), padding.end(), [](std::uint8_t b) { return b == 0; })) continue;
    return chunk.subspan(8, cb - k - kFramingSize);
  }
  return fail("Invalid encryption key container", stp);
}

}  // namespace onestore
