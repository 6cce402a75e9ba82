// Short operations that each serve one command: a tag's custom picture kept in the notebook the tag is
// applied in, the page background set through the canvas, and the unread display of a notebook.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/app/state/app_state.hpp"

namespace quillmere {

// Largest custom tag picture the program keeps.
inline constexpr std::uintmax_t kTagPictureLimit = 1'048'576;

// The folder of the user's custom tag pictures: "tag-art" beside the settings file; none without one.
[[nodiscard]] std::optional<std::filesystem::path> tag_art_folder(const AppState& state);
// The bytes of the picture `name` in `folder`. None for a name that is not a picture name (a digest and
// "png" or "svg": no name read from the settings reaches outside the folder), for anything there that
// is not a regular file, and for a file over kTagPictureLimit.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> tag_art_bytes(const std::filesystem::path& folder,
                                                                    std::string_view name);

// After tag `index` was applied: when a section of a notebook is open and the tag has a custom picture,
// the picture is kept in that notebook (`start_keep_tag_art`). True when the keeping job was started.
bool sync_tag_art(AppState& state, std::size_t index);

// The open page's colour, rule lines and template pictures set through the canvas; a change is recorded
// as every canvas outcome is. The canvas's failure is the error, not recorded.
[[nodiscard]] std::expected<void, std::string> set_page_background(
    AppState& state, std::optional<std::uint32_t> colour, std::optional<onestore::RuleLines> rule_lines,
    std::optional<std::vector<onestore::Image>> template_art);

}  // namespace quillmere
