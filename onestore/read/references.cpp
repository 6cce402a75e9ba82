#include "onestore/read/references.hpp"

#include <variant>

#include "onestore/support/overloaded.hpp"

namespace onestore {

namespace {

std::size_t reference_count(const PropertySet& parsed, bool objects_only) {
  std::size_t n = 0;
  for (const auto& set : parsed.sets) {
    for (const auto& entry : set) {
      const auto* r = std::get_if<property_value::References>(&entry.value);
      if (r && (!objects_only || r->stream == ReferenceStream::Objects)) n += r->ids.size() / 4;
    }
  }
  return n;
}

}  // namespace

std::uint64_t property_data_size(const PropertyEntry& entry, std::span<const std::uint64_t> set_sizes) {
  const PropertyType type = property_type(entry.id);
  return std::visit(
      overloaded{
          [](const property_value::Empty&) -> std::uint64_t { return 0; },
          [&](const property_value::Bytes& value) -> std::uint64_t {
            return (type == PropertyType::LengthPrefixed ? 4 : 0) + value.bytes.size();
          },
          [&](const property_value::References&) -> std::uint64_t { return is_reference_array(type) ? 4 : 0; },
          [&](const property_value::Sets& value) -> std::uint64_t {
            if (type == PropertyType::PropertySet) return set_sizes[value.first];
            std::uint64_t size = value.end > value.first ? 8 : 4;
            for (std::uint32_t s = value.first; s < value.end; ++s) size += set_sizes[s];
            return size;
          },
      },
      entry.value);
}

bool is_file_data_jcid(std::uint32_t jcid) {
  const std::uint32_t offset = jcid - kFirstFileDataJcid;  // wraps for smaller JCIDs
  return offset == 0 || offset == 3 || offset == 4;
}

Result<FileDataDeclaration> parse_file_data_declaration(ByteView bytes) {
  auto malformed = [] { return fail("Malformed file-data declaration", 0); };
  StoreCursor cursor(bytes, 0);
  auto reference_length = cursor.read_u32();
  if (!reference_length) return malformed();
  auto reference = cursor.take(*reference_length);
  if (!reference) return malformed();
  auto extension_length = cursor.read_u32();
  if (!extension_length) return malformed();
  auto extension = cursor.take(*extension_length);
  if (!extension || cursor.remaining() != 0) return malformed();
  return FileDataDeclaration{*reference, *extension};
}

Result<StoredObject> stored_object_payload(std::uint32_t jcid, ByteView data, SharedGlobalIdTable global_ids) {
  if (!is_file_data_jcid(jcid)) {
    return StoredObject{object_data::Plain{data}, std::move(global_ids), jcid, 0};
  }
  auto declaration = parse_file_data_declaration(data);
  if (!declaration) return std::unexpected(declaration.error());
  return StoredObject{object_data::FileData{declaration->reference, declaration->extension}, std::move(global_ids),
                      jcid, 0};
}

Result<std::vector<std::uint32_t>> object_references(const StoredObject& object) {
  std::vector<std::uint32_t> out;
  const auto* plain = std::get_if<object_data::Plain>(&object.data);
  if (!plain) return out;
  auto parsed = parse_property_set(plain->bytes);
  if (!parsed) return std::unexpected(parsed.error());
  out.reserve(reference_count(*parsed, true));
  for (const auto& set : parsed->sets) {
    for (const auto& entry : set) {
      const auto* r = std::get_if<property_value::References>(&entry.value);
      if (!r || r->stream != ReferenceStream::Objects) continue;
      for (std::size_t i = 0; i < r->ids.size(); i += 4) out.push_back(load_u32(r->ids.data() + i));
    }
  }
  return out;
}

Result<std::vector<std::uint32_t>> referenced_table_indices(ByteView property_set) {
  auto parsed = parse_property_set(property_set);
  if (!parsed) return std::unexpected(parsed.error());
  std::vector<std::uint32_t> out;
  out.reserve(reference_count(*parsed, false));
  for (const auto& set : parsed->sets) {
    for (const auto& entry : set) {
      const auto* r = std::get_if<property_value::References>(&entry.value);
      if (!r) continue;
      for (std::size_t i = 0; i < r->ids.size(); i += 4) out.push_back(load_u32(r->ids.data() + i) >> 8);
    }
  }
  return out;
}

std::pair<std::span<const ExGuid>, std::span<const ExGuid>> changed_identity_span(std::span<const ExGuid> a,
                                                                                  std::span<const ExGuid> b) {
  std::size_t prefix = 0;
  while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
         a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) {
    ++suffix;
  }
  return {a.subspan(prefix, a.size() - prefix - suffix), b.subspan(prefix, b.size() - prefix - suffix)};
}

}  // namespace onestore
