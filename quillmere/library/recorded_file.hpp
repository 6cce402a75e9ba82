// A finished recording read back from the file the recorder wrote, ready to go into a page: audio made
// smaller (IMA ADPCM, recording_compression.hpp) when it is in the form that compresses, video and any
// other audio kept byte for byte. Reading runs on a thread of its own, since a long recording is large;
// the recorder waits for the answer.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "notebook/notebook.hpp"

namespace quillmere {

struct RecordedFile {
  std::vector<std::uint8_t> bytes;
  // Set when the bytes are the compressed form: its duration, from the sample count.
  std::optional<std::uint32_t> duration_ms;
};
using RecordedFileResult = std::expected<RecordedFile, std::string>;

// The file read whole (a regular file only: a FIFO would never end, a device could be endless); a
// failure is "Couldn't read PATH: REASON". A video recording is answered as read; an audio one as its
// compressed form, or as read when it does not compress.
[[nodiscard]] RecordedFileResult read_recording(const std::filesystem::path& path, bool video);

// read_recording on a thread of its own; the receiver waits for the answer (none only when the thread
// ended without one).
[[nodiscard]] notebook::SlotReceiver<RecordedFileResult> start_read_recording(std::filesystem::path path, bool video);

}  // namespace quillmere
