#include "onestore/protected/decrypt.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <variant>

#include "onestore/protected/crypto/payloads.hpp"
#include "onestore/read/files.hpp"
#include "onestore/read/graph.hpp"
#include "onestore/read/keys.hpp"
#include "onestore/read/schema.hpp"

namespace onestore {
namespace {

std::unexpected<ProtectionError> work_limit() { return protection_failure(ProtectionError::work_limit()); }

// The revisions the space's (context, role) assignments name, ascending.
std::set<ExGuid> named_revisions(const ObjectSpace& space) {
  std::set<ExGuid> named;
  for (const auto& [label, rid] : space.roles) named.insert(rid);
  return named;
}

// The one descriptor of a space's key containers.
ProtectionResult<ByteView> space_descriptor(const RevisionStore& store, const ObjectSpace& space) {
  if (space.revisions.empty()) return store_failure("Protected object space has no revision", 0);
  std::optional<ByteView> descriptor;
  for (const auto& [rid, manifest] : space.revisions) {
    if (!manifest.encrypted) return protection_failure(ProtectionError::unsupported_format());
    if (manifest.nodes.empty() || manifest.nodes.front().id != kEncryptionKey) continue;
    const FileNode& node = manifest.nodes.front();
    if (node.reference.kind != RefKind::Data) return store_failure("Missing encryption key reference", 0);
    auto read = read_encryption_key_container(store, node.reference.stp, node.reference.cb);
    if (!read) return store_failure(read.error());
    if (descriptor && !std::ranges::equal(*descriptor, *read)) {
      return store_failure("Object space changes its encryption metadata", 0);
    }
    descriptor = *read;
  }
  if (!descriptor) return store_failure("Protected object space has no revision", 0);
  return *descriptor;
}

class Decryption {
 public:
  Decryption(const Revisions& revisions, const SectionProtection& protection, WorkBudget& budget)
      : revisions_(revisions),
        store_(*revisions.store),
        protection_(protection),
        decryptor_(protection.key->key),
        budget_(budget) {
    result_.revisions = &revisions;
  }

  ProtectionResult<ClearPayloads> run() {
    if (store_.header.is_toc) return protection_failure(ProtectionError::unsupported_format());
    if (!store_.crc_mismatches.empty()) return store_failure("Protected document transaction checksum mismatch", 0);
    auto hashes = read_only_hashes(store_);
    if (!hashes) return store_failure(hashes.error());
    hashes_ = std::move(*hashes);
    file_candidates_ = file_data_candidates(store_);

    for (const auto& [space_id, space] : revisions_.object_spaces) {
      auto descriptor = space_descriptor(store_, space);
      if (!descriptor) return std::unexpected(descriptor.error());
      // Only the protection's own descriptor has a key.
      if (!std::ranges::equal(*descriptor, *protection_.descriptor)) {
        return protection_failure(ProtectionError::wrong_password());
      }
      for (const ExGuid& rid : named_revisions(space)) {
        if (auto done = decrypt_revision(space_id, rid, *descriptor); !done) return std::unexpected(done.error());
      }
    }
    finish_state();

    for (const auto& [space_id, space] : revisions_.object_spaces) {
      for (const ExGuid& rid : named_revisions(space)) {
        auto loaded = load_protected_revision(result_, space_id, rid);
        if (!loaded) return store_failure(loaded.error());
        auto reachable = reachable_object_ids(*loaded);
        if (!reachable) return store_failure(reachable.error());
      }
    }
    auto document = decode_protected_document(result_);
    if (!document) return store_failure(document.error());
    auto pages = section_pages(*document);
    if (!pages) return store_failure(pages.error());
    return std::move(result_);
  }

 private:
  ProtectionResult<void> decrypt_revision(const ExGuid& space, const ExGuid& rid, ByteView descriptor) {
    auto loaded = load_revision(revisions_, space, rid);
    if (!loaded) return store_failure(loaded.error());
    if (!draw_budget(budget_.objects, loaded->objects.size())) return work_limit();
    const SectionKey& key = *protection_.key;
    for (const auto& [id, object] : loaded->objects) {
      if (const auto* encrypted = std::get_if<object_data::Encrypted>(&object.data)) {
        const ByteView payload = encrypted->bytes;
        const auto hash = hashes_.find(payload.data());
        if (hash == hashes_.end() && (object.jcid & kJcidIsReadOnly)) {
          return store_failure("Read-only encrypted object has no hash", 0);
        }
        const std::pair at{space, payload.data()};
        if (result_.properties.contains(at)) continue;
        if (!draw_budget(budget_.bytes, payload.size())) return work_limit();
        auto clear = decrypt_property_payload(decryptor_, payload);
        if (!clear) return std::unexpected(clear.error());
        if (hash != hashes_.end() && read_only_hash(clear->view()) != hash->second) {
          return store_failure("Decrypted read-only object hash mismatch", 0);
        }
        result_.properties.insert_or_assign(at, std::move(*clear));
      } else if (const auto* file = std::get_if<object_data::FileData>(&object.data)) {
        auto reference = decode_file_data_reference(file->reference);
        if (!reference) return store_failure(reference.error());
        const auto* internal = std::get_if<file_data_reference::Internal>(&*reference);
        if (!internal) continue;
        const auto [known, added] = file_descriptors_.try_emplace(internal->guid, descriptor);
        if (!added) {
          if (!std::ranges::equal(known->second, descriptor)) {
            return store_failure("File payload uses inconsistent encryption metadata", 0);
          }
          known->second = descriptor;
        }
        if (result_.files.contains(internal->guid)) continue;
        auto stored = find_file_data_object(store_, file_candidates_, internal->guid);
        if (!stored) return store_failure(stored.error());
        if (!draw_budget(budget_.bytes, stored->size())) return work_limit();
        auto data = decrypt_file_payload(key, *stored);
        if (!data) return std::unexpected(data.error());
        result_.files.insert_or_assign(internal->guid, std::move(*data));
      } else {
        return store_failure("Protected revision contains clear properties", 0);
      }
    }
    return {};
  }

  void finish_state() {
    for (const auto& [at, clear] : result_.properties) result_.state.properties.emplace(at, clear.view());
    auto files = std::make_shared<std::map<Guid, ByteView>>();
    for (const auto& [guid, data] : result_.files) files->emplace(guid, data.view());
    result_.state.files = std::move(files);
  }

  const Revisions& revisions_;
  const RevisionStore& store_;
  const SectionProtection& protection_;
  const AesCbcDecryptor decryptor_;  // the key expanded once for every property payload
  WorkBudget& budget_;
  ReadOnlyHashes hashes_;
  std::vector<FileNode> file_candidates_;
  std::map<Guid, ByteView> file_descriptors_;
  ClearPayloads result_;
};

}  // namespace

ProtectionResult<ClearPayloads> decrypt_protected_revision(const Revisions& revisions,
                                                           const SectionProtection& protection, WorkBudget& budget) {
  return Decryption(revisions, protection, budget).run();
}

Result<LoadedRevision> load_protected_revision(const ClearPayloads& payloads, const ExGuid& space, const ExGuid& revision) {
  return load_protected_revision(payloads.state, *payloads.revisions, space, revision);
}

Result<Document> decode_protected_document(const ClearPayloads& payloads) {
  return decode_protected_document(*payloads.revisions, payloads.state);
}

}  // namespace onestore
