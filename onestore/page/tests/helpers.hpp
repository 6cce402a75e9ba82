// Small helpers of the page model's tests: formats with one switch set, and stroke packets.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "onestore/document/kinds.hpp"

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
  std::vector<std::uint8_t> out;
  for (std::uint64_t v : values) {
    do {
      std::uint8_t b = v & 0x7F;
      v >>= 7;
      if (v) b |= 0x80;
      out.push_back(b);
    } while (v);
  }
  return out;
}

}  // namespace onestore::testing
