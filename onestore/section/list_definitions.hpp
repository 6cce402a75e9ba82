// The stored properties of a list definition: how a requested numbering or bullet definition becomes the
// property updates of a list object, in the order written, for patch_properties. Nothing is read from
// the store and nothing changes; a failure returns no updates at all.
//
// Updates, each only when its field is present (integers little-endian):
//   0x1C001C1A  the list's format text: a 16-bit count of UTF-16 units, then the units (no terminator)
//   0x1C001C52  the list's font, UTF-16 with one zero unit
//   0x14001CB7  the list's restart number, 32 bits
//   0x10001D0E  the list's bullet, 16 bits, followed by 0x0C001CC0 holding one zero byte
//   0x1C001C0A  the format's font, UTF-16 with one zero unit
//   0x10001C0B  the format's size in half points (points x 2, halves away from zero), 16 bits
//   0x14001C0C  the format's colour, 32 bits;  0x14001C3B  its language, 32 bits
//   0x08001C04, 0x08001C05  bold and italic, the value in bit 31, no bytes
#pragma once

#include <vector>

#include "onestore/document/definition.hpp"
#include "onestore/support/error.hpp"
#include "onestore/write/write.hpp"

namespace onestore {

// Failures at 0: "A paragraph list must reference a list definition" (a kind other than List), "A bullet
// definition names its glyph and font" (a bullet without format text or font), "List format exceeds the
// document range" (more than 65535 UTF-16 units), "List font size is outside the document range" (the
// rounded half-point size below 0 or above 65535, or not a number).
Result<std::vector<PropertyUpdate>> list_definition_updates(const Definition& definition);

}  // namespace onestore
