#include "quillmere/app/state/dialogs_state.hpp"

#include <utility>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/state/ids.hpp"
#include "quillmere/start/settings.hpp"

namespace quillmere {

void open_customize_tags_dialog(AppState& state) {
  CustomizeTagsState record;
  record.working = user_tags(state.settings);
  if (!record.working.empty()) record.selected = 0;
  state.dialogs.customize_tags = std::move(record);
  ui::ui_open_popup(state.ui, customize_tags_popup_id());
  request_redraw(state);
}

}  // namespace quillmere
