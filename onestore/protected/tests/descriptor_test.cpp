// Unlocking against descriptors: a known answer computed independently, the writer's own descriptors,
// the work budget, and the failure table of the framing, the XML and its readers.
#include "onestore/protected/crypto/descriptor.hpp"
#include "onestore/protected/crypto/descriptor_xml.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "onestore/protected/tests/protection_fixture.hpp"
#include "onestore/support/base64.hpp"

namespace onestore {
namespace {
namespace descriptor_test {

using namespace testing;

const ProtectionError kWrongPassword = ProtectionError::wrong_password();
const ProtectionError kUnsupported = ProtectionError::unsupported_format();
const ProtectionError kWorkLimit = ProtectionError::work_limit();
ProtectionError store(const char* message, std::uint64_t offset = 0) {
  return ProtectionError::from_store(Error{offset, message});
}

template <std::size_t N>
Bytes vec(const std::array<std::uint8_t, N>& a) {
  return Bytes(a.begin(), a.end());
}

// `text` with the first `from` replaced; a fixture that no longer holds `from` fails the test.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Values computed by a one-off script, independently of this code: the parts of DescriptorParts{}.
TEST(ProtectedDescriptor, UnlocksAKnownDescriptor) {
  const DescriptorValues known{"EBESExQVFhcYGRobHB0eHw==", "ICEiIyQlJicoKSorLC0uLw==", "yDFBlAEyYh0sdCpVzDBhNQ==",
                               "ABmpKAyvWe/jDSHIqkUkXaCNwXUCVhL5+qolzS9ZYHo=", "iUyn+o3/FYBGt/blNqmrQA=="};
  const Bytes descriptor = frame_descriptor(descriptor_xml(known, "1000"));
  WorkBudget budget;
  auto key = unwrap_section_key(descriptor, "Quillmere \u00e9t\u00e9", budget);
  ASSERT_TRUE(key) << key.error();
  EXPECT_EQ(vec(key->key), vec(counting_block(0x40)));
  EXPECT_EQ(vec(key->file_iv),
            (Bytes{0xE6, 0x5D, 0x52, 0x49, 0x80, 0xA4, 0xEF, 0x5C, 0x86, 0xA3, 0xFB, 0xEE, 0x28, 0x33, 0xE1, 0x01}));
  EXPECT_EQ(budget.spins, 1000000u - 1000u);

  // The fixture makes the same values from the primitives.
  const DescriptorValues made = descriptor_values(DescriptorParts{});
  EXPECT_EQ(made.verifier_input, known.verifier_input);
  EXPECT_EQ(made.verifier_hash, known.verifier_hash);
  EXPECT_EQ(made.key_value, known.key_value);

  for (const char* other : {"Quillmere ete", "", "quillmere \u00e9t\u00e9"}) {
    WorkBudget fresh;
    EXPECT_EQ(unwrap_section_key(descriptor, other, fresh).error(), kWrongPassword) << other;
  }
}

TEST(ProtectedDescriptor, WrittenDescriptorsUnlockWithTheirPasswordOnly) {
  auto written = write_encryption_descriptor("s\u00e9same \U0001F511");
  ASSERT_TRUE(written) << written.error();
  const Bytes& d = written->descriptor;
  ASSERT_GT(d.size(), 24u);
  EXPECT_EQ(load_u32(d.data()), 3u);
  EXPECT_EQ(load_u32(d.data() + 4), d.size());
  EXPECT_EQ(load_u32(d.data() + 8), 16u);
  EXPECT_EQ(load_u32(d.data() + 12), d.size() - 16);
  EXPECT_EQ(load_u16(d.data() + 16), 4u);
  EXPECT_EQ(load_u16(d.data() + 18), 4u);
  EXPECT_EQ(load_u32(d.data() + 20), 0x40u);
  const std::string xml(d.begin() + 24, d.end());
  // The layout byte for byte, with the random values in their places.
  const std::size_t salt_at = xml.find("saltValue=\"") + 11;
  const std::size_t password_salt_at = xml.find("saltValue=\"", salt_at) + 11;
  const std::size_t input_at = xml.find("encryptedVerifierHashInput=\"") + 28;
  const std::size_t hash_at = xml.find("encryptedVerifierHashValue=\"") + 28;
  const std::size_t key_at = xml.find("encryptedKeyValue=\"") + 19;
  DescriptorValues values{xml.substr(password_salt_at, 24), xml.substr(salt_at, 24), xml.substr(input_at, 24),
                          xml.substr(hash_at, 44), xml.substr(key_at, 24)};
  EXPECT_EQ(xml, descriptor_xml(values, "100000"));

  WorkBudget budget;
  auto key = unwrap_section_key(d, "s\u00e9same \U0001F511", budget);
  ASSERT_TRUE(key) << key.error();
  EXPECT_EQ(key->key, written->key.key);
  EXPECT_EQ(key->file_iv, written->key.file_iv);
  EXPECT_EQ(budget.spins, 900000u);
  WorkBudget other;
  EXPECT_EQ(unwrap_section_key(d, "sesame", other).error(), kWrongPassword);

  auto again = write_encryption_descriptor("s\u00e9same \U0001F511");
  ASSERT_TRUE(again);
  EXPECT_NE(again->descriptor, d) << "fresh salts, key and verifier each time";
  EXPECT_NE(again->key.key, written->key.key);

  EXPECT_EQ(write_encryption_descriptor(std::string(65537, 'p')).error(), kWorkLimit);
}

TEST(ProtectedDescriptor, SpinCountsAgainstTheBudget) {
  struct Case {
    const char* label;
    std::uint32_t spin_count;
    std::uint64_t budget;
    bool unlocks;
    std::uint64_t left;
  };
  const std::vector<Case> cases = {
      {"no spins: H0 alone", 0, 1000000, true, 1000000},
      {"the whole budget", 7, 7, true, 0},
      {"one spin past the budget, refused before hashing", 8, 7, false, 7},
      {"past the budget of an unlock", 1000001, 1000000, false, 1000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DescriptorParts parts;
    parts.spin_count = c.spin_count;
    // A descriptor over 1000000 spins is never hashed by its maker either: it is assembled as text.
    const DescriptorValues values = descriptor_values(parts.spin_count > 1000 ? DescriptorParts{} : parts);
    const Bytes descriptor = frame_descriptor(descriptor_xml(values, std::to_string(c.spin_count)));
    WorkBudget budget;
    budget.spins = c.budget;
    auto key = unwrap_section_key(descriptor, parts.password, budget);
    if (c.unlocks) {
      EXPECT_TRUE(key) << key.error();
    } else {
      EXPECT_EQ(key.error(), kWorkLimit);
    }
    EXPECT_EQ(budget.spins, c.left);
  }
}

TEST(ProtectedDescriptor, FramingFailures) {
  const Bytes good = descriptor_bytes();
  auto with_u32 = [&](std::size_t at, std::uint32_t value) {
    Bytes d = good;
    store_u32(d.data() + at, value);
    return d;
  };
  auto with_u16 = [&](std::size_t at, std::uint16_t value) {
    Bytes d = good;
    store_u16(d.data() + at, value);
    return d;
  };
  Bytes not_utf8 = frame_descriptor("<encryption/>");
  not_utf8[30] = 0xC0;  // an overlong lead byte
  struct Case {
    const char* label;
    Bytes descriptor;
    std::size_t password_size;
    ProtectionError error;
  };
  const std::vector<Case> cases = {
      {"a descriptor over 64 KiB", Bytes(65537, 3), 8, kWorkLimit},
      {"a password over 64 KiB", good, 65537, kWorkLimit},
      {"three bytes", Bytes{3, 0, 0}, 8, store("Truncated structure", 0)},
      {"another format tag", ByteWriter().u32(2).data, 8, kUnsupported},
      {"the tag alone", ByteWriter().u32(3).u16(0).data, 8, store("Truncated structure", 4)},
      {"ten bytes", ByteWriter().u32(3).u32(10).u16(16).data, 8, store("Truncated structure", 8)},
      {"no body length", ByteWriter().u32(3).u32(14).u32(16).u16(0).data, 8, store("Truncated structure", 12)},
      {"a total length that is not the descriptor's", with_u32(4, static_cast<std::uint32_t>(good.size() + 1)), 8,
       store("Inconsistent encryption metadata framing")},
      {"a header length other than 16", with_u32(8, 24), 8, store("Inconsistent encryption metadata framing")},
      {"a body length other than the rest", with_u32(12, 8), 8, store("Inconsistent encryption metadata framing")},
      {"no version", ByteWriter().u32(3).u32(20).u32(16).u32(4).u32(0x00040004).data, 8, store("Truncated structure", 16)},
      {"version 3.4", with_u16(16, 3), 8, kUnsupported},
      {"version 4.2", with_u16(18, 2), 8, kUnsupported},
      {"another reserved word", with_u32(20, 0x41), 8, kUnsupported},
      {"XML that is not UTF-8", not_utf8, 8, store("Encryption metadata is not UTF-8")},
  };
  for (const Case& c : cases) {
    WorkBudget budget;
    EXPECT_EQ(unwrap_section_key(c.descriptor, std::string(c.password_size, 'p'), budget).error(), c.error)
        << c.label;
    EXPECT_EQ(budget.spins, 1000000u) << c.label;
  }
}

TEST(ProtectedDescriptor, XmlFailures) {
  const DescriptorParts parts;
  const std::string good = descriptor_xml(parts);
  const std::string encryption_ns = "http://schemas.microsoft.com/office/2006/encryption";
  std::string comments;
  for (int i = 0; i < 58; ++i) comments += "<!--c-->";  // with the document and 5 elements: 64 nodes
  const std::string key_data_element = good.substr(good.find("<keyData"), good.find("/>", good.find("<keyData")) + 2 - good.find("<keyData"));
  const std::string key_data = "saltValue=\"" + descriptor_values(parts).key_data_salt + "\"";
  struct Case {
    const char* label;
    std::string xml;
    std::optional<ProtectionError> error;  // none: unlocks
  };
  const std::vector<Case> cases = {
      {"the fixture unlocks", good, std::nullopt},
      {"not well-formed", good.substr(0, good.size() - 3), store("Invalid encryption metadata XML")},
      {"two root elements", good + "<encryption/>", store("Invalid encryption metadata XML")},
      {"an unbound prefix", replaced(good, "<p:encryptedKey", "<q:encryptedKey"), store("Invalid encryption metadata XML")},
      {"a document type declaration", replaced(good, "\r\n", "\r\n<!DOCTYPE encryption [<!ENTITY e \"x\">]>"),
       store("Invalid encryption metadata XML")},
      {"64 nodes", replaced(good, "<keyData", comments + "<keyData"), std::nullopt},
      {"65 nodes", replaced(good, "<keyData", comments + "<?pi?><keyData"), store("Invalid encryption metadata XML")},
      {"text between comments is one node each run", replaced(good, "<keyData", comments.substr(8) + "x<![CDATA[y]]>z<keyData"),
       std::nullopt},
      {"another root element", replaced(replaced(good, "<encryption ", "<encrypted "), "</encryption>", "</encrypted>"),
       kUnsupported},
      {"the root in no namespace", replaced(good, "xmlns=\"" + encryption_ns + "\"", ""), kUnsupported},
      {"no keyData", replaced(good, key_data_element, ""), store("Missing encryption metadata element")},
      {"two keyData", replaced(good, key_data_element, key_data_element + key_data_element),
       store("Repeated encryption metadata element")},
      {"a third child element", replaced(good, "</encryption>", "<dataIntegrity/></encryption>"), kUnsupported},
      {"two key encryptors", replaced(good, "</keyEncryptors>", "<keyEncryptor/></keyEncryptors>"), kUnsupported},
      {"another key encryptor uri", replaced(good, "uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\"",
                                             "uri=\"urn:example:another-encryptor\""),
       kUnsupported},
      {"no uri", replaced(good, "uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\"", ""),
       kUnsupported},
      {"two children of the key encryptor", replaced(good, "</keyEncryptor>", "<p:encryptedKey/></keyEncryptor>"),
       kUnsupported},
      {"encryptedKey in the encryption namespace", replaced(replaced(good, "<p:encryptedKey", "<encryptedKey"), "", ""),
       store("Missing encryption metadata element")},
      {"any prefix names the namespaces",
       replaced(replaced(replaced(replaced(replaced(replaced(replaced(replaced(good, "<encryption xmlns=", "<e:encryption xmlns:e="),
                                                                      "xmlns:p=", "xmlns:k="),
                                                             "<keyData", "<e:keyData"),
                                                    "<keyEncryptors>", "<e:keyEncryptors>"),
                                           "<keyEncryptor ", "<e:keyEncryptor "),
                                  "<p:encryptedKey", "<k:encryptedKey"),
                         "</keyEncryptor></keyEncryptors></encryption>", "</e:keyEncryptor></e:keyEncryptors></e:encryption>"),
                "", ""),
       std::nullopt},
      {"cipherAlgorithm compared exactly", replaced(good, "cipherAlgorithm=\"AES\"", "cipherAlgorithm=\"aes\""), kUnsupported},
      {"another salt size", replaced(good, "saltSize=\"16\"", "saltSize=\"17\""), kUnsupported},
      {"another hash size on the key", replaced(replaced(good, "hashSize=\"20\"", "hashSize=\"20\""), "spinCount=\"1000\" saltSize=\"16\" blockSize=\"16\" keyBits=\"128\" hashSize=\"20\"", "spinCount=\"1000\" saltSize=\"16\" blockSize=\"16\" keyBits=\"128\" hashSize=\"32\""),
       kUnsupported},
      {"no hashAlgorithm", replaced(good, " hashAlgorithm=\"SHA1\"", ""), store("Missing encryption algorithm attribute")},
      {"no keyBits", replaced(good, " keyBits=\"128\"", ""), store("Missing encryption numeric attribute")},
      {"a numeric attribute comes before the texts", replaced(replaced(good, " cipherChaining=\"ChainingModeCBC\"", ""), "keyBits=\"128\"", "keyBits=\"x\""),
       store("Invalid encryption numeric attribute")},
      {"no spin count", replaced(good, "spinCount=\"1000\"", ""), store("Missing encryption numeric attribute")},
      {"a spin count with white space and a plus", replaced(good, "spinCount=\"1000\"", "spinCount=\" \t+1000\u3000\""),
       std::nullopt},
      {"a negative spin count", replaced(good, "spinCount=\"1000\"", "spinCount=\"-1000\""),
       store("Invalid encryption numeric attribute")},
      {"an empty spin count", replaced(good, "spinCount=\"1000\"", "spinCount=\" \""),
       store("Invalid encryption numeric attribute")},
      {"a lone plus", replaced(good, "spinCount=\"1000\"", "spinCount=\"+\""), store("Invalid encryption numeric attribute")},
      {"an exponent", replaced(good, "spinCount=\"1000\"", "spinCount=\"1e3\""), store("Invalid encryption numeric attribute")},
      {"beyond 32 bits", replaced(good, "spinCount=\"1000\"", "spinCount=\"4294967296\""),
       store("Invalid encryption numeric attribute")},
      {"base64 broken across lines", replaced(good, "saltValue=\"EBES", "saltValue=\"\r\n  EB ES\t"), std::nullopt},
      {"base64 missing its padding", replaced(good, "EBESExQVFhcYGRobHB0eHw==", "EBESExQVFhcYGRobHB0eHw"),
       store("Invalid encryption metadata base64")},
      {"base64 with leftover bits", replaced(good, "EBESExQVFhcYGRobHB0eHw==", "EBESExQVFhcYGRobHB0eHx=="),
       store("Invalid encryption metadata base64")},
      {"a salt of 15 bytes", replaced(good, "EBESExQVFhcYGRobHB0eHw==", "EBESExQVFhcYGRobHB0e"),
       store("Invalid encryption metadata byte length")},
      {"a verifier hash of 16 bytes",
       replaced(good, "encryptedVerifierHashValue=\"" + descriptor_values(parts).verifier_hash,
                "encryptedVerifierHashValue=\"" + descriptor_values(parts).verifier_input),
       store("Invalid encryption metadata byte length")},
      {"no password salt", replaced(good, " saltValue=\"EBESExQVFhcYGRobHB0eHw==\"", ""),
       store("Missing encryption metadata attribute")},
      // The key-data salt is read only once the password matched.
      {"no key-data salt", replaced(good, " " + key_data, ""), store("Missing encryption metadata attribute")},
  };
  for (const Case& c : cases) {
    WorkBudget budget;
    auto key = unwrap_section_key(frame_descriptor(c.xml), parts.password, budget);
    if (c.error) {
      EXPECT_EQ(key.error(), *c.error) << c.label;
    } else {
      EXPECT_TRUE(key) << c.label << ": " << key.error();
    }
  }
  WorkBudget budget;
  EXPECT_EQ(unwrap_section_key(frame_descriptor(replaced(good, " " + key_data, "")), "wrong", budget).error(),
            kWrongPassword)
      << "the password is tested before the key-data salt is read";
}

XmlElement element_with(std::string_view name, std::string value) {
  XmlElement element;
  element.attributes.push_back(XmlAttribute{std::string(name), std::move(value)});
  return element;
}

TEST(ProtectedDescriptor, NumericAttributes) {
  const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> cases = {
      {"0", 0u},
      {"007", 7u},
      {"+16", 16u},
      {"\u00a0 16\u2028", 16u},
      {"4294967295", 4294967295u},
      {"4294967296", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"++1", std::nullopt},
      {"-0", std::nullopt},
      {"1 6", std::nullopt},
      {"0x10", std::nullopt},
      {"\u0661", std::nullopt},  // a digit, but not an ASCII one
  };
  for (const auto& [text, value] : cases) {
    auto read = numeric_attribute(element_with("n", text), "n");
    if (value) {
      EXPECT_EQ(read, *value) << text;
    } else {
      EXPECT_EQ(read.error(), store("Invalid encryption numeric attribute")) << text;
    }
  }
  EXPECT_EQ(numeric_attribute(element_with("m", "1"), "n").error(), store("Missing encryption numeric attribute"));
}

TEST(ProtectedDescriptor, Base64Attributes) {
  EXPECT_EQ(vec(*base64_attribute(element_with("v", "AAECAwQFBgcICQoLDA0ODw=="), "v")), vec(counting_block(0)));
  EXPECT_EQ(vec(*base64_attribute(element_with("v", "\fAAEC AwQF\nBgcI\rCQoL\tDA0ODw= ="), "v")), vec(counting_block(0)));
  EXPECT_EQ(base64_attribute(element_with("v", "AAECAwQFBgcICQoLDA0ODw=\u00a0="), "v").error(),
            store("Invalid encryption metadata base64"))
      << "only ASCII white space is dropped";
  EXPECT_EQ(base64_attribute(element_with("v", "AAECAwQFBgcICQoLDA0ODw=="), "w").error(),
            store("Missing encryption metadata attribute"));
  const std::string thirty_two = json::base64_encode(Bytes(32, 7));
  EXPECT_EQ(verifier_hash_attribute(element_with("encryptedVerifierHashValue", thirty_two)), (std::array<std::uint8_t, 32>{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}));
  EXPECT_EQ(base64_attribute(element_with("v", thirty_two), "v").error(), store("Invalid encryption metadata byte length"));
}

TEST(ProtectedDescriptor, FindsElementsByNamespaceAndLocalName) {
  auto root = parse_descriptor_xml(
      "<r xmlns:a=\"urn:a\" xmlns:b=\"urn:a\"><a:x n=\"1\"/><x/><c:x xmlns:c=\"urn:c\"/></r>");
  ASSERT_TRUE(root) << root.error();
  EXPECT_EQ(root->children.size(), 3u);
  auto none = find_encryption_element(*root, "", "x");
  ASSERT_TRUE(none);
  EXPECT_EQ((*none)->attributes.size(), 0u);
  auto a = find_encryption_element(*root, "urn:a", "x");
  ASSERT_TRUE(a);
  EXPECT_EQ(*(*a)->attribute("n"), "1");
  EXPECT_EQ(find_encryption_element(*root, "urn:b", "x").error(), store("Missing encryption metadata element"));
  auto twice = parse_descriptor_xml("<r xmlns:a=\"urn:a\" xmlns:b=\"urn:a\"><a:x/><b:x/></r>");
  ASSERT_TRUE(twice);
  EXPECT_EQ(find_encryption_element(*twice, "urn:a", "x").error(), store("Repeated encryption metadata element"));
  // Attributes by local name, whatever their namespace.
  auto prefixed = parse_descriptor_xml("<r xmlns:a=\"urn:a\" a:n=\"2\"/>");
  ASSERT_TRUE(prefixed);
  EXPECT_EQ(*prefixed->attribute("n"), "2");
}

}  // namespace descriptor_test
}  // namespace
}  // namespace onestore
