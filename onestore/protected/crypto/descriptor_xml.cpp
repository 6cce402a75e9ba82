#include "onestore/protected/crypto/descriptor_xml.hpp"

#include <expat.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "onestore/protected/crypto/schema.hpp"
#include "onestore/support/base64.hpp"
#include "onestore/support/text.hpp"

namespace onestore {
namespace {

namespace p = protection;

constexpr const char* kInvalidXml = "Invalid encryption metadata XML";

// Expanded names arrive as "URI<separator>local name"; a space cannot stand in a local name, so the
// last space of a name separates them.
constexpr char kNameSeparator = ' ';

void split_name(const XML_Char* expanded, std::string& space, std::string& name) {
  const std::string_view text(expanded);
  const std::size_t at = text.rfind(kNameSeparator);
  if (at == std::string_view::npos) {
    space.clear();
    name.assign(text);
    return;
  }
  space.assign(text.substr(0, at));
  name.assign(text.substr(at + 1));
}

struct ParserFree {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

// What the handlers build: the element tree, the open elements and the node count.
class TreeBuilder {
 public:
  explicit TreeBuilder(XML_Parser parser) : parser_(parser) {}

  std::optional<XmlElement>& root() { return root_; }
  bool refused() const { return refused_; }

  static void XMLCALL start_element(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& self = *static_cast<TreeBuilder*>(data);
    if (!self.count_node(false)) return;
    XmlElement element;
    split_name(name, element.space, element.name);
    std::string ignored_space;
    for (const XML_Char** a = attributes; a[0]; a += 2) {
      XmlAttribute& attribute = element.attributes.emplace_back();
      split_name(a[0], ignored_space, attribute.name);
      attribute.value = a[1];
    }
    // The open elements are the last child of their parents, so adding a child to the innermost one
    // never moves an element that is still open.
    XmlElement* added = nullptr;
    if (self.open_.empty()) {
      added = &self.root_.emplace(std::move(element));
    } else {
      added = &self.open_.back()->children.emplace_back(std::move(element));
    }
    self.open_.push_back(added);
  }

  static void XMLCALL end_element(void* data, const XML_Char*) {
    auto& self = *static_cast<TreeBuilder*>(data);
    self.in_text_ = false;
    if (!self.open_.empty()) self.open_.pop_back();
  }

  static void XMLCALL character_data(void* data, const XML_Char*, int) {
    auto& self = *static_cast<TreeBuilder*>(data);
    if (self.in_text_) return;
    if (self.count_node(true)) self.in_text_ = true;
  }

  static void XMLCALL comment(void* data, const XML_Char*) { static_cast<TreeBuilder*>(data)->count_node(false); }

  static void XMLCALL processing_instruction(void* data, const XML_Char*, const XML_Char*) {
    static_cast<TreeBuilder*>(data)->count_node(false);
  }

  static void XMLCALL start_doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    static_cast<TreeBuilder*>(data)->refuse();
  }

 private:
  // Counts one more node; past the limit the parse is stopped.
  bool count_node(bool text) {
    if (refused_) return false;
    in_text_ = text;
    if (++nodes_ > p::kMaxXmlNodes) {
      refuse();
      return false;
    }
    return true;
  }

  void refuse() {
    refused_ = true;
    XML_StopParser(parser_, XML_FALSE);
  }

  XML_Parser parser_;
  std::optional<XmlElement> root_;
  std::vector<XmlElement*> open_;
  std::size_t nodes_ = 1;  // the document
  bool in_text_ = false;
  bool refused_ = false;
};

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The text without the Unicode white space at either end. Attribute values are well-formed UTF-8
// (the reader has checked the whole text).
std::string_view trim_unicode_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    auto c = next_utf8_code_point(text, next);
    if (!c || !is_unicode_space(*c)) break;
    begin = next;
  }
  std::size_t end = begin;
  for (std::size_t at = begin; at < text.size();) {
    auto c = next_utf8_code_point(text, at);
    if (!c || !is_unicode_space(*c)) end = at;
  }
  return text.substr(begin, end - begin);
}

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

template <std::size_t N>
ProtectionResult<std::array<std::uint8_t, N>> decoded_attribute(const XmlElement& element, std::string_view name) {
  const std::string* value = element.attribute(name);
  if (!value) return store_failure("Missing encryption metadata attribute", 0);
  std::string text;
  text.reserve(value->size());
  std::copy_if(value->begin(), value->end(), std::back_inserter(text), [](char c) { return !is_ascii_space(c); });
  auto decoded = json::base64_decode(text);
  if (!decoded) return store_failure("Invalid encryption metadata base64", 0);
  if (decoded->size() != N) return store_failure("Invalid encryption metadata byte length", 0);
  std::array<std::uint8_t, N> bytes{};
  std::copy(decoded->begin(), decoded->end(), bytes.begin());
  return bytes;
}

}  // namespace

