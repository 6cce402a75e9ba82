// The constants of password protection: the encryption descriptor's framing and XML vocabulary, the one
// accepted cipher configuration, the block keys of the password key encryptor, the limits of an unlock
// and the start values of a work budget. The store's own constants (the key container's magic numbers,
// FileNodeIDs) are in read/schema.hpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace onestore::protection {

// --- Descriptor framing (laid out in descriptor.hpp) ---

inline constexpr std::uint32_t kDescriptorFormatTag = 3;
inline constexpr std::uint32_t kDescriptorHeaderLength = 16;
inline constexpr std::uint16_t kDescriptorMajorVersion = 4;
inline constexpr std::uint16_t kDescriptorMinorVersion = 4;
inline constexpr std::uint32_t kDescriptorReserved = 0x40;
inline constexpr std::size_t kDescriptorXmlAt = 24;

// --- Descriptor XML ---

inline constexpr std::string_view kEncryptionNamespace = "http://schemas.microsoft.com/office/2006/encryption";
inline constexpr std::string_view kPasswordNamespace =
    "http://schemas.microsoft.com/office/2006/keyEncryptor/password";

inline constexpr std::string_view kEncryptionElement = "encryption";
inline constexpr std::string_view kKeyDataElement = "keyData";
inline constexpr std::string_view kKeyEncryptorsElement = "keyEncryptors";
inline constexpr std::string_view kKeyEncryptorElement = "keyEncryptor";
inline constexpr std::string_view kEncryptedKeyElement = "encryptedKey";

inline constexpr std::string_view kUriAttribute = "uri";
inline constexpr std::string_view kSaltSizeAttribute = "saltSize";
inline constexpr std::string_view kBlockSizeAttribute = "blockSize";
inline constexpr std::string_view kKeyBitsAttribute = "keyBits";
inline constexpr std::string_view kHashSizeAttribute = "hashSize";
inline constexpr std::string_view kCipherAlgorithmAttribute = "cipherAlgorithm";
inline constexpr std::string_view kCipherChainingAttribute = "cipherChaining";
inline constexpr std::string_view kHashAlgorithmAttribute = "hashAlgorithm";
inline constexpr std::string_view kSpinCountAttribute = "spinCount";
inline constexpr std::string_view kSaltValueAttribute = "saltValue";
inline constexpr std::string_view kVerifierInputAttribute = "encryptedVerifierHashInput";
inline constexpr std::string_view kVerifierHashAttribute = "encryptedVerifierHashValue";
inline constexpr std::string_view kKeyValueAttribute = "encryptedKeyValue";

// The one configuration accepted and written: AES-128 in CBC chaining, SHA-1, 16-byte salts.
inline constexpr std::uint32_t kSaltSize = 16;
inline constexpr std::uint32_t kBlockSize = 16;
inline constexpr std::uint32_t kKeyBits = 128;
inline constexpr std::uint32_t kHashSize = 20;
inline constexpr std::string_view kCipherAlgorithm = "AES";
inline constexpr std::string_view kCipherChaining = "ChainingModeCBC";
inline constexpr std::string_view kHashAlgorithm = "SHA1";

// At most this many nodes in the descriptor XML: the document, elements, text, comments and processing
// instructions (attributes do not count).
inline constexpr std::size_t kMaxXmlNodes = 64;

// --- Password key encryptor ---

using BlockKey = std::array<std::uint8_t, 8>;
inline constexpr BlockKey kVerifierInputBlockKey = {0xFE, 0xA7, 0xD2, 0x76, 0x3B, 0x4B, 0x9E, 0x79};
inline constexpr BlockKey kVerifierHashBlockKey = {0xD7, 0xAA, 0x0F, 0x6D, 0x30, 0x61, 0x34, 0x4E};
inline constexpr BlockKey kKeyValueBlockKey = {0x14, 0x6E, 0x0B, 0xE7, 0xAB, 0xAC, 0xD0, 0xD6};

// The spin count of every descriptor written.
inline constexpr std::uint32_t kWrittenSpinCount = 100000;

// --- Limits ---

inline constexpr std::size_t kMaxDescriptorBytes = 65536;
inline constexpr std::size_t kMaxPasswordBytes = 65536;

// Start values of every work budget.
inline constexpr std::uint64_t kBudgetSpins = 1000000;
inline constexpr std::uint64_t kBudgetBytes = 268435456;
inline constexpr std::uint64_t kBudgetObjects = 1000000;

}  // namespace onestore::protection
