// Edits of stored property sets (the positions and rules are in edit.hpp).
//
// Editing has one engine: every change is a patch (a byte range of the old image and the bytes that take
// its place), and the new image is the old one with the sorted patches applied in a single pass. A
// patch holds a short head (a count, a length or an id) and a view of the body bytes, so values pass
// from the caller to the new image with one copy. Matching by id goes through sorted vectors: an edit
// costs O((properties + updates) log) beside the two parses.
#include "onestore/write/edit.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <tuple>
#include <utility>
#include <variant>

#include "onestore/read/references.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/support/overloaded.hpp"

namespace onestore {

namespace {

// An array value fills at most a whole OIDs stream.
constexpr std::size_t kMaxObjectIdArrayBytes = 4 * std::size_t{kStreamCountMask};

constexpr const char* kNotEditable = "Object does not contain editable properties";
constexpr const char* kInvalidValue = "Replacement has an invalid property value";
constexpr const char* kCannotPatch = "Property type cannot be patched";

[[noreturn]] void broken_precondition(const char* what) { end_on_broken("property editing precondition", what); }


std::uint64_t offset_in(ByteView image, ByteView part) {
  return static_cast<std::uint64_t>(part.data() - image.data());
}


// Root ids matched with bit 31 ignored, as (key, index) sorted by key then index.
std::vector<std::pair<std::uint32_t, std::uint32_t>> root_keys(std::span<const PropertyEntry> root) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> keys;
  keys.reserve(root.size());
  for (std::uint32_t i = 0; i < root.size(); ++i) keys.emplace_back(property_key(root[i].id), i);
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::span<const std::pair<std::uint32_t, std::uint32_t>> matches_of(
    std::span<const std::pair<std::uint32_t, std::uint32_t>> keys, std::uint32_t id) {
  const std::uint32_t key = property_key(id);
  auto lo = std::lower_bound(keys.begin(), keys.end(), key, [](const auto& e, std::uint32_t k) { return e.first < k; });
  auto hi = std::upper_bound(lo, keys.end(), key, [](std::uint32_t k, const auto& e) { return k < e.first; });
  return {lo, hi};
}

// Old image [start, end) gives way to head + body. start == end inserts.
struct PropertyPatch {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t order = 0;
  std::array<std::uint8_t, 4> head{};
  std::uint8_t head_size = 0;
  ByteView body;

  std::uint64_t size() const { return head_size + body.size(); }
};

PropertyPatch body_patch(std::uint64_t start, std::uint64_t end, std::uint64_t order, ByteView body) {
  PropertyPatch patch;
  patch.start = start;
  patch.end = end;
  patch.order = order;
  patch.body = body;
  return patch;
}

PropertyPatch u32_patch(std::uint64_t start, std::uint64_t end, std::uint64_t order, std::uint32_t v) {
  PropertyPatch patch = body_patch(start, end, order, {});
  store_u32(patch.head.data(), v);
  patch.head_size = 4;
  return patch;
}

// The encoded data of an update: its head (the length of type 7, the count of type 9) and its body.
struct Encoded {
  std::array<std::uint8_t, 4> head{};
  std::uint8_t head_size = 0;
  ByteView body;

