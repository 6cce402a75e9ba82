// The payload operations through which the store writer reaches a protected section without knowing it:
// over an opened section's PayloadCache for commits and their verification, and over a SectionProtection
// for a whole-section rewrite. Every failure of the protection becomes a store error by to_store_error.
#pragma once

#include <optional>
#include <vector>

#include "onestore/protected/cache.hpp"
#include "onestore/protected/protection.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/secret.hpp"
#include "onestore/write/encode.hpp"
#include "onestore/write/rewrite.hpp"
#include "onestore/write/verify.hpp"

namespace onestore {

// A property set's stored form under a fresh random IV (encrypt_property_payload).
Result<std::vector<std::uint8_t>> encrypt_property(const SectionKey& key, ByteView clear);

class PayloadCipher final : public RevisionProtection, public VerificationProtection {
 public:
  // The cache is shared with the section that owns it.
  explicit PayloadCipher(SharedPayloadCache cache) : cache_(std::move(cache)) {}

  // The encrypted payload recorded for clear bytes at that place in the arena, or none.
  std::optional<ByteView> stored_ciphertext(ByteView clear) const;
  // A fresh IV of 16 random bytes, then encrypt_property_payload.
  Result<std::vector<std::uint8_t>> encrypt_property(ByteView clear) const;
  Result<std::vector<std::uint8_t>> encrypt_file(ByteView data) const;
  Result<SecretBytes> decrypt_property(ByteView payload) const;
  Result<SecretBytes> decrypt_file(ByteView payload) const;
  ChunkRef container() const { return cache_->container(); }

  // The writer's side.
  Result<std::vector<std::uint8_t>> encrypt_object_data(ByteView plain) const override { return encrypt_property(plain); }
  Result<std::vector<std::uint8_t>> encrypt_payload_data(ByteView plain) const override { return encrypt_file(plain); }
  std::optional<ByteView> protected_stored_form(ByteView plain) const override { return stored_ciphertext(plain); }
  Result<SecretBytes> decrypt_object_data(ByteView stored) const override { return decrypt_property(stored); }
  Result<SecretBytes> decrypt_payload_data(ByteView stored) const override { return decrypt_file(stored); }
  ChunkRef key_data_reference() const override { return container(); }

 private:
  SharedPayloadCache cache_;
};

// The key of a new or unchanged protection as a whole-section rewrite writes under it: its descriptor
// goes into the new key container, every property set and payload is encrypted anew. Nothing is stored
// under it yet, so no clear bytes have a stored form.
class ProtectionKeyHooks final : public SectionKeyHooks {
 public:
  explicit ProtectionKeyHooks(SectionProtection protection) : protection_(std::move(protection)) {}

  ByteView encryption_data() const override { return *protection_.descriptor; }
  Result<std::vector<std::uint8_t>> encrypt_object_data(ByteView plain) const override;
  Result<std::vector<std::uint8_t>> encrypt_payload_data(ByteView plain) const override;
  std::optional<ByteView> protected_stored_form(ByteView) const override { return std::nullopt; }

 private:
  SectionProtection protection_;
};

}  // namespace onestore
