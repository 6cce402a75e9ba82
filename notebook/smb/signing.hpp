// Message signing: the transport signs every request of a signed-in session and checks every answer; the
// sign-in checks the server's final answer with the key it derived.
#pragma once

#include <cstdint>
#include <span>

#include "notebook/errors/error.hpp"
#include "notebook/smb/crypto.hpp"

namespace notebook::smb {

enum class SigningAlgorithm : std::uint8_t { HmacSha256, AesCmac, AesGmac };

// Signs a message in place (its signature field zero while computed).
IoResult<void> sign_message(SigningAlgorithm algorithm, ByteSpan key, std::span<std::uint8_t> message);
// Checks a received message's signature in constant time, leaving the message as it came.
bool signature_matches(SigningAlgorithm algorithm, ByteSpan key, std::span<std::uint8_t> message);

}  // namespace notebook::smb
