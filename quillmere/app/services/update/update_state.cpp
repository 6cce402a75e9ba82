#include "quillmere/app/services/update/update_state.hpp"

namespace quillmere {

UpdateState& shared_update_state() {
  // Never destroyed: the checker's thread may still wait on it while exit handlers run (Xlib ends the
  // process with exit() when the display goes), and destroying a waited-on condition variable hangs.
  static UpdateState& state = *new UpdateState;
  return state;
}

void set_automatic_checks(UpdateState& state, bool on) {
  {
    const std::lock_guard held(state.lock);
    state.automatic_checks = on;
  }
  state.wake.notify_all();
}

bool automatic_checks(UpdateState& state) {
  const std::lock_guard held(state.lock);
  return state.automatic_checks;
}

std::string version_label(std::string_view build_version) {
  if (const std::optional<ReleaseVersion> version = parse_release_version(build_version))
    return "Quillmere " + version_display(*version);
  return "Quillmere development build";
}

}  // namespace quillmere
