#include "notebook/background/state.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "notebook/cache/replicas.hpp"
#include "notebook/cache/schema.hpp"
#include "notebook/worker/hooks.hpp"
#include "onestore/support/text.hpp"

namespace notebook {
namespace {

// The first of the sections with the earliest `next_check`, or null without sections.
WatchedSection* earliest_section(BackgroundState& state) {
  WatchedSection* earliest = nullptr;
  for (WatchedSection& section : state.sections) {
    if (!earliest || section.next_check < earliest->next_check) earliest = &section;
  }
  return earliest;
}

std::string_view file_name_of(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::string_view trim_slashes(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  return path;
}

// The entry of the section's file: the one spelled the same when a case-sensitive folder holds several
// that differ only in case, else the first equal in ASCII case folding.
const FolderEntry* find_entry(const std::vector<FolderEntry>& entries, std::string_view file) {
  const FolderEntry* folded = nullptr;
  for (const FolderEntry& entry : entries) {
    if (entry.name == file) return &entry;
    if (!folded && onestore::ascii_iequal(entry.name, file)) folded = &entry;
  }
  return folded;
}

bool file_exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error) && !error;
}

// Hands out the due times of sections made due together, kStagger apart.
class Stagger {
 public:
  explicit Stagger(BackgroundClock::time_point now) : now_(now) {}
  BackgroundClock::time_point next() { return now_ + kStagger * count_++; }

 private:
  BackgroundClock::time_point now_;
  std::int64_t count_ = 0;
};

void due_no_later_than(WatchedSection& section, BackgroundClock::time_point at) {
  section.next_check = std::min(section.next_check, at);
}

// The parent folders of the sections that lie in one of `folders`.
std::set<std::string> folders_under(const BackgroundState& state, const std::set<std::string>& folders) {
  std::set<std::string> out;
  for (const WatchedSection& section : state.sections) {
    if (path_in_folders(folders, section.name)) out.emplace(section_folder(section.name));
  }
  return out;
}

}  // namespace

BackgroundClock::duration cadence(const BackgroundState& state) {
  return state.watched ? BackgroundClock::duration(kSlowCadence) : BackgroundClock::duration(kFastCadence);
}

BackgroundStep background_pass(BackgroundState& state, BackgroundClock::time_point now, bool listing_held) {
  for (;;) {
    WatchedSection* earliest = earliest_section(state);
    if (state.refresh_at && *state.refresh_at <= now && (!earliest || *state.refresh_at <= earliest->next_check)) {
      // Without a listing the refresh stays pending: the full listing covers it, and a failed one moves
      // it back with the sections.
      if (!listing_held) return background_step::List{state.generation};
      background_step::Refresh refresh{folders_under(state, state.refresh_folders)};
      state.refresh_folders.clear();
      state.refresh_at.reset();
      return refresh;
    }
    if (!earliest || earliest->next_check > now) {
      std::optional<BackgroundClock::time_point> deadline = state.refresh_at;
      if (earliest && (!deadline || earliest->next_check < *deadline)) deadline = earliest->next_check;
      if (!deadline) return background_step::Wait{};
      return background_step::Wait{std::max(*deadline - now, BackgroundClock::duration::zero())};
    }
    if (const std::shared_ptr<WorkerShared> worker = earliest->worker.lock()) {
      worker->wake();
      earliest->next_check = now + cadence(state);
      continue;
    }
    if (!listing_held) return background_step::List{state.generation};
    return background_step::Visit{earliest->name, earliest->cache_path, std::exchange(earliest->prefetched_image, {}),
                                  earliest->snapshot, earliest->trusted};
  }
}

std::string_view section_folder(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash);
}

std::set<std::string> collect_section_folders(BackgroundState& state) {
  std::set<std::string> folders;
  for (WatchedSection& section : state.sections) {
    section.notified = false;
    folders.emplace(section_folder(section.name));
  }
  return folders;
}

