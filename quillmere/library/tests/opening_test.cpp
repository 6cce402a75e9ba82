// Opening locations as libraries: a local notebook folder with its engine and watcher (a file another
// program rewrites is noticed at once), a folder that is no notebook, a notebook on the test smbd's share
// by its "smb://" location and through a "mounted" folder of that share, and the sign-in failures that
// leave a library unavailable or open the folder locally.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "notebook/notebook.hpp"
#include "notebook/smb/tests/test_server.hpp"
#include "onestore/onestore.hpp"
#include "quillmere/library/display_names.hpp"
#include "quillmere/library/opening.hpp"
#include "quillmere/library/tests/library_fixture.hpp"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
namespace server_testing = notebook::smb::testing;
using namespace std::chrono_literals;

constexpr const char* kFirstSection = "New Section 1.one";

using library_testing::eventually;

std::string test_name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

// A notebook of one section made by the notebook library in `folder`, readable and writable by the
// test server's user too.
void make_notebook(const fs::path& folder, const fs::path& cache) {
  auto made =
      notebook::create_notebook(folder.string(), cache.string(), 0x00E4A88A, library_testing::page_titled("First", 1));
  ASSERT_TRUE(made) << notebook::to_string(made.error());
  fs::permissions(folder, fs::perms::all);
  for (const auto& entry : fs::recursive_directory_iterator(folder)) fs::permissions(entry.path(), fs::perms::all);
}

// One more page in a section file, written in place as another program would.
void add_page(const fs::path& file, const std::string& title) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), std::move(bytes));
  ASSERT_TRUE(section);
  ASSERT_TRUE(onestore::apply_section_op(*section, "Bob",
                                         onestore::section_op::Create{library_testing::page_titled(title, 9)}));
  ASSERT_TRUE(onestore::commit_section(*section));
  const std::vector<std::uint8_t> image = onestore::current_image(*section);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
}

const std::string* unavailable(const Library& library) { return unavailable_text(library); }

// Once the engine has read the notebook's one section, another program writes a page into it, and the
// engine hears of it. Watched, the engine would not look again for an hour: only the watcher's notice
// brings it.
void expect_write_noticed(const notebook::Background& engine, const fs::path& folder) {
  ASSERT_TRUE(eventually([&] {
    const auto statuses = notebook::watched_status(engine);
    return statuses.size() == 1 && statuses[0].status.present;
  }));
  (void)notebook::take_changed_sections(engine);
  add_page(folder / kFirstSection, "Written elsewhere");
  EXPECT_TRUE(
      eventually([&] { return notebook::take_changed_sections(engine) == std::vector<std::string>{kFirstSection}; }));
}

// A folder of the test's own with a cache folder in it, removed at the end.
class Opening : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = fs::temp_directory_path() / ("quillmere-opening-" + std::to_string(::getpid()) + "-" + test_name());
    fs::remove_all(scratch_);
    fs::create_directories(cache());
  }
  void TearDown() override {
    library_.reset();
    std::error_code ignored;
    fs::remove_all(scratch_, ignored);
    if (!share_folder_.empty()) fs::remove_all(share_folder_, ignored);
  }
  fs::path cache() const { return scratch_ / "cache"; }

  // A notebook in a folder of the test server's share; the server, or a skip.
  const server_testing::TestServer* share_notebook() {
    if (auto why = server_testing::servers_unavailable()) return nullptr;
    const auto* server = server_testing::server(server_testing::ServerKind::Signed);
    if (!server) return nullptr;
    share_folder_ = fs::path(server->share_path()) / ("open-" + test_name());
    fs::remove_all(share_folder_);
    make_notebook(share_folder_, scratch_ / "made");
    return server;
  }
  std::string share_url(const server_testing::TestServer& server, const std::string& user_info) const {
    return "smb://" + user_info + "127.0.0.1:" + std::to_string(server.port) + "/notes/" +
           share_folder_.filename().string();
  }
  // A world whose keyring answers `password` for every user, and whose mount table is `table`.
  static OpeningWorld world(std::string password, std::string table = {}) {
    return OpeningWorld{
        .mount_table = [table] { return table; },
        .keyring = [password](const SmbLocation& location) -> std::expected<ServerCredentials, std::string> {
          if (password.empty()) return std::unexpected(std::string(kSignInCanceled));
          return ServerCredentials{*location.user, password, location.domain};
        },
    };
  }
  const Library& keep(Library library) {
    library_ = std::make_shared<Library>(std::move(library));
    return *library_;
  }

  fs::path scratch_;
  fs::path share_folder_;
  std::shared_ptr<Library> library_;
};

