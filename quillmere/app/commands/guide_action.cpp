#include "quillmere/app/commands/guide_action.hpp"

#include <system_error>

#include "quillmere/app/services/jobs/continuations.hpp"
#include "quillmere/app/state/unpack_state.hpp"
#include "quillmere/library/guide.hpp"

namespace quillmere {

std::expected<std::filesystem::path, std::string> prepared_guide_folder(const EnvLookup& env, std::string_view author) {
  const std::optional<std::filesystem::path> documents = documents_folder(env);
  if (!documents) return std::unexpected(std::string(kNoDocumentsFolder));
  const std::filesystem::path folder = *documents / std::string(kGuideFolderName);
  std::error_code unreadable;
  std::filesystem::directory_iterator listing(folder, unreadable);
  if (unreadable) {
    if (auto written = write_guide_notebook(folder, author); !written) return std::unexpected(written.error().message);
  }
  return folder;
}

std::expected<void, std::string> open_guide_notebook(AppState& state) {
  const std::optional<std::filesystem::path> documents = documents_folder(process_env);
  if (!documents) return std::unexpected(std::string(kNoDocumentsFolder));
  // Written, when it must be, on the opening's worker: the window goes on drawing meanwhile.
  open_prepared_folder_in_background(state, *documents / std::string(kGuideFolderName),
                                     [author = state.user_name] { return prepared_guide_folder(process_env, author); });
  return {};
}

}  // namespace quillmere
