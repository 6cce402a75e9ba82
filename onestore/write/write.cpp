// What the writer asks of the objects it writes: file-data declarations (laid out in write.hpp), the
// split between property-set and file-data objects by JCID, the references a property set lists, and
// the editing of property-set images.
//
// The listings walk the parsed sets in index order (the root set, then nested sets as the parser numbers
// them), each set's properties in order, so they agree with resolve_property_references.
//
// Editing has one engine: every change is a patch (a byte range of the old image and the bytes that take
// its place), and the new image is the old one with the sorted patches applied in a single pass. A
// patch holds a short head (a count, a length or an id) and a view of the body bytes, so values pass
// from the caller to the new image with one copy. Matching by id goes through sorted vectors: an edit
// costs O((properties + updates) log) beside the two parses.

#include "onestore/support/checksum.hpp"
#include "onestore//write/write.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "onestore/write/commit.hpp"
#include "onestore/write/create.hpp"
#include "onestore/read/files.hpp"
#include "onestore/read/header.hpp"
#include "onestore/read/properties.hpp"

namespace onestore {

namespace {

constexpr std::uint32_t kStreamFlagsMask = 0xFF000000;
constexpr std::size_t kMaxRootProperties = 0xFFFF;
constexpr std::size_t kMaxLengthPrefixed = 0x3FFFFFFF;
constexpr std::size_t kMaxObjectIdArrayBytes = 0x3FFFFFC;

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
    case 0x3:
    case 0x4:
    case 0x5:
    case 0x6:
    case 0x10:
      e.body = update.value;
      break;
    case 0x7:
      store_u32(e.head.data(), static_cast<std::uint32_t>(update.value.size()));
      e.head_size = 4;
      e.body = update.value;
      break;
    case 0x9:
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
  const std::uint32_t type = property_type(update.id);
  switch (type) {
    case 0x2:
      return size == 0 ? nullptr : kInvalidValue;
    case 0x3:
    case 0x4:
    case 0x5:
    case 0x6:
      return !bit31 && size == (std::size_t{1} << (type - 3)) ? nullptr : kInvalidValue;
    case 0x7:
      return !bit31 && size <= kMaxLengthPrefixed ? nullptr : kInvalidValue;
    case 0x8:
      return !bit31 && size == 4 ? nullptr : kInvalidValue;
    case 0x9:
      return !bit31 && size % 4 == 0 && size <= kMaxObjectIdArrayBytes ? nullptr : kInvalidValue;
    case 0x10:
      return !existing && !bit31 && size >= 4 ? nullptr : kInvalidValue;
    default:
      return kCannotPatch;
  }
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

  const auto sizes = property_set_sizes(parsed);
  std::vector<std::uint64_t> data_at(n + 1);
  data_at[0] = d;
  for (std::size_t i = 0; i < n; ++i) data_at[i + 1] = data_at[i] + property_data_size(root[i], sizes);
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
      if (property_type(u.id) == 0x8 || property_type(u.id) == 0x9) reference_bytes += u.value.size();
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
    const std::uint32_t type = property_type(u.id);

    if (!is_existing) {
      append_u32(new_ids, u.id);
      append_bytes(new_data, ByteView(encoded.head.data(), encoded.head_size));
      append_bytes(new_data, encoded.body);
      if (type == 0x8 || type == 0x9) {
        append_bytes(new_references, u.value);
        oid_count += u.value.size() / 4;
      }
      continue;
    }

