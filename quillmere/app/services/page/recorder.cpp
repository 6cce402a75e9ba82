// Recording and playback of the page's recordings; see the header.
//
// Index: the player; starting and stopping; placing a finished recording; playing.
#include "quillmere/app/services/page/recorder.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "draw/draw.hpp"
#include "quillmere/app/state/failure_text.hpp"
#include "quillmere/app/services/handoff.hpp"
#include "quillmere/app/state/ids.hpp"
#include "quillmere/app/services/undo/filetime.hpp"
#include "quillmere/desktop/desktop_time.hpp"
#include "quillmere/desktop/file_texts.hpp"
#include "quillmere/desktop/native_dialogs.hpp"
#include "quillmere/library/avi.hpp"
#include "quillmere/library/private_folder.hpp"
#include "quillmere/library/recorded_file.hpp"
#include "quillmere/library/recording_compression.hpp"
#include "quillmere/library/wav.hpp"

namespace quillmere {

// A stopped recording being read back on its thread; dropping it leaves the thread to end alone.
struct FinishingRecording {
  std::future<RecordedFileResult> result;
  std::filesystem::path path;
  bool video = false;
  onestore::Guid recording;
};

namespace recorder_detail {

// ---- The player ----

// A playback pipeline as the transport card sees it. The clock is the pipeline's; a video's pictures are
// drawn from the recording's own frames, which the player keeps: the frame of the position (or the last
// one before it that holds a picture), decoded once at most 320 × 240 while it stays the one shown.
class MediaLibraryPlayer final : public Player {
 public:
  MediaLibraryPlayer(MediaPlayer player, std::optional<AviInfo> avi, onestore::SharedBytes bytes)
      : player_(std::move(player)), avi_(std::move(avi)), bytes_(std::move(bytes)) {}

  std::uint64_t position_ms() const override { return playback_position_ms(player_); }
  std::optional<std::uint64_t> duration_ms() const override { return player_.pipeline.duration_ms(); }
  bool playing() const override { return is_playing(player_); }
  bool has_video() const override { return avi_.has_value(); }
  std::optional<VideoPicture> picture() const override {
    if (!avi_ || avi_->video_chunks.empty()) return std::nullopt;
    const std::vector<ByteRange>& frames = avi_->video_chunks;
    std::size_t at = std::min<std::uint64_t>(frames.size() - 1,
                                             position_ms() * 1000 / std::max<std::uint32_t>(avi_->frame_us, 1));
    while (at > 0 && frames[at].size() == 0) --at;
    if (frames[at].size() == 0) return std::nullopt;
    if (!shown_ || shown_->first != frames[at]) {
      auto decoded = draw::decode_scaled_image(bytes_.view().subspan(frames[at].start, frames[at].size()), {320, 240});
      if (!decoded) return shown_ ? std::optional<VideoPicture>(shown_->second) : std::nullopt;  // a damaged frame keeps the last
      shown_.emplace(frames[at], std::move(*decoded));
    }
    return shown_->second;
  }
  void pause() override {
    if (player_.pipeline.set_state(PipelineState::Paused)) player_.playing = false;
  }
  // Resuming at the end starts again from the beginning.
  void resume() override {
    const std::optional<std::uint64_t> duration = player_.pipeline.duration_ms();
    if (!duration || position_ms() >= *duration) (void)player_.pipeline.seek_ms(0);  // a refusal plays on from where it is
    player_.ended = false;
    player_.playing = player_.pipeline.set_state(PipelineState::Playing);
  }
  void seek(std::uint64_t ms) override {
    (void)player_.pipeline.seek_ms(ms);  // a refused seek leaves the playback where it was
    player_.ended = false;
  }
  void stop() override {
    player_.pipeline.release();
    player_.playing = false;
  }

 private:
  mutable MediaPlayer player_;  // asking whether it plays reads its bus
  std::optional<AviInfo> avi_;
  onestore::SharedBytes bytes_;  // the frames' ranges point into them
  mutable std::optional<std::pair<ByteRange, VideoPicture>> shown_;
};

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;  // the file was made for this recording only; a leftover is harmless
  std::filesystem::remove(path, ignored);
}

std::optional<std::uint32_t> recording_duration(const RecordedFile& file, bool video) {
  if (file.duration_ms) return file.duration_ms;
  if (video) {
    auto info = read_avi_info(file.bytes);
    if (!info) return std::nullopt;
    return avi_duration_ms(*info);
  }
  auto wav = parse_wav(file.bytes);
  if (!wav) return std::nullopt;
  return wav_duration_ms(*wav);
}

}  // namespace recorder_detail

using namespace recorder_detail;

// ---- Starting and stopping ----

