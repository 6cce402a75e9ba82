// The popup stack's operations. Cutting the stack (`cut_popups`, with the input rules) is the one
// closing step every path ends in.
#include "ui/lib/popup.hpp"

#include "ui/lib/input.hpp"

namespace ui {

std::optional<std::size_t> popup_index(const UiContext& ctx, Id id) {
  for (std::size_t i = 0; i < ctx.popups.size(); ++i)
    if (ctx.popups[i].id == id) return i;
  return std::nullopt;
}

bool ui_popup_is_open(const UiContext& ctx, Id id) { return popup_index(ctx, id).has_value(); }

PopupEntry* ui_popup_entry(UiContext& ctx, Id id) {
  const std::optional<std::size_t> index = popup_index(ctx, id);
  return index ? &ctx.popups[*index] : nullptr;
}

void ui_push_popup(UiContext& ctx, Id id, std::size_t depth, std::optional<Id> anchor_item) {
  // Cutting restores the focus from before the cut popups, which the new entry then keeps.
  cut_popups(ctx, depth);
  ctx.popups.push_back(PopupEntry{
      .saved_focus = ctx.focused,
      .highlighted = std::nullopt,
      .anchor_item = anchor_item,
      .query = {},
      .extra = std::nullopt,
      .opened_at = ctx.now,
      .submenu_row = 0,
      .submenu_timer = SubmenuTimer::Idle,
      .submenu_due = {},
      .id = id,
  });
  ctx.focused = id;
  ui_touch_state(ctx, id);
}

void ui_open_popup(UiContext& ctx, Id id) {
  if (ui_popup_is_open(ctx, id)) return;
  std::optional<std::size_t> innermost;
  for (std::size_t index : ctx.parent_stack) {
    const std::optional<std::size_t> open = popup_index(ctx, ctx.nodes[index].id);
    if (open && (!innermost || *open > *innermost)) innermost = open;
  }
  ui_push_popup(ctx, id, innermost ? *innermost + 1 : 0, std::nullopt);
}

void ui_open_sub_popup(UiContext& ctx, Id id, Id parent, Id anchor_item) {
  const std::optional<std::size_t> index = popup_index(ctx, parent);
  if (!index) return;
  const std::size_t above = *index + 1;
  if (above < ctx.popups.size() && ctx.popups[above].id == id) return;
  ui_push_popup(ctx, id, above, anchor_item);
}

void ui_close_popups(UiContext& ctx, Id id) {
  const std::optional<std::size_t> index = popup_index(ctx, id);
  if (!index) return;
  std::size_t depth = *index;
  while (depth > 0 && ctx.popups[depth].anchor_item) --depth;
  cut_popups(ctx, depth);
}

void ui_close_popups_from(UiContext& ctx, std::size_t depth) { cut_popups(ctx, depth); }

}  // namespace ui
