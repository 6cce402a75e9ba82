// A custom tag picture taken from a file: prepared, kept under its digest in the tag art folder, and
// made the edited tag's own.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "quillmere/app/state/app_state.hpp"

namespace quillmere {

// Why a picture file was not taken, as the message dialog shows it.
struct TagPictureFault {
  std::string title;
  std::string text;
  friend bool operator==(const TagPictureFault&, const TagPictureFault&) = default;
};
// The most bytes of a picture file read: past it the file is refused without being read.
inline constexpr std::uintmax_t kTagPictureFileLimit = 64u << 20;
// The picture file's bytes prepared (an SVG as it is, any other picture as a PNG of at most 128 pixels
// a side), refused past 1 MiB, and kept in `folder` under its digest and extension; the folder is
// made when missing. A file of that name counts as kept: its name is its content. The file appears
// whole or not at all. Answers the name.
[[nodiscard]] std::expected<std::string, TagPictureFault> store_tag_picture(
    const std::optional<std::filesystem::path>& folder, std::span<const std::uint8_t> file);
// The same for a file on disk, read whole.
[[nodiscard]] std::expected<std::string, TagPictureFault> store_tag_picture_file(
    const std::optional<std::filesystem::path>& folder, const std::filesystem::path& file);
// The stored picture made the edited tag's own: its art, and "Blue Circle" as its symbol when it had
// none.
void take_tag_picture(TagEditorState& editor, std::string name);
// The command step's "Custom Image…": a PNG or SVG file chosen, stored and taken, or the reason shown
// in a message dialog (the tag keeping its picture). Nothing unless the dialog and the editor are open.
[[nodiscard]] std::expected<void, std::string> import_tag_picture(AppState& state);

}  // namespace quillmere
