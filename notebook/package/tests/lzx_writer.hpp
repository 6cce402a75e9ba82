// A small LZX writer for the tests: it makes the two simplest kinds of block the format has, so that the
// reader's LZX folders can be tried on data of our own. Uncompressed blocks hold the bytes as they are;
// verbatim blocks here code literals only, every byte value with an 8-bit code (the code of byte b is
// b), and no matches.
//
// The stream as the decoder reads it: bits in 16-bit little-endian words, most significant bit first.
// The first frame starts with one bit for the call translation (0 here: none). A block starts with its
// type (3 bits: 1 verbatim, 3 uncompressed) and its unpacked size (24 bits). An uncompressed block then
// pads to a 16-bit boundary (a whole 16 bits when already on one), holds R0, R1 and R2 (12 bytes), the
// bytes, and one pad byte after an odd count. A verbatim block holds its main tree in two runs (the 256
// literals, then 8 per position slot of the window) and the length tree (249 elements), each run after
// a pre-tree of 20 4-bit lengths; each length is sent as (previous - new) mod 17 of the same element in
// the block before (0 at the start). Every 32768-byte frame ends on a 16-bit boundary, and each frame
// here is one block and one data block of the cabinet.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace notebook::testing {

enum class LzxBlocks : std::uint8_t { Uncompressed, Literal, Alternating };

class LzxBits {
 public:
  void put(std::uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      word_ = static_cast<std::uint16_t>((word_ << 1) | ((value >> i) & 1));
      if (++pending_ == 16) flush();
    }
  }
  bool aligned() const { return pending_ == 0; }
  void align() {
    if (pending_ != 0) put(0, 16 - pending_);
  }
  void raw(std::span<const std::uint8_t> bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
  std::vector<std::uint8_t> take() { return std::exchange(out_, {}); }

 private:
  void flush() {
    out_.push_back(static_cast<std::uint8_t>(word_ & 0xFF));
    out_.push_back(static_cast<std::uint8_t>(word_ >> 8));
    word_ = 0;
    pending_ = 0;
  }
  std::vector<std::uint8_t> out_;
  std::uint16_t word_ = 0;
  int pending_ = 0;
};

inline unsigned lzx_position_slots(unsigned window_bits) {
  static constexpr unsigned kSlots[] = {30, 32, 34, 36, 38, 42, 50};  // windows of 15 to 21 bits
  return kSlots[window_bits - 15];
}

// The compressed bytes of each 32768-byte frame of `data`.
inline std::vector<std::vector<std::uint8_t>> lzx_frames(std::span<const std::uint8_t> data, unsigned window_bits,
                                                         LzxBlocks blocks) {
  constexpr std::size_t kFrame = 32768;
  constexpr int kPretree = 20;
  const std::size_t main_elements = 256 + 8 * lzx_position_slots(window_bits);
  std::vector<std::uint8_t> main_previous(main_elements, 0);
  std::vector<std::uint8_t> length_previous(249, 0);

  // Pre-tree: elements 0 to 11 with 4-bit codes, 12 to 19 with 5-bit codes (a complete code).
  auto put_pretree_symbol = [](LzxBits& bits, unsigned symbol) {
    if (symbol < 12) {
      bits.put(symbol, 4);
    } else {
      bits.put(24 + (symbol - 12), 5);
    }
  };
  auto put_lengths = [&](LzxBits& bits, std::vector<std::uint8_t>& previous, std::size_t from, std::size_t to,
                         const std::vector<std::uint8_t>& wanted) {
    for (int i = 0; i < kPretree; ++i) bits.put(i < 12 ? 4 : 5, 4);
    for (std::size_t i = from; i < to; ++i) {
      put_pretree_symbol(bits, (previous[i] + 17u - wanted[i]) % 17u);
      previous[i] = wanted[i];
    }
  };

  std::vector<std::uint8_t> main_lengths(main_elements, 0);
  for (int i = 0; i < 256; ++i) main_lengths[static_cast<std::size_t>(i)] = 8;
  // Two elements of one bit: a complete length tree, never used.
  std::vector<std::uint8_t> length_lengths(249, 0);
  length_lengths[0] = length_lengths[1] = 1;

  std::vector<std::vector<std::uint8_t>> frames;
  LzxBits bits;
  for (std::size_t at = 0, index = 0; at < data.size(); at += kFrame, ++index) {
    const auto frame = data.subspan(at, std::min(kFrame, data.size() - at));
    if (index == 0) bits.put(0, 1);  // no call translation
    const bool uncompressed =
        blocks == LzxBlocks::Uncompressed || (blocks == LzxBlocks::Alternating && index % 2 == 0);
    bits.put(uncompressed ? 3 : 1, 3);
    bits.put(static_cast<std::uint32_t>(frame.size()), 24);
    if (uncompressed) {
      if (bits.aligned()) {
        bits.put(0, 16);
      } else {
        bits.align();
      }
      const std::uint8_t repeats[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
      bits.raw(repeats);
      bits.raw(frame);
      if (frame.size() % 2 != 0) bits.raw(std::vector<std::uint8_t>{0});
    } else {
      put_lengths(bits, main_previous, 0, 256, main_lengths);
      put_lengths(bits, main_previous, 256, main_elements, main_lengths);
      put_lengths(bits, length_previous, 0, 249, length_lengths);
      for (const std::uint8_t byte : frame) bits.put(byte, 8);
    }
    bits.align();
    frames.push_back(bits.take());
  }
  return frames;
}

}  // namespace notebook::testing
