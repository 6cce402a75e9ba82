// The thread that decides when the program looks for a newer release of itself: about ten seconds after
// start, then at the first hourly wake a day after the previous check began, and within moments of a
// "Check for Updates" request whatever the settings. The check itself (fetching, verifying, staging) is
// handed in as `UpdateCheck`, so the loop runs the same against a stand-in.
//
// Every status a check reports goes into the shared update state and is announced with `UpdateNotice`.
// A failed check leaves the previous status in place; the answer to a requested check is also kept as
// `report` until the window takes it. The loop never holds the state's lock while a check runs.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quillmere/app/services/update/update.hpp"
#include "quillmere/app/services/update/update_state.hpp"
#include "quillmere/app/state/user_event.hpp"

namespace quillmere {

inline constexpr std::chrono::seconds kFirstCheckDelay{10};
inline constexpr std::chrono::seconds kUpdateWakeInterval{3600};
inline constexpr std::chrono::seconds kAutomaticCheckInterval{86400};

// Called with each intermediate status while a check runs.
using UpdateReporter = std::function<void(const UpdateStatus&)>;
// One check: the release key, this build's version and the running program's path (none when unknown);
// answers the final status.
using UpdateCheck = std::function<UpdateStatus(std::span<const std::uint8_t> public_key,
                                               const std::optional<ReleaseVersion>& build,
                                               const std::optional<std::string>& program_path,
                                               const UpdateReporter& report)>;

struct UpdateLoopInputs {
  EventProxy proxy;
  std::vector<std::uint8_t> public_key;
  UpdateState* state = nullptr;
  UpdateCheck check;
  std::string_view build_version = build_version_text();
  // False for a build without an update site or release key: it never checks, and a requested check
  // answers kUpdatesNotOffered.
  bool offered = true;
  // Whether the program works offline now (the sync panel's switch).
  std::function<bool()> offline;
  // False for a window nobody works in (snapshots, replays): it checks only when asked.
  bool interactive = true;
};

// What the loop remembers between wakes.
struct UpdateLoopMemory {
  std::optional<ReleaseVersion> build;
  std::optional<std::string> program_path;
  std::optional<std::chrono::steady_clock::time_point> last_check;
};

// Stores one status and announces it: kept as `report` when it answers a request, stored as `status`
// unless it is a failure.
void publish_update_status(UpdateState& state, const EventProxy& proxy, const UpdateStatus& status, bool forced);

// Asks for a check within moments; wakes the loop.
void request_update_check(UpdateState& state);
// The answer to the last requested check, taken out (none when there is none).
[[nodiscard]] std::optional<UpdateStatus> take_update_report(UpdateState& state);
[[nodiscard]] UpdateStatus current_update_status(UpdateState& state);
// The staged executable to install at exit: when the status is `Staged` and the user chose to restart
// into it; none otherwise ("Later" leaves it staged for another time).
[[nodiscard]] std::optional<std::string> staged_update_path(UpdateState& state, bool install_on_exit);

// One wake of the loop at `now`: decides, runs a check when it is due (outside the lock), and answers how
// long to park before the next wake.
[[nodiscard]] std::chrono::steady_clock::duration update_loop_wake(const UpdateLoopInputs& inputs, UpdateLoopMemory& memory,
                                                                 std::chrono::steady_clock::time_point now);

// The thread body: parks 10 s, then wakes as `update_loop_wake` says until `stop_update_loop`.
void run_update_loop(UpdateLoopInputs inputs);
// Starts the body on the thread "updates"; a thread that cannot start ends the program with
// "The update thread starts" and the reason.
void start_update_loop(UpdateLoopInputs inputs);
// Ends the loop at its next wake (at program end, so that nothing waits an hour for it).
void stop_update_loop(UpdateState& state);

}  // namespace quillmere
