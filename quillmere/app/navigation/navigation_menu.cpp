#include "quillmere/app/navigation/navigation_menu.hpp"

#include "quillmere/app/app_state.hpp"

namespace quillmere {

ui::Id context_menu_id() { return ui::ui_id_with(ui::kRootId, kContextMenuKey); }

void open_context_menu(AppState& state, NavigationTarget target, ui::Point anchor) {
  state.context_menu = ContextMenuTarget{std::move(target), anchor};
  ui::ui_open_popup(state.ui, context_menu_id());
  request_redraw(state);
}

std::vector<NavigationEntry> navigation_menu(const AppState&, const NavigationTarget&) {
  return {NavigationEntry{"Open", navigation_action::Open{}}};
}

std::vector<std::string> navigation_destinations(const AppState&, const NavigationTarget&) { return {}; }

std::expected<void, std::string> run_navigation_action(AppState&, const NavigationTarget&, const NavigationAction&) {
  return std::unexpected(std::string("Not available yet"));
}

std::optional<std::expected<void, std::string>> navigation_context_menu(AppState& state) {
  if (state.context_menu && !ui::ui_popup_is_open(state.ui, context_menu_id())) state.context_menu.reset();
  return std::nullopt;
}

}  // namespace quillmere
