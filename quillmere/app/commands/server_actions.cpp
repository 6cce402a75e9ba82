#include "quillmere/app/commands/server_actions.hpp"

#include <iterator>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/services/settings/saved_settings.hpp"
#include "quillmere/app/services/server/server_opening.hpp"

namespace quillmere {

void saved_server_action(AppState& state, std::size_t index, bool forget) {
  std::vector<std::string>& servers = state.settings.servers;
  if (index >= servers.size()) return;
  request_redraw(state);
  if (!forget) {
    open_server_dialog(state, servers[index]);
    if (state.server_dialog) state.server_dialog->state.open_when_ready = false;
    return;
  }
  servers.erase(servers.begin() + static_cast<std::ptrdiff_t>(index));
  keep_settings(state);
}

}  // namespace quillmere
