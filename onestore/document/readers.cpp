// The property readers (see readers.hpp) and the object's property sets they read from.
#include "onestore/document/readers.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "onestore/document/strings.hpp"

namespace onestore {

namespace document_detail {

namespace {

constexpr const char* kRequiresBytes = "Document property requires bytes";
constexpr const char* kRequiresBoolean = "Document flag requires a Boolean";
constexpr const char* kWrongStream = "Document reference uses the wrong stream";
constexpr const char* kMultipleReferences = "Document scalar has multiple references";
constexpr const char* kNonFinite = "Non-finite document measurement";
constexpr const char* kMediaLength = "Media identifiers have an invalid length";
constexpr const char* kArrayLength = "Document measurement array has an invalid length";
constexpr const char* kTruncated = "Truncated structure";

// From 64 CompactIDs on, a dense table is copied into an array indexed by table index and looked up there.
constexpr std::size_t kDenseRunBytes = 256;

}  // namespace

Result<ObjectProperties> checked_property_sets(std::vector<PropertyList> sets, SharedGlobalIdTable global_ids) {
  // Each set's key bits are gathered first: ids that set no bit twice are distinct, so only a set
  // whose bits collide is compared pair by pair (a short one) or sorted in a scratch copy (a long one).
  std::vector<std::uint32_t> scratch;
  std::uint64_t root = 0;
  for (std::size_t s = 0; s < sets.size(); ++s) {
    const PropertyList& set = sets[s];
    std::uint64_t keys = 0;
    bool collided = false;
    for (const PropertyEntry& entry : set) {
      const std::uint64_t bit = key_bit(entry.id);
      collided |= (keys & bit) != 0;
      keys |= bit;
    }
    if (s == 0) root = keys;
    if (!collided) continue;
    bool repeated = false;
    if (set.size() <= 16) {
      for (std::size_t i = 1; i < set.size() && !repeated; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
          if (property_key(set[i].id) == property_key(set[j].id)) {
            repeated = true;
            break;
          }
        }
      }
    } else {
      scratch.clear();
      scratch.reserve(set.size());
      for (const PropertyEntry& entry : set) scratch.push_back(property_key(entry.id));
      std::ranges::sort(scratch);
      repeated = std::ranges::adjacent_find(scratch) != scratch.end();
    }
    if (repeated) return fail("Repeated document property", 0);
  }
  return ObjectProperties{std::move(sets), std::move(global_ids), root};
}

const GlobalIdTable& id_table(const SharedGlobalIdTable& table) {
  static const GlobalIdTable kNoTable;
  return table ? *table : kNoTable;
}

const GlobalIdTable& id_table(const ObjectProperties& props) { return id_table(props.global_ids); }

Result<void> append_ex_guids(ByteView bytes, const GlobalIdTable& table, std::vector<ExGuid>& out) {
  if (bytes.size() >= kDenseRunBytes && bytes.size() % 4 == 0 && table.is_dense()) {
    std::vector<Guid> dense;
    dense.reserve(table.size());
    for (const auto& entry : table.entries()) dense.push_back(entry.second);
    auto ids = resolve_compact_ids_dense(bytes, dense);
    if (!ids) return std::unexpected(ids.error());
    out.insert(out.end(), ids->begin(), ids->end());
    return {};
  }
  const std::size_t whole = bytes.size() & ~std::size_t{3};
  const std::size_t before = out.size();
  out.reserve(before + whole / 4);
  const auto entries = table.entries();
  for (std::size_t at = 0; at < whole; at += 4) {
    const std::uint32_t compact = load_u32(bytes.data() + at);
    // Position i of a dense table holds index i: that case is looked up here, any other by the table.
    if (const std::uint32_t index = compact >> 8; index < entries.size() && entries[index].first == index) {
      out.push_back(ExGuid{entries[index].second, compact & 0xFF});
      continue;
    }
    auto id = resolve_compact_id(compact, table, at);
    if (!id) {
      out.resize(before);
      return std::unexpected(id.error());
    }
    out.push_back(*id);
  }
  if (whole != bytes.size()) {
    out.resize(before);
    return fail(kTruncated, whole);
  }
  return {};
}

std::optional<PropertyEntry> take_from(PropertyList& list, std::uint32_t id) {
  const std::uint32_t key = property_key(id);
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (property_key(it->id) == key) {
      PropertyEntry entry = std::move(*it);
      list.erase(it);
      return entry;
    }
  }
  return std::nullopt;
}