void refresh_section_entries(BackgroundState& state, const FolderListings& listings, ListingMode mode,
                             BackgroundClock::time_point now) {
  Stagger stagger(now);
  for (WatchedSection& section : state.sections) {
    const auto listing = listings.find(std::string(section_folder(section.name)));
    if (listing == listings.end()) continue;
    const FolderEntry* entry = find_entry(listing->second, file_name_of(section.name));
    const bool was_listed = section.listed;
    const std::uint64_t old_size = section.listed_size;
    const std::uint64_t old_modified = section.listed_modified;
    section.listed = entry != nullptr;
    section.listed_size = entry ? entry->size : 0;
    section.listed_modified = entry ? entry->modified : 0;

    if (!entry || !section.snapshot || !was_listed || entry->size != old_size) {
      section.trusted = false;
      if (mode == ListingMode::Notified) {
        due_no_later_than(section, now);
      } else if (!section.notified) {
        section.next_check = stagger.next();
      }
      continue;
    }

    const bool modified_changed = entry->modified != old_modified;
    if (mode == ListingMode::Notified) {
      // The same size says little about a file whose time moved; its header must be read again.
      if (modified_changed) {
        section.trusted = false;
        due_no_later_than(section, now);
      }
      continue;
    }
    if (section.notified) {
      section.trusted = false;
      continue;
    }
    section.trusted = !modified_changed;
    // A missing replica on remote storage means a whole read of the file: spread those out too.
    const bool replica_to_make = mode == ListingMode::Remote && section.cache_path && !section.prefetched_image &&
                                 !file_exists(*section.cache_path);
    section.next_check = modified_changed || replica_to_make ? stagger.next() : now;
  }
}

void set_folder_watched(BackgroundState& state, bool watched) {
  state.watched = watched;
  for (const WatchedSection& section : state.sections) {
    if (const std::shared_ptr<WorkerShared> worker = section.worker.lock()) {
      worker->slow_poll.store(watched);
      worker->wake();
    }
  }
}

bool record_section_error(WatchedSection& section, const NotebookError& error, std::optional<std::uint64_t> figure) {
  const ErrorSummary before = error_summary(section.status);
  section.status.error = worker_error_report(error);
  if (figure) section.status.figure = *figure;
  const ErrorSummary after = error_summary(section.status);
  return before.error_kind != after.error_kind || before.figure != after.figure;
}

ErrorSummary error_summary(const SyncStatus& status) {
  return ErrorSummary{status.present,
                      status.error ? static_cast<std::uint8_t>(status.error->kind) : kNoErrorKind, status.figure};
}

SyncStatusClass error_status(const SyncStatus& status) {
  if (!status.error) {
    return !status.present || status.figure != 0 ? SyncStatusClass::Syncing : SyncStatusClass::UpToDate;
  }
  switch (status.error->kind) {
    case IoErrorKind::WouldBlock:
    case IoErrorKind::ResourceBusy:
      return SyncStatusClass::WaitingForDevice;
    case IoErrorKind::NotFound:
    case IoErrorKind::ConnectionRefused:
    case IoErrorKind::ConnectionReset:
    case IoErrorKind::ConnectionAborted:
    case IoErrorKind::NotConnected:
    case IoErrorKind::AddrNotAvailable:
    case IoErrorKind::BrokenPipe:
    case IoErrorKind::TimedOut:
      return SyncStatusClass::WaitingForConnection;
    case IoErrorKind::PermissionDenied:
    case IoErrorKind::ReadOnlyFilesystem:
      return SyncStatusClass::CannotSave;
    case IoErrorKind::Unsupported:
      return SyncStatusClass::Protected;
    case IoErrorKind::InvalidData:
      return SyncStatusClass::CannotRead;
    default:
      return SyncStatusClass::UnableToSync;
  }
}

