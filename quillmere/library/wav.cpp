// WAV files read; the layout is in the header.
#include "quillmere/library/wav.hpp"

#include <algorithm>
#include <cstdint>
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
  if (bytes.size() < 20 || !named(bytes, 0, "RIFF") || !named(bytes, 8, "WAVE"))
    return wav_fail(WavErrorKind::NotWave, "The file is not a WAV file");
  WavFile wav;
  std::optional<std::span<const std::uint8_t>> format, data;
  // A few stray bytes after the last chunk are no chunk; they are left alone.
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::uint32_t size = wav_u32(bytes, at + 4);
    const std::size_t body = at + 8;
    // A size past the end is cut at it: a recorder that stopped early leaves the header's size.
    const auto chunk = bytes.subspan(body, std::min<std::size_t>(size, bytes.size() - body));
    if (named(bytes, at, "fmt ")) {
      format = chunk;
    } else if (named(bytes, at, "data")) {
      data = chunk;
    } else if (named(bytes, at, "fact")) {
      wav.fact_samples = chunk.size() >= 4 ? std::optional<std::uint32_t>(wav_u32(chunk, 0)) : std::nullopt;
    }
    at = body + std::size_t{size} + (size & 1);
  }
  if (!format) return wav_fail(WavErrorKind::NoFormat, "The WAV file has no format chunk");
  if (format->size() < 16) return wav_fail(WavErrorKind::NoFormat, "The WAV file's format chunk is too short");
  if (!data) return wav_fail(WavErrorKind::NoData, "The WAV file holds no sound");
  wav.format_tag = wav_u16(*format, 0);
  wav.channels = wav_u16(*format, 2);
  wav.sample_rate = wav_u32(*format, 4);
  wav.byte_rate = wav_u32(*format, 8);
  wav.block_align = wav_u16(*format, 12);
  wav.bits_per_sample = wav_u16(*format, 14);
  wav.data = *data;
  return wav;
}

std::uint32_t wav_duration_ms(const WavFile& wav) {
  const std::uint64_t ms =
      wav.format_tag != kWavPcm && wav.fact_samples
          ? std::uint64_t{*wav.fact_samples} * 1000 / std::max<std::uint32_t>(wav.sample_rate, 1)
          : std::uint64_t{wav.data.size()} * 1000 / std::max<std::uint32_t>(wav.byte_rate, 1);
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(ms, UINT32_MAX));
}

}  // namespace quillmere
