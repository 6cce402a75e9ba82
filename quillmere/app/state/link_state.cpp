#include "quillmere/app/state/link_state.hpp"

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/state/ids.hpp"

namespace quillmere {

void open_link_popup(AppState& state) {
  if (!state.canvas) return;
  std::optional<canvas::LinkDialogValues> values = canvas::link_at_selection(*state.canvas);
  if (!values) return;
  state.links.dialog = LinkDialogState{std::move(values->label), std::move(values->address), {}};
  ui::ui_open_popup(state.ui, link_popup_id());
  ui::ui_focus(state.ui, link_dialog_id("address"));
  request_redraw(state);
}

}  // namespace quillmere
