#include "onestore/section/pages/stored.hpp"

#include <map>
#include <memory>
#include <variant>

#include "onestore/read/properties.hpp"

namespace onestore {

const LoadedRevision& space_objects(const ObjectSpaceState& state) {
  if (const auto* working = std::get_if<WorkingRevision>(&state.revision)) return working->objects.revision;
  return std::get<StoredSpaceRevision>(state.revision).objects;
}

Result<std::optional<ByteView>> own_property_bytes(const StoredObject& object, std::uint32_t id) {
  const auto* plain = std::get_if<object_data::Plain>(&object.data);
  if (!plain) return std::optional<ByteView>{};
  auto parsed = parse_property_set(plain->bytes);
  if (!parsed) return std::unexpected(parsed.error());
  if (parsed->sets.empty()) return std::optional<ByteView>{};
  for (const PropertyEntry& entry : parsed->sets.front()) {
    const auto* bytes = std::get_if<property_value::Bytes>(&entry.value);
    if (entry.id == id && bytes) return std::optional<ByteView>(bytes->bytes);
  }
  return std::optional<ByteView>{};
}

Result<std::optional<Guid>> own_guid_property(const StoredObject& object, std::uint32_t id) {
  auto bytes = own_property_bytes(object, id);
  if (!bytes) return std::unexpected(bytes.error());
  if (!*bytes || (*bytes)->size() != 16) return std::optional<Guid>{};
  return std::optional<Guid>(guid_from_bytes(**bytes));
}

Result<void> set_reference_list(EditableObject& object, std::uint32_t id, std::span<const ExGuid> targets) {
  // The list is written into a set of its own, under a table of its targets' GUIDs, and copied over
  // into the object, which translates every reference into the object's table.
  std::map<Guid, std::uint32_t> indices;
  std::vector<GlobalIdTable::Entry> entries;
  std::vector<std::uint32_t> compact;
  compact.reserve(targets.size());
  for (const ExGuid& target : targets) {
    auto [index, added] = indices.emplace(target.guid, static_cast<std::uint32_t>(entries.size()));
    if (added) entries.emplace_back(index->second, target.guid);
    auto id_at = compact_id_at(index->second, target);
    if (!id_at) return std::unexpected(id_at.error());
    compact.push_back(*id_at);
  }
  const std::vector<PropertyUpdate> list = {PropertyUpdate{id, compact_ids_value(compact)}};
  auto bytes = encode_property_set(list);
  if (!bytes) return std::unexpected(bytes.error());
  const EditableObject source{std::move(*bytes), std::make_shared<const GlobalIdTable>(std::move(entries)), object.jcid};
  return reencode_property_set(object, source, id);
}

}  // namespace onestore
