#include "onestore/protected/crypto/password.hpp"

#include <cstring>

#include "onestore/protected/crypto/primitives.hpp"
#include "onestore/support/text.hpp"

namespace onestore {
namespace {

// Units are hashed through a small buffer of this many bytes, wiped afterwards.
constexpr std::size_t kUnitBuffer = 128;

}  // namespace

PasswordHash password_hash(std::span<const std::uint8_t, 16> salt, std::string_view password,
                           std::uint32_t spin_count) {
  Sha1 hash;
  hash.update(salt);
  SecretArray<kUnitBuffer> units;
  std::size_t used = 0;
  std::size_t at = 0;
  while (at < password.size()) {
    std::uint16_t code_units[2];
    const std::size_t count =
        utf16_units(next_utf8_code_point(password, at).value_or(kReplacementCharacter), code_units);
    for (std::size_t k = 0; k < count; ++k) {
      units.bytes[used++] = static_cast<std::uint8_t>(code_units[k]);
      units.bytes[used++] = static_cast<std::uint8_t>(code_units[k] >> 8);
    }
    wipe(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(code_units), sizeof(code_units)));
    if (used + 4 > kUnitBuffer) {
      hash.update(std::span<const std::uint8_t>(units.bytes.data(), used));
      used = 0;
    }
  }
  hash.update(std::span<const std::uint8_t>(units.bytes.data(), used));

  // The iterations run on one fixed 24-byte input: the iteration number, then the previous hash.
  SecretArray<24> round;
  const std::span<std::uint8_t, 20> previous(round.bytes.data() + 4, 20);
  PasswordHash result;
  hash.finish_into(previous);
  for (std::uint32_t i = 0; i < spin_count; ++i) {
    store_u32(round.bytes.data(), i);
    hash.update(round.bytes);
    hash.finish_into(previous);
  }
  std::memcpy(result.bytes.data(), round.bytes.data() + 4, result.size());
  return result;
}

DerivedKey block_key_hash(std::span<const std::uint8_t, 20> hash, const protection::BlockKey& block_key) {
  Sha1 digest;
  digest.update(hash);
  digest.update(block_key);
  Sha1Digest full = digest.finish();
  DerivedKey key;
  // 128 key bits are fewer than the digest holds: the digest is cut, never filled.
  std::memcpy(key.bytes.data(), full.data(), key.size());
  wipe(full);
  return key;
}

}  // namespace onestore
