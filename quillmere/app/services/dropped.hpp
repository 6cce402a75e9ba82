// Files dropped on the window (and files pasted from the clipboard) put on the page shown: a picture
// when the bytes are one whose size can be read, else the file attached — an audio or video file as a
// recording, any other as an attached file.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "onestore/onestore.hpp"
#include "quillmere/desktop/picture_resolution.hpp"

namespace quillmere {

struct AppState;

// A file that cannot be read is offered to `attach_file_to_page`, which says what it cannot do. The error
// is the canvas's refusal.
[[nodiscard]] std::expected<void, std::string> insert_dropped_file(AppState& state, const std::filesystem::path& path);
// The picture at the selection at the size its resolution gives; bytes that are no picture show
// "Couldn't insert the picture" and answer success.
[[nodiscard]] std::expected<void, std::string> insert_picture_file(AppState& state, onestore::SharedBytes bytes);

// Insert Picture: the chosen file is read and measured on a thread of its own, and the picture goes
// onto the page only when that page is still the one shown; the user may have moved on meanwhile.
struct MeasuredPicture {
  onestore::SharedBytes bytes;
  PictureSize size;  // on the page (natural_picture_size)
};
// None: bytes that are no picture whose size can be read.
[[nodiscard]] std::optional<MeasuredPicture> measure_picture(onestore::SharedBytes bytes);
// The file read and measured; a file that cannot be read is the failure.
using PictureReading = std::expected<std::optional<MeasuredPicture>, std::string>;
[[nodiscard]] PictureReading read_picture_file(const std::filesystem::path& path);
// Starts the reading for the page shown now (none for a page of no section).
void start_picture_insertion(AppState& state, std::filesystem::path path);
// The reading's completion on the UI thread. A failure to read is the error whichever page is shown;
// a picture is dropped without a word when another page is shown now than `page`; bytes that are no
// picture show "Couldn't insert the picture"; the canvas's refusal is the error.
[[nodiscard]] std::expected<void, std::string> finish_picture_insertion(AppState& state,
                                                                        std::optional<onestore::ExGuid> page,
                                                                        PictureReading reading);

inline constexpr const char* kCannotAttach = "Couldn't attach the file";
inline constexpr const char* kCannotAttachDetail = "Choose a file you can open.";

// The file at the selection as an attached file, a recording when its name is an audio or video file's
// (its length read when it is WAVE). Nothing on a page that must not change. A file that cannot be read
// (or whose name is no UTF-8) shows kCannotAttach and answers success; the failure is the system's
// random source failing or the canvas's refusal.
[[nodiscard]] std::expected<void, std::string> attach_file_to_page(AppState& state, const std::filesystem::path& path);

// The length of a WAV file's sound in milliseconds as the recordings' reader gives it (`parse_wav`,
// `wav_duration_ms`): none when the bytes are not a WAV file, the duration none when the file has no
// usable format chunk or no sound.
struct WavFacts {
  std::optional<std::uint32_t> duration_ms;
};
[[nodiscard]] std::optional<WavFacts> wav_facts(onestore::ByteView bytes);

}  // namespace quillmere
