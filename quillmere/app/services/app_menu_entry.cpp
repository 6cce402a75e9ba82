#include "quillmere/app/services/app_menu_entry.hpp"

#include <filesystem>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/start/environment.hpp"

namespace quillmere {

AppMenuPlaces app_menu_places() {
  const auto text = [](const char* name) { return process_env(name).value_or(""); };
  return AppMenuPlaces{xdg_dir(process_env, "XDG_DATA_HOME", ".local/share").value_or(std::filesystem::path()),
                       text("HOME"), text("XDG_RUNTIME_DIR"), text("XDG_DATA_DIRS")};
}

void toggle_desktop_entry(AppState& state) {
  const AppMenuPlaces places = app_menu_places();
  const AppMenuState was = app_menu_state();
  if (was == AppMenuState::Installed) uninstall_app_menu_entry(places);
  if (was == AppMenuState::NotInstalled) install_app_menu_entry(places);
  state.desktop_entry_installed = app_menu_state() != AppMenuState::NotInstalled;
  request_redraw(state);
}

}  // namespace quillmere
