// What the client's sequences (negotiation, sign-in, trees) leave in its transport's runtime-side state,
// each under the state's lock. Only the client's own sources include this.
#pragma once

#include <cstdint>
#include <optional>

#include "notebook/smb/client.hpp"
#include "notebook/smb/signing.hpp"

namespace notebook::smb {

// What a sign-in leaves the transport: the server's session flags and the session's keys.
struct SessionKeys {
  std::uint16_t session_flags = 0;
  SigningAlgorithm signing = SigningAlgorithm::HmacSha256;
  SecretBytes signing_key;
  std::optional<AeadCipher> cipher;
  SecretBytes encryption_key;
  SecretBytes decryption_key;
  bool encrypt_session = false;
};

void record_negotiation(SmbClient::State& state, const Negotiated& negotiated, bool multi_credit);
void record_session_id(SmbClient::State& state, std::uint64_t session_id);
// From here on every request is signed or encrypted and every answer checked.
void record_session(SmbClient::State& state, SessionKeys keys);
// Refused when the share requires encryption that was not negotiated.
IoResult<void> record_tree(SmbClient::State& state, const TreeInfo& tree);

}  // namespace notebook::smb
