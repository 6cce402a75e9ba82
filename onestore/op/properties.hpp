// Property values as the page and section operations write them, and the three ways an operation changes
// stored objects: updating an existing object's own properties, stamping it (and everything above it) with
// the edit time, and building a new object. Nothing here applies anything: every function fills an
// ObjectChanges map that the operation's entry hands to apply_object_changes in one batch.
//
// Units of what is written: lengths in points become half inches (points / 36, 32-bit floats); font sizes
// are half points (u16); texts UTF-16LE without terminator; colours and language identifiers the 32-bit
// values the page model carries; times Time32. A Boolean carries its value in bit 31 of its identifier and
// no bytes; a reference is the 4-byte CompactID of the target in the referring object's own table.
//
// Measurement arrays (indents, column widths) are encoded by encode_measurements (section/edits.hpp).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "onestore/document/kinds.hpp"
#include "onestore/page/page.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/section/section.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/write/write.hpp"

namespace onestore {

// Property values are PropertyUpdate (write/property_values.hpp): an identifier with its owned value
// bytes, in the form encode_property_set and patch_properties take.

// The new and changed objects of one operation, in identity order; an identity inserted again replaces
// its entry.
using ObjectChanges = std::map<ExGuid, EditableObject>;

// The text as UTF-16LE code units without a terminating zero unit, as text properties of the page
// operations store it.
std::vector<std::uint8_t> utf16le_value(std::string_view text);

// A length in points as stored: half inches (points / 36), a 32-bit float.
std::vector<std::uint8_t> half_inch_value(float points);

// Points to stored half points: twice the size rounded half away from zero, clamped to 0 ..= 65535; a
// size that is not a number gives 0.
std::uint16_t font_size_half_points(float points);

// The character attributes of `format` that are present, in the stored order: the eleven flags (bold,
// italic, underline, strike, superscript, subscript, hidden, hyperlink, hyperlink label, math, embedded
// object), then font, font size, colour, highlight, language. Paragraph fields are not written here.
std::vector<PropertyUpdate> encode_character_format(const Format& format);

// The Time32 of the current edit (the calling thread's override, else the clock). The edit-time failures.
Result<std::uint32_t> edit_stamp();

// An editable copy of `target`'s stored property set with `removed` dropped first and `values` written
// after (added when absent, replaced when present). "Page content is unavailable" for a target the
// object table lacks (callers check the page first, but a damaged revision can name objects it does not
// store); "Object does not contain editable properties" for a read-only object; the failures of replace_properties and patch_properties.
Result<EditableObject> updated_object(const WorkingRevision& working, const ExGuid& target,
                                      std::span<const std::uint32_t> removed,
                                      std::span<const PropertyUpdate> values);

// A new object `identity` of `jcid` holding `values`, its own identity entered first in a new table, put
// into `changes` (replacing an entry of the same identity). The encoder's failures; "Object extension
// exceeds CompactID capacity" for an n above 255.
Result<void> add_new_object(const ExGuid& identity, std::uint32_t jcid, std::span<const PropertyUpdate> values,
                            ObjectChanges& changes);

// The stamp steps: LastModifiedTime = `stamp` on the copy of `target` in `changes` (which must hold
// it), then on every object above it, each made from its stored properties. The failures of the property
// editors and of update_object_properties.
Result<void> stamp_with_ancestors(const WorkingRevision& working, const ExGuid& target, std::uint32_t stamp,
                                  ObjectChanges& changes);

// The CompactID of `identity` when its GUID is in `table` (the first entry holding it, in table order),
// paired with `value`; none otherwise. Identities with an n above 255 are the caller's to avoid.
template <class T>
std::optional<std::pair<std::uint32_t, T>> known_compact_id(const GlobalIdTable& table, const ExGuid& identity,
                                                            T value) {
  for (const auto& [index, guid] : table.entries()) {
    if (guid == identity.guid) {
      return std::pair<std::uint32_t, T>{(identity.n & 0xFF) | (index << 8), std::move(value)};
    }
  }
  return std::nullopt;
}


// The formatting new text gets when nothing else is chosen: language 1033, font "Calibri", 11 points.
std::vector<PropertyUpdate> default_text_properties();

}  // namespace onestore
