// The encryption descriptor of a password-protected section: checking a password against it, which
// yields the section's key, and making a new one for a password.
//
// Layout (integers little-endian), at most 65536 bytes:
//   0   4  format tag              3
//   4   4  total length            the whole descriptor's length
//   8   4  header length           16
//   12  4  body length             total length - 16
//   16  2  major version           4
//   18  2  minor version           4
//   20  4  reserved                0x40
//   24     the descriptor XML      UTF-8, no terminator
//
// The XML (descriptor_xml.hpp for how it is read):
//   encryption                     root, encryption namespace, exactly two child elements:
//     keyData                      the cipher attributes and saltValue, the key-data salt
//     keyEncryptors                exactly one child element:
//       keyEncryptor               uri = the password namespace; exactly one child element:
//         encryptedKey             password namespace: the cipher attributes, spinCount, saltValue (the
//                                  password salt), encryptedVerifierHashInput (16 bytes),
//                                  encryptedVerifierHashValue (32), encryptedKeyValue (16), base64
// Only AES-128-CBC with SHA-1 and 16-byte salts is accepted or written. With H the password hash
// (password.hpp) over the password salt, each encrypted value is AES-128-CBC under the key derived from
// H with its own block key, the IV being the password salt. The password matches when SHA-1 of the
// decrypted verifier input equals the first 20 bytes of the decrypted verifier hash (the last 12 are
// not examined); the decrypted key value is then the section's payload key, and the file payloads' IV
// is the first 16 bytes of SHA-1(key-data salt, four zero bytes).
//
// A descriptor is written byte for byte as:
//   <?xml version="1.0" encoding="UTF-8" standalone="yes"?>CR LF
//   <encryption xmlns="<encryption namespace>" xmlns:p="<password namespace>"><keyData saltSize="16"
//   blockSize="16" keyBits="128" hashSize="20" cipherAlgorithm="AES" cipherChaining="ChainingModeCBC"
//   hashAlgorithm="SHA1" saltValue="..."/><keyEncryptors><keyEncryptor uri="<password namespace>">
//   <p:encryptedKey spinCount="100000" (the seven cipher attributes again) saltValue="..."
//   encryptedVerifierHashInput="..." encryptedVerifierHashValue="..." encryptedKeyValue="..."/>
//   </keyEncryptor></keyEncryptors></encryption>
// on one line, without spaces or line breaks between the elements.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "onestore/protected/crypto/key.hpp"
#include "onestore/support/error.hpp"

namespace onestore {

// Checks the password against the descriptor and gives the section's key. Draws the descriptor's spin
// count from `budget.spins` before hashing (WorkLimit, nothing drawn, when it holds less). Failures, the
// first one ending it: WorkLimit (a descriptor or password over 65536 bytes); "Truncated structure" at
// the offset of the field that does not fit (0, 4, 8, 12, 16); UnsupportedFormat (format tag, version,
// reserved word); "Inconsistent encryption metadata framing"; "Encryption metadata is not UTF-8"; the
// failures of the XML reader and the element and attribute readers (descriptor_xml.hpp);
// UnsupportedFormat for another root, other child counts or another key encryptor; WorkLimit (the
// spin count); WrongPassword.
ProtectionResult<SectionKey> unwrap_section_key(ByteView descriptor, std::string_view password, WorkBudget& budget);

struct NewDescriptor {
  SectionKey key;
  std::vector<std::uint8_t> descriptor;
};

// A new protection for the password: four fresh random values (the key-data salt, the password salt,
// the section key, the verifier input, drawn in this order), the descriptor laid out above with the
// spin count kWrittenSpinCount. Failures: WorkLimit (a password over 65536 bytes), "System random
// source failed".
ProtectionResult<NewDescriptor> write_encryption_descriptor(std::string_view password);

}  // namespace onestore
