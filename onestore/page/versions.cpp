#include "onestore/page/versions.hpp"

namespace onestore {

namespace {
constexpr std::uint32_t kVersionMetadataRole = 4;
}

Result<section_op::RestoreVersion> restore_version_op(const ExGuid& page, const ExGuid& version) {
  auto guid = random_guid();
  if (!guid) return std::unexpected(guid.error());
  return section_op::RestoreVersion{page, version, *guid};
}

Result<std::optional<kind::RevisionMetadata>> revision_metadata(const LoadedRevision& revision) {
  auto root = revision.roots.find(kVersionMetadataRole);
  if (root == revision.roots.end()) return std::optional<kind::RevisionMetadata>{};
  auto object = revision.objects.find(root->second);
  if (object == revision.objects.end()) return std::optional<kind::RevisionMetadata>{};
  auto decoded = decode_kind(object->second, false, PayloadSource::refusing("Version metadata holds no payload"));
  if (!decoded) return std::unexpected(decoded.error());
  const auto* metadata = kind_of<kind::RevisionMetadata>(*decoded);
  if (!metadata) return std::optional<kind::RevisionMetadata>{};
  return std::optional<kind::RevisionMetadata>{*metadata};
}

std::optional<kind::RevisionMetadata> revision_metadata(const DecodedRevision& revision) {
  auto root = revision.roots.find(kVersionMetadataRole);
  if (root == revision.roots.end()) return std::nullopt;
  const auto* metadata = kind_of<kind::RevisionMetadata>(revision.objects, root->second);
  if (!metadata) return std::nullopt;
  return *metadata;
}

ExGuid xor_guid(ExGuid& identity, const Guid& mask) {
  for (std::size_t i = 0; i < 16; ++i) identity.guid.bytes[i] ^= mask.bytes[i];
  return identity;
}

}  // namespace onestore
