// Small helpers of the page model's tests: formats with one switch set, and stroke packets.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "onestore/document/kinds.hpp"
#include "onestore/read/tests/image_builder.hpp"

namespace onestore::testing {

inline Format bold() {
  Format f;
  f.bold = true;
  return f;
}
inline Format italic() {
  Format f;
  f.italic = true;
  return f;
}

// Unsigned LEB128 integers, as stroke packets hold them.
inline std::vector<std::uint8_t> varints(std::initializer_list<std::uint64_t> values) {
  ByteWriter out;
  for (std::uint64_t v : values) out.varint(v);
  return out.data;
}

}  // namespace onestore::testing
