// GStreamer through our own table of its entry points; the header says what is made and played. One
// entry point is GLib's (freeing the parser's error), found through GStreamer's own dependencies.
//
// Only opaque handles cross into the library. The kind of a popped message is told by the accessors
// GStreamer exports (a message's structure and its name), never by reading the message record at an
// offset: an end-of-stream message carries no structure, an error one is named "GstMessageError" and a
// finished preroll "GstMessageAsyncDone". Every pop asks only for kinds told apart that way.
#include "quillmere/desktop/media.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <utility>

#include "quillmere/desktop/file_texts.hpp"

namespace quillmere {

struct GstApi {
  void* (*parse_launch)(const char* description, void** error) = nullptr;
  int (*element_set_state)(void* element, int state) = nullptr;
  int (*element_get_state)(void* element, int* state, int* pending, std::uint64_t timeout) = nullptr;
  int (*element_query_position)(void* element, int format, std::int64_t* position) = nullptr;
  int (*element_query_duration)(void* element, int format, std::int64_t* duration) = nullptr;
  int (*element_seek_simple)(void* element, int format, int flags, std::int64_t position) = nullptr;
  int (*element_send_event)(void* element, void* event) = nullptr;
  void* (*event_new_eos)() = nullptr;
  void* (*element_get_bus)(void* element) = nullptr;
  void* (*bus_timed_pop_filtered)(void* bus, std::uint64_t timeout, std::uint32_t types) = nullptr;
  void (*mini_object_unref)(void* object) = nullptr;
  void (*object_unref)(void* object) = nullptr;
  void* (*element_factory_find)(const char* name) = nullptr;
  const void* (*message_get_structure)(void* message) = nullptr;
  int (*structure_has_name)(const void* structure, const char* name) = nullptr;
  void (*error_free)(void* error) = nullptr;
};

namespace media_detail {

constexpr int kStateChangeFailure = 0;
constexpr int kStateChangeSuccess = 1;
constexpr int kStateChangeNoPreroll = 3;
constexpr int kFormatTime = 3;
constexpr int kSeekFlushAccurate = 3;

template <class F>
bool resolve(void* library, const char* name, F& out) {
  void* symbol = dlsym(library, name);
  out = reinterpret_cast<F>(symbol);
  return symbol != nullptr;
}

// Complete or none: one missing entry point leaves the whole library unused.
const GstApi* load(const char* soname) {
  void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  void (*init)(int*, char***) = nullptr;
  auto api = std::make_unique<GstApi>();
  const bool complete =
      resolve(library, "gst_init", init) && resolve(library, "gst_parse_launch", api->parse_launch) &&
      resolve(library, "gst_element_set_state", api->element_set_state) &&
      resolve(library, "gst_element_get_state", api->element_get_state) &&
      resolve(library, "gst_element_query_position", api->element_query_position) &&
      resolve(library, "gst_element_query_duration", api->element_query_duration) &&
      resolve(library, "gst_element_seek_simple", api->element_seek_simple) &&
      resolve(library, "gst_element_send_event", api->element_send_event) &&
      resolve(library, "gst_event_new_eos", api->event_new_eos) &&
      resolve(library, "gst_element_get_bus", api->element_get_bus) &&
      resolve(library, "gst_bus_timed_pop_filtered", api->bus_timed_pop_filtered) &&
      resolve(library, "gst_mini_object_unref", api->mini_object_unref) &&
      resolve(library, "gst_object_unref", api->object_unref) &&
      resolve(library, "gst_element_factory_find", api->element_factory_find) &&
      resolve(library, "gst_message_get_structure", api->message_get_structure) &&
      resolve(library, "gst_structure_has_name", api->structure_has_name) &&
      resolve(library, "g_error_free", api->error_free);
  if (!complete) return nullptr;  // the handle stays open: a library once loaded is never closed
  init(nullptr, nullptr);
  return api.release();
}

// The kind of a message popped with `mask`, told by its structure.
std::uint32_t message_kind(const GstApi& api, void* message, std::uint32_t mask) {
  const void* structure = api.message_get_structure(message);
  if (!structure) return mask & kMessageEos;
  if (api.structure_has_name(structure, "GstMessageError")) return kMessageError;
  if (api.structure_has_name(structure, "GstMessageAsyncDone")) return kMessageAsyncDone;
  return 0;
}

bool factories_present(const GstApi& api, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    void* factory = api.element_factory_find(name);
    if (!factory) return false;
    api.object_unref(factory);
  }
  return true;
}

constexpr std::initializer_list<const char*> kAudioFactories = {"autoaudiosrc", "audioconvert", "audioresample",
                                                               "wavenc", "filesink"};
constexpr std::initializer_list<const char*> kVideoFactories = {"autovideosrc", "videoconvert", "videoscale",
                                                               "videorate", "jpegenc", "avimux", "queue"};

// The parser takes a quoted value up to the next unescaped double quote and undoes backslashes in it, so
// a path with either would name another file.
bool quotable_path(std::string_view path) {
  return is_utf8(path) && path.find_first_of("\"\\") == std::string_view::npos &&
         path.find('\0') == std::string_view::npos;
}

constexpr std::string_view kAudioCaps = " ! audioconvert ! audioresample ! audio/x-raw,format=S16LE,rate=";

}  // namespace media_detail

