// The sync status panel ("Notebook Sync Status") and the sync button's look: what the panel is given
// each frame, what it answers, and the small rows it is built of. The panel does nothing itself: the
// frame step acts on its answer after it is declared.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "onestore/onestore.hpp"
#include "quillmere/app/state/sync_popup_state.hpp"
#include "quillmere/app/services/sync/sync_state.hpp"
#include "quillmere/app/services/update/update.hpp"
#include "ui/ui.hpp"

namespace quillmere {

// A page in conflict: its key (two 64-bit halves and a number) and its title.
struct ConflictPage {
  std::array<std::uint64_t, 2> guid{};
  std::uint32_t number = 0;
  std::string title;
  friend bool operator==(const ConflictPage&, const ConflictPage&) = default;
};

// A page of the sync status's list and whether it is marked (it has conflict copies).
struct SyncPageMark {
  onestore::ExGuid page;
  bool marked = false;
};
// The pages the panel names while `listing`: the marked pages the page list holds, in the status
// list's order, with the list's titles; nothing otherwise.
std::vector<ConflictPage> sync_page_titles(std::span<const SyncPageMark> status,
                                           std::span<const onestore::PageListEntry> pages, bool listing);

// A sync too short to notice leaves the look alone: for its first 400 ms a notebook that synced before
// still shows "Up to date"; the progress bar stays 700 ms after a sync ends, once it was shown.
inline constexpr ui::Duration kSyncLookDelay = std::chrono::milliseconds(400);
inline constexpr ui::Duration kSyncSettleTime = std::chrono::milliseconds(700);

// The timers after a frame that found the notebook in `cls`.
void update_sync_timers(SyncTimers& timers, SyncClass cls, bool offline, ui::Instant now);

struct SyncTiming {
  bool show_syncing = true;  // "Syncing…" and its icon (else still "Up to date")
  bool busy = false;         // the panel shows the progress bar
  std::optional<ui::Duration> repaint;  // when the look changes next without news
  float running_seconds = 0;            // how long the sync has run, for the bar's moving highlight
};
SyncTiming sync_timing(const SyncTimers& timers, SyncClass cls, bool offline, bool synced_before, ui::Instant now);

struct SyncPanelInput {
  std::vector<std::string> place;  // where the notebook lives, its server or place first
  std::vector<SectionSyncEntry> entries;
  // The names the notebook lists its sections by (path to name), so that a row names a section as its
  // tab does.
  std::map<std::string, std::string> section_names;
  std::vector<ConflictPage> conflicts;
  std::string name;  // the notebook's display name
  std::string path;  // its full location
  UpdateStatus update;
  std::optional<std::string> sign_in_failure;
  // Why the notebook shows what this computer kept of it: its server is away or was not signed in to.
  std::optional<std::string> unreached;
  bool offline = false;
  bool notes_expanded = false;
  bool can_show_file = false;
  std::uint64_t now = 0;  // FILETIME
  // The frame's timers; without them a sync shows at once and the bar only while it runs.
  std::optional<SyncTiming> timing;
};

struct SyncPanelResult {
  std::optional<ConflictPage> open_page;  // "Open Page"
  bool offline = false;                   // the "Work offline" switch
  bool sync_now = false;
  bool show_file = false;
  bool sign_in = false;
  bool build_folder = false;
  bool restart = false;
  bool release_notes = false;  // the release notes line: open or shut the list
};

// The look of the sync button and of the panel's headline for a notebook's state.
struct SyncLook {
  std::string title;  // "Offline", "Up to date", "Syncing…", …
  std::string_view icon;
};
SyncLook sync_look(const SyncState& total, bool offline, bool sign_in_failed, bool show_syncing = true);

// What the panel's status column says: the headline and its icon (a conflict while up to date names
// the page), the advice, the subtitle line; busy while a sync runs and the notebook is not offline.
std::size_t up_to_date_count(std::span<const SectionSyncEntry> entries);
bool sync_panel_busy(const SyncPanelInput& input);
SyncLook sync_panel_headline(const SyncPanelInput& input);
std::optional<std::string> sync_panel_advice(const SyncPanelInput& input);
std::string sync_panel_subtitle(const SyncPanelInput& input);

// A wrapping text of the base size in `colour`.
void panel_text_line(ui::UiContext& ctx, std::string_view key, std::string_view text, ui::Rgba colour);
// A text button; disabled, a faded look-alike that never reports a click.
bool panel_button(ui::UiContext& ctx, std::string_view key, std::string_view label, bool enabled);
// A rule one point high across the width.
void panel_rule(ui::UiContext& ctx, std::string_view key, ui::Rgba colour);

// The popup node "sync-status", 340 wide, named "Notebook Sync Status"; pushed (the caller declares the
// panel and pops it).
ui::Id sync_status_popup_id();
void sync_status_popup(ui::UiContext& ctx, const ui::Placement& placement);
// The panel's content under the popup node.
SyncPanelResult sync_status_panel(ui::UiContext& ctx, const SyncPanelInput& input);

}  // namespace quillmere
