#include "quillmere/app/commands/options_opening.hpp"

#include "quillmere/app/commands/key_map.hpp"
#include "quillmere/app/services/app_menu_entry.hpp"
#include "quillmere/app/state/ids.hpp"
#include "quillmere/app/services/update/update_state.hpp"

namespace quillmere {

OptionsEdit options_edit_from(const AppState& state) {
  const Settings& settings = state.settings;
  OptionsEdit edit;
  edit.user_name = settings.user_name && !settings.user_name->empty() ? *settings.user_name : state.user_name;
  edit.color_scheme = settings.color_scheme;
  const canvas::DefaultFont& font = settings.default_font;
  edit.font_family = font.face;
  edit.font_size = font.size;
  edit.font_colour = font.color;
  edit.set(OptionFlag::PagesMatchTheme, !settings.light_pages);
  edit.set(OptionFlag::HideSpelling, settings.hide_spelling);
  edit.set(OptionFlag::CheckForUpdates, automatic_checks(shared_update_state()));
  edit.set(OptionFlag::PenPressure, state.page_area.pen_pressure);
  edit.set(OptionFlag::PageTabsLeft, state.page_tabs_left);
  edit.set(OptionFlag::NavigationLeft, !state.navigation_bar_right);
  edit.set(OptionFlag::LockAfterIdle, settings.passwords.lock_after.has_value());
  edit.set(OptionFlag::LockOnLeave, settings.passwords.lock_on_leave);
  edit.idle_minutes = settings.passwords.lock_after.value_or(10);
  edit.shortcuts.working = key_map_snapshot();
  return edit;
}

void open_options(AppState& state) {
  state.desktop_entry_installed = app_menu_state() != AppMenuState::NotInstalled;
  state.dialogs.options = options_edit_from(state);
  ui::ui_open_popup(state.ui, options_popup_id());
  ui::ui_focus(state.ui, options_search_id());
  request_redraw(state);
}

}  // namespace quillmere