const GstApi* media_library() {
  static const GstApi* api = nullptr;
  static std::once_flag once;
  std::call_once(once, [] { api = media_detail::load("libgstreamer-1.0.so.0"); });
  return api;
}

const GstApi* load_media_library(const char* soname) { return media_detail::load(soname); }

// --- The pipeline handle ---

MediaPipeline::MediaPipeline(MediaPipeline&& other) noexcept
    : api_(std::exchange(other.api_, nullptr)), element_(std::exchange(other.element_, nullptr)) {}

MediaPipeline& MediaPipeline::operator=(MediaPipeline&& other) noexcept {
  if (this != &other) {
    release();
    api_ = std::exchange(other.api_, nullptr);
    element_ = std::exchange(other.element_, nullptr);
  }
  return *this;
}

MediaPipeline::~MediaPipeline() { release(); }

void MediaPipeline::release() {
  if (!element_) return;
  (void)api_->element_set_state(element_, static_cast<int>(PipelineState::Null));  // NULL cannot fail
  api_->object_unref(element_);
  element_ = nullptr;
}

bool MediaPipeline::set_state(PipelineState state) const {
  return element_ && api_->element_set_state(element_, static_cast<int>(state)) != media_detail::kStateChangeFailure;
}

bool MediaPipeline::settle(std::uint64_t timeout_ns) const {
  if (!element_) return false;
  int state = 0, pending = 0;
  const int result = api_->element_get_state(element_, &state, &pending, timeout_ns);
  return result == media_detail::kStateChangeSuccess || result == media_detail::kStateChangeNoPreroll;
}

bool MediaPipeline::seek_ms(std::uint64_t ms) const {
  const std::uint64_t ns = ms > INT64_MAX / 1'000'000 ? INT64_MAX : ms * 1'000'000;
  return element_ && api_->element_seek_simple(element_, media_detail::kFormatTime, media_detail::kSeekFlushAccurate,
                                               static_cast<std::int64_t>(ns)) != 0;
}

std::optional<std::uint64_t> MediaPipeline::position_ms() const {
  std::int64_t ns = 0;
  if (!element_ || !api_->element_query_position(element_, media_detail::kFormatTime, &ns)) return std::nullopt;
  return ns < 0 ? 0 : static_cast<std::uint64_t>(ns) / 1'000'000;
}

std::optional<std::uint64_t> MediaPipeline::duration_ms() const {
  std::int64_t ns = 0;
  if (!element_ || !api_->element_query_duration(element_, media_detail::kFormatTime, &ns)) return std::nullopt;
  return ns < 0 ? 0 : static_cast<std::uint64_t>(ns) / 1'000'000;
}

std::optional<std::uint32_t> MediaPipeline::pop_message(std::uint64_t timeout_ns, std::uint32_t mask) const {
  if (!element_) return std::nullopt;
  void* bus = api_->element_get_bus(element_);
  if (!bus) return std::nullopt;
  void* message = api_->bus_timed_pop_filtered(bus, timeout_ns, mask);
  api_->object_unref(bus);
  if (!message) return std::nullopt;
  const std::uint32_t kind = media_detail::message_kind(*api_, message, mask);
  api_->mini_object_unref(message);
  return kind;
}

bool MediaPipeline::send_end_of_stream() const {
  // The element takes the event's reference whatever it answers.
  return element_ && api_->element_send_event(element_, api_->event_new_eos()) != 0;
}

// --- Pipelines ---

