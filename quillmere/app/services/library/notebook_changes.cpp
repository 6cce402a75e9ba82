#include "quillmere/app/services/library/notebook_changes.hpp"

#include "notebook/notebook.hpp"
#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/services/jobs/continuations.hpp"
#include "quillmere/app/services/undo/notebook_jobs.hpp"
#include "quillmere/library/display_names.hpp"
#include "quillmere/library/smb_location.hpp"

namespace quillmere {

std::expected<void, std::string> apply_notebook_properties(AppState& state, const NotebookPropertiesChange& change) {
  const std::string& path = change.notebook.path;
  if (change.name != change.notebook.name)
    if (auto stored = store_display_name(state.cache_dir, path, change.name); !stored) return stored;
  if (change.colour) {
    if (is_server_location(path)) {
      // No folder reading reaches it: the colour goes through the open notebook's share connection.
      auto library = library_for_change(state, path);
      if (!library) return std::unexpected("Couldn't colour the notebook: " + library.error());
      auto coloured = with_library_notebook(
          **library, [&](notebook::Notebook& notebook) { return notebook::set_notebook_color(notebook, *change.colour); });
      if (!coloured) return std::unexpected(std::string("Couldn't colour the notebook: That notebook is closed"));
      if (!*coloured) return std::unexpected("Couldn't colour the notebook: " + notebook::to_string(coloured->error()));
    } else {
      // Written on a worker; the listing is read again when it is done.
      colour_notebook_in_background(state, path, *change.colour);
    }
  }
  request_redraw(state);
  return {};
}

std::expected<void, std::string> colour_notebook_folder(const std::string& path, const std::filesystem::path& cache_dir,
                                                        std::uint32_t colour) {
  auto notebook = notebook::list_notebook_folder(path, cache_dir.string());
  if (!notebook) return std::unexpected("Couldn't colour the notebook: " + notebook::to_string(notebook.error()));
  if (auto coloured = notebook::set_notebook_color(*notebook, colour); !coloured)
    return std::unexpected("Couldn't colour the notebook: " + notebook::to_string(coloured.error()));
  return {};
}

}  // namespace quillmere
