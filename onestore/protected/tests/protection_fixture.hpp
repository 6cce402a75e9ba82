// Test-side protections: encryption descriptors assembled here from the primitives with any spin count
// and any XML around the values (so that unlocking costs a few spins, and one part can be broken at a
// time), the protections unlocked from them, and protected sections written by the store writer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "onestore/protected/cipher.hpp"
#include "onestore/protected/crypto/descriptor.hpp"
#include "onestore/protected/crypto/password.hpp"
#include "onestore/protected/crypto/primitives.hpp"
#include "onestore/protected/crypto/schema.hpp"
#include "onestore/protected/protection.hpp"
#include "onestore/read/files.hpp"
#include "onestore/read/graph.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/read/store.hpp"
#include "onestore/read/tests/image_builder.hpp"
#include "onestore/read/tests/section_fixture.hpp"
#include "onestore/support/base64.hpp"
#include "onestore/write/create.hpp"
#include "onestore/write/rewrite.hpp"

namespace onestore::testing {

using Bytes = std::vector<std::uint8_t>;
using Block = std::array<std::uint8_t, 16>;

inline Bytes vec_of(ByteView bytes) { return Bytes(bytes.begin(), bytes.end()); }

inline Block counting_block(std::uint8_t first) {
  Block block{};
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(first + i);
  return block;
}

// What a descriptor is made from.
struct DescriptorParts {
  std::string password = "Quillmere \u00e9t\u00e9";
  std::uint32_t spin_count = 1000;
  Block password_salt = counting_block(0x10);
  Block key_data_salt = counting_block(0x20);
  Block verifier_input = counting_block(0x30);
  Block key = counting_block(0x40);
};

// The base64 attribute values of a descriptor made from the parts.
struct DescriptorValues {
  std::string password_salt;
  std::string key_data_salt;
  std::string verifier_input;
  std::string verifier_hash;
  std::string key_value;
};

inline DescriptorValues descriptor_values(const DescriptorParts& parts) {
  namespace p = protection;
  const PasswordHash hash = password_hash(parts.password_salt, parts.password, parts.spin_count);
  auto encrypted = [&](const p::BlockKey& block_key, Bytes value) {
    const DerivedKey key = block_key_hash(hash.view(), block_key);
    aes_cbc_encrypt(key.bytes, parts.password_salt, value);
    return json::base64_encode(value);
  };
  const Sha1Digest digest = sha1(parts.verifier_input);
  Bytes verifier(digest.begin(), digest.end());
  verifier.resize(32, 0);
  return DescriptorValues{json::base64_encode(parts.password_salt), json::base64_encode(parts.key_data_salt),
                          encrypted(p::kVerifierInputBlockKey, Bytes(parts.verifier_input.begin(), parts.verifier_input.end())),
                          encrypted(p::kVerifierHashBlockKey, verifier),
                          encrypted(p::kKeyValueBlockKey, Bytes(parts.key.begin(), parts.key.end()))};
}

inline constexpr std::string_view kCipherAttributes =
    " saltSize=\"16\" blockSize=\"16\" keyBits=\"128\" hashSize=\"20\" cipherAlgorithm=\"AES\""
    " cipherChaining=\"ChainingModeCBC\" hashAlgorithm=\"SHA1\"";

// The XML as the writer lays it out, with the given spin count text.
inline std::string descriptor_xml(const DescriptorValues& v, std::string_view spin_count) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
  xml += "<encryption xmlns=\"http://schemas.microsoft.com/office/2006/encryption\" "
         "xmlns:p=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">";
  xml += "<keyData" + std::string(kCipherAttributes) + " saltValue=\"" + v.key_data_salt + "\"/>";
  xml += "<keyEncryptors><keyEncryptor uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">";
  xml += "<p:encryptedKey spinCount=\"" + std::string(spin_count) + "\"" + std::string(kCipherAttributes);
  xml += " saltValue=\"" + v.password_salt + "\" encryptedVerifierHashInput=\"" + v.verifier_input +
         "\" encryptedVerifierHashValue=\"" + v.verifier_hash + "\" encryptedKeyValue=\"" + v.key_value + "\"/>";
  xml += "</keyEncryptor></keyEncryptors></encryption>";
  return xml;
}