    const std::uint32_t i = found[0].second;
    const PropertyEntry& stored = root[i];
    if (type == 0x2 && u.id != stored.id) {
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
  const std::uint32_t new_header = (old_header & kStreamFlagsMask) | static_cast<std::uint32_t>(oid_count);
  if (new_header != old_header) patches.push_back(u32_patch(0, 4, 0, new_header));
  constexpr std::uint64_t kLast = ~std::uint64_t{0};
  if (!new_references.empty()) {
    patches.push_back(body_patch(4 + 4 * c0, 4 + 4 * c0, kLast, new_references));
  }

  if (!added.empty()) {
    if (n + added.size() > kMaxRootProperties) return fail("Root property count exceeds the format limit", p - 2);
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

// References per stream (Objects, ObjectSpaces, Contexts) held by each set, its nested sets included.
using StreamCounts = std::array<std::uint64_t, 3>;

void add_references(const PropertyEntry& entry, std::span<const StreamCounts> set_counts, StreamCounts& into) {
  if (const auto* r = std::get_if<property_value::References>(&entry.value)) {
    into[static_cast<std::size_t>(r->stream)] += r->ids.size() / 4;
  } else if (const auto* s = std::get_if<property_value::Sets>(&entry.value)) {
    for (std::uint32_t k = s->first; k < s->end; ++k) {
      for (std::size_t j = 0; j < 3; ++j) into[j] += set_counts[k][j];
    }
  }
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

  StoreCursor cursor(image, 0);
  auto streams = read_reference_streams(cursor);
  if (!streams) return std::unexpected(streams.error());
  const std::uint32_t oids_header = load_u32(image.data());
  const bool has_osids = !(oids_header & kOsidStreamNotPresent);
  const bool has_contexts = has_osids && (oids_header & kExtendedStreamsPresent);
  const std::array<const StreamRange*, 3> stream{&streams->objects, &streams->object_spaces, &streams->contexts};
  const std::array<bool, 3> present{true, has_osids, has_contexts};

  // Nested sets have larger indices than the set holding them, so counting from the last set up sees
  // every nested set before its holder.
  const std::size_t set_total = parsed->sets.size();
  std::vector<StreamCounts> set_counts(set_total);
  for (std::size_t s = set_total; s-- > 1;) {
    for (const auto& entry : parsed->sets[s]) add_references(entry, set_counts, set_counts[s]);
  }
  std::vector<StreamCounts> root_counts(root.size());
  StreamCounts kept_counts{};
  for (std::size_t i = 0; i < root.size(); ++i) {
    add_references(root[i], set_counts, root_counts[i]);
    if (keep[i]) {
      for (std::size_t j = 0; j < 3; ++j) kept_counts[j] += root_counts[i][j];
    }
  }

  const auto sizes = property_set_sizes(*parsed);
  const std::uint64_t d = offset_in(image, parsed->root_ids) + parsed->root_ids.size();
  std::vector<std::uint64_t> data_at(root.size() + 1);
  data_at[0] = d;
  for (std::size_t i = 0; i < root.size(); ++i) data_at[i + 1] = data_at[i] + property_data_size(root[i], sizes);
  std::uint64_t kept_data = 0;
  for (std::size_t i = 0; i < root.size(); ++i) kept_data += keep[i] ? data_at[i + 1] - data_at[i] : 0;

  std::uint64_t length = 2 + 4 * kept + kept_data;
  for (std::size_t j = 0; j < 3; ++j) length += present[j] ? 4 + 4 * kept_counts[j] : 0;
  std::vector<std::uint8_t> out;
  out.reserve((length + 7) & ~std::uint64_t{7});

  for (std::size_t j = 0; j < 3; ++j) {
    if (!present[j]) continue;
    const std::uint64_t body = stream[j]->offset;
    append_u32(out, (load_u32(image.data() + body - 4) & kStreamFlagsMask) | static_cast<std::uint32_t>(kept_counts[j]));
    std::uint64_t at = body;
    for (std::size_t i = 0; i < root.size(); ++i) {
      const std::uint64_t run = 4 * root_counts[i][j];
      if (keep[i]) append_bytes(out, image.subspan(at, run));
      at += run;
    }
  }
  append_u16(out, static_cast<std::uint16_t>(kept));
  for (std::size_t i = 0; i < root.size(); ++i) {
    if (keep[i]) append_bytes(out, parsed->root_ids.subspan(4 * i, 4));
  }
  for (std::size_t i = 0; i < root.size(); ++i) {
    if (keep[i]) append_bytes(out, image.subspan(data_at[i], data_at[i + 1] - data_at[i]));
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
  if (property_type(array_id) != 0x10 || property_type(element_id) != 0x11) {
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
      if (property_type(u.id) == 0x8) reference_bytes += u.value.size();
    }
  }
  std::vector<std::uint8_t> data, references;
  data.reserve(data_bytes);
  references.reserve(reference_bytes);
  append_u32(data, static_cast<std::uint32_t>(elements.size()));
  append_u32(data, element_id);
  for (const auto& set : elements) {
    if (set.size() > kMaxRootProperties) broken_precondition("an element set holds at most 65,535 properties");
    append_u16(data, static_cast<std::uint16_t>(set.size()));
    for (const PropertyUpdateView& u : set) append_u32(data, u.id);
    for (const PropertyUpdateView& u : set) {
      const std::uint32_t type = property_type(u.id);
      const std::size_t size = u.value.size();
      if (type >= 0x3 && type <= 0x6) {
        if (size != (std::size_t{1} << (type - 3))) broken_precondition("element values have exactly their size");
        append_bytes(data, u.value);
      } else if (type == 0x7) {
        // Lengths above the format limit are left to the validating parse, which reports them.
        if (size > 0xFFFFFFFFu) broken_precondition("element values fit a 32-bit length");
        append_u32(data, static_cast<std::uint32_t>(size));
        append_bytes(data, u.value);
      } else if (type == 0x8) {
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

// Settles the objects of a commit and keeps their global ID tables consistent with their CompactIDs.
//
// Tables are small, so a GUID is looked up by scanning a table in index order. A table is held as
// shared_ptr<const>: adding an entry always builds a new table for the one object that needs it, so no
// holder of the old table ever sees it change. Edits are parsed only where a pass needs their
// references; nothing parsed outlives a pass that might move the bytes it views.
namespace onestore {

namespace {

constexpr std::uint32_t kKeptHeaderBits = 0x3F000000;
constexpr std::uint32_t kLargestNewIndex = 0xFFFFFE;
constexpr std::uint32_t kTocEntryJcid = 0x00020001;
constexpr std::uint32_t kNewFileDataJcid = 0x00080039;

constexpr const char* kAbsentIdentity = "Object identity is absent from its global ID table";
constexpr const char* kExtensionTooLarge = "Object extension exceeds CompactID capacity";
constexpr const char* kInvalidDeclaration = "Invalid property object declaration";

[[noreturn]] void broken_invariant(const char* what) { end_on_broken("object declaration invariant", what); }

const GlobalIdTable& table_of(const SharedGlobalIdTable& table) {
  static const GlobalIdTable kEmpty;
  return table ? *table : kEmpty;
}

// The index of the first entry (in index order) holding `guid`.
std::optional<std::uint32_t> index_of(const GlobalIdTable& table, const Guid& guid) {
  for (const auto& [index, entry] : table.entries()) {
    if (entry == guid) return index;
  }
  return std::nullopt;
}

Result<std::uint32_t> compact_at(std::uint32_t index, const ExGuid& id) {
  if (id.n > 0xFF) return fail(kExtensionTooLarge, 0);
  return (index << 8) | id.n;
}

Result<std::uint32_t> compact_in(const ExGuid& id, const GlobalIdTable& table) {
  const auto index = index_of(table, id.guid);
  if (!index) return fail(kAbsentIdentity, 0);
  return compact_at(*index, id);
}


bool has_references(const PropertySet& parsed) {
  for (const auto& set : parsed.sets) {
    for (const auto& entry : set) {
      if (std::holds_alternative<property_value::References>(entry.value)) return true;
    }
  }
  return false;
}

// Byte strings with their JCID, ordered as read_only_index orders its keys.
struct JcidBytes {
  std::uint32_t jcid = 0;
  ByteView bytes;
  friend bool operator<(const JcidBytes& a, const JcidBytes& b) {
    if (a.jcid != b.jcid) return a.jcid < b.jcid;
    return std::ranges::lexicographical_compare(a.bytes, b.bytes);
  }
};

// Pass 1: the checks of one edit against the revision it joins.
Result<void> check_edit(const ObjectGraph& graph, const ExGuid& id, const EditableObject& object, bool is_section) {
  const auto stored = graph.revision.objects.find(id);
  if (stored != graph.revision.objects.end()) {
    if (stored->second.jcid & kJcidIsReadOnly) return fail("Read-only object requires a new identity", 0);
    if (object.jcid != stored->second.jcid || !std::holds_alternative<object_data::Plain>(stored->second.data)) {
      return fail("An existing object's type cannot be changed", 0);
    }
  } else if (!is_section && object.jcid != kTocEntryJcid) {
    return fail("New objects in a table of contents are its entries", 0);
  }
  const GlobalIdTable& table = table_of(object.global_ids);
  for (const auto& entry : table.entries()) {
    if (entry.first > kStreamCountMask) return fail(kInvalidDeclaration, 0);
  }
  auto own = compact_in(id, table);
  if (!own) return std::unexpected(own.error());
  if (is_file_data_jcid(object.jcid)) {
    if (!is_section) return fail("File-data objects require a section file", 0);
    auto declaration = parse_file_data_declaration(object.bytes);
    if (!declaration) return std::unexpected(declaration.error());
    return {};
  }
  if (!(object.jcid & kJcidIsPropertySet)) return fail(kInvalidDeclaration, 0);
  auto parsed = parse_property_set(object.bytes);
  if (!parsed) return std::unexpected(parsed.error());
  return {};
}

// Pass 2: new identity -> the identity that stands for it.
Result<std::map<ExGuid, ExGuid>> find_shared_read_only(const ObjectGraph& graph,
                                                       const std::map<ExGuid, EditableObject>& edits) {
  std::map<ExGuid, ExGuid> replacements;
  // The smallest considered edit of each JCID and bytes: edits are visited in ascending order, so the
  // first one entered is the smallest.
  std::map<JcidBytes, ExGuid> first_like;
  for (const auto& [id, object] : edits) {
    if (!(object.jcid & kJcidIsReadOnly) || graph.revision.objects.contains(id)) continue;
    auto parsed = parse_property_set(object.bytes);
    if (!parsed) return std::unexpected(parsed.error());
    if (has_references(*parsed)) continue;

    std::optional<ExGuid> standing;
    if (const auto by_jcid = graph.read_only_index.find(object.jcid); by_jcid != graph.read_only_index.end()) {
      const auto by_bytes = by_jcid->second.find(object.bytes);
      if (by_bytes != by_jcid->second.end() && !by_bytes->second.empty()) standing = *by_bytes->second.begin();
    }
    const auto [earlier, inserted] = first_like.try_emplace(JcidBytes{object.jcid, object.bytes}, id);
    if (!standing && !inserted) {
      const auto chained = replacements.find(earlier->second);
      standing = chained != replacements.end() ? chained->second : earlier->second;
    }
    if (standing) replacements.emplace(id, *standing);
  }
  return replacements;
}

// Pass 4: object references to replaced identities made to name the identities standing for them.
Result<void> rewrite_replaced_references(EditableObject& object, const std::map<ExGuid, ExGuid>& replacements) {
  // (CompactID of a replaced identity in this object's table, the identity standing for it), by CompactID.
  std::vector<std::pair<std::uint32_t, ExGuid>> pairs;
  const GlobalIdTable& table = table_of(object.global_ids);
  for (const auto& [replaced, standing] : replacements) {
    const auto index = index_of(table, replaced.guid);
    if (!index) continue;
    auto compact = compact_at(*index, replaced);
    if (!compact) return std::unexpected(compact.error());
    pairs.emplace_back(*compact, standing);
  }
  if (pairs.empty()) return {};
  // Equal CompactIDs come from equal identities, so sorting keeps "the first pair" unambiguous.
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  auto parsed = parse_property_set(object.bytes);
  if (!parsed) return std::unexpected(parsed.error());
  // Rewriting four bytes in place never moves the bytes the parse views.
  std::uint8_t* base = object.bytes.data();
  for (const auto& set : parsed->sets) {
    for (const auto& entry : set) {
      const auto* refs = std::get_if<property_value::References>(&entry.value);
      if (!refs || refs->stream != ReferenceStream::Objects) continue;
      for (std::size_t k = 0; k < refs->ids.size(); k += 4) {
        const std::uint32_t compact = load_u32(refs->ids.data() + k);
        const auto match = std::lower_bound(pairs.begin(), pairs.end(), compact,
                                            [](const auto& p, std::uint32_t c) { return p.first < c; });
        if (match == pairs.end() || match->first != compact) continue;
        auto rewritten = compact_id_for(object, match->second);
        if (!rewritten) return std::unexpected(rewritten.error());
        store_u32(base + (refs->ids.data() - object.bytes.data()) + k, *rewritten);
      }
    }
  }
  return {};
}

// Pass 5: whether an edit declares exactly what the store holds for a reachable object.
Result<bool> is_unchanged(const ObjectGraph& graph, const ExGuid& id, const EditableObject& object) {
  if (!graph.counts.contains(id)) return false;
  const auto stored = graph.revision.objects.find(id);
  if (stored == graph.revision.objects.end()) return false;
  const auto* plain = std::get_if<object_data::Plain>(&stored->second.data);
  if (!plain || !std::ranges::equal(plain->bytes, object.bytes)) return false;
  if (stored->second.global_ids == object.global_ids) return true;
  auto indices = referenced_table_indices(object.bytes);
  if (!indices) return std::unexpected(indices.error());
  const GlobalIdTable& old_table = table_of(stored->second.global_ids);
  const GlobalIdTable& new_table = table_of(object.global_ids);
  for (std::uint32_t index : *indices) {
    const Guid* a = old_table.find(index);
    const Guid* b = new_table.find(index);
    if ((a == nullptr) != (b == nullptr) || (a && *a != *b)) return false;
  }
  return true;
}

// Table contents in index order, then GUID bytes; a prefix first.
struct TableContentsLess {
  bool operator()(const GlobalIdTable* a, const GlobalIdTable* b) const {
    return std::ranges::lexicographical_compare(a->entries(), b->entries());
  }
};

template <class Identities>
Result<void> narrow_tables(std::map<ExGuid, StoredObject>& objects, const Identities& identities) {
  std::map<const GlobalIdTable*, std::vector<std::pair<ExGuid, StoredObject*>>, TableContentsLess> groups;
  for (const ExGuid& id : identities) {
    const auto found = objects.find(id);
    if (found == objects.end()) broken_invariant("an identity to narrow has no object");
    groups[&table_of(found->second.global_ids)].emplace_back(id, &found->second);
  }

  std::vector<std::uint32_t> needed;
  for (const auto& [table, members] : groups) {
    needed.clear();
    for (const auto& [id, object] : members) {
      const auto index = index_of(*table, id.guid);
      if (!index) return fail(kAbsentIdentity, 0);
      if (id.n > 0xFF) return fail(kExtensionTooLarge, 0);
      needed.push_back(*index);
      if (const auto* plain = std::get_if<object_data::Plain>(&object->data)) {
        auto indices = referenced_table_indices(plain->bytes);
        if (!indices) return std::unexpected(indices.error());
        needed.insert(needed.end(), indices->begin(), indices->end());
      }
    }
    std::sort(needed.begin(), needed.end());
    needed.erase(std::unique(needed.begin(), needed.end()), needed.end());

    const auto entries = table->entries();
    if (std::ranges::equal(entries, needed, std::equal_to<>{}, [](const auto& e) { return e.first; })) continue;
    std::vector<GlobalIdTable::Entry> kept;
    kept.reserve(std::min(needed.size(), entries.size()));
    for (std::uint32_t index : needed) {
      if (const Guid* guid = table->find(index)) kept.emplace_back(index, *guid);
    }
    // `table` may be one of the members' own tables, so every member takes the new one only after it
    // has been built.
    const auto narrowed = std::make_shared<const GlobalIdTable>(std::move(kept));
    for (const auto& member : members) member.second->global_ids = narrowed;
  }
  return {};
}


using StreamCounts = std::array<std::uint64_t, 3>;

// Where one root property of a parsed set lies: its data and, per stream, its run of references.
struct PropertyPlace {
  std::uint32_t id = 0;
  ByteView data;
  std::array<ByteView, 3> references;
};

// The first root property matching `property` (bit 31 ignored), or nothing.
Result<std::optional<PropertyPlace>> find_root_property(ByteView image, const PropertySet& parsed,
                                                        std::uint32_t property) {
  const std::span<const PropertyEntry> root = parsed.sets[0];
  std::size_t at = 0;
  while (at < root.size() && property_key(root[at].id) != property_key(property)) ++at;
  if (at == root.size()) return std::optional<PropertyPlace>();

  StoreCursor cursor(image, 0);
  auto streams = read_reference_streams(cursor);
  if (!streams) return std::unexpected(streams.error());

  // Nested sets have larger indices than the set holding them, so counting from the last set up sees
  // every nested set before its holder.
  std::vector<StreamCounts> set_counts(parsed.sets.size());
  for (std::size_t s = parsed.sets.size(); s-- > 1;) {
    for (const auto& entry : parsed.sets[s]) add_references(entry, set_counts, set_counts[s]);
  }
  // The streams are consumed depth first, so the references of one root property are one run of each
  // stream, behind those of the properties before it.
  StreamCounts before{};
  for (std::size_t i = 0; i < at; ++i) add_references(root[i], set_counts, before);
  StreamCounts own{};
  add_references(root[at], set_counts, own);

  const auto sizes = property_set_sizes(parsed);
  std::uint64_t data_at = static_cast<std::uint64_t>(parsed.root_ids.data() - image.data()) + parsed.root_ids.size();
  for (std::size_t i = 0; i < at; ++i) data_at += property_data_size(root[i], sizes);

  PropertyPlace place;
  place.id = root[at].id;
  place.data = image.subspan(data_at, property_data_size(root[at], sizes));
  const std::array<const StreamRange*, 3> ranges{&streams->objects, &streams->object_spaces, &streams->contexts};
  for (std::size_t j = 0; j < 3; ++j) place.references[j] = ranges[j]->bytes.subspan(4 * before[j], 4 * own[j]);
  return std::optional<PropertyPlace>(place);
}

}  // namespace

Result<std::map<ExGuid, EditableObject>> normalize_object_edits(const ObjectGraph& graph,
                                                                std::map<ExGuid, EditableObject> edits,
                                                                bool is_section) {
  for (const auto& [id, object] : edits) {
    auto checked = check_edit(graph, id, object, is_section);
    if (!checked) return std::unexpected(checked.error());
  }

  auto replacements = find_shared_read_only(graph, edits);
  if (!replacements) return std::unexpected(replacements.error());
  for (const auto& replaced : *replacements) edits.erase(replaced.first);

  if (!replacements->empty()) {
    for (auto& [id, object] : edits) {
      if (is_file_data_jcid(object.jcid)) continue;
      auto rewritten = rewrite_replaced_references(object, *replacements);
      if (!rewritten) return std::unexpected(rewritten.error());
    }
  }

  for (auto it = edits.begin(); it != edits.end();) {
    auto unchanged = is_unchanged(graph, it->first, it->second);
    if (!unchanged) return std::unexpected(unchanged.error());
    it = *unchanged ? edits.erase(it) : std::next(it);
  }
  return edits;
}

Result<std::uint32_t> compact_id_for(EditableObject& object, const ExGuid& id) {
  const GlobalIdTable& table = table_of(object.global_ids);
  if (auto index = index_of(table, id.guid)) return compact_at(*index, id);

  // The lowest index not in use: with indices sorted and unique, position k holds index k up to the
  // first gap.
  const auto entries = table.entries();
  std::size_t gap = 0;
  while (gap < entries.size() && entries[gap].first == gap) ++gap;
  if (gap > kLargestNewIndex || id.guid.is_zero()) {
    return fail("Object identity cannot be added to the global ID table", 0);
  }
  std::vector<GlobalIdTable::Entry> extended;
  extended.reserve(entries.size() + 1);
  extended.insert(extended.end(), entries.begin(), entries.begin() + gap);
  extended.emplace_back(static_cast<std::uint32_t>(gap), id.guid);
  extended.insert(extended.end(), entries.begin() + gap, entries.end());
  object.global_ids = std::make_shared<const GlobalIdTable>(std::move(extended));
  return compact_in(id, *object.global_ids);
}

Result<std::uint32_t> compact_id_in(const ExGuid& id, const GlobalIdTable& table) { return compact_in(id, table); }

Result<void> narrow_global_id_tables(std::map<ExGuid, StoredObject>& objects, std::span<const ExGuid> identities) {
  return narrow_tables(objects, identities);
}

Result<void> narrow_global_id_tables(std::map<ExGuid, StoredObject>& objects, const std::set<ExGuid>& identities) {
  return narrow_tables(objects, identities);
}

Result<ChunkRef> stored_data_location(std::span<const ImageRegion> regions, ByteView bytes) {
  const auto start = reinterpret_cast<std::uintptr_t>(bytes.data());
  for (const ImageRegion& region : regions) {
    const auto base = reinterpret_cast<std::uintptr_t>(region.bytes.data());
    if (start >= base && start - base <= region.bytes.size() && bytes.size() <= region.bytes.size() - (start - base)) {
      return ChunkRef{region.offset + (start - base), bytes.size()};
    }
  }
  return fail("Stored object data lies outside the store", 0);
}

Result<EditableObject> file_data_reference_property(const Guid& guid, std::string_view reference,
                                                    std::string_view extension) {
  if (reference.empty() || reference.find('\0') != std::string_view::npos ||
      extension.find('\0') != std::string_view::npos) {
    return fail("File-data references and extensions are nonempty and contain no NUL", 0);
  }
  // utf16le_bytes ends each text with a zero unit, which the declaration does not keep.
  const auto reference_units = utf16le_bytes(reference);
  const auto extension_units = utf16le_bytes(extension);
  const ByteView a = ByteView(reference_units).first(reference_units.size() - 2);
  const ByteView b = ByteView(extension_units).first(extension_units.size() - 2);
  if (a.size() > 0xFFFFFFFFu || b.size() > 0xFFFFFFFFu) broken_invariant("file-data texts fit a 32-bit length");

  EditableObject record;
  record.bytes.reserve(8 + a.size() + b.size());
  append_u32(record.bytes, static_cast<std::uint32_t>(a.size()));
  append_bytes(record.bytes, a);
  append_u32(record.bytes, static_cast<std::uint32_t>(b.size()));
  append_bytes(record.bytes, b);
  record.global_ids = std::make_shared<const GlobalIdTable>(std::vector<GlobalIdTable::Entry>{{0, guid}});
  record.jcid = kNewFileDataJcid;
  return record;
}

Result<EditableObject> editable_object_with_identity(const ExGuid& id, const StoredObject& object) {
  EditableObject record;
  if (const auto* plain = std::get_if<object_data::Plain>(&object.data)) {
    record = EditableObject{std::vector<std::uint8_t>(plain->bytes.begin(), plain->bytes.end()), object.global_ids,
                            object.jcid};
  } else if (const auto* file = std::get_if<object_data::FileData>(&object.data)) {
    const auto reference = utf16_to_utf8(utf16_units_le(file->reference));
    if (!reference) return fail("Invalid UTF-16 file-data declaration", 0);
    const auto extension = utf16_to_utf8(utf16_units_le(file->extension));
    if (!extension) return fail("Invalid UTF-16 file-data declaration", 0);
    auto declared = file_data_reference_property(id.guid, *reference, *extension);
    if (!declared) return std::unexpected(declared.error());
    record = std::move(*declared);
    record.jcid = object.jcid;
  } else {
    return fail("Page edits only produce property objects", 0);
  }
  auto own = compact_id_for(record, id);
  if (!own) return std::unexpected(own.error());
  return record;
}

Result<void> reencode_property_set(EditableObject& target, const EditableObject& source, std::uint32_t property) {
  auto parsed_source = parse_property_set(source.bytes);
  if (!parsed_source) return std::unexpected(parsed_source.error());

  EditableObject work{target.bytes, target.global_ids, target.jcid};
  auto removed = replace_properties(work.bytes, std::span<const std::uint32_t>(&property, 1));
  if (!removed) return std::unexpected(removed.error());

  auto place = find_root_property(source.bytes, *parsed_source, property);
  if (!place) return std::unexpected(place.error());
  if (!*place) {
    target = std::move(work);
    return {};
  }

  const GlobalIdTable& source_table = table_of(source.global_ids);
  std::array<std::vector<std::uint32_t>, 3> translated;
  for (std::size_t j = 0; j < 3; ++j) {
    const ByteView run = (*place)->references[j];
    translated[j].reserve(run.size() / 4);
    for (std::size_t k = 0; k < run.size(); k += 4) {
      const std::uint32_t compact = load_u32(run.data() + k);
      auto id = resolve_compact_id(compact, source_table, k);
      if (!id) return std::unexpected(id.error());
      auto in_target = compact_id_for(work, *id);
      if (!in_target) return std::unexpected(in_target.error());
      translated[j].push_back(*in_target);
    }
  }

  auto parsed_work = parse_property_set(work.bytes);
  if (!parsed_work) return std::unexpected(parsed_work.error());
  const std::size_t kept = parsed_work->sets[0].size();
  if (kept >= kMaxRootProperties) return fail("Root property count exceeds the format limit", 0);

  StoreCursor cursor(work.bytes, 0);
  auto streams = read_reference_streams(cursor);
  if (!streams) return std::unexpected(streams.error());
  const std::uint32_t oids_header = load_u32(work.bytes.data());
  const bool has_osids = !(oids_header & kOsidStreamNotPresent);
  const bool has_contexts = has_osids && (oids_header & kExtendedStreamsPresent);
  const std::array<bool, 3> present{true, has_osids, has_contexts};
  const std::array<const StreamRange*, 3> ranges{&streams->objects, &streams->object_spaces, &streams->contexts};

  std::size_t last = 0;
  for (std::size_t j = 0; j < 3; ++j) {
    if (present[j] || !translated[j].empty()) last = j;
  }
  std::array<std::uint32_t, 3> headers{};
  std::uint64_t length = 0;
  for (std::size_t j = 0; j <= last; ++j) {
    const std::uint64_t total = ranges[j]->bytes.size() / 4 + translated[j].size();
    if (total > kStreamCountMask) return fail("Reference stream exceeds the format limit", 0);
    std::uint32_t header = static_cast<std::uint32_t>(total);
    if (present[j]) header |= load_u32(work.bytes.data() + ranges[j]->offset - 4) & kKeptHeaderBits;
    if (j == 0 && last == 0) header |= kOsidStreamNotPresent;
    if (j < 2 && last == 2) header |= kExtendedStreamsPresent;
    headers[j] = header;
    length += 4 + 4 * total;
  }

  const ByteView work_ids = parsed_work->root_ids;
  const std::size_t work_data_at = static_cast<std::size_t>(work_ids.data() - work.bytes.data()) + work_ids.size();
  const ByteView work_data =
      ByteView(work.bytes).subspan(work_data_at, work.bytes.size() - parsed_work->padding.size() - work_data_at);
  length += 2 + work_ids.size() + 4 + work_data.size() + (*place)->data.size();

  std::vector<std::uint8_t> image;
  image.reserve((length + 7) & ~std::uint64_t{7});
  for (std::size_t j = 0; j <= last; ++j) {
    append_u32(image, headers[j]);
    append_bytes(image, ranges[j]->bytes);
    for (std::uint32_t compact : translated[j]) append_u32(image, compact);
  }
  append_u16(image, static_cast<std::uint16_t>(kept + 1));
  append_bytes(image, work_ids);
  append_u32(image, (*place)->id);
  append_bytes(image, work_data);
  append_bytes(image, (*place)->data);
  image.resize((image.size() + 7) & ~std::size_t{7}, 0);

  auto check = parse_property_set(image);
  if (!check) return std::unexpected(check.error());
  target.bytes = std::move(image);
  target.global_ids = std::move(work.global_ids);
  target.jcid = work.jcid;
  return {};
}

}  // namespace onestore

// The store writer, the node and fragment encoders and the revision encoder; the layouts are in
// write.hpp.
//
// The writer only ever grows its append buffer and its patch list: structures appended in this commit
// are changed in the buffer (a list extended twice in one commit), structures of the existing image
// through patches, so the image itself is untouched until the transaction is applied.
namespace onestore {
namespace {

constexpr std::uint64_t kNodeSizeLimit = 8192;
constexpr std::uint32_t kTerminatorWord = 0x800010FF;
constexpr std::uint32_t kMaxGlobalIds = 0x1000000;

constexpr std::uint16_t kPlainEncoding = 0;
constexpr std::uint16_t kEncryptedEncoding = 2;

[[noreturn]] void broken_writer(const char* what) { end_on_broken("store writer invariant", what); }

// Little-endian bytes of a node payload or fragment.
class Bytes {
 public:
  Bytes() = default;
  explicit Bytes(std::size_t capacity) { data.reserve(capacity); }
  Bytes& u8(std::uint8_t v) {
    data.push_back(v);
    return *this;
  }
  Bytes& u16(std::uint16_t v) { return le(v, 2); }
  Bytes& u32(std::uint32_t v) { return le(v, 4); }
  Bytes& u64(std::uint64_t v) { return le(v, 8); }
  Bytes& bytes(ByteView b) {
    data.insert(data.end(), b.begin(), b.end());
    return *this;
  }
  Bytes& guid(const Guid& g) { return bytes(g.bytes); }
  Bytes& ex_guid(const ExGuid& id) { return guid(id.guid).u32(id.n); }
  Bytes& zeros(std::size_t n) {
    data.insert(data.end(), n, 0);
    return *this;
  }
  std::vector<std::uint8_t> data;

 private:
  Bytes& le(std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i) data.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
};

std::array<std::uint8_t, 12> chunk_link(std::uint64_t stp, std::uint64_t cb) {
  std::array<std::uint8_t, 12> link{};
  for (int i = 0; i < 8; ++i) link[i] = static_cast<std::uint8_t>(stp >> (8 * i));
  store_u32(link.data() + 8, static_cast<std::uint32_t>(cb));
  return link;
}

void align_append(StoreWriter& writer) {
  const std::uint64_t misalignment = (writer.base + writer.append.size()) % 8;
  if (misalignment != 0) writer.append.resize(writer.append.size() + (8 - misalignment), 0);
}

std::uint64_t nodes_length(std::span<const EncodedNode> nodes) {
  std::uint64_t total = 0;
  for (const EncodedNode& node : nodes) total += node.size();
  return total;
}

Result<EncodedNode> plain_node(std::uint16_t id, ByteView payload = {}) {
  return encode_file_node(id, FileNodeRef{}, payload);
}

}  // namespace

// --- Writer and lists ---

StoreWriter::StoreWriter(WriteState write_state)
    : state(std::move(write_state)), base(state.length), header(state.header) {
  append.reserve(65536);
  const std::uint64_t log_end = (state.log_stp + state.log_cb + 7) / 8 * 8;
  if (log_end >= state.length) {
    const std::uint64_t first = state.log_stp + std::max<std::uint64_t>(state.log_cb, kHeaderSize) + 32;
    if (first > state.length) append.resize(first - state.length, 0);
  }
}

Result<EncodedNode> encode_file_node(std::uint16_t id, const FileNodeRef& reference, ByteView payload) {
  const bool referenced = reference.kind != RefKind::None;
  const std::uint64_t size = payload.size() + (referenced ? 16 : 4);
  if (size >= kNodeSizeLimit) return fail("File node exceeds the format size limit", 0);
  if (referenced && reference.cb > 0xFFFFFFFFu) return fail("Chunk exceeds the encoded length limit", 0);
  std::uint32_t word = 0x80000000u;
  if (reference.kind == RefKind::Data) word = 0x88000000u;
  if (reference.kind == RefKind::List) word = 0x90000000u;
  word |= static_cast<std::uint32_t>(size) << 10 | (id & 0x3FFu);
  Bytes node(static_cast<std::size_t>(size));
  node.u32(word);
  if (referenced) node.u64(reference.stp).u32(static_cast<std::uint32_t>(reference.cb));
  node.bytes(payload);
  return std::move(node.data);
}

std::vector<std::uint8_t> encode_list_fragment(std::uint32_t list_id, std::uint32_t sequence,
                                               std::span<const EncodedNode> nodes) {
  Bytes fragment(static_cast<std::size_t>(kFragmentNodesAt + nodes_length(nodes) + 7 + kFragmentTrailer));
  fragment.u64(kFragmentHeaderMagic).u32(list_id).u32(sequence);
  for (const EncodedNode& node : nodes) fragment.bytes(node);
  while (fragment.data.size() % 8 != 4) fragment.u8(0);
  fragment.u64(kNilStp).u32(0).u64(kFragmentFooterMagic);
  return std::move(fragment.data);
}

void store_bytes_at(StoreWriter& writer, std::uint64_t offset, ByteView bytes) {
  if (offset >= writer.base) {
    const std::uint64_t at = offset - writer.base;
    if (at > writer.append.size() || bytes.size() > writer.append.size() - at) {
      broken_writer("a write into appended bytes reaches past them");
    }
    std::copy(bytes.begin(), bytes.end(), writer.append.begin() + static_cast<std::ptrdiff_t>(at));
    return;
  }
  writer.patches.push_back(Patch{offset, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
}

Result<ChunkRef> append_chunk(StoreWriter& writer, ByteView bytes) {
  if (bytes.size() >= kChunkLimit) return fail("Chunk exceeds the encoded length limit", 0);
  align_append(writer);
  const ChunkRef chunk{writer.base + writer.append.size(), bytes.size()};
  writer.append.insert(writer.append.end(), bytes.begin(), bytes.end());
  return chunk;
}

Result<StartedList> start_file_node_list(StoreWriter& writer, std::span<const EncodedNode> nodes) {
  if (writer.state.last_list_id == 0xFFFFFFFFu) return fail("File-node list identities are exhausted", 0);
  const std::uint32_t list_id = ++writer.state.last_list_id;
  const std::vector<std::uint8_t> fragment = encode_list_fragment(list_id, 0, nodes);
  auto chunk = append_chunk(writer, fragment);
  if (!chunk) return std::unexpected(chunk.error());
  writer.list_counts.push_back(ListCount{list_id, nodes.size()});
  StartedList started;
  started.fragment = *chunk;
  started.tail =
      ListTail{chunk->stp, chunk->cb, list_id, 1, nodes.size(), chunk->stp + kFragmentNodesAt + nodes_length(nodes)};
  return started;
}

Result<ListTail> extend_file_node_list(StoreWriter& writer, const ListTail& tail, std::span<const EncodedNode> nodes) {
  const std::vector<std::uint8_t> fragment = encode_list_fragment(tail.list_id, tail.next_sequence, nodes);
  auto chunk = append_chunk(writer, fragment);
  if (!chunk) return std::unexpected(chunk.error());

  const std::uint64_t link = tail.stp + tail.cb - kFragmentTrailer;
  if (link >= tail.end + 4) {
    std::array<std::uint8_t, 4> terminator{};
    store_u32(terminator.data(), kTerminatorWord);
    store_bytes_at(writer, tail.end, terminator);
  }
  store_bytes_at(writer, link, chunk_link(chunk->stp, chunk->cb));
  if (tail.next_sequence == 0xFFFFFFFFu) return fail("File-node fragment sequences are exhausted", 0);

  const ListTail extended{chunk->stp,
                          chunk->cb,
                          tail.list_id,
                          tail.next_sequence + 1,
                          tail.count + nodes.size(),
                          chunk->stp + kFragmentNodesAt + nodes_length(nodes)};
  writer.list_counts.push_back(ListCount{tail.list_id, extended.count});
  return extended;
}

Result<void> append_to_revision_list(StoreWriter& writer, const ExGuid& space, bool new_space,
                                     std::span<const EncodedNode> nodes) {
  if (!new_space) {
    const ListTail* known = writer.state.spaces.find(space);
    if (!known) return fail("Object space is absent from the root list", 0);
    auto extended = extend_file_node_list(writer, *known, nodes);
    if (!extended) return std::unexpected(extended.error());
    writer.state.spaces.insert_or_assign(space, *extended);
    return {};
  }

  auto revisions = start_file_node_list(writer, nodes);
  if (!revisions) return std::unexpected(revisions.error());
  const std::vector<std::uint8_t> gosid = Bytes(20).ex_guid(space).data;
  std::array<EncodedNode, 2> manifest_nodes;
  auto start = plain_node(kObjectSpaceManifestListStart, gosid);
  if (!start) return std::unexpected(start.error());
  manifest_nodes[0] = std::move(*start);
  const ChunkRef list = revisions->fragment;
  auto reference = encode_file_node(kRevisionManifestListRef, FileNodeRef{RefKind::List, list.stp, list.cb}, {});
  if (!reference) return std::unexpected(reference.error());
  manifest_nodes[1] = std::move(*reference);

  auto manifest = start_file_node_list(writer, manifest_nodes);
  if (!manifest) return std::unexpected(manifest.error());
  const ChunkRef manifest_list = manifest->fragment;
  auto root = encode_file_node(kObjectSpaceManifestListRef,
                               FileNodeRef{RefKind::List, manifest_list.stp, manifest_list.cb}, gosid);
  if (!root) return std::unexpected(root.error());
  writer.root_additions.push_back(std::move(*root));
  writer.state.spaces.insert_or_assign(space, revisions->tail);
  return {};
}

// --- Revision encoding ---

std::array<std::uint8_t, 44> role_and_context_payload(const ExGuid& rid, const ExGuid& context) {
  const std::vector<std::uint8_t> bytes = Bytes(44).ex_guid(rid).u32(1).ex_guid(context).data;
  std::array<std::uint8_t, 44> payload{};
  std::copy(bytes.begin(), bytes.end(), payload.begin());
  return payload;
}

std::uint32_t crc32_update_u32(std::uint32_t crc, std::uint32_t value) {
  std::array<std::uint8_t, 4> le{};
  store_u32(le.data(), value);
  return store_crc_update(crc, le, false);
}

namespace {

const GlobalIdTable& table_of(const StoredObject& object) {
  static const GlobalIdTable empty;
  return object.global_ids ? *object.global_ids : empty;
}

// Entry by entry: index, then the GUID bytes; a table that is a prefix of another comes first.
struct TableOrder {
  bool operator()(const GlobalIdTable* a, const GlobalIdTable* b) const {
    return std::ranges::lexicographical_compare(a->entries(), b->entries());
  }
};


struct WrittenObject {
  const ExGuid* id;
  const StoredObject* object;
};

// The one table of a .onetoc2 revision: GUIDs in byte order, index = position.
struct TocTable {
  std::vector<Guid> guids;
  GlobalIdTable table;

  std::optional<std::uint32_t> index_of(const Guid& guid) const {
    auto it = std::lower_bound(guids.begin(), guids.end(), guid);
    if (it == guids.end() || *it != guid) return std::nullopt;
    return static_cast<std::uint32_t>(it - guids.begin());
  }
};

Result<std::uint32_t> toc_compact_id(const TocTable& table, const ExGuid& id) {
  auto index = table.index_of(id.guid);
  if (!index) return fail("Object identity is absent from its global ID table", 0);
  if (id.n > 0xFF) return fail("Object extension exceeds CompactID capacity", 0);
  return id.n | (*index << 8);
}

// A table-of-contents property set with every CompactID renumbered from the object's table to the
// revision's.
Result<std::vector<std::uint8_t>> renumbered_property_set(ByteView bytes, const GlobalIdTable& own,
                                                          const TocTable& table) {
  auto parsed = parse_property_set(bytes);
  if (!parsed) return std::unexpected(parsed.error());
  std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
  for (const auto& set : parsed->sets) {
    for (const PropertyEntry& entry : set) {
      const auto* references = std::get_if<property_value::References>(&entry.value);
      if (!references) continue;
      const std::size_t at = static_cast<std::size_t>(references->ids.data() - bytes.data());
      for (std::size_t i = 0; i < references->ids.size(); i += 4) {
        const std::uint32_t compact_id = load_u32(out.data() + at + i);
        auto id = resolve_compact_id(compact_id, own, 0);
        if (!id) return std::unexpected(id.error());
        auto index = table.index_of(id->guid);
        if (!index) return fail("Object identity is absent from its global ID table", 0);
        store_u32(out.data() + at + i, (compact_id & 0xFF) | (*index << 8));
      }
    }
  }
  return out;
}

class RevisionEncoder {
 public:
  RevisionEncoder(StoreWriter& writer, const RevisionPlan& plan, std::span<const ImageRegion> regions,
                  const RevisionProtection* protection, std::vector<EncodedNode>& out, const RandomSource& random)
      : writer_(writer),
        plan_(plan),
        revision_(*plan.objects),
        regions_(regions),
        protection_(protection),
        out_(out),
        random_(random),
        toc_(writer.state.toc),
        compact_all_(plan.changes->compact_all) {}

  Result<EncodedRevision> encode() {
    if (auto listed = list_objects(); !listed) return std::unexpected(listed.error());
    if (toc_) {
      if (auto made = make_toc_table(); !made) return std::unexpected(made.error());
    }

    EncodedRevision result;
    if (plan_.rid) {
      result.rid = *plan_.rid;
    } else {
      auto guid = random_();
      if (!guid) return std::unexpected(guid.error());
      result.rid = ExGuid{*guid, 1};
    }
    ExGuid dependency;
    if (!compact_all_) {
      if (!plan_.dependency) return fail("A dependent revision needs the revision it follows", 0);
      dependency = *plan_.dependency;
    }

    if (plan_.new_space) {
      if (auto node = emit(kRevisionManifestListStart, Bytes(24).ex_guid(plan_.space).u32(0).data); !node) {
        return std::unexpected(node.error());
      }
    }
    if (auto started = emit_start(result.rid, dependency); !started) return std::unexpected(started.error());
    if (protection_) {
      const ChunkRef key = protection_->key_data_reference();
      auto node = encode_file_node(kEncryptionKey, FileNodeRef{RefKind::Data, key.stp, key.cb}, {});
      if (!node) return std::unexpected(node.error());
      out_.push_back(std::move(*node));
    }

    if (toc_) {
      if (auto group = encode_toc_group(); !group) return std::unexpected(group.error());
    } else {
      for (const auto& [table, members] : groups()) {
        if (auto group = encode_group(*table, members); !group) return std::unexpected(group.error());
      }
    }

    if (compact_all_) {
      for (const auto& [role, root] : revision_.roots) {
        Bytes payload(24);
        std::uint16_t id = kRootReference;
        if (toc_) {
          auto compact_id = compact_id_in(root, toc_table_.table);
          if (!compact_id) return std::unexpected(compact_id.error());
          payload.u32(*compact_id);
          id = kRootReferenceToc;
        } else {
          payload.ex_guid(root);
        }
        payload.u32(role);
        if (auto node = emit(id, payload.data); !node) return std::unexpected(node.error());
      }
    }
    if (auto end = emit(kRevisionManifestEnd, {}); !end) return std::unexpected(end.error());
    result.new_data = std::move(new_data_);
    return result;
  }

 private:
  Result<void> emit(std::uint16_t id, ByteView payload) { return emit_to(out_, id, payload); }
  static Result<void> emit_to(std::vector<EncodedNode>& nodes, std::uint16_t id, ByteView payload) {
    auto node = plain_node(id, payload);
    if (!node) return std::unexpected(node.error());
    nodes.push_back(std::move(*node));
    return {};
  }

  Result<void> list_objects() {
    if (compact_all_) {
      written_.reserve(revision_.objects.size());
      for (const auto& [id, object] : revision_.objects) {
        if (toc_ && (!std::holds_alternative<object_data::Plain>(object.data) || object.jcid != kTocEntryJcid)) {
          return fail("TOC checkpoint requires table-of-contents property objects", 0);
        }
        written_.push_back(WrittenObject{&id, &object});
      }
      return {};
    }
    written_.reserve(plan_.changes->changed.size());
    for (const ExGuid& id : plan_.changes->changed) {
      auto found = revision_.objects.find(id);
      if (found == revision_.objects.end()) broken_writer("a changed object is missing from its revision");
      written_.push_back(WrittenObject{&found->first, &found->second});
    }
    return {};
  }

  Result<void> make_toc_table() {
    std::vector<Guid>& guids = toc_table_.guids;
    for (const WrittenObject& written : written_) {
      for (const auto& [index, guid] : table_of(*written.object).entries()) guids.push_back(guid);
    }
    std::sort(guids.begin(), guids.end());
    guids.erase(std::unique(guids.begin(), guids.end()), guids.end());
    if (guids.size() > kMaxGlobalIds) return fail("Global ID table exceeds CompactID capacity", 0);
    std::vector<GlobalIdTable::Entry> entries;
    entries.reserve(guids.size());
    for (std::size_t i = 0; i < guids.size(); ++i) entries.emplace_back(static_cast<std::uint32_t>(i), guids[i]);
    toc_table_.table = GlobalIdTable(std::move(entries));
    return {};
  }

  // The written objects by equal tables, in table order; objects keep their order within a group.
  std::map<const GlobalIdTable*, std::vector<WrittenObject>, TableOrder> groups() const {
    std::map<const GlobalIdTable*, std::vector<WrittenObject>, TableOrder> by_table;
    for (const WrittenObject& written : written_) by_table[&table_of(*written.object)].push_back(written);
    return by_table;
  }

  Result<void> emit_start(const ExGuid& rid, const ExGuid& dependency) {
    if (toc_ && protection_) broken_writer("a table of contents is never protected");
    const std::uint16_t encoding = protection_ ? kEncryptedEncoding : kPlainEncoding;
    Bytes payload(64);
    payload.ex_guid(rid).ex_guid(dependency);
    std::uint16_t id = kRevisionManifestStart6;
    if (toc_) {
      payload.zeros(8);
      id = kRevisionManifestStart4;
    }
    payload.u32(plan_.role).u16(encoding);
    if (!toc_ && !plan_.context.is_zero()) {
      payload.ex_guid(plan_.context);
      id = kRevisionManifestStart7;
    }
    return emit(id, payload.data);
  }

  Result<void> encode_group(const GlobalIdTable& table, const std::vector<WrittenObject>& members) {
    auto group_guid = random_();
    if (!group_guid) return std::unexpected(group_guid.error());
    const ExGuid group_id{*group_guid, 1};
    const std::vector<std::uint8_t> group_payload = Bytes(20).ex_guid(group_id).data;

    std::vector<EncodedNode> nodes;
    nodes.reserve(members.size() + 8);
    if (auto node = emit_to(nodes, kObjectGroupStart, group_payload); !node) return node;
    if (auto node = emit_to(nodes, kGlobalIdTableStart2, {}); !node) return node;

    // Only the entries the group uses: its objects' own GUIDs and every index their references name.
    std::vector<std::uint32_t> used;
    for (const WrittenObject& written : members) {
      if (auto own = index_of(table, written.id->guid)) used.push_back(*own);
      if (const auto* plain = std::get_if<object_data::Plain>(&written.object->data)) {
        auto indices = referenced_table_indices(plain->bytes);
        if (!indices) return std::unexpected(indices.error());
        used.insert(used.end(), indices->begin(), indices->end());
      }
    }
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    for (std::uint32_t index : used) {
      const Guid* guid = table.find(index);
      if (!guid) continue;  // the declaration that names it reports the missing entry
      if (auto node = emit_to(nodes, kGlobalIdTableEntry, Bytes(20).u32(index).guid(*guid).data); !node) return node;
    }
    if (auto node = emit_to(nodes, kGlobalIdTableEnd, {}); !node) return node;

    std::uint32_t crc = 0xFFFFFFFFu;
    for (const WrittenObject& written : members) {
      auto compact_id = compact_id_in(*written.id, table);
      if (!compact_id) return std::unexpected(compact_id.error());
      auto declared = declaration(written, *compact_id, nodes);
      if (!declared) return std::unexpected(declared.error());
      crc = crc32_update_u32(crc, written.object->ref_count);
    }
    if (auto node = emit_to(nodes, kObjectGroupEnd, {}); !node) return node;

    auto list = start_file_node_list(writer_, nodes);
    if (!list) return std::unexpected(list.error());
    const ChunkRef fragment = list->fragment;
    auto reference =
        encode_file_node(kObjectGroupListRef, FileNodeRef{RefKind::List, fragment.stp, fragment.cb}, group_payload);
    if (!reference) return std::unexpected(reference.error());
    out_.push_back(std::move(*reference));
    auto overrides = encode_file_node(kDependencyOverrides, FileNodeRef{RefKind::Data, kNilStp, 0},
                                      Bytes(12).u32(0).u32(0).u32(crc ^ 0xFFFFFFFFu).data);
    if (!overrides) return std::unexpected(overrides.error());
    out_.push_back(std::move(*overrides));
    return {};
  }

  Result<void> encode_toc_group() {
    if (auto node = emit(kGlobalIdTableStart, Bytes(1).u8(0).data); !node) return node;
    for (const auto& [index, guid] : toc_table_.table.entries()) {
      if (auto node = emit(kGlobalIdTableEntry, Bytes(20).u32(index).guid(guid).data); !node) return node;
    }
    if (auto node = emit(kGlobalIdTableEnd, {}); !node) return node;
    for (const WrittenObject& written : written_) {
      auto compact_id = toc_compact_id(toc_table_, *written.id);
      if (!compact_id) return std::unexpected(compact_id.error());
      if (auto declared = declaration(written, *compact_id, out_); !declared) return declared;
    }
    return {};
  }

  Result<void> declaration(const WrittenObject& written, std::uint32_t compact_id, std::vector<EncodedNode>& nodes) {
    const StoredObject& object = *written.object;
    if (const auto* file = std::get_if<object_data::FileData>(&object.data)) {
      if (file->reference.size() % 2 != 0 || file->extension.size() % 2 != 0) {
        broken_writer("file-data texts are whole UTF-16 code units");
      }
      Bytes payload(24 + file->reference.size() + file->extension.size());
      payload.u32(compact_id).u32(object.jcid).u32(object.ref_count);
      payload.u32(static_cast<std::uint32_t>(file->reference.size() / 2)).bytes(file->reference);
      payload.u32(static_cast<std::uint32_t>(file->extension.size() / 2)).bytes(file->extension);
      return emit_to(nodes, kFileDataDeclaration, payload.data);
    }
    const auto* plain = std::get_if<object_data::Plain>(&object.data);
    if (!plain) return fail("Encrypted objects cannot be checkpointed", 0);

    auto references = resolve_property_references(object);
    if (!references) return std::unexpected(references.error());
    const bool has_objects = !references->objects.empty();
    const bool has_spaces = !references->object_spaces.empty() || !references->contexts.empty();

    auto chunk = data_chunk(written, plain->bytes);
    if (!chunk) return std::unexpected(chunk.error());
    const FileNodeRef data{RefKind::Data, chunk->stp, chunk->cb};

    Bytes payload(40);
    std::uint16_t id = 0;
    if (toc_) {
      if (compact_all_ || plan_.new_objects.contains(*written.id)) {
        id = kTocDeclaration;
        payload.u32(compact_id).u32(has_objects ? 0x00010001u : 0x00000001u).u16(0).u32(object.ref_count);
      } else {
        id = kTocRevision;
        payload.u32(compact_id).u32((has_objects ? 1u : 0u) | (has_spaces ? 2u : 0u)).u32(object.ref_count);
      }
    } else {
      const std::uint8_t flags = (has_objects ? 1 : 0) | (has_spaces ? 2 : 0);
      payload.u32(compact_id).u32(object.jcid).u8(flags).u32(object.ref_count);
      id = kDeclaration;
      if (object.jcid & kJcidIsReadOnly) {
        id = kReadOnlyDeclaration;
        const std::size_t padding = protection_ ? (8 - plain->bytes.size() % 8) % 8 : 0;
        payload.bytes(md5_digest(plain->bytes, padding));
      }
    }
    auto node = encode_file_node(id, data, payload.data);
    if (!node) return std::unexpected(node.error());
    nodes.push_back(std::move(*node));
    return {};
  }

  // Where the object's data is to be found: appended anew, or where the current image holds it.
  Result<ChunkRef> data_chunk(const WrittenObject& written, ByteView bytes) {
    if (toc_) {
      auto renumbered = renumbered_property_set(bytes, table_of(*written.object), toc_table_);
      if (!renumbered) return std::unexpected(renumbered.error());
      return append_chunk(writer_, *renumbered);
    }
    if (plan_.changed_data.contains(*written.id)) {
      Result<ChunkRef> chunk;
      if (protection_) {
        auto encrypted = protection_->encrypt_object_data(bytes);
        if (!encrypted) return std::unexpected(encrypted.error());
        chunk = append_chunk(writer_, *encrypted);
      } else {
        chunk = append_chunk(writer_, bytes);
      }
      if (!chunk) return chunk;
      new_data_.push_back(NewObjectData{*written.id, *chunk});
      return chunk;
    }
    ByteView stored = bytes;
    if (protection_) {
      auto form = protection_->protected_stored_form(bytes);
      if (!form) return fail("Protected object has no stored form", 0);
      stored = *form;
    }
    return stored_data_location(regions_, stored);
  }

  StoreWriter& writer_;
  const RevisionPlan& plan_;
  const LoadedRevision& revision_;
  std::span<const ImageRegion> regions_;
  const RevisionProtection* protection_;
  std::vector<EncodedNode>& out_;
  const RandomSource& random_;
  const bool toc_;
  const bool compact_all_;

  std::vector<WrittenObject> written_;
  TocTable toc_table_;
  std::vector<NewObjectData> new_data_;
};

}  // namespace

Result<EncodedRevision> encode_revision(StoreWriter& writer, const RevisionPlan& plan,
                                        std::span<const ImageRegion> regions, const RevisionProtection* protection,
                                        std::vector<EncodedNode>& out) {
  return encode_revision(writer, plan, regions, protection, out, random_guid);
}

Result<EncodedRevision> encode_revision(StoreWriter& writer, const RevisionPlan& plan,
                                        std::span<const ImageRegion> regions, const RevisionProtection* protection,
                                        std::vector<EncodedNode>& out, const RandomSource& random) {
  if (!plan.objects || !plan.changes) broken_writer("a revision plan names its objects and changes");
  return RevisionEncoder(writer, plan, regions, protection, out, random).encode();
}

}  // namespace onestore

// Verification of a section transaction against what its commit meant to write; what is read and checked
// is laid out in write.hpp.
//
// Reads copy nothing unless a patch overlays the range read: the log entries of an existing fragment and
// the links of extended lists are the only patched bytes, so object data and payloads are compared where
// they lie. Every position taken from the write states is checked before it is walked, since a state
// read back from elsewhere may not describe the image.
namespace onestore {
namespace {

constexpr std::uint32_t kEndEntrySrc = 1;


constexpr const char* kTruncatedManifest = "A revision manifest is truncated";
constexpr const char* kNotLinked = "An appended fragment is not linked to its list";
constexpr const char* kWrongFragment = "An appended fragment has the wrong list, sequence or successor";
constexpr const char* kLacksNodes = "An appended fragment lacks logged nodes";
constexpr const char* kStoredBytesDiffer = "An object's stored bytes differ from its revision";
constexpr const char* kPayloadDiffers = "An embedded payload differs from its declaration";

[[noreturn]] void broken_verifier(const char* what) { end_on_broken("transaction verifier invariant", what); }


bool same_bytes(ByteView a, ByteView b) { return std::ranges::equal(a, b); }

// Bytes of the image after the transaction: a view where nothing overlays them, else a patched copy.
// Moving keeps the view valid, since a moved vector keeps its buffer.
class RangeBytes {
 public:
  explicit RangeBytes(ByteView view = {}) : view_(view) {}
  RangeBytes(RangeBytes&&) = default;
  RangeBytes& operator=(RangeBytes&&) = default;
  RangeBytes(const RangeBytes&) = delete;
  RangeBytes& operator=(const RangeBytes&) = delete;
  ByteView bytes() const { return view_; }

  // Makes the bytes a copy of themselves the first time a patch is laid over them.
  std::uint8_t* writable() {
    if (!copied_) {
      owned_.assign(view_.begin(), view_.end());
      view_ = owned_;
      copied_ = true;
    }
    return owned_.data();
  }

 private:
  ByteView view_;
  std::vector<std::uint8_t> owned_;
  bool copied_ = false;
};

// The image as the transaction leaves it, read range by range.
class TransactionView {
 public:
  TransactionView(const Transaction& transaction, std::span<const ImageRegion> regions)
      : transaction_(transaction), regions_(regions) {}

  Result<RangeBytes> read_range(std::uint64_t stp, std::uint64_t cb) const {
    const std::uint64_t length = transaction_.length;
    ByteView view;
    if (stp < length) {
      const ImageRegion* holder = nullptr;
      for (const ImageRegion& region : regions_) {
        if (stp >= region.offset && stp - region.offset <= region.bytes.size() &&
            cb <= region.bytes.size() - (stp - region.offset) && cb <= kNilStp - stp) {
          holder = &region;
          break;
        }
      }
      if (!holder) return fail("A chunk lies outside the store", 0);
      view = holder->bytes.subspan(stp - holder->offset, cb);
    } else {
      const ByteView append = transaction_.append;
      const std::uint64_t at = stp - length;
      if (at > append.size() || cb > append.size() - at || cb > kNilStp - stp) {
        return fail("An appended chunk lies outside the transaction", 0);
      }
      view = append.subspan(at, cb);
    }

    // Both branches have made sure that stp + cb does not overflow.
    RangeBytes range(view);
    const std::uint64_t end = stp + cb;
    for (const Patch& patch : transaction_.patches) {
      if (patch.bytes.empty() || patch.offset >= end) continue;
      const std::uint64_t patch_end = patch.offset + std::min<std::uint64_t>(patch.bytes.size(), end - patch.offset);
      if (patch_end <= stp) continue;
      const std::uint64_t from = std::max(stp, patch.offset);
      std::copy(patch.bytes.begin() + static_cast<std::ptrdiff_t>(from - patch.offset),
                patch.bytes.begin() + static_cast<std::ptrdiff_t>(patch_end - patch.offset),
                range.writable() + (from - stp));
    }
    return range;
  }

 private:
  const Transaction& transaction_;
  std::span<const ImageRegion> regions_;
};

// The decoded nodes of one new fragment; they view `bytes`, which this record keeps alive.
struct NewFragment {
  RangeBytes bytes;
  FragmentEnvelope envelope;  // views `bytes`
  std::uint64_t stp = 0;
  std::vector<FileNode> nodes;

  // A cursor over a node's body at the body's file offset.
  StoreCursor body(const FileNode& node) const {
    const auto at = static_cast<std::uint64_t>(node.body.data() - envelope.nodes.data());
    return StoreCursor(node.body, envelope.nodes_offset + at);
  }
};

// Walks one list of nodes; running out is a truncated manifest.
class NodeWalk {
 public:
  explicit NodeWalk(const std::vector<FileNode>& nodes) : nodes_(nodes) {}
  Result<const FileNode*> next() {
    if (at_ == nodes_.size()) return fail(kTruncatedManifest, 0);
    return &nodes_[at_++];
  }
  bool done() const { return at_ == nodes_.size(); }

 private:
  const std::vector<FileNode>& nodes_;
  std::size_t at_ = 0;
};

// The group's global ID table as its 0x024 entries build it, made into a table when a declaration needs it.
class GroupTable {
 public:
  void set(std::uint32_t index, const Guid& guid) {
    entries_[index] = guid;
    table_.reset();
  }
  const SharedGlobalIdTable& table() {
    if (!table_) {
      std::vector<GlobalIdTable::Entry> entries(entries_.begin(), entries_.end());
      table_ = std::make_shared<const GlobalIdTable>(std::move(entries));
    }
    return table_;
  }

 private:
  std::map<std::uint32_t, Guid> entries_;
  SharedGlobalIdTable table_;
};

class Verifier {
 public:
  Verifier(const WriteState& before, const WriteState& after, const Transaction& transaction,
           std::span<const ImageRegion> regions, std::span<const WrittenRevision> revisions,
           std::span<const WrittenLabel> labels, std::span<const FilePayload> payloads,
           const VerificationProtection* protection)
      : before_(before),
        after_(after),
        transaction_(transaction),
        view_(transaction, regions),
        revisions_(revisions),
        labels_(labels),
        payloads_(payloads),
        protection_(protection) {}

  Result<void> verify() {
    if (auto header = check_header(); !header) return header;
    if (auto log = walk_log(); !log) return log;
    if (auto spaces = check_spaces(); !spaces) return spaces;
    if (auto root = check_root_list(); !root) return root;
    return check_payloads();
  }

 private:
  // --- Header ---

  Result<void> check_header() const {
    const std::vector<std::uint8_t>& header = transaction_.header;
    const bool commits = header.size() == kHeaderSize && std::ranges::equal(header, after_.header) &&
                         std::uint64_t{load_u32(header.data() + header_offset::cTransactionsInLog)} ==
                             std::uint64_t{load_u32(before_.header.data() + header_offset::cTransactionsInLog)} + 1 &&
                         load_u64(header.data() + header_offset::cbExpectedFileLength) == after_.length &&
                         after_.length == transaction_.length + transaction_.append.size();
    if (!commits) return fail("The transaction header does not commit its bytes", 0);
    return {};
  }

  // --- Log ---

  static std::uint64_t entry_capacity(std::uint64_t cb) { return (cb - kLogLinkSize) / 8 * 8; }

  Result<void> walk_log() {
    std::uint64_t stp = before_.log_stp;
    std::uint64_t cb = before_.log_cb;
    std::uint64_t used = before_.log_used;
    if (cb < kLogLinkSize || used > entry_capacity(cb) || used % kEntrySize != 0) {
      return fail("The write state's log position lies outside its fragment", stp);
    }
    std::uint64_t capacity = entry_capacity(cb);
    std::uint32_t crc = before_.log_crc;
    std::set<std::uint64_t> visited{stp};

    auto fragment = view_.read_range(stp, cb);
    if (!fragment) return std::unexpected(fragment.error());
    while (true) {
      const ByteView bytes = fragment->bytes();
      if (used == capacity) {
        const std::uint64_t next_stp = load_u64(bytes.data() + capacity);
        const std::uint64_t next_cb = load_u32(bytes.data() + capacity + 8);
        if (next_cb < kLogLinkSize) return fail("A transaction log fragment is too short for its link", next_stp);
        if (!visited.insert(next_stp).second) return fail("The transaction log links back into itself", next_stp);
        stp = next_stp;
        cb = next_cb;
        used = 0;
        capacity = entry_capacity(cb);
        fragment = view_.read_range(stp, cb);
        if (!fragment) return std::unexpected(fragment.error());
        continue;
      }
      const ByteView entry = bytes.subspan(used, kEntrySize);
      used += kEntrySize;
      const std::uint32_t src = load_u32(entry.data());
      const std::uint32_t value = load_u32(entry.data() + 4);
      if (src != kEndEntrySrc) {
        crc = store_crc_update(crc, entry, false);
        log_counts_[src] = value;
        continue;
      }
      if ((value ^ crc) != 0xFFFFFFFFu) return fail("The transaction log checksum does not match", 0);
      crc = store_crc_update(crc, entry, false);
      if (stp != after_.log_stp || cb != after_.log_cb || used != after_.log_used || crc != after_.log_crc) {
        return fail("The transaction log ends elsewhere than its state", 0);
      }
      return {};
    }
  }

  // --- Lists that grew ---

  // The nodes of the one fragment by which a list grew from `before` (none: a new list) to `after`.
  Result<NewFragment> grown_fragment(const ListTail* before, const ListTail& after) const {
    auto logged = log_counts_.find(after.list_id);
    if (logged == log_counts_.end() || logged->second != after.count) {
      return fail("A list's nodes disagree with the transaction log", 0);
    }
    const std::uint64_t before_count = before ? before->count : 0;
    if (after.count < before_count) return fail("A list has fewer nodes after the transaction than before", 0);
    if (before) {
      if (before->cb < kFragmentMin) {
        return fail("The write state's list tail is too short for a fragment", before->stp);
      }
      auto last = view_.read_range(before->stp, before->cb);
      if (!last) return std::unexpected(last.error());
      const std::uint8_t* bytes = last->bytes().data() + (before->cb - kFragmentTrailer);
      if (load_u64(bytes) != after.stp || load_u32(bytes + 8) != after.cb ||
          std::uint64_t{after.next_sequence} != std::uint64_t{before->next_sequence} + 1 ||
          after.list_id != before->list_id) {
        return fail(kNotLinked, 0);
      }
    }
    auto fragment = open_fragment(after.stp, after.cb);
    if (!fragment) return fragment;
    auto taken = take_nodes(*fragment, after.list_id, before ? before->next_sequence : 0, after.count - before_count);
    if (!taken) return std::unexpected(taken.error());
    return fragment;
  }

  // Reads a fragment and checks its envelope.
  Result<NewFragment> open_fragment(std::uint64_t stp, std::uint64_t cb) const {
    auto bytes = view_.read_range(stp, cb);
    if (!bytes) return std::unexpected(bytes.error());
    NewFragment fragment;
    fragment.bytes = std::move(*bytes);
    fragment.stp = stp;
    auto envelope = parse_fragment_envelope(fragment.bytes.bytes(), cb, stp);
    if (!envelope) return std::unexpected(envelope.error());
    fragment.envelope = *envelope;
    return fragment;
  }

  // The checks of a new fragment, after its nodes are decoded: its list, its sequence, no successor, and
  // exactly `count` nodes.
  Result<void> take_nodes(NewFragment& fragment, std::uint32_t list_id, std::uint32_t sequence,
                          std::uint64_t count) const {
    const FragmentEnvelope& envelope = fragment.envelope;
    StoreCursor cursor(envelope.nodes, envelope.nodes_offset);
    // Every node takes at least 4 bytes, which bounds what a damaged count can reserve.
    fragment.nodes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, envelope.nodes.size() / 4)));
    if (auto decoded = decode_file_nodes(cursor, count, fragment.nodes); !decoded) return decoded;
    if (envelope.list_id != list_id || envelope.sequence != sequence || !envelope.next.is_absent()) {
      return fail(kWrongFragment, fragment.stp);
    }
    if (fragment.nodes.size() != count) return fail(kLacksNodes, fragment.stp);
    return {};
  }

  // --- Spaces ---

  Result<void> check_spaces() {
    std::vector<ExGuid> order;
    std::set<ExGuid> seen;
    std::map<ExGuid, std::vector<const WrittenRevision*>> revisions_of;
    std::map<ExGuid, std::vector<const WrittenLabel*>> labels_of;
    for (const WrittenRevision& revision : revisions_) {
      if (!revision.graph || !revision.changes) broken_verifier("a written revision names its graph and changes");
      if (seen.insert(revision.space).second) order.push_back(revision.space);
      revisions_of[revision.space].push_back(&revision);
    }
    for (const WrittenLabel& label : labels_) {
      if (seen.insert(label.space).second) order.push_back(label.space);
      labels_of[label.space].push_back(&label);
    }
    for (const ExGuid& space : order) {
      auto checked = check_space(space, revisions_of[space], labels_of[space]);
      if (!checked) return checked;
    }
    return {};
  }

  Result<void> check_space(const ExGuid& space, std::span<const WrittenRevision* const> revisions,
                           std::span<const WrittenLabel* const> labels) {
    const ListTail* after = after_.spaces.find(space);
    if (!after) return fail("A sealed space has no list", 0);
    const ListTail* before_tail = before_.spaces.find(space);

    auto fragment = grown_fragment(before_tail, *after);
    if (!fragment) return std::unexpected(fragment.error());
    NodeWalk walk(fragment->nodes);

    if (!before_tail) {
      auto start = walk.next();
      if (!start) return std::unexpected(start.error());
      if ((*start)->id != kRevisionManifestListStart) return fail("A new space's revision list names another space", 0);
      StoreCursor body = fragment->body(**start);
      auto gosid = read_ex_guid(body);
      if (!gosid) return std::unexpected(gosid.error());
      if (*gosid != space) return fail("A new space's revision list names another space", 0);
    }
    for (const WrittenRevision* revision : revisions) {
      if (auto checked = check_revision(*revision, *fragment, walk); !checked) return checked;
    }
    for (const WrittenLabel* label : labels) {
      auto node = walk.next();
      if (!node) return std::unexpected(node.error());
      const auto payload = role_and_context_payload(label->rid, label->context);
      if ((*node)->id != kRevisionRoleAndContextDeclaration || !same_bytes((*node)->body, payload)) {
        return fail("A revision label names another revision or context", 0);
      }
    }
    if (!walk.done()) return fail("A revision list gains nodes no revision or label declares", 0);
    return {};
  }

  // --- Revisions ---

  struct RevisionCheck {
    const WrittenRevision& revision;
    std::set<ExGuid> declared;
  };

  Result<void> check_revision(const WrittenRevision& revision, const NewFragment& fragment, NodeWalk& walk) {
    const bool compact_all = revision.changes->compact_all;
    if (!compact_all && !revision.dependency) return fail("A dependent revision follows none", 0);

    auto start = walk.next();
    if (!start) return std::unexpected(start.error());
    if (auto started = check_start(revision, fragment, **start); !started) return started;

    if (protection_) {
      auto key = walk.next();
      if (!key) return std::unexpected(key.error());
      const ChunkRef expected = protection_->key_data_reference();
      const FileNodeRef& reference = (*key)->reference;
      if ((*key)->id != kEncryptionKey || reference.kind != RefKind::Data || reference.stp != expected.stp ||
          reference.cb != expected.cb) {
        return fail("A protected revision does not name its key", 0);
      }
    }

    RevisionCheck check{revision, {}};
    std::map<std::uint32_t, ExGuid> roots;
    while (true) {
      auto node = walk.next();
      if (!node) return std::unexpected(node.error());
      const FileNode& current = **node;
      if (current.id == kRevisionManifestEnd) break;
      if (current.id == kRootReference) {
        StoreCursor body = fragment.body(current);
        auto root = read_ex_guid(body);
        if (!root) return std::unexpected(root.error());
        auto role = body.read_u32();
        if (!role) return std::unexpected(role.error());
        roots[*role] = *root;
      } else if (current.id == kObjectGroupListRef) {
        if (auto group = check_group(check, current, fragment, walk); !group) return group;
      } else {
        return fail("Unexpected node in a revision manifest", 0);
      }
    }

    const LoadedRevision& objects = revision.graph->revision;
    bool declares_planned = false;
    if (compact_all) {
      declares_planned = check.declared.size() == objects.objects.size() &&
                         std::ranges::equal(check.declared, objects.objects,
                                            [](const ExGuid& a, const auto& b) { return a == b.first; }) &&
                         roots == objects.roots;
    } else {
      declares_planned = check.declared == revision.changes->changed && roots.empty();
    }
    if (!declares_planned) return fail("A revision declares other objects or roots than it changed", 0);
    return {};
  }

  Result<void> check_start(const WrittenRevision& revision, const NewFragment& fragment, const FileNode& start) const {
    constexpr const char* kWrongStart = "A revision starts with the wrong identity, dependency or label";
    const bool has_context = !revision.context.is_zero();
    if (start.id != (has_context ? kRevisionManifestStart7 : kRevisionManifestStart6)) return fail(kWrongStart, 0);
    StoreCursor body = fragment.body(start);
    auto rid = read_ex_guid(body);
    if (!rid) return std::unexpected(rid.error());
    auto dependency = read_ex_guid(body);
    if (!dependency) return std::unexpected(dependency.error());
    auto role = body.read_u32();
    if (!role) return std::unexpected(role.error());
    auto encoding = body.read_u16();
    if (!encoding) return std::unexpected(encoding.error());
    ExGuid context;
    if (has_context) {
      auto read = read_ex_guid(body);
      if (!read) return std::unexpected(read.error());
      context = *read;
    }
    const ExGuid planned_dependency = revision.changes->compact_all ? ExGuid{} : *revision.dependency;
    const std::uint16_t planned_encoding = protection_ ? kEncryptedEncoding : 0;
    if (*rid != revision.rid || *dependency != planned_dependency || *role != revision.role ||
        *encoding != planned_encoding || context != revision.context) {
      return fail(kWrongStart, 0);
    }
    return {};
  }

  // --- Object groups ---

  Result<void> check_group(RevisionCheck& check, const FileNode& reference, const NewFragment& manifest,
                           NodeWalk& walk) const {
    if (reference.reference.kind != RefKind::List) return fail("An object group lacks its list", 0);
    auto group = open_fragment(reference.reference.stp, reference.reference.cb);
    if (!group) return std::unexpected(group.error());
    const std::uint32_t list_id = group->envelope.list_id;
    auto logged = log_counts_.find(list_id);
    if (logged == log_counts_.end()) return fail("An object group is not logged", 0);
    if (auto taken = take_nodes(*group, list_id, 0, logged->second); !taken) return taken;

    GroupTable table;
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const FileNode& node : group->nodes) {
      switch (node.id) {
        case kGlobalIdTableEntry: {
          StoreCursor body = group->body(node);
          auto index = body.read_u32();
          if (!index) return std::unexpected(index.error());
          auto guid = read_guid(body);
          if (!guid) return std::unexpected(guid.error());
          table.set(*index, *guid);
          break;
        }
        case kGlobalIdTableStart2:
        case kGlobalIdTableEnd:
        case kObjectGroupStart:
        case kObjectGroupEnd:
          break;
        case kFileDataDeclaration:
        case kDeclaration:
        case kReadOnlyDeclaration: {
          auto declared = check_declaration(check, node, *group, table, crc);
          if (!declared) return declared;
          break;
        }
        default:
          return fail("Unexpected node in an object group", 0);
      }
    }

    constexpr const char* kOverrides = "An object group's count overrides do not match";
    auto overrides = walk.next();
    if (!overrides) return std::unexpected(overrides.error());
    if ((*overrides)->id != kDependencyOverrides) return fail(kOverrides, 0);
    StoreCursor body = manifest.body(**overrides);
    auto small = body.read_u32();
    if (!small) return std::unexpected(small.error());
    auto large = body.read_u32();
    if (!large) return std::unexpected(large.error());
    if (*small != 0 || *large != 0) return fail(kOverrides, 0);
    auto stored_crc = body.read_u32();
    if (!stored_crc) return std::unexpected(stored_crc.error());
    if ((*stored_crc ^ crc) != 0xFFFFFFFFu) return fail(kOverrides, 0);
    return {};
  }

  // --- Declarations ---

  Result<void> check_declaration(RevisionCheck& check, const FileNode& node, const NewFragment& group,
                                 GroupTable& table, std::uint32_t& crc) const {
    StoreCursor body = group.body(node);
    const std::uint64_t compact_id_at = body.offset();
    auto compact_id = body.read_u32();
    if (!compact_id) return std::unexpected(compact_id.error());
    const SharedGlobalIdTable& ids = table.table();
    auto id = resolve_compact_id(*compact_id, *ids, compact_id_at);
    if (!id) return std::unexpected(id.error());
    const auto& objects = check.revision.graph->revision.objects;
    auto found = objects.find(*id);
    if (found == objects.end()) return fail("A revision declares an unknown object", 0);
    const StoredObject& object = found->second;

    auto jcid = body.read_u32();
    if (!jcid) return std::unexpected(jcid.error());
    std::uint8_t flags = 0;
    if (node.id != kFileDataDeclaration) {
      auto read = body.read_u8();
      if (!read) return std::unexpected(read.error());
      flags = *read;
    }
    auto ref_count = body.read_u32();
    if (!ref_count) return std::unexpected(ref_count.error());
    if (!check.declared.insert(*id).second || *jcid != object.jcid || *ref_count != object.ref_count) {
      return fail("A declaration disagrees with its object or its count", 0);
    }
    crc = crc32_update_u32(crc, *ref_count);
    if (node.id == kFileDataDeclaration) return {};

    if (node.reference.kind != RefKind::Data) return fail("An object declaration lacks its data", 0);
    auto stored = view_.read_range(node.reference.stp, node.reference.cb);
    if (!stored) return std::unexpected(stored.error());
    ByteView data = stored->bytes();
    std::vector<std::uint8_t> clear;
    if (protection_) {
      auto decrypted = protection_->decrypt_object_data(data);
      if (!decrypted) return std::unexpected(decrypted.error());
      clear = std::move(*decrypted);
      data = clear;
    }
    const StoredObject read_back{object_data::Plain{data}, ids, *jcid, *ref_count};
    auto references = resolve_property_references(read_back);
    if (!references) return std::unexpected(references.error());

    const auto* plain = std::get_if<object_data::Plain>(&object.data);
    const std::uint8_t planned_flags = (references->objects.empty() ? 0 : 1) |
                                       (references->object_spaces.empty() && references->contexts.empty() ? 0 : 2);
    const bool read_only = (*jcid & kJcidIsReadOnly) != 0;
    if (!plain || !same_bytes(data, plain->bytes) || flags != planned_flags ||
        (node.id == kReadOnlyDeclaration) != read_only) {
      return fail(kStoredBytesDiffer, 0);
    }
    if (node.id == kReadOnlyDeclaration) {
      auto md5 = body.take(16);
      if (!md5) return std::unexpected(md5.error());
      const std::size_t padding = protection_ ? (8 - data.size() % 8) % 8 : 0;
      if (!same_bytes(*md5, md5_digest(data, padding))) return fail(kStoredBytesDiffer, 0);
    }

    const auto& counts = check.revision.graph->counts;
    if (counts.contains(*id)) {
      for (const ExGuid& target : references->objects) {
        if (!counts.contains(target)) return fail("An object references one its revision cannot reach", 0);
      }
    }
    return {};
  }

  // --- Root list ---

  Result<void> check_root_list() const {
    constexpr const char* kOtherRootNodes = "The root list gains other nodes than new spaces declare";
    std::set<ExGuid> new_spaces;
    for (const WrittenRevision& revision : revisions_) {
      if (!before_.spaces.contains(revision.space)) new_spaces.insert(revision.space);
    }
    const ListTail& before = before_.root_list;
    const ListTail& after = after_.root_list;
    if (after.count < before.count) return fail("A list has fewer nodes after the transaction than before", 0);
    if (after.count == before.count) {
      if (!new_spaces.empty()) return fail(kOtherRootNodes, 0);
      return {};
    }
    auto fragment = grown_fragment(&before, after);
    if (!fragment) return std::unexpected(fragment.error());
    std::set<ExGuid> declared;
    for (const FileNode& node : fragment->nodes) {
      if (node.id == kFileDataStoreListRef) continue;
      if (node.id != kObjectSpaceManifestListRef) return fail(kOtherRootNodes, 0);
      StoreCursor body = fragment->body(node);
      auto gosid = read_ex_guid(body);
      if (!gosid) return std::unexpected(gosid.error());
      if (!new_spaces.contains(*gosid) || !declared.insert(*gosid).second) return fail(kOtherRootNodes, 0);
    }
    if (declared.size() != new_spaces.size()) return fail(kOtherRootNodes, 0);
    return {};
  }

  // --- Payloads ---

  Result<void> check_payloads() const {
    if (payloads_.empty()) return {};
    if (!after_.file_data_list) return fail("Embedded payloads have no store", 0);
    const ListTail* before = before_.file_data_list ? &*before_.file_data_list : nullptr;
    auto fragment = grown_fragment(before, *after_.file_data_list);
    if (!fragment) return std::unexpected(fragment.error());
    if (fragment->nodes.size() != payloads_.size()) return fail(kPayloadDiffers, 0);

    for (std::size_t i = 0; i < payloads_.size(); ++i) {
      const FileNode& node = fragment->nodes[i];
      const FilePayload& payload = payloads_[i];
      if (node.reference.kind != RefKind::Data) return fail("A payload declaration lacks its data", 0);
      auto chunk = view_.read_range(node.reference.stp, node.reference.cb);
      if (!chunk) return std::unexpected(chunk.error());
      auto stored = read_file_data_object(chunk->bytes(), node.reference.stp);
      if (!stored) return std::unexpected(stored.error());
      ByteView data = *stored;
      std::vector<std::uint8_t> clear;
      if (protection_) {
        auto decrypted = protection_->decrypt_payload_data(data);
        if (!decrypted) return std::unexpected(decrypted.error());
        clear = std::move(*decrypted);
        data = clear;
      }
      if (node.id != kFileDataStoreObjectRef || !same_bytes(node.body, payload.guid.bytes) ||
          !same_bytes(data, payload.bytes)) {
        return fail(kPayloadDiffers, 0);
      }
    }
    return {};
  }

  const WriteState& before_;
  const WriteState& after_;
  const Transaction& transaction_;
  TransactionView view_;
  std::span<const WrittenRevision> revisions_;
  std::span<const WrittenLabel> labels_;
  std::span<const FilePayload> payloads_;
  const VerificationProtection* protection_;

  std::map<std::uint32_t, std::uint32_t> log_counts_;  // list id -> count of its last entry
};

}  // namespace

Result<void> verify_transaction(const WriteState& before, const WriteState& after, const Transaction& transaction,
                                std::span<const ImageRegion> regions, std::span<const WrittenRevision> revisions,
                                std::span<const WrittenLabel> labels, std::span<const FilePayload> payloads,
                                const VerificationProtection* protection) {
  return Verifier(before, after, transaction, regions, revisions, labels, payloads, protection).verify();
}

}  // namespace onestore

// Whole-section rewrite, the image check, revision chain lengths and file-data identities; the layouts
// are in write.hpp.
//
// Each revision is counted from nothing (a fresh graph whose counter is 0), so count_object_references
// always answers with a full revision, and the encoder writes every object's data anew: nothing of the
// base image's object data is referred to, which is what lets a protected section be written under a
// new key or in the clear.
namespace onestore {
namespace {

constexpr std::uint64_t kKeyContainerHeader = 0xFB6BA385DAD1A067ull;
constexpr std::uint64_t kKeyContainerFooter = 0x2649294F8E198B3Cull;
constexpr std::uint32_t kMaxChainLength = 512;

[[noreturn]] void broken_rewrite(const char* what) { end_on_broken("section rewrite invariant", what); }

void push_ex_guid(std::vector<std::uint8_t>& out, const ExGuid& id) {
  out.insert(out.end(), id.guid.bytes.begin(), id.guid.bytes.end());
  push_le(out, id.n, 4);
}

// The section key with the place of the container this rewrite wrote.
class WrittenKey final : public RevisionProtection {
 public:
  WrittenKey(const SectionKeyHooks& key, ChunkRef container) : key_(key), container_(container) {}
  Result<std::vector<std::uint8_t>> encrypt_object_data(ByteView plain) const override {
    return key_.encrypt_object_data(plain);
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
  container.insert(container.end(), encryption_data.begin(), encryption_data.end());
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
    push_ex_guid(payload, encoded->rid);
    push_le(payload, label.role, 4);
    std::uint16_t id = kRevisionRoleDeclaration;
    if (!label.context.is_zero()) {
      push_ex_guid(payload, label.context);
      id = kRevisionRoleAndContextDeclaration;
    }
    auto node = encode_file_node(id, FileNodeRef{}, payload);
    if (!node) return std::unexpected(node.error());
    labels.push_back(std::move(*node));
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
