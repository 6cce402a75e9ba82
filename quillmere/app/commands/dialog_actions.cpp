#include "quillmere/app/commands/dialog_actions.hpp"

#include "quillmere/app/commands/tag_pictures.hpp"
#include "quillmere/app/services/library/notebook_changes.hpp"
#include "quillmere/app/services/themes/themes.hpp"

namespace quillmere {

std::expected<void, std::string> run_dialog_action(AppState& state, const DialogAction& action) {
  return std::visit(onestore::overloaded{
                        [&](const NotebookPropertiesChange& change) { return apply_notebook_properties(state, change); },
                        [&](const ImportTagPicture&) { return import_tag_picture(state); },
                        [&](const RestyleShownPage&) -> std::expected<void, std::string> {
                          restyle_shown_page(state);  // a page it cannot restyle keeps its styles
                          return {};
                        },
                    },
                    action);
}

}  // namespace quillmere
