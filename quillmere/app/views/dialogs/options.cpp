// The options dialog's frame and what confirming it does.
//
// Index:
//   stored settings  the values the settings record has no field for, the texts of the record
//   rows             each row's control, the shortcut editor, the list with its markers, the index
//   menus            the combos' menus, declared at the root above the dialog
//   actions          the desktop entry toggled at once
//   the dialog       the working copy made and applied, the chord capture, the frame
#include "quillmere/app/views/dialogs/options.hpp"

#include <algorithm>
#include <cstdio>

#include "quillmere/app/services/action_trace.hpp"
#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/commands/appearance.hpp"
#include "quillmere/app/views/body/dialog_rows.hpp"
#include "quillmere/app/views/shell/menu_rows.hpp"
#include "quillmere/app/services/settings/saved_settings.hpp"
#include "quillmere/app/commands/key_map.hpp"
#include "quillmere/app/commands/helpers.hpp"
#include "quillmere/library/smb_location.hpp"
#include "quillmere/app/views/menus/ribbon.hpp"
#include "quillmere/app/views/shell/controls.hpp"
#include "quillmere/app/views/shell/galleries.hpp"
#include "quillmere/app/services/app_menu_entry.hpp"
#include "quillmere/app/services/update/update_state.hpp"
#include "quillmere/desktop/desktop_entry.hpp"
#include "quillmere/desktop/native_dialogs.hpp"
#include "quillmere/start/environment.hpp"

