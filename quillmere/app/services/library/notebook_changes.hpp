// A notebook's name and colour changed as its properties dialog asked: the name kept in the cache
// folder's display names, the colour written into the notebook's table of contents.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "quillmere/app/state/dialogs_state.hpp"

namespace quillmere {

struct AppState;

// The change applied: a new name stored when it differs from the notebook's, then the colour (through
// the open share for a notebook on a server; on a worker for a local folder, whose listing is read
// again when it is written).
[[nodiscard]] std::expected<void, std::string> apply_notebook_properties(AppState& state,
                                                                       const NotebookPropertiesChange& change);

// The colour written into the table of contents of the notebook folder at `path`.
[[nodiscard]] std::expected<void, std::string> colour_notebook_folder(const std::string& path,
                                                                    const std::filesystem::path& cache_dir,
                                                                    std::uint32_t colour);

}  // namespace quillmere
