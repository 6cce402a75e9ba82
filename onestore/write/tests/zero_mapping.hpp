// Read-only zero pages that are never touched, for inputs whose size alone is the point (a chunk or a
// value at a format limit) without allocating or filling gigabytes.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

#include "onestore/support/error.hpp"

namespace onestore::testing {

class ZeroMapping {
 public:
  explicit ZeroMapping(std::size_t size) : size_(size) {
    base_ = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base_ == MAP_FAILED) end_on_broken("zero mapping", "the address space holds the mapping");
  }
  ~ZeroMapping() { munmap(base_, size_); }
  ZeroMapping(const ZeroMapping&) = delete;
  ZeroMapping& operator=(const ZeroMapping&) = delete;
  ByteView view() const { return {static_cast<const std::uint8_t*>(base_), size_}; }

 private:
  void* base_;
  std::size_t size_;
};

}  // namespace onestore::testing
