// WAV files as recordings are kept: RIFF, the form "WAVE", and chunks.
//
// Layout, all numbers little-endian:
//   0   "RIFF"
//   4   u32, the file's length minus 8 (not relied on: recorders that stop early leave it wrong)
//   8   "WAVE"
//   12  chunks, each a 4-byte name, a u32 size and that many bytes, followed by one pad byte when the
//       size is odd.
// The "fmt " chunk (at least 16 bytes) holds the format tag (u16 at 0), channels (u16 at 2), sample rate
// (u32 at 4), average bytes per second (u32 at 8), block alignment (u16 at 12) and bits per sample (u16
// at 14). A "fact" chunk (at least 4 bytes) holds the number of samples of a compressed sound. The
// "data" chunk holds the sound.
//
// Reading: every chunk of the file is walked; a later chunk of a name replaces an earlier one (a "fact"
// too short to hold its count drops the count seen before). A chunk whose size runs past the end of the
// file is cut at the end, so a recording whose recorder stopped before writing its sizes still plays,
// and nothing past the file is ever read.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

namespace quillmere {

enum class WavErrorKind {
  NotWave,   // shorter than 20 bytes, or no RIFF header of the form "WAVE"
  NoFormat,  // no format chunk, or one shorter than 16 bytes
  NoData,    // no data chunk
};

struct WavError {
  WavErrorKind kind;
  std::string text;
  friend bool operator==(const WavError&, const WavError&) = default;
};

// A parsed WAV file; `data` views the caller's bytes.
struct WavFile {
  std::uint16_t format_tag = 0;
  std::uint16_t channels = 0;
  std::uint32_t sample_rate = 0;
  std::uint32_t byte_rate = 0;
  std::uint16_t block_align = 0;
  std::uint16_t bits_per_sample = 0;
  std::optional<std::uint32_t> fact_samples;
  std::span<const std::uint8_t> data;
};

inline constexpr std::uint16_t kWavPcm = 1;
inline constexpr std::uint16_t kWavImaAdpcm = 0x0011;

[[nodiscard]] std::expected<WavFile, WavError> parse_wav(std::span<const std::uint8_t> bytes);

// The sound's length in milliseconds: a compressed sound's "fact" count over the sample rate, else the
// data's bytes over the byte rate (a rate of 0 counts as 1), capped where 32 bits end.
[[nodiscard]] std::uint32_t wav_duration_ms(const WavFile& wav);

// Little-endian numbers as WAV files hold them.
[[nodiscard]] inline std::uint16_t wav_u16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
[[nodiscard]] inline std::uint32_t wav_u32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
         (std::uint32_t{b[at + 3]} << 24);
}

}  // namespace quillmere
