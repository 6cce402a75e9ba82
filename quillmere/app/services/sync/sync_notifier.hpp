// What a section's synchronization worker calls when a pass has news for the window: the target chosen by
// whoever opened the section, and the notification handed to the notebook library with the section.
//
// The news itself stays with the section (its events and observer); a notification only tells the UI
// thread to fetch it, so several may come before one is handled and a later handling may find nothing.
//
// What stays true:
// - A notification takes its own mutex first and then the target's, always in that order; a target
//   shared by several sections serializes their calls.
// - A holder that unwinds through either mutex poisons it, and every later call of that notification
//   does nothing: the section's news stays stored and nothing is reported.
// - Posting after the event loop has ended drops the event and returns normally.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <variant>

#include "notebook/notebook.hpp"
#include "onestore/onestore.hpp"
#include "quillmere/app/state/user_event.hpp"
#include "quillmere/library/open_section.hpp"

namespace quillmere {

namespace sync_target {
// Posts `SyncNotice` to the window's event loop.
struct EventLoop {
  EventProxy proxy;
};
// Calls the opener's own callback (the prefetch thread's).
struct Callback {
  std::function<void()> call;
};
// Openings whose sections are read and let go without the window hearing of them.
enum class SilentKind : std::uint8_t { UndoHistory, UndoSteps, PageReads, PageVersions };
struct Silent {
  SilentKind kind = SilentKind::PageReads;
};
}  // namespace sync_target
using SyncTarget = std::variant<sync_target::EventLoop, sync_target::Callback, sync_target::Silent>;

// The target of a section's notifications, shared by reference count.
using SyncNotifier = std::shared_ptr<notebook::Poisonable<SyncTarget>>;
SyncNotifier event_loop_notifier(EventProxy proxy);
SyncNotifier callback_notifier(std::function<void()> call);
SyncNotifier silent_notifier(sync_target::SilentKind kind);

// The notification the notebook library holds: one reference to the target behind a mutex of its own.
class SyncNotification {
 public:
  explicit SyncNotification(SyncNotifier target);
  // Acts on the target by its kind; nothing once either mutex is poisoned.
  void notify_sync() const;
  // The same, then the reference to the target is let go.
  void notify_once() &&;

 private:
  std::shared_ptr<notebook::Poisonable<SyncNotifier>> target_;
};

// The callable `open_library_section` hands to the notebook library for the target: copies share one
// notification.
SectionEvents sync_events(SyncNotifier target);

// Whether `version` is not among the stored versions of `page` (none listed, or an empty list: true).
[[nodiscard]] bool shown_version_missing(std::span<const onestore::PageVersions> versions,
                                         const std::optional<onestore::ExGuid>& page, const onestore::ExGuid& version);

}  // namespace quillmere
