// Parses ObjectSpaceObjectPropSets (the layout is laid out in properties.hpp) and resolves their
// references through an object's global identification table.
//
// The body is walked with an explicit stack of pending items instead of recursion, so that a set nested
// thousands of levels deep costs heap, not call stack; the number of sets is capped at half the byte
// length before any of them is read, which bounds that heap too. Reference streams are consumed in the
// order the walk meets reference properties (depth first), while resolved references are listed in set
// order, then property order.
#include "onestore/read/properties.hpp"

#include <algorithm>
#include <array>

namespace onestore {

namespace {

// Below this many CompactIDs one map search each is as cheap as setting up the array path.
constexpr std::size_t kDenseRunMinimum = 64;
// Room reserved up front for the sets of one parse.
constexpr std::size_t kUsualSets = 4;
// The most pending items the per-thread parse stack keeps room for between parses.
constexpr std::size_t kKeptStack = 1024;

constexpr const char* kTruncatedProperties = "Truncated structure";
constexpr const char* kInconsistentStreams = "Inconsistent property reference-stream flags";
constexpr const char* kMissingGlobalId = "Compact ID refers to a missing global ID";
constexpr const char* kTooManySets = "Property-set count exceeds the available data";

Result<StreamRange> read_stream_body(StoreCursor& cursor, std::uint32_t header) {
  const std::uint64_t offset = cursor.offset();
  auto body = cursor.take(4 * static_cast<std::size_t>(header & kStreamCountMask));
  if (!body) return std::unexpected(body.error());
  return StreamRange{*body, offset};
}

// A stream as the body walk consumes it.
struct StreamState {
  ByteView bytes;
  std::uint64_t offset = 0;
  std::size_t used = 0;

