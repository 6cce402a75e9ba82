#include "quillmere/app/state/palette_state.hpp"

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/state/ids.hpp"

namespace quillmere {

void open_palette(AppState& state, std::string_view query) {
  state.dialogs.palette.pending.reset();
  ui::ui_open_filter_popup(state.ui, palette_popup_id(), query);
  request_redraw(state);
}

}  // namespace quillmere