namespace quillmere {

namespace options_detail {

// --- Stored settings ---

constexpr float kWidth = 680;
constexpr float kBodyHeight = 330;
constexpr float kIndexWidth = 140;
constexpr float kLabelWidth = 120;

// The window's size in points, from the frame's root node.
ui::Point window_points(const ui::UiContext& ui) {
  if (ui.nodes.empty()) return {kWidth, 600};
  return {ui.nodes.front().width.value, ui.nodes.front().height.value};
}
// The panel keeps 12 points from the sides of a small window, and the list shortens to keep the
// buttons in view.
float panel_width(const ui::UiContext& ui) { return std::clamp(window_points(ui).x - 24, 320.0f, kWidth); }
float body_height(const ui::UiContext& ui) { return std::clamp(window_points(ui).y - 200, 120.0f, kBodyHeight); }

std::string_view scheme_label(ColorScheme scheme) {
  switch (scheme) {
    case ColorScheme::Light:
      return "Light";
    case ColorScheme::Dark:
      return "Dark";
    case ColorScheme::System:
      break;
  }
  return "System";
}

// As the combo shows it, with a colour that is not listed written out (the traced record's form).
std::string font_colour_label(std::optional<std::uint32_t> colour) {
  if (!colour || font_colour_text(colour) != "Automatic") return font_colour_text(colour);
  char text[16];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(*colour & 0xFFFFFF));
  return text;
}

// The families the program knows: the font list's own, the recent ones, then the installed and
// registered ones, each once.
std::vector<std::string> known_families(const AppState& state) {
  return font_list_families(builtin_font_families(), {state.settings.recent_fonts, state.font_families});
}

std::filesystem::path applications_folder() {
  return xdg_dir(process_env, "XDG_DATA_HOME", ".local/share").value_or(std::filesystem::path()) / "applications";
}

// The entry is named by the application id the window announces.
std::filesystem::path entry_file() { return desktop_entry_file(applications_folder(), kAppId); }

std::string chords_text(std::span<const Chord> chords) {
  std::string text;
  for (const Chord& chord : chords) {
    if (!text.empty()) text += ",";
    text += chord_text(chord);
  }
  return text;
}

// The overrides as the traced record writes them: "Command=Chord,Chord" joined by ";".
std::string overrides_text(const OptionsEdit& edit) {
  std::string text;
  for (const auto& [command, chords] : edit.shortcuts.working.overrides) {
    if (!text.empty()) text += ";";
    text += command_text(command) + "=" + chords_text(chords);
  }
  return text;
}

// The settings' "keys" with the table's commands as the overrides give them; entries for commands the
// table does not know are kept.
StoredKeys keys_object(const StoredKeys& old, const OptionsEdit& edit) {
  StoredKeys keys = old;
  for (const CommandRow& row : command_table()) keys.erase(command_text(row.command));
  for (const auto& [command, chords] : edit.shortcuts.working.overrides) {
    std::vector<std::string> texts;
    for (const Chord& chord : chords) texts.push_back(chord_storage_text(chord));
    keys[command_text(command)] = std::move(texts);
  }
  return keys;
}

std::string yes(bool flag) { return flag ? "true" : "false"; }

// --- Rows ---

ui::Id menu_id(std::string_view key) { return ui::ui_id_with(options_popup_id(), key); }

// What the rows ask for beyond the working copy: the combos' places for their menus, and the two
// controls that act at once.
struct RowRequests {
  std::array<ui::Id, 5> combos{};  // scheme, family, size, colour, idle time
  bool open_cache = false;
  bool toggle_entry = false;
};
enum ComboSlot : std::uint8_t { SchemeCombo, FamilyCombo, SizeCombo, ColourCombo, IdleCombo };
constexpr std::string_view kMenuKeys[] = {"color-schemes", "fonts", "sizes", "font-colors", "lock-times"};

struct RowContext {
  AppState& state;
  OptionsEdit& edit;
  RowRequests& requests;
  float u = 13;
};


// The look of the dialog's two text fields.
ui::NodeStyle field_style(const ui::UiTheme& theme, ui::SizeSpec width) {
  ui::NodeStyle field;
  field.width = width;
  field.height = ui::SizeSpec::fixed(28);
  field.background = theme.field_background;
  field.border_color = theme.border;
  field.radius = 4;
  field.padding = {6, 6};
  return field;
}

void combo(RowContext& c, ComboSlot slot, std::string_view label, std::string_view text, float width) {
  const ui::Id id = ui::ui_id(c.state.ui, "combo");
  c.requests.combos[slot] = id;
  combo_box(c.state.ui, id, label, text, width, menu_id(kMenuKeys[slot]));
}

void control(RowContext& c, OptionControl which) {
  ui::UiContext& ui = c.state.ui;
  OptionsEdit& edit = c.edit;
  switch (which) {
    case OptionControl::ColorScheme:
      combo(c, SchemeCombo, "Appearance", scheme_label(edit.color_scheme), 140);
      return;
    case OptionControl::UserName: {
      (void)ui::ui_text_field(ui, options_user_name_id(), edit.user_name, "",
                              field_style(ui.theme, ui::SizeSpec::fixed(260)));
      if (ui::AccessNode* node = ui::ui_node_access(ui, options_user_name_id())) node->label = "User name";
      return;
    }
    case OptionControl::FontFamily:
      combo(c, FamilyCombo, "Font", edit.font_family, 200);
      return;
    case OptionControl::FontSize:
      combo(c, SizeCombo, "Size", size_text(edit.font_size), 60);
      return;
    case OptionControl::FontColour:
      combo(c, ColourCombo, "Font color", font_colour_text(edit.font_colour), 200);
      return;
    case OptionControl::IdleTime:
      combo(c, IdleCombo, "Amount of time", idle_time_text(edit.idle_minutes), 140);
      return;
    case OptionControl::CachePath:
      path_label(ui, c.state.cache_dir);
      c.requests.open_cache = text_button(ui, control_id(ui, "reveal"), "Open Folder").clicked;
      return;
    case OptionControl::Version:
      // One line, so that the version is not cut to make room.
      caption_node(ui, "version", updates_offered() ? version_label() : version_label() + std::string(kNotOfferedSuffix));
      return;
    case OptionControl::DesktopEntry:
      switch (app_menu_state()) {
        case AppMenuState::Installed: {
          const AppMenuPlaces places = app_menu_places();
          caption_node(ui, "path", places.home.empty() ? "" : lossy_path_text(installed_program(places)), 0,
                       ui.theme.muted_text);
          c.requests.toggle_entry = text_label(ui, control_id(ui, "uninstall"), "Uninstall\u2026").clicked;
          return;
        }
        case AppMenuState::SystemInstalled:
          caption_node(ui, "installed", "By your system's package manager");
          return;
        case AppMenuState::NotInstalled:
          caption_node(ui, "installed", "Not in the app menu");
          c.requests.toggle_entry = text_label(ui, control_id(ui, "install"), "Install").clicked;
          return;
      }
      return;
    case OptionControl::None:
    case OptionControl::Shortcuts:
      return;
  }
}

void option_row(RowContext& c, std::size_t number, const OptionRow& row) {
  ui::UiContext& ui = c.state.ui;
  ui::NodeStyle line;
  line.width = ui::SizeSpec::fill(1);
  line.height = ui::SizeSpec::fit_children();
  line.gap = 8;
  line.direction = row.kind == OptionKind::Wide ? ui::kDirectionColumn : ui::kDirectionRow;
  ui::ui_add_node(ui, ui::ui_id_indexed(options_list_id(), "row", number), line);
  if (row.kind == OptionKind::Check) {
    if (check_box(ui, control_id(ui, "check"), row.label, c.edit.flag(row.flag)).clicked)
      c.edit.set(row.flag, !c.edit.flag(row.flag));
  } else if (row.kind == OptionKind::Control) {
    label_node(ui, row.label, kLabelWidth);
    control(c, row.control);
  } else {
    label_node(ui, row.label, 0);
    shortcut_editor(c.edit.shortcuts, ui, filter_words(c.edit.search));
  }
  ui::ui_pop(ui);
}

ui::Id heading_id(std::size_t section) { return ui::ui_id_indexed(options_list_id(), "section", section); }

// An index entry's fill: the second background tone 0.4 of the way to the border colour, then 0.3 of
// the way to the focus colour when selected.
ui::Rgba page_tab_fill(const ui::UiTheme& theme, bool selected) {
  const ui::Rgba fill = ui::color_mix(theme.background_tone1, theme.border, 0.4f);
  return selected ? ui::color_mix(fill, theme.focus, 0.3f) : fill;
}
ui::Id marker_id(std::string_view key) { return ui::ui_id_with(options_list_id(), key); }

void marker(ui::UiContext& ui, std::string_view key) {
  ui::NodeStyle style;
  style.width = ui::SizeSpec::fill(1);
  style.height = ui::SizeSpec::fixed(0);
  (void)ui::ui_leaf(ui, ui::IdKey::of(key), style);
}

// The highlight from where the list and its headings were laid out last frame.
std::optional<std::size_t> highlighted(const ui::UiContext& ui, const std::vector<ShownOptionSection>& shown) {
  const std::optional<ui::Rect> pane = ui::ui_last_rect(ui, options_list_id());
  const std::optional<ui::Rect> top = ui::ui_last_rect(ui, marker_id("top"));
  const std::optional<ui::Rect> end = ui::ui_last_rect(ui, marker_id("end"));
  if (!pane || !top || !end) return std::nullopt;
  OptionsListPlaces places{*pane, top->y0, end->y0, {}};
  for (const ShownOptionSection& section : shown) {
    const std::optional<ui::Rect> heading = ui::ui_last_rect(ui, heading_id(section.section));
    if (!heading) return std::nullopt;
    places.headings.push_back(heading->y0);
  }
  return current_options_section(places);
}

void section_index(ui::UiContext& ui, OptionsEdit& edit, const std::vector<ShownOptionSection>& shown) {
  ui::NodeStyle column;
  column.width = ui::SizeSpec::fixed(kIndexWidth);
  column.height = ui::SizeSpec::fill(1);
  column.direction = ui::kDirectionColumn;
  column.gap = 2;
  ui::ui_add_node(ui, ui::ui_id(ui, "index"), column);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const std::string_view name = option_sections()[shown[i].section].name;
    if (options_page_tab(ui, name, edit.current_section == i).clicked)
      ui::ui_scroll_to(ui, options_list_id(), heading_id(shown[i].section));
  }
  ui::ui_pop(ui);
}

