#include "quillmere/app/state/new_notebook_state.hpp"

#include <algorithm>
#include <vector>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/state/ids.hpp"
#include "quillmere/library/display_names.hpp"

namespace quillmere {

std::string default_icloud_notebook_name(std::span<const std::string> open_names) {
  const std::string base = "iCloud Notebook";
  std::string name = base;
  for (std::size_t n = 2; std::find(open_names.begin(), open_names.end(), name) != open_names.end(); ++n)
    name = base + " " + std::to_string(n);
  return name;
}

void open_new_icloud_notebook(AppState& state) {
  std::vector<std::string> open_names;
  if (state.library && state.library->kind == ShownLibraryKind::NotebookFolder)
    open_names.push_back(notebook_display_name(state.cache_dir, state.library->path));
  state.dialogs.new_icloud_notebook = NewICloudNotebookState{default_icloud_notebook_name(open_names), std::nullopt};
  ui::ui_open_popup(state.ui, new_icloud_notebook_popup_id());
  ui::ui_focus(state.ui, new_icloud_notebook_name_id());
  request_redraw(state);
}

}  // namespace quillmere
