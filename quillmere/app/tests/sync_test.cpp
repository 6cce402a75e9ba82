// The sync status popup: the notebook's state folded from its sections, the texts of each state, the
// update's texts and addresses, the popup driven as a user drives it, and its snapshots; the states of
// real sections the notebook library syncs, in a local folder and on the test server's shares, and the
// notifications its workers wake the window with.
//
// Index (the suites, in order)
//   SyncClassOf, AggregateSyncStates, SectionSyncStates, RelativeSyncTime, SyncTiming, SyncTexts,
//   SyncPanelTexts, UpdateTexts, SyncPopup, SyncRequests, SyncPopupDrawn, SyncNotification,
//   ShownVersionMissing, SyncOfSections, SyncOfSharedSections
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <stdexcept>
#include <thread>

#include "quillmere/app/views/shell/sync_icons.hpp"
#include "quillmere/app/services/sync/sync_notifier.hpp"
#include "quillmere/app/views/sync/sync_popup.hpp"
#include "quillmere/library/open_section.hpp"
#include "quillmere/app/views/menus/panels.hpp"
#include "quillmere/desktop/tests/standin.hpp"
#include "quillmere/app/tests/body_fixture.hpp"
#include "notebook/smb/tests/test_server.hpp"

namespace {
namespace sync_test {

using namespace quillmere;
namespace bt = quillmere::body_testing;
using notebook::IoError;
using notebook::IoErrorKind;

constexpr std::uint64_t kSecond = 10'000'000;
constexpr std::uint64_t kNow = 134'000'000'000'000'000;  // a FILETIME in 2025

SyncState synced(std::uint64_t at, std::uint64_t pending = 0) { return {at, std::nullopt, pending}; }
SyncState failed(IoErrorKind kind, std::string text = "why", std::uint64_t pending = 0) {
  return {kNow, IoError(kind, std::move(text)), pending};
}
SyncState never() { return {}; }
using Entries = std::vector<SectionSyncEntry>;

// --- The state of a notebook ---

TEST(SyncClassOf, NoErrorAndEachErrorKind) {
  const struct {
    const char* name;
    SyncState state;
    SyncClass expected;
  } cases[] = {
      {"synced, nothing pending", synced(kNow), SyncClass::UpToDate},
      {"never synced, nothing pending", never(), SyncClass::Syncing},
      {"synced, changes pending", synced(kNow, 2), SyncClass::Syncing},
      {"would block", failed(IoErrorKind::WouldBlock), SyncClass::WaitingForDevice},
      {"resource busy", failed(IoErrorKind::ResourceBusy), SyncClass::WaitingForDevice},
      {"not found", failed(IoErrorKind::NotFound), SyncClass::WaitingForConnection},
      {"connection refused", failed(IoErrorKind::ConnectionRefused), SyncClass::WaitingForConnection},
      {"timed out", failed(IoErrorKind::TimedOut), SyncClass::WaitingForConnection},
      {"broken pipe", failed(IoErrorKind::BrokenPipe), SyncClass::WaitingForConnection},
      {"permission denied", failed(IoErrorKind::PermissionDenied), SyncClass::CannotSave},
      {"read-only file system", failed(IoErrorKind::ReadOnlyFilesystem), SyncClass::CannotSave},
      {"unsupported", failed(IoErrorKind::Unsupported), SyncClass::Protected},
      {"invalid data", failed(IoErrorKind::InvalidData), SyncClass::CannotRead},
      {"storage full", failed(IoErrorKind::StorageFull), SyncClass::UnableToSync},
      {"other", failed(IoErrorKind::Other), SyncClass::UnableToSync},
  };
  for (const auto& c : cases) EXPECT_EQ(sync_class(c.state), c.expected) << c.name;
}

TEST(AggregateSyncStates, WorstErrorOldestTimeAndAllPending) {
  const struct {
    const char* name;
    std::vector<SectionSyncEntry> entries;
    SyncState expected;
  } cases[] = {
      {"no entries", {}, {std::nullopt, std::nullopt, 0}},
      {"oldest time, pending summed",
       {{"A.one", synced(kNow, 1)}, {"B.one", synced(kNow - 5 * kSecond, 2)}},
       {kNow - 5 * kSecond, std::nullopt, 3}},
      {"one never synced: no time", {{"A.one", synced(kNow)}, {"B.one", never()}}, {std::nullopt, std::nullopt, 0}},
      {"classes 4 and 7: the class-7 error",
       {{"A.one", failed(IoErrorKind::Other, "seven")}, {"B.one", failed(IoErrorKind::PermissionDenied, "four")}},
       {kNow, IoError(IoErrorKind::Other, "seven"), 0}},
      {"two class-7 errors: the later",
       {{"A.one", failed(IoErrorKind::Other, "first")}, {"B.one", failed(IoErrorKind::StorageFull, "second")}},
       {kNow, IoError(IoErrorKind::StorageFull, "second"), 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(aggregate_sync_states(c.entries), c.expected) << c.name;
}

TEST(SectionSyncStates, CurrentSectionReplacesOrLeadsAndCleanRecycleBinIsLeftOut) {
  notebook::SyncStatus clean{true, kNow, std::nullopt, 0};
  notebook::SyncStatus broken{true, kNow, IoError(IoErrorKind::InvalidData, "torn"), 0};
  const std::vector<notebook::SectionStatus> watched{{"A.one", clean},
                                                     {"OneNote_RecycleBin/Old.one", clean},
                                                     {"OneNote_RecycleBin/Torn.one", broken},
                                                     {"B.one", clean}};
  const std::vector<SectionSyncEntry> replaced = section_sync_states(watched, SectionSyncEntry{"B.one", synced(1, 4)});
  ASSERT_EQ(replaced.size(), 3u);
  EXPECT_EQ(replaced[0].path, "A.one");
  EXPECT_EQ(replaced[1].path, "OneNote_RecycleBin/Torn.one");
  EXPECT_EQ(replaced[2], (SectionSyncEntry{"B.one", synced(1, 4)}));
  const std::vector<SectionSyncEntry> inserted = section_sync_states(watched, SectionSyncEntry{"New.one", never()});
  ASSERT_EQ(inserted.size(), 4u);
  EXPECT_EQ(inserted[0].path, "New.one");
}

TEST(RelativeSyncTime, MinutesThenTheTimeOfDay) {
  const struct {
    const char* name;
    std::uint64_t age;
    std::string expected;  // a prefix for the dated forms
  } cases[] = {
      {"59.99 s", 599'900'000, "just now"},
      {"60 s", 60 * kSecond, "1 min ago"},
      {"3599 s", 3599 * kSecond, "59 min ago"},
      {"in the future", 0, "just now"},
  };
  for (const auto& c : cases) EXPECT_EQ(relative_sync_time(kNow - c.age, kNow), c.expected) << c.name;
  EXPECT_EQ(relative_sync_time(kNow + kSecond, kNow), "just now");
  const std::string hour = relative_sync_time(kNow - 3600 * kSecond, kNow);
  EXPECT_NE(hour.find("at "), std::string::npos) << hour;
  EXPECT_EQ(hour.find("min ago"), std::string::npos) << hour;
  const std::string days = relative_sync_time(kNow - 3 * 24 * 3600 * kSecond, kNow);
  EXPECT_NE(days.find(" at "), std::string::npos) << days;
}

// The dated forms in a fixed zone and the C locale, where "%x" is MM/DD/YY and a time has AM or PM.
TEST(RelativeSyncTime, DatedFormsInUtc) {
  const char* zone = std::getenv("TZ");
  const std::optional<std::string> kept = zone ? std::optional<std::string>(zone) : std::nullopt;
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // kNow is Monday 2025-08-18 14:13:20 UTC.
  const struct {
    const char* name;
    std::uint64_t age;
    std::string expected;
  } cases[] = {
      {"one hour: the same day", 3600 * kSecond, "at 1:13 PM"},
      {"the morning", (14 * 3600 + 13 * 60) * kSecond, "at 12:00 AM"},
      {"one second before midnight: the day before", (14 * 3600 + 13 * 60 + 21) * kSecond, "08/17/25 at 11:59 PM"},
      {"three days", 3 * 24 * 3600 * kSecond, "08/15/25 at 2:13 PM"},
  };
  for (const auto& c : cases) EXPECT_EQ(relative_sync_time(kNow - c.age, kNow), c.expected) << c.name;
  if (kept) ::setenv("TZ", kept->c_str(), 1);
  else ::unsetenv("TZ");
  ::tzset();
}

// The 400 ms before a sync shows and the 700 ms the bar stays after it, from the frames' times.
TEST(SyncTiming, ShortSyncsLeaveTheLookAlone) {
  using std::chrono::milliseconds;
  const ui::Instant t0{};
  struct Step {
    int at_ms;
    SyncClass cls;
    bool offline;
    bool bar_was_shown;
    bool show_syncing;
    bool busy;
    std::optional<int> repaint_ms;
  };
  const struct {
    const char* name;
    bool synced_before;
    std::vector<Step> steps;
  } cases[] = {
      {"a short sync of a notebook that synced before",
       true,
       {{0, SyncClass::UpToDate, false, false, true, false, std::nullopt},
        {100, SyncClass::Syncing, false, false, false, false, 400},
        {450, SyncClass::UpToDate, false, false, true, false, std::nullopt}}},
      {"a long sync, then the bar stays 700 ms once shown",
       true,
       {{0, SyncClass::Syncing, false, false, false, false, 400},
        {399, SyncClass::Syncing, false, false, false, false, 1},
        {400, SyncClass::Syncing, false, false, true, true, std::nullopt},
        {1000, SyncClass::UpToDate, false, true, true, true, 700},
        {1699, SyncClass::UpToDate, false, true, true, true, 1},
        {1700, SyncClass::UpToDate, false, true, true, false, std::nullopt}}},
      {"never synced: syncing at once, the bar after 400 ms",
       false,
       {{0, SyncClass::Syncing, false, false, true, false, 400}, {400, SyncClass::Syncing, false, false, true, true, std::nullopt}}},
      {"a failure ends a sync without the settling bar",
       true,
       {{0, SyncClass::Syncing, false, false, false, false, 400},
        {500, SyncClass::WaitingForConnection, false, true, true, false, std::nullopt}}},
      {"offline: no timer and never busy",
       true,
       {{0, SyncClass::Syncing, true, false, true, false, std::nullopt}, {900, SyncClass::Syncing, true, false, true, false, std::nullopt}}},
  };
  for (const auto& c : cases) {
    SyncTimers timers;
    for (const Step& step : c.steps) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(step.at_ms) + " ms");
      const ui::Instant now = t0 + milliseconds(step.at_ms);
      timers.bar_shown = step.bar_was_shown;
      update_sync_timers(timers, step.cls, step.offline, now);
      const SyncTiming timing = sync_timing(timers, step.cls, step.offline, c.synced_before, now);
      EXPECT_EQ(timing.show_syncing, step.show_syncing);
      EXPECT_EQ(timing.busy, step.busy);
      EXPECT_EQ(timing.repaint.transform([](ui::Duration d) {
        return static_cast<int>(std::chrono::duration_cast<milliseconds>(d).count());
      }), step.repaint_ms);
    }
  }
  // Held back, the look is the up-to-date one.
  EXPECT_EQ(sync_look(synced(kNow, 1), false, false, false).title, "Up to date");
  EXPECT_EQ(sync_look(synced(kNow, 1), false, false, false).icon, sync_icons::kUpToDate);
  EXPECT_EQ(sync_look(synced(kNow), false, true).icon, sync_icons::kWarning) << "a failed sign-in warns";
}

// --- Texts ---

TEST(SyncTexts, AdviceRowsAndTheMenuLine) {
  EXPECT_EQ(sync_advice(SyncClass::WaitingForConnection, "files.example", 0),
            "Can\u2019t reach files.example. Sync continues when it\u2019s back.");
  EXPECT_EQ(sync_advice(SyncClass::WaitingForConnection, "files.example", 3),
            "Can\u2019t reach files.example. 3 changes will sync when it\u2019s back.");
  EXPECT_EQ(sync_advice(SyncClass::CannotSave, "x", 0), "This location is read-only. Your changes stay on this computer.");
  EXPECT_EQ(sync_advice(SyncClass::UpToDate, "x", 0), std::nullopt);
  EXPECT_EQ(sync_advice(SyncClass::CannotRead, "x", 0), "Quillmere keeps trying. Sync Now tries again at once.");

  const struct {
    SyncClass cls;
    std::uint64_t pending;
    bool offline;
    std::string expected;
  } rows[] = {
      {SyncClass::Syncing, 0, false, "Syncing\u2026"},
      {SyncClass::Syncing, 1, false, "Sending 1 change"},
      {SyncClass::Syncing, 2, true, "2 changes waiting"},
      {SyncClass::WaitingForConnection, 0, false, "Not connected"},
      {SyncClass::WaitingForConnection, 1, false, "Not connected \u00B7 1 change waiting"},
      {SyncClass::CannotSave, 0, false, "Read-only"},
      {SyncClass::Protected, 5, false, "Password protected"},
      {SyncClass::CannotRead, 5, false, "Can\u2019t read"},
      {SyncClass::UnableToSync, 2, false, "Unable to sync \u00B7 2 changes waiting"},
  };
  for (const auto& r : rows) EXPECT_EQ(section_row_text(r.cls, r.pending, r.offline), r.expected) << r.expected;
  EXPECT_EQ(section_row_name("Group/Sub/Plans.one"), "Group \u203A Sub \u203A Plans");

  const std::vector<SectionSyncEntry> pending{{"A.one", synced(kNow, 1)}};
  EXPECT_EQ(sync_summary_line(pending, true, kNow), "Offline \u00B7 1 change waiting");
  EXPECT_EQ(sync_summary_line(Entries{{"A.one", synced(kNow)}}, false, kNow), "Up to date \u00B7 just now");
  EXPECT_EQ(sync_summary_line(Entries{{"A.one", synced(kNow)}, {"B.one", never()}}, false, kNow),
            "Syncing 1 of 2 sections\u2026");
  EXPECT_EQ(sync_summary_line(Entries{{"A.one", failed(IoErrorKind::TimedOut, "t", 2)}}, false, kNow),
            "Waiting for connection \u00B7 2 changes waiting");
}

TEST(SyncTexts, SummaryLinesUnderTheRows) {
  // One up to date, two not connected with nothing pending, the notebook not connected: no rows.
  const std::vector<SectionSyncEntry> three{{"A.one", synced(kNow)},
                                            {"B.one", failed(IoErrorKind::TimedOut)},
                                            {"C.one", failed(IoErrorKind::NotConnected)}};
  const SyncClass cls = sync_class(aggregate_sync_states(three));
  ASSERT_EQ(cls, SyncClass::WaitingForConnection);
  for (const SectionSyncEntry& entry : three) EXPECT_FALSE(needs_attention(entry.state, cls)) << entry.path;
  EXPECT_EQ(sync_summary_lines(three, cls, 0),
            (std::vector<std::string>{"1 other section up to date", "2 other sections waiting for connection"}));
  const std::vector<SectionSyncEntry> clean{{"A.one", synced(kNow)}, {"B.one", synced(kNow)}};
  EXPECT_EQ(sync_summary_lines(clean, SyncClass::UpToDate, 0), (std::vector<std::string>{"All 2 sections up to date"}));
  EXPECT_EQ(sync_summary_lines(Entries{{"A.one", synced(kNow)}}, SyncClass::UpToDate, 0), std::vector<std::string>{});
  const std::vector<SectionSyncEntry> waiting{{"B.one", failed(IoErrorKind::TimedOut)}, {"C.one", failed(IoErrorKind::TimedOut)}};
  EXPECT_EQ(sync_summary_lines(waiting, SyncClass::WaitingForConnection, 0),
            (std::vector<std::string>{"All 2 sections waiting for connection"}));
}

// A row names a section as its tab and the server browser do: whatever the ending's case, with dots
// in the name, long, in folders; the notebook's listed name when it has one.
TEST(SyncPanelTexts, ARowNamesItsSectionAsItsTabDoes) {
  const std::string long_name(180, 'w');
  const struct {
    std::string path;
    std::optional<std::string> listed;
    std::string row;
  } cases[] = {
      {"Notes.ONE", std::nullopt, "Notes"},
      {"Notes.One", std::nullopt, "Notes"},
      {"v1.2 notes.one", std::nullopt, "v1.2 notes"},
      {"Plans.one.one", std::nullopt, "Plans.one"},
      {long_name + ".one", std::nullopt, long_name},
      {"Group/Sub.v2/Plans.ONE", std::nullopt, "Group \u203A Sub.v2 \u203A Plans"},
      {"Planning.one", std::string("Window probe"), "Window probe"},
      {"Group/Planning.one", std::string("Window probe"), "Group \u203A Window probe"},
      {std::string(notebook::kRecycleBinFolder) + "/" + std::string(notebook::kDeletedPagesFile), std::nullopt,
       std::string(notebook::kRecycleBinFolder) + " \u203A Deleted Pages"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(section_row_name(c.path, c.listed), c.row) << c.path;
    // The tab of the same section.
    const std::string file = c.path.substr(c.path.find_last_of('/') + 1);
    if (!c.listed && !c.path.starts_with(notebook::kRecycleBinFolder)) {
      EXPECT_TRUE(c.row.ends_with(loose_section_library(file).sections.at(0).name)) << c.path;
    }
  }
}

TEST(SyncPanelTexts, HeadlineAdviceAndSubtitle) {
  SyncPanelInput offline;
  offline.entries = {{"A.one", synced(kNow, 1)}};
  offline.offline = true;
  offline.now = kNow;
  EXPECT_EQ(sync_panel_headline(offline).title, "Offline");
  EXPECT_EQ(sync_panel_advice(offline), std::nullopt);
  EXPECT_EQ(sync_panel_subtitle(offline), "1 change waiting");
  EXPECT_FALSE(sync_panel_busy(offline));

  SyncPanelInput unknown;
  unknown.entries = {{"A.one", synced(kNow)}, {"B.one", never()}};
  unknown.offline = true;
  EXPECT_EQ(sync_panel_subtitle(unknown), "Checking for changes\u2026");

  SyncPanelInput running;
  running.entries = {{"A.one", synced(kNow)}, {"B.one", synced(kNow, 2)}};
  EXPECT_TRUE(sync_panel_busy(running));
  EXPECT_EQ(sync_panel_headline(running).title, "Syncing\u2026");
  EXPECT_EQ(sync_panel_subtitle(running), "1 of 2 sections synced \u00B7 2 changes to send");

  SyncPanelInput conflict;
  conflict.entries = {{"A.one", synced(kNow - 120 * kSecond)}};
  conflict.conflicts = {{{1, 2}, 3, "Budget"}};
  conflict.now = kNow;
  EXPECT_EQ(sync_panel_headline(conflict).title, "Conflict on \u201CBudget\u201D");
  EXPECT_EQ(sync_panel_advice(conflict), "Both versions are kept. Open the page to compare them.");
  EXPECT_EQ(sync_panel_subtitle(conflict), "Last synced 2 min ago");

  SyncPanelInput unreachable;
  unreachable.entries = {{"A.one", failed(IoErrorKind::ConnectionRefused)}};
  unreachable.place = {"files.example", "notes"};
  unreachable.now = kNow;
  EXPECT_EQ(sync_panel_headline(unreachable).title, "Waiting for connection");
  EXPECT_EQ(sync_panel_advice(unreachable), "Can\u2019t reach files.example. Sync continues when it\u2019s back.");
  EXPECT_EQ(sync_panel_subtitle(unreachable), "Last synced just now");
}

TEST(SyncTexts, TheSectionsThatGetARow) {
  const SectionSyncEntry clean{"Clean.one", synced(kNow)};
  const SectionSyncEntry waiting{"Waiting.one", failed(IoErrorKind::TimedOut)};
  const SectionSyncEntry waiting_with_changes{"Held.one", failed(IoErrorKind::TimedOut, "t", 2)};
  const SectionSyncEntry pending{"Pending.one", synced(kNow, 1)};
  const SectionSyncEntry broken{"Broken.one", failed(IoErrorKind::InvalidData)};
  const std::vector<SectionSyncEntry> all{clean, waiting, waiting_with_changes, pending, broken};
  struct Case {
    const char* what;
    SyncClass notebook;
    std::vector<SectionSyncEntry> rows;
  };
  const Case cases[] = {
      // While the whole notebook waits, a section that only waits is summed up under the rows.
      {"the notebook waiting for connection", SyncClass::WaitingForConnection, {waiting_with_changes, pending, broken}},
      {"the notebook syncing", SyncClass::Syncing, {waiting, waiting_with_changes, pending, broken}},
      {"the notebook up to date", SyncClass::UpToDate, {waiting, waiting_with_changes, pending, broken}},
  };
  for (const Case& c : cases) EXPECT_EQ(sync_status_rows(all, c.notebook), c.rows) << c.what;
  EXPECT_TRUE(sync_status_rows(std::vector<SectionSyncEntry>{clean}, SyncClass::UpToDate).empty());
}

// --- The update ---

TEST(UpdateTexts, VersionsSummariesAndTheSite) {
  EXPECT_EQ(parse_release_version("2026-10-01-r3"), (ReleaseVersion{"2026-10-01", 3}));
  for (const char* bad : {"2026-10-01", "2026-10-01-r0", "2026-1-01-r3", "2026-10-01-r", "2026-10-01-rx",
                          "2026/10/01-r3", "2026-10-01-r99999999999"})
    EXPECT_EQ(parse_release_version(bad), std::nullopt) << bad;
  EXPECT_EQ(parse_release_version("2026-10-01-r+4"), (ReleaseVersion{"2026-10-01", 4}));
  const std::vector<Change> changes{{"2026-10-01-r3", ChangeKind::Other, "a"}, {"2026-10-01-r3", ChangeKind::Feature, "b"},
                                    {"2026-10-01-r3", ChangeKind::Feature, "c"}, {"2026-10-01-r3", ChangeKind::Fix, "d"},
                                    {"2026-10-01-r3", ChangeKind::Other, "e"}, {"2026-10-01-r3", ChangeKind::Other, "f"}};
  EXPECT_EQ(summarize_release_notes(changes), "2 features, 1 bug fix, and 3 other changes");
  EXPECT_EQ(summarize_release_notes(std::span(changes).subspan(3, 2)), "1 bug fix and 1 other change");
  EXPECT_EQ(summarize_release_notes({}), std::nullopt);

  // The counted parts, in the kinds' order whatever the changes' order.
  struct Parts {
    std::vector<Change> changes;
    std::vector<std::string> parts;
  };
  const Change fix{"2026-10-01-r3", ChangeKind::Fix, "x"};
  const Change feature{"2026-10-01-r3", ChangeKind::Feature, "y"};
  const Parts parts[] = {
      {{fix, feature, fix}, {"1 feature", "2 bug fixes"}},
      {{fix}, {"1 bug fix"}},
      {std::vector<Change>(12, feature), {"12 features"}},
      {{}, {}},
  };
  for (const Parts& p : parts) EXPECT_EQ(release_note_parts(p.changes, release_note_kinds()), p.parts);
  const ChangeKindWords own[] = {{ChangeKind::Other, "note", "notes"}};
  EXPECT_EQ(release_note_parts(changes, own), std::vector<std::string>{"3 notes"}) << "only the kinds given";

  const ReleaseVersion version{"2026-10-01", 3};
  EXPECT_EQ(update_text(update_status::Staged{version, {}, "/x"}), "build 2026-10-01 revision 3 is ready");
  EXPECT_EQ(update_text(update_status::Available{version, {}}), "build 2026-10-01 revision 3 is available");
  EXPECT_EQ(update_text(update_status::Downloading{version}), "Downloading build 2026-10-01 revision 3\u2026");
  EXPECT_EQ(update_text(UpdateStatus{}), std::nullopt);
  EXPECT_EQ(release_folder_address("", version), std::unexpected(std::string("This build has no update site")));
  EXPECT_EQ(release_folder_address("https://site.test/shr/quillmere/", version),
            "https://site.test/shr/quillmere/2026-10-01.r3/");
}

// --- The popup in the window ---

const ui::WindowSize kWindow{800, 600};

ui::Id panel_child(std::initializer_list<std::string_view> path) {
  ui::Id id = sync_status_popup_id();
  for (std::string_view key : path) id = ui::ui_id_with(id, key);
  return id;
}

class SyncPopup : public ::testing::Test {
 protected:
  bt::TempFolder folder;
  std::unique_ptr<AppState> state;
  std::optional<std::string> home = [] {
    const char* given = std::getenv("HOME");
    return given ? std::optional<std::string>(given) : std::nullopt;
  }();

  void SetUp() override { start(false); }
  void TearDown() override {
    state.reset();
    if (home) ::setenv("HOME", home->c_str(), 1);
    else ::unsetenv("HOME");
  }
  int runs = 0;
  // Each start in a folder of its own, taken as the home folder: the notebook's place is "This Computer"
  // and "Documents".
  void start(bool dark) {
    const std::string place = std::to_string(++runs) + "/Documents";
    std::filesystem::create_directories(folder / place);
    ::setenv("HOME", (folder / std::to_string(runs)).c_str(), 1);
    bt::write_notebook(folder, place + "/Travel",
                       {{"Plans.one", "Trip plans", std::nullopt}, {"Work Notes.one", "Budget", std::nullopt}});
    state = bt::headless_state(dark);
    state->cache_dir = folder / "cache";
    state->proxy = EventProxy::unwoken();  // what the sections' workers post waits here
    bt::show_notebook(*state, (folder / (place + "/Travel")).string());
  }
  void frames(int count = 2) {
    for (int i = 0; i < count; ++i) bt::frame(*state, kWindow);
  }
  void click(ui::Id id) {
    bt::click(state->ui, id);
    frames();
  }
  bool open() const { return ui::ui_popup_is_open(state->ui, sync_status_popup_id()); }
  void open_popup() {
    frames();
    click(sync_button_id());
    ASSERT_TRUE(open());
  }
};

TEST_F(SyncPopup, TheButtonOpensAndClosesIt) {
  open_popup();
  EXPECT_TRUE(ui::ui_last_rect(state->ui, panel_child({"controls", "sync-now"})).has_value());
  EXPECT_TRUE(state->sync.notebook.has_value());
  click(sync_button_id());
  EXPECT_FALSE(open());
  EXPECT_FALSE(state->sync.notebook.has_value());
}

TEST_F(SyncPopup, EscapeClosesIt) {
  open_popup();
  bt::key(state->ui, draw::NamedKey::Escape);
  frames();
  EXPECT_FALSE(open());
}

TEST_F(SyncPopup, TheOfflineSwitchFlipsTheFlagAndDisablesSyncNow) {
  open_popup();
  click(panel_child({"status", "offline"}));
  EXPECT_TRUE(state->sync.offline);
  EXPECT_TRUE(work_offline()) << "sections and engines started from now on take it too";
  ASSERT_TRUE(state->section_view->section->worker.has_value());
  EXPECT_TRUE(state->section_view->section->worker->shared().offline.load());
  const ui::AccessNode* sync_now = ui::ui_node_access(state->ui, panel_child({"controls", "sync-now"}));
  ASSERT_NE(sync_now, nullptr);
  EXPECT_TRUE(sync_now->disabled);
  click(panel_child({"status", "offline"}));
  EXPECT_FALSE(state->sync.offline);
  EXPECT_FALSE(work_offline());
  EXPECT_FALSE(state->section_view->section->worker->shared().offline.load());
}

TEST_F(SyncPopup, ASignInFailureShowsItsNoticeAndSignInOpensTheServerForm) {
  ASSERT_TRUE(state->open_library);
  std::const_pointer_cast<Library>(state->open_library)->share_problem = "The password was refused";
  frames();
  const SyncLook look = sync_button_look(*state);
  EXPECT_NE(look.icon, sync_icons::kUpToDate) << "the button never shows its check with the failure";
  open_popup();
  EXPECT_TRUE(ui::ui_last_rect(state->ui, panel_child({"notice", "sign-in"})).has_value());
  state->outcomes.clear();
  click(panel_child({"notice", "sign-in"}));
  EXPECT_FALSE(open());
  ASSERT_EQ(state->outcomes.size(), 1u);
  const auto* server = std::get_if<action::ShowServerDialog>(&state->outcomes[0]);
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(server->location, std::optional<std::string>(state->library->path));
}

TEST_F(SyncPopup, ThePlaceIsShownAboveTheStatus) {
  open_popup();
  EXPECT_EQ(notebook_place(*state), (std::vector<std::string>{"This Computer", "Documents"}));
  EXPECT_TRUE(ui::ui_last_rect(state->ui, panel_child({"identity", "place"})).has_value());
}

TEST_F(SyncPopup, SyncNowAsksTheWorkerForAPass) {
  open_popup();
  ASSERT_TRUE(state->section_view->section->worker.has_value());
  notebook::WorkerShared& worker = state->section_view->section->worker->shared();
  // Offline the worker makes no pass of its own: the one that follows is the one asked for.
  notebook::set_worker_offline(worker, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::uint64_t before = worker.last_check.load();
  SyncPanelResult result;
  result.sync_now = true;
  apply_sync_requests(*state, result, true);
  for (int i = 0; i < 500 && worker.last_check.load() == before; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_NE(worker.last_check.load(), before);
  EXPECT_TRUE(open());
}

TEST_F(SyncPopup, ClosedWhenNoSectionIsOpen) {
  open_popup();
  state->section_view.reset();
  frames(1);
  EXPECT_FALSE(open());
  EXPECT_FALSE(state->sync.notebook.has_value());
}

TEST_F(SyncPopup, TheReleaseNotesLineOpensTheList) {
  state->sync.update = update_status::Staged{{"2026-11-02", 1},
                                             {{"2026-11-02-r1", ChangeKind::Feature, "Pages print in colour"}},
                                             "/opt/.quillmere.update/quillmere"};
  open_popup();
  EXPECT_TRUE(ui::ui_last_rect(state->ui, panel_child({"update", "actions", "restart"})).has_value());
  click(panel_child({"update", "summary"}));
  EXPECT_TRUE(state->sync.notes_expanded);
}

// --- Requests that reach the desktop ---

class SyncRequests : public quillmere::desktop_testing::StandInTest {
 protected:
  std::unique_ptr<AppState> state = bt::headless_state(false);

  static bool said(const quillmere::desktop_testing::StandInCalls& calls, const std::string& text) {
    for (const std::vector<std::string>& call : calls)
      for (const std::string& argument : call)
        if (argument.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(SyncRequests, BuildFolderWithoutAnUpdateSiteSaysSoAndOpensNothing) {
  on_path("xdg-open");
  state->sync.update = update_status::Available{{"2026-11-02", 1}, {}};
  SyncPanelResult result;
  result.build_folder = true;
  apply_sync_requests(*state, result, true);
  const auto calls = calls_when(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(said(calls, "--warning"));
  EXPECT_TRUE(said(calls, "This build has no update site"));
}

TEST_F(SyncRequests, ShowInFilesOpensTheSectionsFolderAndRestartIsRecorded) {
  on_path("xdg-open");
  state->section_view = SectionView{"/notes/Travel/Plans.one", "/notes/Travel", nullptr, {}, std::nullopt};
  SyncPanelResult result;
  result.show_file = true;
  result.restart = true;
  apply_sync_requests(*state, result, true);
  const auto calls = calls_when(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].back(), "/notes/Travel");
  EXPECT_TRUE(state->sync.restart_requested);
}

// --- Snapshots ---

class SyncPopupDrawn : public SyncPopup {
 protected:
  void SetUp() override {}
  // The popup over the notebook once its first pass is over, so it says "Up to date".
  void shown(bool dark, float scale) {
    state.reset();
    start(dark);
    bt::settle(*state, kWindow, scale);
    for (int i = 0; i < 200 && sync_class(state->sync.live.value_or(SyncState{})) != SyncClass::UpToDate; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      bt::frame(*state, kWindow, scale);
    }
    bt::click(state->ui, sync_button_id());
    bt::settle(*state, kWindow, scale);
    ASSERT_TRUE(open());
  }
};

TEST_F(SyncPopupDrawn, LightAndDarkAtBothScales) {
  for (const float scale : {1.0f, 2.0f}) {
    for (const bool dark : {false, true}) {
      SCOPED_TRACE(std::to_string(scale) + (dark ? " dark" : " light"));
      shown(dark, scale);
      const std::string name = std::string("sync-status-") + (dark ? "dark" : "light") + (scale == 2 ? "-2x" : "");
      EXPECT_TRUE(bt::matches_app_reference(name, bt::drawn(*state, kWindow, scale)));
    }
  }
}

TEST_F(SyncPopupDrawn, WithAnUpdateReady) {
  shown(false, 1);
  state->sync.update = update_status::Staged{{"2026-11-02", 1},
                                             {{"2026-11-02-r1", ChangeKind::Feature, "Pages print in colour"},
                                              {"2026-11-02-r1", ChangeKind::Fix, "Tables keep their widths"}},
                                             "/opt/.quillmere.update/quillmere"};
  state->sync.notes_expanded = true;
  bt::settle(*state, kWindow, 1);
  bt::settle(*state, kWindow, 1);
  EXPECT_TRUE(bt::matches_app_reference("sync-status-update-light", bt::drawn(*state, kWindow, 1)));
}

// --- Notifications ---

std::size_t notices_in(const EventProxy& proxy) {
  std::size_t notices = 0;
  for (const UserEvent& event : proxy.take()) notices += std::holds_alternative<user_event::SyncNotice>(event);
  return notices;
}

TEST(SyncNotification, EachKindOfTarget) {
  const EventProxy loop = EventProxy::unwoken();
  int called = 0;
  const SyncNotification posting(event_loop_notifier(loop));
  const SyncNotification calling(callback_notifier([&called] { ++called; }));
  const SyncNotification silent(silent_notifier(sync_target::SilentKind::UndoHistory));
  for (int i = 0; i < 2; ++i) {
    posting.notify_sync();
    calling.notify_sync();
    silent.notify_sync();
  }
  EXPECT_EQ(notices_in(loop), 2u) << "one notice a call, none from the others";
  EXPECT_EQ(called, 2);
  // After the loop has ended a call returns without posting.
  loop.close();
  posting.notify_sync();
  EXPECT_EQ(notices_in(loop), 0u);
}

TEST(SyncNotification, AFailingCallPoisonsAndLaterCallsDoNothing) {
  int called = 0;
  bool fail = true;
  const SyncNotifier shared = callback_notifier([&] {
    ++called;
    if (fail) throw std::runtime_error("the callback failed");
  });
  const SyncNotification first(shared);
  const SyncNotification second(shared);  // another section's, on the same target
  EXPECT_THROW(first.notify_sync(), std::runtime_error);
  fail = false;
  first.notify_sync();
  second.notify_sync();
  EXPECT_EQ(called, 1) << "the target's mutex is poisoned for every notification of it";
  EXPECT_TRUE(shared->lock().poisoned());
}

TEST(SyncNotification, ByValueLetsGoOfTheTarget) {
  int called = 0;
  const SyncNotifier target = callback_notifier([&called] { ++called; });
  SyncNotification once(target);
  SectionEvents events = sync_events(target);
  EXPECT_EQ(target.use_count(), 3);
  std::move(once).notify_once();
  EXPECT_EQ(called, 1);
  EXPECT_EQ(target.use_count(), 2) << "only the callable's reference is left";
  events();
  events = nullptr;
  EXPECT_EQ(called, 2);
  EXPECT_EQ(target.use_count(), 1);
}

TEST(ShownVersionMissing, FoundOnlyInTheCurrentPagesList) {
  const auto id = [](std::uint8_t b, std::uint32_t n) {
    onestore::ExGuid g;
    g.guid.bytes[0] = b;
    g.n = n;
    return g;
  };
  const onestore::ExGuid page = id(1, 1), other = id(2, 1), version = id(9, 3);
  const std::vector<onestore::PageVersions> lists{
      {other, {{std::nullopt, std::nullopt, version}}},
      {page, {{std::nullopt, std::nullopt, id(9, 4)}, {std::nullopt, std::nullopt, version}}}};
  const struct {
    const char* name;
    std::vector<onestore::PageVersions> versions;
    std::optional<onestore::ExGuid> current;
    onestore::ExGuid asked;
    bool missing;
  } cases[] = {
      {"listed for the page", lists, page, version, false},
      {"same GUID, another number", lists, page, id(9, 5), true},
      {"listed for another page only", {lists[0]}, page, version, true},
      {"the page has an empty list", {{page, {}}}, page, version, true},
      {"no page shown", lists, std::nullopt, version, true},
  };
  for (const auto& c : cases) EXPECT_EQ(shown_version_missing(c.versions, c.current, c.asked), c.missing) << c.name;
}

// --- Real sections ---

// The shown notebook "Travel" (Plans shown, Work Notes beside it) whose sections the notebook library
// opens and syncs, changed under the running workers as a user's files change.
class SyncOfSections : public SyncPopup {
 public:  // the cases' steps reach these
  int held = -1;  // a lock on the section file, as another program holds it

  void TearDown() override {
    if (held >= 0) ::close(held);
    set_work_offline(false);
    SyncPopup::TearDown();
  }
  virtual std::filesystem::path travel() const { return folder / (std::to_string(runs) + "/Documents/Travel"); }
  std::filesystem::path plans() const { return travel() / "Plans.one"; }
  notebook::Section& section() { return *state->section_view->section; }
  void queue_page() {
    auto blank = onestore::new_page_creation(std::nullopt, std::string("Queued"), "Ann");
    ASSERT_TRUE(blank.has_value());
    onestore::Edit edit{filetime_now(), {onestore::op::Section{onestore::section_op::Create{*blank}}}};
    auto queued = notebook::submit_edit(section(), "Ann", std::move(edit));
    ASSERT_TRUE(queued.has_value()) << notebook::to_string(queued.error());
  }
  void hold_file() {
    held = ::open(plans().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  }
  void replace_file(const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path beside = plans().string() + ".new";
    {
      std::ofstream out(beside, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::filesystem::rename(beside, plans());
  }
  // The bytes of a protected section, written by the notebook library in a notebook of its own.
  std::vector<std::uint8_t> protected_section() {
    bt::write_notebook(folder, "Vault", {{"Private.one", "Secret", std::nullopt}});
    auto listed = notebook::list_notebook_folder((folder / "Vault").string(), (folder / "vault-cache").string());
    EXPECT_TRUE(listed.has_value());
    if (!listed) return {};
    auto set = notebook::set_section_password(*listed, "Private.one", "tiger", std::nullopt);
    EXPECT_TRUE(set.has_value()) << (set ? "" : notebook::to_string(set.error()));
    return bt::file_bytes(folder / "Vault" / "Private.one");
  }
  // Frames until the shown state is of `cls` (20 s at most), asking the worker for passes unless a
  // queued edit is to stay queued (a pass asked for sends it).
  bool reaches(SyncClass cls) {
    for (int i = 0; i < 2000; ++i) {
      frames(1);
      if (state->sync.live && sync_class(*state->sync.live) == cls) return true;
      if (cls != SyncClass::Syncing && i % 10 == 0) notebook::section_request_wake(section());
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void wait_first_pass() { ASSERT_TRUE(reaches(SyncClass::UpToDate)) << "the first pass did not end"; }
  // From the end of the first pass, the popup open, into the state `happen` brings about, settled past
  // the moment a short sync is hidden.
  void bring_about(const std::function<void()>& happen, SyncClass cls) {
    wait_first_pass();
    open_popup();
    happen();
    ASSERT_TRUE(reaches(cls));
    std::this_thread::sleep_for(kSyncLookDelay);
    bt::settle(*state, kWindow, 1);
    ASSERT_TRUE(open());
  }
};

TEST_F(SyncOfSections, EachClassFromWhatHappensToTheFile) {
  const struct {
    const char* name;
    std::function<void(SyncOfSections&)> happen;
    SyncClass cls;
    std::string headline;
    std::string_view icon;
    std::optional<std::string> advice;
    std::uint64_t pending;
  } cases[] = {
      {"published", [](SyncOfSections&) {}, SyncClass::UpToDate, "Up to date", sync_icons::kUpToDate, std::nullopt, 0},
      {"an edit queued while the worker waits",
       [](SyncOfSections& t) {
         notebook::set_worker_offline(t.section().worker->shared(), true);
         t.queue_page();
       },
       SyncClass::Syncing, "Syncing\u2026", sync_icons::kSyncing, std::nullopt, 1},
      {"another program holds the file",
       [](SyncOfSections& t) {
         t.hold_file();
         t.queue_page();
       },
       SyncClass::WaitingForDevice, "Waiting for another device", sync_icons::kSyncing,
       "Someone else is saving a section. Sync continues when they finish.", 1},
      {"the file is gone",
       [](SyncOfSections& t) { std::filesystem::rename(t.plans(), t.plans().string() + ".away"); },
       SyncClass::WaitingForConnection, "Waiting for connection", sync_icons::kOffline,
       "Can\u2019t reach This Computer. Sync continues when it\u2019s back.", 0},
      {"a protected section in its place",
       [](SyncOfSections& t) { t.replace_file(t.protected_section()); },
       SyncClass::Protected, "Password-protected section", sync_icons::kFailing,
       "Quillmere can\u2019t open password-protected sections yet.", 0},
      {"a folder in its place",
       [](SyncOfSections& t) {
         std::filesystem::remove(t.plans());
         std::filesystem::create_directory(t.plans());
       },
       SyncClass::UnableToSync, "Unable to sync", sync_icons::kFailing,
       "Quillmere keeps trying. Sync Now tries again at once.", 0},
  };
  bool first = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!first) {
      if (held >= 0) ::close(held);
      held = -1;
      state.reset();
      start(false);
    }
    first = false;
    wait_first_pass();
    open_popup();  // open, the popup reads the queue
    c.happen(*this);
    ASSERT_TRUE(reaches(c.cls));
    // Past the moment a short sync is hidden.
    std::this_thread::sleep_for(kSyncLookDelay);
    frames();
    // The notebook's engine watches Work Notes beside it; the shown Plans is the live state.
    const std::vector<SectionSyncEntry> entries = current_sync_entries(*state);
    ASSERT_EQ(entries.size(), 2u);
    const auto shown = std::ranges::find(entries, std::string("Plans.one"), &SectionSyncEntry::path);
    ASSERT_NE(shown, entries.end());
    EXPECT_EQ(shown->state, *state->sync.live);
    EXPECT_EQ(shown->state.pending, c.pending);
    EXPECT_EQ(shown->state.error.has_value(), c.cls != SyncClass::UpToDate && c.cls != SyncClass::Syncing);
    EXPECT_EQ(sync_class(aggregate_sync_states(entries)), c.cls);
    const SyncLook look = sync_button_look(*state);
    EXPECT_EQ(look.title, c.headline);
    EXPECT_EQ(look.icon, c.icon);
    SyncPanelInput input;
    input.entries = entries;
    input.place = notebook_place(*state);
    EXPECT_EQ(sync_panel_advice(input), c.advice);
    const ui::AccessNode* button = ui::ui_node_access(state->ui, sync_button_id());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->value, c.headline);
  }
}

// The popup's row of a section waiting to be sent carries the name the notebook lists it by, as its tab.
TEST_F(SyncOfSections, TheRowOfAWaitingSectionShowsItsListedName) {
  wait_first_pass();
  ASSERT_TRUE(state->library.has_value());
  const auto plans_entry = std::ranges::find(state->library->sections, std::string("Plans.one"), &ShownSection::path);
  ASSERT_NE(plans_entry, state->library->sections.end());
  plans_entry->name = "Window probe";  // as a section file that names itself lists it
  open_popup();
  click(panel_child({"status", "offline"}));
  queue_page();
  frames();
  ASSERT_TRUE(reaches(SyncClass::Syncing));
  frames();
  const ui::Id rows = panel_child({"sections"});
  std::vector<std::string> names;
  const std::vector<ui::UiNode>& nodes = state->ui.nodes;
  for (const ui::UiNode& node : nodes) {
    const ui::UiNode& row = nodes.at(node.parent);
    if (node.text && nodes.at(row.parent).id == rows && node.id == ui::ui_id_with(row.id, "name"))
      names.push_back(node.text->text());
  }
  // Another section of the notebook may still be in its first pass on a loaded machine, and listed too.
  EXPECT_NE(std::ranges::find(names, "Window probe"), names.end()) << ::testing::PrintToString(names);
  EXPECT_EQ(std::ranges::find(names, "Plans"), names.end()) << ::testing::PrintToString(names);
}

TEST_F(SyncOfSections, OfflineKeepsTheEditWaitingAndSyncNowSendsIt) {
  wait_first_pass();
  open_popup();
  click(panel_child({"status", "offline"}));
  ASSERT_TRUE(state->sync.offline);
  queue_page();
  frames();
  EXPECT_EQ(sync_button_look(*state).title, "Offline");
  EXPECT_EQ(sync_button_look(*state).icon, sync_icons::kOffline);
  SyncPanelInput input;
  input.entries = current_sync_entries(*state);
  input.offline = true;
  EXPECT_EQ(sync_panel_subtitle(input), "1 change waiting");
  EXPECT_EQ(sync_summary_line(input.entries, true, filetime_now()), "Offline \u00B7 1 change waiting");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(reaches(SyncClass::Syncing)) << "offline, the worker sends nothing";
  // Back online, Sync Now: the edit reaches the file.
  click(panel_child({"status", "offline"}));
  ASSERT_FALSE(state->sync.offline);
  click(panel_child({"controls", "sync-now"}));
  EXPECT_TRUE(reaches(SyncClass::UpToDate));
  frames();
  EXPECT_EQ(current_sync_entries(*state).at(0).state.pending, 0u);
}

// Two real sections of the notebook folded into one: the other section's failure and the oldest time.
TEST_F(SyncOfSections, TheNotebooksStateFoldsItsSections) {
  wait_first_pass();
  auto other = open_library_section(*state->open_library, "Work Notes.one",
                                    sync_events(silent_notifier(sync_target::SilentKind::PageReads)));
  ASSERT_TRUE(other.has_value()) << other.error().text;
  std::filesystem::rename(travel() / "Work Notes.one", travel() / "Work Notes.away");
  std::optional<SyncState> failing;
  for (int i = 0; i < 2000 && !(failing && failing->error); ++i) {
    notebook::section_request_wake(*other);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto read = sync_observer_state(*other, std::nullopt);
    ASSERT_TRUE(read.has_value()) << read.error();
    failing = *read;
  }
  ASSERT_TRUE(failing && failing->error);
  frames();
  const std::vector<SectionSyncEntry> entries{{"Plans.one", *state->sync.live}, {"Work Notes.one", *failing}};
  const SyncState total = aggregate_sync_states(entries);
  EXPECT_EQ(sync_class(total), SyncClass::WaitingForConnection);
  EXPECT_EQ(total.error->kind, notebook::IoErrorKind::NotFound);
  EXPECT_EQ(total.synced, failing->synced.has_value() ? std::min(*failing->synced, *state->sync.live->synced)
                                                      : std::optional<std::uint64_t>());
  EXPECT_EQ(sync_summary_lines(entries, SyncClass::WaitingForConnection, sync_status_rows(entries, SyncClass::WaitingForConnection).size()),
            (std::vector<std::string>{"1 other section up to date", "1 other section waiting for connection"}));
  EXPECT_EQ(sync_summary_line(entries, false, filetime_now()), "Waiting for connection");
  close_section(*other);
}

// A worker with news wakes the window with a notice; the first handling fetches the news, a second one
// finds none.
TEST_F(SyncOfSections, AWorkersNewsWakesTheWindow) {
  wait_first_pass();
  (void)state->proxy.take();
  bt::add_page(plans(), "From elsewhere", 30);
  std::size_t notices = 0;
  for (int i = 0; i < 2000 && notices == 0; ++i) {
    notebook::section_request_wake(section());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    notices += notices_in(state->proxy);
  }
  ASSERT_GE(notices, 1u);
  refresh_shown_section(*state);
  ASSERT_EQ(state->section_view->pages.size(), 2u);
  EXPECT_EQ(state->section_view->pages[1].title, "From elsewhere");
  const std::optional<notebook::SectionEvent> left = state->section_view->section->events_rx.try_receive();
  EXPECT_FALSE(left.has_value()) << "everything stored was fetched";
}

// Edits a rebase set aside, with no conflict page to hold them, are said in a dialog, not only on
// standard error.
TEST_F(SyncOfSections, ChangesSetAsideAreSaidInTheWindow) {
  wait_first_pass();
  const std::filesystem::path log = folder / "standin.log";
  ::setenv("QUILLMERE_STANDIN_LOG", log.c_str(), 1);
  ::setenv("QUILLMERE_DIALOG_PROGRAM", quillmere::desktop_testing::standin_program().c_str(), 1);
  const std::string text = "Your changes to the page \"Trip plans\" could not be merged with the changes made to it "
                           "elsewhere, and no copy of the page could hold them. They are kept in the recovery archive "
                           "\"Plans.sqlite.conflict-recovery-1\".";
  notebook::SetAside aside{"Plans.sqlite.conflict-recovery-1", {}, {7}};
  ASSERT_FALSE(section().events.send(notebook::section_event::ChangesSetAside{aside, text}).has_value());
  refresh_shown_section(*state);
  quillmere::desktop_testing::StandInCalls calls;
  for (int i = 0; i < 1000 && calls.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    calls = quillmere::read_standin_log(log);
  }
  ::unsetenv("QUILLMERE_STANDIN_LOG");
  ::unsetenv("QUILLMERE_DIALOG_PROGRAM");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NE(std::ranges::find(calls[0], "--warning"), calls[0].end()) << ::testing::PrintToString(calls[0]);
  EXPECT_NE(std::ranges::find(calls[0], "--title=Changes not merged"), calls[0].end())
      << ::testing::PrintToString(calls[0]);
  EXPECT_NE(std::ranges::find(calls[0], "--text=" + text), calls[0].end()) << ::testing::PrintToString(calls[0]);
}

// --- Snapshots of states ---

TEST_F(SyncOfSections, TheButtonAndPanelInSeveralStates) {
  const struct {
    const char* name;
    std::function<void(SyncOfSections&)> happen;
    SyncClass cls;
  } cases[] = {
      {"queued",
       [](SyncOfSections& t) {
         notebook::set_worker_offline(t.section().worker->shared(), true);
         t.queue_page();
       },
       SyncClass::Syncing},
      {"gone", [](SyncOfSections& t) { std::filesystem::rename(t.plans(), t.plans().string() + ".away"); },
       SyncClass::WaitingForConnection},
      {"failed",
       [](SyncOfSections& t) {
         std::filesystem::remove(t.plans());
         std::filesystem::create_directory(t.plans());
       },
       SyncClass::UnableToSync},
  };
  for (const auto& c : cases) {
    for (const bool dark : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (dark ? " dark" : " light"));
      state.reset();
      start(dark);
      ASSERT_NO_FATAL_FAILURE(bring_about([&] { c.happen(*this); }, c.cls));
      // The bar's moving band drawn midway through its run, wherever the clock stood.
      state->sync.timers.running = ui::Clock::now() - std::chrono::milliseconds(700);
      frames(1);
      const std::string name = std::string("sync-status-") + c.name + (dark ? "-dark" : "-light");
      EXPECT_TRUE(bt::matches_app_reference(name, bt::drawn(*state, kWindow, 1)));
    }
  }
}

// --- Sections on a share ---

namespace server_testing = notebook::smb::testing;

// The notebook "Travel" in the folder "Team" of the test server's share, shown through its "smb://"
// location as a user opens it, the password coming from the keyring. The server serves the same folder
// as "notes" and, read-only, as "data$".
class SyncOfSharedSections : public SyncOfSections {
 public:
  const server_testing::TestServer* server = nullptr;
  std::optional<std::string> search_path;

  void SetUp() override {
    if (auto why = server_testing::servers_unavailable()) GTEST_SKIP() << *why;
    server = server_testing::server(server_testing::ServerKind::Signed);
    if (!server) GTEST_SKIP() << "smbd did not start";
    // The keyring's client, as the desktop has it: it knows the test user's password.
    const std::filesystem::path bin = folder / "bin";
    std::filesystem::create_directories(bin);
    std::ofstream(bin / "secret-tool") << "#!/bin/sh\nprintf '%s' '" << server_testing::kPassword << "'\n";
    std::filesystem::permissions(bin / "secret-tool", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    if (path) search_path = path;
    ::setenv("PATH", (bin.string() + ":" + search_path.value_or("/usr/bin:/bin")).c_str(), 1);
  }
  void TearDown() override {
    SyncOfSections::TearDown();
    if (search_path) ::setenv("PATH", search_path->c_str(), 1);
    if (server) {
      std::error_code ignored;
      std::filesystem::remove_all(std::filesystem::path(server->share_path()) / "Team", ignored);
    }
  }
  std::filesystem::path travel() const override {
    return std::filesystem::path(server->share_path()) / "Team" / "Travel";
  }
  // A fresh notebook on the share, shown through `share`; each start with a cache of its own.
  void start_shared(bool dark, const std::string& share) {
    state.reset();
    const std::string made = "made-" + std::to_string(++runs);
    bt::write_notebook(folder, made, {{"Plans.one", "Trip plans", std::nullopt}, {"Work Notes.one", "Budget", std::nullopt}});
    std::filesystem::remove_all(travel().parent_path());
    std::filesystem::create_directories(travel().parent_path());
    std::filesystem::copy(folder / made, travel(), std::filesystem::copy_options::recursive);
    // The server's user writes there as the test does.
    std::filesystem::permissions(travel().parent_path(), std::filesystem::perms::all);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(travel().parent_path()))
      std::filesystem::permissions(entry.path(), std::filesystem::perms::all);
    state = bt::headless_state(dark);
    state->cache_dir = folder / ("cache-" + std::to_string(runs));
    state->proxy = EventProxy::unwoken();
    bt::show_notebook(*state, "smb://" + std::string(server_testing::kUser) + "@127.0.0.1:" +
                                  std::to_string(server->port) + "/" + share + "/Team/Travel");
    ASSERT_TRUE(state->open_library && state->open_library->server) << "the notebook is not open over the share";
  }
  // Bytes that are no section: a text saved over the file, longer than a section's header.
  void write_text_over_plans() {
    std::ofstream out(plans(), std::ios::binary | std::ios::trunc);
    for (int i = 0; i < 100; ++i) out << "Packing list: passport, tickets, charger, umbrella.\n";
  }
};

// What happens on the share, and what the notebook then says.
struct SharedCase {
  const char* name;
  const char* share;
  std::function<void(SyncOfSharedSections&)> happen;
  SyncClass cls;
  std::vector<IoErrorKind> kinds;  // what the server's answer may be taken for
  std::string says;                // in the failure's text
  std::string headline;
  std::string advice;
  std::uint64_t pending;
  std::string row;
  std::string menu;
};
const SharedCase kSharedCases[] = {
    {"read-only", "data$", [](SyncOfSharedSections& t) { t.queue_page(); }, SyncClass::CannotSave,
     {IoErrorKind::PermissionDenied, IoErrorKind::ReadOnlyFilesystem}, "access denied on the share",
     "Can\u2019t save changes", "This location is read-only. Your changes stay on this computer.", 1,
     "Read-only \u00B7 1 change waiting", "Can\u2019t save changes \u00B7 1 change waiting"},
    {"unreadable", "notes", [](SyncOfSharedSections& t) { t.write_text_over_plans(); }, SyncClass::CannotRead,
     {IoErrorKind::InvalidData}, "The section file's header gives a length over 256\u00A0MiB", "Can\u2019t read a section",
     "Quillmere keeps trying. Sync Now tries again at once.", 0, "Can\u2019t read", "Can\u2019t read a section"},
};

TEST_F(SyncOfSharedSections, WhatTheShareRefusesOrServesShowsAsItsClass) {
  for (const SharedCase& c : kSharedCases) {
    SCOPED_TRACE(c.name);
    start_shared(false, c.share);
    wait_first_pass();
    open_popup();
    c.happen(*this);
    const std::vector<std::uint8_t> held_bytes = bt::file_bytes(plans());
    ASSERT_TRUE(reaches(c.cls)) << "the state reached: class "
                                << static_cast<int>(sync_class(state->sync.live.value_or(SyncState{})));
    std::this_thread::sleep_for(kSyncLookDelay);
    frames();
    const std::vector<SectionSyncEntry> entries = current_sync_entries(*state);
    ASSERT_EQ(entries.size(), 2u) << "the share's engine watches Work Notes beside the shown Plans";
    const auto shown = std::ranges::find(entries, std::string("Plans.one"), &SectionSyncEntry::path);
    ASSERT_NE(shown, entries.end());
    ASSERT_TRUE(shown->state.error.has_value());
    const std::string text = notebook::to_string(*shown->state.error);
    EXPECT_NE(std::ranges::find(c.kinds, shown->state.error->kind), c.kinds.end()) << text;
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_EQ(shown->state.pending, c.pending);
    EXPECT_EQ(section_row_text(sync_class(shown->state), shown->state.pending, false), c.row);
    // The other section is up to date: the notebook takes the failing one's class.
    EXPECT_EQ(sync_class(aggregate_sync_states(entries)), c.cls);
    EXPECT_EQ(sync_summary_line(entries, false, filetime_now()), c.menu);
    const SyncLook look = sync_button_look(*state);
    EXPECT_EQ(look.title, c.headline);
    EXPECT_EQ(look.icon, sync_icons::kFailing);
    SyncPanelInput input;
    input.entries = entries;
    input.place = notebook_place(*state);
    EXPECT_EQ(sync_panel_advice(input), c.advice);
    EXPECT_EQ(sync_summary_lines(entries, c.cls, sync_status_rows(entries, c.cls).size()),
              std::vector<std::string>{"1 other section up to date"});
    // Nothing is written over what the server holds: the refused edit stays queued, the text stays.
    EXPECT_EQ(bt::file_bytes(plans()), held_bytes);
  }
}

TEST_F(SyncOfSharedSections, TheButtonAndPanelInTheShareStates) {
  for (const SharedCase& c : kSharedCases) {
    for (const bool dark : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (dark ? " dark" : " light"));
      start_shared(dark, c.share);
      ASSERT_NO_FATAL_FAILURE(bring_about([&] { c.happen(*this); }, c.cls));
      const std::string name = std::string("sync-status-") + c.name + (dark ? "-dark" : "-light");
      EXPECT_TRUE(bt::matches_app_reference(name, bt::drawn(*state, kWindow, 1)));
    }
  }
}

}  // namespace sync_test
}  // namespace
