// The NTLM sign-in (version 2 responses) carried in SESSION_SETUP, without a negotiation wrapper.
//
// Messages (little-endian; a "field" is Length u16, MaximumLength u16, BufferOffset u32 from the start of
// the message; texts are UTF-16LE):
//   NEGOTIATE (type 1): 0 "NTLMSSP\0"; 8 MessageType 1 (u32); 12 NegotiateFlags (u32); 16 DomainName
//     field; 24 Workstation field; 32 Version (8 bytes). 40 bytes, nothing after.
//   CHALLENGE (type 2): 0 signature; 8 MessageType 2; 12 TargetName field; 20 NegotiateFlags;
//     24 ServerChallenge (8); 32 Reserved (8); 40 TargetInfo field; 48 Version. TargetInfo is a list of
//     attribute-value pairs: AvId u16, AvLen u16, value; the list ends with AvId 0 (MsvAvEOL). AvId 6
//     (MsvAvFlags, u32) and 7 (MsvAvTimestamp, FILETIME) matter here.
//   AUTHENTICATE (type 3): 0 signature; 8 MessageType 3; 12 LmChallengeResponse field;
//     20 NtChallengeResponse field; 28 DomainName field; 36 UserName field; 44 Workstation field;
//     52 EncryptedRandomSessionKey field; 60 NegotiateFlags; 64 Version; 72 MIC (16); payload from 88.
//
// Version 2 response: NTOWFv2 = HMAC-MD5(MD4(UTF-16LE password), UTF-16LE(upper-cased user || domain));
// the client blob is 01 01, six zero bytes, the time stamp (the server's MsvAvTimestamp when it sends one),
// an 8-byte client challenge, four zero bytes, the server's pairs with MsvAvFlags 0x2 (a MIC follows)
// and four zero bytes; NTProofStr = HMAC-MD5(NTOWFv2, server challenge || blob); the NT response is
// NTProofStr || blob and the session base key HMAC-MD5(NTOWFv2, NTProofStr). With key exchange a random
// session key is sent RC4-encrypted under the base key. The MIC is HMAC-MD5 under the session key of the
// three messages, the AUTHENTICATE with a zero MIC. The LM response is 24 zero bytes when the server sent
// a time stamp, else HMAC-MD5(NTOWFv2, server challenge || client challenge) || client challenge.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "notebook/errors/error.hpp"
#include "notebook/smb/crypto.hpp"

namespace notebook::smb {

struct NtlmAuthentication {
  Bytes message;            // the AUTHENTICATE message
  SecretBytes session_key;  // the key the session's keys are derived from
};

class NtlmClient {
 public:
  // The client challenge and the random session key come from `random` (the system's source when
  // empty); tests pass their own.
  using RandomFill = std::function<IoResult<void>(std::span<std::uint8_t>)>;
  explicit NtlmClient(RandomFill random = {});

  Bytes negotiate_message();
  // `now` is the current time as FILETIME, used when the server sends no time stamp. The password's
  // derived forms are wiped before this returns.
  IoResult<NtlmAuthentication> authenticate(ByteSpan challenge, std::string_view user, std::string_view password,
                                            std::string_view domain, std::uint64_t now);

 private:
  RandomFill random_;
  Bytes negotiate_;
};

// NTOWFv2 of a user, password and domain (exposed for its known-answer test).
IoResult<SecretBytes> ntowf_v2(std::string_view user, std::string_view password, std::string_view domain);

}  // namespace notebook::smb
