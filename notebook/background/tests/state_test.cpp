// The background engine's decisions on a state built by hand, at fixed time points: which step the pass
// takes, how listings, change notices and a new watch list reschedule sections, how failures are stored
// and classed, and which caches are discarded at stop.
#include "notebook/background/state.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/cache/tests/queue_support.hpp"
#include "notebook/cache/tests/sync_support.hpp"
#include "notebook/cache/tests/vfs_shim.hpp"
#include "notebook/owner/owner.hpp"

namespace notebook {
namespace {
namespace state_test {

using namespace std::chrono_literals;
using Step = BackgroundStep;

const BackgroundClock::time_point kNow = BackgroundClock::time_point{} + 100000s;

WatchedSection section_at(std::string name, BackgroundClock::duration due) {
  WatchedSection section;
  section.name = std::move(name);
  section.next_check = kNow + due;
  return section;
}

SectionSnapshot snapshot_of(std::uint8_t fill, std::uint64_t length) {
  return SectionSnapshot{std::vector<std::uint8_t>(1024, fill), length};
}

background_step::Visit visit_of(std::string name) {
  background_step::Visit visit;
  visit.name = std::move(name);
  return visit;
}

std::vector<std::string> names_of(const BackgroundState& state) {
  std::vector<std::string> names;
  for (const WatchedSection& section : state.sections) names.push_back(section.name);
  return names;
}

// ---- background_pass ----

TEST(BackgroundPass, ChoosesTheNextStep) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, BackgroundClock::duration>> sections;
    std::optional<BackgroundClock::duration> refresh_at;
    std::set<std::string> refresh_folders;
    bool listing_held;
    Step expected;
  };
  const std::vector<Case> cases = {
      {"nothing at all waits without deadline", {}, std::nullopt, {}, true, background_step::Wait{}},
      {"waits for the earliest section", {{"A.one", 20s}, {"B.one", 5s}}, std::nullopt, {}, true,
       background_step::Wait{5s}},
      {"waits for a refresh earlier than every section", {{"A.one", 20s}}, 3s, {""}, true,
       background_step::Wait{3s}},
      {"waits for a refresh without sections", {}, 2s, {""}, true, background_step::Wait{2s}},
      {"a section earlier than the refresh is waited for", {{"A.one", 1s}}, 3s, {""}, true,
       background_step::Wait{1s}},
      {"sections due together go in list order", {{"B.one", 0s}, {"A.one", 0s}}, std::nullopt, {}, true,
       visit_of("B.one")},
      {"the earliest section wins over list order", {{"A.one", -1s}, {"B.one", -2s}}, std::nullopt, {}, true,
       visit_of("B.one")},
      {"a due section without a listing lists first", {{"A.one", 0s}}, std::nullopt, {}, false,
       background_step::List{7}},
      {"a due refresh lists the folders of the sections under it",
       {{"A.one", 10s}, {"G/B.one", 10s}, {"G/H/C.one", 10s}, {"K/D.one", 10s}}, 0s, {"g"}, true,
       background_step::Refresh{{"G", "G/H"}}},
      {"the root refresh takes every folder", {{"A.one", 10s}, {"G/B.one", 10s}}, -1s, {""}, true,
       background_step::Refresh{{"", "G"}}},
      {"a refresh due with the earliest section goes first", {{"A.one", -1s}}, -1s, {""}, true,
       background_step::Refresh{{""}}},
      {"a section due before the refresh goes first", {{"A.one", -2s}}, -1s, {""}, true,
       visit_of("A.one")},
      {"a due refresh without a listing lists first", {{"A.one", 10s}}, 0s, {""}, false,
       background_step::List{7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BackgroundState state;
    state.generation = 7;
    for (const auto& [name, due] : c.sections) state.sections.push_back(section_at(name, due));
    if (c.refresh_at) state.refresh_at = kNow + *c.refresh_at;
    state.refresh_folders = c.refresh_folders;
    EXPECT_EQ(background_pass(state, kNow, c.listing_held), c.expected);
    const bool refreshed = std::holds_alternative<background_step::Refresh>(c.expected);
    // Only a refresh taken clears what was pending; a List leaves it for after the listing.
    EXPECT_EQ(state.refresh_at.has_value(), c.refresh_at.has_value() && !refreshed);
    EXPECT_EQ(state.refresh_folders.empty(), c.refresh_folders.empty() || refreshed);
  }
}

TEST(BackgroundPass, VisitTakesThePrefetchedImageOutAndCopiesTheRest) {
  BackgroundState state;
  WatchedSection& section = state.sections.emplace_back(section_at("G/A.one", -1s));
  section.cache_path = "/caches/a.sqlite";
  section.prefetched_image = std::vector<std::uint8_t>(2000, 3);
  section.snapshot = snapshot_of(3, 2000);
  section.trusted = true;

  const Step step = background_pass(state, kNow, true);
  EXPECT_EQ(step, Step(background_step::Visit{"G/A.one", "/caches/a.sqlite", std::vector<std::uint8_t>(2000, 3),
                                              snapshot_of(3, 2000), true}));
  EXPECT_FALSE(state.sections[0].prefetched_image);
  EXPECT_EQ(state.sections[0].snapshot, snapshot_of(3, 2000));
  EXPECT_TRUE(state.sections[0].trusted);
  // The image goes to one step only.
  const auto again = std::get<background_step::Visit>(background_pass(state, kNow, true));
  EXPECT_FALSE(again.prefetched_image);
}

TEST(BackgroundPass, LiveWorkersAreWokenAndReArmedByTheCadence) {
  for (const bool watched : {false, true}) {
    SCOPED_TRACE(watched ? "watched" : "not watched");
    const BackgroundClock::duration cadence = watched ? BackgroundClock::duration(kSlowCadence) : kFastCadence;
    auto [first, first_wake] = new_worker_shared();
    auto [second, second_wake] = new_worker_shared();
    BackgroundState state;
    state.watched = watched;
    state.sections.push_back(section_at("Open.one", -3s));
    state.sections.back().worker = first;
    state.sections.push_back(section_at("Closed.one", -2s));
    state.sections.push_back(section_at("Also open.one", -1s));
    state.sections.back().worker = second;

    // The open section is never visited: its worker is woken and the pass goes on to the closed one.
    EXPECT_EQ(background_pass(state, kNow, true), Step(visit_of("Closed.one")));
    EXPECT_TRUE(first_wake.try_take());
    EXPECT_FALSE(second_wake.try_take());
    EXPECT_EQ(state.sections[0].next_check, kNow + cadence);

    // The engine re-arms a visited section itself; here it is moved past both workers. Waking needs no
    // listing, so the pass without one still wakes the second worker before it waits.
    state.sections[1].next_check = kNow + 2h;
    EXPECT_EQ(background_pass(state, kNow, false), Step(background_step::Wait{cadence}));
    EXPECT_TRUE(second_wake.try_take());
    EXPECT_EQ(state.sections[2].next_check, kNow + cadence);
  }
}

TEST(BackgroundPass, AWorkerThatWentAwayLeavesTheSectionToBeVisited) {
  BackgroundState state;
  state.sections.push_back(section_at("A.one", 0s));
  {
    auto [worker, receiver] = new_worker_shared();
    state.sections[0].worker = worker;
  }
  EXPECT_EQ(background_pass(state, kNow, true), Step(visit_of("A.one")));
  EXPECT_EQ(state.sections[0].next_check, kNow);
}

// ---- folders ----

TEST(SectionFolders, AreTheParentFoldersOfTheSections) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"Notes.one", ""}, {"Group/Notes.one", "Group"}, {"Group/Inner/Notes.one", "Group/Inner"}, {"", ""}};
  for (const auto& [name, folder] : cases) EXPECT_EQ(section_folder(name), folder) << name;

