#include "quillmere/app/update/update_state.hpp"

namespace quillmere {

UpdateState& shared_update_state() {
  static UpdateState state;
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

std::string version_label() {
#if defined(QUILLMERE_RELEASE_DATE) && defined(QUILLMERE_RELEASE_REVISION)
  return std::string("Quillmere build ") + QUILLMERE_RELEASE_DATE + " revision " + QUILLMERE_RELEASE_REVISION;
#else
  return "Quillmere development build";
#endif
}

}  // namespace quillmere
