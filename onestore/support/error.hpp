// Store failures, the bounded reader of store bytes and file chunk references.
//
// Every reader of a store image returns its value or exactly one Error: a fixed message and the absolute
// byte offset at which the problem lies (byte 0 is the first byte of the 1024-byte header). Messages are
// static texts, so failing never allocates.
//
// All integers in a store are little-endian. A file chunk reference names a run of the image by `stp`
// (offset of its first byte) and `cb` (its length). Two values are special: nil (stp all ones, cb 0) and
// zero (stp 0, cb 0). A chunk lies in the data area when cb > 0, stp + cb does not overflow, stp >= 1024
// and stp + cb <= the image length; nil and zero references never do.
#pragma once

#include <cstdint>
#include <cstring>
#include <expected>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "onestore/support/result.hpp"

namespace onestore {

// Ends the program over a broken internal invariant or precondition, naming it on standard error as
// "onestore: <what_broke> broken: <detail>".
[[noreturn]] void end_on_broken(const char* what_broke, const char* detail);

using ByteView = std::span<const std::uint8_t>;

struct Error {
  std::uint64_t offset = 0;
  const char* message = "";

  friend bool operator==(const Error& a, const Error& b) {
    return a.offset == b.offset && std::string_view(a.message) == std::string_view(b.message);
  }
};

template <class T>
using Result = Expected<T, Error>;

inline std::unexpected<Error> fail(const char* message, std::uint64_t offset) {
  return std::unexpected(Error{offset, message});
}

// Display form: the message, " at byte ", the offset in decimal.
void fmt_store_error(const Error& error, std::ostream& out);
std::string to_string(const Error& error);
// Debug form: Error { offset: 0, message: "..." }.
std::string debug_string(const Error& error);
inline std::ostream& operator<<(std::ostream& out, const Error& error) {
  fmt_store_error(error, out);
  return out;
}

inline std::uint16_t load_u16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t load_u32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;  // little-endian hosts only; checked in error.cpp
}
// Little-endian integers written into, or appended to, an encoding.
inline void put_le(std::uint8_t* p, std::uint64_t v, int width) {
  for (int i = 0; i < width; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void push_le(std::vector<std::uint8_t>& out, std::uint64_t v, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void store_u16(std::uint8_t* p, std::uint16_t v) { put_le(p, v, 2); }
inline void store_u32(std::uint8_t* p, std::uint32_t v) { put_le(p, v, 4); }
inline void append_u16(std::vector<std::uint8_t>& out, std::uint16_t v) { push_le(out, v, 2); }
inline void append_u32(std::vector<std::uint8_t>& out, std::uint32_t v) { push_le(out, v, 4); }
inline void append_bytes(std::vector<std::uint8_t>& out, ByteView bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

inline std::uint64_t load_u64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// The bounded reading cursor: a view of the bytes not yet consumed and the absolute image offset of the
// next one. A short read fails with "Truncated structure" at the offset where it began and consumes
// nothing.
class StoreCursor {
 public:
  StoreCursor() = default;
  StoreCursor(ByteView bytes, std::uint64_t offset) : bytes_(bytes), offset_(offset) {}

  ByteView bytes() const { return bytes_; }
  std::size_t remaining() const { return bytes_.size(); }
  std::uint64_t offset() const { return offset_; }

  Result<std::uint8_t> read_u8() {
    if (bytes_.empty()) return truncated();
    std::uint8_t v = bytes_[0];
    advance(1);
    return v;
  }
  Result<std::uint16_t> read_u16() {
    if (bytes_.size() < 2) return truncated();
    auto v = load_u16(bytes_.data());
    advance(2);
    return v;
  }
  Result<std::uint32_t> read_u32() {
    if (bytes_.size() < 4) return truncated();
    auto v = load_u32(bytes_.data());
    advance(4);
    return v;
  }
  Result<std::uint64_t> read_u64() {
    if (bytes_.size() < 8) return truncated();
    auto v = load_u64(bytes_.data());
    advance(8);
    return v;
  }
  Result<ByteView> take(std::size_t n) {
    if (bytes_.size() < n) return truncated();
    ByteView v = bytes_.first(n);
    advance(n);
    return v;
  }
  Result<void> skip(std::size_t n) {
    if (bytes_.size() < n) return truncated();
    advance(n);
    return {};
  }

 private:
  std::unexpected<Error> truncated() const { return fail("Truncated structure", offset_); }
  void advance(std::size_t n) {
    bytes_ = bytes_.subspan(n);
    offset_ += n;
  }

  ByteView bytes_;
  std::uint64_t offset_ = 0;
};

inline constexpr std::uint64_t kNilStp = 0xFFFFFFFFFFFFFFFFull;

struct ChunkRef {
  std::uint64_t stp = 0;
  std::uint64_t cb = 0;

  bool is_nil() const { return stp == kNilStp && cb == 0; }
  bool is_zero() const { return stp == 0 && cb == 0; }
  bool is_absent() const { return is_nil() || is_zero(); }
  friend bool operator==(const ChunkRef&, const ChunkRef&) = default;
};

// The chunk rule: "Chunk extends outside the data area" at stp unless the chunk lies in the data area.
inline Result<void> check_chunk(std::uint64_t stp, std::uint64_t cb, std::uint64_t image_length) {
  if (cb == 0 || stp < 1024 || stp > image_length || cb > image_length - stp) {
    return fail("Chunk extends outside the data area", stp);
  }
  return {};
}
inline Result<void> check_chunk(ChunkRef chunk, std::uint64_t image_length) {
  return check_chunk(chunk.stp, chunk.cb, image_length);
}

}  // namespace onestore