  BackgroundState state;
  for (const char* name : {"B.one", "Group/A.one", "Group/C.one", "A.one", "Group/Inner/D.one"}) {
    state.sections.push_back(section_at(name, 0s));
    state.sections.back().notified = true;
  }
  EXPECT_EQ(collect_section_folders(state), (std::set<std::string>{"", "Group", "Group/Inner"}));
  for (const WatchedSection& section : state.sections) EXPECT_FALSE(section.notified) << section.name;
}

// ---- refresh_section_entries ----

class RefreshEntries : public ::testing::Test {
 protected:
  testing::TempFolder folder_;
};

TEST_F(RefreshEntries, EachListingRowReschedulesItsSection) {
  enum class Cache { None, Missing, Present };
  enum class Due { Kept, Now, Staggered };
  struct Case {
    const char* name;
    ListingMode mode;
    // Before.
    bool snapshot = true;
    bool listed = true;
    bool notified = false;
    bool trusted = false;
    Cache cache = Cache::None;
    bool prefetched = false;
    // The listing: none when the file is absent.
    std::optional<FolderEntry> entry;
    // After.
    bool expect_trusted = false;
    Due due = Due::Now;
  };
  const FolderEntry same{"Notes.one", 10, 5};
  const FolderEntry touched{"Notes.one", 10, 6};
  const FolderEntry grown{"Notes.one", 11, 5};
  const std::vector<Case> cases = {
      {"unchanged file is trusted and due now", ListingMode::Local, true, true, false, false, Cache::None, false,
       same, true, Due::Now},
      {"another letter case matches", ListingMode::Local, true, true, false, false, Cache::None, false,
       FolderEntry{"notes.ONE", 10, 5}, true, Due::Now},
      {"changed time is staggered", ListingMode::Local, true, true, false, true, Cache::None, false, touched,
       false, Due::Staggered},
      {"changed size is staggered", ListingMode::Local, true, true, false, true, Cache::None, false, grown, false,
       Due::Staggered},
      {"absent file is staggered", ListingMode::Local, true, true, false, true, Cache::None, false, std::nullopt,
       false, Due::Staggered},
      {"no snapshot is staggered", ListingMode::Local, false, true, false, true, Cache::None, false, same, false,
       Due::Staggered},
      {"not listed before is staggered", ListingMode::Local, true, false, false, true, Cache::None, false, same,
       false, Due::Staggered},
      {"notified unchanged keeps its time", ListingMode::Local, true, true, true, true, Cache::None, false, same,
       false, Due::Kept},
      {"notified changed keeps its time", ListingMode::Local, true, true, true, true, Cache::None, false, grown,
       false, Due::Kept},
      {"remote without its replica is staggered", ListingMode::Remote, true, true, false, false, Cache::Missing,
       false, same, true, Due::Staggered},
      {"remote with its replica is due now", ListingMode::Remote, true, true, false, false, Cache::Present, false,
       same, true, Due::Now},
      {"remote with the image at hand is due now", ListingMode::Remote, true, true, false, false, Cache::Missing,
       true, same, true, Due::Now},
      {"remote without a cache path is due now", ListingMode::Remote, true, true, false, false, Cache::None, false,
       same, true, Due::Now},
      {"local without its cache is due now", ListingMode::Local, true, true, false, false, Cache::Missing, false,
       same, true, Due::Now},
      {"notice refresh leaves an unchanged file alone", ListingMode::Notified, true, true, false, true, Cache::None,
       false, same, true, Due::Kept},
      {"notice refresh of an untrusted unchanged file trusts nothing", ListingMode::Notified, true, true, false,
       false, Cache::None, false, same, false, Due::Kept},
      {"notice refresh makes a touched file due now", ListingMode::Notified, true, true, false, true, Cache::None,
       false, touched, false, Due::Now},
      {"notice refresh makes a grown file due now", ListingMode::Notified, true, true, false, true, Cache::None,
       false, grown, false, Due::Now},
      {"notice refresh makes an absent file due now", ListingMode::Notified, true, true, true, true, Cache::None,
       false, std::nullopt, false, Due::Now},
  };
  testing::write_file(folder_.file("present.sqlite"), {1, 2, 3});
  const BackgroundClock::duration kept = 7s;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BackgroundState state;
    // Staggered first, so a staggered row lands 100 ms after it rather than at now.
    state.sections.push_back(section_at("Gone.one", kept));
    WatchedSection& row = state.sections.emplace_back(section_at("Notes.one", kept));
    if (c.snapshot) row.snapshot = snapshot_of(1, 10);
    row.listed = c.listed;
    row.listed_size = 10;
    row.listed_modified = 5;
    row.notified = c.notified;
    row.trusted = c.trusted;
    if (c.cache == Cache::Missing) row.cache_path = folder_.file("missing.sqlite");
    if (c.cache == Cache::Present) row.cache_path = folder_.file("present.sqlite");
    if (c.prefetched) row.prefetched_image = std::vector<std::uint8_t>(10, 1);
    FolderListings listings{{"", {}}};
    if (c.entry) listings[""].push_back(*c.entry);

    refresh_section_entries(state, listings, c.mode, kNow);
    const WatchedSection& after = state.sections[1];
    EXPECT_EQ(after.listed, c.entry.has_value());
    EXPECT_EQ(after.listed_size, c.entry ? c.entry->size : 0);
    EXPECT_EQ(after.listed_modified, c.entry ? c.entry->modified : 0);
    EXPECT_EQ(after.trusted, c.expect_trusted);
    const BackgroundClock::time_point due = c.due == Due::Kept  ? kNow + kept
                                            : c.due == Due::Now ? kNow
                                                                : kNow + kStagger;
    EXPECT_EQ(after.next_check, due);
    EXPECT_EQ(after.notified, c.notified);
  }
}