  std::uint64_t size() const { return head_size + body.size(); }
  bool equals(ByteView stored) const {
    return stored.size() == size() && std::memcmp(stored.data(), head.data(), head_size) == 0 &&
           (body.empty() || std::memcmp(stored.data() + head_size, body.data(), body.size()) == 0);
  }
};

Encoded encode_update(const PropertyUpdateView& update) {
  Encoded e;
  switch (property_type(update.id)) {
    case PropertyType::OneByte:
    case PropertyType::TwoBytes:
    case PropertyType::FourBytes:
    case PropertyType::EightBytes:
    case PropertyType::PropertySets:
      e.body = update.value;
      break;
    case PropertyType::LengthPrefixed:
      store_u32(e.head.data(), static_cast<std::uint32_t>(update.value.size()));
      e.head_size = 4;
      e.body = update.value;
      break;
    case PropertyType::ObjectIds:
      store_u32(e.head.data(), static_cast<std::uint32_t>(update.value.size() / 4));
      e.head_size = 4;
      break;
    default:  // Bool and ObjectID carry nothing in rgData
      break;
  }
  return e;
}

// The value rules of an update, as an existing or as a new property.
const char* check_update(const PropertyUpdateView& update, bool existing) {
  const bool bit31 = property_bool(update.id);
  const std::size_t size = update.value.size();
  const PropertyType type = property_type(update.id);
  switch (type) {
    case PropertyType::Bool:
      return size == 0 ? nullptr : kInvalidValue;
    case PropertyType::OneByte:
    case PropertyType::TwoBytes:
    case PropertyType::FourBytes:
    case PropertyType::EightBytes:
      return !bit31 && size == fixed_value_size(type) ? nullptr : kInvalidValue;
    case PropertyType::LengthPrefixed:
      return !bit31 && size <= kMaxLengthPrefixed ? nullptr : kInvalidValue;
    case PropertyType::ObjectId:
      return !bit31 && size == 4 ? nullptr : kInvalidValue;
    case PropertyType::ObjectIds:
      return !bit31 && size % 4 == 0 && size <= kMaxObjectIdArrayBytes ? nullptr : kInvalidValue;
    case PropertyType::PropertySets:
      return !existing && !bit31 && size >= 4 ? nullptr : kInvalidValue;
    default:
      return kCannotPatch;
  }
}

// Where the data of each root property starts, from D on; the last entry is where the root data ends.
std::vector<std::uint64_t> root_data_offsets(ByteView image, const PropertySet& parsed) {
  const std::span<const PropertyEntry> root = parsed.sets[0];
  const auto sizes = property_set_sizes(parsed);
  std::vector<std::uint64_t> data_at(root.size() + 1);
  data_at[0] = offset_in(image, parsed.root_ids) + parsed.root_ids.size();
  for (std::size_t i = 0; i < root.size(); ++i) data_at[i + 1] = data_at[i] + property_data_size(root[i], sizes);
  return data_at;
}

// The engine behind patch_properties, apply_property_patches, apply_object_edits and
// encode_property_array; `parsed` is the parse of `old_image`.
Result<std::vector<std::uint8_t>> patch_image(ByteView old_image, const PropertySet& parsed,
                                              std::span<const PropertyUpdateView> existing,
                                              std::span<const PropertyUpdateView> added, ByteView extra_references) {
  if (extra_references.size() % 4 != 0) broken_precondition("extra references are whole CompactIDs");
  const std::span<const PropertyEntry> root = parsed.sets[0];
  const std::size_t n = root.size();
  const std::uint64_t p = offset_in(old_image, parsed.root_ids);
  const std::uint64_t d = p + 4 * n;
  const std::uint64_t e = old_image.size() - parsed.padding.size();
  const std::uint32_t old_header = load_u32(old_image.data());
  const std::uint64_t c0 = old_header & kStreamCountMask;

  const std::vector<std::uint64_t> data_at = root_data_offsets(old_image, parsed);
  const auto keys = root_keys(root);

  // An update is a repeat when an earlier one (existing first, then new) has its id, bit 31 ignored.
  const std::size_t total = existing.size() + added.size();
  auto update_at = [&](std::size_t k) -> const PropertyUpdateView& {
    return k < existing.size() ? existing[k] : added[k - existing.size()];
  };
  std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;
  seen.reserve(total);
  for (std::uint32_t k = 0; k < total; ++k) seen.emplace_back(property_key(update_at(k).id), k);
  std::sort(seen.begin(), seen.end());
  std::vector<bool> repeat(total, false);
  for (std::size_t j = 1; j < seen.size(); ++j) {
    if (seen[j].first == seen[j - 1].first) repeat[seen[j].second] = true;
  }

  std::vector<PropertyPatch> patches;
  patches.reserve(3 * existing.size() + 4);
  std::uint64_t oid_count = c0;  // modular: stored references leave only as new ones replace them
  std::vector<std::uint8_t> new_ids, new_data, new_references;
  new_ids.reserve(4 * added.size());
  {
    std::size_t data_bytes = 0, reference_bytes = 0;
    for (const auto& u : added) {
      data_bytes += 4 + u.value.size();
      if (property_type(u.id) == PropertyType::ObjectId || property_type(u.id) == PropertyType::ObjectIds) reference_bytes += u.value.size();
    }
    new_data.reserve(data_bytes);
    new_references.reserve(reference_bytes);
  }

  for (std::size_t k = 0; k < total; ++k) {
    const PropertyUpdateView& u = update_at(k);
    const bool is_existing = k < existing.size();
    if (repeat[k]) return fail("Duplicate property update", 0);
    if (const char* message = check_update(u, is_existing)) return fail(message, 0);
    const auto found = matches_of(keys, u.id);
    if (found.size() != (is_existing ? 1u : 0u)) return fail("Property is missing or duplicated", 0);
    const Encoded encoded = encode_update(u);
    const PropertyType type = property_type(u.id);

    if (!is_existing) {
      append_u32(new_ids, u.id);
      append_bytes(new_data, ByteView(encoded.head.data(), encoded.head_size));
      append_bytes(new_data, encoded.body);
      if (type == PropertyType::ObjectId || type == PropertyType::ObjectIds) {
        append_bytes(new_references, u.value);
        oid_count += u.value.size() / 4;
      }
      continue;
    }

    const std::uint32_t i = found[0].second;
    const PropertyEntry& stored = root[i];
    if (type == PropertyType::Bool && u.id != stored.id) {
      patches.push_back(u32_patch(p + 4 * i, p + 4 * i + 4, i, u.id));
    }
    const ByteView stored_data = old_image.subspan(data_at[i], data_at[i + 1] - data_at[i]);
    if (!encoded.equals(stored_data)) {
      PropertyPatch patch = body_patch(data_at[i], data_at[i + 1], i, encoded.body);
      patch.head = encoded.head;
      patch.head_size = encoded.head_size;
      patches.push_back(patch);
    }
    if (const auto* refs = std::get_if<property_value::References>(&stored.value)) {
      oid_count += u.value.size() / 4 - refs->ids.size() / 4;
      if (!std::ranges::equal(refs->ids, u.value)) {
        const std::uint64_t at = offset_in(old_image, refs->ids);
        patches.push_back(body_patch(at, at + refs->ids.size(), i, u.value));
      }
    }
  }

  // Counted before the extras are copied, so a refused call copies nothing.
  oid_count += extra_references.size() / 4;
  if (oid_count > kStreamCountMask) return fail("Object reference stream exceeds the format limit", 0);
  new_references.reserve(new_references.size() + extra_references.size());
  append_bytes(new_references, extra_references);
  const std::uint32_t new_header = (old_header & ~kStreamCountMask) | static_cast<std::uint32_t>(oid_count);
  if (new_header != old_header) patches.push_back(u32_patch(0, 4, 0, new_header));
  constexpr std::uint64_t kLast = ~std::uint64_t{0};
  if (!new_references.empty()) {
    patches.push_back(body_patch(4 + 4 * c0, 4 + 4 * c0, kLast, new_references));
  }

  if (!added.empty()) {
    if (n + added.size() > kMaxSetProperties) return fail("Root property count exceeds the format limit", p - 2);
    PropertyPatch count = body_patch(p - 2, p, 0, {});
    store_u16(count.head.data(), static_cast<std::uint16_t>(n + added.size()));
    count.head_size = 2;
    patches.push_back(count);
    patches.push_back(body_patch(d, d, kLast - 1, new_ids));
    patches.push_back(body_patch(e, e, kLast, new_data));
  }

  if (patches.empty()) return std::vector<std::uint8_t>(old_image.begin(), old_image.end());

  std::sort(patches.begin(), patches.end(), [](const PropertyPatch& a, const PropertyPatch& b) {
    return std::tie(a.start, a.end, a.order) < std::tie(b.start, b.end, b.order);
  });
  std::uint64_t length = e;
  for (const PropertyPatch& patch : patches) length = length - (patch.end - patch.start) + patch.size();
  std::vector<std::uint8_t> image;
  image.reserve((length + 7) & ~std::uint64_t{7});
  std::uint64_t copied = 0;
  for (const PropertyPatch& patch : patches) {
    if (patch.start < copied) return fail("Property patches overlap", patch.start);
    image.insert(image.end(), old_image.begin() + copied, old_image.begin() + patch.start);
    image.insert(image.end(), patch.head.begin(), patch.head.begin() + patch.head_size);
    append_bytes(image, patch.body);
    copied = patch.end;
  }
  image.insert(image.end(), old_image.begin() + copied, old_image.begin() + e);
  image.resize((image.size() + 7) & ~std::size_t{7}, 0);

  auto check = parse_property_set(image);
  if (!check) return std::unexpected(check.error());
  return image;
}

// Adds the references `entry` holds, its nested sets' included (their counts in `set_counts`), to `into`.
void add_references(const PropertyEntry& entry, std::span<const StreamCounts> set_counts, StreamCounts& into) {
  std::visit(
      overloaded{
          [](const property_value::Empty&) {},
          [](const property_value::Bytes&) {},
          [&](const property_value::References& r) { into[static_cast<std::size_t>(r.stream)] += r.ids.size() / 4; },
          [&](const property_value::Sets& s) {
            for (std::uint32_t k = s.first; k < s.end; ++k) {
              for (std::size_t j = 0; j < 3; ++j) into[j] += set_counts[k][j];
            }
          },
      },
      entry.value);
}

// The references each set holds, its nested sets included, by set index.
std::vector<StreamCounts> set_reference_counts(const PropertySet& parsed) {
  // Nested sets have larger indices than the set holding them, so counting from the last set up sees
  // every nested set before its holder.
  std::vector<StreamCounts> counts(parsed.sets.size());
  for (std::size_t s = parsed.sets.size(); s-- > 0;) {
    for (const auto& entry : parsed.sets[s]) add_references(entry, counts, counts[s]);
  }
  return counts;
}

// The image without the root properties matching `ids` (bit 31 ignored), or nothing when none matches.
Result<std::optional<std::vector<std::uint8_t>>> without_properties(ByteView image,
                                                                    std::span<const std::uint32_t> ids) {
  auto parsed = parse_property_set(image);
  if (!parsed) return std::unexpected(parsed.error());
  const std::span<const PropertyEntry> root = parsed->sets[0];

  std::vector<std::uint32_t> removed;
  removed.reserve(ids.size());
  for (std::uint32_t id : ids) removed.push_back(property_key(id));
  std::sort(removed.begin(), removed.end());
  std::vector<bool> keep(root.size());
  std::size_t kept = 0;
  for (std::size_t i = 0; i < root.size(); ++i) {
    keep[i] = !std::binary_search(removed.begin(), removed.end(), property_key(root[i].id));
    kept += keep[i];
  }
  if (kept == root.size()) return std::optional<std::vector<std::uint8_t>>();

  auto layout = property_set_layout(image, *parsed);
  if (!layout) return std::unexpected(layout.error());
  StreamCounts kept_counts{};
  std::uint64_t kept_data = 0;
  for (std::size_t i = 0; i < root.size(); ++i) {
    if (!keep[i]) continue;
    for (std::size_t j = 0; j < 3; ++j) kept_counts[j] += layout->root[i].references[j].size() / 4;
    kept_data += layout->root[i].data.size();
  }

  std::uint64_t length = 2 + 4 * kept + kept_data;
  for (std::size_t j = 0; j < 3; ++j) length += layout->present[j] ? 4 + 4 * kept_counts[j] : 0;
  std::vector<std::uint8_t> out;
  out.reserve((length + 7) & ~std::uint64_t{7});

  for (std::size_t j = 0; j < 3; ++j) {
    if (!layout->present[j]) continue;
    const std::uint64_t body = layout->streams[j].offset;
    append_u32(out,
               (load_u32(image.data() + body - 4) & ~kStreamCountMask) | static_cast<std::uint32_t>(kept_counts[j]));
    for (std::size_t i = 0; i < root.size(); ++i) {
      if (keep[i]) append_bytes(out, layout->root[i].references[j]);
    }
  }
  append_u16(out, static_cast<std::uint16_t>(kept));
  for (std::size_t i = 0; i < root.size(); ++i) {
    if (keep[i]) append_bytes(out, parsed->root_ids.subspan(4 * i, 4));
  }
  for (std::size_t i = 0; i < root.size(); ++i) {
    if (keep[i]) append_bytes(out, layout->root[i].data);
  }
  out.resize((out.size() + 7) & ~std::size_t{7}, 0);

  auto check = parse_property_set(out);
  if (!check) return std::unexpected(check.error());
  return std::optional<std::vector<std::uint8_t>>(std::move(out));
}

}  // namespace

std::vector<std::uint64_t> property_set_sizes(const PropertySet& parsed) {
  std::vector<std::uint64_t> sizes(parsed.sets.size());
  // A nested set's index is above its holder's, so sizing from the last set up sizes it first.
  for (std::size_t s = parsed.sets.size(); s-- > 0;) {
    std::uint64_t size = 2 + 4 * parsed.sets[s].size();
    for (const PropertyEntry& entry : parsed.sets[s]) size += property_data_size(entry, sizes);
    sizes[s] = size;
  }
  return sizes;
}

Result<PropertySetLayout> property_set_layout(ByteView image, const PropertySet& parsed) {
  StoreCursor cursor(image, 0);
  auto streams = read_reference_streams(cursor);
  if (!streams) return std::unexpected(streams.error());
  PropertySetLayout layout;
  const std::uint32_t oids_header = load_u32(image.data());
  const bool has_osids = !(oids_header & kOsidStreamNotPresent);
  layout.present = {true, has_osids, has_osids && (oids_header & kExtendedStreamsPresent) != 0};
  layout.streams = {streams->objects, streams->object_spaces, streams->contexts};

  const std::span<const PropertyEntry> root = parsed.sets[0];
  const std::vector<StreamCounts> set_counts = set_reference_counts(parsed);
  const std::vector<std::uint64_t> data_at = root_data_offsets(image, parsed);
  // The streams are consumed depth first, so the references of one root property are one run of each
  // stream, behind those of the properties before it.
  StreamCounts before{};
  layout.root.reserve(root.size());
  for (std::size_t i = 0; i < root.size(); ++i) {
    StreamCounts own{};
    add_references(root[i], set_counts, own);
    PropertyPlace place;
    place.id = root[i].id;
    place.data = image.subspan(data_at[i], data_at[i + 1] - data_at[i]);
    for (std::size_t j = 0; j < 3; ++j) {
      place.references[j] = layout.streams[j].bytes.subspan(4 * before[j], 4 * own[j]);
      before[j] += own[j];
    }
    layout.root.push_back(place);
  }
  return layout;
}

Result<EditableObject> editable_properties(const StoredObject& object) {
  const auto* plain = std::get_if<object_data::Plain>(&object.data);
  if (!plain) return fail(kNotEditable, 0);
  return EditableObject{std::vector<std::uint8_t>(plain->bytes.begin(), plain->bytes.end()), object.global_ids,
                        object.jcid};
}

SplitUpdates split_property_updates(std::span<const PropertyUpdateView> updates,
                                    std::span<const PropertyEntry> root_set) {
  const auto keys = root_keys(root_set);
  SplitUpdates split;
  for (const PropertyUpdateView& u : updates) {
    (matches_of(keys, u.id).empty() ? split.added : split.existing).push_back(u);
  }
  return split;
}

Result<std::vector<std::uint8_t>> apply_property_patches(ByteView old_image,
                                                         std::span<const PropertyUpdateView> existing,
                                                         std::span<const PropertyUpdateView> added,
                                                         ByteView extra_references) {
  auto parsed = parse_property_set(old_image);
  if (!parsed) return std::unexpected(parsed.error());
  return patch_image(old_image, *parsed, existing, added, extra_references);
}

Result<void> patch_properties(std::vector<std::uint8_t>& image, std::span<const PropertyUpdateView> updates) {
  auto parsed = parse_property_set(image);
  if (!parsed) return std::unexpected(parsed.error());
  const SplitUpdates split = split_property_updates(updates, parsed->sets[0]);
  auto patched = patch_image(image, *parsed, split.existing, split.added, {});
  if (!patched) return std::unexpected(patched.error());
  image = std::move(*patched);
  return {};
}

Result<std::map<ExGuid, EditableObject>> apply_object_edits(const LoadedRevision& revision,
                                                            std::span<const ObjectEdit> edits) {
  std::map<ExGuid, EditableObject> out;
  for (const ObjectEdit& edit : edits) {
    // Every earlier edit of this call has its entry, since any failure ends the call.
    if (out.contains(edit.object)) return fail("Duplicate object edit", 0);
    const auto found = revision.objects.find(edit.object);
    if (found == revision.objects.end()) return fail("Object is absent from the active revision", 0);
    const StoredObject& object = found->second;
    const auto* plain = std::get_if<object_data::Plain>(&object.data);
    if (!plain) return fail(kNotEditable, 0);
    auto patched = apply_property_patches(plain->bytes, edit.existing, edit.added, {});
    if (!patched) return std::unexpected(patched.error());
    out.emplace(edit.object, EditableObject{std::move(*patched), object.global_ids, object.jcid});
  }
  return out;
}

Result<void> replace_properties(std::vector<std::uint8_t>& image, std::span<const std::uint32_t> ids) {
  auto replaced = without_properties(image, ids);
  if (!replaced) return std::unexpected(replaced.error());
  if (*replaced) image = std::move(**replaced);
  return {};
}

Result<void> encode_property_array(std::vector<std::uint8_t>& image, std::uint32_t array_id,
                                   std::uint32_t element_id,
                                   std::span<const std::vector<PropertyUpdateView>> elements) {
  if (property_type(array_id) != PropertyType::PropertySets || property_type(element_id) != PropertyType::PropertySet) {
    return fail("Property-set arrays need array and element identifiers", 0);
  }
  // The removal goes to a copy: the caller's image changes only when the whole call succeeds.
  auto removed = without_properties(image, std::span<const std::uint32_t>(&array_id, 1));
  if (!removed) return std::unexpected(removed.error());
  if (elements.empty()) {
    if (*removed) image = std::move(**removed);
    return {};
  }

  std::size_t data_bytes = 8, reference_bytes = 0;
  for (const auto& set : elements) {
    data_bytes += 2;
    for (const PropertyUpdateView& u : set) {
      data_bytes += 8 + u.value.size();
      if (property_type(u.id) == PropertyType::ObjectId) reference_bytes += u.value.size();
    }
  }
  std::vector<std::uint8_t> data, references;
  data.reserve(data_bytes);
  references.reserve(reference_bytes);
  append_u32(data, static_cast<std::uint32_t>(elements.size()));
  append_u32(data, element_id);
  for (const auto& set : elements) {
    if (set.size() > kMaxSetProperties) broken_precondition("an element set holds at most 65,535 properties");
    append_u16(data, static_cast<std::uint16_t>(set.size()));
    for (const PropertyUpdateView& u : set) append_u32(data, u.id);
    for (const PropertyUpdateView& u : set) {
      const PropertyType type = property_type(u.id);
      const std::size_t size = u.value.size();
      if (fixed_value_size(type) > 0) {
        if (size != fixed_value_size(type)) broken_precondition("element values have exactly their size");
        append_bytes(data, u.value);
      } else if (type == PropertyType::LengthPrefixed) {
        // Lengths above the format limit are left to the validating parse, which reports them.
        if (size > 0xFFFFFFFFu) broken_precondition("element values fit a 32-bit length");
        append_u32(data, static_cast<std::uint32_t>(size));
        append_bytes(data, u.value);
      } else if (type == PropertyType::ObjectId) {
        if (size != 4) broken_precondition("element object references are exactly 4 bytes");
        append_bytes(references, u.value);
      } else {
        return fail("Property-set arrays hold scalars and single references", 0);
      }
    }
  }

  const ByteView source = *removed ? ByteView(**removed) : ByteView(image);
  const PropertyUpdateView array{array_id, data};
  auto patched = apply_property_patches(source, {}, std::span<const PropertyUpdateView>(&array, 1), references);
  if (!patched) return std::unexpected(patched.error());
  image = std::move(*patched);
  return {};
}


}  // namespace onestore
