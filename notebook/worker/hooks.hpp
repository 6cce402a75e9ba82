// What a synchronization worker tells its section: the events it sends on the section's channel, the
// observation it keeps in the section's observer slot, and the section's notifier it calls after either
// changed. Also the two ways a failed pass is worded for them.
//
// What stays true: the observation is written before the events are sent, so a reader woken by the
// notifier sees it; a notifier's calls never overlap (it takes a mutex of its own first).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "notebook/errors/error.hpp"
#include "notebook/errors/notebook_error.hpp"
#include "notebook/owner/channel.hpp"
#include "notebook/owner/poison.hpp"
#include "notebook/owner/set_aside.hpp"
#include "notebook/sync/publication.hpp"
#include "onestore/support/identity.hpp"

namespace notebook {

inline constexpr const char* kObserverPanicked = "Synchronization observer panicked";

namespace section_event {
// The object spaces a pass found changed by another program.
struct ChangedPages {
  std::vector<onestore::ExGuid> pages;
  friend bool operator==(const ChangedPages&, const ChangedPages&) = default;
};
// Where the last edit of the batch a pass dealt with stands.
struct EditProgress {
  std::uint64_t edit = 0;
  EditOutcome state;
  friend bool operator==(const EditProgress&, const EditProgress&) = default;
};
// The section file could not be read or written.
struct StorageFailed {
  IoError error;
  friend bool operator==(const StorageFailed&, const StorageFailed&) = default;
};
// Any other failure, as its display text.
struct SyncFailed {
  std::string text;
  friend bool operator==(const SyncFailed&, const SyncFailed&) = default;
};
// A pass's rebase kept conflicting edits of pages in a recovery archive instead of conflict pages; the
// text tells the user which pages and where (set_aside_text).
struct ChangesSetAside {
  SetAside set_aside;
  std::string text;
  friend bool operator==(const ChangesSetAside&, const ChangesSetAside&) = default;
};
}  // namespace section_event

using SectionEvent = std::variant<section_event::ChangedPages, section_event::EditProgress,
                                  section_event::StorageFailed, section_event::SyncFailed,
                                  section_event::ChangesSetAside>;
using SectionEventSender = FifoSender<SectionEvent>;
using SectionEventReceiver = FifoReceiver<SectionEvent>;

// The worker's latest observation: whether its last pass failed, and how.
struct SyncObservation {
  std::optional<IoError> failure;
  friend bool operator==(const SyncObservation&, const SyncObservation&) = default;
};
// Empty until the worker's first pass.
using SyncObserver = Poisonable<std::optional<SyncObservation>>;

// The section's own call after something changed; calls from the worker and from others never overlap.
class SectionNotifier {
 public:
  explicit SectionNotifier(std::function<void()> call) : call_(std::move(call)) {}
  void operator()() const {
    std::lock_guard lock(mutex_);
    if (call_) call_();
  }

 private:
  mutable std::mutex mutex_;
  std::function<void()> call_;
};

struct SyncHooks {
  SectionEventSender events;
  std::shared_ptr<SyncObserver> observer;
  std::shared_ptr<const SectionNotifier> notifier;
};

// The observation as the section's status query reads it; a poisoned slot is Io Other
// "Synchronization observer panicked".
NotebookResult<std::optional<SyncObservation>> read_sync_observer(SyncObserver& observer);

// The failure a worker reports of a failed pass: Remote with the inner kind, its commit state and the
// inner failure in words; RemoteIo with the inner kind and the failure in words; anything else kind
// Other with the failure's text. A share's failure status is said in words ("access denied on the
// share"), never as a raw status and command.
IoError worker_error_report(const NotebookError& error);

// The event of a failed pass: StorageFailed for Remote and RemoteIo (the inner kind with the inner
// failure in words), SyncFailed with the failure's text for the rest.
SectionEvent failure_event(const NotebookError& error);

}  // namespace notebook