TEST_F(RefreshEntries, SectionsMadeDueTogetherAreSpreadAndOtherFoldersLeftAlone) {
  BackgroundState state;
  for (const char* name : {"New.one", "Same.one", "Group/Touched.one", "Other/Untouched.one", "Group/Gone.one"}) {
    WatchedSection& section = state.sections.emplace_back(section_at(name, 30s));
    section.snapshot = snapshot_of(1, 10);
    section.listed = true;
    section.listed_size = 10;
    section.listed_modified = 5;
  }
  state.sections[0].listed = false;
  const FolderListings listings = {
      {"", {{"New.one", 10, 5}, {"Same.one", 10, 5}}},
      {"Group", {{"touched.one", 10, 9}, {"Other", 0, 0, EntryKind::Folder}}},
  };
  refresh_section_entries(state, listings, ListingMode::Local, kNow);
  // Only the sections made due by change count in the spacing; an unchanged one is due at once.
  const std::vector<BackgroundClock::time_point> expected = {kNow, kNow, kNow + kStagger, kNow + 30s,
                                                             kNow + 2 * kStagger};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(state.sections[i].next_check, expected[i]) << state.sections[i].name;
  }
  EXPECT_TRUE(state.sections[1].trusted);
  EXPECT_TRUE(state.sections[3].listed);
  EXPECT_EQ(state.sections[3].listed_modified, 5u);
}

