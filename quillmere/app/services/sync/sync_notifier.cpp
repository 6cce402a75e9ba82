#include "quillmere/app/services/sync/sync_notifier.hpp"

#include <algorithm>
#include <utility>

#include "onestore/onestore.hpp"

namespace quillmere {

SyncNotifier event_loop_notifier(EventProxy proxy) {
  return std::make_shared<notebook::Poisonable<SyncTarget>>(sync_target::EventLoop{std::move(proxy)});
}

SyncNotifier callback_notifier(std::function<void()> call) {
  return std::make_shared<notebook::Poisonable<SyncTarget>>(sync_target::Callback{std::move(call)});
}

SyncNotifier silent_notifier(sync_target::SilentKind kind) {
  return std::make_shared<notebook::Poisonable<SyncTarget>>(sync_target::Silent{kind});
}

SyncNotification::SyncNotification(SyncNotifier target)
    : target_(std::make_shared<notebook::Poisonable<SyncNotifier>>(std::move(target))) {}

void SyncNotification::notify_sync() const {
  auto held = target_->lock();
  if (held.poisoned() || !*held) return;
  auto target = (*held)->lock();
  if (target.poisoned()) return;
  // An exception out of the callback poisons both guards on its way out.
  std::visit(onestore::overloaded{
                 // A loop that has ended takes no more events; the news stays with the section.
                 [](const sync_target::EventLoop& loop) { (void)loop.proxy.post(user_event::SyncNotice{}); },
                 [](const sync_target::Callback& callback) {
                   if (callback.call) callback.call();
                 },
                 [](const sync_target::Silent&) {},
             },
             *target);
}

void SyncNotification::notify_once() && {
  notify_sync();
  SyncNotifier released;
  {
    auto held = target_->lock();
    released = std::move(*held);
  }
}

SectionEvents sync_events(SyncNotifier target) {
  return [notification = std::make_shared<const SyncNotification>(std::move(target))] { notification->notify_sync(); };
}

bool shown_version_missing(std::span<const onestore::PageVersions> versions, const std::optional<onestore::ExGuid>& page,
                           const onestore::ExGuid& version) {
  if (!page) return true;
  const auto entry = std::ranges::find(versions, *page, &onestore::PageVersions::page);
  if (entry == versions.end()) return true;
  return std::ranges::none_of(entry->versions, [&](const onestore::PageVersion& v) { return v.version == version; });
}

}  // namespace quillmere
