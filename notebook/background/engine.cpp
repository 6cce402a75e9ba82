#include "notebook/background/engine.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <variant>

#include "notebook/background/share_watch.hpp"
#include "notebook/cache/schema.hpp"
#include "notebook/local/folder_listing.hpp"
#include "notebook/local/storage.hpp"
#include "notebook/owner/thread.hpp"
#include "notebook/share/folder_listing.hpp"
#include "notebook/share/storage.hpp"
#include "notebook/sync/background_step.hpp"
#include "onestore/support/overloaded.hpp"

namespace notebook {
namespace {

// The notifier is set once and never changes afterwards, so the thread may call it without a lock.
struct NotifierCell {
  std::once_flag once;
  std::function<void()> notifier;
  std::atomic<bool> ready{false};
};

NotifierCell& notifier_cell() {
  static NotifierCell cell;
  return cell;
}

void call_notifier() {
  auto& cell = notifier_cell();
  if (cell.ready.load(std::memory_order_acquire) && cell.notifier) cell.notifier();
}

// What the thread reaches the notebook's folders through; it lives only on the thread.
class Listing {
 public:
  virtual ~Listing() = default;
  virtual IoResult<std::vector<FolderEntry>> list(std::string_view folder, std::size_t maximum) = 0;
  // The storage of the section `name`, or why it may not be touched.
  virtual NotebookResult<std::unique_ptr<SectionStorage>> storage(const std::string& name) = 0;
};

class LocalListing final : public Listing {
 public:
  explicit LocalListing(std::string canonical) : canonical_(std::move(canonical)) {}

  IoResult<std::vector<FolderEntry>> list(std::string_view folder, std::size_t maximum) override {
    return list_local_folder(canonical_, folder, maximum);
  }

  // Resolved below the canonical root, so that a link inside the notebook cannot turn a background
  // write into one outside it.
  NotebookResult<std::unique_ptr<SectionStorage>> storage(const std::string& name) override {
    auto path = resolve_local_folder(canonical_, name);
    if (!path) return std::unexpected(NotebookError(notebook_error::RemoteIo{std::move(path.error())}));
    return std::make_unique<LocalSectionStorage>(std::move(*path));
  }

 private:
  std::string canonical_;
};

class ShareListing final : public Listing {
 public:
  ShareListing(ShareFolder folder, std::uint64_t limit, std::unique_ptr<smb::ShareWatch> watch)
      : folder_(std::move(folder)), limit_(limit), watch_(std::move(watch)) {}

  bool watched() const { return watch_ != nullptr; }

  IoResult<std::vector<FolderEntry>> list(std::string_view folder, std::size_t maximum) override {
    return list_share_folder(folder_, folder, maximum);
  }

  NotebookResult<std::unique_ptr<SectionStorage>> storage(const std::string& name) override {
    const std::string& base = folder_.base();
    return std::make_unique<ShareSectionStorage>(folder_.connection(), base.empty() ? name : base + "/" + name, limit_);
  }

