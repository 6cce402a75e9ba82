#include "quillmere/app/services/page/small_commands.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

#include "quillmere/app/state/failure_text.hpp"
#include "quillmere/library/tag_art.hpp"

namespace quillmere {

std::optional<std::filesystem::path> tag_art_folder(const AppState& state) {
  if (!state.settings_path) return std::nullopt;
  return state.settings_path->parent_path() / "tag-art";
}

std::optional<std::vector<std::uint8_t>> tag_art_bytes(const std::filesystem::path& folder, std::string_view name) {
  if (!notebook::is_tag_art_name(name)) return std::nullopt;
  const std::filesystem::path file = folder / std::string(name);
  std::error_code error;
  // A link is not followed: the folder is the user's, what it points at may not be.
  const std::filesystem::file_status status = std::filesystem::symlink_status(file, error);
  if (error || !std::filesystem::is_regular_file(status)) return std::nullopt;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error || size > kTagPictureLimit) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(size);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Grown since it was measured: refused all the same.
  if (in.bad() || bytes.size() > kTagPictureLimit) return std::nullopt;
  return bytes;
}

bool sync_tag_art(AppState& state, std::size_t index) {
  if (!state.section_view || state.section_view->notebook.empty() || !state.open_library ||
      state.open_library->path != state.section_view->notebook)
    return false;
  const std::vector<canvas::NoteTag> tags = user_tags(state.settings);
  if (index >= tags.size() || !tags[index].art) return false;
  const std::optional<std::filesystem::path> folder = tag_art_folder(state);
  if (!folder) return false;
  std::optional<std::vector<std::uint8_t>> bytes = tag_art_bytes(*folder, *tags[index].art);
  if (!bytes) return false;
  return start_keep_tag_art(state.open_library, tags[index], std::move(*bytes));
}

std::expected<void, std::string> set_page_background(AppState& state, std::optional<std::uint32_t> colour,
                                                     std::optional<onestore::RuleLines> rule_lines,
                                                     std::optional<std::vector<onestore::Image>> template_art) {
  if (!state.canvas) return {};
  const canvas::CanvasOutcome outcome =
      canvas::set_page_setup(*state.canvas, colour, std::move(rule_lines), std::move(template_art));
  if (const canvas::CanvasFailure* failure = outcome.failure()) return std::unexpected(failure_text(*failure));
  record_outcome(state, outcome);
  return {};
}

}  // namespace quillmere
