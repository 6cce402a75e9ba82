// Message signing: HMAC-SHA256 below 3.0, AES-CMAC from 3.0, AES-GMAC where 3.1.1 negotiates it.
#include "notebook/smb/signing.hpp"

#include <array>
#include <cstring>

#include "notebook/smb/wire.hpp"

namespace notebook::smb {
namespace {

IoResult<std::array<std::uint8_t, 16>> compute_signature(SigningAlgorithm algorithm, ByteSpan key,
                                                         ByteSpan message) {
  const ByteSpan parts[] = {message};
  switch (algorithm) {
    case SigningAlgorithm::HmacSha256: {
      auto mac = hmac_sha256(key, parts);
      if (!mac) return std::unexpected(mac.error());
      std::array<std::uint8_t, 16> out{};
      std::memcpy(out.data(), mac->data(), 16);
      return out;
    }
    case SigningAlgorithm::AesCmac: return aes_cmac(key, parts);
    case SigningAlgorithm::AesGmac: {
      std::array<std::uint8_t, 12> nonce{};
      std::memcpy(nonce.data(), message.data() + 24, 8);  // MessageId
      std::uint32_t flags = get32(message.data() + 16);
      std::uint16_t command = get16(message.data() + 12);
      std::uint32_t role = (flags & flag::ServerToRedir) ? 1u : 0u;
      if (command == command::Cancel) role |= 2u;
      for (int i = 0; i < 4; ++i) nonce[8 + i] = static_cast<std::uint8_t>(role >> (8 * i));
      return aes_gmac(key, nonce, parts);
    }
  }
  return io_fail(IoErrorKind::Other, "Unknown signing algorithm");
}

}  // namespace

// Signs a message in place (its signature field zero while computed).
IoResult<void> sign_message(SigningAlgorithm algorithm, ByteSpan key, std::span<std::uint8_t> message) {
  std::memset(message.data() + 48, 0, 16);
  auto signature = compute_signature(algorithm, key, message);
  if (!signature) return std::unexpected(signature.error());
  std::memcpy(message.data() + 48, signature->data(), 16);
  return {};
}

// Checks a received message's signature, leaving the message as it came.
bool signature_matches(SigningAlgorithm algorithm, ByteSpan key, std::span<std::uint8_t> message) {
  std::array<std::uint8_t, 16> received{};
  std::memcpy(received.data(), message.data() + 48, 16);
  std::memset(message.data() + 48, 0, 16);
  auto computed = compute_signature(algorithm, key, message);
  std::memcpy(message.data() + 48, received.data(), 16);
  if (!computed) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < 16; ++i) difference |= static_cast<unsigned char>((*computed)[i] ^ received[i]);
  return difference == 0;
}

}  // namespace notebook::smb
