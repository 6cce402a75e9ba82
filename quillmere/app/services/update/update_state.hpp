// What the rest of the program shares with the update checker: whether it checks by itself, what the
// last check found, a pending request, behind one lock with a wake-up for the checker's thread; and the
// build's version text.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "quillmere/app/services/update/update.hpp"

namespace quillmere {

struct UpdateState {
  std::mutex lock;
  std::condition_variable wake;  // the checker's thread waits on it between checks
  bool automatic_checks = true;
  bool forced = false;     // a check was asked for and has not started yet
  bool unparked = false;   // a wake-up that came while the thread was not waiting is not lost
  bool stopping = false;
  UpdateStatus status = update_status::Idle{};
  std::optional<UpdateStatus> report;  // the answer to the last requested check, until taken
};

// The process's one update state.
UpdateState& shared_update_state();

// Stores the flag under the state's lock and wakes the checker's thread.
void set_automatic_checks(UpdateState& state, bool on);
[[nodiscard]] bool automatic_checks(UpdateState& state);

// "Quillmere build <date> revision <n>" when `build_version` reads as a release ("2026-10-01-r3"), else
// "Quillmere development build". The build's own text is empty unless it was configured with a release
// version (QUILLMERE_VERSION).
std::string version_label(std::string_view build_version = build_version_text());

}  // namespace quillmere
