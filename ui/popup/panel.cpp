#include "ui/popup/panel.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "ui/lib/declare.hpp"
#include "ui/lib/popup.hpp"

namespace ui {

void ui_place_popup(UiContext& ctx, Id popup, std::uint8_t role, const Placement& placement, float width) {
  const PopupStyle style = ui_popup_style(ctx.theme);
  const float p = style.padding;
  Placement placed = placement;
  bool beside_parent = false;
  if (const std::optional<std::size_t> index = popup_index(ctx, popup); index && *index > 0) {
    const PopupEntry& entry = ctx.popups[*index];
    if (entry.anchor_item) {
      const std::optional<Rect> row = ui_last_rect(ctx, *entry.anchor_item);
      const std::optional<Rect> parent = ui_last_rect(ctx, ctx.popups[*index - 1].id);
      if (row && parent) {
        placed = {placement_kind::Beside, {parent->x0, row->y0 - p, parent->x1, row->y1 + p}};
        beside_parent = true;
      }
    }
  }
  if (!beside_parent) {
    Rect& a = placed.anchor;
    switch (placed.kind) {
      case placement_kind::Below:
        a.y0 -= 4;
        a.y1 += 4;
        break;
      case placement_kind::Beside:
        a.y0 -= p;
        a.y1 += p;
        break;
      case placement_kind::Dropdown:
        a = {a.x0 - p, a.y0 - p, a.x1 + p, a.y1 + p};
        break;
      default:
        break;
    }
  }
  NodeStyle panel;
  panel.width = SizeSpec::fixed(width, 1);
  panel.height = SizeSpec::fit_children(1);
  panel.padding = {p, p};
  panel.gap = p;
  panel.direction = kDirectionColumn;
  panel.radius = style.corner_radius;
  panel.background = style.fill;
  panel.border_color = style.border;
  panel.shadow_color = ctx.theme.shadow;
  panel.placement = placed;
  panel.role = role;
  ui_add_node(ctx, popup, panel);
}

PopupEntry& ui_open_popup_entry(UiContext& ctx, Id popup) {
  PopupEntry* entry = ui_popup_entry(ctx, popup);
  if (!entry) {
    std::fputs("Broken invariant: the popup is open\n", stderr);
    std::abort();
  }
  return *entry;
}

std::vector<NamedKey> ui_take_key_presses(UiContext& ctx, std::span<const Id> ids, std::span<const NamedKey> keys) {
  std::vector<NamedKey> taken;
  if (!ctx.focused || std::find(ids.begin(), ids.end(), *ctx.focused) == ids.end()) return taken;
  const auto record = ctx.responses.find(*ctx.focused);
  if (record == ctx.responses.end()) return taken;
  std::erase_if(record->second.events, [&](const UiEvent& event) {
    const auto* key = std::get_if<event::Key>(&event);
    if (!key) return false;
    const auto* named = std::get_if<NamedKey>(&key->key);
    if (!named || std::find(keys.begin(), keys.end(), *named) == keys.end()) return false;
    taken.push_back(*named);
    return true;
  });
  return taken;
}

}  // namespace ui
