// The fire-and-forget jobs that keep something in a library's notebook, read afresh: its themes stored
// and the recycle bin purged by the clock as Time32; a notebook that cannot be read again is one line on
// standard error. Also the sections a library lets go, closed apart.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include "notebook/notebook.hpp"
#include "quillmere/library/open_section.hpp"
#include "quillmere/library/opening.hpp"
#include "quillmere/library/tests/library_fixture.hpp"
#include "quillmere/library/themes.hpp"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using library_testing::TempFolder;
using Clock = std::chrono::system_clock;

// Seconds since 1970 as a time point.
Clock::time_point at(std::int64_t unix_seconds) { return Clock::time_point(std::chrono::seconds(unix_seconds)); }

TEST(NotebookKeeping, Time32CountsFrom1980AndStaysInItsRange) {
  struct Case {
    const char* name;
    Clock::time_point at;
    std::uint32_t time32;
  };
  const std::vector<Case> cases = {
      {"1980-01-01 00:00:00", at(315'532'800), 0},
      {"a second later", at(315'532'801), 1},
      {"half a second before 1980", at(315'532'800) - 500ms, 0},
      {"a clock set to 1975", at(157'766'400), 0},
      {"before 1970", at(-86'400), 0},
      {"2024-03-01", at(1'709'251'200), 1'393'718'400},
      {"the last second Time32 holds", at(315'532'800 + 4'294'967'295LL), 4'294'967'295u},
      {"past it", at(315'532'800 + 4'294'967'296LL), 4'294'967'295u},
      {"the year 2200", at(7'258'118'400), 4'294'967'295u},
  };
  for (const Case& c : cases) EXPECT_EQ(time32_at(c.at), c.time32) << c.name;
}

// A notebook "Notes" whose first section's page was deleted into the recycle bin when the test began.
struct BinNotebook {
  TempFolder folder;
  std::string path = library_testing::write_notebook(folder, "Notes", {});
  std::string cache = (folder / "cache").string();
  Clock::time_point deleted = Clock::now();
  int reads = 0;

  BinNotebook() {
    auto opened = notebook::list_notebook_folder(path, cache);
    EXPECT_TRUE(opened.has_value());
    if (!opened) return;
    std::vector<onestore::Page> pages;
    {
      auto section = notebook::open_notebook_section(*opened, "New Section 1.one", std::nullopt, nullptr);
      EXPECT_TRUE(section.has_value());
      if (!section) return;
      auto listed = notebook::list_section_pages(*section);
      EXPECT_TRUE(listed && listed->size() == 1u);
      if (!listed || listed->empty()) return;
      auto page = notebook::load_page(*section, listed->front().page);
      EXPECT_TRUE(page.has_value());
      if (page) pages.push_back(std::move(*page));
    }
    EXPECT_TRUE(notebook::move_pages_to_deleted_pages(*opened, pages, "Ann"));
    EXPECT_EQ(binned(), 1u);
  }
  // The pages of the bin's deleted-pages section as a fresh reader finds them in the file.
  std::size_t binned() {
    const std::string file = path + "/OneNote_RecycleBin/OneNote_DeletedPages.one";
    auto opened = notebook::open_standalone_section(file, (folder / ("reader" + std::to_string(++reads))).string(),
                                                    std::nullopt, nullptr);
    EXPECT_TRUE(opened.has_value());
    if (!opened) return 0;
    auto pages = notebook::list_section_pages(*opened);
    return pages ? pages->size() : 0;
  }
};

TEST(NotebookKeeping, TheRecycleBinIsPurgedByTheClockClampedToTime32) {
  struct Case {
    const char* name;
    std::function<Clock::time_point(Clock::time_point deleted)> now;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"a clock set before 1980 purges as of Time32 0: nothing is old", [](auto) { return at(157'766'400); }, true},
      {"59 days after the deletion", [](auto deleted) { return deleted + 59 * 24h; }, true},
      {"61 days after it", [](auto deleted) { return deleted + 61 * 24h; }, false},
      {"a clock past Time32's range purges as of its last second", [](auto) { return at(7'258'118'400); }, false},
  };
  for (const Case& c : cases) {
    BinNotebook book;
    const auto library = library_testing::notebook_library(book.path, book.cache);
    ::testing::internal::CaptureStderr();
    empty_recycle_bin(*library, c.now(book.deleted));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.name;
    EXPECT_EQ(book.binned(), c.kept ? 1u : 0u) << c.name;
  }
}

notebook::ThemeSet one_theme(std::string id) {
  notebook::ThemeSet themes;
  notebook::Theme theme;
  theme.id = std::move(id);
  theme.name = "Mine";
  theme.styles["p"] = notebook::ThemeStyle{"Georgia", 12, false, false, std::nullopt, 0, 6};
  theme.modified = 1'700'000'000'000;
  themes.themes.push_back(std::move(theme));
  return themes;
}

TEST(NotebookKeeping, ThemesAreStoredAndTheLibraryReadsThemAtOnce) {
  TempFolder folder;
  const std::string path = library_testing::write_notebook(folder, "Notes", {});
  const auto library = library_testing::notebook_library(path, (folder / "cache").string());
  // Read once before, so the library holds the set without the theme.
  ASSERT_TRUE(notebook_themes(*library)->themes.empty());
  ::testing::internal::CaptureStderr();
  keep_themes(*library, one_theme("mine"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  auto fresh = notebook::list_notebook_folder(path, (folder / "other-cache").string());
  ASSERT_TRUE(fresh.has_value());
  auto stored = notebook::read_themes(*fresh->storage);
  ASSERT_TRUE(stored.has_value());
  ASSERT_EQ(stored->themes.size(), 1u) << "in the notebook's own file";
  EXPECT_EQ(stored->themes[0].id, "mine");
  const auto shown = notebook_themes(*library);
  ASSERT_EQ(shown->themes.size(), 1u) << "not the set read before the store";
  EXPECT_EQ(shown->themes[0].name, "Mine");
}

TEST(NotebookKeeping, AFailureIsOneLineNamingTheLibraryAndWhatWasBeingKept) {
  struct Case {
    const char* name;
    bool folder_removed;
    std::function<void(const Library&)> keep;
    std::string lead;
  };
  const std::vector<Case> cases = {
      {"themes, the notebook gone", true, [](const Library& l) { keep_themes(l, one_theme("mine")); },
       ": keeping its themes failed: "},
      {"themes the file cannot hold", false, [](const Library& l) { keep_themes(l, one_theme("classic")); },
       ": keeping its themes failed: "},
      {"the recycle bin, the notebook gone", true, [](const Library& l) { empty_recycle_bin(l); },
       ": emptying the recycle bin failed: "},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const std::string path = library_testing::write_notebook(folder, "Notes", {});
    const auto library = library_testing::notebook_library(path, (folder / "cache").string());
    if (c.folder_removed) fs::remove_all(path);
    ::testing::internal::CaptureStderr();
    c.keep(*library);
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(written.starts_with(path + c.lead)) << c.name << ": " << written;
    EXPECT_GT(written.size(), path.size() + c.lead.size() + 1) << c.name << ": the error follows";
    EXPECT_EQ(written.find('\n'), written.size() - 1) << c.name << ": one line";
  }
}

// A save that fails is told with its reason and the change stays on screen past the cache's life, though
// the file never held it; the next save that lands writes it too, and only then does it leave the
// unsaved themes.
TEST(NotebookKeeping, AThemeChangeThatCannotBeSavedIsToldAndKeptUntilASaveLands) {
  TempFolder folder;
  const std::string path = library_testing::write_notebook(folder, "Notes", {});
  const std::shared_ptr<const Library> library = library_testing::notebook_library(path, (folder / "cache").string());
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(notebook_themes(*library, start)->themes.empty());
  // A file where the hidden folder goes: the folder cannot be made, so nothing can be saved.
  const fs::path hidden = fs::path(path) / ".quillmere";
  { std::ofstream(hidden) << "in the way"; }
  std::vector<std::string> told;
  std::mutex told_lock;
  const ThemesFailureNotice tell = [&](const std::string& reason) {
    std::lock_guard lock(told_lock);
    told.push_back(reason);
  };
  const auto shown = [&](std::chrono::steady_clock::time_point at) {
    std::vector<std::string> ids;
    for (const notebook::Theme& theme : notebook_themes(*library, at)->themes) ids.push_back(theme.id);
    return ids;
  };

  ::testing::internal::CaptureStderr();
  save_notebook_themes(library, one_theme("mine"), tell, start);
  EXPECT_EQ(shown(start), std::vector<std::string>{"mine"}) << "shown at once";
  ASSERT_TRUE(notebook::wait_for_spawned_threads(10s));
  const std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(written.starts_with(path + ": keeping its themes failed: ")) << written;
  ASSERT_EQ(told.size(), 1u);
  EXPECT_FALSE(told[0].empty()) << "the reason is told";
  EXPECT_NE(written.find(told[0]), std::string::npos);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(shown(start + 2 * kThemesCacheLife), std::vector<std::string>{"mine"})
      << "a later read of the file keeps the change";
  (void)::testing::internal::GetCapturedStderr();  // the file cannot be read while the folder is a file

  fs::remove(hidden);
  save_notebook_themes(library, one_theme("second"), tell, start + 2 * kThemesCacheLife);
  ASSERT_TRUE(notebook::wait_for_spawned_threads(10s));
  EXPECT_EQ(told.size(), 1u) << "the second save landed";
  auto fresh = notebook::list_notebook_folder(path, (folder / "reader").string());
  ASSERT_TRUE(fresh.has_value());
  auto stored = notebook::read_themes(*fresh->storage);
  ASSERT_TRUE(stored.has_value());
  std::vector<std::string> ids;
  for (const notebook::Theme& theme : stored->themes) ids.push_back(theme.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"mine", "second"})) << "the kept change written with the next";
  EXPECT_TRUE(library->unsaved_themes->lock()->themes.empty());
}

// A section let go by its last holder is closed apart; one still held elsewhere is left to that holder.
TEST(NotebookKeeping, LeftSectionsCloseOnAThreadOfTheirOwnUnlessSomeoneStillHoldsThem) {
  TempFolder folder;
  const std::string path = library_testing::write_notebook(folder, "Notes", {"Plans"});
  auto opened = notebook::list_notebook_folder(path, (folder / "cache").string());
  ASSERT_TRUE(opened.has_value());
  const auto open = [&](const char* name) {
    auto section = notebook::open_notebook_section(*opened, name, std::nullopt, nullptr);
    EXPECT_TRUE(section.has_value());
    return std::make_shared<notebook::Section>(std::move(*section));
  };
  std::shared_ptr<notebook::Section> left = open("Plans.one");
  std::shared_ptr<notebook::Section> shared = open("New Section 1.one");
  const std::shared_ptr<notebook::Section> still_held = shared;
  const std::weak_ptr<notebook::Section> watched = left;
  std::vector<std::shared_ptr<notebook::Section>> handles;
  handles.push_back(std::move(left));
  handles.push_back(std::move(shared));
  handles.push_back(nullptr);
  close_left_sections(std::move(handles));
  EXPECT_TRUE(library_testing::eventually([&] { return watched.expired(); }));
  ASSERT_TRUE(library_testing::eventually([&] { return still_held.use_count() == 1; }));
  EXPECT_TRUE(still_held->worker.has_value()) << "a section someone holds keeps its worker";
}

}  // namespace
}  // namespace quillmere