Result<std::optional<bool>> take_flag_from(PropertyList& list, std::uint32_t id) {
  auto entry = take_from(list, id);
  if (!entry) return std::optional<bool>{};
  if (!std::holds_alternative<property_value::Empty>(entry->value)) return fail(kRequiresBoolean, 0);
  return std::optional<bool>{property_bool(entry->id)};
}

Result<std::optional<ByteView>> take_bytes_from(PropertyList& list, std::uint32_t id) {
  auto entry = take_from(list, id);
  if (!entry) return std::optional<ByteView>{};
  const auto* bytes = std::get_if<property_value::Bytes>(&entry->value);
  if (!bytes) return fail(kRequiresBytes, 0);
  return std::optional<ByteView>{bytes->bytes};
}

Result<std::optional<std::string>> take_string_from(PropertyList& list, std::uint32_t id) {
  auto bytes = take_bytes_from(list, id);
  if (!bytes) return std::unexpected(bytes.error());
  if (!*bytes) return std::optional<std::string>{};
  auto text = utf16_to_string(**bytes);
  if (!text) return std::unexpected(text.error());
  return std::optional<std::string>{std::move(*text)};
}

Result<std::optional<Guid>> take_guid_from(PropertyList& list, std::uint32_t id) {
  auto bytes = take_bytes_from(list, id);
  if (!bytes) return std::unexpected(bytes.error());
  if (!*bytes) return std::optional<Guid>{};
  if ((*bytes)->size() != 16) return fail(kInvalidLength, 0);
  return std::optional<Guid>{guid_from_bytes(**bytes)};
}

Result<std::optional<float>> take_measurement_from(PropertyList& list, std::uint32_t id, float scale) {
  auto value = take_scalar_from<float>(list, id);
  if (!value || !*value) return value;
  const float scaled = **value * scale;
  if (!std::isfinite(scaled)) return fail(kNonFinite, 0);
  return std::optional<float>{scaled};
}

Result<std::vector<Guid>> take_guid_list_from(PropertyList& list, std::uint32_t id) {
  auto bytes = take_bytes_from(list, id);
  if (!bytes) return std::unexpected(bytes.error());
  std::vector<Guid> guids;
  if (!*bytes) return guids;
  const ByteView b = **bytes;
  if (b.size() % 16 != 0) return fail(kMediaLength, 0);
  guids.reserve(b.size() / 16);
  for (std::size_t at = 0; at < b.size(); at += 16) guids.push_back(guid_from_bytes(b.subspan(at, 16)));
  return guids;
}

Result<std::vector<ExGuid>> take_references_from(PropertyList& list, const GlobalIdTable& table, std::uint32_t id,
                                                 ReferenceStream stream) {
  std::vector<ExGuid> ids;
  if (auto r = append_references_from(list, table, id, stream, ids); !r) return std::unexpected(r.error());
  return ids;
}

Result<void> append_references_from(PropertyList& list, const GlobalIdTable& table, std::uint32_t id,
                                    ReferenceStream stream, std::vector<ExGuid>& out) {
  auto entry = take_from(list, id);
  if (!entry) return {};
  const auto* refs = std::get_if<property_value::References>(&entry->value);
  if (!refs || refs->stream != stream) return fail(kWrongStream, 0);
  return append_ex_guids(refs->ids, table, out);
}

