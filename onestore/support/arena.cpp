#include "onestore/support/arena.hpp"

#include <algorithm>
#include <cstring>

#include <openssl/crypto.h>

#include "onestore/support/error.hpp"

namespace onestore {

ClearArena::~ClearArena() {
  for (Block& block : blocks_) OPENSSL_cleanse(block.bytes.get(), block.capacity);
}

std::span<std::uint8_t> ClearArena::allocate(std::size_t size) {
  if (size == 0) return {};
  if (blocks_.empty() || size > blocks_.back().capacity - block_used_) {
    // A request larger than a block gets a block of its own size.
    const std::size_t capacity = std::max(kBlockSize, size);
    blocks_.push_back(Block{std::make_unique_for_overwrite<std::uint8_t[]>(capacity), capacity});
    block_used_ = 0;
  }
  std::uint8_t* at = blocks_.back().bytes.get() + block_used_;
  block_used_ += size;
  held_ += size;
  return {at, size};
}

void ClearArena::shrink_last(std::span<std::uint8_t> last, std::size_t keep) {
  if (keep >= last.size()) return;
  if (blocks_.empty() || last.data() + last.size() != blocks_.back().bytes.get() + block_used_) {
    end_on_broken("clear arena", "only the latest allocation is shrunk");
  }
  OPENSSL_cleanse(last.data() + keep, last.size() - keep);
  block_used_ -= last.size() - keep;
  held_ -= last.size() - keep;
}

std::span<const std::uint8_t> ClearArena::copy(std::span<const std::uint8_t> bytes) {
  std::span<std::uint8_t> at = allocate(bytes.size());
  if (!at.empty()) std::memcpy(at.data(), bytes.data(), bytes.size());
  return at;
}

}  // namespace onestore
