#include "onestore/protected/protection.hpp"

#include <algorithm>
#include <utility>

#include "onestore/protected/crypto/descriptor.hpp"
#include "onestore/read/keys.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/support/checksum.hpp"

namespace onestore {

ProtectionResult<std::optional<KeyContainer>> find_key_container(const RevisionStore& store) {
  std::optional<KeyContainer> found;
  for (const auto& [list_id, list] : store.lists) {
    for (const FileNode& node : list.nodes) {
      if (node.id != kEncryptionKey) continue;
      if (node.reference.kind != RefKind::Data) return store_failure("Missing encryption key reference", 0);
      auto descriptor = read_encryption_key_container(store, node.reference.stp, node.reference.cb);
      if (!descriptor) return store_failure(descriptor.error());
      if (!found) {
        found = KeyContainer{*descriptor, ChunkRef{node.reference.stp, node.reference.cb}};
      } else if (!std::ranges::equal(found->descriptor, *descriptor)) {
        return protection_failure(ProtectionError::unsupported_format());
      }
    }
  }
  return found;
}

SectionProtection make_section_protection(std::vector<std::uint8_t> descriptor, SectionKey key) {
  return SectionProtection{std::make_shared<const std::vector<std::uint8_t>>(std::move(descriptor)),
                           std::make_shared<const SectionKey>(std::move(key))};
}

ProtectionResult<SectionProtection> unlock_section(ByteView image, std::string_view password) {
  auto store = parse_store(image);
  if (!store) return store_failure(store.error());
  auto container = find_key_container(*store);
  if (!container) return std::unexpected(container.error());
  if (!*container) return protection_failure(ProtectionError::unsupported_format());
  WorkBudget budget;
  auto key = unwrap_section_key((*container)->descriptor, password, budget);
  if (!key) return std::unexpected(key.error());
  const ByteView descriptor = (*container)->descriptor;
  return make_section_protection(std::vector<std::uint8_t>(descriptor.begin(), descriptor.end()), std::move(*key));
}

ProtectionResult<SectionProtection> new_section_protection(std::string_view password) {
  auto written = write_encryption_descriptor(password);
  if (!written) return std::unexpected(written.error());
  return make_section_protection(std::move(written->descriptor), std::move(written->key));
}

std::array<std::uint8_t, 16> read_only_hash(ByteView data) { return md5_digest(data, (8 - data.size() % 8) % 8); }

Result<ReadOnlyHashes> read_only_hashes(const RevisionStore& store) {
  ReadOnlyHashes hashes;
  for (const auto& [list_id, list] : store.lists) {
    for (const FileNode& node : list.nodes) {
      if (node.id != kReadOnlyDeclarationSmall && node.id != kReadOnlyDeclaration) continue;
      if (node.reference.kind != RefKind::Data) return fail("Read-only object has no data reference", 0);
      if (auto inside = check_chunk(node.reference.stp, node.reference.cb, store.image.size()); !inside) {
        return std::unexpected(inside.error());
      }
      if (node.body.size() < 16) return fail("Missing read-only object hash", 0);
      std::array<std::uint8_t, 16> hash{};
      std::ranges::copy(node.body.last(16), hash.begin());
      const auto [at, added] = hashes.try_emplace(store.image.data() + node.reference.stp, hash);
      if (!added && at->second != hash) return fail("Inconsistent read-only hashes for one payload", 0);
    }
  }
  return hashes;
}

}  // namespace onestore