void option_list(RowContext& c, const std::vector<ShownOptionSection>& shown) {
  ui::UiContext& ui = c.state.ui;
  const ui::UiTheme& theme = ui.theme;
  constexpr float list_gap = 6;
  ui::NodeStyle list;
  list.width = ui::SizeSpec::fill(1);
  list.height = ui::SizeSpec::fill(1);
  list.direction = ui::kDirectionColumn;
  list.gap = list_gap;
  list.padding = {8, 0};
  list.flags = ui::node_flag::scrollable | ui::node_flag::clip_children;
  ui::ui_add_node(ui, options_list_id(), list);
  marker(ui, "top");
  std::size_t number = 0;
  for (std::size_t s = 0; s < option_sections().size(); ++s) {
    const OptionSection& section = option_sections()[s];
    const auto found = std::find_if(shown.begin(), shown.end(), [&](const ShownOptionSection& x) { return x.section == s; });
    for (std::size_t g = 0; g < section.groups.size(); ++g) {
      const OptionGroup& group = section.groups[g];
      const ShownGroup* shown_group = nullptr;
      if (found != shown.end())
        for (const ShownGroup& x : found->groups)
          if (x.group == g) shown_group = &x;
      if (shown_group && g == found->groups.front().group) {
        // The page's heading and rows sit in a node of their own, which the index scrolls to.
        ui::NodeStyle page;
        page.width = ui::SizeSpec::fill(1);
        page.height = ui::SizeSpec::fit_children();
        page.direction = ui::kDirectionColumn;
        page.gap = list_gap;
        ui::ui_add_node(ui, heading_id(s), page);
        const auto place = static_cast<std::size_t>(found - shown.begin());
        options_heading(ui, section.name, c.edit.current_section == place);
      }
      if (shown_group && !group.heading.empty()) {
        ui::NodeStyle style;
        style.text = group.heading;
        style.bold = 1;
        style.text_color = theme.muted_text;
        style.width = ui::SizeSpec::fill(1);
        style.height = ui::SizeSpec::fixed(0.8f * c.u + 8);
        style.padding = {0, 2};
        (void)ui::ui_leaf(ui, ui::IdKey::indexed("group", s * 16 + g), style);
      }
      for (std::size_t r = 0; r < group.rows.size(); ++r, ++number)
        if (shown_group && std::find(shown_group->rows.begin(), shown_group->rows.end(), r) != shown_group->rows.end())
          option_row(c, number, group.rows[r]);
    }
    if (found != shown.end()) ui::ui_pop(ui);
  }
  marker(ui, "end");
  ui::ui_pop(ui);
}