  std::uint64_t current() const { return offset + used; }
};

// A set whose cProperties and rgPrids are still to be read (`header`), or one whose properties
// [next, end) of rgPrids (offsets into the bytes) are still to be read.
struct PendingItem {
  std::uint32_t set = 0;
  bool header = true;
  std::size_t next = 0;
  std::size_t end = 0;
};

// Resolves whole CompactIDs in order through a table whose position i holds index i; a failure is at
// `base` + 4 × the CompactID's position.
template <class GuidAt>
Result<void> append_dense(ByteView ids, std::size_t table_size, GuidAt guid_at, std::uint64_t base,
                          std::vector<ExGuid>& out) {
  const std::uint8_t* p = ids.data();
  const std::size_t whole = ids.size() & ~std::size_t{3};
  for (std::size_t i = 0; i < whole; i += 4) {
    const std::uint32_t compact = load_u32(p + i);
    const std::uint32_t index = compact >> 8;
    if (index >= table_size) return fail(kMissingGlobalId, base + i);
    out.push_back(ExGuid{guid_at(index), compact & 0xFF});
  }
  return {};
}

// Resolves the whole CompactIDs of `ids` in order; the array path is taken for long runs over dense
// tables and gives the same results and failures as the map path.
Result<void> append_resolved(ByteView ids, const GlobalIdTable& table, std::uint64_t base,
                             std::vector<ExGuid>& out) {
  const std::size_t whole = ids.size() & ~std::size_t{3};
  if (whole / 4 >= kDenseRunMinimum && table.is_dense()) {
    auto entries = table.entries();
    return append_dense(ids, entries.size(), [&](std::uint32_t i) -> const Guid& { return entries[i].second; },
                        base, out);
  }
  for (std::size_t i = 0; i < whole; i += 4) {
    auto id = resolve_compact_id(load_u32(ids.data() + i), table, base + i);
    if (!id) return std::unexpected(id.error());
    out.push_back(*id);
  }
  return {};
}

std::size_t stream_index(ReferenceStream stream) { return static_cast<std::size_t>(stream); }

}  // namespace

Result<ReferenceStreams> read_reference_streams(StoreCursor& cursor) {
  ReferenceStreams streams;

  const std::uint64_t oids_at = cursor.offset();
  auto oids = cursor.read_u32();
  if (!oids) return std::unexpected(oids.error());
  if ((*oids & kExtendedStreamsPresent) && (*oids & kOsidStreamNotPresent)) {
    return fail(kInconsistentStreams, oids_at);
  }
  auto oids_body = read_stream_body(cursor, *oids);
  if (!oids_body) return std::unexpected(oids_body.error());
  streams.objects = *oids_body;
  if (*oids & kOsidStreamNotPresent) return streams;

  const std::uint64_t osids_at = cursor.offset();
  auto osids = cursor.read_u32();
  if (!osids) return std::unexpected(osids.error());
  if ((*osids & kOsidStreamNotPresent) || (*osids & kExtendedStreamsPresent) != (*oids & kExtendedStreamsPresent)) {
    return fail(kInconsistentStreams, osids_at);
  }
  auto osids_body = read_stream_body(cursor, *osids);
  if (!osids_body) return std::unexpected(osids_body.error());
  streams.object_spaces = *osids_body;
  if (!(*oids & kExtendedStreamsPresent)) return streams;

  const std::uint64_t contexts_at = cursor.offset();
  auto contexts = cursor.read_u32();
  if (!contexts) return std::unexpected(contexts.error());
  if (*contexts & (kExtendedStreamsPresent | kOsidStreamNotPresent)) return fail(kInconsistentStreams, contexts_at);
  auto contexts_body = read_stream_body(cursor, *contexts);
  if (!contexts_body) return std::unexpected(contexts_body.error());
  streams.contexts = *contexts_body;
  return streams;
}

Result<PropertySet> parse_property_set(ByteView bytes) {
  PropertySet result;
  std::vector<std::vector<PropertyEntry>> spare;
  if (auto parsed = parse_property_set_into(bytes, result, spare); !parsed) return std::unexpected(parsed.error());
  return result;
}

Result<void> parse_property_set_into(ByteView bytes, PropertySet& result,
                                     std::vector<std::vector<PropertyEntry>>& spare) {
  // The lists of the previous parse become spares, their room kept; a new set takes one of them.
  // Last to first, so that the next parse's root set gets the previous root set's room.
  for (auto set = result.sets.rbegin(); set != result.sets.rend(); ++set) spare.push_back(std::move(*set));
  result.sets.clear();
  result.padding = {};
  result.root_ids = {};
  auto new_set = [&result, &spare] {
    if (spare.empty()) {
      result.sets.emplace_back();
    } else {
      result.sets.push_back(std::move(spare.back()));
      spare.pop_back();
      result.sets.back().clear();
    }
  };

  StoreCursor cursor(bytes, 0);
  auto streams = read_reference_streams(cursor);
  if (!streams) return std::unexpected(streams.error());
  // An absent stream has offset 0, so a reference it cannot supply is reported at byte 0.
  std::array<StreamState, 3> stream{StreamState{streams->objects.bytes, streams->objects.offset},
                                    StreamState{streams->object_spaces.bytes, streams->object_spaces.offset},
                                    StreamState{streams->contexts.bytes, streams->contexts.offset}};

  const std::uint8_t* data = bytes.data();
  const std::size_t size = bytes.size();
  const std::size_t max_sets = size / 2;  // each set needs at least its 2-byte cProperties
  std::size_t pos = static_cast<std::size_t>(cursor.offset());

  // Most property sets nest a few sets at most; one allocation of room for them spares the regrowth.
  result.sets.reserve(std::min<std::size_t>(max_sets, kUsualSets));
  new_set();
  // Kept per thread so that a parse, one per object, does not allocate its stack anew; the parse never
  // calls itself, so one stack per thread is enough. A stack grown by a deeply nested set is let go.
  thread_local std::vector<PendingItem> stack;
  if (stack.capacity() > kKeptStack) stack = {};
  stack.clear();
  stack.push_back(PendingItem{0, true, 0, 0});

  while (!stack.empty()) {
    PendingItem& item = stack.back();
    if (item.header) {
      if (size - pos < 2) return fail(kTruncatedProperties, pos);
      const std::size_t count = load_u16(data + pos);
      if ((size - pos - 2) / 4 < count) return fail(kTruncatedProperties, pos + 2);
      item.header = false;
      item.next = pos + 2;
      item.end = item.next + 4 * count;
      if (item.set == 0) result.root_ids = bytes.subspan(item.next, 4 * count);
      result.sets[item.set].reserve(count);
      pos = item.end;
      continue;
    }
    if (item.next == item.end) {
      stack.pop_back();
      continue;
    }
    const std::uint32_t id = load_u32(data + item.next);
    item.next += 4;
    // `item` is not used below: pushing onto the stack may move it.
    const std::uint32_t set = item.set;
    const PropertyType type = property_type(id);
    switch (type) {
      case PropertyType::NoData:
      case PropertyType::Bool:
        result.sets[set].push_back(PropertyEntry{id, property_value::Empty{}});
        break;
      case PropertyType::OneByte:
      case PropertyType::TwoBytes:
      case PropertyType::FourBytes:
      case PropertyType::EightBytes: {
        const std::size_t width = fixed_value_size(type);
        if (size - pos < width) return fail(kTruncatedProperties, pos);
        result.sets[set].push_back(PropertyEntry{id, property_value::Bytes{bytes.subspan(pos, width)}});
        pos += width;
        break;
      }
      case PropertyType::LengthPrefixed: {
        if (size - pos < 4) return fail(kTruncatedProperties, pos);
        const std::uint32_t length = load_u32(data + pos);
        if (length > kMaxLengthPrefixed) return fail("Property data exceeds the format length limit", pos);
        if (size - pos - 4 < length) return fail(kTruncatedProperties, pos + 4);
        result.sets[set].push_back(PropertyEntry{id, property_value::Bytes{bytes.subspan(pos + 4, length)}});
        pos += 4 + std::size_t{length};
        break;
      }
      case PropertyType::ObjectId:
      case PropertyType::ObjectIds:
      case PropertyType::ObjectSpaceId:
      case PropertyType::ObjectSpaceIds:
      case PropertyType::ContextId:
      case PropertyType::ContextIds: {
        std::size_t count = 1;
        if (is_reference_array(type)) {
          if (size - pos < 4) return fail(kTruncatedProperties, pos);
          count = load_u32(data + pos);
          pos += 4;
        }
        StreamState& from = stream[reference_stream_index(type)];
        if ((from.bytes.size() - from.used) / 4 < count) return fail(kTruncatedProperties, from.current());
        const auto which = static_cast<ReferenceStream>(reference_stream_index(type));
        result.sets[set].push_back(
            PropertyEntry{id, property_value::References{which, from.bytes.subspan(from.used, 4 * count)}});
        from.used += 4 * count;
        break;
      }
      case PropertyType::PropertySet: {
        if (result.sets.size() >= max_sets) return fail(kTooManySets, pos);
        const auto nested = static_cast<std::uint32_t>(result.sets.size());
        result.sets[set].push_back(PropertyEntry{id, property_value::Sets{nested, nested + 1}});
        new_set();
        stack.push_back(PendingItem{nested, true, 0, 0});
        break;
      }
      case PropertyType::PropertySets: {
        if (size - pos < 4) return fail(kTruncatedProperties, pos);
        const std::size_t count = load_u32(data + pos);
        pos += 4;
        if (count > 0) {
          if (size - pos < 4) return fail(kTruncatedProperties, pos);
          if (property_type(load_u32(data + pos)) != PropertyType::PropertySet) {
            return fail("Property array contains a non-set element type", pos);
          }
          pos += 4;
        }
        if (result.sets.size() + count > max_sets) return fail(kTooManySets, pos);
        const auto first = static_cast<std::uint32_t>(result.sets.size());
        const auto end = static_cast<std::uint32_t>(first + count);
        result.sets[set].push_back(PropertyEntry{id, property_value::Sets{first, end}});
        result.sets.reserve(end);
        while (result.sets.size() < end) new_set();
        // Pushed last to first, so the elements are parsed in index order, each one whole.
        stack.reserve(stack.size() + count);
        for (std::uint32_t k = end; k > first; --k) stack.push_back(PendingItem{k - 1, true, 0, 0});
        break;
      }
      default:
        return fail("Unsupported property type", pos);
    }
  }

  for (const StreamState& s : stream) {
    if (s.used < s.bytes.size()) return fail("Unconsumed property references", s.current());
  }

  const std::size_t trailing = size - pos;
  if (trailing > 0 && (size % 8 != 0 || trailing > 7)) {
    return fail("Trailing data exceeds property-set padding", pos);
  }
  result.padding = bytes.subspan(pos);
  return {};
}

Result<PropertyReferences> resolve_property_references(const StoredObject& object) {
  if (std::holds_alternative<object_data::Encrypted>(object.data)) {
    return fail("Encrypted property references are unavailable", 0);
  }
  const auto* plain = std::get_if<object_data::Plain>(&object.data);
  if (!plain) return PropertyReferences{};  // file data has no property set

  auto parsed = parse_property_set(plain->bytes);
  if (!parsed) return std::unexpected(parsed.error());

  static const GlobalIdTable kNoTable;
  const GlobalIdTable& table = object.global_ids ? *object.global_ids : kNoTable;

  PropertyReferences refs;
  std::array<std::vector<ExGuid>*, 3> lists{&refs.objects, &refs.object_spaces, &refs.contexts};
  std::array<std::size_t, 3> totals{};
  for (const auto& set : parsed->sets) {
    for (const auto& entry : set) {
      if (const auto* r = std::get_if<property_value::References>(&entry.value)) {
        totals[stream_index(r->stream)] += r->ids.size() / 4;
      }
    }
  }
  for (std::size_t s = 0; s < 3; ++s) lists[s]->reserve(totals[s]);

  for (const auto& set : parsed->sets) {
    for (const auto& entry : set) {
      const auto* r = std::get_if<property_value::References>(&entry.value);
      if (!r) continue;
      auto done = append_resolved(r->ids, table, 0, *lists[stream_index(r->stream)]);
      if (!done) return std::unexpected(done.error());
    }
  }
  return refs;
}

Result<std::vector<ExGuid>> read_compact_ids(StoreCursor cursor, const GlobalIdTable& table) {
  const ByteView bytes = cursor.bytes();
  const std::size_t whole = bytes.size() & ~std::size_t{3};
  std::vector<ExGuid> out;
  out.reserve(whole / 4);
  auto done = append_resolved(bytes, table, cursor.offset(), out);
  if (!done) return std::unexpected(done.error());
  if (whole != bytes.size()) return fail(kTruncatedProperties, cursor.offset() + whole);
  return out;
}

Result<std::vector<ExGuid>> resolve_compact_ids_dense(ByteView bytes, std::span<const Guid> dense) {
  std::vector<ExGuid> out;
  out.reserve(bytes.size() / 4);
  auto done = append_dense(bytes, dense.size(), [&](std::uint32_t i) -> const Guid& { return dense[i]; }, 0, out);
  if (!done) return std::unexpected(done.error());
  // Callers hand whole CompactIDs; a broken tail reads as a truncated run, as it would through the map.
  if (bytes.size() % 4 != 0) return fail(kTruncatedProperties, bytes.size() & ~std::size_t{3});
  return out;
}

}  // namespace onestore
