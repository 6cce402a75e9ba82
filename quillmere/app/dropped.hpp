// Files dropped on the window (and files pasted from the clipboard) put on the page shown: a picture
// when the bytes are one whose size can be read, else the file attached — a WAV file as a recording,
// any other as an attached file.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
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
// The file at the selection as a recording (WAV) or an attached file; failures go to standard error.
void attach_file_to_page(AppState& state, const std::filesystem::path& path);

// A picture's size on the page: its pixels at 96 per inch, scaled by its own resolution (at least 1).
[[nodiscard]] std::pair<std::uint32_t, std::uint32_t> picture_page_size(std::uint32_t width, std::uint32_t height,
                                                                        PictureResolution resolution);
// The length of a WAV file's sound in milliseconds (none when the bytes are not a WAV file; the
// duration none when its format does not tell).
struct WavFacts {
  std::optional<std::uint32_t> duration_ms;
};
[[nodiscard]] std::optional<WavFacts> wav_facts(onestore::ByteView bytes);

}  // namespace quillmere
