#include "quillmere/app/views/body/dialog_rows.hpp"

#include <algorithm>
#include <string>

#include "draw/render/icon/builtin_icons.hpp"
#include "quillmere/app/views/page/page_area.hpp"

namespace quillmere {

namespace dialog_rows_detail {

ui::NodeStyle text_row(std::string_view text, float height) {
  ui::NodeStyle style;
  style.text = text;
  style.width = ui::SizeSpec::fill(1);
  style.height = ui::SizeSpec::fixed(height);
  style.wrap = ui::WrapMode::Ellipsize;
  return style;
}

void label_line(ui::UiContext& ui, std::string_view text, float u) {
  (void)ui::ui_leaf(ui, ui::IdKey::of(text), text_row(text, 0.8f * u + 4));
}

ui::NodeStyle field_node(const FieldStyle& style) {
  ui::NodeStyle field;
  field.width = ui::SizeSpec::fill(1);
  field.height = ui::SizeSpec::fixed(style.height);
  field.background = style.fill;
  field.border_color = style.border;
  field.text_color = style.text;
  field.radius = 4;
  field.padding = {6, 6};
  return field;
}

void label_field(ui::UiContext& ui, ui::Id field, std::string_view label) {
  if (ui::AccessNode* node = ui::ui_node_access(ui, field)) node->label = field_access_label(label);
}

}  // namespace dialog_rows_detail

void dialog_label(ui::UiContext& ui, std::string_view text, float u) { dialog_rows_detail::label_line(ui, text, u); }

void dialog_hint(ui::UiContext& ui, std::string_view key, std::string_view text, ui::Rgba colour, float u) {
  ui::NodeStyle style = dialog_rows_detail::text_row(text, 0.8f * u + 4);
  style.text_color = colour;
  style.wrap = ui::WrapMode::Wrap;
  style.height = ui::SizeSpec::content();
  (void)ui::ui_leaf(ui, ui::IdKey::of(key), style);
}

void dialog_title(ui::UiContext& ui, std::string_view key, std::string_view text, bool emphasis, float u) {
  ui::NodeStyle style = dialog_rows_detail::text_row(text, 1.6f * u);
  style.font_size = 1.15f * u;
  style.bold = emphasis ? 1 : 0;
  (void)ui::ui_leaf(ui, ui::IdKey::of(key), style);
}

void dialog_text(ui::UiContext& ui, std::string_view key, std::string_view text, bool emphasis, float u) {
  ui::NodeStyle style = dialog_rows_detail::text_row(text, 0);
  style.height = ui::SizeSpec::content();
  style.wrap = ui::WrapMode::Wrap;
  style.bold = emphasis ? 1 : 0;
  (void)u;
  (void)ui::ui_leaf(ui, ui::IdKey::of(key), style);
}

void problem_line(ui::UiContext& ui, std::string_view text, float u) {
  ui::NodeStyle row;
  row.width = ui::SizeSpec::fill(1);
  row.height = ui::SizeSpec::fit_children();
  row.gap = 6;
  ui::ui_add_node(ui, ui::ui_id(ui, "problem"), row);
  ui::NodeStyle icon;
  icon.icon = draw::icons::kWarning;
  icon.width = ui::SizeSpec::fixed(16);
  icon.height = ui::SizeSpec::fixed(16);
  (void)ui::ui_leaf(ui, ui::IdKey::of("icon"), icon);
  ui::NodeStyle words = dialog_rows_detail::text_row(text, 0);
  words.height = ui::SizeSpec::content();
  words.wrap = ui::WrapMode::Wrap;
  (void)u;
  (void)ui::ui_leaf(ui, ui::IdKey::of("text"), words);
  ui::ui_pop(ui);
}

ui::Id password_field_id(std::size_t n) {
  return ui::ui_id_indexed(ui::ui_id_with(ui::kRootId, "password"), "field", n);
}

std::vector<ui::Id> password_field_ids(std::size_t first, std::size_t end) {
  std::vector<ui::Id> ids;
  for (std::size_t i = first; i < end; ++i) ids.push_back(password_field_id(i));
  return ids;
}

void caption_node(ui::UiContext& ui, std::string_view key, std::string_view text, float width,
                  std::optional<ui::Rgba> colour) {
  ui::NodeStyle style;
  style.text = text;
  style.text_color = colour;
  style.width = width > 0 ? ui::SizeSpec::fixed(width) : ui::SizeSpec::fill(1);
  style.height = ui::SizeSpec::fixed(26);
  style.padding = {0, 5};
  style.wrap = ui::WrapMode::Ellipsize;
  (void)ui::ui_leaf(ui, ui::IdKey::of(key), style);
}

void open_labelled_row(ui::UiContext& ui, ui::Id id, std::string_view label, const LabelledRowShape& shape) {
  ui::NodeStyle row;
  row.width = ui::SizeSpec::fill(1);
  row.height = ui::SizeSpec::fixed(shape.height);
  row.gap = shape.gap;
  ui::ui_add_node(ui, id, row);
  ui::NodeStyle caption;
  caption.text = label;
  caption.width = ui::SizeSpec::fixed(shape.label_width);
  caption.height = ui::SizeSpec::fixed(shape.height);
  caption.wrap = ui::WrapMode::Ellipsize;
  (void)ui::ui_leaf(ui, ui::IdKey::of("label"), caption);
}

void label_node(ui::UiContext& ui, std::string_view text, float width) { caption_node(ui, "label", text, width); }

void password_row(ui::UiContext& ui, const FieldStyle& style, std::string& text, std::size_t n,
                  std::string_view label, float u) {
  ui::NodeStyle row = dialog_rows_detail::text_row(label, 0);
  row.height = ui::SizeSpec::content();
  (void)u;
  (void)ui::ui_leaf(ui, ui::IdKey::of("label " + std::to_string(n)), row);
  const ui::Id field = password_field_id(n);
  (void)ui::ui_password_field(ui, field, text, "", dialog_rows_detail::field_node(style));
  dialog_rows_detail::label_field(ui, field, label);
}

void text_field_row(ui::UiContext& ui, const FieldStyle& style, ui::Id id, std::string& text,
                    std::string_view label, float u, std::string_view hint) {
  dialog_rows_detail::label_line(ui, label, u);
  (void)ui::ui_text_field(ui, id, text, hint, dialog_rows_detail::field_node(style));
  dialog_rows_detail::label_field(ui, id, label);
}

std::string field_access_label(std::string_view label) {
  while (label.ends_with(':')) label.remove_suffix(1);
  return std::string(label);
}

void dialog_button_row(ui::UiContext& ui) {
  ui::NodeStyle row;
  row.width = ui::SizeSpec::fill(1);
  row.height = ui::SizeSpec::fit_children();
  row.gap = 8;
  ui::ui_add_node(ui, ui::ui_id(ui, "buttons"), row);
  ui::NodeStyle space;
  space.width = ui::SizeSpec::fill(1, 0);
  space.height = ui::SizeSpec::fixed(1);
  (void)ui::ui_leaf(ui, ui::IdKey::of("space"), space);
}

bool dialog_button(ui::UiContext& ui, std::string_view key, std::string_view label, bool primary) {
  return dialog_button(ui, key, label, primary, true);
}

bool dialog_button(ui::UiContext& ui, std::string_view key, std::string_view label, bool primary, bool enabled) {
  const ui::UiTheme& theme = ui.theme;
  ui::NodeStyle style;
  style.text = label;
  style.width = ui::SizeSpec::content();
  style.height = ui::SizeSpec::fixed(28);
  style.padding = {14, 6};
  style.radius = 4;
  style.text_align = ui::kAlignCentre;
  style.background = primary ? theme.focus : theme.control_fill;
  style.text_color = primary ? std::optional<ui::Rgba>(theme.background) : std::nullopt;
  style.hover_background = ui::color_mix(primary ? theme.focus : theme.control_fill, theme.foreground, 0.15f);
  style.border_color = primary ? std::nullopt : std::optional<ui::Rgba>(theme.border);
  style.flags = ui::node_flag::clickable;
  style.role = ui::access_role::Button;
  if (!enabled) {
    const auto fade = [](ui::Rgba colour) { return ui::Rgba{colour.r, colour.g, colour.b, colour.a * 0.35f}; };
    style.background = fade(*style.background);
    style.text_color = fade(style.text_color.value_or(theme.text));
    style.hover_background.reset();
    style.flags = 0;
  }
  const ui::Id id = ui::ui_id(ui, key);
  const bool clicked = ui::ui_leaf(ui, ui::IdKey::of(key), style).clicked;
  if (!enabled)
    if (ui::AccessNode* node = ui::ui_node_access(ui, id)) node->disabled = true;
  return enabled && clicked;
}

float dialog_unit(const ui::UiContext& ui) { return ui.theme.text_size; }

bool take_dialog_enter(ui::UiContext& ui, std::span<const ui::Id> fields) {
  static constexpr ui::NamedKey kEnter[] = {ui::NamedKey::Enter};
  return !ui::ui_take_key_presses(ui, fields, kEnter).empty();
}

void open_dialog_panel(ui::UiContext& ui, const DialogFrame& frame) {
  ui::ui_place_popup(ui, frame.popup, ui::access_role::Dialog, ui::Placement{ui::placement_kind::Modal, {}},
                     frame.width);
  ui::UiNode& panel = ui.nodes[ui.parent_stack.back()];
  panel.padding = {16, 16};
  panel.gap = 12;
  if (ui::AccessNode* node = ui::ui_node_access(ui, frame.popup)) node->label = std::string(frame.title);
  if (frame.title_line) dialog_title(ui, "title", frame.title, true, dialog_unit(ui));
}

void close_dialog(ui::UiContext& ui, ui::Id popup) {
  ui::ui_close_popups(ui, popup);
  ui::ui_focus(ui, page_node_id());
}

}  // namespace quillmere
