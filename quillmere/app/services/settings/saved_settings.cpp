#include "quillmere/app/services/settings/saved_settings.hpp"

#include <algorithm>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/services/history/navigation.hpp"
#include "quillmere/app/services/update/update_state.hpp"

namespace quillmere {

std::vector<std::string> saved_notebook_paths(std::span<const std::shared_ptr<Library>> open) {
  std::vector<std::string> paths;
  for (const std::shared_ptr<Library>& library : open)
    if (library && !std::holds_alternative<library_content::SingleSection>(library->content))
      paths.push_back(library->path);
  return paths;
}

Settings gathered_settings(const AppState& state) {
  Settings settings = state.settings;
  // The open notebooks in their order; those still being opened at the start keep their saved places.
  std::vector<std::string> paths = saved_notebook_paths(state.open_libraries);
  for (const std::string& waiting : state.restoring) {
    if (std::find(paths.begin(), paths.end(), waiting) != paths.end()) continue;
    const auto saved_at = std::find(settings.notebooks.begin(), settings.notebooks.end(), waiting);
    // Before the first open notebook saved after it.
    auto at = paths.begin();
    while (at != paths.end() && std::find(settings.notebooks.begin(), saved_at, *at) != saved_at) ++at;
    paths.insert(at, waiting);
  }
  settings.notebooks = std::move(paths);
  settings.current.reset();
  if (state.section_view && !state.section_view->notebook.empty()) settings.current = state.section_view->notebook;
  settings.page_tabs_left = state.page_tabs_left;
  settings.navigation_bar_right = state.navigation_bar_right;
  settings.manual_updates = !automatic_checks(shared_update_state());
  settings.ignore_pen_pressure = !state.page_area.pen_pressure;
  if (state.canvas) settings.ignore_grid = !state.canvas->snap_to_grid;
  settings.recent = state.navigation.recent;
  settings.search_scope = static_cast<std::uint8_t>(state.search.default_scope);
  if (state.window && state.keeps_placement) settings.window.maximized = state.window->maximized();
  return settings;
}

void apply_saved_settings(AppState& state) {
  const Settings& settings = state.settings;
  state.page_tabs_left = settings.page_tabs_left;
  state.navigation_bar_right = settings.navigation_bar_right;
  set_automatic_checks(shared_update_state(), !settings.manual_updates);
  state.page_area.pen_pressure = !settings.ignore_pen_pressure;
  if (state.canvas) {
    state.canvas->snap_to_grid = !settings.ignore_grid;
    state.canvas->editor.default_font = settings.default_font;
  }
  state.navigation.recent = restored_recent_places(settings.recent);
  state.search.search_scope = settings.search_scope <= static_cast<std::uint8_t>(notebook::SearchScope::All)
                                  ? static_cast<notebook::SearchScope>(settings.search_scope)
                                  : notebook::SearchScope::All;
  state.search.default_scope = state.search.search_scope;
}

std::expected<void, std::string> save_settings(const AppState& state) {
  if (!state.settings_path) return {};
  return write_settings(*state.settings_path, gathered_settings(state));
}

void keep_settings(AppState& state) {
  if (auto saved = save_settings(state); !saved) tell_failure_once(state, "Couldn't save the settings", saved.error());
}

}  // namespace quillmere
