// Recordings compressed to IMA ADPCM; the file's layout is in the header.
#include "quillmere/library/recording_compression.hpp"

#include <algorithm>
#include <limits>

#include "quillmere/library/wav.hpp"

namespace quillmere {
namespace {

constexpr std::size_t kCodedSamples = kAdpcmBlockSamples - 1;
constexpr std::uint64_t kU32Limit = std::numeric_limits<std::uint32_t>::max();

std::unexpected<RecordingRefusal> refuse(RecordingRefusalKind kind, std::string text) {
  return std::unexpected(RecordingRefusal{kind, std::move(text)});
}

void put16(std::uint8_t*& out, std::uint32_t value) {
  *out++ = static_cast<std::uint8_t>(value);
  *out++ = static_cast<std::uint8_t>(value >> 8);
}
void put32(std::uint8_t*& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}
void put_name(std::uint8_t*& out, const char (&name)[5]) { out = std::copy(name, name + 4, out); }

// One sample coded against the predictor, which then follows what a decoder will make of the code. The
// comparisons are masks rather than branches: which way each goes depends on the sound, and a
// mispredicted branch costs more than the arithmetic of both ways.
std::uint8_t code_sample(int sample, int& predictor, int& index) {
  const int step = kImaStepTable[static_cast<std::size_t>(index)];
  int difference = sample - predictor;
  const int negative = difference < 0 ? -1 : 0;
  difference = (difference ^ negative) - negative;
  int code = negative & 8;
  int change = step >> 3;
  int take = difference >= step ? -1 : 0;
  code |= take & 4;
  change += take & step;
  difference -= take & step;
  take = difference >= step >> 1 ? -1 : 0;
  code |= take & 2;
  change += take & (step >> 1);
  difference -= take & (step >> 1);
  take = difference >= step >> 2 ? -1 : 0;
  code |= take & 1;
  change += take & (step >> 2);
  predictor = std::clamp(predictor + ((change ^ negative) - negative), -32768, 32767);
  index = std::clamp(index + kImaIndexTable[static_cast<std::size_t>(code & 7)], 0, 88);
  return static_cast<std::uint8_t>(code);
}

std::int16_t sample_at(std::span<const std::uint8_t> data, std::size_t i) {
  return static_cast<std::int16_t>(wav_u16(data, 2 * i));
}

}  // namespace

std::expected<CompressedRecording, RecordingRefusal> compress_recording(std::span<const std::uint8_t> wav_bytes) {
  auto wav = parse_wav(wav_bytes);
  if (!wav) return refuse(RecordingRefusalKind::Unreadable, std::move(wav.error().text));
  if (wav->format_tag != kWavPcm || wav->channels != 1 || wav->bits_per_sample != 16)
    return refuse(RecordingRefusalKind::Unsupported, "Only 16-bit mono PCM recordings are compressed");
  const std::span<const std::uint8_t> data = wav->data;
  const std::uint64_t samples = data.size() / 2;
  const std::uint64_t blocks = (samples + kAdpcmBlockSamples - 1) / kAdpcmBlockSamples;
  const std::uint64_t data_length = blocks * kAdpcmBlockBytes;
  const std::uint64_t rate = wav->sample_rate;
  const std::uint64_t duration = samples * 1000 / std::max<std::uint64_t>(rate, 1);
  if (samples > kU32Limit || data_length + kAdpcmHeaderBytes - 8 > kU32Limit || duration > kU32Limit)
    return refuse(RecordingRefusalKind::TooLong, "The recording is too long to compress");

  CompressedRecording compressed;
  compressed.duration_ms = static_cast<std::uint32_t>(duration);
  compressed.bytes.resize(kAdpcmHeaderBytes + data_length);
  std::uint8_t* out = compressed.bytes.data();
  put_name(out, "RIFF");
  put32(out, static_cast<std::uint32_t>(data_length + kAdpcmHeaderBytes - 8));
  put_name(out, "WAVE");
  put_name(out, "fmt ");
  put32(out, 20);
  put16(out, kWavImaAdpcm);
  put16(out, 1);
  put32(out, static_cast<std::uint32_t>(rate));
  put32(out, static_cast<std::uint32_t>(rate * kAdpcmBlockBytes / kAdpcmBlockSamples));
  put16(out, kAdpcmBlockBytes);
  put16(out, 4);
  put16(out, 2);
  put16(out, kAdpcmBlockSamples);
  put_name(out, "fact");
  put32(out, 4);
  put32(out, static_cast<std::uint32_t>(samples));
  put_name(out, "data");
  put32(out, static_cast<std::uint32_t>(data_length));

  int index = 0;
  for (std::size_t first = 0; first < samples; first += kAdpcmBlockSamples) {
    const std::size_t count = std::min<std::size_t>(kAdpcmBlockSamples, samples - first);
    const std::int16_t head = sample_at(data, first);
    put16(out, static_cast<std::uint16_t>(head));
    *out++ = static_cast<std::uint8_t>(index);
    *out++ = 0;
    int predictor = head;
    // Past the block's samples its last one stands in, so a decoder of whole blocks hears it held.
    const std::int16_t last = sample_at(data, first + count - 1);
    const auto coded = [&](std::size_t k) {
      return code_sample(k + 1 < count ? sample_at(data, first + k + 1) : last, predictor, index);
    };
    for (std::size_t k = 0; k < kCodedSamples; k += 2) {
      const std::uint8_t low = coded(k);
      const std::uint8_t high = coded(k + 1);
      *out++ = static_cast<std::uint8_t>(low | (high << 4));
    }
  }
  return compressed;
}

std::optional<std::vector<std::uint8_t>> ima_adpcm_to_pcm_wav(std::span<const std::uint8_t> wav_bytes) {
  auto wav = parse_wav(wav_bytes);
  if (!wav || wav->format_tag != kWavImaAdpcm || wav->channels != 1) return std::nullopt;
  const std::span<const std::uint8_t> data = wav->data;
  const std::size_t block = std::max<std::size_t>(wav->block_align, 4);
  std::vector<std::int16_t> samples;
  samples.reserve(data.size() * 2);
  for (std::size_t at = 0; data.size() - at > 3; at += block) {
    const std::size_t end = at + std::min(block, data.size() - at);
    int predictor = static_cast<std::int16_t>(wav_u16(data, at));
    int index = std::min<int>(data[at + 2], 88);
    samples.push_back(static_cast<std::int16_t>(predictor));
    for (std::size_t k = at + 4; k < end; ++k) {
      for (const int code : {data[k] & 0x0F, data[k] >> 4}) {
        (void)decode_ima_code(code, predictor, index);  // the step is the tests' concern
        samples.push_back(static_cast<std::int16_t>(predictor));
      }
    }
    if (end == data.size()) break;
  }
  if (wav->fact_samples && samples.size() > *wav->fact_samples) samples.resize(*wav->fact_samples);
  return write_pcm_wav(wav->sample_rate, samples);
}

std::vector<std::uint8_t> write_pcm_wav(std::uint32_t sample_rate, std::span<const std::int16_t> samples) {
  // 32-bit fields keep their low bits; a recording that long never reaches here (the compressor refuses it).
  const auto length = static_cast<std::uint32_t>(samples.size() * 2);
  std::vector<std::uint8_t> bytes(44 + std::size_t{samples.size()} * 2);
  std::uint8_t* out = bytes.data();
  put_name(out, "RIFF");
  put32(out, length + 36);
  put_name(out, "WAVE");
  put_name(out, "fmt ");
  put32(out, 16);
  put16(out, kWavPcm);
  put16(out, 1);
  put32(out, sample_rate);
  put32(out, sample_rate * 2);
  put16(out, 2);
  put16(out, 16);
  put_name(out, "data");
  put32(out, length);
  for (const std::int16_t sample : samples) put16(out, static_cast<std::uint16_t>(sample));
  return bytes;
}

std::vector<std::uint8_t> silent_wav(std::uint32_t ms) {
  const std::vector<std::int16_t> silence(std::size_t{ms} * 8, 0);
  return write_pcm_wav(8000, silence);
}

}  // namespace quillmere
