// The property readers every kind reader uses: an object's property sets as the readers consume them, the
// take_* readers that take one property out and convert its value, and the conversions they share
// (measurement arrays, bit lists, text-run boundaries, CompactIDs).
//
// What a reader accepts, by the value it returns (a property absent gives an empty or absent value):
//   flag          a NoData or Bool property; its value is bit 31 of the stored PropertyId
//   bytes         a property holding bytes (fixed-size or length-prefixed)
//   u8 ... u64    bytes of exactly that width, little-endian
//   measurement   a little-endian f32, times the scale (36 turns half inches into points), finite
//   string        UTF-16LE bytes of even length, one terminating zero unit dropped, strictly decoded
//   GUID          16 bytes in stored order; a GUID list a multiple of 16 bytes
//   references    CompactIDs of the expected stream, resolved through the object's table; a single
//                 reference names at most one object
// The first mismatch is the error; every message carries offset 0 unless it comes from resolving
// references.
//
// An object is read with some forty readers, most of which find nothing: the root set's key bits let
// them say so without scanning it, so the readers below are inline up to that test.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "onestore/document/kinds.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/properties.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"

namespace onestore {

// An object's property sets: set 0 is the root set. Every take_* reader looks its id up (bit 31 cleared)
// in set 0 and removes the property it finds, whether the read then succeeds or fails.
struct ObjectProperties {
  std::vector<std::vector<PropertyEntry>> sets;
  SharedGlobalIdTable global_ids;
  // One bit per key hash (document_detail::key_bit) of the root set as object_property_sets made it: a
  // reader looks into the set only for an id whose bit is set. All bits set, the default, knows nothing
  // and always looks. Properties may be taken out of the root set, never added.
  std::uint64_t root_keys = ~std::uint64_t{0};
};

// "Expected document properties" unless Plain; "Repeated document property" when one set holds an id
// (bit 31 cleared) twice; the parser's failures pass through.
Result<ObjectProperties> object_property_sets(const StoredObject& object);

// What the kind readers of the document layer share beyond the public readers, and what those are made of.
namespace document_detail {

// Stored lengths are in half inches; documents hold points.
inline constexpr float kHalfInch = 36.0f;

inline constexpr const char* kInvalidLength = "Document scalar has an invalid length";

[[noreturn]] inline void broken(const char* what) { end_on_broken("document decoding invariant", what); }

using PropertyList = std::vector<PropertyEntry>;

// The bit of ObjectProperties::root_keys that an id (bit 31 ignored) sets.
inline std::uint64_t key_bit(std::uint32_t id) {
  return std::uint64_t{1} << ((property_key(id) * 0x9E3779B1u) >> 26);
}

// False when the root set certainly lacks the id: a reader then returns its absent value at once.
inline bool may_hold(const ObjectProperties& props, std::uint32_t id) { return (props.root_keys & key_bit(id)) != 0; }

inline PropertyList& root_set(ObjectProperties& props) {
  if (props.sets.empty()) broken("property readers need the root set");
  return props.sets[0];
}

// Sets as object_property_sets gives them, once parsed: "Repeated document property" when one set holds
// an id twice.
Result<ObjectProperties> checked_property_sets(std::vector<PropertyList> sets, SharedGlobalIdTable global_ids);

// The table references resolve through; an object without one has the empty table.
const GlobalIdTable& id_table(const SharedGlobalIdTable& table);
const GlobalIdTable& id_table(const ObjectProperties& props);

// compact_ids_to_ex_guids appending to `out`, which holds what it held before on failure.
Result<void> append_ex_guids(ByteView bytes, const GlobalIdTable& table, std::vector<ExGuid>& out);

// The readers over one list of properties: the public readers apply them to the root set, the note tags
// to their own sets.
std::optional<PropertyEntry> take_from(PropertyList& list, std::uint32_t id);
Result<std::optional<bool>> take_flag_from(PropertyList& list, std::uint32_t id);
Result<std::optional<ByteView>> take_bytes_from(PropertyList& list, std::uint32_t id);
Result<std::optional<std::string>> take_string_from(PropertyList& list, std::uint32_t id);
Result<std::optional<Guid>> take_guid_from(PropertyList& list, std::uint32_t id);
Result<std::optional<float>> take_measurement_from(PropertyList& list, std::uint32_t id, float scale);
Result<std::vector<Guid>> take_guid_list_from(PropertyList& list, std::uint32_t id);
Result<std::vector<ExGuid>> take_references_from(PropertyList& list, const GlobalIdTable& table, std::uint32_t id,
                                                 ReferenceStream stream);
// take_references_from appending to `out`, which holds what it held before on failure.
Result<void> append_references_from(PropertyList& list, const GlobalIdTable& table, std::uint32_t id,
                                    ReferenceStream stream, std::vector<ExGuid>& out);
Result<std::optional<ExGuid>> take_reference_from(PropertyList& list, const GlobalIdTable& table, std::uint32_t id);
Result<std::vector<float>> take_measurement_array_from(PropertyList& list, std::uint32_t id, std::size_t header);

// A little-endian scalar of exactly sizeof(T) bytes.
template <class T>
Result<std::optional<T>> take_scalar_from(PropertyList& list, std::uint32_t id) {
  auto bytes = take_bytes_from(list, id);
  if (!bytes) return std::unexpected(bytes.error());
  if (!*bytes) return std::optional<T>{};
  if ((*bytes)->size() != sizeof(T)) return fail(kInvalidLength, 0);
  T value;
  std::memcpy(&value, (*bytes)->data(), sizeof(T));  // little-endian hosts only, as load_u32
  return std::optional<T>{value};
}

// Assigns a successful read to its field; a failed one is handed back for the caller to return.
template <class T>
Result<void> assign(T& field, Result<T> read) {
  if (!read) return std::unexpected(read.error());
  field = std::move(*read);
  return {};
}

// A scalar read into its field, out of line so that the readers below inline to their key-bit test.
template <class T>
[[gnu::noinline]] Result<void> take_scalar_into(PropertyList& list, std::uint32_t id, std::optional<T>& field) {
  return assign(field, take_scalar_from<T>(list, id));
}

// A reader into a field, chosen by the field's type: the field gets the value read (absent when the
// property is), or the read's error comes back. The root set's key bits settle most absent properties
// without a call.
[[gnu::always_inline]] inline Result<void> read_into(ObjectProperties& props, std::uint32_t id,
                                                     std::optional<bool>& field) {
  if (!may_hold(props, id)) return field.reset(), Result<void>{};
  return assign(field, take_flag_from(root_set(props), id));
}
template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
[[gnu::always_inline]] inline Result<void> read_into(ObjectProperties& props, std::uint32_t id,
                                                     std::optional<T>& field) {
  if (!may_hold(props, id)) return field.reset(), Result<void>{};
  return take_scalar_into(root_set(props), id, field);
}
[[gnu::always_inline]] inline Result<void> read_into(ObjectProperties& props, std::uint32_t id,
                                                     std::optional<float>& field, float scale) {
  if (!may_hold(props, id)) return field.reset(), Result<void>{};
  return assign(field, take_measurement_from(root_set(props), id, scale));
}
[[gnu::always_inline]] inline Result<void> read_into(ObjectProperties& props, std::uint32_t id,
                                                     std::optional<std::string>& field) {
  if (!may_hold(props, id)) return field.reset(), Result<void>{};
  return assign(field, take_string_from(root_set(props), id));
}
[[gnu::always_inline]] inline Result<void> read_into(ObjectProperties& props, std::uint32_t id,
                                                     std::optional<Guid>& field) {
  if (!may_hold(props, id)) return field.reset(), Result<void>{};
  return assign(field, take_guid_from(root_set(props), id));
}
[[gnu::always_inline]] inline Result<void> read_into(ObjectProperties& props, std::uint32_t id,
                                                     std::optional<ExGuid>& field) {
  if (!may_hold(props, id)) return field.reset(), Result<void>{};
  return assign(field, take_reference_from(root_set(props), id_table(props), id));
}
[[gnu::always_inline]] inline Result<void> read_into(ObjectProperties& props, std::uint32_t id,
                                                     std::vector<Guid>& field) {
  if (!may_hold(props, id)) return field.clear(), Result<void>{};
  return assign(field, take_guid_list_from(root_set(props), id));
}
[[gnu::always_inline]] inline Result<void> read_into(ObjectProperties& props, std::uint32_t id,
                                                     std::vector<ExGuid>& field, ReferenceStream stream) {
  if (!may_hold(props, id)) return field.clear(), Result<void>{};
  return assign(field, take_references_from(root_set(props), id_table(props), id, stream));
}
[[gnu::always_inline]] inline Result<void> read_into(ObjectProperties& props, std::uint32_t id,
                                                     std::vector<float>& field, std::size_t header) {
  if (!may_hold(props, id)) return field.clear(), Result<void>{};
  return assign(field, take_measurement_array_from(root_set(props), id, header));
}

}  // namespace document_detail

// --- The readers of the root set ---

inline std::optional<PropertyEntry> take_property(ObjectProperties& props, std::uint32_t id) {
  if (!document_detail::may_hold(props, id)) return std::nullopt;
  return document_detail::take_from(document_detail::root_set(props), id);
}
inline Result<std::optional<bool>> take_flag_property(ObjectProperties& props, std::uint32_t id) {
  if (!document_detail::may_hold(props, id)) return std::optional<bool>{};
  return document_detail::take_flag_from(document_detail::root_set(props), id);
}
template <class T>
Result<std::optional<T>> take_scalar_property(ObjectProperties& props, std::uint32_t id) {
  if (!document_detail::may_hold(props, id)) return std::optional<T>{};
  return document_detail::take_scalar_from<T>(document_detail::root_set(props), id);
}
inline Result<std::optional<std::uint8_t>> take_u8_property(ObjectProperties& props, std::uint32_t id) {
  return take_scalar_property<std::uint8_t>(props, id);
}
inline Result<std::optional<std::uint16_t>> take_u16_property(ObjectProperties& props, std::uint32_t id) {
  return take_scalar_property<std::uint16_t>(props, id);
}
inline Result<std::optional<std::uint32_t>> take_u32_property(ObjectProperties& props, std::uint32_t id) {
  return take_scalar_property<std::uint32_t>(props, id);
}
inline Result<std::optional<std::uint64_t>> take_last_modified_stamp(ObjectProperties& props) {
  return take_scalar_property<std::uint64_t>(props, kLastModifiedStampPid);
}
inline Result<std::optional<ByteView>> take_bytes_property(ObjectProperties& props, std::uint32_t id) {
  if (!document_detail::may_hold(props, id)) return std::optional<ByteView>{};
  return document_detail::take_bytes_from(document_detail::root_set(props), id);
}
// UTF-16LE text, one terminating zero unit dropped.
inline Result<std::optional<std::string>> take_string_property(ObjectProperties& props, std::uint32_t id) {
  if (!document_detail::may_hold(props, id)) return std::optional<std::string>{};
  return document_detail::take_string_from(document_detail::root_set(props), id);
}
// 16 bytes in stored order.
inline Result<std::optional<Guid>> take_guid(ObjectProperties& props, std::uint32_t id) {
  if (!document_detail::may_hold(props, id)) return std::optional<Guid>{};
  return document_detail::take_guid_from(document_detail::root_set(props), id);
}
inline Result<std::optional<float>> take_measurement_property(ObjectProperties& props, std::uint32_t id,
                                                              float scale) {
  if (!document_detail::may_hold(props, id)) return std::optional<float>{};
  return document_detail::take_measurement_from(document_detail::root_set(props), id, scale);
}
inline Result<std::vector<Guid>> take_guid_list_property(ObjectProperties& props, std::uint32_t id) {
  if (!document_detail::may_hold(props, id)) return std::vector<Guid>{};
  return document_detail::take_guid_list_from(document_detail::root_set(props), id);
}
inline Result<std::vector<ExGuid>> take_references_property(ObjectProperties& props, std::uint32_t id,
                                                            ReferenceStream stream) {
  if (!document_detail::may_hold(props, id)) return std::vector<ExGuid>{};
  return document_detail::take_references_from(document_detail::root_set(props), document_detail::id_table(props),
                                               id, stream);
}
inline Result<std::optional<ExGuid>> take_reference_property(ObjectProperties& props, std::uint32_t id) {
  if (!document_detail::may_hold(props, id)) return std::optional<ExGuid>{};
  return document_detail::take_reference_from(document_detail::root_set(props), document_detail::id_table(props),
                                               id);
}
// A count byte at 0, `header` bytes of header, then count floats, each × 36.
inline Result<std::vector<float>> take_measurement_array_property(ObjectProperties& props, std::uint32_t id,
                                                                  std::size_t header) {
  if (!document_detail::may_hold(props, id)) return std::vector<float>{};
  return document_detail::take_measurement_array_from(document_detail::root_set(props), id, header);
}

// Bytes of the same layout as take_measurement_array_property reads; absent gives an empty list.
Result<std::vector<float>> measurement_array(std::optional<ByteView> bytes, std::size_t header);
// Booleans for indices [0, count): bit (i mod 8) of byte 1 + i div 8, least significant first.
std::vector<bool> unpack_bits(ByteView bytes, std::size_t count);
void append_u32_values(std::vector<std::uint32_t>& out, ByteView bytes);
bool indices_out_of_order(std::span<const std::uint32_t> indices);
// One run per neighbouring pair of boundaries (at least two boundaries).
std::vector<TextRun> build_text_runs(std::span<const std::uint32_t> boundaries, std::span<const ExGuid> formats,
                                     std::optional<std::uint64_t> first_data_set);

// CompactIDs (4 bytes each) resolved through a table: "Compact ID refers to a missing global ID" at
// 4 x position, "Truncated structure" at the length rounded down to 4 for a remainder.
Result<std::vector<ExGuid>> compact_ids_to_ex_guids(ByteView bytes, const GlobalIdTable& table);

}  // namespace onestore
