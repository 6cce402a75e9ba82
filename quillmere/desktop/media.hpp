// Recordings made and played through the system's GStreamer, opened with dlopen on first use so that
// the program builds and runs without it. Only the entry points below are resolved, by name, into one
// process-wide table; the library is never closed. Every pipeline is a GStreamer description text built by
// the library's own parser; no main loop runs and no bus callback is installed: what a pipeline did is
// learnt by popping its bus, without waiting (each frame while playing) or for at most 5 seconds
// (prerolling a playback, finishing a recording).
//
// Recordings: audio is 16-bit little-endian mono PCM WAV; video is AVI with one MJPEG stream of 320 × 240
// at 15 frames a second (letter-boxed) and the same audio beside it. Playback never shows video: the
// window draws frames itself from the AVI file (avi.hpp); the pipeline gives the clock and the sound.
//
// All pipeline calls are made on the UI thread; loading the table is guarded so that first users on any
// thread wait for one another.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

struct GstApi;

// The loaded library, or none when it or one of its entry points is missing (the same answer for the
// rest of the process).
[[nodiscard]] const GstApi* media_library();
// A table of the library under another name, for the tests of a missing library; loaded anew each call
// and never released.
[[nodiscard]] const GstApi* load_media_library(const char* soname);

// GStreamer's states and its message kinds, as the library publishes them.
enum class PipelineState : int { Null = 1, Paused = 3, Playing = 4 };

// Where recordings take their sound and picture from: the desktop's devices, or another source
// description (the tests record GStreamer's test sources).
struct MediaSources {
  std::string audio = "autoaudiosrc";
  std::string video = "autovideosrc";
};

// An owned pipeline: dropping it sets it to NULL and releases it (a recording dropped so is unfinished).
class MediaPipeline {
 public:
  MediaPipeline() = default;
  MediaPipeline(const GstApi* api, void* element) : api_(api), element_(element) {}
  MediaPipeline(MediaPipeline&& other) noexcept;
  MediaPipeline& operator=(MediaPipeline&& other) noexcept;
  MediaPipeline(const MediaPipeline&) = delete;
  MediaPipeline& operator=(const MediaPipeline&) = delete;
  ~MediaPipeline();

  [[nodiscard]] explicit operator bool() const { return element_ != nullptr; }
  // False when the state change failed.
  bool set_state(PipelineState state) const;
  // Waits up to `timeout_ns` for a state change under way to finish; false when it failed or is still
  // under way.
  bool settle(std::uint64_t timeout_ns) const;
  // Moves to the position (flushing, accurate); false when refused.
  bool seek_ms(std::uint64_t ms) const;
  [[nodiscard]] std::optional<std::uint64_t> position_ms() const;
  [[nodiscard]] std::optional<std::uint64_t> duration_ms() const;
  // Pops one message of the kinds in `mask` within `timeout_ns`; its kind, or none when nothing came.
  [[nodiscard]] std::optional<std::uint32_t> pop_message(std::uint64_t timeout_ns, std::uint32_t mask) const;
  bool send_end_of_stream() const;
  void release();

 private:
  const GstApi* api_ = nullptr;
  void* element_ = nullptr;
};

inline constexpr std::uint32_t kMessageEos = 1;
inline constexpr std::uint32_t kMessageError = 2;
inline constexpr std::uint32_t kMessageAsyncDone = 0x200000;
inline constexpr std::uint64_t kMediaWaitNs = 5'000'000'000;

// The pipeline of the description, brought to PAUSED; none without the library, for a text holding a
// zero byte, one the parser refuses or a pipeline that cannot pause.
[[nodiscard]] std::optional<MediaPipeline> launch_pipeline(const GstApi* api, std::string_view description);

// One playback: a prerolled pipeline, its end seen on the bus, and whether it was last set to play.
struct MediaPlayer {
  MediaPipeline pipeline;
  bool ended = false;
  bool playing = false;
};

// The local file prerolled for playback (video to a fake sink; the sound too when not audible, at real
// time); none without the library or when it cannot preroll within 5 seconds.
[[nodiscard]] std::optional<MediaPlayer> open_playback(const GstApi* api, std::string_view path, bool audible);
// The position, or the duration once the end was seen; 0 when the pipeline cannot tell.
[[nodiscard]] std::uint32_t playback_position_ms(const MediaPlayer& player);
// Playing and not at its end; notices the end on the bus while it plays.
[[nodiscard]] bool is_playing(MediaPlayer& player);

// A recording into the file at `path`, running from now on, or the text to tell the user.
[[nodiscard]] std::expected<MediaPipeline, std::string> start_audio_recording(const GstApi* api, std::string_view path,
                                                                             std::uint32_t sample_rate,
                                                                             const MediaSources& sources = {});
[[nodiscard]] std::expected<MediaPipeline, std::string> start_video_recording(const GstApi* api, std::string_view path,
                                                                             const MediaSources& sources = {});
// The description built and set playing.
[[nodiscard]] std::expected<MediaPipeline, std::string> start_pipeline(const GstApi* api, std::string_view description);
// Ends the recording and waits up to 5 seconds for its file to be finished; the pipeline is released
// whatever happens.
[[nodiscard]] std::expected<void, std::string> stop_pipeline(MediaPipeline pipeline);

// The description texts, for the tests and for what the user may be told.
[[nodiscard]] std::string audio_recording_description(std::string_view path, std::uint32_t sample_rate,
                                                      const MediaSources& sources);
[[nodiscard]] std::string video_recording_description(std::string_view path, const MediaSources& sources);
[[nodiscard]] std::string playback_description(std::string_view path, bool audible);

}  // namespace quillmere
