// Recording into the page and playing it back through the system's GStreamer, with its test sources in
// place of the desktop's devices: the start note stamped, the file made in the private folder and
// deleted once the recording is in the page, the sound compressed, and the transport card's clock moving
// while it plays. GStreamer's registry is kept in the test's own folder.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "canvas/canvas.hpp"
#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/services/page/recorder.hpp"
#include "quillmere/app/views/page/transport.hpp"
#include "quillmere/app/tests/page_window.hpp"
#include "quillmere/library/wav.hpp"

namespace {
namespace recorder_test {

using namespace quillmere;
using namespace quillmere::testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A folder of the test's own; a silent playback's setting goes with it.
struct Folder {
  fs::path path;
  Folder() {
    std::string name = (fs::temp_directory_path() / "quillmere_recorder_test.XXXXXX").string();
    EXPECT_NE(::mkdtemp(name.data()), nullptr);
    path = name;
  }
  ~Folder() {
    ::unsetenv("QUILLMERE_REPLAY");
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// The private folder and GStreamer's registry in a folder of the test's; playback silent when asked.
void use_folder(const Folder& runtime, bool silent) {
  ::setenv("XDG_RUNTIME_DIR", runtime.path.c_str(), 1);
  ::setenv("GST_REGISTRY", (runtime.path / "registry.bin").c_str(), 0);
  if (silent) ::setenv("QUILLMERE_REPLAY", "silent", 1);  // playback to a fake sink at real time
}

// A page with the caret in its text, recording from GStreamer's test sources.
void ready_to_record(PageWindow& window, std::string title) {
  window.state.canvas->editor.page_title = std::move(title);
  window.state.transport.sources = {"audiotestsrc is-live=true", "videotestsrc is-live=true"};
  window.focus_text();
  window.frame();
}

TEST(Recorder, ASecondRecordedIntoThePageIsCompressedPlacedAndPlayedWithTheClockMoving) {
  Folder runtime;
  use_folder(runtime, true);
  if (!media_library()) GTEST_SKIP() << "GStreamer is not installed";
  PageWindow window(page_of_lines({"Notes taken while recording"}));
  AppState& state = window.state;
  ready_to_record(window, "Meeting: 1/2");  // the slash cannot stay in a file name
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(toggle_recording(state, false));
  const auto* recording = std::get_if<recorder::Recording>(&state.transport.recorder);
  ASSERT_NE(recording, nullptr);
  const fs::path file = recording->path;
  EXPECT_EQ(file, runtime.path / "Quillmere Recordings" / (std::to_string(::getpid()) + ".wav"));
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const onestore::Guid id = recording->recording;
  ASSERT_TRUE(state.canvas->editor.recording);
  EXPECT_EQ(state.canvas->editor.recording->recording, id);

  std::this_thread::sleep_for(1100ms);  // a little over a second, whatever the start cost
  window.frame();
  EXPECT_TRUE(transport_status(state, state.ui.now).starts_with("Recording  0:01")) << transport_status(state, state.ui.now);
  ASSERT_TRUE(toggle_recording(state, true));  // the other kind's command stops it too
  const auto ran_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - started).count();
  ASSERT_TRUE(std::holds_alternative<recorder::Saving>(state.transport.recorder));
  ASSERT_TRUE(place_finished_recording(state, true));
  EXPECT_TRUE(std::holds_alternative<recorder::Idle>(state.transport.recorder));
  EXPECT_FALSE(fs::exists(file));

  const onestore::Attachment* placed = canvas::find_recording_attachment(state.canvas->editor, id);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->filename, "Meeting: 1_2.wav");
  ASSERT_TRUE(placed->recording && placed->recording->duration_ms);
  EXPECT_EQ(placed->recording->kind, 1u);
  EXPECT_GE(*placed->recording->duration_ms, 700);
  EXPECT_LE(*placed->recording->duration_ms, ran_ms + 100);
  ASSERT_TRUE(placed->bytes);
  auto wav = parse_wav(placed->bytes->view());
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->format_tag, kWavImaAdpcm);
  EXPECT_EQ(wav->sample_rate, 16000u);