std::expected<void, std::string> toggle_recording(AppState& state, bool video) {
  TransportState& transport = state.transport;
  if (std::holds_alternative<recorder::Recording>(transport.recorder)) {
    stop_recording(state);
    return {};
  }
  if (std::holds_alternative<recorder::Saving>(transport.recorder)) return {};
  transport.recorder = recorder::Idle{};  // a playback ends here
  transport.seeking = false;
  if (!state.canvas) return {};

  auto folder = private_folder("Quillmere Recordings");
  if (!folder) return std::unexpected(folder.error());
  auto path = create_private_file(*folder, std::to_string(::getpid()), video ? "avi" : "wav");
  if (!path) return std::unexpected(path.error());
  auto pipeline = video ? start_video_recording(media_library(), path->string(), transport.sources)
                        : start_audio_recording(media_library(), path->string(), 16000, transport.sources);
  if (!pipeline) {
    remove_quietly(*path);
    show_message_detached(MessageKind::Warning, video ? "Couldn't record video" : "Couldn't record audio", pipeline.error());
    return {};
  }
  const auto [date, time] = format_filetime(filetime_now());
  const std::string note = std::string(video ? "Video" : "Audio") + " recording started: " + time + " " + date;
  canvas::RecordingStarted started = canvas::start_page_recording(*state.canvas, note, state.ui.now);
  if (const canvas::CanvasFailure* failure = started.outcome.failure()) {
    pipeline->release();
    remove_quietly(*path);
    return std::unexpected(failure_text(*failure));
  }
  if (!started.recording) {
    auto stopped = stop_pipeline(std::move(*pipeline));
    remove_quietly(*path);
    if (!stopped) return std::unexpected(stopped.error());
    return {};
  }
  record_outcome(state, started.outcome);
  transport.recorder = recorder::Recording{video, std::make_shared<MediaPipeline>(std::move(*pipeline)), *path,
                                           *started.recording};
  return {};
}

void stop_recording(AppState& state) {
  auto* recording = std::get_if<recorder::Recording>(&state.transport.recorder);
  if (!recording) return;
  const bool video = recording->video;
  if (!recording->pipeline) {
    state.transport.recorder = recorder::Saving{video, nullptr, nullptr};
    return;
  }
  if (state.canvas && state.canvas->editor.recording && !state.canvas->editor.recording->paused)
    canvas::pause_recording(state.canvas->editor, true, state.ui.now);
  auto stopped = stop_pipeline(std::move(*recording->pipeline));
  if (!stopped) {
    state.transport.recorder = recorder::Idle{};
    show_message_detached(MessageKind::Warning, "Couldn't finish the recording", stopped.error());
    return;
  }
  auto job = std::make_shared<FinishingRecording>();
  job->path = recording->path;
  job->video = video;
  job->recording = recording->recording;
  std::packaged_task<RecordedFileResult()> read([path = job->path, video] { return read_recording(path, video); });
  job->result = read.get_future();
  std::thread(std::move(read)).detach();
  state.transport.recorder = recorder::Saving{video, nullptr, std::move(job)};
}

void pause_recording(AppState& state) {
  auto* recording = std::get_if<recorder::Recording>(&state.transport.recorder);
  if (!recording || !state.canvas) return;
  const bool runs = !state.canvas->editor.recording || !state.canvas->editor.recording->paused;
  if (recording->pipeline) (void)recording->pipeline->set_state(runs ? PipelineState::Paused : PipelineState::Playing);  // the clock shows the user's choice either way
  canvas::pause_recording(state.canvas->editor, runs, state.ui.now);
}

// ---- Placing a finished recording ----

std::expected<void, std::string> place_finished_recording(AppState& state, bool wait) {
  using namespace std::chrono_literals;
  auto* saving = std::get_if<recorder::Saving>(&state.transport.recorder);
  if (!saving || !saving->job) return {};
  if (!wait && saving->job->result.wait_for(0s) != std::future_status::ready) return {};
  const std::shared_ptr<FinishingRecording> job = std::move(saving->job);
  state.transport.recorder = recorder::Idle{};
  RecordedFileResult read = job->result.get();
  if (!read) {
    show_message_detached(MessageKind::Warning, "Couldn't finish the recording", read.error());
    return {};
  }
  // The start note went (the page changed under it): the recording stays where it was recorded.
  if (!state.canvas || !state.canvas->editor.recording || state.canvas->editor.recording->recording != job->recording)
    return {};
  const std::optional<std::uint32_t> duration = recording_duration(*read, job->video);
  std::error_code error;
  std::filesystem::remove(job->path, error);
  if (error) return std::unexpected("Cannot remove " + job->path.string() + ": " + error.message());
  std::string name = recording_file_name(state.canvas->editor.page_title);
  if (trim_white_space(name).empty()) name = job->video ? "Video recording" : "Audio recording";
  const auto id = onestore::random_guid();
  if (!id) return std::unexpected(std::string("Couldn't place the recording: the system's random source failed"));
  onestore::Attachment file;
  file.id = onestore::ExGuid{*id, 1};
  file.filename = name + (job->video ? ".avi" : ".wav");
  file.bytes = onestore::SharedBytes(std::move(read->bytes));
  file.size = onestore::Point{24.0f, 24.0f};
  file.recording = onestore::Recording{job->recording, job->video ? 2u : 1u, duration};
  const canvas::CanvasOutcome outcome = canvas::insert_recording(*state.canvas, std::move(file));
  if (const canvas::CanvasFailure* failure = outcome.failure()) return std::unexpected(failure_text(*failure));
  record_outcome(state, outcome);
  return {};
}

