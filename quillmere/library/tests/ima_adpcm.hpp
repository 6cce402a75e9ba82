// An IMA ADPCM decoder for the tests of recording compression: it reads what a WAV player reads (the
// block header, then two codes a byte, the low four bits first) and says for every sample the step the
// code was scaled by, so a test can hold each decoded sample to the codec's error bound.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "quillmere/library/recording_compression.hpp"
#include "quillmere/library/wav.hpp"

namespace quillmere::library_testing {

struct DecodedSound {
  std::vector<std::int16_t> samples;  // every sample of every block, held copies included
  std::vector<int> steps;             // the step each sample was coded with; 0 for a block's first
  std::vector<std::uint8_t> block_indexes;  // the step index each block header carries
  std::vector<int> end_indexes;             // the step index each block's codes end on
};

inline std::optional<DecodedSound> decode_ima_adpcm(std::span<const std::uint8_t> data, std::size_t block_bytes,
                                                    std::size_t block_samples) {
  if (block_bytes < 4 || data.size() % block_bytes != 0 || (block_bytes - 4) * 2 + 1 != block_samples)
    return std::nullopt;
  DecodedSound sound;
  for (std::size_t at = 0; at < data.size(); at += block_bytes) {
    int predictor = static_cast<std::int16_t>(wav_u16(data, at));
    int index = data[at + 2];
    if (index > 88 || data[at + 3] != 0) return std::nullopt;
    sound.block_indexes.push_back(data[at + 2]);
    sound.samples.push_back(static_cast<std::int16_t>(predictor));
    sound.steps.push_back(0);
    for (std::size_t k = at + 4; k < at + block_bytes; ++k) {
      for (const int code : {data[k] & 0x0F, data[k] >> 4}) {
        const int step = decode_ima_code(code, predictor, index);
        sound.samples.push_back(static_cast<std::int16_t>(predictor));
        sound.steps.push_back(step);
      }
    }
    sound.end_indexes.push_back(index);
  }
  return sound;
}

}  // namespace quillmere::library_testing
