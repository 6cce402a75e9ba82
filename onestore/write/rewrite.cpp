// Whole-section rewrite, the image check, revision chain lengths and file-data identities (what a rewrite
// writes is in rewrite.hpp).
//
// Each revision is counted from nothing (a fresh graph whose counter is 0), so count_object_references
// always answers with a full revision, and the encoder writes every object's data anew: nothing of the
// base image's object data is referred to, which is what lets a protected section be written under a
// new key or in the clear.
#include "onestore/write/rewrite.hpp"

#include <set>
#include <utility>

#include "onestore/read/schema.hpp"
#include "onestore/write/encode.hpp"

namespace onestore {
namespace {

constexpr std::uint32_t kMaxChainLength = 512;

[[noreturn]] void broken_rewrite(const char* what) { end_on_broken("section rewrite invariant", what); }

// The section key with the place of the container this rewrite wrote.
class WrittenKey final : public RevisionProtection {
 public:
  WrittenKey(const SectionKeyHooks& key, ChunkRef container) : key_(key), container_(container) {}
  Result<std::vector<std::uint8_t>> encrypt_object_data(ByteView plain) const override {
    return key_.encrypt_object_data(plain);
  }
  Result<std::vector<std::uint8_t>> encrypt_payload_data(ByteView plain) const override {
    return key_.encrypt_payload_data(plain);
  }
  std::optional<ByteView> protected_stored_form(ByteView plain) const override {
    return key_.protected_stored_form(plain);
  }
  ChunkRef key_data_reference() const override { return container_; }

 private:
  const SectionKeyHooks& key_;
  ChunkRef container_;
};

Result<ChunkRef> append_key_container(StoreWriter& writer, ByteView encryption_data) {
  if (encryption_data.size() + 16 >= kChunkLimit) return fail("Chunk exceeds the encoded length limit", 0);
  std::vector<std::uint8_t> container;
  container.reserve(encryption_data.size() + 16);
  push_le(container, kKeyContainerHeader, 8);
  append_bytes(container, encryption_data);
  push_le(container, kKeyContainerFooter, 8);
  return append_chunk(writer, container);
}

// Encodes one revision as a full revision; its nodes go to `nodes`, its further labels to `labels`.
Result<void> encode_rewritten_revision(StoreWriter& writer, const ExGuid& gosid, bool new_space,
                                       const RewrittenRevision& revision, const RevisionProtection* protection,
                                       std::vector<EncodedNode>& nodes, std::vector<EncodedNode>& labels) {
  ObjectGraph graph;
  graph.revision.roots = revision.roots;
  std::vector<std::pair<ExGuid, StoredObject>> changes(revision.objects.begin(), revision.objects.end());
  auto update = count_object_references(graph, std::move(changes));
  if (!update) return std::unexpected(update.error());
  if (revision.labels.empty()) return fail("A rewritten revision needs a label", 0);

  RevisionPlan plan;
  plan.objects = &graph.revision;
  plan.changes = &*update;
  for (const auto& [id, object] : revision.objects) {
    plan.changed_data.insert(plan.changed_data.end(), id);
    plan.new_objects.insert(plan.new_objects.end(), id);
  }
  plan.context = revision.labels.front().context;
  plan.role = revision.labels.front().role;
  plan.space = gosid;
  plan.new_space = new_space;
  auto encoded = encode_revision(writer, plan, {}, protection, nodes);
  if (!encoded) return std::unexpected(encoded.error());

  for (std::size_t i = 1; i < revision.labels.size(); ++i) {
    const RevisionLabel& label = revision.labels[i];
    std::vector<std::uint8_t> payload;
    payload.reserve(44);
    append_ex_guid(payload, encoded->rid);
    append_u32(payload, label.role);
    std::uint16_t id = kRevisionRoleDeclaration;
    if (!label.context.is_zero()) {
      append_ex_guid(payload, label.context);
      id = kRevisionRoleAndContextDeclaration;
    }
    if (auto node = append_file_node(labels, id, payload); !node) return node;
  }
  return {};
}

}  // namespace

Result<std::vector<std::uint8_t>> rewrite_section(ByteView base, std::span<const RewrittenSpace> spaces,
                                                  std::span<const FilePayload> payloads, const SectionKeyHooks* key) {
  auto store = parse_store(base);
  if (!store) return std::unexpected(store.error());
  auto state = prepare_append(*store);
  if (!state) return std::unexpected(state.error());
  std::set<ExGuid> existing;
  for (const auto& [gosid, tail] : state->spaces.entries()) existing.insert(existing.end(), gosid);
  StoreWriter writer(std::move(*state));

  std::optional<WrittenKey> written_key;
  if (key) {
    auto container = append_key_container(writer, key->encryption_data());
    if (!container) return std::unexpected(container.error());
    written_key.emplace(*key, *container);
  }
  const RevisionProtection* protection = written_key ? &*written_key : nullptr;

  for (const RewrittenSpace& space : spaces) {
    if (space.revisions.empty()) continue;
    const bool new_space = !existing.contains(space.gosid);
    std::vector<EncodedNode> nodes;
    std::vector<EncodedNode> labels;
    for (std::size_t index = 0; index < space.revisions.size(); ++index) {
      if (auto encoded = encode_rewritten_revision(writer, space.gosid, new_space && index == 0, space.revisions[index],
                                                   protection, nodes, labels);
          !encoded) {
        return std::unexpected(encoded.error());
      }
    }
    nodes.reserve(nodes.size() + labels.size());
    for (EncodedNode& label : labels) nodes.push_back(std::move(label));
    if (auto appended = append_to_revision_list(writer, space.gosid, new_space, nodes); !appended) {
      return std::unexpected(appended.error());
    }
  }

  if (auto written = write_file_data_objects(writer, payloads, protection); !written) {
    return std::unexpected(written.error());
  }
  auto built = build_transaction(std::move(writer));
  if (!built) return std::unexpected(built.error());
  if (!*built) return fail("A rewritten section holds nothing", 0);
  return image_after(base, &(*built)->transaction);
}

Result<void> check_store_image(ByteView image) {
  auto store = parse_store(image);
  if (!store) return std::unexpected(store.error());
  auto revisions = read_revisions(*store);
  if (!revisions) return std::unexpected(revisions.error());
  return resolve_object_spaces(*revisions);
}

std::uint32_t revision_chain_length(const Revisions& revisions, const ExGuid& space, const ExGuid& rid) {
  auto found_space = revisions.object_spaces.find(space);
  if (found_space == revisions.object_spaces.end()) broken_rewrite("the chain's object space is known");
  const std::map<ExGuid, RevisionManifest>& manifests = found_space->second.revisions;
  ExGuid current = rid;
  std::uint32_t count = 0;
  while (true) {
    auto found = manifests.find(current);
    if (found == manifests.end()) broken_rewrite("every revision of a dependency chain is known");
    ++count;
    if (count == kMaxChainLength || !found->second.dependency) return count;
    current = *found->second.dependency;
  }
}

std::vector<Guid> file_data_guids(const RevisionStore& store) {
  std::vector<Guid> guids;
  for (const auto& [list_id, list] : store.lists) {
    for (const FileNode& node : list.nodes) {
      if (node.id != kFileDataStoreObjectRef || node.reference.is_absent() || node.body.size() < 16) continue;
      guids.push_back(guid_from_bytes(node.body.first(16)));
    }
  }
  return guids;
}

}  // namespace onestore