TEST_F(Opening, ALocalNotebookHasItsEngineAndWatcherAndNoticesAnotherProgramsWrite) {
  make_notebook(scratch_ / "Work", scratch_ / "made");
  const Library& library = keep(build_mounted_share_library((scratch_ / "Work").string(), cache().string(), world("")));
  ASSERT_EQ(unavailable(library), nullptr) << *unavailable(library);
  ASSERT_NE(library_root(library), nullptr);
  EXPECT_EQ(library.name, "Work");
  EXPECT_EQ(library.path, (scratch_ / "Work").string());
  EXPECT_EQ(library.server, nullptr);
  EXPECT_FALSE(library.share_problem);
  EXPECT_TRUE(library_has_section(library, kFirstSection));
  ASSERT_TRUE(library.background);
  ASSERT_NE(library.watcher, nullptr);

  expect_write_noticed(*library.background, scratch_ / "Work");
}

// Read again, a local notebook is watched again, even when its first watcher is gone (it never
// started, say): another program's write still reaches the engine at once.
TEST_F(Opening, ALocalNotebookReadAgainIsStillWatched) {
  make_notebook(scratch_ / "Work", scratch_ / "made");
  Library first = build_mounted_share_library((scratch_ / "Work").string(), cache().string(), world(""));
  ASSERT_EQ(unavailable(first), nullptr) << *unavailable(first);
  ASSERT_TRUE(first.background);
  first.watcher.reset();
  auto rebuilt = reread_library(first);
  ASSERT_TRUE(rebuilt) << rebuilt.error();
  library_ = *rebuilt;
  ASSERT_NE(library_->watcher, nullptr);
  expect_write_noticed(*library_->background, scratch_ / "Work");
}

TEST_F(Opening, WhatIsNoNotebookFolderIsUnavailable) {
  std::ofstream(scratch_ / "plain.txt") << "not a folder";
  for (const fs::path& path : {scratch_ / "missing", scratch_ / "plain.txt"}) {
    Library library = build_mounted_share_library(path.string(), cache().string(), world(""));
    ASSERT_NE(unavailable(library), nullptr) << path;
    EXPECT_FALSE(unavailable(library)->empty());
    EXPECT_FALSE(library.background);
    EXPECT_EQ(library.watcher, nullptr);
    EXPECT_EQ(library.path, path.string());
  }
}

// A scheme in capital letters is no server location to the opener: the text is taken as a local path.
TEST_F(Opening, ACapitalisedSchemeIsALocalPath) {
  Library library = build_mounted_share_library("SMB://files/notes/Work", cache().string(), world("pw"));
  ASSERT_NE(unavailable(library), nullptr);
  EXPECT_EQ(library.server, nullptr);
  EXPECT_EQ(library.path, "SMB://files/notes/Work");
}

TEST_F(Opening, ACanceledSignInLeavesTheLibraryUnavailableUnderItsSharePath) {
  Library library =
      build_mounted_share_library("smb://WORK;ann:secret@files/notes/Team/Plans", cache().string(), world(""));
  ASSERT_NE(unavailable(library), nullptr);
  EXPECT_EQ(*unavailable(library), "Signing in was canceled");
  EXPECT_EQ(library.name, "Plans");
  EXPECT_EQ(library.path, "smb://WORK;ann@files/notes/Team/Plans");
}

TEST_F(Opening, ANewNotebookTakesItsFoldersNameWhateverIsStored) {
  const fs::path folder = scratch_ / "Fresh";
  ASSERT_TRUE(store_display_name(cache(), folder.string(), "Stored name"));
  auto created = notebook::create_notebook(folder.string(), cache().string(), 0x00E4A88A,
                                           library_testing::page_titled("First", 2));
  ASSERT_TRUE(created) << notebook::to_string(created.error());
  const Library& library = keep(library_from_notebook(folder.string(), std::move(*created), cache().string()));
  EXPECT_EQ(library.name, "Fresh");
  EXPECT_TRUE(library_has_section(library, kFirstSection));
  EXPECT_TRUE(library.background);
  EXPECT_NE(library.watcher, nullptr);
  auto again = open_notebook_session(library);
  ASSERT_TRUE(again) << notebook::to_string(again.error());
  EXPECT_EQ(again->tree.sections.size(), 1u);
}

