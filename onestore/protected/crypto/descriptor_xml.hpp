// The XML of an encryption descriptor, read into a small element tree, and the readers of its elements
// and attributes.
//
// The text is read with namespace processing: elements are matched by namespace URI and local name
// (whatever prefix names the namespace), attributes by local name alone. A document type declaration
// stops the reader before anything of it is read, and at most protection::kMaxXmlNodes nodes are read:
// the document itself, elements, text (a run of character data, CDATA sections included, between two
// other nodes), comments and processing instructions; attributes do not count. Text, comments and
// processing instructions are counted and then dropped: nothing reads them.
//
// Every reader fails with a Store error at offset 0; the messages are those below.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "onestore/protected/crypto/key.hpp"

namespace onestore {

struct XmlAttribute {
  std::string name;  // local name
  std::string value;
};

struct XmlElement {
  std::string space;  // namespace URI; empty for none
  std::string name;   // local name
  std::vector<XmlAttribute> attributes;  // document order
  std::vector<XmlElement> children;      // child elements, document order

  // The value of the first attribute with this local name, or null.
  const std::string* attribute(std::string_view local_name) const;
};

// The root element. "Invalid encryption metadata XML" for text that is not well-formed XML with
// namespaces, one with a document type declaration, or one of more than kMaxXmlNodes nodes.
ProtectionResult<XmlElement> parse_descriptor_xml(std::string_view text);

// The one child of `parent` with that namespace URI and local name. "Missing encryption metadata
// element" / "Repeated encryption metadata element".
ProtectionResult<const XmlElement*> find_encryption_element(const XmlElement& parent, std::string_view space,
                                                            std::string_view name);

// An unsigned decimal: surrounding Unicode white space dropped, an optional "+", digits only, at most
// 4294967295. "Missing encryption numeric attribute" / "Invalid encryption numeric attribute".
ProtectionResult<std::uint32_t> numeric_attribute(const XmlElement& element, std::string_view name);

// The cipher configuration of keyData or encryptedKey: saltSize 16, blockSize 16, keyBits 128, hashSize
// 20 (read in this order, numeric_attribute's failures passing through), then cipherAlgorithm "AES",
// cipherChaining "ChainingModeCBC", hashAlgorithm "SHA1" compared exactly. Another value:
// UnsupportedFormat; a text attribute absent: "Missing encryption algorithm attribute".
ProtectionResult<void> check_cipher_attributes(const XmlElement& element);

// Base64 with the standard alphabet and canonical "=" padding, after every ASCII white-space character
// (space, tab, line feed, form feed, carriage return) is removed wherever it stands. "Missing encryption
// metadata attribute" / "Invalid encryption metadata base64" / "Invalid encryption metadata byte length"
// (a decoded length other than 16, or 32 for the verifier hash).
ProtectionResult<std::array<std::uint8_t, 16>> base64_attribute(const XmlElement& element, std::string_view name);
// encryptedVerifierHashValue, 32 bytes.
ProtectionResult<std::array<std::uint8_t, 32>> verifier_hash_attribute(const XmlElement& element);

}  // namespace onestore
