// The NTLM sign-in over two SESSION_SETUP exchanges: the session's keys derived for the negotiated
// dialect, the final answer's signature checked, guest and anonymous sessions refused; and the logoff.
#include "notebook/smb/transport.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "notebook/smb/ntlm.hpp"

namespace notebook::smb {
namespace {

constexpr std::uint32_t kCapEncryption = 0x40;

std::uint64_t filetime_now() {
  using namespace std::chrono;
  auto since = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
  if (since < 0) since = 0;
  return static_cast<std::uint64_t>(since) / 100 + 116444736000000000ull;
}

AeadCipher aead_of(std::uint16_t id) {
  switch (id) {
    case cipher_id::Aes128Gcm: return AeadCipher::Aes128Gcm;
    case cipher_id::Aes256Ccm: return AeadCipher::Aes256Ccm;
    case cipher_id::Aes256Gcm: return AeadCipher::Aes256Gcm;
    default: return AeadCipher::Aes128Ccm;
  }
}

}  // namespace

IoResult<void> SmbClient::sign_in(const SignInCredentials& credentials, Deadline deadline) {
  Negotiated n = negotiated();
  auto refused = [](std::string text, std::optional<std::uint32_t> status = std::nullopt) {
    return client_failure(SmbClientFailureKind::SignIn, std::move(text), status);
  };
  std::array<std::uint8_t, 64> hash = preauth_;
  auto fold = [&](ByteSpan message) -> IoResult<void> {
    if (n.dialect != 0x0311) return {};
    const ByteSpan parts[] = {hash, message};
    auto h = sha512(parts);
    if (!h) return std::unexpected(h.error());
    hash = *h;
    return {};
  };

  NtlmClient ntlm;
  std::vector<Bytes> sent;
  std::vector<SmbRequest> first;
  first.push_back(SmbRequest{command::SessionSetup, encode_session_setup(ntlm.negotiate_message()), 0, 1, false});
  auto challenge = exchange_keeping(std::move(first), deadline, &sent);
  if (!challenge) return std::unexpected(challenge.error());
  const SmbResponse& c = challenge->front();
  if (c.header.command != command::SessionSetup) return refused("The server did not answer the SESSION_SETUP");
  if (c.header.status != status::MoreProcessingRequired) {
    if (c.header.status == status::Success) return refused("The server accepted the sign-in without a challenge");
    return refused("The server refused the sign-in", c.header.status);
  }
  auto c_body = decode_session_setup(c.body());
  if (!c_body) return refused("The server's sign-in challenge is malformed");
  if (c.header.session_id == 0) return refused("The server gave the session no identifier");
  record_session_id(*state_, c.header.session_id);
  if (auto r = fold(sent.front()); !r) return r;
  if (auto r = fold(c.message()); !r) return r;

  auto authentication =
      ntlm.authenticate(c_body->security_blob, credentials.user, credentials.password, credentials.domain,
                        filetime_now());
  if (!authentication) {
    if (authentication.error().client_failure()) return std::unexpected(authentication.error());
    return refused("The sign-in could not be computed: " + to_string(authentication.error()));
  }
  sent.clear();
  std::vector<SmbRequest> second;
  second.push_back(SmbRequest{command::SessionSetup, encode_session_setup(authentication->message), 0, 1, false});
  auto done = exchange_keeping(std::move(second), deadline, &sent);
  if (!done) return std::unexpected(done.error());
  SmbResponse& d = done->front();
  if (d.header.command != command::SessionSetup) return refused("The server did not answer the SESSION_SETUP");
  if (d.header.status != status::Success) return refused("The server refused the sign-in", d.header.status);
  if (d.header.session_id != c.header.session_id) return refused("The server changed the session's identifier");
  auto d_body = decode_session_setup(d.body());
  if (!d_body) return refused("The server's sign-in answer is malformed");
  if (d_body->session_flags & session_flag::IsGuest) return refused("The server signed in as a guest");
  if (d_body->session_flags & session_flag::IsNull) return refused("The server signed in anonymously");
  if (auto r = fold(sent.front()); !r) return r;

  // Keys: the session key itself below 3.0; derived with the KDF from 3.0 on.
  SecretBytes& session_key = authentication->session_key;
  SigningAlgorithm signing = SigningAlgorithm::HmacSha256;
  SecretBytes signing_key;
  SecretBytes encryption_key;
  SecretBytes decryption_key;
  std::optional<AeadCipher> cipher;
  auto label = [](std::string_view text) {
    return ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size() + 1);  // with its zero
  };
  if (n.dialect < 0x0300) {
    signing_key = SecretBytes(session_key.view().first(std::min<std::size_t>(16, session_key.size())));
  } else if (n.dialect < 0x0311) {
    signing = SigningAlgorithm::AesCmac;
    auto k = derive_key(session_key.view(), label("SMB2AESCMAC"), label("SmbSign"), 16);
    if (!k) return std::unexpected(k.error());
    signing_key = std::move(*k);
    if (n.capabilities & kCapEncryption) {
      cipher = AeadCipher::Aes128Ccm;
      auto e = derive_key(session_key.view(), label("SMB2AESCCM"), label("ServerIn "), 16);
      auto dk = derive_key(session_key.view(), label("SMB2AESCCM"), label("ServerOut"), 16);
      if (!e) return std::unexpected(e.error());
      if (!dk) return std::unexpected(dk.error());
      encryption_key = std::move(*e);
      decryption_key = std::move(*dk);
    }
  } else {
    signing = SigningAlgorithm::AesCmac;
    if (n.signing == signing_id::AesGmac) signing = SigningAlgorithm::AesGmac;
    if (n.signing == signing_id::HmacSha256) signing = SigningAlgorithm::HmacSha256;
    auto k = derive_key(session_key.view(), label("SMBSigningKey"), hash, 16);
    if (!k) return std::unexpected(k.error());
    signing_key = std::move(*k);
    if (n.cipher) {
      cipher = aead_of(*n.cipher);
      std::size_t length = aead_key_length(*cipher);
      auto e = derive_key(session_key.view(), label("SMBC2SCipherKey"), hash, length);
      auto dk = derive_key(session_key.view(), label("SMBS2CCipherKey"), hash, length);
      if (!e) return std::unexpected(e.error());
      if (!dk) return std::unexpected(dk.error());
      encryption_key = std::move(*e);
      decryption_key = std::move(*dk);
    }
  }
  session_key = SecretBytes();

