// Property values of new objects and the property sets made from them: a list of values turned into a
// stored ObjectSpaceObjectPropSet (laid out in read/properties.hpp), and the text, author and measurement
// values the editing code puts into such sets.
//
// What the encoder chooses where the layout leaves a choice: the OSIDs stream is written when there is an
// object-space or a context reference (Count 0 when only contexts exist), the ContextIDs stream when there
// is a context reference; bits 24-29 of every stream header are zero; within each stream the references
// appear in list order, and within one array value in the order given; rgPrids and rgData follow the list
// order, bit 31 (a Bool's value) as given. Only flat sets are written: arrays of property sets are added
// to an existing image by encode_property_array (edit.hpp).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "onestore/support/error.hpp"
#include "onestore/support/text.hpp"

namespace onestore {

// One property of a new set. It owns its value, since the values of new objects are usually built on
// the spot (texts, measurements, CompactIDs). A Bool carries its value in bit 31 of `id` and has no
// bytes; fixed-size values are given in their stored little-endian form, a type-7 value without its
// length, references as 4-byte CompactIDs of the table the object is written with.
struct PropertyUpdate {
  std::uint32_t id = 0;
  std::vector<std::uint8_t> value;
};

// The same, with the value borrowed: the editing operations (edit.hpp) take updates in this form, so a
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

// The property set of the values, padded with zeros to a multiple of 8. A type-7 value longer than
// 0x3FFFFFFF bytes fails with "Property data exceeds the format length limit" at 0. The caller
// guarantees the rest (checked; a violation ends the program): types 0x1 to 0xD only, NoData and Bool
// values empty, fixed-size values exactly their size, single references 4 bytes, reference arrays a
// multiple of 4, at most 65,535 properties and at most 0xFFFFFF references per stream.
Result<std::vector<std::uint8_t>> encode_property_set(std::span<const PropertyUpdate> properties);

// The initials (from author_initials) and then the name, each as utf16le_bytes.
std::vector<PropertyUpdate> author_properties(std::string_view name);

// The full Unicode upper-case form (one character may give up to three) of the first character of each
// word, concatenated. Words are the runs of characters without the White_Space property; a name without
// words gives "". Ill-formed UTF-8 counts as U+FFFD.
std::string author_initials(std::string_view name);

// A point in points (1/72 inch), first and second coordinate.
using MeasurementPoint = std::pair<float, float>;

// Each coordinate divided by 36 in single precision (points to half inches) as a 4-byte float, first
// then second coordinate, point after point: 8 bytes per point, no count. Never fails; infinities, NaNs
// and signed zeros go through as they are.
std::vector<std::uint8_t> measurement_bytes(std::span<const MeasurementPoint> points);

}  // namespace onestore