std::string_view sync_status_label(SyncStatusClass status) {
  switch (status) {
    case SyncStatusClass::UpToDate:
      return "Up to date";
    case SyncStatusClass::Syncing:
      return "Syncing…";
    case SyncStatusClass::WaitingForDevice:
      return "Waiting for another device";
    case SyncStatusClass::WaitingForConnection:
      return "Waiting for connection";
    case SyncStatusClass::CannotSave:
      return "Can’t save changes";
    case SyncStatusClass::Protected:
      return "Password-protected section";
    case SyncStatusClass::CannotRead:
      return "Can’t read a section";
    case SyncStatusClass::UnableToSync:
      break;
  }
  return "Unable to sync";
}

bool is_transient_error(const NotebookError& error) {
  const IoError* io = nullptr;
  if (const auto* remote = std::get_if<notebook_error::Remote>(&error.value)) io = &remote->error;
  if (const auto* storage = std::get_if<notebook_error::RemoteIo>(&error.value)) io = &storage->error;
  if (!io) return false;
  switch (io->kind) {
    case IoErrorKind::ConnectionReset:
    case IoErrorKind::ConnectionAborted:
    case IoErrorKind::NotConnected:
    case IoErrorKind::BrokenPipe:
    case IoErrorKind::TimedOut:
      return true;
    default:
      return false;
  }
}

void discard_idle_cache(const std::string& cache_path) { (void)remove_idle_cache(cache_path); }

void replace_sections(BackgroundState& state, std::vector<WatchListItem> items, BackgroundClock::time_point now) {
  std::vector<WatchedSection> old = std::move(state.sections);
  std::vector<bool> kept(old.size(), false);
  std::vector<WatchedSection> sections;
  sections.reserve(items.size());
  Stagger stagger(now);
  for (WatchListItem& item : items) {
    std::size_t at = 0;
    while (at < old.size() && (kept[at] || old[at].name != item.path)) ++at;
    if (at < old.size()) {
      kept[at] = true;
      WatchedSection& section = sections.emplace_back(std::move(old[at]));
      section.cache_path = std::move(item.cache_path);
      section.prefetched_image = std::move(item.bytes);
      continue;
    }
    WatchedSection& section = sections.emplace_back();
    section.snapshot = std::move(item.header);
    section.name = std::move(item.path);
    section.cache_path = std::move(item.cache_path);
    section.prefetched_image = std::move(item.bytes);
    section.next_check = stagger.next();
  }
  state.sections = std::move(sections);
}

void mark_all_due(BackgroundState& state, BackgroundClock::time_point now) {
  for (WatchedSection& section : state.sections) {
    section.next_check = now;
    section.trusted = false;
  }
}

void note_changed_paths(BackgroundState& state, const std::vector<std::string>& paths,
                        BackgroundClock::time_point now) {
  const BackgroundClock::time_point soon = now + kNoticeDelay;
  for (const std::string& changed : paths) {
    const std::string_view path = trim_slashes(changed);
    // Every section so named: a case-sensitive folder may hold names that differ only in case.
    bool named = false;
    for (WatchedSection& section : state.sections) {
      if (!onestore::ascii_iequal(section.name, path)) continue;
      due_no_later_than(section, soon);
      section.notified = true;
      section.trusted = false;
      named = true;
    }
    if (named) continue;
    const std::set<std::string> folder{std::string(path)};
    const bool holds_sections = std::any_of(state.sections.begin(), state.sections.end(),
                                            [&](const WatchedSection& section) {
                                              return path_in_folders(folder, section.name);
                                            });
    if (!holds_sections) continue;
    state.refresh_folders.emplace(path);
    state.refresh_at = state.refresh_at ? std::min(*state.refresh_at, soon) : soon;
  }
}

FolderListings list_watched_folders(const std::set<std::string>& folders, const FolderLister& list) {
  FolderListings listings;
  for (const std::string& folder : folders) {
    auto entries = list(folder, kBackgroundListingLimit);
    // A lister that ignores its maximum is held to it all the same.
    if (!entries || entries->size() > kBackgroundListingLimit) entries = std::vector<FolderEntry>{};
    listings.emplace(folder, std::move(*entries));
  }
  return listings;
}

}  // namespace notebook
