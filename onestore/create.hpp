// Property sets of new objects: a list of property values turned into the stored
// ObjectSpaceObjectPropSet, and the text and measurement values the editing code puts into them.
//
// Encoded image (little-endian), in this order:
//   OIDs header u32      Count (bits 0-23) = object references; bits 24-29 zero; bit 30 set when a
//                        ContextIDs stream follows; bit 31 set when no OSIDs stream follows.
//   OIDs body            Count CompactIDs (u32 each).
//   OSIDs header + body  written when there is an object-space or a context reference (Count 0 when
//                        only contexts exist); bit 30 as in the OIDs header, bit 31 zero.
//   ContextIDs h + body  written when there is a context reference; the header is the Count alone.
//   cProperties u16      number of properties.
//   rgPrids              the PropertyIds in list order, bit 31 (a Bool's value) as given.
//   rgData               per property in list order: NoData, Bool and single references nothing; one,
//                        two, four, eight bytes the value; type 7 u32 length (at most 0x3FFFFFFF) then
//                        the value; reference arrays their u32 count.
//   padding              zero bytes up to the next multiple of 8 (none when already aligned).
// Within each stream the references appear in list order, and within one array value in the order
// given. Only flat sets are written: arrays of property sets are added to an existing image by
// encode_property_array (write.hpp).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "onestore/error.hpp"

namespace onestore {

// One property of a new set. It owns its value, since the values of new objects are usually built on
// the spot (texts, measurements, CompactIDs). A Bool carries its value in bit 31 of `id` and has no
// bytes; fixed-size values are given in their stored little-endian form, a type-7 value without its
// length, references as 4-byte CompactIDs of the table the object is written with.
struct PropertyUpdate {
  std::uint32_t id = 0;
  std::vector<std::uint8_t> value;
};

// The same, with the value borrowed: the editing operations (write.hpp) take updates in this form, so a
// caller can patch with bytes it holds elsewhere (a stored value, a slice of a buffer) without copying
// them. The bytes must outlive the call.
struct PropertyUpdateView {
  std::uint32_t id = 0;
  ByteView value;

  PropertyUpdateView() = default;
  PropertyUpdateView(std::uint32_t property, ByteView bytes) : id(property), value(bytes) {}
  // Implicit, so that a list of owned updates converts to borrowed ones.
  PropertyUpdateView(const PropertyUpdate& update) : id(update.id), value(update.value) {}
};

// Borrowed views of a list of owned updates, in order.
std::vector<PropertyUpdateView> property_update_views(std::span<const PropertyUpdate> updates);

// The whole image laid out above. A type-7 value longer than 0x3FFFFFFF bytes fails with "Property data
// exceeds the format length limit" at 0. The caller guarantees the rest (checked; a violation ends the
// program): types 0x1 to 0xD only, NoData and Bool values empty, fixed-size values exactly their size,
// single references 4 bytes, reference arrays a multiple of 4, at most 65,535 properties and at most
// 0xFFFFFF references per stream.
Result<std::vector<std::uint8_t>> encode_property_set(std::span<const PropertyUpdate> properties);

// UTF-16LE code units of the UTF-8 text and one terminating zero unit: 2 × (units + 1) bytes. A
// malformed UTF-8 sequence becomes U+FFFD (one per maximal ill-formed subpart), so it never fails.
std::vector<std::uint8_t> utf16le_bytes(std::string_view text);

inline constexpr std::uint32_t kAuthorInitialsProperty = 0x1C001DF8;
inline constexpr std::uint32_t kAuthorNameProperty = 0x1C001D75;

// The initials (from author_initials) and then the name, each as utf16le_bytes.
std::vector<PropertyUpdate> author_properties(std::string_view name);

// A point in points (1/72 inch), first and second coordinate.
using MeasurementPoint = std::pair<float, float>;

// Each coordinate divided by 36 in single precision (points to half inches) as a 4-byte float, first
// then second coordinate, point after point: 8 bytes per point, no count. Never fails; infinities, NaNs
// and signed zeros go through as they are.
std::vector<std::uint8_t> measurement_bytes(std::span<const MeasurementPoint> points);

}  // namespace onestore
