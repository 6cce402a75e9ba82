#include "onestore/protected/crypto/payloads.hpp"

#include <algorithm>
#include <cstring>

#include "onestore/protected/crypto/primitives.hpp"
#include "onestore/read/properties.hpp"

namespace onestore {
namespace {

constexpr std::size_t kIvSize = 16;
constexpr std::size_t kMaxFiller = 15;
constexpr std::size_t kMaxAlignment = 7;

// Where the reference streams that begin a property set end.
Result<std::size_t> reference_streams_end(ByteView bytes) {
  StoreCursor cursor(bytes, 0);
  auto streams = read_reference_streams(cursor);
  if (!streams) return std::unexpected(streams.error());
  return static_cast<std::size_t>(cursor.offset());
}

}  // namespace

ProtectionResult<PropertyPayloadLayout> property_payload_layout(ByteView payload) {
  auto streams_end = reference_streams_end(payload);
  if (!streams_end) return store_failure(streams_end.error());
  const std::size_t s = *streams_end;
  if (s < 4) end_on_broken("property payload layout", "reference streams begin with a 4-byte header");
  if (payload.size() - s < 4) return store_failure("Truncated structure", s);
  const std::uint64_t e = load_u32(payload.data() + s);
  if (payload.size() - s - 4 < e) return store_failure("Truncated structure", s + 4);
  const ByteView alignment = payload.subspan(s + 4 + e);
  if (alignment.size() > kMaxAlignment || std::ranges::any_of(alignment, [](std::uint8_t b) { return b != 0; })) {
    return store_failure("Invalid encrypted property alignment", 0);
  }
  if (e < kIvSize) return store_failure("Missing encrypted property IV", 0);
  return PropertyPayloadLayout{s, e};
}

ProtectionResult<std::size_t> decrypt_property_payload_into(const AesCbcDecryptor& aes, ByteView payload,
                                                            const PropertyPayloadLayout& layout,
                                                            std::span<std::uint8_t> room) {
  // The clear form is made in one buffer: the plaintext is decrypted to two bytes before the place of
  // the property set, so that its filler count lands on the last two bytes of the reference streams,
  // which are copied in over it afterwards.
  const std::size_t s = layout.streams_end;
  if (room.size() != layout.room()) end_on_broken("property payload room", "the room is the layout's");
  AesIv iv{};
  std::memcpy(iv.data(), payload.data() + s + 4, kIvSize);
  const ByteView ciphertext = payload.subspan(s + 4 + kIvSize, layout.e - kIvSize);
  if (auto decrypted = aes.decrypt(iv, ciphertext, room.subspan(s - 2)); !decrypted) {
    return std::unexpected(decrypted.error());
  }
  if (layout.e < kIvSize + 2) return store_failure("Missing encrypted property padding count", 0);
  const std::size_t filler = load_u16(room.data() + s - 2);
  if (filler > kMaxFiller || ciphertext.size() < filler + 2) {
    return store_failure("Invalid encrypted property padding count", 0);
  }
  std::memcpy(room.data(), payload.data(), s);
  return s + ciphertext.size() - 2 - filler;
}

ProtectionResult<SecretBytes> decrypt_property_payload(const AesCbcDecryptor& aes, ByteView payload) {
  auto layout = property_payload_layout(payload);
  if (!layout) return std::unexpected(layout.error());
  SecretBytes clear(layout->room());
  auto length = decrypt_property_payload_into(aes, payload, *layout, clear.span());
  if (!length) return std::unexpected(length.error());
  clear.shrink(*length);
  // Only a test: what the caller gets is the clear form itself.
  if (auto parsed = parse_property_set(clear.view()); !parsed) return store_failure(parsed.error());
  return clear;
}

ProtectionResult<SecretBytes> decrypt_property_payload(const SectionKey& key, ByteView payload) {
  const AesCbcDecryptor aes(key.key);
  return decrypt_property_payload(aes, payload);
}

ProtectionResult<std::vector<std::uint8_t>> encrypt_property_payload(const SectionKey& key, ByteView clear,
                                                                     const std::array<std::uint8_t, 16>& iv) {
  auto streams_end = reference_streams_end(clear);
  if (!streams_end) return store_failure(streams_end.error());
  const std::size_t s = *streams_end;
  const std::size_t b = clear.size() - s;
  const std::size_t filler = (16 - (b + 2) % 16) % 16;
  const std::size_t ciphertext = 2 + b + filler;
  const std::size_t unaligned = s + 4 + kIvSize + ciphertext;
  const std::size_t total = unaligned + (8 - unaligned % 8) % 8;

  // The plaintext is laid out where the ciphertext goes and encrypted in place; until then the buffer
  // holds clear data and is wiped if anything fails.
  std::vector<std::uint8_t> payload(total, 0);
  std::memcpy(payload.data(), clear.data(), s);
  store_u32(payload.data() + s, static_cast<std::uint32_t>(ciphertext + kIvSize));
  std::memcpy(payload.data() + s + 4, iv.data(), kIvSize);
  const std::span<std::uint8_t> plaintext(payload.data() + s + 4 + kIvSize, ciphertext);
  store_u16(plaintext.data(), static_cast<std::uint16_t>(filler));
  if (b) std::memcpy(plaintext.data() + 2, clear.data() + s, b);
  if (auto drawn = random_bytes(plaintext.last(filler)); !drawn) {
    wipe(payload);
    return std::unexpected(drawn.error());
  }
  aes_cbc_encrypt(key.key, iv, plaintext);
  return payload;
}

ProtectionResult<SecretBytes> decrypt_file_payload(const SectionKey& key, ByteView payload) {
  if (payload.empty()) return SecretBytes();
  SecretBytes data(payload);
  if (auto decrypted = aes_cbc_decrypt(key.key, key.file_iv, data.span()); !decrypted) {
    return std::unexpected(decrypted.error());
  }
  // A non-empty whole number of blocks holds the 8-byte length.
  const std::uint64_t n = load_u64(data.data());
  if (n > data.size() - 8 || data.size() - 8 - n > kMaxFiller) return store_failure("Invalid encrypted file length", 0);
  std::memmove(data.data(), data.data() + 8, static_cast<std::size_t>(n));
  data.shrink(static_cast<std::size_t>(n));
  return data;
}

ProtectionResult<std::vector<std::uint8_t>> encrypt_file_payload(const SectionKey& key, ByteView data) {
  if (data.empty()) return std::vector<std::uint8_t>{};
  const std::size_t n = data.size();
  const std::size_t total = (n + 8 + 15) / 16 * 16;
  std::vector<std::uint8_t> payload(total);
  put_le(payload.data(), n, 8);
  std::memcpy(payload.data() + 8, data.data(), n);
  if (auto drawn = random_bytes(std::span<std::uint8_t>(payload).subspan(8 + n)); !drawn) {
    wipe(payload);
    return std::unexpected(drawn.error());
  }
  aes_cbc_encrypt(key.key, key.file_iv, payload);
  return payload;
}

}  // namespace onestore
