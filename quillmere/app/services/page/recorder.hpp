// Recording into the shown page and playing the page's recordings, through the media library
// (quillmere/desktop/media.hpp). A recording is written into a file of the user's private "Quillmere
// Recordings" folder, made exclusively; once stopped it is read back on a thread of its own (audio made
// IMA ADPCM), the file is deleted and the recording goes into the page where its start note stands. A
// recording's playback is given PCM sound only: IMA ADPCM is expanded and a video's sound taken out of its
// AVI file (or silence as long as the video) into a temporary copy.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "quillmere/app/state/app_state.hpp"

namespace quillmere {

// Record Audio and Record Video: start a recording at the caret, or stop the running one (of either
// kind); nothing while a stopped one is still being read back. Failures of the media library are shown
// in a message; the result is the folder's, the file's and the canvas's failures.
[[nodiscard]] std::expected<void, std::string> toggle_recording(AppState& state, bool video);

// Stops the running recording and starts reading it back (the transport's Stop).
void stop_recording(AppState& state);

// Pauses or resumes the running recording's pipeline with the canvas's clock.
void pause_recording(AppState& state);

// Runs the transport's action on the current recording or playback.
void run_transport_action(AppState& state, const TransportAction& action);

// Once the stopped recording has been read back (waiting for it with `wait`), puts it into the page;
// the recorder is idle afterwards. A recording whose start note the canvas no longer knows is left in
// its file, unplaced.
[[nodiscard]] std::expected<void, std::string> place_finished_recording(AppState& state, bool wait);

// Plays the recording from `start_ms`; without the media library, or for a file it cannot play, the
// desktop's player is given a copy of it.
[[nodiscard]] std::expected<void, std::string> play_recording(AppState& state, const onestore::Attachment& object,
                                                              std::uint32_t start_ms);

}  // namespace quillmere
