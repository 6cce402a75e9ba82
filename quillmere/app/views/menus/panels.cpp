#include "quillmere/app/views/menus/panels.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "notebook/notebook.hpp"
#include "quillmere/app/views/shell/menu_rows.hpp"
#include "quillmere/app/views/shell/galleries.hpp"

namespace quillmere {

std::optional<std::string_view> style_name(std::string_view key) {
  for (const notebook::StyleSlot& s : notebook::kStyleSlots)
    if (s.key == key) return s.label;
  return std::nullopt;
}

ui::Id sync_button_id() { return ui::ui_id_with(ui::kRootId, "sync-button"); }

void sync_status_button(ui::UiContext& ctx, const SyncButtonLook& look) {
  const ui::Id popup = ui::ui_id_with(ui::kRootId, "sync-status");
  const ui::Id id = sync_button_id();
  const bool open = ui::ui_popup_is_open(ctx, popup);
  const IconLayers icon{look.icon};
  const ui::UiResponse response = icon_button(ctx, id, icon, open);
  set_toggle_state(ctx, id, std::nullopt);
  if (look.update) {
    // The dot in the button's corner: a box painted over the button's own face.
    for (auto node = ctx.nodes.rbegin(); node != ctx.nodes.rend(); ++node) {
      if (node->id != id) continue;
      node->decorations.push_back({ui::Rect{kButtonSize - 8, 1, kButtonSize - 1, 8}, ctx.theme.focus, 3.5f});
      break;
    }
  }
  ui::ui_tooltip(ctx, look.title, "", look.update ? std::optional<std::string_view>(*look.update) : std::nullopt);
  if (ui::AccessNode* access = ui::ui_node_access(ctx, id)) {
    access->label = "Notebook Sync Status";
    access->value = look.title;
    if (look.update) access->description = "Quillmere " + *look.update;
    access->has_popup_menu = true;
    access->expanded = open;
  }
  if (!response.clicked) return;
  if (open) {
    ui::ui_close_popups(ctx, popup);
  } else {
    ui::ui_open_popup(ctx, popup);
  }
}

}  // namespace quillmere
