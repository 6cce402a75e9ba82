#include "onestore/protected/cipher.hpp"

#include <array>

#include "onestore/protected/crypto/payloads.hpp"
#include "onestore/protected/crypto/primitives.hpp"

namespace onestore {

Result<std::vector<std::uint8_t>> encrypt_property(const SectionKey& key, ByteView clear) {
  std::array<std::uint8_t, 16> iv{};
  if (auto drawn = random_bytes(iv); !drawn) return std::unexpected(to_store_error(drawn.error()));
  return as_store_result(encrypt_property_payload(key, clear, iv));
}

std::optional<ByteView> PayloadCipher::stored_ciphertext(ByteView clear) const { return cache_->stored_of(clear); }

Result<std::vector<std::uint8_t>> PayloadCipher::encrypt_property(ByteView clear) const {
  return onestore::encrypt_property(cache_->key(), clear);
}

Result<std::vector<std::uint8_t>> PayloadCipher::encrypt_file(ByteView data) const {
  return as_store_result(encrypt_file_payload(cache_->key(), data));
}

Result<SecretBytes> PayloadCipher::decrypt_property(ByteView payload) const {
  return as_store_result(decrypt_property_payload(cache_->key(), payload));
}

Result<SecretBytes> PayloadCipher::decrypt_file(ByteView payload) const {
  return as_store_result(decrypt_file_payload(cache_->key(), payload));
}

Result<std::vector<std::uint8_t>> ProtectionKeyHooks::encrypt_object_data(ByteView plain) const {
  return encrypt_property(*protection_.key, plain);
}

Result<std::vector<std::uint8_t>> ProtectionKeyHooks::encrypt_payload_data(ByteView plain) const {
  return as_store_result(encrypt_file_payload(*protection_.key, plain));
}

}  // namespace onestore
