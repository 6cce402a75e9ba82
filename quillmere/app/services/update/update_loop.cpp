#include "quillmere/app/services/update/update_loop.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "notebook/notebook.hpp"
#include "quillmere/app/services/update/install.hpp"

namespace quillmere {

namespace update_loop_detail {

using Clock = std::chrono::steady_clock;

[[noreturn]] void poisoned() {
  std::fprintf(stderr, "The update state's lock failed\n");
  std::abort();
}

std::unique_lock<std::mutex> hold(UpdateState& state) {
  try {
    return std::unique_lock(state.lock);
  } catch (const std::system_error&) {
    poisoned();
  }
}

// Waits up to `limit`; a wake-up that came before the wait cuts it short too. False once stopping.
bool park(UpdateState& state, Clock::duration limit) {
  auto held = hold(state);
  state.wake.wait_for(held, limit, [&] { return state.unparked || state.stopping; });
  state.unparked = false;
  return !state.stopping;
}

}  // namespace update_loop_detail

using namespace update_loop_detail;

void publish_update_status(UpdateState& state, const EventProxy& proxy, const UpdateStatus& status, bool forced) {
  auto held = hold(state);
  if (forced) state.report = status;
  if (!std::holds_alternative<update_status::Failed>(status)) state.status = status;
  (void)proxy.post(user_event::UpdateNotice{});
}

void request_update_check(UpdateState& state) {
  {
    auto held = hold(state);
    state.forced = true;
    state.unparked = true;
  }
  state.wake.notify_all();
}

std::optional<UpdateStatus> take_update_report(UpdateState& state) {
  auto held = hold(state);
  std::optional<UpdateStatus> report = std::move(state.report);
  state.report.reset();
  return report;
}

UpdateStatus current_update_status(UpdateState& state) {
  auto held = hold(state);
  return state.status;
}

std::optional<std::string> staged_update_path(UpdateState& state, bool install_on_exit) {
  if (!install_on_exit) return std::nullopt;
  auto held = hold(state);
  if (const auto* staged = std::get_if<update_status::Staged>(&state.status)) return staged->path;
  return std::nullopt;
}

Clock::duration update_loop_wake(const UpdateLoopInputs& inputs, UpdateLoopMemory& memory, Clock::time_point now) {
  UpdateState& state = *inputs.state;
  bool forced = false;
  bool due = false;
  {
    auto held = hold(state);
    forced = state.forced;
    state.forced = false;
    const bool offline = inputs.offline && inputs.offline();
    if (!inputs.offered || !state.automatic_checks || !inputs.interactive || !memory.build || offline) {
      due = forced;
    } else if (!memory.last_check) {
      due = true;
    } else {
      due = forced || now - *memory.last_check >= kAutomaticCheckInterval;
    }
  }
  if (!due) return kUpdateWakeInterval;
  const EventProxy& proxy = inputs.proxy;
  if (!inputs.offered) {
    publish_update_status(state, proxy, update_status::Failed{std::string(kUpdatesNotOffered)}, forced);
    return kUpdateWakeInterval;
  }
  const UpdateReporter reporter = [&state, &proxy](const UpdateStatus& status) {
    publish_update_status(state, proxy, status, false);
  };
  const UpdateStatus final = inputs.check ? inputs.check(inputs.public_key, memory.build, memory.program_path, reporter)
                                          : UpdateStatus{update_status::Failed{std::string(kNoUpdateSite)}};
  publish_update_status(state, proxy, final, forced);
  memory.last_check = now;
  return kUpdateWakeInterval;
}

void run_update_loop(UpdateLoopInputs inputs) {
  UpdateLoopMemory memory;
  memory.build = parse_release_version(inputs.build_version);
  if (memory.build) {
    if (const auto program = running_executable()) memory.program_path = program->string();
  }
  Clock::duration wait = kFirstCheckDelay;
  while (park(*inputs.state, wait)) wait = update_loop_wake(inputs, memory, Clock::now());
}

void start_update_loop(UpdateLoopInputs inputs) {
  auto started = notebook::spawn_detached_thread("updates", [inputs = std::move(inputs)]() mutable {
    run_update_loop(std::move(inputs));
  });
  if (!started) {
    std::fprintf(stderr, "The update thread starts: %s\n", notebook::to_string(started.error()).c_str());
    std::exit(1);
  }
}

void stop_update_loop(UpdateState& state) {
  {
    auto held = hold(state);
    state.stopping = true;
  }
  state.wake.notify_all();
}

}  // namespace quillmere
