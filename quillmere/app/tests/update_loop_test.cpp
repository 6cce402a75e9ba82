// When the update loop checks: its wakes driven with a moved clock and a stand-in check that answers at
// once, and the loop's own thread with a check that answers late or never, which must not hold up the
// window's reads of the state.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "quillmere/app/services/update/update_loop.hpp"

namespace {
namespace update_loop_test {

using namespace quillmere;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A release build's version, as the build would name it.
constexpr std::string_view kReleaseBuild = "2026-10-01-r3";

struct Wake {
  Clock::duration at;  // since the loop's first wake
  bool automatic = true;
  bool offline = false;
  bool requested = false;
  bool checked;
};

struct Fixture {
  UpdateState state;
  EventProxy proxy = EventProxy::unwoken();
  std::atomic<bool> offline{false};
  int checks = 0;
  UpdateStatus answer = update_status::UpToDate{};
  UpdateLoopInputs inputs() {
    UpdateLoopInputs in;
    in.proxy = proxy;
    in.state = &state;
    in.offline = [this] { return offline.load(); };
    in.check = [this](std::span<const std::uint8_t>, const std::optional<ReleaseVersion>&,
                      const std::optional<std::string>&, const UpdateReporter&) {
      ++checks;
      return answer;
    };
    return in;
  }
  std::size_t notices() {
    std::size_t n = 0;
    for (const UserEvent& event : proxy.take()) n += std::holds_alternative<user_event::UpdateNotice>(event);
    return n;
  }
};

void run_wakes(const std::vector<Wake>& wakes, const char* name) {
  Fixture f;
  UpdateLoopMemory memory;
  memory.build = parse_release_version(kReleaseBuild);
  const Clock::time_point start = Clock::now();
  for (std::size_t i = 0; i < wakes.size(); ++i) {
    const Wake& wake = wakes[i];
    set_automatic_checks(f.state, wake.automatic);
    f.offline = wake.offline;
    if (wake.requested) request_update_check(f.state);
    const int before = f.checks;
    EXPECT_EQ(update_loop_wake(f.inputs(), memory, start + wake.at), kUpdateWakeInterval) << name << " wake " << i;
    EXPECT_EQ(f.checks - before, wake.checked ? 1 : 0) << name << " wake " << i;
  }
}

TEST(UpdateLoop, ChecksWhenItsRulesSay) {
  const struct {
    const char* name;
    std::vector<Wake> wakes;
  } cases[] = {
      {"first wake checks, then once a day at an hourly wake",
       {{0s, true, false, false, true},
        {1h, true, false, false, false},
        {23h, true, false, false, false},
        {24h - 1s, true, false, false, false},
        {24h, true, false, false, true},
        {25h, true, false, false, false}}},
      {"automatic checks off: only a request checks",
       {{0s, false, false, false, false}, {30h, false, false, false, false}, {30h + 1s, false, false, true, true}}},
      {"working offline is like automatic checks off",
       {{0s, true, true, false, false}, {1h, true, true, true, true}, {2h, true, false, false, false}}},
      {"a request checks at once even the hour after a check",
       {{0s, true, false, false, true}, {1s, true, false, true, true}, {1h, true, false, false, false}}},
      {"a request is read once",
       {{0s, false, false, true, true}, {1h, false, false, false, false}}},
  };
  for (const auto& c : cases) run_wakes(c.wakes, c.name);
}

TEST(UpdateLoop, AWindowNobodyWorksInChecksOnlyWhenAsked) {
  Fixture f;
  UpdateLoopMemory memory;
  memory.build = parse_release_version(kReleaseBuild);
  UpdateLoopInputs in = f.inputs();
  in.interactive = false;
  const Clock::time_point start = Clock::now();
  (void)update_loop_wake(in, memory, start);
  (void)update_loop_wake(in, memory, start + 25h);
  EXPECT_EQ(f.checks, 0);
  request_update_check(f.state);
  (void)update_loop_wake(in, memory, start + 26h);
  EXPECT_EQ(f.checks, 1);
}

// A build without an update site or release key never checks: not at start, not a day later; a request
// is answered that updates are not offered, without a check.
TEST(UpdateLoop, ABuildThatOffersNoUpdatesNeverChecks) {
  Fixture f;
  UpdateLoopMemory memory;
  memory.build = parse_release_version(kReleaseBuild);
  UpdateLoopInputs in = f.inputs();
  in.offered = false;
  const Clock::time_point start = Clock::now();
  (void)update_loop_wake(in, memory, start);
  (void)update_loop_wake(in, memory, start + 25h);
  EXPECT_EQ(f.checks, 0);
  EXPECT_EQ(take_update_report(f.state), std::nullopt);
  request_update_check(f.state);
  (void)update_loop_wake(in, memory, start + 26h);
  EXPECT_EQ(f.checks, 0);
  EXPECT_EQ(take_update_report(f.state),
            (std::optional<UpdateStatus>{update_status::Failed{std::string(kUpdatesNotOffered)}}));
  EXPECT_EQ(current_update_status(f.state), UpdateStatus{update_status::Idle{}});
}

TEST(UpdateLoop, WithoutABuildVersionOnlyARequestChecks) {
  Fixture f;
  UpdateLoopMemory memory;  // the built-in version did not parse
  std::optional<ReleaseVersion> seen = ReleaseVersion{};
  UpdateLoopInputs in = f.inputs();
  in.check = [&](std::span<const std::uint8_t>, const std::optional<ReleaseVersion>& build,
                 const std::optional<std::string>& path, const UpdateReporter&) -> UpdateStatus {
    seen = build;
    EXPECT_FALSE(path.has_value());
    return update_status::UpToDate{};
  };
  (void)update_loop_wake(in, memory, Clock::now());
  EXPECT_TRUE(seen.has_value()) << "checked without a request";
  request_update_check(f.state);
  (void)update_loop_wake(in, memory, Clock::now());
  EXPECT_FALSE(seen.has_value());
}

TEST(UpdateLoop, AFailedCheckKeepsTheStatusAndARequestedOneIsReported) {
  Fixture f;
  UpdateLoopMemory memory;
  memory.build = parse_release_version(kReleaseBuild);
  const Clock::time_point start = Clock::now();
  const UpdateStatus available = update_status::Available{ReleaseVersion{"2026-11-02", 1}, {}};
  f.answer = available;
  (void)update_loop_wake(f.inputs(), memory, start);
  EXPECT_EQ(current_update_status(f.state), available);
  EXPECT_FALSE(take_update_report(f.state).has_value()) << "an automatic check is not reported";
  EXPECT_EQ(f.notices(), 1u);

  f.answer = update_status::Failed{"The update site could not be reached"};
  request_update_check(f.state);
  (void)update_loop_wake(f.inputs(), memory, start + 1s);
  EXPECT_EQ(current_update_status(f.state), available) << "a failure replaced the status";
  EXPECT_EQ(take_update_report(f.state), f.answer);
  EXPECT_FALSE(take_update_report(f.state).has_value()) << "the report is taken once";
  EXPECT_EQ(f.notices(), 1u) << "a failure is still announced";

  f.answer = update_status::UpToDate{};
  request_update_check(f.state);
  (void)update_loop_wake(f.inputs(), memory, start + 2s);
  EXPECT_EQ(current_update_status(f.state), f.answer);
  EXPECT_EQ(take_update_report(f.state), f.answer);
}

TEST(UpdateLoop, EveryReportedStepIsPublished) {
  Fixture f;
  UpdateLoopMemory memory;
  memory.build = parse_release_version(kReleaseBuild);
  UpdateLoopInputs in = f.inputs();
  const ReleaseVersion next{"2026-11-02", 1};
  in.check = [&](std::span<const std::uint8_t>, const std::optional<ReleaseVersion>&, const std::optional<std::string>&,
                 const UpdateReporter& report) -> UpdateStatus {
    report(update_status::Downloading{next});
    EXPECT_EQ(current_update_status(f.state), UpdateStatus(update_status::Downloading{next}));
    return update_status::Staged{next, {}, "/tmp/staged"};
  };
  (void)update_loop_wake(in, memory, Clock::now());
  EXPECT_EQ(f.notices(), 2u);
  EXPECT_TRUE(std::holds_alternative<update_status::Staged>(current_update_status(f.state)));
}

// The loop's own thread: a check that never answers does not hold the state, and stopping a parked loop
// ends it at once.
TEST(UpdateLoop, AHangingCheckLeavesTheStateFree) {
  Fixture f;
  std::promise<void> entered, release;
  // The second request may run a second check once the first is released, before the loop stops.
  std::atomic<bool> entered_once{false};
  std::shared_future<void> released = release.get_future().share();
  UpdateLoopInputs in = f.inputs();
  in.check = [&, released](std::span<const std::uint8_t>, const std::optional<ReleaseVersion>&,
                           const std::optional<std::string>&, const UpdateReporter&) -> UpdateStatus {
    if (!entered_once.exchange(true)) entered.set_value();
    released.wait();
    return update_status::UpToDate{};
  };
  set_automatic_checks(f.state, false);  // only the request below checks, not the first wake
  std::thread loop([in = std::move(in)]() mutable { run_update_loop(std::move(in)); });
  request_update_check(f.state);  // cuts the first 10 s park short
  ASSERT_EQ(entered.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(automatic_checks(f.state));  // the window's read does not wait for the check
  request_update_check(f.state);
  release.set_value();
  stop_update_loop(f.state);
  loop.join();
  EXPECT_TRUE(std::holds_alternative<update_status::UpToDate>(current_update_status(f.state)));
}

TEST(UpdateLoop, StoppingAParkedLoopEndsIt) {
  Fixture f;
  std::thread loop([in = f.inputs()]() mutable { run_update_loop(std::move(in)); });
  std::this_thread::sleep_for(50ms);
  const Clock::time_point asked = Clock::now();
  stop_update_loop(f.state);
  loop.join();
  EXPECT_LT(Clock::now() - asked, 5s);
  EXPECT_EQ(f.checks, 0);
}

}  // namespace update_loop_test
}  // namespace
