// The AVI reader on files made by hand: what a recording's file gives, and hostile files (nested lists,
// huge sizes, cut-off files, other video forms) refused or cut to the file, never read past it.
#include "quillmere/library/avi.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "quillmere/library/recording_compression.hpp"
#include "quillmere/library/wav.hpp"

namespace quillmere {
namespace avi_test {

using Bytes = std::vector<std::uint8_t>;

void put(Bytes& b, std::string_view text) { b.insert(b.end(), text.begin(), text.end()); }
void put32(Bytes& b, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A chunk with its declared size (the data's own unless given) and the pad byte of an odd size.
Bytes chunk(std::string_view id, const Bytes& data, std::optional<std::uint32_t> declared = std::nullopt) {
  Bytes b;
  put(b, id);
  put32(b, declared.value_or(static_cast<std::uint32_t>(data.size())));
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() & 1) b.push_back(0);
  return b;
}
Bytes list(std::string_view type, const std::vector<Bytes>& children) {
  Bytes data;
  put(data, type);
  for (const Bytes& c : children) data.insert(data.end(), c.begin(), c.end());
  return chunk("LIST", data);
}
Bytes riff(std::string_view form, const std::vector<Bytes>& children) {
  Bytes data;
  put(data, form);
  for (const Bytes& c : children) data.insert(data.end(), c.begin(), c.end());
  return chunk("RIFF", data);
}
Bytes stream_header(std::string_view type, std::uint32_t scale = 1, std::uint32_t rate = 15) {
  Bytes data;
  put(data, type);
  data.resize(20, 0);
  put32(data, scale);
  put32(data, rate);
  data.resize(56, 0);
  return chunk("strh", data);
}
Bytes video_format(std::string_view compression = "MJPG") {
  Bytes data(16, 0);
  put(data, compression);
  data.resize(40, 0);
  return chunk("strf", data);
}
Bytes audio_format(std::size_t length = 16) {
  Bytes data{1, 0, 1, 0};  // PCM, mono
  put32(data, 16000);
  put32(data, 32000);
  data.push_back(2);
  data.push_back(0);
  data.push_back(16);
  data.push_back(0);
  data.resize(length, 0);
  return chunk("strf", data);
}
Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A recording as the recorder lays it out: a video and an audio stream, two frames, two sound pieces.
std::vector<Bytes> headers(std::size_t audio_format_length = 16) {
  return {list("hdrl", {chunk("avih", Bytes(56, 0)), list("strl", {stream_header("vids"), video_format()}),
                        list("strl", {stream_header("auds"), audio_format(audio_format_length)})})};
}
Bytes movi() {
  return list("movi", {chunk("00dc", bytes_of("frame one")), chunk("01wb", bytes_of("ab")),
                       chunk("00dc", bytes_of("frame two!")), chunk("01wb", bytes_of("cd"))});
}
Bytes recording() {
  std::vector<Bytes> parts = headers();
  parts.push_back(movi());
  return riff("AVI ", parts);
}

std::string text_at(const Bytes& file, ByteRange range) {
  return std::string(file.begin() + static_cast<std::ptrdiff_t>(range.start),
                     file.begin() + static_cast<std::ptrdiff_t>(range.end));
}

TEST(AviInfo, ARecordingGivesItsFramesSoundAndFrameLength) {
  const Bytes file = recording();
  auto info = read_avi_info(file);
  ASSERT_TRUE(info) << info.error().text;
  EXPECT_EQ(info->frame_us, 66'666u);
  ASSERT_EQ(info->video_chunks.size(), 2u);
  EXPECT_EQ(text_at(file, info->video_chunks[0]), "frame one");
  EXPECT_EQ(text_at(file, info->video_chunks[1]), "frame two!");
  ASSERT_TRUE(info->audio_chunks);
  ASSERT_EQ(info->audio_chunks->size(), 2u);
  EXPECT_EQ(avi_duration_ms(*info), 134u);  // 133.332 ms, rounded up

  auto sound = extract_avi_audio(*info, file);
  ASSERT_TRUE(sound);
  auto wav = parse_wav(*sound);
  ASSERT_TRUE(wav) << wav.error().text;
  EXPECT_EQ(wav->sample_rate, 16000u);
  EXPECT_EQ(std::string(wav->data.begin(), wav->data.end()), "abcd");
  EXPECT_EQ(wav_u32(*sound, 4), sound->size() - 8);
}

TEST(AviInfo, AnOddFormatChunkIsPaddedInTheExtractedSound) {
  std::vector<Bytes> parts = headers(17);
  parts.push_back(movi());
  const Bytes file = riff("AVI ", parts);
  auto info = read_avi_info(file);
  ASSERT_TRUE(info) << info.error().text;
  auto sound = extract_avi_audio(*info, file);
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->size(), 12 + 8 + 17 + 1 + 8 + 4u);
  EXPECT_EQ(wav_u32(*sound, 4), 4 + 8 + 17 + 1 + 8 + 4u);
  EXPECT_EQ(std::string(sound->begin() + 38, sound->begin() + 42), "data");
}

TEST(AviInfo, ExtensionSegmentsGoOnWithTheSameStreams) {
  Bytes file = recording();
  const Bytes more = riff("AVIX", {list("movi", {chunk("00db", bytes_of("frame three")), chunk("01wb", bytes_of("ef"))})});
  file.insert(file.end(), more.begin(), more.end());
  auto info = read_avi_info(file);
  ASSERT_TRUE(info) << info.error().text;
  ASSERT_EQ(info->video_chunks.size(), 3u);
  EXPECT_EQ(text_at(file, info->video_chunks[2]), "frame three");
  EXPECT_EQ(info->audio_chunks->size(), 3u);
}

TEST(AviInfo, PiecesBeforeTheirStreamIsKnownAreLeftOut) {
  // Sound before the audio format and a chunk of stream 07, never declared.
  const Bytes file = riff("AVI ", {list("strl", {stream_header("vids"), video_format()}),
                                   chunk("00dc", bytes_of("f")), list("strl", {stream_header("auds")}),
                                   chunk("01wb", bytes_of("early")), audio_format(), chunk("01wb", bytes_of("late")),
                                   chunk("07dc", bytes_of("nobody"))});
  auto info = read_avi_info(file);
  ASSERT_TRUE(info) << info.error().text;
  ASSERT_EQ(info->audio_chunks->size(), 1u);
  EXPECT_EQ(text_at(file, info->audio_chunks->front()), "late");
  EXPECT_EQ(info->video_chunks.size(), 1u);
}

TEST(AviInfo, AVideoWithoutSoundHasNoAudioToExtract) {
  const Bytes file = riff("AVI ", {list("strl", {stream_header("vids"), video_format()}), chunk("00dc", bytes_of("f"))});
  auto info = read_avi_info(file);
  ASSERT_TRUE(info) << info.error().text;
  EXPECT_FALSE(info->audio_chunks);
  EXPECT_FALSE(extract_avi_audio(*info, file));
}

// A frame inside `depth` nested lists, written head to tail so that a deep file costs its own length only.
Bytes nested(std::size_t depth) {
  const Bytes frame = chunk("00dc", bytes_of("deep"));
  Bytes inner;
  for (std::size_t i = 0; i < depth; ++i) {
    put(inner, "LIST");
    put32(inner, static_cast<std::uint32_t>((depth - i) * 12 - 8 + frame.size()));
    put(inner, "rec ");
  }
  inner.insert(inner.end(), frame.begin(), frame.end());
  return riff("AVI ", {list("strl", {stream_header("vids"), video_format()}), inner});
}

TEST(AviInfo, HostileFilesAreRefusedOrReadWithinTheFile) {
  const Bytes huge_movi = chunk("LIST", [] {
    Bytes d = bytes_of("movi");
    const Bytes frame = chunk("00dc", bytes_of("frame"), 0xFFFFFFF0u);
    d.insert(d.end(), frame.begin(), frame.end());
    return d;
  }(), 0xFFFFFFFFu);
  const Bytes huge_list = riff("AVI ", {list("strl", {stream_header("vids"), video_format()}), huge_movi});
  Bytes huge_riff = recording();
  huge_riff[4] = huge_riff[5] = huge_riff[6] = huge_riff[7] = 0xFF;
  Bytes cut_header = riff("AVI ", {list("strl", {stream_header("vids")})});
  cut_header.resize(12 + 8 + 4 + 8 + 20);  // into the stream header's rate
  Bytes stray = recording();
  stray.insert(stray.end(), {'R', 'I', 'F', 'F', 1, 0, 0, 0, 'A', 'V'});
  Bytes junk_after = recording();
  put(junk_after, "junk, junk, junk");
  Bytes cut_frame = recording();
  cut_frame.resize(cut_frame.size() - 12);

  struct Case {
    const char* name;
    Bytes file;
    std::optional<AviErrorKind> refused;
    std::size_t frames = 0;
  };
  const Case cases[] = {
      {"32 nested lists", nested(kAviListDepth), std::nullopt, 1},
      {"33 nested lists", nested(kAviListDepth + 1), AviErrorKind::TooDeep},
      {"100000 nested lists", nested(100'000), AviErrorKind::TooDeep},
      {"huge list and frame sizes", huge_list, std::nullopt, 1},
      {"huge RIFF size", huge_riff, std::nullopt, 2},
      {"cut in a stream header", cut_header, AviErrorKind::Damaged},
      {"cut in the last frame", cut_frame, std::nullopt, 2},
      {"10 stray bytes after the file", stray, AviErrorKind::Damaged},
      {"16 bytes of junk after the file", junk_after, std::nullopt, 2},
      {"H264 video", riff("AVI ", {list("strl", {stream_header("vids"), video_format("H264")})}), AviErrorKind::NotMjpeg},
      {"a frame of 5000 s", riff("AVI ", {stream_header("vids", 5000, 1), video_format()}), AviErrorKind::FrameTooLong},
      {"rate 0 as 1", riff("AVI ", {stream_header("vids", 4000, 0), video_format()}), std::nullopt, 0},
      {"sound only", riff("AVI ", {stream_header("auds"), audio_format()}), AviErrorKind::NoVideo},
      {"a WAVE file", riff("WAVE", {}), AviErrorKind::NotAvi},
      {"empty", {}, AviErrorKind::NotAvi},
      {"11 bytes", bytes_of("RIFF\4\0\0\0AVI"), AviErrorKind::NotAvi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto info = read_avi_info(c.file);
    if (c.refused) {
      ASSERT_FALSE(info);
      EXPECT_EQ(info.error().kind, *c.refused);
      EXPECT_FALSE(info.error().text.empty());
      continue;
    }
    ASSERT_TRUE(info) << info.error().text;
    EXPECT_EQ(info->video_chunks.size(), c.frames);
    for (const ByteRange& frame : info->video_chunks) {
      EXPECT_LE(frame.start, frame.end);
      EXPECT_LE(frame.end, c.file.size());
    }
  }
}

TEST(AviInfo, AFrameLengthOfRateZeroCountsTheRateAsOne) {
  auto info = read_avi_info(riff("AVI ", {stream_header("vids", 4000, 0), video_format()}));
  ASSERT_TRUE(info) << info.error().text;
  EXPECT_EQ(info->frame_us, 4'000'000'000u);
}

// --- The sound decoded for playback ---

Bytes adpcm_wave(const std::vector<std::int16_t>& samples) {
  auto compressed = compress_recording(write_pcm_wav(16000, samples));
  EXPECT_TRUE(compressed);
  return compressed ? compressed->bytes : Bytes{};
}

TEST(PlaybackSound, ImaAdpcmIsExpandedToPcmCutToTheFactCount) {
  std::vector<std::int16_t> ramp(1018);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int16_t>(i * 20);
  Bytes file = adpcm_wave(ramp);
  struct Case {
    const char* name;
    std::optional<std::uint32_t> fact;  // written over the file's own
    std::size_t samples;
  };
  const Case cases[] = {{"its own count", std::nullopt, 1018}, {"fewer", 1000, 1000}, {"more than decoded", 5000, 2034}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes f = file;
    if (c.fact) for (int k = 0; k < 4; ++k) f[48 + k] = static_cast<std::uint8_t>(*c.fact >> (8 * k));
    auto pcm = ima_adpcm_to_pcm_wav(f);
    ASSERT_TRUE(pcm);
    auto wav = parse_wav(*pcm);
    ASSERT_TRUE(wav) << wav.error().text;
    EXPECT_EQ(wav->format_tag, kWavPcm);
    EXPECT_EQ(wav->sample_rate, 16000u);
    EXPECT_EQ(wav->data.size(), 2 * c.samples);
    // The decoder follows the ramp within the codec's error.
    for (std::size_t i = 0; i < std::min<std::size_t>(c.samples, 1000); i += 97)
      EXPECT_NEAR(static_cast<std::int16_t>(wav_u16(wav->data, 2 * i)), ramp[i], 64) << i;
  }
}

TEST(PlaybackSound, OnlyMonoImaAdpcmIsConverted) {
  Bytes stereo = adpcm_wave({1, 2, 3});
  stereo[22] = 2;
  Bytes short_tail = adpcm_wave({1, 2, 3});
  // A data chunk of one block and 3 more bytes: the 3 bytes are no block.
  short_tail.insert(short_tail.end(), {9, 9, 9});
  short_tail[56] = static_cast<std::uint8_t>(512 + 3);
  short_tail[57] = static_cast<std::uint8_t>((512 + 3) >> 8);
  short_tail[48] = 0xFF;  // no cut by the count
  short_tail[49] = 0xFF;
  EXPECT_FALSE(ima_adpcm_to_pcm_wav(stereo));
  EXPECT_FALSE(ima_adpcm_to_pcm_wav(write_pcm_wav(8000, std::vector<std::int16_t>{1, 2})));
  EXPECT_FALSE(ima_adpcm_to_pcm_wav(bytes_of("not a sound at all")));
  auto tail = ima_adpcm_to_pcm_wav(short_tail);
  ASSERT_TRUE(tail);
  EXPECT_EQ(parse_wav(*tail)->data.size(), 2 * 1017u);
}

TEST(PlaybackSound, SilenceIsEightSamplesAMillisecond) {
  EXPECT_EQ(silent_wav(0).size(), 44u);
  const Bytes second = silent_wav(1000);
  auto wav = parse_wav(second);
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->sample_rate, 8000u);
  EXPECT_EQ(wav->byte_rate, 16000u);
  EXPECT_EQ(wav->data.size(), 16000u);
}

}  // namespace avi_test
}  // namespace quillmere
