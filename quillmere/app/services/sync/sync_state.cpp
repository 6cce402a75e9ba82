#include "quillmere/app/services/sync/sync_state.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "quillmere/app/services/window_title.hpp"
#include "quillmere/library/library.hpp"

namespace quillmere {

namespace sync_state_detail {

constexpr std::uint64_t kMinute = 600'000'000;
constexpr std::uint64_t kHour = 36'000'000'000;

std::string waiting_suffix(std::uint64_t pending) {
  return pending == 0 ? std::string() : " \u00B7 " + change_count_text(pending) + " waiting";
}

}  // namespace sync_state_detail

using namespace sync_state_detail;

SyncClass sync_class(const SyncState& state) {
  notebook::SyncStatus status;
  status.present = state.synced.has_value();
  status.error = state.error;
  status.figure = state.pending;
  return notebook::error_status(status);
}

SyncState sync_state_of(const notebook::SyncStatus& status) {
  SyncState state;
  if (status.present) state.synced = status.succeeded_at;
  state.error = status.error;
  state.pending = status.figure;
  return state;
}

std::vector<SectionSyncEntry> section_sync_states(std::span<const notebook::SectionStatus> watched,
                                                  const std::optional<SectionSyncEntry>& current) {
  std::vector<SectionSyncEntry> entries;
  entries.reserve(watched.size() + 1);
  for (const notebook::SectionStatus& section : watched) entries.push_back({section.name, sync_state_of(section.status)});
  if (current) {
    const auto same = std::ranges::find(entries, current->path, &SectionSyncEntry::path);
    if (same != entries.end()) {
      same->state = current->state;
    } else {
      entries.insert(entries.begin(), *current);
    }
  }
  std::erase_if(entries, [](const SectionSyncEntry& e) { return !e.state.error && is_recycle_bin_path(e.path); });
  return entries;
}

SyncState aggregate_sync_states(std::span<const SectionSyncEntry> entries) {
  SyncState total;
  std::optional<SyncClass> worst;
  bool all_synced = !entries.empty();
  for (const SectionSyncEntry& entry : entries) {
    const SyncState& s = entry.state;
    if (s.error) {
      const SyncClass cls = sync_class(s);
      if (!worst || cls >= *worst) {
        worst = cls;
        total.error = s.error;
      }
    }
    if (!s.synced) all_synced = false;
    total.pending += s.pending;
  }
  if (all_synced) {
    for (const SectionSyncEntry& entry : entries)
      total.synced = std::min(total.synced.value_or(*entry.state.synced), *entry.state.synced);
  }
  return total;
}

std::string relative_sync_time(std::uint64_t at, std::uint64_t now) {
  const std::uint64_t age = now > at ? now - at : 0;
  if (age < kMinute) return "just now";
  if (age < kHour) return std::to_string(age / kMinute) + " min ago";
  const std::optional<std::tm> then = filetime_local_time(at);
  const std::optional<std::tm> today = filetime_local_time(now);
  if (!then || !today) return "just now";
  const std::string date = local_time_text(*then, "%x");
  const std::string time = time_of_day_text(*then);
  if (date == local_time_text(*today, "%x")) return "at " + time;
  return date + " at " + time;
}

std::string change_count_text(std::uint64_t pending) {
  return pending == 1 ? std::string("1 change") : std::to_string(pending) + " changes";
}

std::string_view sync_headline(SyncClass cls) { return notebook::sync_status_label(cls); }

std::optional<std::string> sync_advice(SyncClass cls, std::string_view place, std::uint64_t pending) {
  switch (cls) {
    case SyncClass::UpToDate:
    case SyncClass::Syncing:
      return std::nullopt;
    case SyncClass::WaitingForDevice:
      return "Someone else is saving a section. Sync continues when they finish.";
    case SyncClass::WaitingForConnection:
      if (pending == 0) return "Can\u2019t reach " + std::string(place) + ". Sync continues when it\u2019s back.";
      return "Can\u2019t reach " + std::string(place) + ". " + change_count_text(pending) + " will sync when it\u2019s back.";
    case SyncClass::CannotSave:
      return "This location is read-only. Your changes stay on this computer.";
    case SyncClass::Protected:
      return "Quillmere can\u2019t open password-protected sections yet.";
    case SyncClass::CannotRead:
    case SyncClass::UnableToSync:
      break;
  }
  return "Quillmere keeps trying. Sync Now tries again at once.";
}

std::string section_row_text(SyncClass cls, std::uint64_t pending, bool offline) {
  switch (cls) {
    case SyncClass::UpToDate:
      return "Up to date";
    case SyncClass::Syncing:
      if (offline) return change_count_text(pending) + " waiting";
      return pending == 0 ? std::string("Syncing\u2026") : "Sending " + change_count_text(pending);
    case SyncClass::WaitingForDevice:
      return "In use elsewhere" + waiting_suffix(pending);
    case SyncClass::WaitingForConnection:
      return "Not connected" + waiting_suffix(pending);
    case SyncClass::CannotSave:
      return "Read-only" + waiting_suffix(pending);
    case SyncClass::Protected:
      return "Password protected";
    case SyncClass::CannotRead:
      return "Can\u2019t read";
    case SyncClass::UnableToSync:
      break;
  }
  return "Unable to sync" + waiting_suffix(pending);
}

std::string section_row_name(std::string_view path, const std::optional<std::string>& name) {
  std::string row;
  const std::size_t slash = path.find_last_of('/');
  if (slash != std::string_view::npos) {
    for (const char c : path.substr(0, slash)) {
      if (c == '/') {
        row += " \u203A ";
      } else {
        row += c;
      }
    }
    row += " \u203A ";
  }
  return row + section_display_name(path, name);
}

bool needs_attention(const SyncState& entry, SyncClass notebook) {
  const SyncClass cls = sync_class(entry);
  if (cls == SyncClass::UpToDate) return false;
  return !(notebook == SyncClass::WaitingForConnection && cls == SyncClass::WaitingForConnection && entry.pending == 0);
}

std::vector<SectionSyncEntry> sync_status_rows(std::span<const SectionSyncEntry> entries, SyncClass notebook) {
  std::vector<SectionSyncEntry> rows;
  for (const SectionSyncEntry& entry : entries)
    if (needs_attention(entry.state, notebook)) rows.push_back(entry);
  return rows;
}

std::vector<std::string> sync_summary_lines(std::span<const SectionSyncEntry> entries, SyncClass notebook,
                                            std::size_t listed) {
  std::size_t up = 0;
  std::size_t waiting = 0;
  for (const SectionSyncEntry& entry : entries) {
    const SyncClass cls = sync_class(entry.state);
    if (cls == SyncClass::UpToDate) ++up;
    if (notebook == SyncClass::WaitingForConnection && cls == SyncClass::WaitingForConnection && entry.state.pending == 0)
      ++waiting;
  }
  std::vector<std::string> lines;
  if (up == 1 && listed + waiting > 0) lines.push_back("1 other section up to date");
  if (up >= 2)
    lines.push_back(listed + waiting == 0 ? "All " + std::to_string(up) + " sections up to date"
                                          : std::to_string(up) + " other sections up to date");
  const bool alone = listed == 0 && up == 0;
  if (waiting == 1 && !alone) lines.push_back("1 other section waiting for connection");
  if (waiting >= 2)
    lines.push_back(alone ? "All " + std::to_string(waiting) + " sections waiting for connection"
                          : std::to_string(waiting) + " other sections waiting for connection");
  return lines;
}

std::string sync_summary_line(std::span<const SectionSyncEntry> entries, bool offline, std::uint64_t now) {
  const SyncState total = aggregate_sync_states(entries);
  if (offline) return total.pending == 0 ? std::string("Offline") : "Offline \u00B7 " + change_count_text(total.pending) + " waiting";
  const SyncClass cls = sync_class(total);
  if (cls == SyncClass::UpToDate)
    return total.synced ? "Up to date \u00B7 " + relative_sync_time(*total.synced, now) : std::string("Up to date");
  if (cls == SyncClass::Syncing && entries.size() >= 2) {
    const auto up = std::ranges::count_if(
        entries, [](const SectionSyncEntry& e) { return sync_class(e.state) == SyncClass::UpToDate; });
    return "Syncing " + std::to_string(up) + " of " + std::to_string(entries.size()) + " sections\u2026";
  }
  return std::string(sync_headline(cls)) + waiting_suffix(total.pending);
}

}  // namespace quillmere