const std::string* XmlElement::attribute(std::string_view local_name) const {
  for (const XmlAttribute& a : attributes) {
    if (a.name == local_name) return &a.value;
  }
  return nullptr;
}

ProtectionResult<XmlElement> parse_descriptor_xml(std::string_view text) {
  // The text is read as UTF-8 whatever its declaration says.
  const std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreateNS("UTF-8", kNameSeparator));
  if (!parser) end_on_broken("XML reader", "a parser can be made");
  TreeBuilder builder(parser.get());
  XML_SetUserData(parser.get(), &builder);
  XML_SetStartDoctypeDeclHandler(parser.get(), &TreeBuilder::start_doctype);
  XML_SetElementHandler(parser.get(), &TreeBuilder::start_element, &TreeBuilder::end_element);
  XML_SetCharacterDataHandler(parser.get(), &TreeBuilder::character_data);
  XML_SetCommentHandler(parser.get(), &TreeBuilder::comment);
  XML_SetProcessingInstructionHandler(parser.get(), &TreeBuilder::processing_instruction);
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

  // Descriptors are at most 64 KiB, well within an int.
  const XML_Status status = XML_Parse(parser.get(), text.data(), static_cast<int>(text.size()), XML_TRUE);
  if (status != XML_STATUS_OK || builder.refused() || !builder.root()) return store_failure(kInvalidXml, 0);
  return std::move(*builder.root());
}

ProtectionResult<const XmlElement*> find_encryption_element(const XmlElement& parent, std::string_view space,
                                                            std::string_view name) {
  const XmlElement* found = nullptr;
  for (const XmlElement& child : parent.children) {
    if (child.space != space || child.name != name) continue;
    if (found) return store_failure("Repeated encryption metadata element", 0);
    found = &child;
  }
  if (!found) return store_failure("Missing encryption metadata element", 0);
  return found;
}

ProtectionResult<std::uint32_t> numeric_attribute(const XmlElement& element, std::string_view name) {
  const std::string* value = element.attribute(name);
  if (!value) return store_failure("Missing encryption numeric attribute", 0);
  auto invalid = [] { return store_failure("Invalid encryption numeric attribute", 0); };
  std::string_view digits = trim_unicode_space(*value);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return invalid();
  std::uint64_t number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return invalid();
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
    if (number > 0xFFFFFFFFu) return invalid();
  }
  return static_cast<std::uint32_t>(number);
}

ProtectionResult<void> check_cipher_attributes(const XmlElement& element) {
  struct Numeric {
    std::string_view name;
    std::uint32_t accepted;
  };
  for (const Numeric& n : {Numeric{p::kSaltSizeAttribute, p::kSaltSize}, Numeric{p::kBlockSizeAttribute, p::kBlockSize},
                           Numeric{p::kKeyBitsAttribute, p::kKeyBits}, Numeric{p::kHashSizeAttribute, p::kHashSize}}) {
    auto value = numeric_attribute(element, n.name);
    if (!value) return std::unexpected(value.error());
    if (*value != n.accepted) return protection_failure(ProtectionError::unsupported_format());
  }
  struct Text {
    std::string_view name;
    std::string_view accepted;
  };
  for (const Text& t : {Text{p::kCipherAlgorithmAttribute, p::kCipherAlgorithm},
                        Text{p::kCipherChainingAttribute, p::kCipherChaining},
                        Text{p::kHashAlgorithmAttribute, p::kHashAlgorithm}}) {
    const std::string* value = element.attribute(t.name);
    if (!value) return store_failure("Missing encryption algorithm attribute", 0);
    if (*value != t.accepted) return protection_failure(ProtectionError::unsupported_format());
  }
  return {};
}

ProtectionResult<std::array<std::uint8_t, 16>> base64_attribute(const XmlElement& element, std::string_view name) {
  return decoded_attribute<16>(element, name);
}

ProtectionResult<std::array<std::uint8_t, 32>> verifier_hash_attribute(const XmlElement& element) {
  return decoded_attribute<32>(element, p::kVerifierHashAttribute);
}

}  // namespace onestore