std::optional<MediaPipeline> launch_pipeline(const GstApi* api, std::string_view description) {
  if (!api || description.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string text(description);
  // The parser makes what it can of a description naming an element that is not installed and says so
  // in the error alone; such a pipeline would run without it, so it is refused too.
  void* error = nullptr;
  void* element = api->parse_launch(text.c_str(), &error);
  MediaPipeline pipeline(api, element);
  if (error) api->error_free(error);
  if (!element || error) return std::nullopt;
  if (!pipeline.set_state(PipelineState::Paused)) return std::nullopt;
  return pipeline;
}

std::string playback_description(std::string_view path, bool audible) {
  std::string text = "playbin uri=\"file://" + percent_encode(path) + "\" video-sink=fakesink";
  if (!audible) text += " audio-sink=\"fakesink sync=true\"";
  return text;
}

std::optional<MediaPlayer> open_playback(const GstApi* api, std::string_view path, bool audible) {
  std::optional<MediaPipeline> pipeline = launch_pipeline(api, playback_description(path, audible));
  if (!pipeline) return std::nullopt;
  if (pipeline->pop_message(kMediaWaitNs, kMessageError | kMessageAsyncDone) != kMessageAsyncDone) return std::nullopt;
  return MediaPlayer{std::move(*pipeline), false, false};
}

std::uint32_t playback_position_ms(const MediaPlayer& player) {
  const std::optional<std::uint64_t> ms = player.ended ? player.pipeline.duration_ms() : player.pipeline.position_ms();
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(ms.value_or(0), UINT32_MAX));
}

bool is_playing(MediaPlayer& player) {
  if (player.playing && !player.ended && player.pipeline.pop_message(0, kMessageEos)) player.ended = true;
  return player.playing && !player.ended;
}

std::string audio_recording_description(std::string_view path, std::uint32_t sample_rate,
                                        const MediaSources& sources) {
  return sources.audio + std::string(media_detail::kAudioCaps) + std::to_string(sample_rate) +
         ",channels=1 ! wavenc ! filesink location=\"" + std::string(path) + "\"";
}

std::string video_recording_description(std::string_view path, const MediaSources& sources) {
  return "avimux name=mux ! filesink location=\"" + std::string(path) + "\" " + sources.video +
         " ! videoconvert ! videorate ! videoscale add-borders=true ! video/x-raw,width=320,height=240,"
         "pixel-aspect-ratio=1/1,framerate=15/1 ! jpegenc quality=70 ! queue ! mux. " +
         sources.audio + std::string(media_detail::kAudioCaps) + "16000,channels=1 ! queue ! mux.";
}

std::expected<MediaPipeline, std::string> start_audio_recording(const GstApi* api, std::string_view path,
                                                                std::uint32_t sample_rate, const MediaSources& sources) {
  using namespace media_detail;
  if (!api || !factories_present(*api, kAudioFactories))
    return std::unexpected(std::string("Install GStreamer with its Base and Good plug-ins to record audio."));
  if (!quotable_path(path)) return std::unexpected(std::string("Try recording again."));
  return start_pipeline(api, audio_recording_description(path, sample_rate, sources));
}

std::expected<MediaPipeline, std::string> start_video_recording(const GstApi* api, std::string_view path,
                                                                const MediaSources& sources) {
  using namespace media_detail;
  // The audio factories first: a video recording carries the same sound.
  if (!api || !factories_present(*api, kAudioFactories) || !factories_present(*api, kVideoFactories))
    return std::unexpected(std::string("Install GStreamer with its Base and Good plug-ins to record video."));
  if (!quotable_path(path)) return std::unexpected(std::string("Try recording again."));
  return start_pipeline(api, video_recording_description(path, sources));
}

std::expected<MediaPipeline, std::string> start_pipeline(const GstApi* api, std::string_view description) {
  std::optional<MediaPipeline> pipeline = launch_pipeline(api, description);
  if (!pipeline) return std::unexpected(std::string("Try recording again."));
  if (!pipeline->set_state(PipelineState::Playing))
    return std::unexpected(std::string("Connect a microphone and camera and try again."));
  return std::move(*pipeline);
}

std::expected<void, std::string> stop_pipeline(MediaPipeline pipeline) {
  // A paused recording has to run for the end of the stream to pass through to the file.
  (void)pipeline.set_state(PipelineState::Playing);  // a refusal shows as the missing end below
  // The end of the stream is sent only once the pipeline plays: sent while the change is under way it
  // holds the pipeline's state lock, which finishing the change needs, and both wait for ever.
  (void)pipeline.settle(kMediaWaitNs);
  (void)pipeline.send_end_of_stream();
  const std::optional<std::uint32_t> kind = pipeline.pop_message(kMediaWaitNs, kMessageEos | kMessageError);
  pipeline.release();
  if (kind != kMessageEos) return std::unexpected(std::string("The recording stopped early. Try recording again."));
  return {};
}

}  // namespace quillmere