 private:
  ShareFolder folder_;
  std::uint64_t limit_;
  std::unique_ptr<smb::ShareWatch> watch_;  // ends before the connection the folder holds
};

struct LocalForm {
  std::string root;
  bool watched = false;
};
struct ShareForm {
  std::string folder;
  std::uint64_t limit = 0;
  std::shared_ptr<const ServerShare> server;
};
using Form = std::variant<LocalForm, ShareForm>;

struct BuiltListing {
  std::unique_ptr<Listing> listing;
  bool watched = false;
};

IoResult<BuiltListing> build_listing(const Form& form, const std::weak_ptr<BackgroundShared>& weak,
                                     std::uint64_t generation) {
  return std::visit(
      onestore::overloaded{
          [&](const LocalForm& local) -> IoResult<BuiltListing> {
            auto canonical = canonical_path(local.root);
            if (!canonical) return std::unexpected(canonical.error());
            std::error_code error;
            if (!std::filesystem::is_directory(*canonical, error))
              return io_fail(IoErrorKind::NotADirectory, "The notebook folder is not a folder");
            return BuiltListing{std::make_unique<LocalListing>(std::move(*canonical)), local.watched};
          },
          [&](const ShareForm& share) -> IoResult<BuiltListing> {
            auto connection = connect_server_share(*share.server);
            if (!connection) return std::unexpected(connection.error());
            auto folder = share_folder(*connection, share.folder);
            if (!folder) return std::unexpected(folder.error());
            auto watch = start_share_watcher(**connection, share.folder, weak, generation);
            if (!watch && watch.error().kind != IoErrorKind::Unsupported) return std::unexpected(watch.error());
            auto listing = std::make_unique<ShareListing>(std::move(*folder), share.limit,
                                                          watch ? std::move(*watch) : nullptr);
            bool watched = listing->watched();
            return BuiltListing{std::move(listing), watched};
          },
      },
      form);
}

FolderListings list_folders(Listing& listing, const std::set<std::string>& folders) {
  return list_watched_folders(folders, [&](std::string_view folder, std::size_t maximum) {
    return listing.list(folder, maximum);
  });
}

WatchedSection* find_watched(BackgroundState& state, std::string_view name) {
  auto found = std::ranges::find(state.sections, name, &WatchedSection::name);
  return found == state.sections.end() ? nullptr : &*found;
}

struct Engine {
  WakeReceiver receiver;
  std::shared_ptr<BackgroundShared> shared;
  std::weak_ptr<BackgroundShared> weak;
  Form form;
  bool remote_storage = false;

  std::unique_ptr<Listing> listing;
  bool changed_since_wait = false;

  using Guard = Poisonable<BackgroundState>::Guard;

  // False when the state is poisoned: the thread then ends without its exit steps.
  bool iterate() {
    WorkerShared& signals = *shared->signals;
    std::unique_ptr<Listing> dropped;  // released after the lock, since a share listing closes its connection
    if (signals.offline.load() && !signals.wake_requested.load()) {
      {
        auto state = shared->state.lock();
        if (!state.poisoned()) {
          set_folder_watched(*state, false);
          state->reset = true;
        }
      }
      listing.reset();
      receiver.wait();
      return true;
    }
    const auto now = shared->signals->now();
    BackgroundStep step;
    {
      auto state = shared->state.lock();
      if (state.poisoned()) return false;
      if (std::exchange(state->reset, false)) {
        dropped = std::move(listing);
        set_folder_watched(*state, false);
        for (auto& section : state->sections) section.next_check = now;
      }
      step = background_pass(*state, now, listing != nullptr);
    }
    dropped.reset();
    return std::visit(onestore::overloaded{
                          [&](const background_step::Wait& wait) { return run_wait(wait, now); },
                          [&](const background_step::List& list) { return run_list(list.generation); },
                          [&](const background_step::Refresh& refresh) { return run_refresh(refresh.folders); },
                          [&](background_step::Visit& visit) { return run_visit(std::move(visit)); },
                      },
                      step);
  }

  bool run_wait(const background_step::Wait& wait, BackgroundClock::time_point now) {
    shared->signals->wake_requested.store(false);
    if (changed_since_wait) call_notifier();
    if (wait.timeout)
      (void)receiver.wait_until(now + *wait.timeout, shared->signals->now);
    else
      receiver.wait();
    changed_since_wait = false;
    return true;
  }

  bool run_list(std::uint64_t generation) {
    auto built = build_listing(form, weak, generation + 1);
    std::unique_ptr<Listing> dropped;
    std::set<std::string> folders;
    {
      auto state = shared->state.lock();
      if (state.poisoned()) return false;
      state->reset = false;
      state->generation += 1;
      if (!built) {
        const NotebookError error(notebook_error::RemoteIo{built.error()});
        const auto retry = shared->signals->now() + kFailureBackoff;
        for (auto& section : state->sections) {
          changed_since_wait |= record_section_error(section, error, std::nullopt);
          section.next_check = std::max(section.next_check, retry);
        }
        if (state->refresh_at) state->refresh_at = std::max(*state->refresh_at, retry);
        return true;
      }
      set_folder_watched(*state, built->watched);
      folders = collect_section_folders(*state);
    }
    auto listings = list_folders(*built->listing, folders);
    {
      auto state = shared->state.lock();
      if (state.poisoned()) return false;
      refresh_section_entries(*state, listings, remote_storage ? ListingMode::Remote : ListingMode::Local,
                              shared->signals->now());
      dropped = std::exchange(listing, std::move(built->listing));
    }
    return true;
  }