TEST_F(RefreshEntries, TheSameSpellingWinsOverAnotherCase) {
  BackgroundState state;
  WatchedSection& section = state.sections.emplace_back(section_at("Notes.one", 30s));
  section.snapshot = snapshot_of(1, 10);
  section.listed = true;
  section.listed_size = 10;
  section.listed_modified = 5;
  FolderListings listings;
  listings[""] = {{"NOTES.one", 99, 1}, {"Notes.one", 10, 5}};
  refresh_section_entries(state, listings, ListingMode::Local, kNow);
  EXPECT_EQ(state.sections[0].listed_size, 10u);
  EXPECT_TRUE(state.sections[0].trusted);
}

// ---- set_folder_watched ----

TEST(FolderWatched, IsCopiedIntoEveryLiveWorker) {
  auto [worker, wake] = new_worker_shared();
  BackgroundState state;
  state.sections.push_back(section_at("Open.one", 0s));
  state.sections.back().worker = worker;
  state.sections.push_back(section_at("Closed.one", 0s));
  state.sections.push_back(section_at("Gone.one", 0s));
  {
    auto [gone, unused] = new_worker_shared();
    state.sections.back().worker = gone;
  }
  for (const bool watched : {true, false}) {
    set_folder_watched(state, watched);
    EXPECT_EQ(state.watched, watched);
    EXPECT_EQ(worker->slow_poll.load(), watched);
    EXPECT_TRUE(wake.try_take());
  }
}

// ---- failures ----

