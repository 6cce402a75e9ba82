// The NTLM sign-in messages and keys; the layouts are in ntlm.hpp.
#include "notebook/smb/ntlm.hpp"

#include <unicode/uchar.h>

#include <cstring>

#include "notebook/smb/wire.hpp"

namespace notebook::smb {
namespace {

constexpr std::uint32_t kUnicode = 0x00000001, kRequestTarget = 0x00000004, kSign = 0x00000010,
                        kSeal = 0x00000020, kNtlm = 0x00000200, kAlwaysSign = 0x00008000,
                        kExtendedSecurity = 0x00080000, kVersion = 0x02000000, k128 = 0x20000000,
                        kKeyExchange = 0x40000000, k56 = 0x80000000;
constexpr std::uint32_t kClientFlags =
    kUnicode | kRequestTarget | kSign | kSeal | kNtlm | kAlwaysSign | kExtendedSecurity | kVersion | k128 |
    kKeyExchange | k56;
constexpr std::uint8_t kSignature[8] = {'N', 'T', 'L', 'M', 'S', 'S', 'P', 0};
constexpr std::uint8_t kVersionBytes[8] = {10, 0, 0, 0, 0, 0, 0, 15};

std::unexpected<IoError> bad_challenge() {
  return io_fail(IoError(IoErrorKind::Other, SmbClientFailure{SmbClientFailureKind::SignIn,
                                                              "The server's sign-in challenge is malformed", {}}));
}

// A field's bytes inside a message.
std::optional<ByteSpan> field(ByteSpan message, std::size_t at) {
  std::uint16_t length = get16(&message[at]);
  std::uint32_t offset = get32(&message[at + 4]);
  if (length == 0) return ByteSpan{};
  if (offset > message.size() || length > message.size() - offset) return std::nullopt;
  return message.subspan(offset, length);
}

// UTF-16LE with simple upper-casing of each code point.
std::optional<Bytes> upper_utf16le(std::string_view text) {
  return utf16le(text, [](std::uint32_t cp) { return static_cast<std::uint32_t>(u_toupper(static_cast<UChar32>(cp))); });
}

void put_field(Bytes& message, std::size_t at, std::size_t offset, std::size_t length) {
  message[at] = static_cast<std::uint8_t>(length);
  message[at + 1] = static_cast<std::uint8_t>(length >> 8);
  message[at + 2] = static_cast<std::uint8_t>(length);
  message[at + 3] = static_cast<std::uint8_t>(length >> 8);
  for (int i = 0; i < 4; ++i) message[at + 4 + i] = static_cast<std::uint8_t>(offset >> (8 * i));
}

}  // namespace

IoResult<SecretBytes> ntowf_v2(std::string_view user, std::string_view password, std::string_view domain) {
  auto password16 = utf16le(password);
  auto user16 = upper_utf16le(user);
  auto domain16 = utf16le(domain);
  if (!password16 || !user16 || !domain16) {
    if (password16) wipe(password16->data(), password16->size());
    return io_fail(IoErrorKind::InvalidInput, "The user name, password or domain is not valid text");
  }
  auto hash = md4(*password16);
  wipe(password16->data(), password16->size());
  if (!hash) return std::unexpected(hash.error());
  SecretBytes nt_hash(ByteSpan(hash->data(), hash->size()));
  wipe(hash->data(), hash->size());
  const ByteSpan parts[] = {*user16, *domain16};
  auto v2 = hmac_md5(nt_hash.view(), parts);
  if (!v2) return std::unexpected(v2.error());
  SecretBytes out(ByteSpan(v2->data(), v2->size()));
  wipe(v2->data(), v2->size());
  return out;
}

NtlmClient::NtlmClient(RandomFill random) : random_(std::move(random)) {
  if (!random_) random_ = [](std::span<std::uint8_t> out) { return random_bytes(out); };
}

Bytes NtlmClient::negotiate_message() {
  Bytes m(40, 0);
  std::memcpy(m.data(), kSignature, 8);
  m[8] = 1;
  for (int i = 0; i < 4; ++i) m[12 + i] = static_cast<std::uint8_t>(kClientFlags >> (8 * i));
  put_field(m, 16, 40, 0);
  put_field(m, 24, 40, 0);
  std::memcpy(m.data() + 32, kVersionBytes, 8);
  negotiate_ = m;
  return m;
}

IoResult<NtlmAuthentication> NtlmClient::authenticate(ByteSpan challenge, std::string_view user,
                                                      std::string_view password, std::string_view domain,
                                                      std::uint64_t now) {
  if (challenge.size() < 48 || std::memcmp(challenge.data(), kSignature, 8) != 0 || get32(&challenge[8]) != 2) {
    return bad_challenge();
  }
  std::uint32_t server_flags = get32(&challenge[20]);
  if (!(server_flags & kUnicode)) return bad_challenge();
  std::array<std::uint8_t, 8> server_challenge{};
  std::memcpy(server_challenge.data(), &challenge[24], 8);
  auto target_info = field(challenge, 40);
  if (!target_info) return bad_challenge();

  // The server's pairs, without its end marker and flags, then our flags and the end marker.
  Bytes pairs;
  std::optional<std::uint64_t> timestamp;
  std::uint32_t av_flags = 0x2;
  {
    std::size_t at = 0;
    bool ended = false;
    while (at + 4 <= target_info->size()) {
      std::uint16_t id = get16(&(*target_info)[at]);
      std::uint16_t length = get16(&(*target_info)[at + 2]);
      if (target_info->size() - at - 4 < length) return bad_challenge();
      ByteSpan value = target_info->subspan(at + 4, length);
      if (id == 0) {
        ended = true;
        break;
      }
      if (id == 6) {
        if (length != 4) return bad_challenge();
        av_flags |= get32(value.data());
      } else {
        if (id == 7) {
          if (length != 8) return bad_challenge();
          timestamp = get64(value.data());
        }
        pairs.insert(pairs.end(), &(*target_info)[at], &(*target_info)[at] + 4 + length);
      }
      at += 4 + length;
    }
    if (!ended) return bad_challenge();
    put16(pairs, 6);
    put16(pairs, 4);
    put32(pairs, av_flags);
    put16(pairs, 0);
    put16(pairs, 0);
  }

  std::array<std::uint8_t, 8> client_challenge{};
  if (auto r = random_(client_challenge); !r) return std::unexpected(r.error());

  auto key = ntowf_v2(user, password, domain);
  if (!key) return std::unexpected(key.error());

  Bytes blob = {1, 1, 0, 0, 0, 0, 0, 0};
  put64(blob, timestamp.value_or(now));
  blob.insert(blob.end(), client_challenge.begin(), client_challenge.end());
  put32(blob, 0);
  blob.insert(blob.end(), pairs.begin(), pairs.end());
  put32(blob, 0);

  const ByteSpan proof_parts[] = {server_challenge, blob};
  auto proof = hmac_md5(key->view(), proof_parts);
  if (!proof) return std::unexpected(proof.error());
  const ByteSpan base_parts[] = {*proof};
  auto base = hmac_md5(key->view(), base_parts);
  if (!base) return std::unexpected(base.error());
  SecretBytes base_key(ByteSpan(base->data(), base->size()));
  wipe(base->data(), base->size());

  Bytes lm(24, 0);
  if (!timestamp) {
    const ByteSpan lm_parts[] = {server_challenge, client_challenge};
    auto lm_proof = hmac_md5(key->view(), lm_parts);
    if (!lm_proof) return std::unexpected(lm_proof.error());
    std::memcpy(lm.data(), lm_proof->data(), 16);
    std::memcpy(lm.data() + 16, client_challenge.data(), 8);
  }
  *key = SecretBytes();

  std::uint32_t flags = (server_flags & kClientFlags) | kUnicode;
  SecretBytes session_key;
  Bytes encrypted_key;
  if (flags & kKeyExchange) {
    session_key = SecretBytes(16);
    if (auto r = random_(session_key.span()); !r) return std::unexpected(r.error());
    auto sealed = rc4(base_key.view(), session_key.view());
    if (!sealed) return std::unexpected(sealed.error());
    encrypted_key = std::move(*sealed);
  } else {
    session_key = std::move(base_key);
  }

  Bytes nt(proof->begin(), proof->end());
  nt.insert(nt.end(), blob.begin(), blob.end());
  auto domain16 = utf16le(domain);
  auto user16 = utf16le(user);
  if (!domain16 || !user16) return io_fail(IoErrorKind::InvalidInput, "The user name or domain is not valid text");

  Bytes m(88, 0);
  std::memcpy(m.data(), kSignature, 8);
  m[8] = 3;
  auto append = [&](std::size_t at, const Bytes& value) {
    put_field(m, at, m.size(), value.size());
    m.insert(m.end(), value.begin(), value.end());
  };
  append(28, *domain16);
  append(36, *user16);
  append(44, {});
  append(12, lm);
  append(20, nt);
  append(52, encrypted_key);
  for (int i = 0; i < 4; ++i) m[60 + i] = static_cast<std::uint8_t>(flags >> (8 * i));
  std::memcpy(m.data() + 64, kVersionBytes, 8);
  const ByteSpan mic_parts[] = {negotiate_, challenge, m};
  auto mic = hmac_md5(session_key.view(), mic_parts);
  if (!mic) return std::unexpected(mic.error());
  std::memcpy(m.data() + 72, mic->data(), 16);
  return NtlmAuthentication{std::move(m), std::move(session_key)};
}

}  // namespace notebook::smb
