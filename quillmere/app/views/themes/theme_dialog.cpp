// The Theme dialog, declared every frame while its record is open: the theme list, the editor of one
// style of the selected theme and the preview of all eleven, then No Theme, Cancel and Apply. The
// controls only report; after the declaration the frame's one click and one style change are applied,
// in a fixed order (Duplicate, the style change, Delete, the buttons).
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/views/body/dialog_rows.hpp"
#include "quillmere/app/views/shell/menu_rows.hpp"
#include "quillmere/app/views/menus/ribbon.hpp"
#include "quillmere/app/views/shell/controls.hpp"
#include "quillmere/app/views/shell/galleries.hpp"
#include "quillmere/app/services/themes/themes.hpp"
#include "quillmere/app/services/undo/filetime.hpp"

namespace quillmere {

namespace theme_dialog_detail {

constexpr float kWidth = 760;
constexpr float kListWidth = 170;
constexpr float kEditorWidth = 270;
constexpr float kLabelWidth = 64;
constexpr float kRowHeight = 28;
constexpr std::array<std::string_view, 3> kScopeNames = {"This Page", "This Section", "This Notebook"};

// What the frame's controls asked for.
struct Asked {
  bool duplicate = false;
  bool remove = false;
  std::optional<StyleChange> change;
  std::optional<std::size_t> style;  // a style chosen in the list or the preview
  std::optional<std::size_t> theme;  // a row of the list
  enum class Button : std::uint8_t { None, NoTheme, Cancel, Apply } button = Button::None;
};

// The combo boxes' identities, where their menus open from.
struct Combos {
  ui::Id style = 0, font = 0, size = 0, color = 0, before = 0, after = 0;
};

ui::Id menu_id(std::string_view key) { return ui::ui_id_with(themes_popup_id(), key); }

ui::NodeStyle column(float width) {
  ui::NodeStyle s;
  s.width = width > 0 ? ui::SizeSpec::fixed(width) : ui::SizeSpec::fill(1, 0);
  s.height = ui::SizeSpec::fit_children();
  s.direction = ui::kDirectionColumn;
  s.gap = 6;
  return s;
}

// A row of a label `kLabelWidth` wide (none when empty) and the control `declare` puts after it.
template <class Declare>
void labelled_row(ui::UiContext& ui, std::string_view key, std::string_view label, float height, Declare&& declare) {
  open_labelled_row(ui, ui::ui_id(ui, key), label, {kLabelWidth, height, 6});
  declare();
  ui::ui_pop(ui);
}

std::string points_text(float points) { return size_text(points) + " pt"; }

const notebook::ThemeStyle& edited_style(const ThemeDialog& dialog) {
  return dialog.themes[dialog.selected].styles.at(std::string(notebook::kStyleSlots[dialog.style].key));
}

void theme_list_column(ui::UiContext& ui, ThemeDialog& dialog, Asked& asked) {
  ui::ui_add_node(ui, ui::ui_id(ui, "list"), column(kListWidth));
  const ui::Id list = ui::ui_current_parent(ui);
  for (std::size_t i = 0; i < dialog.themes.size(); ++i) {
    const bool selected = i == dialog.selected;
    ui::NodeStyle row;
    row.width = ui::SizeSpec::fill(1);
    row.height = ui::SizeSpec::fixed(kRowHeight);
    row.padding = {6, 0};
    row.radius = 3;
    if (selected) row.background = ui::color_mix_35(ui.theme);
    row.hover_background = selected ? row.background : std::optional(ui.theme.background_tone1);
    row.flags = ui::node_flag::clickable;
    row.role = ui::access_role::ListBoxOption;
    const ui::Id id = ui::ui_id_indexed(list, "theme", i);
    ui::ui_add_node(ui, id, row);
    const notebook::Theme& theme = dialog.themes[i];
    if (const auto h2 = theme.styles.find("h2"); h2 != theme.styles.end())
      style_preview_text(ui, "name", theme.name, h2->second, 15);
    ui::ui_pop(ui);
    if (ui::AccessNode* node = ui::ui_node_access(ui, id)) {
      node->label = theme.name;
      node->selected = selected;
    }
    if (ui::ui_response(ui, id).clicked) asked.theme = i;
  }
  ui::NodeStyle buttons;
  buttons.width = ui::SizeSpec::fill(1);
  buttons.height = ui::SizeSpec::fit_children();
  buttons.gap = 6;
  ui::ui_add_node(ui, ui::ui_id(ui, "list buttons"), buttons);
  asked.duplicate = text_button(ui, ui::ui_id(ui, "duplicate"), "Duplicate").clicked;
  if (!notebook::is_builtin_theme_id(dialog.themes[dialog.selected].id))
    asked.remove = text_button(ui, ui::ui_id(ui, "delete"), "Delete").clicked;
  ui::ui_pop(ui);
  ui::ui_pop(ui);
}

void editor_column(ui::UiContext& ui, ThemeDialog& dialog, Combos& combos, Asked& asked, float u) {
  ui::ui_add_node(ui, ui::ui_id(ui, "editor"), column(kEditorWidth));
  notebook::Theme& theme = dialog.themes[dialog.selected];
  if (notebook::is_builtin_theme_id(theme.id)) {
    ui::NodeStyle locked;
    locked.width = ui::SizeSpec::fill(1);
    locked.height = ui::SizeSpec::content();
    locked.wrap = ui::WrapMode::Wrap;
    locked.text = "Changing a built-in theme edits a copy.";
    locked.text_color = ui.theme.muted_text;
    (void)ui::ui_leaf(ui, ui::IdKey::of("locked"), locked);
  } else {
    const FieldStyle field{ui.theme.field_background, ui.theme.border, std::nullopt};
    text_field_row(ui, field, ui::ui_id(ui, "name"), theme.name, "Theme name", u);
  }
  const notebook::StyleSlot& slot = notebook::kStyleSlots[dialog.style];
  const notebook::ThemeStyle& style = edited_style(dialog);
  const auto combo = [&](std::string_view key, std::string_view label, std::string_view access, std::string_view value,
                         float width, std::string_view menu, ui::Id& id) {
    labelled_row(ui, key, label, kRowHeight, [&] {
      id = ui::ui_id(ui, "combo");
      combo_box(ui, id, access, value, width, menu_id(menu));
    });
  };
  combo("style", "Style:", "Style", slot.label, 180, "styles", combos.style);
  combo("font", "Font:", "Font", style.font, 180, "fonts", combos.font);
  combo("size", "Size:", "Size", size_text(style.size), 60, "sizes", combos.size);
  labelled_row(ui, "bold italic", "", kRowHeight, [&] {
    if (check_box(ui, ui::ui_id(ui, "bold"), "Bold", style.bold).clicked) asked.change = style_change::ToggleBold{};
    if (check_box(ui, ui::ui_id(ui, "italic"), "Italic", style.italic).clicked)
      asked.change = style_change::ToggleItalic{};
  });
  combo("color", "Color:", "Color", style.color.value_or("Automatic"), 120, "colors", combos.color);
  combo("before", "Above:", "Above:", points_text(style.before), 80, "before", combos.before);
  combo("after", "Below:", "Below:", points_text(style.after), 80, "after", combos.after);
  ui::ui_pop(ui);
}

void preview_column(ui::UiContext& ui, const ThemeDialog& dialog, Asked& asked) {
  ui::NodeStyle preview = column(0);
  preview.gap = 0;
  preview.padding = {8, 4};
  preview.radius = 4;
  preview.background = ui.theme.field_background;
  preview.border_color = ui.theme.border;
  ui::ui_add_node(ui, ui::ui_id(ui, "preview"), preview);
  const ui::Id parent = ui::ui_current_parent(ui);
  const notebook::Theme& theme = dialog.themes[dialog.selected];
  for (std::size_t i = 0; i < notebook::kStyleSlotCount; ++i) {
    const notebook::StyleSlot& slot = notebook::kStyleSlots[i];
    const notebook::ThemeStyle& style = theme.styles.at(std::string(slot.key));
    const float size = style_preview_size(style, 26);
    ui::NodeStyle line;
    line.width = ui::SizeSpec::fill(1);
    line.height = ui::SizeSpec::fixed(std::min(style.before + style.after, 12.0f) + 1.35f * size);
    line.padding = {4, 0};
    line.direction = ui::kDirectionColumn;
    line.radius = 3;
    line.flags = ui::node_flag::clickable;
    if (i == dialog.style) line.background = ui::color_mix_35(ui.theme);
    const ui::Id id = ui::ui_id_indexed(parent, "line", i);
    ui::ui_add_node(ui, id, line);
    ui::NodeStyle above;
    above.width = ui::SizeSpec::fixed(1);
    above.height = ui::SizeSpec::fixed(std::min(style.before, 12.0f) / 2);
    (void)ui::ui_leaf(ui, ui::IdKey::of("above"), above);
    style_preview_text(ui, "text", slot.label, style, 26);
    ui::ui_pop(ui);
    if (ui::ui_response(ui, id).clicked) asked.style = i;
  }
  ui::ui_pop(ui);
}

// The menus of the combo boxes, over the dialog; what was chosen goes into `asked`.
void combo_menus(ui::UiContext& ui, const ThemeDialog& dialog, std::span<const std::string> installed, const Combos& combos,
                 Asked& asked) {
  const notebook::ThemeStyle& style = edited_style(dialog);
  const auto below = [&](ui::Id combo) { return popup_below(ui, ui::ui_last_rect(ui, combo)); };
  std::array<std::string_view, notebook::kStyleSlotCount> labels{};
  for (std::size_t i = 0; i < labels.size(); ++i) labels[i] = notebook::kStyleSlots[i].label;
  if (auto chosen = ui::ui_menu_popup(ui, menu_id("styles"), below(combos.style),
                                      combo_entries(labels, notebook::kStyleSlots[dialog.style].label)))
    asked.style = *chosen;
  if (ui::ui_popup_is_open(ui, menu_id("fonts"))) {
    const std::vector<std::string> fonts = font_list_families(kThemeFonts, {installed});
    if (auto chosen = ui::ui_menu_popup(ui, menu_id("fonts"), below(combos.font), combo_entries(fonts, style.font)))
      asked.change = style_change::Font{fonts[*chosen]};
  }
  const std::vector<std::string> sizes = font_size_texts(kThemeFontSizes);
  if (auto chosen = ui::ui_menu_popup(ui, menu_id("sizes"), below(combos.size), combo_entries(sizes, size_text(style.size))))
    asked.change = style_change::Size{kThemeFontSizes[*chosen]};
  std::vector<std::string> spacings;
  for (float points : kSpacingPoints) spacings.push_back(points_text(points));
  for (const bool before : {true, false}) {
    const float now = before ? style.before : style.after;
    if (auto chosen = ui::ui_menu_popup(ui, menu_id(before ? "before" : "after"),
                                        below(before ? combos.before : combos.after),
                                        combo_entries(spacings, points_text(now))))
      asked.change = style_change::Spacing{before, kSpacingPoints[*chosen]};
  }
  std::vector<ui::Swatch> swatches;
  for (const StyleColour& c : kStyleColours) swatches.push_back({colorref_to_rgba(c.colour), c.name});
  const ui::SwatchOutcome picked =
      ui::ui_swatch_grid(ui, menu_id("colors"), below(combos.color), "Automatic", swatches, 10);
  if (picked.kind == ui::SwatchOutcomeKind::LabelChosen) asked.change = style_change::Color{std::nullopt};
  if (picked.kind == ui::SwatchOutcomeKind::SwatchChosen) {
    for (std::size_t i = 0; i < swatches.size(); ++i)
      if (swatches[i].color == picked.color) asked.change = style_change::Color{style_colour_text(kStyleColours[i].colour)};
  }
}

}  // namespace theme_dialog_detail

using namespace theme_dialog_detail;

void build_theme_dialog(AppState& state) {
  if (!state.theme_dialog) return;
  ui::UiContext& ui = state.ui;
  const ui::Id popup = themes_popup_id();
  if (!ui::ui_popup_is_open(ui, popup)) {
    state.theme_dialog.reset();
    return;
  }
  ThemeDialog& dialog = *state.theme_dialog;
  if (dialog.themes.empty()) dialog.themes = notebook::builtin_themes();
  dialog.selected = std::min(dialog.selected, dialog.themes.size() - 1);
  dialog.style = std::min(dialog.style, notebook::kStyleSlotCount - 1);
  const std::string name_before = dialog.themes[dialog.selected].name;
  const std::size_t shown = dialog.selected;
  Asked asked;
  Combos combos;
  const float u = dialog_unit(ui);
  open_dialog_panel(ui, DialogFrame{popup, "Themes", kWidth, {}, false});
  const std::string title = "Theme for " + std::string(kScopeNames[static_cast<std::size_t>(dialog.kind)]);
  dialog_title(ui, "title", title, true, u);
  ui::NodeStyle body;
  body.width = ui::SizeSpec::fill(1);
  body.height = ui::SizeSpec::fit_children();
  body.gap = 12;
  ui::ui_add_node(ui, ui::ui_id(ui, "body"), body);
  theme_list_column(ui, dialog, asked);
  editor_column(ui, dialog, combos, asked, u);
  preview_column(ui, dialog, asked);
  ui::ui_pop(ui);
  ui::NodeStyle buttons;
  buttons.width = ui::SizeSpec::fill(1);
  buttons.height = ui::SizeSpec::fit_children();
  buttons.gap = 8;
  ui::ui_add_node(ui, ui::ui_id(ui, "buttons"), buttons);
  if (dialog_button(ui, "none", "No Theme", false)) asked.button = Asked::Button::NoTheme;
  ui::NodeStyle space;
  space.width = ui::SizeSpec::fill(1, 0);
  space.height = ui::SizeSpec::fixed(1);
  (void)ui::ui_leaf(ui, ui::IdKey::of("space"), space);
  if (dialog_button(ui, "cancel", "Cancel", false)) asked.button = Asked::Button::Cancel;
  if (dialog_button(ui, "apply", "Apply", true)) asked.button = Asked::Button::Apply;
  ui::ui_pop(ui);
  ui::ui_pop(ui);
  combo_menus(ui, dialog, state.font_families, combos, asked);

  // A rename through the field counts as a change of that theme.
  if (shown < dialog.themes.size() && dialog.themes[shown].name != name_before)
    mark_theme_changed(dialog, dialog.themes[shown].id);
  if (asked.theme) dialog.selected = *asked.theme;
  if (asked.style) dialog.style = *asked.style;
  const std::uint64_t now = filetime_now();
  if (asked.duplicate) duplicate_theme(dialog, now, dialog.themes[dialog.selected].name + " Copy");
  if (asked.change) change_selected_style(dialog, *asked.change, now);
  if (asked.remove) delete_selected_theme(dialog);
  switch (asked.button) {
    case Asked::Button::Apply:
    case Asked::Button::NoTheme:
      finish_theme_dialog(state, asked.button == Asked::Button::Apply, now);
      close_dialog(ui, popup);
      return;
    case Asked::Button::Cancel:
      state.theme_dialog.reset();
      close_dialog(ui, popup);
      return;
    case Asked::Button::None:
      break;
  }
  if (asked.theme || asked.style || asked.duplicate || asked.change || asked.remove) request_redraw(state);
}

}  // namespace quillmere
