// Opening the guide notebook: the folder "Quillmere Guide" of the user's Documents folder, written there
// by the guide writer when it cannot be read (quillmere/library/guide.hpp), then opened like any
// notebook folder. A guide that is there is the user's own copy and is opened as it is.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/start/environment.hpp"

namespace quillmere {

inline constexpr const char* kNoDocumentsFolder = "There is no Documents folder";

// The guide's folder for the environment, written first with `author`'s pages when it cannot be read;
// the failure's text otherwise.
[[nodiscard]] std::expected<std::filesystem::path, std::string> prepared_guide_folder(const EnvLookup& env,
                                                                                     std::string_view author);

// The guide prepared for this process's environment and the user's name, then opened, both on a
// worker; a failure of either is told in the window as an opening's.
[[nodiscard]] std::expected<void, std::string> open_guide_notebook(AppState& state);

}  // namespace quillmere