TEST_F(Opening, AServerLocationOpensOverItsShareAndKeepsNoPassword) {
  const auto* server = share_notebook();
  if (!server) GTEST_SKIP() << server_testing::servers_unavailable().value_or("smbd did not start");
  const std::string location = share_url(*server, std::string(server_testing::kUser) + ":typed-in@");
  const Library& library =
      keep(build_mounted_share_library(location, cache().string(), world(server_testing::kPassword)));
  ASSERT_EQ(unavailable(library), nullptr) << *unavailable(library);
  EXPECT_EQ(library.path, share_url(*server, std::string(server_testing::kUser) + "@"));
  EXPECT_EQ(library.name, share_folder_.filename().string());
  ASSERT_NE(library.server, nullptr);
  EXPECT_EQ(library.server->password, server_testing::kPassword);
  EXPECT_TRUE(library.background);
  EXPECT_EQ(library.watcher, nullptr);
  EXPECT_TRUE(library_has_section(library, kFirstSection));

  auto again = open_notebook_session(library);
  ASSERT_TRUE(again) << notebook::to_string(again.error());
  EXPECT_EQ(again->tree.sections.size(), 1u);
}

TEST_F(Opening, ARefusedServerSignInLeavesTheLibraryUnavailable) {
  const auto* server = share_notebook();
  if (!server) GTEST_SKIP() << server_testing::servers_unavailable().value_or("smbd did not start");
  const std::string location = share_url(*server, std::string(server_testing::kUser) + "@");
  Library library = build_mounted_share_library(location, cache().string(), world("wrong password"));
  ASSERT_NE(unavailable(library), nullptr);
  EXPECT_EQ(*unavailable(library), "The name or password is incorrect.");
  EXPECT_EQ(library.server, nullptr);
  EXPECT_EQ(library.name, share_folder_.filename().string());
}

// The share's own folder on this machine stands in for a mounted share: the mount table names it.
TEST_F(Opening, AFolderOnAMountedShareOpensOverTheShare) {
  const auto* server = share_notebook();
  if (!server) GTEST_SKIP() << server_testing::servers_unavailable().value_or("smbd did not start");
  const std::string table = "//127.0.0.1/notes " + fs::canonical(server->share_path()).string() +
                            " cifs rw,username=" + server_testing::kUser + ",port=" + std::to_string(server->port) +
                            " 0 0\n";
  const Library& library = keep(
      build_mounted_share_library(share_folder_.string(), cache().string(), world(server_testing::kPassword, table)));
  ASSERT_EQ(unavailable(library), nullptr) << *unavailable(library);
  EXPECT_EQ(library.path, share_folder_.string());
  ASSERT_NE(library.server, nullptr);
  EXPECT_EQ(library.server->location.path, share_folder_.filename().string());
  EXPECT_FALSE(library.share_problem);
  EXPECT_EQ(library.watcher, nullptr);
  EXPECT_TRUE(library_has_section(library, kFirstSection));
}

TEST_F(Opening, AMountedShareThatRefusesOpensTheFolderLocally) {
  const auto* server = share_notebook();
  if (!server) GTEST_SKIP() << server_testing::servers_unavailable().value_or("smbd did not start");
  const std::string root = fs::canonical(server->share_path()).string();
  struct Case {
    std::string table;
    std::string password;
    std::string problem;
  };
  const std::string port = std::to_string(server->port);
  const Case cases[] = {
      {"//127.0.0.1:" + port + "/notes " + root + " cifs rw,username=nobody 0 0\n", "wrong password",
       "The name or password is incorrect."},
      {"//127.0.0.1:" + port + "/nosuch " + root + " smb3 rw,username=nobody 0 0\n", server_testing::kPassword,
       "\u201C127.0.0.1:" + port + "\u201D has no shared folder named \u201Cnosuch\u201D. Check the address."},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    const Library& library =
        keep(build_mounted_share_library(share_folder_.string(), cache().string(), world(c.password, c.table)));
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(written, share_folder_.string() + ": opening through the mounted share: " + c.problem + "\n");
    ASSERT_EQ(unavailable(library), nullptr) << *unavailable(library);
    EXPECT_EQ(library.server, nullptr);
    EXPECT_EQ(library.share_problem, c.problem);
    EXPECT_TRUE(library_has_section(library, kFirstSection));
    EXPECT_NE(library.watcher, nullptr);
  }
}

}  // namespace
}  // namespace quillmere