// The list's scroll bar, over the body's right edge where the list ends; a drag moves the list.
void list_scroll_bar(ui::UiContext& ui) {
  const ui::NodeState* list = ui::ui_find_state(ui, options_list_id());
  if (!list) return;
  const float viewport = list->rect.y1 - list->rect.y0;
  const float range = std::max(list->content_extent - viewport, 0.0f);
  ui::Rgba colour = ui.theme.muted_text;
  colour.a *= 0.5f;
  const ui::ScrollBarAnswer answer = ui::ui_scroll_bar(ui, "scroll bar", true, 0, range, list->scroll, viewport, colour);
  if (!answer.moved) return;
  ui::NodeState& moved = ui::ui_node_state(ui, options_list_id());
  moved.scroll = moved.scroll_target = answer.position;
}

// --- Menus ---

std::optional<std::size_t> choice_menu(ui::UiContext& ui, ComboSlot slot, ui::Id combo,
                                       std::span<const ui::MenuItem> rows) {
  const ui::Id menu = menu_id(kMenuKeys[slot]);
  if (!ui::ui_popup_is_open(ui, menu)) return std::nullopt;
  return ui::ui_menu_popup(ui, menu, popup_below(ui, ui::ui_last_rect(ui, combo)), rows);
}

void combo_menus(AppState& state, OptionsEdit& edit, const RowRequests& requests) {
  ui::UiContext& ui = state.ui;
  {
    constexpr ColorScheme kSchemes[] = {ColorScheme::System, ColorScheme::Light, ColorScheme::Dark};
    std::vector<ui::MenuItem> rows;
    for (ColorScheme scheme : kSchemes) rows.push_back({.label = scheme_label(scheme), .current = scheme == edit.color_scheme});
    if (auto chosen = choice_menu(ui, SchemeCombo, requests.combos[SchemeCombo], rows)) edit.color_scheme = kSchemes[*chosen];
  }
  if (ui::ui_popup_is_open(ui, menu_id(kMenuKeys[FamilyCombo]))) {
    const std::vector<std::string> families = known_families(state);
    std::vector<ui::MenuItem> rows;
    for (const std::string& family : families)
      rows.push_back({.font_family = family, .label = family, .current = family == edit.font_family});
    if (auto chosen = choice_menu(ui, FamilyCombo, requests.combos[FamilyCombo], rows)) edit.font_family = families[*chosen];
  }
  if (ui::ui_popup_is_open(ui, menu_id(kMenuKeys[SizeCombo]))) {
    const std::span<const float> sizes = standard_font_sizes();
    const std::vector<std::string> labels = font_size_texts(sizes);
    // The check goes by the text the combo shows, so a size between two listed ones checks none.
    const std::string shown = size_text(edit.font_size);
    std::vector<ui::MenuItem> rows;
    for (std::size_t i = 0; i < sizes.size(); ++i) rows.push_back({.label = labels[i], .current = labels[i] == shown});
    if (auto chosen = choice_menu(ui, SizeCombo, requests.combos[SizeCombo], rows)) edit.font_size = sizes[*chosen];
  }
  if (ui::ui_popup_is_open(ui, menu_id(kMenuKeys[ColourCombo]))) {
    const ui::Placement below = popup_below(ui, ui::ui_last_rect(ui, requests.combos[ColourCombo]));
    if (auto chosen = colour_picker_popup(ui, menu_id(kMenuKeys[ColourCombo]), below, "Automatic", font_colours(), 10))
      edit.font_colour = *chosen;
  }
  {
    const std::span<const IdleChoice> choices = idle_time_choices();
    std::vector<ui::MenuItem> rows;
    for (const IdleChoice& choice : choices) rows.push_back({.label = choice.label, .current = choice.minutes == edit.idle_minutes});
    if (auto chosen = choice_menu(ui, IdleCombo, requests.combos[IdleCombo], rows)) edit.idle_minutes = choices[*chosen].minutes;
  }
}

