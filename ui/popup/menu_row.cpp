#include "ui/popup/menu_row.hpp"

#include <utility>

#include "ui/access/access.hpp"
#include "ui/lib/declare.hpp"

namespace ui {

namespace menu_row_detail {

// The role table has no heading and no checkable menu item yet: headings are static text, and a
// checkable row is a menu item whose toggled state tells it apart.
std::uint8_t row_role(const MenuItem& item, std::uint8_t popup_role) {
  if (item.heading) return access_role::Heading;
  if (popup_role == access_role::Dialog) return access_role::ListBoxOption;
  return item.checked == CheckState::NotCheckable ? access_role::MenuItem : access_role::CheckMenuItem;
}

NodeStyle filling() {
  NodeStyle style;
  style.width = SizeSpec::fill(1, 0);
  style.height = SizeSpec::fill(1, 0);
  return style;
}

void describe_row(UiContext& ctx, const MenuItem& item, std::uint8_t popup_role, bool highlighted) {
  AccessNode* access = ui_node_access(ctx, ui_current_parent(ctx));
  if (!access) return;
  access->role = row_role(item, popup_role);
  access->label = std::string(item.label);
  if (item.checked != CheckState::NotCheckable) access->toggled = item.checked == CheckState::Checked;
  if (item.submenu) {
    access->has_popup_menu = true;
    access->expanded = false;
  }
  if (highlighted) access->selected = true;
  if (item.disabled) access->disabled = true;
  // A menu's row has its shortcut as its keyboard shortcut; a dialog-role popup's rows are described by it.
  if (!item.shortcut.empty()) {
    if (popup_role == access_role::Dialog) access->description = std::string(item.shortcut);
    else access->keyboard_shortcut = std::string(item.shortcut);
  }
}

}  // namespace menu_row_detail

FilterRows build_filter_rows(std::span<const MenuItem> items, std::vector<std::size_t> visible, bool unfiltered,
                             float separator_height) {
  FilterRows rows;
  rows.items = items;
  rows.separator_height = separator_height;
  rows.unfiltered = unfiltered;
  rows.position.assign(items.size(), std::nullopt);
  rows.separators.assign(visible.size() + 1, 0);
  std::size_t count = 0;
  for (std::size_t r = 0; r < visible.size(); ++r) {
    rows.position[visible[r]] = r;
    if (unfiltered && r > 0 && items[visible[r]].separator_before) ++count;
    rows.separators[r] = count;
  }
  rows.separators[visible.size()] = count;
  for (const MenuItem& item : items)
    if (item.icon || item.checked == CheckState::Checked) rows.icon_column = true;
  rows.visible = std::move(visible);
  return rows;
}

void ui_menu_row(UiContext& ctx, const PopupStyle& style, const FilterRows& rows, std::uint8_t role,
                 const MenuRowRef& row) {
  using namespace menu_row_detail;
  const MenuItem& item = rows.items[row.item];
  describe_row(ctx, item, role, row.highlighted);

  if (rows.unfiltered && item.separator_before && row.row > 0) {
    NodeStyle rule;
    rule.flags = node_flag::overlay;
    rule.overlay_offset = {0, -(style.separator_height + 1) / 2};
    rule.width = SizeSpec::fill(1, 0);
    rule.height = SizeSpec::fixed(1, 1);
    rule.inset = {style.rule_inset, 0, style.rule_inset, 0};
    rule.background = style.rule;
    ui_add_node(ctx, ui_id(ctx, "rule"), rule);
    ui_pop(ctx);
  }

  const Rgba label_colour = item.heading ? style.muted_text : item.disabled ? style.disabled_text : style.text;
  NodeStyle body = filling();
  body.direction = kDirectionRow;
  body.gap = 6;
  body.padding = {style.row_padding, 0};
  body.radius = style.row_radius;
  if (row.highlighted) {
    body.background = style.highlight;
    body.border_color = style.highlight_border;
  }
  ui_add_node(ctx, ui_id(ctx, "item"), body);

  if (rows.icon_column) {
    NodeStyle icon;
    icon.width = SizeSpec::fixed(16, 1);
    icon.height = SizeSpec::fill(1, 0);
    Rgba colour = label_colour;
    if (item.checked == CheckState::Checked) {
      icon.icon = kCheckMarkSvg;
    } else if (item.icon) {
      icon.icon = item.icon;
      if (item.icon_color) colour = {item.icon_color->r, item.icon_color->g, item.icon_color->b, label_colour.a};
    }
    if (item.disabled) colour = color_mix(colour, style.fill, 0.5f);
    icon.text_color = colour;
    ui_add_node(ctx, ui_id(ctx, "icon"), icon);
    ui_pop(ctx);
  }

  NodeStyle label;
  label.text = item.label;
  label.font_size = item.heading ? style.text_size - 2 : style.text_size;
  label.bold = item.heading ? 1 : 0;
  label.font_family = item.font_family;
  label.wrap = WrapMode::None;
  Rgba text_colour = item.text_color ? *item.text_color : item.chip_color ? chip_label_colour(*item.chip_color)
                                                     : label_colour;
  if (item.disabled) text_colour = color_mix(text_colour, item.chip_color ? *item.chip_color : style.fill, 0.5f);
  label.text_color = text_colour;
  if (!item.chip_color) {
    label.width = SizeSpec::fill(1, 0);
    label.height = SizeSpec::fill(1, 0);
    ui_add_node(ctx, ui_id(ctx, "text"), label);
    ui_pop(ctx);
  } else {
    label.width = SizeSpec::content(1);
    label.height = SizeSpec::fixed(style.row_height - 4, 1);
    label.padding = {2, 0};
    label.background = item.chip_color;
    ui_add_node(ctx, ui_id(ctx, "text"), label);
    ui_pop(ctx);
    ui_add_node(ctx, ui_id(ctx, "rest"), filling());
    ui_pop(ctx);
  }

  if (item.submenu || !item.shortcut.empty()) {
    NodeStyle shortcut;
    shortcut.text = item.submenu ? kSubmenuMark : item.shortcut;
    shortcut.font_size = style.text_size;
    shortcut.width = SizeSpec::content(1);
    shortcut.height = SizeSpec::fill(1, 0);
    shortcut.text_color = style.muted_text;
    ui_add_node(ctx, ui_id(ctx, "shortcut"), shortcut);
    ui_pop(ctx);
  }
  ui_pop(ctx);
}

}  // namespace ui
