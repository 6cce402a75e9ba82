// Compressing a recording of one minute (16-bit mono PCM at 16 kHz: two tones with some noise)
// to IMA ADPCM with compress_recording, against the least a recording's answer costs: a plain copy of
// the same samples into a new PCM WAV file. The compression reads the same bytes and writes a quarter
// of them, coding every sample on the way. The ratio of the two is printed after the runs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

#include "bench/time_reporter.hpp"
#include "quillmere/library/recording_compression.hpp"
#include "quillmere/library/wav.hpp"

namespace {

constexpr std::uint32_t kRate = 16000;
constexpr std::size_t kSamples = kRate * 60;
constexpr std::size_t kPcmHeader = 44;

void put16(std::uint8_t* at, std::uint32_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* at, std::uint32_t v) {
  put16(at, v & 0xFFFF);
  put16(at + 2, v >> 16);
}

// A PCM WAV file of `samples` bytes of sound taken from `sound`.
std::vector<std::uint8_t> pcm_file(const std::uint8_t* sound, std::size_t bytes) {
  std::vector<std::uint8_t> file(kPcmHeader + bytes);
  std::memcpy(file.data(), "RIFF\0\0\0\0WAVEfmt ", 16);
  put32(file.data() + 4, static_cast<std::uint32_t>(file.size() - 8));
  put32(file.data() + 16, 16);
  put16(file.data() + 20, quillmere::kWavPcm);
  put16(file.data() + 22, 1);
  put32(file.data() + 24, kRate);
  put32(file.data() + 28, kRate * 2);
  put16(file.data() + 32, 2);
  put16(file.data() + 34, 16);
  std::memcpy(file.data() + 36, "data", 4);
  put32(file.data() + 40, static_cast<std::uint32_t>(bytes));
  std::memcpy(file.data() + kPcmHeader, sound, bytes);
  return file;
}

const std::vector<std::uint8_t>& recording() {
  static const std::vector<std::uint8_t> made = [] {
    std::vector<std::uint8_t> sound(2 * kSamples);
    std::uint32_t x = 2463534242u;
    for (std::size_t i = 0; i < kSamples; ++i) {
      const double t = static_cast<double>(i) / kRate;
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      const double value = 9000 * std::sin(2 * std::numbers::pi * 220 * t) +
                           4000 * std::sin(2 * std::numbers::pi * 1375 * t) + static_cast<double>(x % 1024) - 512;
      put16(sound.data() + 2 * i, static_cast<std::uint16_t>(static_cast<std::int16_t>(value)));
    }
    return pcm_file(sound.data(), sound.size());
  }();
  return made;
}

void report(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 2 * kSamples));
}

void PcmCopy(benchmark::State& state) {
  const std::vector<std::uint8_t>& file = recording();
  for (auto _ : state) {
    auto wav = quillmere::parse_wav(file);
    if (!wav) std::abort();
    std::vector<std::uint8_t> copy = pcm_file(wav->data.data(), wav->data.size());
    benchmark::DoNotOptimize(copy.data());
  }
  report(state);
}
BENCHMARK(PcmCopy)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void CompressRecording(benchmark::State& state) {
  const std::vector<std::uint8_t>& file = recording();
  std::size_t written = 0;
  for (auto _ : state) {
    auto compressed = quillmere::compress_recording(file);
    if (!compressed) {
      std::fprintf(stderr, "compress_recording: %s\n", compressed.error().text.c_str());
      std::exit(1);
    }
    written = compressed->bytes.size();
    benchmark::DoNotOptimize(compressed->bytes.data());
  }
  state.counters["written"] = static_cast<double>(written);
  report(state);
}
BENCHMARK(CompressRecording)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  recording();
  return onestore::bench::run_with_ratio(argc, argv, "CompressRecording", "PcmCopy");
}
