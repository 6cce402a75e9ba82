#include "ui/popup/menu.hpp"

#include <algorithm>

#include "ui/access/role.hpp"
#include "ui/lib/popup.hpp"
#include "ui/popup/filter_list.hpp"
#include "ui/popup/menu_row.hpp"

namespace ui {

float menu_width(UiContext& ctx, const Placement& placement, std::span<const MenuItem> items) {
  const PopupStyle style = ui_popup_style(ctx.theme);
  const auto measure = [&](std::string_view text, std::optional<std::string_view> family = std::nullopt) {
    return ui_shape_text(ctx.text, text, false, false, family, ctx.frame, style.text_size)->width();
  };
  float label = 0, shortcut = 0;
  bool icons = false;
  for (const MenuItem& item : items) {
    // A font menu's label is drawn in its own family, which may be wider than the menu's.
    label = std::max(label, measure(item.label, item.font_family) + (item.chip_color ? 4.0f : 0.0f));
    if (item.submenu) shortcut = std::max(shortcut, measure(kSubmenuMark));
    else if (!item.shortcut.empty()) shortcut = std::max(shortcut, measure(item.shortcut));
    icons = icons || item.icon || item.checked == CheckState::Checked;
  }
  float width = label + (shortcut > 0 ? shortcut + 18 : 0) + (icons ? 22.0f : 0.0f) + (items.size() > 12 ? 12.0f : 0.0f) +
                2 * (style.padding + style.row_padding);
  const float anchor_width = placement.anchor.x1 - placement.anchor.x0;
  if (placement.kind == placement_kind::Below) width = std::max(width, anchor_width);
  if (placement.kind == placement_kind::Dropdown) width = std::max(width, anchor_width + 2 * style.padding);
  return std::max(width, 140.0f);
}

std::optional<std::size_t> ui_menu_popup(UiContext& ctx, Id popup, const Placement& placement,
                                         std::span<const MenuItem> items, std::optional<std::string_view> placeholder) {
  if (!ui_popup_is_open(ctx, popup)) return std::nullopt;
  const float width = menu_width(ctx, placement, items);
  const FilterMode modes[] = {{"", items}};
  const std::optional<FilterChoice> choice = ui_filter_list(ctx, popup, access_role::Menu, placement, modes,
                                                            placeholder, width, ui_popup_style(ctx.theme).row_height);
  if (!choice) return std::nullopt;
  return choice->item;
}

}  // namespace ui
