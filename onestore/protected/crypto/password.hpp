// The password key of the password key encryptor, with SHA-1: the iterated password hash and the
// derivation of one AES-128 key from it per block key.
//
//   H0 = SHA-1(salt, password as UTF-16LE)   the UTF-16 code units of the UTF-8 text, low byte first,
//                                            surrogate pairs above U+FFFF, no terminator; an
//                                            ill-formed UTF-8 subpart counts as one U+FFFD
//   H(i+1) = SHA-1(i as u32 LE, H(i))        for i = 0 .. spin count - 1; a spin count of 0 leaves H0
//   block key k: SHA-1(H, k), first 16 bytes
//
// The password is converted while it is hashed, a few units at a time; no converted copy of it is
// made, and every intermediate value is wiped.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "onestore/protected/crypto/schema.hpp"
#include "onestore/support/secret.hpp"

namespace onestore {

using PasswordHash = SecretArray<20>;
using DerivedKey = SecretArray<16>;

PasswordHash password_hash(std::span<const std::uint8_t, 16> salt, std::string_view password,
                           std::uint32_t spin_count);
DerivedKey block_key_hash(std::span<const std::uint8_t, 20> hash, const protection::BlockKey& block_key);

}  // namespace onestore