// ---- Playing ----

std::expected<void, std::string> play_recording(AppState& state, const onestore::Attachment& object,
                                                std::uint32_t start_ms) {
  TransportState& transport = state.transport;
  if (std::holds_alternative<recorder::Recording>(transport.recorder) ||
      std::holds_alternative<recorder::Saving>(transport.recorder))
    return {};
  transport.recorder = recorder::Idle{};
  transport.seeking = false;
  auto folder = attachment_copies_folder();
  if (!folder) return std::unexpected(folder.error());
  if (!object.bytes) {
    auto warned = open_attachment_file(object, *folder);  // shows its own warning
    if (!warned) return std::unexpected(warned.error());
    return {};
  }

  // The pipeline is given PCM: a video's sound (or silence for its length), IMA ADPCM expanded.
  const onestore::ByteView stored = object.bytes->view();
  const std::string stem = replace_invalid_utf8(std::filesystem::path(object.filename).stem().string());
  std::optional<std::vector<std::uint8_t>> sound;
  const auto avi = read_avi_info(stored);
  if (avi) {
    sound = extract_avi_audio(*avi, stored);
    if (!sound) sound = silent_wav(avi_duration_ms(*avi));
  } else {
    sound = ima_adpcm_to_pcm_wav(stored);
  }
  onestore::Attachment played = object;
  if (sound) {
    if (auto pcm = ima_adpcm_to_pcm_wav(*sound)) sound = std::move(pcm);  // an AVI's sound may be IMA ADPCM
    played.filename = stem + ".wav";
    played.bytes = onestore::SharedBytes(std::move(*sound));
  }
  auto copy = open_attachment_file(played, *folder);
  if (!copy) return std::unexpected(copy.error());
  if (!*copy) return {};
  state.handoff.copies.push_back({(*copy)->parent_path(), state.section_view ? state.section_view->path : ""});

  std::optional<MediaPlayer> player = open_playback(media_library(), (*copy)->string(), std::getenv("QUILLMERE_REPLAY") == nullptr);
  if (!player) {
    // The desktop's player is given the recording as the page holds it.
    auto stored_copy = open_attachment_file(object, *folder);
    if (!stored_copy) return std::unexpected(stored_copy.error());
    if (!*stored_copy) return {};
    state.handoff.copies.push_back({(*stored_copy)->parent_path(), state.section_view ? state.section_view->path : ""});
    return desktop_open((*stored_copy)->string());
  }
  (void)player->pipeline.seek_ms(start_ms);  // a refusal plays from the start
  player->playing = player->pipeline.set_state(PipelineState::Playing);
  transport.recorder = recorder::Playback{std::make_shared<MediaLibraryPlayer>(
                                                           std::move(*player), avi ? std::optional<AviInfo>(*avi) : std::nullopt, *object.bytes), true,
                                                       object.recording};
  request_redraw(state);
  return {};
}

void run_transport_action(AppState& state, const TransportAction& action) {
  TransportState& transport = state.transport;
  recorder::Playback* playback = std::get_if<recorder::Playback>(&transport.recorder);
  Player* player = playback ? playback->player.get() : nullptr;
  switch (action.kind) {
    case TransportKind::Pause:
      if (std::holds_alternative<recorder::Recording>(transport.recorder) && state.canvas) {
        pause_recording(state);
      } else if (player) {
        if (player->playing()) player->pause();
        else player->resume();
      }
      return;
    case TransportKind::Skip: {
      if (!player) return;
      const std::int64_t at = static_cast<std::int64_t>(player->position_ms()) + std::int64_t{action.seconds} * 1000;
      std::uint64_t to = static_cast<std::uint64_t>(std::max<std::int64_t>(at, 0));
      if (const std::optional<std::uint64_t> duration = player->duration_ms()) to = std::min(to, *duration);
      player->seek(to);
      return;
    }
    case TransportKind::SeekTo:
      if (!player) return;
      transport.seeking = true;
      transport.seek_text.clear();
      ui::ui_focus(state.ui, seek_id());
      return;
    case TransportKind::SeePlayback:
      if (playback) playback->follow = !playback->follow;
      return;
    case TransportKind::Stop:
      if (std::holds_alternative<recorder::Recording>(transport.recorder)) {
        stop_recording(state);
        return;
      }
      if (player) player->stop();
      if (playback) {
        transport.recorder = recorder::Idle{};
        transport.seeking = false;
      }
      return;
  }
}

}  // namespace quillmere