  const onestore::Attachment stored = *placed;
  ASSERT_TRUE(play_recording(state, stored, 0));
  ASSERT_TRUE(std::holds_alternative<recorder::Playback>(state.transport.recorder));
  std::vector<std::string> clock;
  for (int i = 0; i < 30 && transport_repaint_interval(state); ++i) {
    window.frame();
    clock.push_back(transport_status(state, state.ui.now));
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_GE(clock.size(), 5u);
  EXPECT_EQ(clock.front().substr(0, 4), "0:00");
  EXPECT_TRUE(clock.front().ends_with(" / 0:01")) << clock.front();
  // At its end the clock reads the duration on both sides.
  EXPECT_FALSE(transport_repaint_interval(state));
  EXPECT_EQ(transport_status(state, state.ui.now), "0:01 / 0:01");
  // Pausing at the end plays it again from the beginning.
  run_transport_action(state, {TransportKind::Pause, 0});
  window.frame();
  EXPECT_TRUE(transport_repaint_interval(state).has_value());
  run_transport_action(state, {TransportKind::Stop, 0});
  EXPECT_TRUE(std::holds_alternative<recorder::Idle>(state.transport.recorder));
}

TEST(Recorder, AVideoRecordingIsPlacedAsAviAndPlaysItsFrames) {
  Folder runtime;
  use_folder(runtime, true);
  if (!media_library()) GTEST_SKIP() << "GStreamer is not installed";
  PageWindow window(page_of_lines({"Notes"}));
  AppState& state = window.state;
  ready_to_record(window, " \t");  // a blank title names the recording by its kind
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(toggle_recording(state, true));
  const auto* recording = std::get_if<recorder::Recording>(&state.transport.recorder);
  ASSERT_NE(recording, nullptr);
  EXPECT_EQ(recording->path.extension(), ".avi");
  const onestore::Guid id = recording->recording;
  std::this_thread::sleep_for(1s);
  stop_recording(state);
  // On a loaded machine the pipeline starts and drains late: the recording lasts at least the second
  // slept and no longer than the time it was running.
  const auto ran_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - started).count();
  ASSERT_TRUE(place_finished_recording(state, true));
  const onestore::Attachment* placed = canvas::find_recording_attachment(state.canvas->editor, id);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->filename, "Video recording.avi");
  ASSERT_TRUE(placed->recording && placed->recording->duration_ms);
  EXPECT_EQ(placed->recording->kind, 2u);
  EXPECT_GE(*placed->recording->duration_ms, 700);
  EXPECT_LE(*placed->recording->duration_ms, ran_ms + 100);

  const onestore::Attachment stored = *placed;
  ASSERT_TRUE(play_recording(state, stored, 0));
  const auto* playback = std::get_if<recorder::Playback>(&state.transport.recorder);
  ASSERT_NE(playback, nullptr);
  EXPECT_TRUE(playback->player->has_video());
  EXPECT_EQ(transport_repaint_interval(state), 66ms);
  std::this_thread::sleep_for(300ms);
  const std::optional<VideoPicture> picture = playback->player->picture();
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width(), 320u);
  EXPECT_EQ(picture->height(), 240u);
  window.frame();
}

TEST(Recorder, ARecordingWhoseNoteWentStaysInItsFileAndSavingIgnoresRecordAndPlay) {
  Folder runtime;
  use_folder(runtime, false);
  if (!media_library()) GTEST_SKIP() << "GStreamer is not installed";
  PageWindow window(page_of_lines({"Notes"}));
  AppState& state = window.state;
  ready_to_record(window, "Notes");
  ASSERT_TRUE(toggle_recording(state, false));
  ASSERT_TRUE(std::holds_alternative<recorder::Recording>(state.transport.recorder));
  const fs::path file = std::get<recorder::Recording>(state.transport.recorder).path;
  std::this_thread::sleep_for(300ms);
  stop_recording(state);
  ASSERT_TRUE(std::holds_alternative<recorder::Saving>(state.transport.recorder));
  // While it is read back, neither a new recording nor a playback starts.
  ASSERT_TRUE(toggle_recording(state, true));
  onestore::Attachment other;
  other.filename = "other.wav";
  other.bytes = onestore::SharedBytes(std::vector<std::uint8_t>{'R', 'I', 'F', 'F'});
  ASSERT_TRUE(play_recording(state, other, 0));
  ASSERT_TRUE(std::holds_alternative<recorder::Saving>(state.transport.recorder));
  state.canvas->editor.recording.reset();  // the canvas let go of the start note
  ASSERT_TRUE(place_finished_recording(state, true));
  EXPECT_TRUE(std::holds_alternative<recorder::Idle>(state.transport.recorder));
  EXPECT_TRUE(fs::exists(file));
  EXPECT_GT(fs::file_size(file), 44u);
}