TEST(SectionError, IsStoredAsAnIoErrorOfItsKindAndText) {
  struct Case {
    const char* name;
    NotebookError error;
    IoError stored;
  };
  const std::vector<Case> cases = {
      {"storage failure keeps its kind and text",
       NotebookError(notebook_error::RemoteIo{IoError(IoErrorKind::TimedOut, "The server took too long")}),
       IoError(IoErrorKind::TimedOut, "The server took too long")},
      {"storage failure without a message shows its kind",
       NotebookError(notebook_error::RemoteIo{IoError(IoErrorKind::NotConnected)}),
       IoError(IoErrorKind::NotConnected, std::string(io_error_kind_text(IoErrorKind::NotConnected)))},
      {"failed write keeps its kind",
       NotebookError(notebook_error::Remote{CommitState::NotCommitted, IoError(IoErrorKind::PermissionDenied, "no")}),
       IoError(IoErrorKind::PermissionDenied, "NotCommitted: no")},
      {"a local failure is Other",
       NotebookError(IoError(IoErrorKind::PermissionDenied, "Cannot create the cache folder")),
       IoError(IoErrorKind::Other, "Cannot create the cache folder")},
      {"a store failure is Other", NotebookError(onestore::Error{4, "Bad header"}),
       IoError(IoErrorKind::Other, to_string(NotebookError(onestore::Error{4, "Bad header"})))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WatchedSection section;
    EXPECT_TRUE(record_section_error(section, c.error, std::nullopt));
    EXPECT_EQ(section.status.error, c.stored);
    EXPECT_EQ(to_string(*section.status.error), to_string(c.stored));
    EXPECT_EQ(section.status.figure, 0u);
  }
}

TEST(SectionError, AnswersWhetherTheKindOrTheFigureChanged) {
  const NotebookError timed_out(notebook_error::RemoteIo{IoError(IoErrorKind::TimedOut, "first")});
  const NotebookError timed_out_again(notebook_error::RemoteIo{IoError(IoErrorKind::TimedOut, "second")});
  const NotebookError refused(notebook_error::RemoteIo{IoError(IoErrorKind::ConnectionRefused)});
  WatchedSection section;
  section.status.present = true;
  section.status.figure = 2;
  EXPECT_TRUE(record_section_error(section, timed_out, std::nullopt));
  // Another text of the same kind is no change, but it is stored.
  EXPECT_FALSE(record_section_error(section, timed_out_again, std::nullopt));
  EXPECT_EQ(to_string(*section.status.error), "second");
  EXPECT_FALSE(record_section_error(section, timed_out, 2));
  EXPECT_TRUE(record_section_error(section, timed_out, 3));
  EXPECT_EQ(section.status.figure, 3u);
  EXPECT_TRUE(record_section_error(section, refused, std::nullopt));
  EXPECT_EQ(section.status.figure, 3u);
  EXPECT_TRUE(section.status.present);
}

TEST(SectionError, SummaryIsPresenceKindAndFigure) {
  SyncStatus status;
  EXPECT_EQ(error_summary(status), (ErrorSummary{false, kNoErrorKind, 0}));
  status.present = true;
  status.figure = 4;
  status.error = IoError(IoErrorKind::BrokenPipe, "gone");
  EXPECT_EQ(error_summary(status),
            (ErrorSummary{true, static_cast<std::uint8_t>(IoErrorKind::BrokenPipe), 4}));
}

TEST(SectionError, TransientFailuresAreConnectionFailuresOfTheStorage) {
  const std::vector<IoErrorKind> transient = {IoErrorKind::ConnectionReset, IoErrorKind::ConnectionAborted,
                                              IoErrorKind::NotConnected, IoErrorKind::BrokenPipe,
                                              IoErrorKind::TimedOut};
  for (int k = 0; k <= static_cast<int>(IoErrorKind::Other); ++k) {
    const auto kind = static_cast<IoErrorKind>(k);
    SCOPED_TRACE(io_error_kind_text(kind));
    const bool expected = std::find(transient.begin(), transient.end(), kind) != transient.end();
    EXPECT_EQ(is_transient_error(NotebookError(notebook_error::RemoteIo{IoError(kind)})), expected);
    EXPECT_EQ(is_transient_error(NotebookError(notebook_error::Remote{CommitState::Unknown, IoError(kind)})),
              expected);
    // The same kind from the section's own folder or cache is not the connection's.
    EXPECT_FALSE(is_transient_error(NotebookError(IoError(kind))));
  }
  EXPECT_FALSE(is_transient_error(NotebookError(onestore::Error{0, "Truncated"})));
}

// ---- status classes ----

TEST(SyncStatusClasses, FollowTheStoredErrorOrTheFigure) {
  struct Case {
    bool present;
    std::uint64_t figure;
    std::optional<IoErrorKind> error;
    SyncStatusClass expected;
  };
  const std::vector<Case> cases = {
      {false, 0, std::nullopt, SyncStatusClass::Syncing},
      {true, 0, std::nullopt, SyncStatusClass::UpToDate},
      {true, 3, std::nullopt, SyncStatusClass::Syncing},
      {true, 0, IoErrorKind::WouldBlock, SyncStatusClass::WaitingForDevice},
      {true, 0, IoErrorKind::ResourceBusy, SyncStatusClass::WaitingForDevice},
      {true, 0, IoErrorKind::NotFound, SyncStatusClass::WaitingForConnection},
      {true, 0, IoErrorKind::ConnectionRefused, SyncStatusClass::WaitingForConnection},
      {true, 0, IoErrorKind::ConnectionReset, SyncStatusClass::WaitingForConnection},
      {true, 0, IoErrorKind::ConnectionAborted, SyncStatusClass::WaitingForConnection},
      {true, 0, IoErrorKind::NotConnected, SyncStatusClass::WaitingForConnection},
      {true, 0, IoErrorKind::AddrNotAvailable, SyncStatusClass::WaitingForConnection},
      {true, 0, IoErrorKind::BrokenPipe, SyncStatusClass::WaitingForConnection},
      {false, 0, IoErrorKind::TimedOut, SyncStatusClass::WaitingForConnection},
      {true, 0, IoErrorKind::PermissionDenied, SyncStatusClass::CannotSave},
      {true, 0, IoErrorKind::ReadOnlyFilesystem, SyncStatusClass::CannotSave},
      {true, 0, IoErrorKind::Unsupported, SyncStatusClass::Protected},
      {true, 0, IoErrorKind::InvalidData, SyncStatusClass::CannotRead},
      {true, 0, IoErrorKind::Other, SyncStatusClass::UnableToSync},
      {false, 0, IoErrorKind::Other, SyncStatusClass::UnableToSync},
      {true, 0, IoErrorKind::UnexpectedEof, SyncStatusClass::UnableToSync},
      {true, 0, IoErrorKind::OutOfMemory, SyncStatusClass::UnableToSync},
      {true, 0, IoErrorKind::NotADirectory, SyncStatusClass::UnableToSync},
      {true, 0, IoErrorKind::AlreadyExists, SyncStatusClass::UnableToSync},
      {true, 0, IoErrorKind::AddrInUse, SyncStatusClass::UnableToSync},
      {true, 0, IoErrorKind::StorageFull, SyncStatusClass::UnableToSync},
      {true, 0, IoErrorKind::FileTooLarge, SyncStatusClass::UnableToSync},
      {true, 0, IoErrorKind::Interrupted, SyncStatusClass::UnableToSync},
      {true, 5, IoErrorKind::InvalidInput, SyncStatusClass::UnableToSync},
  };
  for (const Case& c : cases) {
    SyncStatus status;
    status.present = c.present;
    status.figure = c.figure;
    if (c.error) status.error = IoError(*c.error, "failed");
    EXPECT_EQ(error_status(status), c.expected)
        << c.present << " " << c.figure << " " << (c.error ? io_error_kind_text(*c.error) : "no error");
  }
}

TEST(SyncStatusClasses, HaveTheirLabels) {
  const std::vector<std::pair<SyncStatusClass, std::string_view>> cases = {
      {SyncStatusClass::UpToDate, "Up to date"},
      {SyncStatusClass::Syncing, "Syncing\u2026"},
      {SyncStatusClass::WaitingForDevice, "Waiting for another device"},
      {SyncStatusClass::WaitingForConnection, "Waiting for connection"},
      {SyncStatusClass::CannotSave, "Can\u2019t save changes"},
      {SyncStatusClass::Protected, "Password-protected section"},
      {SyncStatusClass::CannotRead, "Can\u2019t read a section"},
      {SyncStatusClass::UnableToSync, "Unable to sync"},
  };
  for (const auto& [status, label] : cases) {
    EXPECT_EQ(sync_status_label(status), label) << static_cast<int>(status);
  }
}

// ---- discard_idle_cache ----

class DiscardIdleCache : public ::testing::Test {
 protected:
  bool exists(const std::string& suffix) const { return std::filesystem::exists(path_ + suffix); }
  void add_companions() {
    for (const char* suffix : {"-wal", "-shm"}) testing::write_file(path_ + suffix, {});
  }

  testing::TempFolder folder_;
  std::string path_ = folder_.file("Section.sqlite");
};

TEST_F(DiscardIdleCache, RemovesAnIdleCacheWithItsCompanions) {
  testing::create_or_fail(path_, testing::two_pages().image);
  add_companions();
  discard_idle_cache(path_);
  EXPECT_EQ(folder_.names(), std::vector<std::string>{});
}

TEST_F(DiscardIdleCache, KeepsACacheWithQueuedEdits) {
  testing::create_or_fail(path_, testing::two_pages().image);
  {
    auto opened = open_cache(path_, std::nullopt);
    ASSERT_TRUE(opened) << to_string(opened.error());
    auto id = submit_section_edit(*opened, "Ann", testing::edit_of({testing::paragraph_op(0, 10, "Kept")}));
    EXPECT_TRUE(id) << (id ? "" : to_string(id.error()));
    stop_section_owner(*opened->shared);
  }
  const std::vector<std::string> before = folder_.names();
  discard_idle_cache(path_);
  EXPECT_EQ(folder_.names(), before);
  auto db = connect_cache(path_);
  ASSERT_TRUE(db) << to_string(db.error());
  auto summary = read_cache_summary(*db);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->edits, 1);
}

