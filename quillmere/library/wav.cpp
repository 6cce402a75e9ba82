// WAV files read; the layout is in the header.
#include "quillmere/library/wav.hpp"

#include <cstring>

namespace quillmere {
namespace {

std::unexpected<WavError> wav_fail(WavErrorKind kind, std::string text) {
  return std::unexpected(WavError{kind, std::move(text)});
}

bool named(std::span<const std::uint8_t> bytes, std::size_t at, const char (&name)[5]) {
  return std::memcmp(bytes.data() + at, name, 4) == 0;
}

}  // namespace

std::expected<WavFile, WavError> parse_wav(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 12 || !named(bytes, 0, "RIFF") || !named(bytes, 8, "WAVE"))
    return wav_fail(WavErrorKind::NotWave, "The file is not a WAV file");
  WavFile wav;
  bool format = false, fact = false, data = false;
  std::size_t at = 12;
  // A few stray bytes after the last chunk are no chunk; they are left alone.
  while (at + 8 <= bytes.size() && !(format && data)) {
    const std::uint32_t size = wav_u32(bytes, at + 4);
    const std::size_t body = at + 8;
    if (size > bytes.size() - body) {
      return wav_fail(WavErrorKind::Truncated, named(bytes, at, "data") ? "The WAV file's sound is cut short"
                                                                        : "The WAV file is cut short");
    }
    const auto chunk = bytes.subspan(body, size);
    if (!format && named(bytes, at, "fmt ")) {
      if (size < 16) return wav_fail(WavErrorKind::NoFormat, "The WAV file's format chunk is too short");
      wav.format_tag = wav_u16(chunk, 0);
      wav.channels = wav_u16(chunk, 2);
      wav.sample_rate = wav_u32(chunk, 4);
      wav.byte_rate = wav_u32(chunk, 8);
      wav.block_align = wav_u16(chunk, 12);
      wav.bits_per_sample = wav_u16(chunk, 14);
      format = true;
    } else if (!fact && named(bytes, at, "fact") && size >= 4) {
      wav.fact_samples = wav_u32(chunk, 0);
      fact = true;
    } else if (!data && named(bytes, at, "data")) {
      wav.data = chunk;
      data = true;
    }
    at = body + size + (size & 1);
  }
  if (!format) return wav_fail(WavErrorKind::NoFormat, "The WAV file has no format chunk");
  if (!data) return wav_fail(WavErrorKind::NoData, "The WAV file holds no sound");
  return wav;
}

}  // namespace quillmere
