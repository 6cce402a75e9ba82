// The structure of a video recording's AVI file, read so that the window can show the frame of the
// playback position and the sound can be played as a WAV file of its own. Nothing is copied: the result
// holds byte ranges into the caller's file, each inside the file and inside its parent chunk.
//
// RIFF, all numbers little-endian: a chunk is a four-character id, a u32 data size and the data, then one
// pad byte when the size is odd. A "LIST" chunk's data is a four-character list type and then chunks.
// The file is a "RIFF" chunk of form "AVI ", optionally followed by further "RIFF" chunks of form "AVIX"
// (extension segments, which go on with the same streams). A declared size past its parent's end is cut
// to it.
//
// What is read:
//   "strh"  a stream header: the stream type at data offset 0 ("vids", "auds", ...); for "vids" the frame
//           duration is dwScale (u32 at 20) × 1,000,000 / dwRate (u32 at 24, 0 counted as 1) microseconds.
//           Stream numbers follow the order of the "strh" chunks.
//   "strf"  the format of the stream of the last "strh": for audio a WAVEFORMATEX, kept as a range (audio
//           chunks seen before it are dropped); for video a BITMAPINFOHEADER whose compression (data
//           offset 16) must be "MJPG".
//   "NNdb", "NNdc"  a frame of video stream NN (two decimal digits); "NNwb" a piece of audio stream NN.
// Every other chunk is skipped. A file is refused when a stream header or format is cut short, the video
// is not MJPEG, a frame lasts 2^32 microseconds or more, LISTs nest deeper than 32, 8 to 11 stray bytes
// follow the last segment, or no video stream header gives a frame duration. Whatever follows the last
// segment that is not a further segment (12 bytes or more) is left unread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillmere {

struct ByteRange {
  std::size_t start = 0;
  std::size_t end = 0;
  [[nodiscard]] std::size_t size() const { return end - start; }
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

struct AviInfo {
  std::vector<ByteRange> video_chunks;  // each frame's data, in file order
  ByteRange audio_format;               // the audio stream's WAVEFORMATEX
  // Each piece of the audio stream, in file order; none when no audio format was seen.
  std::optional<std::vector<ByteRange>> audio_chunks;
  std::uint32_t frame_us = 0;
  friend bool operator==(const AviInfo&, const AviInfo&) = default;
};

enum class AviErrorKind {
  NotAvi,        // no RIFF header of the form "AVI "
  Damaged,       // a stream header or format cut short, or stray bytes after the last segment
  NotMjpeg,      // a video stream in another compression
  FrameTooLong,  // a frame duration past 32 bits of microseconds
  TooDeep,       // LISTs nested past the limit
  NoVideo,       // no video stream header with a frame duration
};

struct AviError {
  AviErrorKind kind;
  std::string text;
  friend bool operator==(const AviError&, const AviError&) = default;
};

inline constexpr std::size_t kAviListDepth = 32;

[[nodiscard]] std::expected<AviInfo, AviError> read_avi_info(std::span<const std::uint8_t> file);

// The video's length: frames × frame duration, in milliseconds rounded up, at most 2^32 − 1.
[[nodiscard]] std::uint32_t avi_duration_ms(const AviInfo& info);

// The audio stream as a WAV file: its format chunk (a pad byte after an odd one) and one data chunk of
// every piece in order; none without an audio stream format.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> extract_avi_audio(const AviInfo& info,
                                                                         std::span<const std::uint8_t> file);

}  // namespace quillmere
