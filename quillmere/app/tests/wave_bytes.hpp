// WAVE files made byte by byte for the tests of attached recordings.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quillmere::testing {

// A WAVE file's bytes: the format chunk (tag, channels 1, `rate` samples a second, `byte_rate`), a "fact"
// chunk of `samples` when given, and a "data" chunk of `bytes` bytes.
inline std::vector<std::uint8_t> wave(std::uint16_t tag, std::uint32_t rate, std::uint32_t byte_rate,
                                      std::uint32_t bytes, std::optional<std::uint32_t> samples = std::nullopt) {
  std::vector<std::uint8_t> b;
  auto put = [&](std::string_view text) { b.insert(b.end(), text.begin(), text.end()); };
  auto put32 = [&](std::uint32_t v) {
    for (int shift : {0, 8, 16, 24}) b.push_back(static_cast<std::uint8_t>(v >> shift));
  };
  auto put16 = [&](std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  put("RIFF");
  put32(0);
  put("WAVE");
  put("fmt ");
  put32(16);
  put16(tag);
  put16(1);
  put32(rate);
  put32(byte_rate);
  put16(1);
  put16(8);
  if (samples) {
    put("fact");
    put32(4);
    put32(*samples);
  }
  put("data");
  put32(bytes);
  b.insert(b.end(), bytes, 0);
  return b;
}

}  // namespace quillmere::testing