inline std::string descriptor_xml(const DescriptorParts& parts) {
  return descriptor_xml(descriptor_values(parts), std::to_string(parts.spin_count));
}

// The 24-byte framing around the XML.
inline Bytes frame_descriptor(std::string_view xml) {
  const auto length = static_cast<std::uint32_t>(xml.size() + 24);
  Bytes out = ByteWriter().u32(3).u32(length).u32(16).u32(length - 16).u16(4).u16(4).u32(0x40).data;
  out.insert(out.end(), xml.begin(), xml.end());
  return out;
}

inline Bytes descriptor_bytes(const DescriptorParts& parts = {}) { return frame_descriptor(descriptor_xml(parts)); }

// A protection unlocked from a cheap descriptor: what unlock_section would give for a section carrying it.
inline SectionProtection cheap_protection(const DescriptorParts& parts = {}) {
  const Bytes descriptor = descriptor_bytes(parts);
  WorkBudget budget;
  auto key = unwrap_section_key(descriptor, parts.password, budget);
  if (!key) end_on_broken("test protection", "a fixture descriptor unlocks");
  return make_section_protection(descriptor, std::move(*key));
}

// --- Whole sections ---

// Every revision that a (context, role) assignment names, as a full revision of the rewrite, and every
// file data object; property sets in the clear.
struct ClearContent {
  std::vector<RewrittenSpace> spaces;
  std::vector<FilePayload> files;
};

inline Result<ClearContent> clear_content(const RevisionStore& store, const Revisions& revisions) {
  ClearContent content;
  for (const auto& [space_id, space] : revisions.object_spaces) {
    RewrittenSpace& rewritten = content.spaces.emplace_back();
    rewritten.gosid = space_id;
    std::map<ExGuid, std::vector<RevisionLabel>> labels;
    for (const auto& [key, rid] : space.roles) labels[rid].push_back(RevisionLabel{key.first, key.second});
    for (auto& [rid, names] : labels) {
      auto loaded = load_revision(revisions, space_id, rid);
      if (!loaded) return std::unexpected(loaded.error());
      auto reachable = reachable_object_ids(*loaded);
      if (!reachable) return std::unexpected(reachable.error());
      RewrittenRevision revision;
      revision.labels = std::move(names);
      revision.roots = loaded->roots;
      for (const ExGuid& id : *reachable) revision.objects.emplace(id, loaded->objects.at(id));
      rewritten.revisions.push_back(std::move(revision));
    }
  }
  for (const Guid& guid : file_data_guids(store)) {
    auto data = find_file_data_object(store, guid);
    if (!data) return std::unexpected(data.error());
    content.files.push_back(FilePayload{guid, *data});
  }
  return content;
}

// The clear image written again, protected under `protection` (or in the clear without one).
inline Result<Bytes> rewritten_image(ByteView clear_image, const SectionProtection* protection) {
  auto store = parse_store(clear_image);
  if (!store) return std::unexpected(store.error());
  auto revisions = read_revisions(*store);
  if (!revisions) return std::unexpected(revisions.error());
  auto content = clear_content(*store, *revisions);
  if (!content) return std::unexpected(content.error());
  auto base = build_empty_section_image(revisions->root, HeaderAncestor{});
  if (!base) return std::unexpected(base.error());
  std::optional<ProtectionKeyHooks> hooks;
  if (protection) hooks.emplace(*protection);
  return rewrite_section(*base, content->spaces, content->files, hooks ? &*hooks : nullptr);
}

// A writer-made section of three pages of every kind of content, and the same written protected under
// a cheap protection; made once per test binary.
struct ProtectedSectionFixture {
  SectionStore section = build_section(varied_section_spec(3));
  SectionProtection protection = cheap_protection();
  Bytes image;  // empty when the writer failed
  ProtectedSectionFixture() {
    auto written = rewritten_image(section.image, &protection);
    if (written) image = std::move(*written);
  }
};

inline const ProtectedSectionFixture& protected_section_fixture() {
  static const ProtectedSectionFixture fixture;
  return fixture;
}

}  // namespace onestore::testing