TEST_F(DiscardIdleCache, LeavesWhatIsNotACache) {
  testing::write_file(path_, std::vector<std::uint8_t>(4096, 0x5a));
  add_companions();
  discard_idle_cache(path_);
  EXPECT_TRUE(exists(""));
  EXPECT_TRUE(exists("-wal"));
  EXPECT_TRUE(exists("-shm"));
  // Nothing there at all: nothing made, nothing failed.
  discard_idle_cache(folder_.file("None.sqlite"));
  EXPECT_FALSE(std::filesystem::exists(folder_.file("None.sqlite")));
}

// Another owner comes at the cache in the middle of its discarding. Whatever the order, an edit whose
// queueing was acknowledged is in the cache found under its path afterwards.
class DiscardIdleCacheRacing : public DiscardIdleCache {
 protected:
  void SetUp() override {
    testing::create_or_fail(path_, testing::two_pages().image);
    canonical_ = std::filesystem::canonical(path_).string();
  }
  // SQLite may name the file by its path with symbolic links resolved.
  bool is_cache(const std::string& named) const { return named == path_ || named == canonical_; }
  // Queues one edit through `cache` and stops its owner: the edit's id when the queueing was acknowledged.
  static std::optional<std::int64_t> queue_one(NotebookResult<SectionCache>& cache) {
    if (!cache) return std::nullopt;
    auto id = submit_section_edit(*cache, "Ann", testing::edit_of({testing::paragraph_op(0, 10, "Kept")}));
    stop_section_owner(*cache->shared);
    return id ? std::optional(*id) : std::nullopt;
  }
  void expect_kept(std::optional<std::int64_t> queued) {
    if (!queued) return;
    auto db = connect_cache(path_);
    ASSERT_TRUE(db) << "edit " << *queued << " was acknowledged into a cache now gone: " << to_string(db.error());
    auto summary = read_cache_summary(*db);
    ASSERT_TRUE(summary) << to_string(summary.error());
    EXPECT_EQ(summary->edits, 1);
  }

  std::string canonical_;
};

TEST_F(DiscardIdleCacheRacing, NoEditIsQueuedBetweenTheCountAndTheRemoval) {
  // The other owner opens the cache the moment the discarding connection lets go of the file.
  bool came = false;
  std::optional<std::int64_t> queued;
  {
    testing::ScopedVfsShim shim({.after_close = [&](const std::string& closed) {
      if (came || !is_cache(closed)) return;
      came = true;
      auto cache = open_cache(path_, std::nullopt);
      queued = queue_one(cache);
    }});
    ASSERT_TRUE(shim.installed());
    discard_idle_cache(path_);
  }
  ASSERT_TRUE(came);
  EXPECT_FALSE(queued) << "the cache was still there when the discarding let go of it";
  expect_kept(queued);
  EXPECT_FALSE(exists(""));
}

