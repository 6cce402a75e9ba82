// Audio recordings made smaller before they go into a page: 16-bit mono PCM becomes IMA ADPCM, four
// bits a sample, in a WAV file of its own; and for playback, which is given PCM only, such a file expanded
// back to 16-bit PCM.
//
// The compressed file, all numbers little-endian:
//   0   "RIFF", u32 the file's length minus 8, "WAVE"
//   12  "fmt ", u32 20: format tag 0x0011, channels 1, the sample rate, average bytes per second (the rate
//       × 512 / 1017, rounded down), block alignment 512, bits per sample 4, 2 extra bytes holding the
//       samples per block, 1017
//   40  "fact", u32 4: the number of samples of the recording
//   52  "data", u32 the blocks' length, then the blocks
// Each block is 512 bytes and carries 1017 samples: a 4-byte header (the block's first sample as i16, the
// step index as one byte, a zero byte), then 1016 samples as 4-bit codes, two to a byte, the earlier
// sample in the low four bits. A last block with fewer samples is filled with copies of its last sample;
// the "fact" count says where the recording ends. The predictor starts afresh in each block from its
// first sample; the step index runs on from block to block, starting at 0.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillmere {

inline constexpr std::size_t kAdpcmBlockSamples = 1017;
inline constexpr std::size_t kAdpcmBlockBytes = 512;
inline constexpr std::size_t kAdpcmHeaderBytes = 60;

// The IMA ADPCM step sizes, and how a code without its sign bit moves the step index.
inline constexpr std::array<std::int16_t, 89> kImaStepTable = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
inline constexpr std::array<std::int8_t, 8> kImaIndexTable = {-1, -1, -1, -1, 2, 4, 6, 8};

// One 4-bit code decoded (the published IMA ADPCM decoder): the predictor and the step index move on;
// the step the code was scaled by.
inline int decode_ima_code(int code, int& predictor, int& index) {
  const int step = kImaStepTable[static_cast<std::size_t>(index)];
  int change = step >> 3;
  if (code & 4) change += step;
  if (code & 2) change += step >> 1;
  if (code & 1) change += step >> 2;
  predictor = std::clamp(code & 8 ? predictor - change : predictor + change, -32768, 32767);
  index = std::clamp(index + kImaIndexTable[static_cast<std::size_t>(code & 7)], 0, 88);
  return step;
}

enum class RecordingRefusalKind {
  Unreadable,   // not a WAV file that can be read (the WAV reader's text)
  Unsupported,  // a WAV file, but not 16-bit mono PCM
  TooLong,      // the sample count, the file's length or the duration leaves 32 bits
};

// Why a recording stays as it was recorded; the caller keeps the original bytes.
struct RecordingRefusal {
  RecordingRefusalKind kind;
  std::string text;
  friend bool operator==(const RecordingRefusal&, const RecordingRefusal&) = default;
};

struct CompressedRecording {
  std::vector<std::uint8_t> bytes;  // the IMA ADPCM WAV file
  std::uint32_t duration_ms = 0;    // samples × 1000 / rate, rounded down (a rate of 0 counts as 1)
};

// The recording as IMA ADPCM, or why not. Only a 16-bit mono PCM file is compressed; its data is taken
// as little-endian samples, a trailing odd byte ignored.
[[nodiscard]] std::expected<CompressedRecording, RecordingRefusal> compress_recording(
    std::span<const std::uint8_t> wav);

// A mono IMA ADPCM WAV file as 16-bit mono PCM at its rate: blocks of the format's block alignment (at
// least 4), the last one as long as what is left, a block of fewer than 4 bytes ending the sound; a step
// index past 88 counts as 88. The decoded samples are cut to the "fact" count when there are more (the
// last block's filling). None for any other file, which plays as it is.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> ima_adpcm_to_pcm_wav(std::span<const std::uint8_t> wav);

// A 16-bit mono PCM WAV file of the samples: the 44-byte header, then the samples.
[[nodiscard]] std::vector<std::uint8_t> write_pcm_wav(std::uint32_t sample_rate, std::span<const std::int16_t> samples);

// Silence of that length at 8,000 Hz, for a video without sound, so that its playback clock runs.
[[nodiscard]] std::vector<std::uint8_t> silent_wav(std::uint32_t ms);

}  // namespace quillmere
