// Recording and playing through the system's GStreamer, opened at run time: without the library every
// operation says what to install; with it, a second of GStreamer's test sources is recorded into WAV and
// AVI, read back by our own readers, compressed, and played with its clock moving to the end. The tests
// keep GStreamer's plug-in registry in a folder of their own.
#include "quillmere/desktop/media.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "quillmere/library/avi.hpp"
#include "quillmere/library/recording_compression.hpp"
#include "quillmere/library/tests/library_fixture.hpp"
#include "quillmere/library/wav.hpp"

// GStreamer keeps its plug-in registry and type tables for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libgstreamer-1.0.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:/gstreamer-1.0/\n";
}

namespace quillmere {
namespace media_test {

using library_testing::TempFolder;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// The library with its registry in a folder of this process, or none where it is not installed.
const GstApi* gstreamer() {
  static TempFolder* registry = new TempFolder;  // kept: GStreamer writes it when it first loads
  static const GstApi* api = [] {
    ::setenv("GST_REGISTRY", (*registry / "registry.bin").c_str(), 1);
    return media_library();
  }();
  return api;
}

Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

const MediaSources kTestSources{"audiotestsrc is-live=true freq=440", "videotestsrc is-live=true"};

TEST(Media, WithoutTheLibraryEveryOperationSaysWhatIsMissing) {
  const GstApi* missing = load_media_library("libgstreamer-none-such.so.0");
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(start_audio_recording(missing, "/tmp/a.wav", 16000).error(),
            "Install GStreamer with its Base and Good plug-ins to record audio.");
  EXPECT_EQ(start_video_recording(missing, "/tmp/a.avi").error(),
            "Install GStreamer with its Base and Good plug-ins to record video.");
  EXPECT_FALSE(open_playback(missing, "/tmp/a.wav", false));
  EXPECT_FALSE(launch_pipeline(missing, "fakesrc ! fakesink"));
}

TEST(Media, DescriptionsNameTheFileQuotedAndTheRecordingForm) {
  EXPECT_EQ(audio_recording_description("/r/1.wav", 16000, {}),
            "autoaudiosrc ! audioconvert ! audioresample ! audio/x-raw,format=S16LE,rate=16000,channels=1 ! wavenc ! "
            "filesink location=\"/r/1.wav\"");
  EXPECT_EQ(video_recording_description("/r/1.avi", {}),
            "avimux name=mux ! filesink location=\"/r/1.avi\" autovideosrc ! videoconvert ! videorate ! videoscale "
            "add-borders=true ! video/x-raw,width=320,height=240,pixel-aspect-ratio=1/1,framerate=15/1 ! jpegenc "
            "quality=70 ! queue ! mux. autoaudiosrc ! audioconvert ! audioresample ! "
            "audio/x-raw,format=S16LE,rate=16000,channels=1 ! queue ! mux.");
  EXPECT_EQ(playback_description("/a b/\u00e9.wav", true), "playbin uri=\"file:///a%20b/%C3%A9.wav\" video-sink=fakesink");
  EXPECT_EQ(playback_description("/x.wav", false),
            "playbin uri=\"file:///x.wav\" video-sink=fakesink audio-sink=\"fakesink sync=true\"");
}

TEST(Media, PathsThatTheDescriptionCannotHoldAreRefusedFirst) {
  const GstApi* api = gstreamer();
  if (!api) GTEST_SKIP() << "GStreamer is not installed";
  for (const char* path : {"/tmp/a\"b.wav", "/tmp/a\\b.wav", "/tmp/\xff.wav"}) {
    auto audio = start_audio_recording(api, path, 16000, kTestSources);
    ASSERT_FALSE(audio) << path;
    EXPECT_EQ(audio.error(), "Try recording again.") << path;
    auto video = start_video_recording(api, path, kTestSources);
    ASSERT_FALSE(video) << path;
    EXPECT_EQ(video.error(), "Try recording again.") << path;
  }
  auto unknown = start_pipeline(api, "audiotestsrc ! no-such-element ! fakesink");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "Try recording again.");
  EXPECT_FALSE(launch_pipeline(api, std::string("fakesrc\0 ! fakesink", 19)));
}

// A second of the test source, paused for a moment on the way: the pause does not keep the file open.
std::filesystem::path record_second(const GstApi* api, const TempFolder& folder, bool video) {
  const std::filesystem::path path = folder / (video ? "r.avi" : "r.wav");
  auto pipeline = video ? start_video_recording(api, path.string(), kTestSources)
                        : start_audio_recording(api, path.string(), 16000, kTestSources);
  EXPECT_TRUE(pipeline) << pipeline.error();
  if (!pipeline) return path;
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(pipeline->set_state(PipelineState::Paused));
  auto stopped = stop_pipeline(std::move(*pipeline));
  EXPECT_TRUE(stopped) << stopped.error();
  return path;
}

TEST(Media, ASecondOfSoundIsRecordedAsPcmWavCompressedAndPlayedToItsEnd) {
  const GstApi* api = gstreamer();
  if (!api) GTEST_SKIP() << "GStreamer is not installed";
  TempFolder folder;
  const Bytes recorded = read_file(record_second(api, folder, false));
  auto wav = parse_wav(recorded);
  ASSERT_TRUE(wav) << wav.error().text;
  EXPECT_EQ(wav->format_tag, kWavPcm);
  EXPECT_EQ(wav->channels, 1);
  EXPECT_EQ(wav->sample_rate, 16000u);
  EXPECT_EQ(wav->bits_per_sample, 16);
  EXPECT_GE(wav->data.size(), 2 * 16000 * 8 / 10);
  EXPECT_LE(wav->data.size(), 2 * 16000 * 2);

  auto compressed = compress_recording(recorded);
  ASSERT_TRUE(compressed) << compressed.error().text;
  auto expanded = ima_adpcm_to_pcm_wav(compressed->bytes);
  ASSERT_TRUE(expanded);
  const std::filesystem::path played = folder / "played.wav";
  std::ofstream(played, std::ios::binary).write(reinterpret_cast<const char*>(expanded->data()),
                                                static_cast<std::streamsize>(expanded->size()));

  std::optional<MediaPlayer> player = open_playback(api, played.string(), false);
  ASSERT_TRUE(player);
  EXPECT_FALSE(is_playing(*player));  // prerolled, paused: the bus is not asked
  ASSERT_TRUE(player->pipeline.seek_ms(200));
  player->playing = player->pipeline.set_state(PipelineState::Playing);
  ASSERT_TRUE(player->playing);
  std::vector<std::uint32_t> positions;
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (is_playing(*player) && std::chrono::steady_clock::now() < until) {
    positions.push_back(playback_position_ms(*player));
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(player->ended);
  ASSERT_GE(positions.size(), 3u);
  // The clock moves on from the seek (the first reading may come before the seek has settled).
  EXPECT_GE(positions.back(), 200u);
  EXPECT_GT(positions.back(), positions.front());
  EXPECT_TRUE(std::is_sorted(positions.begin() + 1, positions.end()));
  // At the end the clock reads the duration.
  EXPECT_NEAR(playback_position_ms(*player), compressed->duration_ms, 100);
}

TEST(Media, ASecondOfVideoIsRecordedAsMjpegAviWithItsSound) {
  const GstApi* api = gstreamer();
  if (!api) GTEST_SKIP() << "GStreamer is not installed";
  TempFolder folder;
  const Bytes recorded = read_file(record_second(api, folder, true));
  auto info = read_avi_info(recorded);
  ASSERT_TRUE(info) << info.error().text;
  EXPECT_EQ(info->frame_us, 66'666u);
  EXPECT_GE(info->video_chunks.size(), 10u);
  EXPECT_LE(info->video_chunks.size(), 30u);
  // Each frame is a JPEG picture.
  for (const ByteRange& frame : info->video_chunks) {
    ASSERT_GE(frame.size(), 2u);
    EXPECT_EQ(recorded[frame.start], 0xFF);
    EXPECT_EQ(recorded[frame.start + 1], 0xD8);
  }
  auto sound = extract_avi_audio(*info, recorded);
  ASSERT_TRUE(sound);
  auto wav = parse_wav(*sound);
  ASSERT_TRUE(wav) << wav.error().text;
  EXPECT_EQ(wav->sample_rate, 16000u);
  EXPECT_EQ(wav->channels, 1);
  EXPECT_GE(wav->data.size(), 2 * 16000 * 8 / 10);
}

TEST(Media, AFileThatCannotPrerollGivesNoPlayer) {
  const GstApi* api = gstreamer();
  if (!api) GTEST_SKIP() << "GStreamer is not installed";
  TempFolder folder;
  const std::filesystem::path path = folder / "noise.wav";
  std::ofstream(path) << "RIFF this is no sound at all";
  EXPECT_FALSE(open_playback(api, path.string(), false));
  EXPECT_FALSE(open_playback(api, (folder / "missing.wav").string(), false));
}

}  // namespace media_test
}  // namespace quillmere