// A note typed while recording gets a play button beside it; a click on it, as the page takes it, plays
// the recording (from five seconds before the note, so from the start here), and while it plays See
// Playback marks the note once the playback has reached the time it was written.
TEST(Recorder, ThePlayButtonBesideANotePlaysAndSeePlaybackMarksTheNote) {
  Folder runtime;
  use_folder(runtime, true);
  if (!media_library()) GTEST_SKIP() << "GStreamer is not installed";
  PageWindow window(page_of_lines({"Agenda"}));
  AppState& state = window.state;
  ready_to_record(window, "Meeting");
  ASSERT_TRUE(toggle_recording(state, false));
  std::this_thread::sleep_for(1000ms);
  for (const char* key : {"N", "o", "t", "e"}) window.push(ui::event::Key{std::string(key), std::string(key), false});
  window.frame();
  std::this_thread::sleep_for(800ms);
  ASSERT_TRUE(toggle_recording(state, false));
  ASSERT_TRUE(place_finished_recording(state, true));
  window.frame();

  // The typed note, stamped with its time into the recording, and its button.
  canvas::PageCanvas& canvas = *state.canvas;
  const canvas::EditableOutline* outline = nullptr;
  std::optional<canvas::PlayButton> button;
  std::uint64_t note = 0;
  for (const canvas::EditableOutline* each : canvas::editor_outlines(canvas.editor)) {
    canvas::ElementWalk walk = canvas::outline_elements(each->document);
    // A selection counts text paragraphs only; the recording's file in the outline takes no place.
    for (std::uint64_t element = 0; const auto at = canvas::next_element(walk);) {
      const onestore::TextObject* text = canvas::text_object(*at->paragraph);
      if (!text) continue;
      const std::uint64_t here = element++;
      // The note was typed in front of "Agenda", where the caret stood, a second into the recording.
      if (text->text.text != "NoteAgenda" || at->paragraph->media.time_ms.value_or(0) < 900) continue;
      for (const canvas::ParagraphLayout& laid : each->layout.paragraphs) {
        if (laid.id != at->paragraph->id) continue;
        button = canvas::recording_button_at(canvas.editor, {each->x.value_or(0) + 1, each->y.value_or(0) + laid.y + 2});
      }
      outline = each;
      note = here;
    }
  }
  std::string paragraphs;
  for (const canvas::EditableOutline* each : canvas::editor_outlines(canvas.editor)) {
    canvas::ElementWalk walk = canvas::outline_elements(each->document);
    while (const auto at = canvas::next_element(walk)) {
      const onestore::TextObject* text = canvas::text_object(*at->paragraph);
      paragraphs += (text ? text->text.text : "[object]") + " at " +
                    std::to_string(at->paragraph->media.time_ms.value_or(0)) + "\n";
    }
  }
  ASSERT_NE(outline, nullptr) << "no stamped note among\n" << paragraphs;
  ASSERT_TRUE(button);
  EXPECT_EQ(button->start, 0u);
  const float x = (button->left + button->right) / 2 * canvas.zoom + canvas.scroll.x;
  const float y = (button->top + button->bottom) / 2 * canvas.zoom + canvas.scroll.y;
  window.move({window.page_rect().x0 + x / window.scale, window.page_rect().y0 + y / window.scale});
  window.frame();
  window.button(true);
  window.button(false);
  window.frame();
  std::vector<ActionRecord> taken = std::exchange(state.outcomes, {});
  run_action_queue(state, taken);
  const auto* playback = std::get_if<recorder::Playback>(&state.transport.recorder);
  ASSERT_NE(playback, nullptr) << "the play button played nothing";
  ASSERT_TRUE(playback->recording);

  const canvas::PlaybackHighlight wanted{outline->identity, canvas::OutlineSelection{note, 0, note, 10, 0, 0}};
  for (int i = 0; i < 40 && state.canvas->playback_highlight != wanted; ++i) {
    window.frame();
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(state.canvas->playback_highlight, wanted);
  if (state.canvas->playback_highlight) {
    const auto marked = canvas::find_element(outline->document, state.canvas->playback_highlight->range.anchor_element);
    ASSERT_TRUE(marked);
    EXPECT_EQ(canvas::leaf_text(*marked->paragraph).text, "NoteAgenda") << "the note itself is marked";
  }
  run_transport_action(state, {TransportKind::SeePlayback, 0});
  window.frame();
  EXPECT_FALSE(state.canvas->playback_highlight) << "See Playback turned off marks nothing";
  run_transport_action(state, {TransportKind::Stop, 0});
}

}  // namespace recorder_test
}  // namespace