TEST_F(DiscardIdleCacheRacing, AnOwnerThatOpenedTheFileBeforeItWentQueuesNothingIntoIt) {
  // The other owner has the file open but not yet locked when the cache is discarded, and perhaps made
  // again under the same name (SQLite on its own refuses a file whose path names nothing).
  struct Case {
    const char* name;
    bool made_again;
  };
  for (const Case& c : {Case{"discarded", false}, Case{"discarded and made again", true}}) {
    SCOPED_TRACE(c.name);
    if (!exists("")) testing::create_or_fail(path_, testing::two_pages().image);
    bool came = false;
    NotebookResult<SectionCache> cache = notebook_fail(IoErrorKind::Other);
    {
      testing::ScopedVfsShim shim({.before_lock = [&](const std::string& locking) {
        if (came || !is_cache(locking)) return;
        came = true;
        discard_idle_cache(path_);
        if (c.made_again) testing::create_or_fail(path_, testing::two_pages().image);
      }});
      ASSERT_TRUE(shim.installed());
      cache = open_cache(path_, std::nullopt);
    }
    ASSERT_TRUE(came);
    EXPECT_FALSE(cache) << "an owner was started on a file no longer under the cache's path";
    const std::optional<std::int64_t> queued = queue_one(cache);
    expect_kept(queued);
    EXPECT_EQ(exists(""), c.made_again);
  }
}

// ---- the operations' state changes ----

WatchListItem item(std::string path, std::optional<std::string> cache, std::uint8_t fill) {
  return WatchListItem{std::move(path), std::move(cache), std::vector<std::uint8_t>(1100, fill),
                       snapshot_of(fill, 1100)};
}

TEST(ReplaceSections, KeepsKnownSectionsAndStaggersNewOnes) {
  auto [worker, wake] = new_worker_shared();
  BackgroundState state;
  WatchedSection& known = state.sections.emplace_back(section_at("Known.one", 40s));
  known.snapshot = snapshot_of(9, 2000);
  known.status.present = true;
  known.status.figure = 2;
  known.cache_path = "/old.sqlite";
  known.trusted = true;
  known.listed = true;
  known.listed_size = 2000;
  known.worker = worker;
  state.sections.push_back(section_at("Dropped.one", 0s));

  std::vector<WatchListItem> items;
  items.push_back(item("New.one", std::nullopt, 1));
  items.push_back(item("Known.one", "/new.sqlite", 2));
  items.push_back(item("Group/New.one", "/group.sqlite", 3));
  items.push_back(WatchListItem{"known.one", std::nullopt, std::nullopt, std::nullopt});
  replace_sections(state, std::move(items), kNow);

  EXPECT_EQ(names_of(state), (std::vector<std::string>{"New.one", "Known.one", "Group/New.one", "known.one"}));
  const WatchedSection& kept = state.sections[1];
  EXPECT_EQ(kept.next_check, kNow + 40s);
  EXPECT_EQ(kept.snapshot, snapshot_of(9, 2000));
  EXPECT_EQ(kept.status.figure, 2u);
  EXPECT_TRUE(kept.trusted);
  EXPECT_EQ(kept.worker.lock(), worker);
  EXPECT_EQ(kept.cache_path, "/new.sqlite");
  EXPECT_EQ(kept.prefetched_image, std::vector<std::uint8_t>(1100, 2));

  const WatchedSection& fresh = state.sections[2];
  EXPECT_EQ(fresh.snapshot, snapshot_of(3, 1100));
  EXPECT_EQ(fresh.cache_path, "/group.sqlite");
  EXPECT_EQ(fresh.prefetched_image, std::vector<std::uint8_t>(1100, 3));
  EXPECT_FALSE(fresh.status.present);
  EXPECT_TRUE(fresh.worker.expired());
  // Names are matched byte for byte: another case is a section of its own.
  EXPECT_EQ(state.sections[0].next_check, kNow);
  EXPECT_EQ(state.sections[2].next_check, kNow + kStagger);
  EXPECT_EQ(state.sections[3].next_check, kNow + 2 * kStagger);
  EXPECT_FALSE(state.sections[3].snapshot);

  // A known section's image comes from the new list, also when the list has none.
  std::vector<WatchListItem> again;
  again.push_back(WatchListItem{"Known.one", "/new.sqlite", std::nullopt, std::nullopt});
  replace_sections(state, std::move(again), kNow + 1s);
  ASSERT_EQ(names_of(state), std::vector<std::string>{"Known.one"});
  EXPECT_FALSE(state.sections[0].prefetched_image);
  EXPECT_EQ(state.sections[0].snapshot, snapshot_of(9, 2000));
}

TEST(MarkAllDue, MakesEverySectionDueAndUntrusted) {
  BackgroundState state;
  for (auto due : {-5s, 10s, 3600s}) {
    state.sections.push_back(section_at("S" + std::to_string(due.count()) + ".one", due));
    state.sections.back().trusted = true;
  }
  mark_all_due(state, kNow);
  for (const WatchedSection& section : state.sections) {
    EXPECT_EQ(section.next_check, kNow) << section.name;
    EXPECT_FALSE(section.trusted) << section.name;
  }
}

