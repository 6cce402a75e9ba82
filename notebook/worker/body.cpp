// The synchronization worker's loop.
#include "notebook/worker/body.hpp"

#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "notebook/cache/schema.hpp"
#include "notebook/sync/pass.hpp"
#include "notebook/sync/rewrite.hpp"
#include "notebook/worker/backoff.hpp"

namespace notebook {
namespace {

using Clock = std::chrono::steady_clock;

bool is_busy(IoErrorKind kind) { return kind == IoErrorKind::WouldBlock || kind == IoErrorKind::ResourceBusy; }

// What follows a pass.
enum class Next { AtOnce, Poll, Interval, Backoff, Leave };

struct Decision {
  Next next = Next::Interval;
  bool drop_storage = false;
};

Decision decide(const NotebookResult<SyncOutcome>& pass) {
  if (pass) {
    if (!pass->state) return {Next::Poll, false};
    if (std::holds_alternative<edit_outcome_kind::Published>(*pass->state)) return {Next::AtOnce, false};
    return {Next::Interval, false};
  }
  const NotebookError& error = pass.error();
  if (const auto* io = std::get_if<notebook_error::Io>(&error.value)) {
    if (io->error.kind == IoErrorKind::WouldBlock) return {Next::Interval, false};
    return {Next::Leave, true};
  }
  if (const auto* storage = std::get_if<notebook_error::RemoteIo>(&error.value)) {
    return {Next::Interval, !is_busy(storage->error.kind)};
  }
  if (const auto* remote = std::get_if<notebook_error::Remote>(&error.value)) {
    if (remote->state == CommitState::NotCommitted && is_busy(remote->error.kind)) return {Next::Backoff, false};
    return {Next::Interval, true};
  }
  return {Next::Leave, true};
}

class Worker {
 public:
  explicit Worker(WorkerRun run) : run_(std::move(run)), keys_(thread_backoff_keys()) {}

  NotebookResult<void> loop() {
    WorkerShared& shared = *run_.shared;
    for (;;) {
      if (shared.stop.load(std::memory_order_acquire)) return {};
      if (shared.offline.load(std::memory_order_acquire) && !pass_now()) {
        storage_.reset();  // a share connection closes with it
        last_succeeded_ = false;
        run_.wake.wait();
        continue;
      }
      if (!pass_now()) {
        if (auto left = worker_take_state(shared)) {
          (void)run_.wake.wait_until(now() + *left, shared.now);  // a wake-up or the deadline: look again
          continue;
        }
      }
      {
        auto record = shared.requests.lock();
        if (!record.poisoned()) record->first.reset();
      }
      NotebookResult<SyncOutcome> pass = SyncOutcome{};
      if (!storage_) {
        auto made = run_.storage();
        if (made) {
          storage_ = std::move(*made);
          continue;
        }
        pass = std::unexpected(NotebookError(notebook_error::RemoteIo{std::move(made.error())}));
      } else {
        if (last_succeeded_ && idle()) {
          clear_pass_now();
          stamp_check();
          // A section idle after a full pass is the moment for the rewrite of a grown file (only the
          // passes grow it, so an idle poll costs no more than its test). A failed rewrite changes
          // nothing: the file and the queue stay as they were.
          if (std::exchange(passed_since_rewrite_look_, false)) {
            (void)rewrite_grown_section(run_.cache, *storage_, rewrite_);
          }
          poll();
          continue;
        }
        pass = run_sync_batches(run_.cache, *storage_);
        last_succeeded_ = pass.has_value();
        if (pass) stamp_check();
        passed_since_rewrite_look_ = passed_since_rewrite_look_ || pass.has_value();
      }
      if (!pass) last_succeeded_ = false;
      tell_section(pass);
      const Decision decision = decide(pass);
      if (decision.drop_storage) storage_.reset();
      switch (decision.next) {
        case Next::AtOnce: retries_ = 0; break;
        case Next::Poll:
          retries_ = 0;
          clear_pass_now();
          poll();
          break;
        case Next::Interval:
          clear_pass_now();
          if (!shared.stop.load(std::memory_order_acquire)) wait_interval();
          break;
        case Next::Backoff:
          if (retries_ < std::numeric_limits<std::uint32_t>::max()) ++retries_;
          backoff();
          break;
        case Next::Leave: return std::unexpected(std::move(pass.error()));
      }
    }
  }

 private:
  bool pass_now() const { return run_.shared->wake_requested.load(std::memory_order_acquire); }
  void clear_pass_now() { run_.shared->wake_requested.store(false, std::memory_order_release); }
  void stamp_check() { run_.shared->last_check.store(next_filetime(), std::memory_order_release); }

  // A failed idle test is dropped: the full pass that follows meets the failure again if it lasts.
  bool idle() {
    auto idle = sync_is_idle(run_.cache, *storage_);
    return idle && *idle;
  }

  void poll() {
    if (run_.shared->slow_poll.load(std::memory_order_acquire)) {
      run_.wake.wait();
    } else {
      wait_interval();
    }
  }
  Clock::time_point now() const { return run_.shared->now(); }
  void wait_interval() {
    const auto from = now();
    if (run_.interval > Clock::time_point::max() - from) {
      run_.wake.wait();
    } else {
      (void)run_.wake.wait_until(from + run_.interval, run_.shared->now);
    }
  }
  // Wake-ups in between do not shorten it; a stop does.
  void backoff() {
    const auto deadline = now() + backoff_wait(keys_, retries_);
    while (!run_.shared->stop.load(std::memory_order_acquire) && now() < deadline) {
      (void)run_.wake.wait_until(deadline, run_.shared->now);
    }
  }

  // The observation first, so that whoever the notifier wakes sees it; then the events and one call.
  void tell_section(const NotebookResult<SyncOutcome>& pass) {
    bool changed = false;
    {
      auto slot = run_.hooks.observer->lock();
      if (!slot.poisoned()) {
        SyncObservation now;
        if (!pass) now.failure = worker_error_report(pass.error());
        changed = !slot->has_value() || (*slot)->failure.has_value() != now.failure.has_value();
        *slot = std::move(now);
      }
    }
    std::vector<SectionEvent> events;
    if (pass) {
      if (!pass->changed.empty()) events.push_back(section_event::ChangedPages{pass->changed});
      if (pass->set_aside) {
        events.push_back(section_event::ChangesSetAside{*pass->set_aside, set_aside_text(*pass->set_aside)});
      }
      if (pass->state) events.push_back(section_event::EditProgress{pass->edit, *pass->state});
    } else {
      events.push_back(failure_event(pass.error()));
    }
    if (!changed && events.empty()) return;
    for (SectionEvent& event : events) {
      if (run_.hooks.events.send(std::move(event))) return;  // the section let go of its events
    }
    if (run_.hooks.notifier) (*run_.hooks.notifier)();
  }

  WorkerRun run_;
  BackoffKeys keys_;
  std::unique_ptr<SectionStorage> storage_;
  bool last_succeeded_ = false;
  std::uint32_t retries_ = 0;
  RewriteWatch rewrite_;
  bool passed_since_rewrite_look_ = false;
};

}  // namespace

NotebookResult<void> sync_worker_body(WorkerRun run) { return Worker(std::move(run)).loop(); }

}  // namespace notebook
