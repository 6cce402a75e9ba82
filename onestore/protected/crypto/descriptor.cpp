#include "onestore/protected/crypto/descriptor.hpp"

#include <cstring>
#include <string>

#include "onestore/protected/crypto/descriptor_xml.hpp"
#include "onestore/protected/crypto/password.hpp"
#include "onestore/protected/crypto/primitives.hpp"
#include "onestore/protected/crypto/schema.hpp"
#include "onestore/support/base64.hpp"
#include "onestore/support/text.hpp"

namespace onestore {
namespace {

namespace p = protection;

constexpr const char* kTruncated = "Truncated structure";

std::unexpected<ProtectionError> unsupported() { return protection_failure(ProtectionError::unsupported_format()); }

// AES-128-CBC of `value` in place under the key that `block_key` derives from the password hash, with
// the password salt as IV.
void encrypt_value(const PasswordHash& hash, const p::BlockKey& block_key, const AesIv& salt,
                   std::span<std::uint8_t> value) {
  const DerivedKey key = block_key_hash(hash.view(), block_key);
  aes_cbc_encrypt(key.bytes, salt, value);
}

ProtectionResult<void> decrypt_value(const PasswordHash& hash, const p::BlockKey& block_key, const AesIv& salt,
                                     std::span<std::uint8_t> value) {
  const DerivedKey key = block_key_hash(hash.view(), block_key);
  return aes_cbc_decrypt(key.bytes, salt, value);
}

// The first 16 bytes of SHA-1 over the key-data salt and the block number 0 as a u32.
AesIv file_payload_iv(const std::array<std::uint8_t, 16>& key_data_salt) {
  static constexpr std::array<std::uint8_t, 4> kBlockZero{};
  Sha1 hash;
  hash.update(key_data_salt);
  hash.update(kBlockZero);
  Sha1Digest digest = hash.finish();
  AesIv iv{};
  std::memcpy(iv.data(), digest.data(), iv.size());
  return iv;
}

// The root's key encryptor's encryptedKey, with the structure checks of an unlock.
ProtectionResult<const XmlElement*> encrypted_key_of(const XmlElement& root, const XmlElement*& key_data) {
  if (root.space != p::kEncryptionNamespace || root.name != p::kEncryptionElement) return unsupported();
  auto data = find_encryption_element(root, p::kEncryptionNamespace, p::kKeyDataElement);
  if (!data) return std::unexpected(data.error());
  auto encryptors = find_encryption_element(root, p::kEncryptionNamespace, p::kKeyEncryptorsElement);
  if (!encryptors) return std::unexpected(encryptors.error());
  if (root.children.size() != 2 || (*encryptors)->children.size() != 1) return unsupported();
  auto encryptor = find_encryption_element(**encryptors, p::kEncryptionNamespace, p::kKeyEncryptorElement);
  if (!encryptor) return std::unexpected(encryptor.error());
  const std::string* uri = (*encryptor)->attribute(p::kUriAttribute);
  if (!uri || *uri != p::kPasswordNamespace || (*encryptor)->children.size() != 1) return unsupported();
  auto key = find_encryption_element(**encryptor, p::kPasswordNamespace, p::kEncryptedKeyElement);
  if (!key) return std::unexpected(key.error());
  key_data = *data;
  return *key;
}

std::string cipher_attributes() {
  std::string out;
  out += " saltSize=\"" + std::to_string(p::kSaltSize) + "\"";
  out += " blockSize=\"" + std::to_string(p::kBlockSize) + "\"";
  out += " keyBits=\"" + std::to_string(p::kKeyBits) + "\"";
  out += " hashSize=\"" + std::to_string(p::kHashSize) + "\"";
  out += " cipherAlgorithm=\"" + std::string(p::kCipherAlgorithm) + "\"";
  out += " cipherChaining=\"" + std::string(p::kCipherChaining) + "\"";
  out += " hashAlgorithm=\"" + std::string(p::kHashAlgorithm) + "\"";
  return out;
}

std::string attribute(std::string_view name, std::string_view value) {
  return " " + std::string(name) + "=\"" + std::string(value) + "\"";
}

}  // namespace

ProtectionResult<SectionKey> unwrap_section_key(ByteView descriptor, std::string_view password, WorkBudget& budget) {
  const std::size_t n = descriptor.size();
  if (n > p::kMaxDescriptorBytes || password.size() > p::kMaxPasswordBytes) {
    return protection_failure(ProtectionError::work_limit());
  }
  const std::uint8_t* d = descriptor.data();
  if (n < 4) return store_failure(kTruncated, 0);
  if (load_u32(d) != p::kDescriptorFormatTag) return unsupported();
  for (std::size_t field : {4, 8, 12}) {
    if (n < field + 4) return store_failure(kTruncated, field);
  }
  if (load_u32(d + 4) != n || load_u32(d + 8) != p::kDescriptorHeaderLength || load_u32(d + 12) != n - 16) {
    return store_failure("Inconsistent encryption metadata framing", 0);
  }
  if (n < p::kDescriptorXmlAt) return store_failure(kTruncated, 16);
  if (load_u16(d + 16) != p::kDescriptorMajorVersion || load_u16(d + 18) != p::kDescriptorMinorVersion ||
      load_u32(d + 20) != p::kDescriptorReserved) {
    return unsupported();
  }
  const std::string_view xml(reinterpret_cast<const char*>(d + p::kDescriptorXmlAt), n - p::kDescriptorXmlAt);
  if (!is_valid_utf8(xml)) return store_failure("Encryption metadata is not UTF-8", 0);

  auto root = parse_descriptor_xml(xml);
  if (!root) return std::unexpected(root.error());
  const XmlElement* key_data = nullptr;
  auto found = encrypted_key_of(*root, key_data);
  if (!found) return std::unexpected(found.error());
  const XmlElement& encrypted_key = **found;
  if (auto checked = check_cipher_attributes(*key_data); !checked) return std::unexpected(checked.error());
  if (auto checked = check_cipher_attributes(encrypted_key); !checked) return std::unexpected(checked.error());

  auto spin_count = numeric_attribute(encrypted_key, p::kSpinCountAttribute);
  if (!spin_count) return std::unexpected(spin_count.error());
  if (!draw_budget(budget.spins, *spin_count)) return protection_failure(ProtectionError::work_limit());

  auto salt = base64_attribute(encrypted_key, p::kSaltValueAttribute);
  if (!salt) return std::unexpected(salt.error());
  auto input = base64_attribute(encrypted_key, p::kVerifierInputAttribute);
  if (!input) return std::unexpected(input.error());
  auto verifier = verifier_hash_attribute(encrypted_key);
  if (!verifier) return std::unexpected(verifier.error());
  auto wrapped = base64_attribute(encrypted_key, p::kKeyValueAttribute);
  if (!wrapped) return std::unexpected(wrapped.error());

  // The decrypted values are secrets from here on; they live in wiped storage only.
  SecretArray<16> clear_input;
  SecretArray<32> clear_verifier;
  SecretArray<16> clear_key;
  clear_input.bytes = *input;
  clear_verifier.bytes = *verifier;
  clear_key.bytes = *wrapped;
  {
    const PasswordHash hash = password_hash(*salt, password, *spin_count);
    // Whole blocks each: none of the three can fail.
    for (auto [block_key, value] :
         {std::pair{p::kVerifierInputBlockKey, std::span<std::uint8_t>(clear_input.bytes)},
          std::pair{p::kVerifierHashBlockKey, std::span<std::uint8_t>(clear_verifier.bytes)},
          std::pair{p::kKeyValueBlockKey, std::span<std::uint8_t>(clear_key.bytes)}}) {
      if (auto decrypted = decrypt_value(hash, block_key, *salt, value); !decrypted) {
        return std::unexpected(decrypted.error());
      }
    }
  }
  SecretArray<20> expected;
  expected.bytes = sha1(clear_input.bytes);
  if (!constant_time_equal(expected.bytes, std::span<const std::uint8_t>(clear_verifier.bytes).first(20))) {
    return protection_failure(ProtectionError::wrong_password());
  }

  auto key_data_salt = base64_attribute(*key_data, p::kSaltValueAttribute);
  if (!key_data_salt) return std::unexpected(key_data_salt.error());
  return SectionKey(clear_key.bytes, file_payload_iv(*key_data_salt));
}

ProtectionResult<NewDescriptor> write_encryption_descriptor(std::string_view password) {
  if (password.size() > p::kMaxPasswordBytes) return protection_failure(ProtectionError::work_limit());
  std::array<std::uint8_t, 16> key_data_salt{};
  std::array<std::uint8_t, 16> password_salt{};
  SecretArray<16> key;
  SecretArray<16> verifier_input;
  for (std::span<std::uint8_t> value : {std::span<std::uint8_t>(key_data_salt), std::span<std::uint8_t>(password_salt),
                                        std::span<std::uint8_t>(key.bytes), std::span<std::uint8_t>(verifier_input.bytes)}) {
    if (auto drawn = random_bytes(value); !drawn) return std::unexpected(drawn.error());
  }

  SecretArray<16> encrypted_input;
  SecretArray<32> encrypted_verifier;
  SecretArray<16> encrypted_key;
  encrypted_input.bytes = verifier_input.bytes;
  {
    Sha1Digest digest = sha1(verifier_input.bytes);
    std::memcpy(encrypted_verifier.bytes.data(), digest.data(), digest.size());  // then 12 zero bytes
    wipe(digest);
  }
  encrypted_key.bytes = key.bytes;
  {
    const PasswordHash hash = password_hash(password_salt, password, p::kWrittenSpinCount);
    encrypt_value(hash, p::kVerifierInputBlockKey, password_salt, encrypted_input.bytes);
    encrypt_value(hash, p::kVerifierHashBlockKey, password_salt, encrypted_verifier.bytes);
    encrypt_value(hash, p::kKeyValueBlockKey, password_salt, encrypted_key.bytes);
  }

  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
  xml += "<encryption" + attribute("xmlns", p::kEncryptionNamespace) + attribute("xmlns:p", p::kPasswordNamespace) + ">";
  xml += "<keyData" + cipher_attributes() + attribute(p::kSaltValueAttribute, json::base64_encode(key_data_salt)) + "/>";
  xml += "<keyEncryptors><keyEncryptor" + attribute(p::kUriAttribute, p::kPasswordNamespace) + ">";
  xml += "<p:encryptedKey" + attribute(p::kSpinCountAttribute, std::to_string(p::kWrittenSpinCount)) + cipher_attributes();
  xml += attribute(p::kSaltValueAttribute, json::base64_encode(password_salt));
  xml += attribute(p::kVerifierInputAttribute, json::base64_encode(encrypted_input.bytes));
  xml += attribute(p::kVerifierHashAttribute, json::base64_encode(encrypted_verifier.bytes));
  xml += attribute(p::kKeyValueAttribute, json::base64_encode(encrypted_key.bytes));
  xml += "/></keyEncryptor></keyEncryptors></encryption>";

  NewDescriptor result;
  std::vector<std::uint8_t>& out = result.descriptor;
  out.reserve(p::kDescriptorXmlAt + xml.size());
  append_u32(out, p::kDescriptorFormatTag);
  append_u32(out, static_cast<std::uint32_t>(xml.size() + p::kDescriptorXmlAt));
  append_u32(out, p::kDescriptorHeaderLength);
  append_u32(out, static_cast<std::uint32_t>(xml.size() + p::kDescriptorXmlAt - 16));
  append_u16(out, p::kDescriptorMajorVersion);
  append_u16(out, p::kDescriptorMinorVersion);
  append_u32(out, p::kDescriptorReserved);
  out.insert(out.end(), xml.begin(), xml.end());
  result.key = SectionKey(key.bytes, file_payload_iv(key_data_salt));
  return result;
}

}  // namespace onestore