TEST(ChangedPaths, MakeSectionsOrFoldersDueWithinASecond) {
  struct Case {
    const char* name;
    std::vector<std::string> paths;
    std::vector<bool> notified;  // per section of the fixture below
    std::set<std::string> folders;
  };
  const std::vector<Case> cases = {
      {"a section by its name", {"Notes.one"}, {true, false, false}, {}},
      {"slashes around are dropped", {"/Group/Inner.one/"}, {false, true, false}, {}},
      {"another letter case", {"group/INNER.one"}, {false, true, false}, {}},
      {"a folder holding sections", {"Group/"}, {false, false, false}, {"Group"}},
      {"a folder in another letter case", {"/GROUP"}, {false, false, false}, {"GROUP"}},
      {"the notebook folder", {""}, {false, false, false}, {""}},
      {"only slashes name the notebook folder", {"/"}, {false, false, false}, {""}},
      {"an unknown file", {"Other.one"}, {false, false, false}, {}},
      {"a file of a folder without sections", {"Empty/Notes.one", "Empty"}, {false, false, false}, {}},
      {"a name that only begins like a folder", {"Gro"}, {false, false, false}, {}},
      {"several at once", {"Notes.one", "Deep/Er", "Deep"}, {true, false, false}, {"Deep", "Deep/Er"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BackgroundState state;
    for (const char* name : {"Notes.one", "Group/Inner.one", "Deep/Er/Most.one"}) {
      state.sections.push_back(section_at(name, 30s));
      state.sections.back().trusted = true;
    }
    note_changed_paths(state, c.paths, kNow);
    for (std::size_t i = 0; i < state.sections.size(); ++i) {
      const WatchedSection& section = state.sections[i];
      EXPECT_EQ(section.notified, c.notified[i]) << section.name;
      EXPECT_EQ(section.trusted, !c.notified[i]) << section.name;
      EXPECT_EQ(section.next_check, c.notified[i] ? kNow + kNoticeDelay : kNow + 30s) << section.name;
    }
    EXPECT_EQ(state.refresh_folders, c.folders);
    EXPECT_EQ(state.refresh_at, c.folders.empty() ? std::nullopt : std::optional(kNow + kNoticeDelay));
  }
}

TEST(ChangedPaths, NeverPostponeWhatIsDueSooner) {
  BackgroundState state;
  state.sections.push_back(section_at("Notes.one", -2s));
  state.refresh_at = kNow + 200ms;
  state.refresh_folders = {"Old"};
  note_changed_paths(state, {"Notes.one", ""}, kNow);
  EXPECT_EQ(state.sections[0].next_check, kNow - 2s);
  EXPECT_EQ(state.refresh_at, kNow + 200ms);
  EXPECT_EQ(state.refresh_folders, (std::set<std::string>{"", "Old"}));
  // A later notice moves a pending refresh no later.
  state.refresh_at = kNow + 10s;
  note_changed_paths(state, {""}, kNow);
  EXPECT_EQ(state.refresh_at, kNow + kNoticeDelay);
}

std::vector<FolderEntry> files(std::size_t count) {
  std::vector<FolderEntry> entries(count);
  for (std::size_t i = 0; i < count; ++i) entries[i].name = std::to_string(i) + ".one";
  return entries;
}

TEST(WatchedFolders, EachFolderIsListedUpToTheCapAndAnythingElseListsNothing) {
  struct Case {
    const char* what;
    IoResult<std::vector<FolderEntry>> listed;
    std::size_t kept;
  };
  const Case cases[] = {
      {"a folder of two", files(2), 2},
      {"an empty folder", files(0), 0},
      {"exactly the cap", files(kBackgroundListingLimit), kBackgroundListingLimit},
      {"past the cap, refused by the lister", io_fail(IoErrorKind::FileTooLarge), 0},
      {"past the cap, handed back anyway", files(kBackgroundListingLimit + 1), 0},
      {"a folder that cannot be read", io_fail(IoErrorKind::PermissionDenied), 0},
  };
  for (const Case& c : cases) {
    std::vector<std::size_t> maxima;
    const FolderListings listings = list_watched_folders({"A"}, [&](std::string_view, std::size_t maximum) {
      maxima.push_back(maximum);
      return c.listed;
    });
    ASSERT_EQ(listings.size(), 1u) << c.what;
    EXPECT_EQ(listings.at("A").size(), c.kept) << c.what;
    EXPECT_EQ(maxima, std::vector<std::size_t>{kBackgroundListingLimit}) << c.what;
  }
}

TEST(WatchedFolders, AFolderThatFailsLeavesTheOthersListed) {
  const FolderListings listings = list_watched_folders({"", "Bad", "Good"}, [](std::string_view folder, std::size_t) {
    if (folder == "Bad") return IoResult<std::vector<FolderEntry>>(io_fail(IoErrorKind::NotFound));
    return IoResult<std::vector<FolderEntry>>(files(folder.empty() ? 1 : 3));
  });
  EXPECT_EQ(listings.at("").size(), 1u);
  EXPECT_TRUE(listings.at("Bad").empty());
  EXPECT_EQ(listings.at("Good").size(), 3u);
}

}  // namespace state_test
}  // namespace
}  // namespace notebook
