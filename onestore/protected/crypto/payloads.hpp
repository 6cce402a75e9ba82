// The two encrypted payloads of a protected section: property sets and file data, both encrypted with
// the section's key in AES-128-CBC (primitives.hpp).
//
// Encrypted property payload, the stored form of an ObjectSpaceObjectPropSet (read/properties.hpp);
// offsets from its start, integers little-endian:
//   0   s      the reference streams (OIDs, then OSIDs and ContextIDs where present), in the clear
//   s   4      e: 16 + the ciphertext's length
//   s+4 16     the IV of this payload
//   s+20 e-16  ciphertext, whole blocks, of: filler count f (u16, 0 to 15), the PropertySet, f filler
//              bytes making the plaintext a whole number of blocks
//   then 0 to 7 zero bytes making the payload a multiple of 8 bytes long.
// Its clear form is the reference streams followed by the PropertySet, without filler or alignment.
//
// Encrypted file payload, the data of a file data object: one CBC chain under the key with the key's
// file_iv, of: the data length n (u64), the n bytes, 0 to 15 filler bytes making a whole number of
// blocks. Empty data is stored as an empty payload.
//
// Filler bytes are random. A wrong key is not detected by the payloads themselves: it shows as a bad
// filler count or file length, or as a clear form that is no property set. Every plaintext buffer is
// wiped before it is freed, on every path.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "onestore/protected/crypto/key.hpp"
#include "onestore/protected/crypto/primitives.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/secret.hpp"

namespace onestore {

// The clear form. Failures (offsets from the payload's start): the reference streams' own; "Truncated
// structure" at s (no length) or s + 4 (fewer than e bytes); "Invalid encrypted property alignment"
// (more than 7 bytes, or a non-zero one, after the e bytes); "Missing encrypted property IV" (e < 16);
// "Encrypted payload is not block aligned"; "Missing encrypted property padding count" (e < 18);
// "Invalid encrypted property padding count"; the property-set parser's, offsets in the clear form.
ProtectionResult<SecretBytes> decrypt_property_payload(const SectionKey& key, ByteView payload);
// The same under a decryptor of the key, for many payloads of one section.
ProtectionResult<SecretBytes> decrypt_property_payload(const AesCbcDecryptor& aes, ByteView payload);

// The same in two steps, for a caller that places the clear form itself: where the reference streams end
// and how long the encrypted part is, with the failures up to "Missing encrypted property IV"; then the
// decryption into `room` (room() bytes), which gives the clear form's length (the room's first bytes),
// with the failures from "Encrypted payload is not block aligned" to the padding count's. The property-set
// parse is the caller's.
struct PropertyPayloadLayout {
  std::size_t streams_end = 0;  // s
  std::uint64_t e = 0;          // 16 + the ciphertext's length
  std::size_t room() const { return streams_end - 2 + static_cast<std::size_t>(e) - 16; }
};
ProtectionResult<PropertyPayloadLayout> property_payload_layout(ByteView payload);
ProtectionResult<std::size_t> decrypt_property_payload_into(const AesCbcDecryptor& aes, ByteView payload,
                                                            const PropertyPayloadLayout& layout,
                                                            std::span<std::uint8_t> room);
// The stored form of a clear form, under `iv`, which the caller draws fresh for every payload.
// Failures: the reference streams' own, "System random source failed".
ProtectionResult<std::vector<std::uint8_t>> encrypt_property_payload(const SectionKey& key, ByteView clear,
                                                                     const std::array<std::uint8_t, 16>& iv);

// The file's bytes. Failures: "Encrypted payload is not block aligned", "Invalid encrypted file length"
// (a length beyond the data, or more than 15 filler bytes).
ProtectionResult<SecretBytes> decrypt_file_payload(const SectionKey& key, ByteView payload);
// Failures: "System random source failed".
ProtectionResult<std::vector<std::uint8_t>> encrypt_file_payload(const SectionKey& key, ByteView data);

}  // namespace onestore