namespace quillmere {
namespace {

// The purge runs on a thread of its own holding a clone of the handle; a notebook that cannot be read
// again says so on standard error.
TEST_F(Opening, StartingANotebookLibraryPurgesItsRecycleBinOnAThreadOfItsOwn) {
  struct Case {
    bool folder_removed;
    bool reported;
  };
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    const fs::path folder = scratch_ / (c.folder_removed ? "Gone" : "Kept");
    make_notebook(folder, scratch_ / "made");
    auto library = std::make_shared<const Library>(
        build_mounted_share_library(folder.string(), cache().string(), world("")));
    ASSERT_EQ(unavailable(*library), nullptr);
    if (c.folder_removed) fs::remove_all(folder);
    ::testing::internal::CaptureStderr();
    start_library(library);
    const bool ended = eventually([&] { return library.use_count() == 1; });
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ended);
    EXPECT_EQ(written.find(folder.string() + ": emptying the recycle bin failed: ") != std::string::npos, c.reported)
        << written;
  }
}

TEST_F(Opening, AnUnavailableLibraryStartsNoPurge) {
  auto library = std::make_shared<const Library>(
      build_mounted_share_library((scratch_ / "missing").string(), cache().string(), world("")));
  start_library(library);
  EXPECT_EQ(library.use_count(), 1);
}

}  // namespace
}  // namespace quillmere

namespace quillmere {
namespace {

// The engine threads of this process.
std::size_t engine_threads() {
  std::size_t count = 0;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name == std::string(notebook::kBackgroundThreadName).substr(0, 15)) ++count;
  }
  return count;
}

TEST_F(Opening, TheEngineStopsWithTheLastLibraryThatHoldsIt) {
  make_notebook(scratch_ / "Work", scratch_ / "made");
  const std::size_t before = engine_threads();
  auto library =
      std::make_shared<Library>(build_mounted_share_library((scratch_ / "Work").string(), cache().string(), world("")));
  ASSERT_TRUE(library->background);
  EXPECT_TRUE(eventually([&] { return engine_threads() == before + 1; }));
  // A copy of the handle, as a rebuilt library holds one, keeps it running.
  std::optional<notebook::Background> shared = library->background;
  library.reset();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(engine_threads(), before + 1);
  shared.reset();
  EXPECT_TRUE(eventually([&] { return engine_threads() == before; }));
}

}  // namespace
}  // namespace quillmere

namespace quillmere {
namespace {

// The titles of the pages the section file holds now.
std::vector<std::string> page_titles_in(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), std::move(bytes));
  if (!section) return {"(unreadable)"};
  auto pages = onestore::list_pages(*section);
  if (!pages) return {"(unlisted)"};
  std::vector<std::string> titles;
  for (const onestore::PageListEntry& page : *pages) titles.push_back(page.title);
  return titles;
}

// The server is stopped for one test and always started again after it, whatever the test did.
class OfflineOpening : public Opening {
 protected:
  void TearDown() override {
    if (stopped_) (void)server_testing::start_server_again(server_testing::ServerKind::Signed);
    Opening::TearDown();
  }
  // The notebook opened once with the server there and its section read, so this computer keeps it.
  const server_testing::TestServer* kept_notebook(std::string& location) {
    const auto* server = share_notebook();
    if (!server) return nullptr;
    location = share_url(*server, std::string(server_testing::kUser) + "@");
    Library first = build_mounted_share_library(location, cache().string(), world(server_testing::kPassword));
    EXPECT_EQ(unavailable(first), nullptr);
    EXPECT_FALSE(first.offline);
    auto section = open_library_section(first, kFirstSection, [] {});
    EXPECT_TRUE(section) << (section ? "" : section.error().text);
    return server;
  }
  bool stop() {
    stopped_ = server_testing::stop_server(server_testing::ServerKind::Signed);
    return stopped_;
  }
  bool start_again() {
    const bool started = server_testing::start_server_again(server_testing::ServerKind::Signed);
    stopped_ = !started;
    return started;
  }
  bool stopped_ = false;
};