  bool run_refresh(const std::set<std::string>& folders) {
    if (!listing) return true;
    auto listings = list_folders(*listing, folders);
    auto state = shared->state.lock();
    if (state.poisoned()) return false;
    refresh_section_entries(*state, listings, ListingMode::Notified, shared->signals->now());
    return true;
  }

  bool run_visit(background_step::Visit visit) {
    if (!listing) return true;
    BackgroundStepReport report;
    if (auto storage = listing->storage(visit.name); !storage) {
      report.result = std::unexpected(storage.error());
    } else {
      report = background_sync_step(**storage, BackgroundStepInput{
                                                   .cache_path = std::move(visit.cache_path),
                                                   .stored = visit.snapshot,
                                                   .trusted = visit.trusted,
                                                   .prefetched = std::move(visit.prefetched_image),
                                                   .remote_storage = remote_storage,
                                               });
    }
    if (!report.result && is_transient_error(report.result.error())) listing.reset();
    auto state = shared->state.lock();
    if (state.poisoned()) return false;
    WatchedSection* section = find_watched(*state, visit.name);
    if (!section) return true;
    section->trusted = false;
    const auto now = shared->signals->now();
    if (!report.result) {
      section->next_check = now + kFailureBackoff;
      changed_since_wait |= record_section_error(*section, report.result.error(), report.figure);
      return true;
    }
    const ErrorSummary before = error_summary(section->status);
    section->snapshot = std::move(*report.result);
    section->next_check = now + cadence(*state);
    if (report.file_changed) state->changed.push_back(section->name);
    if (report.figure)
      section->status = SyncStatus{.present = true, .succeeded_at = next_filetime(), .error = std::nullopt,
                                   .figure = *report.figure};
    changed_since_wait |= report.file_changed || error_summary(section->status) != before;
    return true;
  }

  void finish() {
    std::vector<std::string> idle;
    {
      auto state = shared->state.lock();
      if (state.poisoned()) return;
      set_folder_watched(*state, false);
      // A share's caches are what its notebook opens from while the server cannot be reached, so they
      // stay; a local folder's file is always there to open from again.
      if (state->clean_at_stop && std::holds_alternative<LocalForm>(form))
        for (const auto& section : state->sections)
          if (section.cache_path) idle.push_back(*section.cache_path);
    }
    for (const auto& path : idle) discard_idle_cache(path);
  }

  void run() {
    while (!shared->signals->stop.load())
      if (!iterate()) return;
    finish();
  }
};

NotebookResult<Background> start_engine(Form form, bool remote_storage, SteadyNow now) {
  auto [signals, receiver] = new_worker_shared(std::move(now));
  auto shared = std::make_shared<BackgroundShared>();
  shared->signals = std::move(signals);
  std::weak_ptr<BackgroundShared> weak = shared;
  Engine engine{.receiver = std::move(receiver),
                .shared = shared,
                .weak = weak,
                .form = std::move(form),
                .remote_storage = remote_storage,
                .listing = nullptr,
                .changed_since_wait = false};
  auto thread = spawn_named_thread(kBackgroundThreadName, [engine = std::move(engine)]() mutable { engine.run(); });
  if (!thread) return std::unexpected(NotebookError(thread.error()));
  thread->detach();
  return Background{std::move(shared)};
}

void wake(const BackgroundShared& shared) { shared.signals->wake(); }

// Runs `change` on the state unless it is poisoned, then wakes the thread.
template <class Change>
void update(BackgroundShared& shared, Change&& change) {
  {
    auto state = shared.state.lock();
    if (!state.poisoned()) change(*state);
  }
  wake(shared);
}

// Hands a section's checking back to the engine when the section it was left to goes away.
struct AttachGuard {
  std::weak_ptr<BackgroundShared> background;
  std::string name;
  std::weak_ptr<WorkerShared> worker;