// --- Actions ---

}  // namespace options_detail

std::string font_colour_text(std::optional<std::uint32_t> colour) {
  if (colour)
    for (const NamedColour& named : font_colours())
      if (named.colour == (*colour & 0xFFFFFF)) return std::string(named.name);
  return "Automatic";
}

void options_heading(ui::UiContext& ui, std::string_view text, bool marked) {
  const float em = ui.theme.text_size;
  ui::NodeStyle heading;
  heading.text = text;
  heading.font_size = 1.25f * em;
  heading.bold = 1;
  heading.width = ui::SizeSpec::fill(1);
  heading.height = ui::SizeSpec::fixed(2.2f * em);
  heading.text_color = marked ? std::optional<ui::Rgba>(ui.theme.focus) : std::nullopt;
  (void)ui::ui_leaf(ui, ui::IdKey::of("title"), heading);
}

ui::UiResponse options_page_tab(ui::UiContext& ui, std::string_view text, bool selected) {
  const ui::UiTheme& theme = ui.theme;
  ui::NodeStyle entry;
  entry.text = text;
  entry.width = ui::SizeSpec::fill(1);
  entry.height = ui::SizeSpec::fixed(1.8f * theme.text_size);
  entry.padding = {8, 4};
  entry.radius = 4;
  entry.wrap = ui::WrapMode::Ellipsize;
  entry.bold = selected ? 1 : 0;
  entry.background = options_detail::page_tab_fill(theme, selected);
  entry.hover_background = options_detail::page_tab_fill(theme, true);
  entry.flags = ui::node_flag::clickable;
  entry.role = ui::access_role::Button;
  return ui::ui_leaf(ui, ui::IdKey::of(text), entry);
}

void path_label(ui::UiContext& ui, const std::filesystem::path& path) {
  caption_node(ui, "path", lossy_path_text(path), 0, ui.theme.muted_text);
}

// --- The dialog ---

ui::Id options_user_name_id() { return ui::ui_id_with(options_popup_id(), "user-name"); }
ui::Id options_list_id() { return ui::ui_id_with(options_popup_id(), "list"); }

bool capture_shortcut_key(AppState& state, const draw::UiKey& key, std::uint32_t modifiers) {
  if (!state.dialogs.options || !capture_key(state.dialogs.options->shortcuts, key, modifiers)) return false;
  request_redraw(state);
  return true;
}