// With the server stopped the notebook opens as it was kept: its section is listed and opens from its
// cache, an edit made there waits, and once the server answers again the library is built over it and
// the waiting edit reaches the file, without the section being opened again.
TEST_F(OfflineOpening, AServerThatIsAwayOpensTheKeptNotebookAndTheWaitingEditReachesTheFileWhenItIsBack) {
  std::string location;
  const auto* server = kept_notebook(location);
  if (!server) GTEST_SKIP() << server_testing::servers_unavailable().value_or("smbd did not start");
  ASSERT_TRUE(stop());

  const Library& library = keep(build_mounted_share_library(location, cache().string(), world(server_testing::kPassword)));
  ASSERT_EQ(unavailable(library), nullptr) << *unavailable(library);
  ASSERT_TRUE(library.offline);
  EXPECT_EQ(*library.offline,
            "Can\u2019t reach \u201C127.0.0.1:" + std::to_string(server->port) +
                "\u201D. Check the address and that the server is on this network.");
  EXPECT_EQ(library.name, share_folder_.filename().string());
  EXPECT_TRUE(library_has_section(library, kFirstSection));
  ASSERT_NE(library.server, nullptr);
  EXPECT_EQ(library.server->password, server_testing::kPassword);

  auto section = open_library_section(library, kFirstSection, [] {});
  ASSERT_TRUE(section) << section.error().text;
  auto pages = notebook::list_section_pages(*section);
  ASSERT_TRUE(pages) << notebook::to_string(pages.error());
  EXPECT_EQ(pages->size(), 1u);
  auto queued = notebook::submit_edit(
      *section, "Ann",
      onestore::Edit{1, {onestore::op::Section{onestore::section_op::Create{library_testing::page_titled("Offline", 7)}}}});
  ASSERT_TRUE(queued) << notebook::to_string(queued.error());
  EXPECT_FALSE(reconnect_server_library(library));

  ASSERT_TRUE(start_again());
  std::optional<Library> online;
  EXPECT_TRUE(eventually([&] {
    auto rebuilt = reconnect_server_library(library);
    if (rebuilt) online = std::move(*rebuilt);
    return online.has_value();
  }));
  ASSERT_TRUE(online);
  EXPECT_FALSE(online->offline);
  EXPECT_TRUE(online->background);
  EXPECT_TRUE(library_has_section(*online, kFirstSection));
  EXPECT_TRUE(eventually([&] { return page_titles_in(share_folder_ / kFirstSection).size() == 2; }, 30s))
      << ::testing::PrintToString(page_titles_in(share_folder_ / kFirstSection));
}

// A sign-in cancelled at the start shows the kept notebook too, with the user's name kept for signing in
// from the window; and a notebook this computer never kept stays unavailable with the reason.
TEST_F(OfflineOpening, ACancelledSignInShowsTheKeptNotebookAndANotebookNeverKeptStaysUnavailable) {
  std::string location;
  const auto* server = kept_notebook(location);
  if (!server) GTEST_SKIP() << server_testing::servers_unavailable().value_or("smbd did not start");
  Library cancelled = build_mounted_share_library(location, cache().string(), world(""));
  ASSERT_EQ(unavailable(cancelled), nullptr) << *unavailable(cancelled);
  EXPECT_EQ(cancelled.offline, std::optional<std::string>("Signing in was canceled"));
  EXPECT_TRUE(library_has_section(cancelled, kFirstSection));
  ASSERT_NE(cancelled.server, nullptr);
  EXPECT_EQ(cancelled.server->user, server_testing::kUser);
  EXPECT_EQ(cancelled.server->password, "");

  ASSERT_TRUE(stop());
  fs::remove_all(cache());
  fs::create_directories(cache());
  Library never = build_mounted_share_library(location, cache().string(), world(server_testing::kPassword));
  ASSERT_NE(unavailable(never), nullptr);
  EXPECT_EQ(*unavailable(never),
            "Can\u2019t reach \u201C127.0.0.1:" + std::to_string(server->port) +
                "\u201D. Check the address and that the server is on this network.");
  EXPECT_FALSE(never.offline);
}

}  // namespace
}  // namespace quillmere