  ~AttachGuard() {
    auto shared = background.lock();
    if (!shared) return;
    update(*shared, [&](BackgroundState& state) {
      WatchedSection* section = find_watched(state, name);
      // A later attachment of the same name is not this one's to undo.
      if (!section || section->worker.owner_before(worker) || worker.owner_before(section->worker)) return;
      section->worker.reset();
      section->trusted = false;
      section->notified = false;
      section->next_check = shared->signals->now();
    });
  }
};

}  // namespace

NotebookResult<Background> start_local_background(const Notebook& notebook, bool watched, bool remote_storage,
                                                  SteadyNow now) {
  if (!notebook.local_folder)
    return std::unexpected(NotebookError(IoError(IoErrorKind::Unsupported, kShareBackgroundRoute)));
  return start_engine(LocalForm{*notebook.local_folder, watched}, remote_storage, std::move(now));
}

NotebookResult<Background> start_share_background(std::string_view folder, std::uint64_t limit,
                                                  std::shared_ptr<const ServerShare> server, SteadyNow now) {
  std::string path(folder);
  std::ranges::replace(path, '\\', '/');
  return start_engine(ShareForm{std::move(path), limit, std::move(server)}, true, std::move(now));
}

void stop_background(const Background& background) {
  auto& shared = *background.shared;
  {
    auto state = shared.state.lock();
    if (!state.poisoned()) state->clean_at_stop = true;
  }
  shared.signals->stop.store(true);
  wake(shared);
}

void set_background_flag(const Background& background, bool offline) {
  background.shared->signals->offline.store(offline);
  wake(*background.shared);
}

void mark_sections_due(const Background& background) {
  auto& shared = *background.shared;
  {
    auto state = shared.state.lock();
    if (!state.poisoned()) mark_all_due(*state, shared.signals->now());
  }
  shared.signals->wake_requested.store(true);
  wake(shared);
}

void replace_watched_sections(const Background& background, std::vector<WatchListItem> sections) {
  update(*background.shared,
         [&](BackgroundState& state) { replace_sections(state, std::move(sections), background.shared->signals->now()); });
}

std::vector<std::string> take_changed_sections(const Background& background) {
  auto state = background.shared->state.lock();
  if (state.poisoned()) return {};
  return std::exchange(state->changed, {});
}

std::vector<SectionStatus> watched_status(const Background& background) {
  auto state = background.shared->state.lock();
  if (state.poisoned()) return {};
  std::vector<SectionStatus> statuses;
  statuses.reserve(state->sections.size());
  for (const auto& section : state->sections) {
    SyncStatus status = section.status;
    // The engine makes no step of its own for such a section, so without this a section opened before
    // its first step (by the search index, the prefetch) would show as never synced while it is open.
    if (const std::shared_ptr<WorkerShared> worker = section.worker.lock()) {
      const std::uint64_t checked = worker->last_check.load(std::memory_order_acquire);
      if (!status.error && checked != 0 && (!status.present || checked > status.succeeded_at)) {
        status.present = true;
        status.succeeded_at = checked;
      }
    }
    statuses.push_back(SectionStatus{section.name, std::move(status)});
  }
  return statuses;
}

void attach_section(const Background& background, std::string_view name, Section& section) {
  if (!section.worker) return;
  const std::shared_ptr<WorkerShared>& worker = section.worker->shared_record();
  update(*background.shared, [&](BackgroundState& state) {
    if (WatchedSection* watched = find_watched(state, name)) {
      watched->worker = worker;
      worker->slow_poll.store(state.watched);
    }
  });
  section.background_guard = std::make_shared<AttachGuard>(background.shared, std::string(name), worker);
}

void notify_changed_paths(const std::weak_ptr<BackgroundShared>& background, const std::vector<std::string>& paths) {
  auto shared = background.lock();
  if (!shared) return;
  update(*shared, [&](BackgroundState& state) { note_changed_paths(state, paths, shared->signals->now()); });
}

void watcher_failed(const std::weak_ptr<BackgroundShared>& background, std::uint64_t generation) {
  auto shared = background.lock();
  if (!shared) return;
  update(*shared, [&](BackgroundState& state) {
    if (state.generation == generation) state.reset = true;
  });
}

void set_background_notifier(std::function<void()> notifier) {
  auto& cell = notifier_cell();
  std::call_once(cell.once, [&] {
    cell.notifier = std::move(notifier);
    cell.ready.store(true, std::memory_order_release);
  });
}

}  // namespace notebook