Result<std::optional<ExGuid>> take_reference_from(PropertyList& list, const GlobalIdTable& table, std::uint32_t id) {
  auto entry = take_from(list, id);
  if (!entry) return std::optional<ExGuid>{};
  const auto* refs = std::get_if<property_value::References>(&entry->value);
  if (!refs || refs->stream != ReferenceStream::Objects) return fail(kWrongStream, 0);
  // One CompactID, the usual case, is resolved on its own; any other run whole, so that its failures
  // come before the count's.
  if (refs->ids.size() == 4) {
    auto resolved = resolve_compact_id(load_u32(refs->ids.data()), table, 0);
    if (!resolved) return std::unexpected(resolved.error());
    return std::optional<ExGuid>{*resolved};
  }
  auto ids = compact_ids_to_ex_guids(refs->ids, table);
  if (!ids) return std::unexpected(ids.error());
  if (ids->size() > 1) return fail(kMultipleReferences, 0);
  if (ids->empty()) return std::optional<ExGuid>{};
  return std::optional<ExGuid>{ids->front()};
}

Result<std::vector<float>> take_measurement_array_from(PropertyList& list, std::uint32_t id, std::size_t header) {
  auto bytes = take_bytes_from(list, id);
  if (!bytes) return std::unexpected(bytes.error());
  return measurement_array(*bytes, header);
}

}  // namespace document_detail

using namespace document_detail;

Result<ObjectProperties> object_property_sets(const StoredObject& object) {
  const auto* plain = std::get_if<object_data::Plain>(&object.data);
  if (!plain) return fail("Expected document properties", 0);
  auto parsed = parse_property_set(plain->bytes);
  if (!parsed) return std::unexpected(parsed.error());
  return checked_property_sets(std::move(parsed->sets), object.global_ids);
}

Result<std::vector<float>> measurement_array(std::optional<ByteView> bytes, std::size_t header) {
  std::vector<float> values;
  if (!bytes) return values;
  const ByteView b = *bytes;
  // The count byte is byte 0 whatever the header length, so an empty value has no count at all.
  if (b.empty() || b.size() != header + 4 * std::size_t{b[0]}) return fail(kArrayLength, 0);
  values.reserve(b[0]);
  for (std::size_t at = header; at < b.size(); at += 4) {
    float value;
    std::memcpy(&value, b.data() + at, 4);
    value *= kHalfInch;
    if (!std::isfinite(value)) return fail(kNonFinite, 0);
    values.push_back(value);
  }
  return values;
}

std::vector<bool> unpack_bits(ByteView bytes, std::size_t count) {
  std::vector<bool> bits(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t byte = 1 + i / 8;
    // Callers check the length first; a bit past the bytes reads as clear rather than out of bounds.
    bits[i] = byte < bytes.size() && ((bytes[byte] >> (i % 8)) & 1) != 0;
  }
  return bits;
}

void append_u32_values(std::vector<std::uint32_t>& out, ByteView bytes) {
  const std::size_t whole = bytes.size() / 4;
  out.reserve(out.size() + whole);
  for (std::size_t i = 0; i < whole; ++i) out.push_back(load_u32(bytes.data() + 4 * i));
}

bool indices_out_of_order(std::span<const std::uint32_t> indices) {
  return std::ranges::adjacent_find(indices, std::ranges::greater{}) != indices.end();
}

std::vector<TextRun> build_text_runs(std::span<const std::uint32_t> boundaries, std::span<const ExGuid> formats,
                                     std::optional<std::uint64_t> first_data_set) {
  std::vector<TextRun> runs;
  if (boundaries.size() < 2) return runs;
  runs.reserve(boundaries.size() - 1);
  for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
    TextRun run;
    run.start = boundaries[i];
    run.end = boundaries[i + 1];
    if (i < formats.size()) run.format = formats[i];
    if (first_data_set) run.extra_set = *first_data_set + i;
    runs.push_back(run);
  }
  return runs;
}

Result<std::vector<ExGuid>> compact_ids_to_ex_guids(ByteView bytes, const GlobalIdTable& table) {
  std::vector<ExGuid> ids;
  if (auto r = append_ex_guids(bytes, table, ids); !r) return std::unexpected(r.error());
  return ids;
}

}  // namespace onestore