void apply_options(AppState& state, const OptionsEdit& edit) {
  using namespace options_detail;
  Settings& settings = state.settings;
  // 1-3. The name, the flags and the colour scheme, the idle lock.
  const std::string name(trim_white_space(edit.user_name));
  settings.user_name = name;
  state.user_name = name;
  settings.color_scheme = edit.color_scheme;
  settings.light_pages = !edit.flag(OptionFlag::PagesMatchTheme);
  settings.hide_spelling = edit.flag(OptionFlag::HideSpelling);
  settings.ignore_pen_pressure = !edit.flag(OptionFlag::PenPressure);
  state.page_area.pen_pressure = edit.flag(OptionFlag::PenPressure);
  state.page_tabs_left = edit.flag(OptionFlag::PageTabsLeft);
  settings.page_tabs_left = state.page_tabs_left;
  state.navigation_bar_right = !edit.flag(OptionFlag::NavigationLeft);
  settings.navigation_bar_right = state.navigation_bar_right;
  settings.passwords.lock_on_leave = edit.flag(OptionFlag::LockOnLeave);
  settings.passwords.lock_after =
      edit.flag(OptionFlag::LockAfterIdle) ? std::optional<std::uint32_t>(edit.idle_minutes) : std::nullopt;
  // 4. The font of new text.
  settings.default_font = DefaultFont{edit.font_family, edit.font_colour, edit.font_size};
  if (state.canvas) state.canvas->editor.default_font = settings.default_font;
  // 5. The update checks, then spelling.
  set_automatic_checks(shared_update_state(), edit.flag(OptionFlag::CheckForUpdates));
  settings.manual_updates = !edit.flag(OptionFlag::CheckForUpdates);
  apply_spelling_setting(state);
  // 6. The window's theme and the toolkit's, with the title bar's colours.
  apply_color_scheme(state);
  // 7. The key map.
  settings.keys = keys_object(settings.keys, edit);
  set_key_map(edit.shortcuts.working);
  trace_action("options", {{"user_name", name},
                           {"color_scheme", color_scheme_name(settings.color_scheme)},
                           {"light_pages", yes(settings.light_pages)},
                           {"hide_spelling", yes(settings.hide_spelling)},
                           {"pen_pressure", yes(edit.flag(OptionFlag::PenPressure))},
                           {"page_tabs_left", yes(state.page_tabs_left)},
                           {"navigation_bar_right", yes(state.navigation_bar_right)},
                           {"lock_on_leave", yes(settings.passwords.lock_on_leave)},
                           {"lock_after", settings.passwords.lock_after ? std::to_string(*settings.passwords.lock_after) : "none"},
                           {"font_family", edit.font_family},
                           {"font_size", size_text(edit.font_size)},
                           {"font_color", font_colour_label(edit.font_colour)},
                           {"automatic_checks", yes(edit.flag(OptionFlag::CheckForUpdates))},
                           {"keys", overrides_text(edit)}});
  // 8. The settings file.
  keep_settings(state);
  request_redraw(state);
}

void build_options_dialog(AppState& state) {
  using namespace options_detail;
  ui::UiContext& ui = state.ui;
  const ui::Id fields[] = {options_user_name_id()};
  const DialogFrame frame{options_popup_id(), "Options", panel_width(ui), fields};
  RowRequests requests;
  (void)run_dialog(
      ui, state.dialogs.options, frame,
      [&](OptionsEdit& edit, float u) {
        (void)ui::ui_text_field(ui, options_search_id(), edit.search, "Search options",
                                field_style(ui.theme, ui::SizeSpec::fill(1)));
        if (ui::AccessNode* node = ui::ui_node_access(ui, options_search_id())) node->label = "Search options";
        const std::vector<ShownOptionSection> shown = shown_options(edit.search);
        if (edit.search != edit.previous_search) {
          ui::ui_scroll_to(ui, options_list_id(), marker_id("top"));
          edit.previous_search = edit.search;
        }
        edit.current_section = highlighted(ui, shown);
        ui::NodeStyle body;
        body.width = ui::SizeSpec::fill(1);
        body.height = ui::SizeSpec::fixed(body_height(ui));
        body.gap = 12;
        ui::ui_add_node(ui, ui::ui_id(ui, "body"), body);
        section_index(ui, edit, shown);
        if (shown.empty()) {
          ui::NodeStyle none;
          none.text = "No options match";
          none.text_color = ui.theme.muted_text;
          none.width = ui::SizeSpec::fill(1);
          none.height = ui::SizeSpec::fixed(26);
          none.padding = {8, 5};
          (void)ui::ui_leaf(ui, ui::IdKey::of("none"), none);
        } else {
          RowContext rows{state, edit, requests, u};
          option_list(rows, shown);
          list_scroll_bar(ui);
        }
        ui::ui_pop(ui);
        dialog_button_row(ui);
        const bool cancel = dialog_button(ui, "cancel", "Cancel", false);
        const bool ok = dialog_button(ui, "ok", "OK", true);
        ui::ui_pop(ui);
        return cancel ? DialogClick::Dismiss : ok ? DialogClick::Confirm : DialogClick::None;
      },
      [&](OptionsEdit& edit) {
        if (trim_white_space(edit.user_name).empty()) return DialogStep::Stay;
        apply_options(state, edit);
        return DialogStep::Close;
      });
  if (!state.dialogs.options) return;
  combo_menus(state, *state.dialogs.options, requests);
  if (requests.open_cache)
    if (auto opened = desktop_open(state.cache_dir.string()); !opened)
      show_message_detached(MessageKind::Warning, "Couldn't open the cache folder", opened.error());
  if (requests.toggle_entry) toggle_desktop_entry(state);
}

}  // namespace quillmere
