// AES-256-GCM rows and keyed names under keys derived from the section key, through OpenSSL.
#include "notebook/cache/seal.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/random.h>

#include <cerrno>
#include <memory>

#include "notebook/json/listing.hpp"
#include "onestore/support/base64.hpp"

namespace notebook {

namespace {

constexpr std::size_t kNonce = 12;
constexpr std::size_t kTag = 16;

// A derived key wiped when it goes out of scope.
struct WipedKey {
  QueueKey bytes{};
  ~WipedKey() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

struct CipherFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }  // wipes the schedule
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

std::array<std::uint8_t, 32> hmac_sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message) {
  std::array<std::uint8_t, 32> digest{};
  unsigned int length = 0;
  static const std::uint8_t empty = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), message.empty() ? &empty : message.data(),
            message.size(), digest.data(), &length) ||
      length != digest.size()) {
    onestore::end_on_broken("HMAC-SHA-256", "OpenSSL computes an HMAC-SHA-256");
  }
  return digest;
}

std::span<const std::uint8_t> sealed_bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

bool fill_random(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t got = ::getrandom(out.data() + done, out.size() - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

std::unexpected<NotebookError> not_sealed() { return notebook_fail(IoErrorKind::Other, "A queued edit could not be sealed"); }
std::unexpected<NotebookError> not_opened() {
  return notebook_fail(IoErrorKind::InvalidData, "A sealed queue row does not open under the section's key");
}

}  // namespace

std::string_view row_kind_data(RowKind kind) { return kind == RowKind::Edit ? "edit" : "payload"; }

QueueKey derive_queue_key(const onestore::SectionKey& section, std::string_view label) {
  return hmac_sha256(section.key, sealed_bytes_of(label));
}

NotebookResult<std::vector<std::uint8_t>> seal_queue_row(const onestore::SectionKey& section, RowKind kind,
                                                         std::span<const std::uint8_t> plaintext) {
  std::vector<std::uint8_t> row(kNonce + plaintext.size() + kTag);
  if (!fill_random(std::span(row).first(kNonce))) {
    return notebook_fail(IoErrorKind::Other, "System random source failed");
  }
  if (plaintext.size() > static_cast<std::size_t>(INT32_MAX)) return not_sealed();
  WipedKey key{derive_queue_key(section, kQueueLabel)};
  Cipher cipher(EVP_CIPHER_CTX_new());
  const auto aad = sealed_bytes_of(row_kind_data(kind));
  int length = 0;
  if (!cipher || EVP_EncryptInit_ex(cipher.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), row.data()) != 1 ||
      EVP_EncryptUpdate(cipher.get(), nullptr, &length, aad.data(), static_cast<int>(aad.size())) != 1) {
    return not_sealed();
  }
  int written = 0;
  if (!plaintext.empty()) {
    if (EVP_EncryptUpdate(cipher.get(), row.data() + kNonce, &written, plaintext.data(), static_cast<int>(plaintext.size())) != 1) {
      return not_sealed();
    }
  }
  if (EVP_EncryptFinal_ex(cipher.get(), row.data() + kNonce + written, &length) != 1 ||
      static_cast<std::size_t>(written + length) != plaintext.size() ||
      EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_GET_TAG, kTag, row.data() + kNonce + plaintext.size()) != 1) {
    return not_sealed();
  }
  return row;
}

NotebookResult<std::vector<std::uint8_t>> open_queue_row(const onestore::SectionKey& section, RowKind kind,
                                                         std::span<const std::uint8_t> row) {
  if (row.size() < kNonce) return notebook_fail(IoErrorKind::InvalidData, "A sealed queue row is truncated");
  if (row.size() < kNonce + kTag) return not_opened();
  const std::size_t n = row.size() - kNonce - kTag;
  if (n > static_cast<std::size_t>(INT32_MAX)) return not_opened();
  WipedKey key{derive_queue_key(section, kQueueLabel)};
  Cipher cipher(EVP_CIPHER_CTX_new());
  const auto aad = sealed_bytes_of(row_kind_data(kind));
  std::vector<std::uint8_t> plaintext(n);
  int length = 0;
  if (!cipher || EVP_DecryptInit_ex(cipher.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), row.data()) != 1 ||
      EVP_DecryptUpdate(cipher.get(), nullptr, &length, aad.data(), static_cast<int>(aad.size())) != 1) {
    return not_opened();
  }
  int written = 0;
  if (n > 0 && EVP_DecryptUpdate(cipher.get(), plaintext.data(), &written, row.data() + kNonce, static_cast<int>(n)) != 1) {
    OPENSSL_cleanse(plaintext.data(), plaintext.size());
    return not_opened();
  }
  std::array<std::uint8_t, kTag> tag{};
  std::copy_n(row.begin() + static_cast<std::ptrdiff_t>(kNonce + n), kTag, tag.begin());
  if (EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_TAG, kTag, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(cipher.get(), plaintext.data() + written, &length) != 1) {
    // The tag failed: nothing of the decrypted bytes is released.
    OPENSSL_cleanse(plaintext.data(), plaintext.size());
    return not_opened();
  }
  return plaintext;
}

std::string payload_name(const onestore::SectionKey& section, std::span<const std::uint8_t> bytes) {
  WipedKey key{derive_queue_key(section, kPayloadNameLabel)};
  return hex_lower(hmac_sha256(key.bytes, bytes));
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, 32> digest{};
  unsigned int length = 0;
  static const std::uint8_t empty = 0;  // OpenSSL wants an address even for no bytes
  if (EVP_Digest(bytes.empty() ? &empty : bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(),
                 nullptr) != 1 ||
      length != digest.size()) {
    onestore::end_on_broken("SHA-256", "OpenSSL computes a SHA-256 digest");
  }
  return hex_lower(digest);
}

NotebookResult<std::string> seal_edit_text(const onestore::SectionKey& section, std::string_view text) {
  auto row = seal_queue_row(section, RowKind::Edit, sealed_bytes_of(text));
  if (!row) return std::unexpected(row.error());
  return onestore::json::base64_encode(*row);
}

NotebookResult<std::string> open_edit_text(const onestore::SectionKey& section, std::string_view sealed) {
  auto row = onestore::json::base64_decode(sealed);
  if (!row) return notebook_fail(IoErrorKind::InvalidData, "A sealed queued edit is damaged");
  auto plaintext = open_queue_row(section, RowKind::Edit, *row);
  if (!plaintext) return std::unexpected(plaintext.error());
  std::string text(plaintext->begin(), plaintext->end());
  OPENSSL_cleanse(plaintext->data(), plaintext->size());
  return text;
}

}  // namespace notebook
