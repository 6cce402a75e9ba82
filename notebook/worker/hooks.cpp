// Wording a failed pass for the section, and reading the observer slot.
#include "notebook/worker/hooks.hpp"

#include "notebook/smb/failures.hpp"

namespace notebook {

NotebookResult<std::optional<SyncObservation>> read_sync_observer(SyncObserver& observer) {
  auto slot = observer.lock();
  if (slot.poisoned()) return notebook_fail(IoErrorKind::Other, kObserverPanicked);
  return *slot;
}

IoError worker_error_report(const NotebookError& error) {
  if (const auto* remote = std::get_if<notebook_error::Remote>(&error.value)) {
    return IoError(remote->error.kind,
                   std::string(commit_state_name(remote->state)) + ": " + smb::failure_text(remote->error));
  }
  if (const auto* storage = std::get_if<notebook_error::RemoteIo>(&error.value)) {
    return smb::worded_failure(storage->error);
  }
  return IoError(IoErrorKind::Other, to_string(error));
}

SectionEvent failure_event(const NotebookError& error) {
  if (const auto* remote = std::get_if<notebook_error::Remote>(&error.value)) {
    return section_event::StorageFailed{smb::worded_failure(remote->error)};
  }
  if (const auto* storage = std::get_if<notebook_error::RemoteIo>(&error.value)) {
    return section_event::StorageFailed{smb::worded_failure(storage->error)};
  }
  return section_event::SyncFailed{to_string(error)};
}

}  // namespace notebook
