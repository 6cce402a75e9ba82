// Recordings compressed to IMA ADPCM: the file's header field by field, the sound decoded back within
// the codec's error bound, refusals of what is not 16-bit mono PCM, and sox reading what is written.
#include "quillmere/library/recording_compression.hpp"

#include <sys/stat.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/library/recorded_file.hpp"
#include "quillmere/library/tests/ima_adpcm.hpp"
#include "quillmere/library/tests/library_fixture.hpp"
#include "quillmere/library/wav.hpp"

extern char** environ;

namespace quillmere {
namespace recording_compression_test {

using library_testing::decode_ima_adpcm;
using library_testing::DecodedSound;
using library_testing::TempFolder;
using Bytes = std::vector<std::uint8_t>;

void put(Bytes& b, std::string_view text) { b.insert(b.end(), text.begin(), text.end()); }
void put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

struct WaveForm {
  std::uint16_t tag = kWavPcm;
  std::uint16_t channels = 1;
  std::uint32_t rate = 8000;
  std::uint16_t bits = 16;
};

// A WAV file of the format chunk and the data chunk holding `data`, with `before` chunks first.
Bytes wave_file(const WaveForm& form, const Bytes& data, const Bytes& before = {}) {
  Bytes b;
  put(b, "RIFF");
  put32(b, 0);
  put(b, "WAVE");
  b.insert(b.end(), before.begin(), before.end());
  put(b, "fmt ");
  put32(b, 16);
  put16(b, form.tag);
  put16(b, form.channels);
  put32(b, form.rate);
  put32(b, form.rate * form.channels * form.bits / 8);
  put16(b, static_cast<std::uint32_t>(form.channels * form.bits / 8));
  put16(b, form.bits);
  put(b, "data");
  put32(b, static_cast<std::uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() & 1) b.push_back(0);
  const auto riff = static_cast<std::uint32_t>(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(riff >> (8 * i));
  return b;
}

Bytes pcm_data(const std::vector<std::int16_t>& samples) {
  Bytes data;
  for (const std::int16_t s : samples) put16(data, static_cast<std::uint16_t>(s));
  return data;
}

Bytes pcm_wave(const std::vector<std::int16_t>& samples, std::uint32_t rate = 8000) {
  return wave_file(WaveForm{.rate = rate}, pcm_data(samples));
}

std::vector<std::int16_t> generated(std::size_t n, const std::function<double(std::size_t)>& at) {
  std::vector<std::int16_t> samples(n);
  for (std::size_t i = 0; i < n; ++i)
    samples[i] = static_cast<std::int16_t>(std::clamp(std::lround(at(i)), -32768L, 32767L));
  return samples;
}

std::vector<std::int16_t> noise(std::size_t n, std::uint32_t seed) {
  return generated(n, [&](std::size_t) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(static_cast<std::int32_t>(seed) >> 20);
  });
}

// --- The header ---

TEST(RecordingCompression, HeaderFieldsAndBlocks) {
  struct Case {
    std::size_t samples;
    std::uint32_t rate;
    std::uint32_t blocks;
    std::uint32_t byte_rate;
    std::uint32_t duration_ms;
  };
  const Case cases[] = {
      {0, 8000, 0, 4027, 0},          {1, 8000, 1, 4027, 0},         {1016, 8000, 1, 4027, 127},
      {1017, 8000, 1, 4027, 127},     {1018, 8000, 2, 4027, 127},    {2035, 44100, 3, 22201, 46},
      {16000, 16000, 16, 8055, 1000}, {3, 0, 1, 0, 3000},            {1, 3, 1, 1, 333},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.samples << " samples at " << c.rate);
    auto compressed = compress_recording(pcm_wave(noise(c.samples, 7), c.rate));
    ASSERT_TRUE(compressed) << compressed.error().text;
    const Bytes& f = compressed->bytes;
    const std::uint32_t data_length = c.blocks * 512;
    ASSERT_EQ(f.size(), 60 + data_length);
    const std::span<const std::uint8_t> s(f);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "RIFF");
    EXPECT_EQ(wav_u32(s, 4), data_length + 52);
    EXPECT_EQ(std::string(f.begin() + 8, f.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(wav_u32(s, 16), 20u);
    EXPECT_EQ(wav_u16(s, 20), 0x0011);
    EXPECT_EQ(wav_u16(s, 22), 1);
    EXPECT_EQ(wav_u32(s, 24), c.rate);
    EXPECT_EQ(wav_u32(s, 28), c.byte_rate);
    EXPECT_EQ(wav_u16(s, 32), 512);
    EXPECT_EQ(wav_u16(s, 34), 4);
    EXPECT_EQ(wav_u16(s, 36), 2);
    EXPECT_EQ(wav_u16(s, 38), 1017);
    EXPECT_EQ(std::string(f.begin() + 40, f.begin() + 44), "fact");
    EXPECT_EQ(wav_u32(s, 44), 4u);
    EXPECT_EQ(wav_u32(s, 48), c.samples);
    EXPECT_EQ(std::string(f.begin() + 52, f.begin() + 56), "data");
    EXPECT_EQ(wav_u32(s, 56), data_length);
    EXPECT_EQ(compressed->duration_ms, c.duration_ms);
    // Our own reader takes the file as what it says it is.
    auto read = parse_wav(f);
    ASSERT_TRUE(read) << read.error().text;
    EXPECT_EQ(read->fact_samples, c.samples);
    EXPECT_EQ(read->data.size(), data_length);
  }
}

// Worked by hand from the step and index tables: 0 then 100, held.
TEST(RecordingCompression, FirstCodesOfAKnownBlock) {
  auto compressed = compress_recording(pcm_wave({0, 100}));
  ASSERT_TRUE(compressed) << compressed.error().text;
  const Bytes& f = compressed->bytes;
  // Header: sample 0, index 0, zero. Then 100 against 0 (step 7): code 7, predictor 11, index 8; 100
  // against 11 (step 16): code 7, predictor 41, index 16; 100 against 41 (step 34): code 7, predictor 104,
  // index 24; 100 against 104 (step 73): code 8 (negative, magnitude under every fraction), predictor 95.
  EXPECT_EQ((Bytes(f.begin() + 60, f.begin() + 66)), (Bytes{0x00, 0x00, 0x00, 0x00, 0x77, 0x87}));
}

TEST(RecordingCompression, StepTableGrowsByATenth) {
  EXPECT_EQ(kImaStepTable.front(), 7);
  EXPECT_EQ(kImaStepTable.back(), 32767);
  for (std::size_t i = 1; i < kImaStepTable.size(); ++i) {
    const double ratio = static_cast<double>(kImaStepTable[i]) / kImaStepTable[i - 1];
    EXPECT_GE(ratio, 1.06) << i;
    EXPECT_LE(ratio, 1.15) << i;
  }
}

// --- The sound decoded back ---

inline constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();
// A level held this long has been reached: the step has shrunk to its least.
inline constexpr std::size_t kHeldLevel = 120;

struct Sound {
  const char* name;
  std::vector<std::int16_t> samples;
  std::size_t settle;  // from this sample on the error stays within `settled`
  int settled;
};

std::vector<Sound> sounds() {
  const auto sine = [](double amplitude, double hz) {
    return [=](std::size_t i) { return amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / 8000); };
  };
  return {
      {"silence", std::vector<std::int16_t>(3000, 0), 0, 0},
      {"sine", generated(4096, sine(10000, 440)), 64, 600},
      {"square at full scale", generated(3000, [](std::size_t i) { return (i / 400) % 2 ? -32768.0 : 32767.0; }),
       kNever, 0},
      {"clipped edge", generated(3000, sine(60000, 10)), 64, 1600},
      {"one sample", {-1234}, 0, 0},
      {"two samples", {5, -32768}, kNever, 0},
      {"a block and one", noise(1018, 3), kNever, 0},
      {"a partial block", noise(2035, 9), kNever, 0},
      {"one short of a block", generated(1016, sine(3000, 300)), 64, 120},
  };
}

TEST(RecordingCompression, DecodesWithinTheCodecsBound) {
  for (const Sound& sound : sounds()) {
    SCOPED_TRACE(sound.name);
    const std::vector<std::int16_t>& original = sound.samples;
    auto compressed = compress_recording(pcm_wave(original));
    ASSERT_TRUE(compressed) << compressed.error().text;
    auto wav = parse_wav(compressed->bytes);
    ASSERT_TRUE(wav);
    const std::optional<DecodedSound> decoded = decode_ima_adpcm(wav->data, 512, 1017);
    ASSERT_TRUE(decoded);
    const std::size_t blocks = (original.size() + 1016) / 1017;
    ASSERT_EQ(decoded->samples.size(), blocks * 1017);
    for (std::size_t b = 0; b < blocks; ++b) {
      // The step index runs on from the block before; the predictor starts from the block's sample.
      EXPECT_EQ(decoded->block_indexes[b], b == 0 ? 0 : decoded->end_indexes[b - 1]) << "block " << b;
      EXPECT_EQ(decoded->samples[b * 1017], original[b * 1017]) << "block " << b;
    }
    std::size_t held = 0;  // how long the original has stayed at its level
    for (std::size_t i = 0; i < decoded->samples.size(); ++i) {
      if (i % 1017 == 0) continue;
      // Past the recording's end the block holds its last sample.
      const int wanted = i < original.size() ? original[i] : original[std::min(original.size(), (i / 1017 + 1) * 1017) - 1];
      const int before = decoded->samples[i - 1];
      const int now = decoded->samples[i];
      const int step = decoded->steps[i];
      if (std::abs(wanted - before) < 2 * step) {
        // Within the quantizer's reach: off by at most an eighth of the step, and the truncations.
        ASSERT_LE(std::abs(wanted - now), (step >> 3) + 2) << "sample " << i;
      } else {
        // Past it the predictor moves toward the sample, never away.
        ASSERT_LT(std::abs(wanted - now), std::abs(wanted - before)) << "sample " << i;
      }
      if (i >= original.size()) continue;
      if (i >= sound.settle) {
        ASSERT_LE(std::abs(wanted - now), sound.settled) << "sample " << i;
      }
      held = original[i] == original[i - 1] ? held + 1 : 0;
      if (held >= kHeldLevel) {
        ASSERT_LE(std::abs(wanted - now), 2) << "sample " << i << " of a held level";
      }
    }
  }
}

TEST(RecordingCompression, AnOddTrailingByteIsIgnored) {
  Bytes data = pcm_data({100, 200, 300});
  data.push_back(0x7F);
  auto compressed = compress_recording(wave_file(WaveForm{}, data));
  ASSERT_TRUE(compressed) << compressed.error().text;
  EXPECT_EQ(wav_u32(compressed->bytes, 48), 3u);
}

TEST(RecordingCompression, ChunksBesideTheSoundAreSkipped) {
  Bytes list;
  put(list, "LIST");
  put32(list, 3);
  put(list, "abc");
  list.push_back(0);  // the pad byte of an odd chunk
  Bytes wav = wave_file(WaveForm{}, pcm_data({1, 2, 3, 4}), list);
  put(wav, "junk");  // a recorder's tail after the sound
  auto compressed = compress_recording(wav);
  ASSERT_TRUE(compressed) << compressed.error().text;
  EXPECT_EQ(wav_u32(compressed->bytes, 48), 4u);
}

// A chunk header: its name and size.
Bytes chunk(std::string_view name, std::uint32_t size, const Bytes& body = {}) {
  Bytes b;
  put(b, name);
  put32(b, size);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}
Bytes joined(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ReadingWav, EveryChunkIsWalkedAndSizesAreCutAtTheFilesEnd) {
  const Bytes sound = pcm_data({1, 2, 3, 4});  // 8 bytes
  Bytes cut = pcm_wave(noise(100, 1));         // 200 bytes of sound, 10 of them lost
  cut.resize(cut.size() - 10);
  Bytes hostile = wave_file(WaveForm{}, sound);
  for (int i = 0; i < 4; ++i) hostile[40 + static_cast<std::size_t>(i)] = 0xFF;  // the data size
  const Bytes fact = chunk("fact", 4, {77, 0, 0, 0});
  struct Case {
    const char* name;
    Bytes bytes;
    std::size_t data;
    std::optional<std::uint32_t> fact;
  };
  const Case cases[] = {
      {"plain", wave_file(WaveForm{}, sound), 8, std::nullopt},
      {"a sound longer than the file ends with it", cut, 190, std::nullopt},
      {"a size of 4 GiB reads no further than the file", hostile, 8, std::nullopt},
      {"a later data chunk replaces the first", joined(wave_file(WaveForm{}, sound), chunk("data", 2, {9, 9})), 2,
       std::nullopt},
      {"a fact chunk", wave_file(WaveForm{}, sound, fact), 8, 77},
      {"a short fact after it drops its count", wave_file(WaveForm{}, sound, joined(fact, chunk("fact", 2, {1, 0}))), 8,
       std::nullopt},
      {"a fact cut by the file's end counts as short", joined(wave_file(WaveForm{}, sound), chunk("fact", 4, {5, 0})),
       8, std::nullopt},
  };
  for (const Case& c : cases) {
    auto wav = parse_wav(c.bytes);
    ASSERT_TRUE(wav) << c.name << ": " << wav.error().text;
    EXPECT_EQ(wav->data.size(), c.data) << c.name;
    EXPECT_EQ(wav->fact_samples, c.fact) << c.name;
  }
  // Shorter than 20 bytes is no WAV file, whatever it starts with.
  Bytes tiny = chunk("RIFF", 0);
  put(tiny, "WAVE");
  put(tiny, "fmt");
  ASSERT_EQ(tiny.size(), 15u);
  EXPECT_EQ(parse_wav(tiny).error().kind, WavErrorKind::NotWave);
}

TEST(RecordingCompression, ASoundCutShortIsCompressedAsFarAsItGoes) {
  Bytes cut = pcm_wave(noise(100, 1));
  cut.resize(cut.size() - 10);
  auto compressed = compress_recording(cut);
  ASSERT_TRUE(compressed) << compressed.error().text;
  EXPECT_EQ(wav_u32(compressed->bytes, 48), 95u);
}

// --- What is not compressed ---

TEST(RecordingCompression, RefusesWhatIsNotSixteenBitMonoPcm) {
  const Bytes sound = pcm_data(noise(100, 1));
  Bytes no_format;
  put(no_format, "RIFF");
  put32(no_format, 12);
  put(no_format, "WAVE");
  put(no_format, "data");
  put32(no_format, 0);
  Bytes short_format = no_format;
  short_format.resize(12);
  put(short_format, "fmt ");
  put32(short_format, 14);
  short_format.insert(short_format.end(), 14, 1);
  Bytes no_data = wave_file(WaveForm{}, {});
  no_data.resize(no_data.size() - 8);
  Bytes riff_only = pcm_wave({1, 2});
  riff_only[8] = 'A';
  Bytes cut_format = pcm_wave({1});
  cut_format.resize(30);

  struct Case {
    const char* name;
    Bytes bytes;
    RecordingRefusal refusal;
  };
  const RecordingRefusal unsupported{RecordingRefusalKind::Unsupported, "Only 16-bit mono PCM recordings are compressed"};
  const Case cases[] = {
      {"stereo", wave_file(WaveForm{.channels = 2}, sound), unsupported},
      {"8-bit", wave_file(WaveForm{.bits = 8}, sound), unsupported},
      {"already compressed", wave_file(WaveForm{.tag = kWavImaAdpcm, .bits = 4}, sound), unsupported},
      {"floating point", wave_file(WaveForm{.tag = 3, .bits = 32}, sound), unsupported},
      {"empty", {}, {RecordingRefusalKind::Unreadable, "The file is not a WAV file"}},
      {"not RIFF", Bytes(64, 'x'), {RecordingRefusalKind::Unreadable, "The file is not a WAV file"}},
      {"not WAVE", riff_only, {RecordingRefusalKind::Unreadable, "The file is not a WAV file"}},
      {"format cut short", cut_format,
       {RecordingRefusalKind::Unreadable, "The WAV file's format chunk is too short"}},
      {"no format chunk", no_format, {RecordingRefusalKind::Unreadable, "The WAV file has no format chunk"}},
      {"short format chunk", short_format,
       {RecordingRefusalKind::Unreadable, "The WAV file's format chunk is too short"}},
      {"no data chunk", no_data, {RecordingRefusalKind::Unreadable, "The WAV file holds no sound"}},
  };
  for (const Case& c : cases) {
    auto compressed = compress_recording(c.bytes);
    ASSERT_FALSE(compressed) << c.name;
    EXPECT_EQ(compressed.error(), c.refusal) << c.name;
  }
}

TEST(RecordingCompression, ADurationPastThirtyTwoBitsIsRefused) {
  // At a rate of 0 (counted as 1) every sample is a second: 4,294,968 samples pass 2^32 milliseconds.
  auto compressed = compress_recording(wave_file(WaveForm{.rate = 0}, Bytes(2 * 4'294'968, 0)));
  ASSERT_FALSE(compressed);
  EXPECT_EQ(compressed.error().kind, RecordingRefusalKind::TooLong);
  auto shorter = compress_recording(wave_file(WaveForm{.rate = 0}, Bytes(2 * 4'294'967, 0)));
  ASSERT_TRUE(shorter) << shorter.error().text;
  EXPECT_EQ(shorter->duration_ms, 4'294'967'000u);
}

// --- Another program reads the file ---

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string_view rest(path);
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::filesystem::path candidate = std::filesystem::path(std::string(rest.substr(0, colon))) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return false;
}

// The program's exit status, its standard output written to `output`; -1 when it could not start.
int run(const std::vector<std::string>& argv, const std::filesystem::path& output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> copy = argv;
  std::vector<char*> args;
  for (std::string& arg : copy) args.push_back(arg.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  const int failed = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Bytes file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(RecordingCompression, SoxReadsTheFileAsWeDecodeIt) {
  if (!on_path("sox")) GTEST_SKIP() << "sox is not installed (scripts/install-deps installs it)";
  TempFolder folder;
  for (const Sound& sound : sounds()) {
    SCOPED_TRACE(sound.name);
    auto compressed = compress_recording(pcm_wave(sound.samples));
    ASSERT_TRUE(compressed) << compressed.error().text;
    const std::filesystem::path wav = folder / "sound.wav";
    const std::filesystem::path raw = folder / "sound.raw";
    const std::filesystem::path info = folder / "info.txt";
    {
      std::ofstream out(wav, std::ios::binary);
      out.write(reinterpret_cast<const char*>(compressed->bytes.data()),
                static_cast<std::streamsize>(compressed->bytes.size()));
    }
    ASSERT_EQ(run({"sox", "--i", "-e", wav.string()}, info), 0);
    const Bytes encoding = file_bytes(info);
    EXPECT_NE(std::string(encoding.begin(), encoding.end()).find("IMA ADPCM"), std::string::npos)
        << std::string(encoding.begin(), encoding.end());
    ASSERT_EQ(run({"sox", "-V1", wav.string(), "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", raw.string()},
                  folder / "stdout.txt"),
              0);
    const Bytes pcm = file_bytes(raw);
    auto ours = decode_ima_adpcm(parse_wav(compressed->bytes)->data, 512, 1017);
    ASSERT_TRUE(ours);
    ASSERT_GE(pcm.size() / 2, sound.samples.size());
    for (std::size_t i = 0; i < sound.samples.size(); ++i)
      ASSERT_EQ(static_cast<std::int16_t>(wav_u16(pcm, 2 * i)), ours->samples[i]) << "sample " << i;
  }
}

// --- A finished recording read back ---

void write_file(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(ReadRecording, AudioIsCompressedAndVideoAndOtherFormsPassThrough) {
  TempFolder folder;
  const Bytes mono = pcm_wave(noise(3000, 11), 16000);
  const Bytes stereo = wave_file(WaveForm{.channels = 2}, pcm_data(noise(400, 3)));
  const Bytes not_wave = {'R', 'I', 'F', 'F', 0, 0};
  struct Case {
    const char* name;
    Bytes bytes;
    bool video;
    bool compressed;
  };
  const Case cases[] = {
      {"16-bit mono audio", mono, false, true},
      {"the same bytes as video", mono, true, false},
      {"stereo audio", stereo, false, false},
      {"audio that is no WAV file", not_wave, false, false},
      {"an empty recording", {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = folder / "recording";
    write_file(path, c.bytes);
    for (const bool threaded : {false, true}) {
      SCOPED_TRACE(threaded ? "on its thread" : "here");
      RecordedFileResult read;
      if (threaded) {
        auto answer = start_read_recording(path, c.video).receive();
        ASSERT_TRUE(answer.has_value());
        read = std::move(*answer);
      } else {
        read = read_recording(path, c.video);
      }
      ASSERT_TRUE(read.has_value()) << read.error();
      if (!c.compressed) {
        EXPECT_EQ(read->bytes, c.bytes);
        EXPECT_EQ(read->duration_ms, std::nullopt);
        continue;
      }
      auto expected = compress_recording(c.bytes);
      ASSERT_TRUE(expected.has_value());
      EXPECT_EQ(read->bytes, expected->bytes);
      EXPECT_EQ(read->duration_ms, 187u);  // 3000 samples at 16 kHz
      auto wav = parse_wav(read->bytes);
      ASSERT_TRUE(wav.has_value());
      EXPECT_EQ(wav->format_tag, kWavImaAdpcm);
    }
  }
}

TEST(ReadRecording, WhatCannotBeReadAnswersWhyAndAFifoDoesNotBlock) {
  TempFolder folder;
  const std::filesystem::path missing = folder / "missing.wav";
  EXPECT_EQ(read_recording(missing, false).error(), "Couldn't read " + missing.string() + ": No such file or directory");
  const std::filesystem::path fifo = folder / "pipe.wav";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(read_recording(fifo, false).error(), "Couldn't read " + fifo.string() + ": Not a regular file");
  EXPECT_EQ(read_recording(folder.path(), true).error(), "Couldn't read " + folder.path().string() + ": Not a regular file");
}

}  // namespace recording_compression_test
}  // namespace quillmere
