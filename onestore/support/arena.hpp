// The grow-only arena that holds every byte an open section refers to: its image copy, decrypted
// payloads, new property data and new file data. Copies are placed one after another in large blocks,
// never move, and are released together when the arena is dropped, so views into it stay valid for the
// arena's whole life. Some of what it holds is clear text of protected sections: every block is
// overwritten with zeros over its whole capacity before it is freed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace onestore {

class ClearArena {
 public:
  ClearArena() = default;
  ClearArena(const ClearArena&) = delete;
  ClearArena& operator=(const ClearArena&) = delete;
  ~ClearArena();

  // A copy of `bytes` in the arena; empty input gives an empty view.
  std::span<const std::uint8_t> copy(std::span<const std::uint8_t> bytes);
  // `size` uninitialised bytes in the arena for the caller to fill in place (a decryption writes its
  // clear form here directly). Zero gives an empty span.
  std::span<std::uint8_t> allocate(std::size_t size);
  // Keeps the first `keep` bytes of `last`, the arena's latest allocation with nothing allocated since,
  // and gives the rest back, wiped, to the next allocation: for a clear form whose length shows only once
  // it is decrypted, or that fails its checks (`keep` 0).
  void shrink_last(std::span<std::uint8_t> last, std::size_t keep);
  std::size_t bytes_held() const { return held_; }

 private:
  static constexpr std::size_t kBlockSize = 1 << 16;
  struct Block {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t capacity = 0;
  };
  std::vector<Block> blocks_;
  std::size_t block_used_ = 0;
  std::size_t held_ = 0;
};

}  // namespace onestore
