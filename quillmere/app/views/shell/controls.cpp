// The small shared controls. Every control leaves the parent stack as it found it; a control with
// children pops itself after them.
#include "quillmere/app/views/shell/controls.hpp"

#include <chrono>

namespace quillmere {

namespace controls_detail {

constexpr std::uint8_t kNoNumberTag = 0;
constexpr std::uint8_t kNumberTag = 1;
constexpr auto kSubmenuDelay = std::chrono::milliseconds(200);

// The first layer as the node's own icon, the others as overlays drawn over it in the same colour.
void icon_layers(ui::UiContext& ctx, std::span<const std::string_view> icon, ui::Rgba colour) {
  for (std::size_t i = 1; i < icon.size(); ++i) {
    ui::NodeStyle layer;
    layer.width = ui::SizeSpec::fill();
    layer.height = ui::SizeSpec::fill();
    layer.icon = icon[i];
    layer.text_color = colour;
    layer.text_align = ui::kAlignCentre;
    layer.flags = ui::node_flag::overlay;
    (void)ui_add_node(ctx, ui::ui_id_indexed(ui::ui_current_parent(ctx), "layer", i), layer);
    ui::ui_pop(ctx);
  }
}

ui::NodeStyle icon_node(std::span<const std::string_view> icon, ui::Rgba colour, float width) {
  ui::NodeStyle s;
  s.width = ui::SizeSpec::fixed(width);
  s.height = ui::SizeSpec::fixed(kButtonSize);
  if (!icon.empty()) s.icon = icon.front();
  s.text_color = colour;
  s.text_align = ui::kAlignCentre;
  return s;
}

void leaf_icon(ui::UiContext& ctx, ui::Id id, std::span<const std::string_view> icon, ui::Rgba colour,
               float width = kButtonSize) {
  (void)ui_add_node(ctx, id, icon_node(icon, colour, width));
  icon_layers(ctx, icon, colour);
  ui::ui_pop(ctx);
}

void chevron(ui::UiContext& ctx, ui::Id id, ui::Rgba colour, float width = 10) {
  const std::string_view layers[] = {kChevronIcon};
  leaf_icon(ctx, id, layers, colour, width);
}

ui::Rgba scaled_alpha(ui::Rgba colour, float by) {
  colour.a *= by;
  return colour;
}

// The rounded box laid over a control's parts.
ui::NodeStyle overlay_box(float width) {
  ui::NodeStyle s;
  s.width = ui::SizeSpec::fixed(width);
  s.height = ui::SizeSpec::fixed(kButtonSize);
  s.radius = 4;
  s.flags = ui::node_flag::overlay;
  return s;
}

bool inside(const ui::Rect& r, ui::Point p) { return p.x >= r.x0 && p.y >= r.y0 && p.x < r.x1 && p.y < r.y1; }

}  // namespace controls_detail

using namespace controls_detail;

std::optional<ui::Rgba> idle_face(const ui::UiTheme& theme) {
  if (theme.control_fill.a > 0) return theme.control_fill;
  return std::nullopt;
}

ui::Rgba faded(ui::Rgba colour) { return scaled_alpha(colour, 0.35f); }

void icon_leaf(ui::UiContext& ctx, ui::Id id, std::span<const std::string_view> icon, ui::Rgba colour, float width) {
  leaf_icon(ctx, id, icon, colour, width);
}

ui::Id control_id(const ui::UiContext& ctx, std::string_view key) { return ui::ui_id(ctx, key); }
ui::Id control_id(const ui::UiContext& ctx, std::string_view key, std::uint64_t index) {
  return ui::ui_id_indexed(ui::ui_current_parent(ctx), key, index);
}
ui::Id control_id(const ui::UiContext& ctx, std::optional<std::uint64_t> number) {
  return number ? ui::ui_id_number_tag(ctx, *number, kNumberTag) : ui::ui_id_number_tag(ctx, 0, kNoNumberTag);
}

ui::UiResponse icon_button(ui::UiContext& ctx, ui::Id id, std::span<const std::string_view> icon, bool lit,
                           std::optional<ui::Rgba> icon_colour) {
  const ui::Rgba lit_colour = ui::color_mix_35(ctx.theme);
  const ui::Rgba colour = icon_colour.value_or(ctx.theme.text);
  ui::NodeStyle s = icon_node(icon, colour, kButtonSize);
  s.radius = 4;
  s.background = lit ? std::optional(lit_colour) : idle_face(ctx.theme);
  s.hover_background = lit_colour;
  s.flags = ui::node_flag::clickable;
  s.role = ui::access_role::Button;
  (void)ui_add_node(ctx, id, s);
  icon_layers(ctx, icon, colour);
  ui::ui_pop(ctx);
  ui::ui_set_toggled(ctx, id, lit);
  return ui::ui_response(ctx, id);
}

ui::UiResponse icon_button(ui::UiContext& ctx, std::string_view key, std::span<const std::string_view> icon, bool lit,
                           std::optional<ui::Rgba> icon_colour) {
  return icon_button(ctx, control_id(ctx, key), icon, lit, icon_colour);
}
ui::UiResponse icon_button(ui::UiContext& ctx, std::string_view key, std::uint64_t index,
                           std::span<const std::string_view> icon, bool lit, std::optional<ui::Rgba> icon_colour) {
  return icon_button(ctx, control_id(ctx, key, index), icon, lit, icon_colour);
}
ui::UiResponse icon_button(ui::UiContext& ctx, std::optional<std::uint64_t> number,
                           std::span<const std::string_view> icon, bool lit, std::optional<ui::Rgba> icon_colour) {
  return icon_button(ctx, control_id(ctx, number), icon, lit, icon_colour);
}

void set_toggle_state(ui::UiContext& ctx, ui::Id id, std::optional<bool> toggled) {
  if (ui::AccessNode* access = ui::ui_node_access(ctx, id)) access->toggled = toggled;
}

ui::Id greyed_icon_button(ui::UiContext& ctx, ui::Id id, std::span<const std::string_view> icon,
                          std::optional<bool> toggled) {
  ui::NodeStyle s = icon_node(icon, faded(ctx.theme.text), kButtonSize);
  s.role = ui::access_role::Button;
  (void)ui_add_node(ctx, id, s);
  icon_layers(ctx, icon, faded(ctx.theme.text));
  ui::ui_pop(ctx);
  if (ui::AccessNode* access = ui::ui_node_access(ctx, id)) access->disabled = true;
  set_toggle_state(ctx, id, toggled);
  return id;
}

ui::Id icon_arrow_button(ui::UiContext& ctx, ui::Id id, std::span<const std::string_view> icon, bool arrow,
                         std::optional<ui::Rgba> icon_colour) {
  ui::NodeStyle s;
  s.width = ui::SizeSpec::fit_children();
  s.height = ui::SizeSpec::fixed(kButtonSize);
  s.role = ui::access_role::Button;
  (void)ui_add_node(ctx, id, s);
  leaf_icon(ctx, ui::ui_id_with(id, "icon"), icon, faded(icon_colour.value_or(ctx.theme.text)));
  if (arrow) chevron(ctx, ui::ui_id_with(id, "arrow"), faded(ctx.theme.muted_text));
  ui::ui_pop(ctx);
  if (ui::AccessNode* access = ui::ui_node_access(ctx, id)) {
    access->disabled = true;
    access->has_popup_menu = arrow;
  }
  return id;
}

ui::Placement popup_below(const ui::UiContext& ctx, std::optional<ui::Rect> anchor) {
  const ui::PopupStyle style = ui::ui_popup_style(ctx.theme);
  const float inset = style.padding + style.row_padding - 3;
  ui::Rect r = anchor.value_or(ui::Rect{});
  r.x0 -= inset;
  r.x1 -= inset;
  return {ui::placement_kind::Below, r};
}

ui::Placement split_button(ui::UiContext& ctx, ui::Id id, std::span<const std::string_view> icon, bool lit,
                           ui::Id popup) {
  const bool open = ui::ui_popup_is_open(ctx, popup);
  const ui::Rgba lit_colour = ui::color_mix_35(ctx.theme);
  ui::NodeStyle s;
  s.width = ui::SizeSpec::fixed(32);
  s.height = ui::SizeSpec::fixed(kButtonSize);
  s.radius = 4;
  s.background = lit || open ? std::optional(lit_colour) : idle_face(ctx.theme);
  s.hover_background = lit_colour;
  s.flags = ui::node_flag::clickable;
  s.role = ui::access_role::Button;
  (void)ui_add_node(ctx, id, s);
  leaf_icon(ctx, ui::ui_id_with(id, "icon"), icon, ctx.theme.text);
  chevron(ctx, ui::ui_id_with(id, "arrow"), ctx.theme.muted_text);
  ui::ui_pop(ctx);
  ui::ui_set_popup_owner(ctx, id, popup);
  ui::ui_set_toggled(ctx, id, lit);
  if (ui::ui_response(ctx, id).press_began) ui::ui_open_popup(ctx, popup);
  return popup_below(ctx, ui::ui_last_rect(ctx, id));
}

ui::UiResponse menu_button(ui::UiContext& ctx, ui::Id id, std::string_view label,
                           std::span<const std::string_view> icon, std::optional<ui::Rgba> colour_bar, bool active,
                           ui::Id popup) {
  const ui::Id button = ui::ui_id_with(id, "button");
  const ui::Id menu = ui::ui_id_with(id, "menu");
  const bool button_hovered = ctx.hovered == button;
  const bool menu_hovered = ctx.hovered == menu;
  const float lit = ui::ui_animate_to(ctx, ui::ui_id_with(id, "lit"), active || button_hovered ? 1.0f : 0.0f);
  const float ring =
      ui::ui_animate_to(ctx, ui::ui_id_with(id, "ring"), menu_hovered || ui::ui_popup_is_open(ctx, popup) ? 1.0f : 0.0f);
  const ui::Rgba lit_colour = ui::color_mix_35(ctx.theme);

  ui::NodeStyle box;
  box.width = ui::SizeSpec::fit_children();
  box.height = ui::SizeSpec::fixed(kButtonSize);
  (void)ui_add_node(ctx, id, box);

  ui::NodeStyle b;
  b.width = ui::SizeSpec::fixed(kButtonSize);
  b.height = ui::SizeSpec::fixed(kButtonSize);
  b.flags = ui::node_flag::clickable;
  b.role = ui::access_role::Button;
  (void)ui_add_node(ctx, button, b);
  {
    ui::NodeStyle face = overlay_box(26);
    face.background = lit > 0 ? std::optional(scaled_alpha(lit_colour, lit)) : idle_face(ctx.theme);
    (void)ui_add_node(ctx, ui::ui_id_with(id, "face"), face);
    ui::ui_pop(ctx);
    (void)ui_add_node(ctx, ui::ui_id_with(id, "icon"), icon_node(icon, ctx.theme.text, kButtonSize));
    icon_layers(ctx, icon, ctx.theme.text);
    if (colour_bar) ui::ui_add_shape(ctx, ui::Rect{3, 16, 19, 19}, *colour_bar, 0);
    ui::ui_pop(ctx);
  }
  ui::ui_pop(ctx);
  ui::ui_set_toggled(ctx, button, active);
  if (ui::AccessNode* access = ui::ui_node_access(ctx, button)) access->label = std::string(label);

  ui::NodeStyle m = icon_node({}, ctx.theme.muted_text, 10);
  const std::string_view chevron_layer[] = {kChevronIcon};
  m.icon = chevron_layer[0];
  m.flags = ui::node_flag::clickable;
  m.role = ui::access_role::Button;
  (void)ui_add_node(ctx, menu, m);
  ui::ui_pop(ctx);
  ui::ui_set_popup_owner(ctx, menu, popup);
  if (ui::AccessNode* access = ui::ui_node_access(ctx, menu)) access->label = std::string(label) + " Options";
  if (ui::ui_response(ctx, menu).press_began) ui::ui_open_popup(ctx, popup);

  ui::NodeStyle r = overlay_box(32);
  if (ring > 0) r.border_color = scaled_alpha(lit_colour, ring);
  (void)ui_add_node(ctx, ui::ui_id_with(id, "ring"), r);
  ui::ui_pop(ctx);
  ui::ui_pop(ctx);
  return ui::ui_response(ctx, button);
}

void combo_box(ui::UiContext& ctx, ui::Id id, std::string_view label, std::string_view value, ui::SizeSpec width,
               ui::Id popup, bool enabled) {
  const ui::UiTheme& theme = ctx.theme;
  ui::NodeStyle s;
  s.width = width;
  s.height = ui::SizeSpec::fixed(kButtonSize);
  s.padding = {8, 0};
  s.radius = 4;
  s.background = theme.background;
  s.border_color = enabled ? theme.border : faded(theme.border);
  if (enabled) {
    s.hover_border_color = theme.focus;
    s.flags = ui::node_flag::clickable;
  }
  s.role = ui::access_role::ComboBox;
  (void)ui_add_node(ctx, id, s);
  ui::NodeStyle text;
  text.width = ui::SizeSpec::fill(1, 0);
  text.height = ui::SizeSpec::fixed(kButtonSize);
  text.text = value;
  text.text_color = enabled ? theme.text : faded(theme.text);
  text.wrap = ui::WrapMode::Ellipsize;
  (void)ui_add_node(ctx, ui::ui_id_with(id, "text"), text);
  ui::ui_pop(ctx);
  chevron(ctx, ui::ui_id_with(id, "arrow"), enabled ? theme.muted_text : faded(theme.muted_text), 12);
  ui::ui_pop(ctx);
  ui::ui_set_popup_owner(ctx, id, popup);
  if (ui::AccessNode* access = ui::ui_node_access(ctx, id)) {
    access->label = std::string(label);
    access->value = std::string(value);
    access->disabled = !enabled;
  }
  if (enabled && ui::ui_response(ctx, id).press_began) ui::ui_open_popup(ctx, popup);
}

void combo_box(ui::UiContext& ctx, ui::Id id, std::string_view label, std::string_view value, float width,
               ui::Id popup, bool enabled) {
  combo_box(ctx, id, label, value, ui::SizeSpec::fixed(width), popup, enabled);
}

void font_family_box(ui::UiContext& ctx, ui::Id id, std::string_view text, ui::Id popup, bool enabled) {
  combo_box(ctx, id, "Font", text, ui::SizeSpec::fixed(140, 0.6f), popup, enabled);
}

TextButtonLook push_button_look(const ui::UiTheme& theme) {
  const float em = theme.text_size;
  TextButtonLook look;
  look.fill = theme.border;  // the theme's control colour
  look.hover = ui::color_mix_35(theme);
  look.hover_border = theme.focus;
  look.height = 2 * em;
  look.padding = 0.75f * em;
  return look;
}

TextButtonLook card_button_look(const ui::UiTheme& theme) {
  TextButtonLook look;
  look.fill = ui::Rgba{0, 0, 0, 0};
  look.hover = theme.background_tone1;
  return look;
}

ui::UiResponse text_button(ui::UiContext& ctx, ui::Id id, std::string_view text) {
  return text_button(ctx, id, text, push_button_look(ctx.theme));
}

ui::UiResponse text_button(ui::UiContext& ctx, ui::Id id, std::string_view text, const TextButtonLook& look) {
  ui::UiResponse response = ui::ui_response(ctx, id);
  ui::NodeStyle s;
  s.width = look.width ? ui::SizeSpec::fixed(*look.width) : ui::SizeSpec::content(1);
  s.height = ui::SizeSpec::fixed(look.height);
  s.padding = {look.padding, 0};
  s.text = text;
  s.text_color = look.text;
  s.text_align = ui::kAlignCentre;
  s.radius = 4;
  s.background = look.fill;
  s.hover_background = look.hover;
  s.hover_border_color = look.hover_border;
  s.flags = ui::node_flag::clickable;
  s.role = ui::access_role::Button;
  (void)ui_add_node(ctx, id, s);
  if (ui::AccessNode* node = ui::ui_node_access(ctx, id)) node->label = std::string(look.access_label.value_or(text));
  ui::ui_pop(ctx);
  return response;
}

ui::UiResponse text_label(ui::UiContext& ctx, ui::Id id, std::string_view text) {
  ui::NodeStyle s;
  s.width = ui::SizeSpec::content();
  s.height = ui::SizeSpec::fixed(kButtonSize);
  s.padding = {4, 0};
  s.text = text;
  s.text_align = ui::kAlignCentre;
  s.radius = 4;
  s.hover_background = ui::color_mix_35(ctx.theme);
  s.flags = ui::node_flag::clickable;
  s.role = ui::access_role::Button;
  (void)ui_add_node(ctx, id, s);
  ui::ui_pop(ctx);
  return ui::ui_response(ctx, id);
}

ui::UiResponse check_box(ui::UiContext& ctx, ui::Id id, std::string_view label, bool checked) {
  const ui::UiTheme& theme = ctx.theme;
  const float em = theme.text_size;
  const ui::UiResponse response = ui::ui_response(ctx, id);
  ui::NodeStyle row;
  row.width = ui::SizeSpec::fit_children();
  row.height = ui::SizeSpec::fixed(2 * em);
  row.gap = 8;
  row.flags = ui::node_flag::clickable;
  row.role = ui::access_role::CheckBox;
  (void)ui_add_node(ctx, id, row);
  ui::NodeStyle box;
  box.width = ui::SizeSpec::fixed(16);
  box.height = ui::SizeSpec::fixed(16);
  box.offset = {0, em - 8};
  box.radius = 3;
  if (checked) {
    box.background = theme.focus;
    box.border_color = theme.focus;
    box.icon = kCheckIcon;
    box.text_color = ui::Rgba{1, 1, 1, 1};
    box.text_align = ui::kAlignCentre;
  } else {
    box.background = theme.background;
    box.border_color = response.hovered ? theme.focus : theme.border;
  }
  (void)ui_add_node(ctx, ui::ui_id_with(id, "box"), box);
  ui::ui_pop(ctx);
  ui::NodeStyle text;
  text.width = ui::SizeSpec::content();
  text.height = ui::SizeSpec::fixed(2 * em);
  text.text = label;
  (void)ui_add_node(ctx, ui::ui_id_with(id, "label"), text);
  ui::ui_pop(ctx);
  ui::ui_pop(ctx);
  ui::ui_set_toggled(ctx, id, checked);
  if (ui::AccessNode* access = ui::ui_node_access(ctx, id)) access->label = std::string(label);
  return response;
}

void menu_submenus(ui::UiContext& ctx, ui::Id popup, std::span<const ui::MenuItem> rows,
                   const std::function<std::optional<ui::Id>(std::size_t)>& submenu_of) {
  ui::PopupEntry* entry = ui::ui_popup_entry(ctx, popup);
  if (!entry) return;
  const ui::Id row_parent = ui::ui_id_with(popup, "rows");
  const auto opens = [&](std::size_t row) -> std::optional<ui::Id> {
    if (row >= rows.size() || !rows[row].submenu || rows[row].disabled) return std::nullopt;
    return submenu_of(row);
  };
  const ui::NamedKey right[] = {ui::NamedKey::ArrowRight};
  const ui::Id owners[] = {popup};
  const bool key = !ui::ui_take_key_presses(ctx, owners, right).empty();
  if (key && entry->highlighted && opens(*entry->highlighted)) {
    entry->submenu_row = *entry->highlighted;
    entry->submenu_timer = ui::SubmenuTimer::Due;
    entry->submenu_due = ctx.now;
  } else if (ctx.pointer_present) {
    for (std::size_t row = 0; row < rows.size(); ++row) {
      const std::optional<ui::Rect> r = ui::ui_last_rect(ctx, ui::ui_id_number(row_parent, row));
      if (!r || !inside(*r, ctx.pointer_position)) continue;
      if (entry->submenu_row != row || entry->submenu_timer == ui::SubmenuTimer::Idle) {
        entry->submenu_row = row;
        entry->submenu_timer = ui::SubmenuTimer::Due;
        entry->submenu_due = ctx.now + kSubmenuDelay;
      }
      break;
    }
  }
  if (entry->submenu_timer != ui::SubmenuTimer::Due) return;
  if (ctx.now < entry->submenu_due) {
    ui::ui_request_repaint_at(ctx, entry->submenu_due);
    return;
  }
  entry->submenu_timer = ui::SubmenuTimer::Done;
  const std::size_t row = entry->submenu_row;
  if (const std::optional<ui::Id> sub = opens(row)) {
    ui::ui_open_sub_popup(ctx, *sub, popup, ui::ui_id_number(row_parent, row));
  } else if (const std::optional<std::size_t> depth = ui::popup_index(ctx, popup)) {
    ui::ui_close_popups_from(ctx, *depth + 1);
  }
}

}  // namespace quillmere
