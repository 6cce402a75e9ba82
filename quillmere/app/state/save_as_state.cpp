#include "quillmere/app/state/save_as_state.hpp"

#include <utility>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/state/ids.hpp"
#include "quillmere/app/state/library_paths.hpp"

namespace quillmere {

void open_save_as_dialog(AppState& state, std::shared_ptr<const ShownLibrary> notebook,
                         std::optional<std::string> section_path, SaveScope scope) {
  if (!section_path && state.section_view && notebook)
    section_path = library_section_path(*notebook, state.section_view->path);
  state.dialogs.save_as = SaveAsDialogState{std::move(section_path), std::move(notebook), 0, scope};
  ui::ui_open_popup(state.ui, save_as_popup_id());
  request_redraw(state);
}

}  // namespace quillmere