  // 3.1.1 always signs the final answer; below, a signed one is checked too.
  bool is_signed = d.header.flags & flag::Signed;
  if (n.dialect == 0x0311 || is_signed) {
    if (!is_signed || !signature_matches(signing, signing_key.view(), d.message())) {
      return client_failure(SmbClientFailureKind::SignIn, "The server's sign-in answer failed its signature check");
    }
  }
  bool encrypt = d_body->session_flags & session_flag::EncryptData;
  if (encrypt && !cipher) return refused("The server requires encryption that was not negotiated");

  record_session(*state_, SessionKeys{d_body->session_flags, signing, std::move(signing_key), cipher,
                                      std::move(encryption_key), std::move(decryption_key), encrypt});
  return {};
}

IoResult<void> SmbClient::logoff(Deadline deadline) {
  std::vector<SmbRequest> requests;
  requests.push_back(SmbRequest{command::Logoff, encode_reserved4(), 0, 1, false});
  auto answers = exchange(std::move(requests), deadline);
  if (!answers) return std::unexpected(answers.error());
  if (answers->front().header.status != status::Success) {
    return io_fail(IoError(IoErrorKind::Other, SmbStatusFailure{answers->front().header.status, command::Logoff}));
  }
  return {};
}

}  // namespace notebook::smb
