// The recycle bin's commands on a notebook made by the notebook library: going into the bin on a worker
// job and back out, which notebooks count as having something in the bin, and Empty Recycle Bin asked
// through the tests' stand-in dialog program, with the folder read back after it.
#include "quillmere/app/commands/recycle.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "quillmere/app/commands/body_actions.hpp"
#include "quillmere/app/commands/command_state.hpp"
#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/services/jobs/jobs.hpp"
#include "quillmere/app/tests/body_fixture.hpp"
#include "quillmere/desktop/tests/standin.hpp"

namespace {
namespace recycle_test {

namespace bt = quillmere::body_testing;
using namespace quillmere;
using Paths = std::vector<std::string>;

constexpr ui::WindowSize kWindow{900, 600};
const std::string kBin(notebook::kRecycleBinFolder);

// What the notebook's bin holds after the fixture's changes.
enum class Binned { Nothing, Trips, TripsWithoutPages };

// "Work" (Plans, Trips, Goals), Trips perhaps deleted into the bin first, shown at Plans.
struct Work {
  bt::TempFolder folder;
  std::unique_ptr<AppState> state;
  std::string path;

  explicit Work(Binned binned) {
    bt::write_notebook(folder, "Work",
                       {{"Plans.one", "Plan", std::nullopt}, {"Trips.one", "Trip", std::nullopt},
                        {"Goals.one", "Goal", std::nullopt}});
    path = (folder / "Work").string();
    if (binned == Binned::TripsWithoutPages) empty_section(folder / "Work" / "Trips.one");
    if (binned != Binned::Nothing) {
      auto listed = notebook::list_notebook_folder(path, (folder / "listing").string());
      EXPECT_TRUE(listed.has_value());
      if (listed) {
        auto deleted = notebook::delete_notebook_item(*listed, "Trips.one");
        EXPECT_TRUE(deleted.has_value()) << notebook::to_string(deleted.error());
      }
    }
    state = bt::headless_state(false);
    state->cache_dir = folder / "cache";
    state->user_name = "Ann";
    bt::show_notebook(*state, path);
    bt::frame(*state, kWindow);
  }

  // Every page of the section file deleted, by the store's writer.
  static void empty_section(const std::filesystem::path& file) {
    auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), bt::file_bytes(file));
    ASSERT_TRUE(section.has_value());
    auto pages = onestore::list_pages(*section);
    ASSERT_TRUE(pages.has_value());
    std::vector<onestore::ExGuid> all;
    for (const onestore::PageListEntry& entry : *pages) all.push_back(entry.page);
    ASSERT_TRUE(onestore::apply_section_op(*section, "Ann", onestore::section_op::Delete{all}).has_value());
    ASSERT_TRUE(onestore::commit_section(*section).has_value());
    const std::vector<std::uint8_t> image = onestore::current_image(*section);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  }

  // The shown section relative to the notebook, "" with none.
  std::string shown() const {
    if (!state->section_view) return "";
    return state->section_view->path.substr(path.size() + 1);
  }
  std::vector<std::pair<std::string, std::string>> queued_openings() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const ActionRecord& record : state->outcomes)
      if (const auto* library = std::get_if<action::Library>(&record))
        if (const auto* open = std::get_if<library_action::OpenSection>(&library->request))
          out.emplace_back(open->notebook, open->section);
    return out;
  }
  // The sections the folder lists at its top level and in its bin (the bin's deleted-pages section too),
  // read through the notebook library with a cache of the test's own.
  std::pair<Paths, Paths> read_back() const {
    auto listed = notebook::list_notebook_folder(path, (folder / "reading").string());
    EXPECT_TRUE(listed.has_value());
    std::pair<Paths, Paths> read;
    if (!listed) return read;
    for (const auto& section : listed->tree.sections) read.first.push_back(section.path);
    for (const auto& group : listed->tree.groups)
      if (group.path == kBin)
        for (const auto& section : group.sections) read.second.push_back(section.path);
    return read;
  }
};

TEST(RecycleBin, TheCommandGoesIntoTheBinOnAJobAndBackOut) {
  struct Case {
    const char* name;
    Binned binned;
    bool from_bin;      // the command runs while the bin's section is shown
    std::string shown;  // the section shown after the job, relative to the notebook
    bool queues_first;  // Plans.one is queued for the next frame
    bool told_empty;    // "The Recycle Bin is empty." on standard error
  };
  const Case cases[] = {
      {"a section with pages in the bin opens", Binned::Trips, false, kBin + "/Trips.one", false, false},
      {"the bin's only section has no pages", Binned::TripsWithoutPages, false, "Plans.one", false, true},
      {"nothing in the bin", Binned::Nothing, false, "Plans.one", false, true},
      {"from the bin back to the first section", Binned::Trips, true, kBin + "/Trips.one", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Work work(c.binned);
    AppState& state = *work.state;
    ASSERT_EQ(work.shown(), "Plans.one");
    if (c.from_bin) {
      ASSERT_TRUE(execute_command(state, Command::RecycleBin).has_value());
      bt::frame(state, kWindow);
      ASSERT_EQ(work.shown(), kBin + "/Trips.one");
      ASSERT_TRUE(in_recycle_bin(state));
    }
    const std::uint64_t jobs = state.workers.job_counter;
    ::testing::internal::CaptureStderr();
    auto ran = execute_command(state, Command::RecycleBin);
    bt::finish_jobs(state);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ran.has_value()) << ran.error();
    bt::frame(state, kWindow);
    EXPECT_EQ(work.shown(), c.shown);
    EXPECT_EQ(in_recycle_bin(state), c.shown.starts_with(kBin));
    EXPECT_EQ(state.workers.job_counter, c.from_bin ? jobs : jobs + 1) << "leaving the bin starts no job of its own";
    using Openings = std::vector<std::pair<std::string, std::string>>;
    const Openings first{{work.path, "Plans.one"}};
    EXPECT_EQ(work.queued_openings(), c.queues_first ? first : Openings{});
    EXPECT_EQ(err.find(kRecycleBinEmpty) != std::string::npos, c.told_empty) << err;
    if (c.shown.starts_with(kBin)) {
      EXPECT_EQ(bt::shown_page_title(state), "Trip");
    }
    if (!c.queues_first) continue;
    bt::run_queued_places(state);
    EXPECT_EQ(work.shown(), "Plans.one");
  }
}

TEST(RecycleBin, WhatCountsAsHavingSomethingInTheBin) {
  Work clean(Binned::Nothing);
  EXPECT_FALSE(has_recycle_bin_sections(*clean.state->open_library));
  Work binned(Binned::TripsWithoutPages);
  EXPECT_TRUE(has_recycle_bin_sections(*binned.state->open_library)) << "a section without pages counts";
  // A section on its own lists itself under any group.
  EXPECT_FALSE(has_recycle_bin_sections(library_for_path((clean.folder / "Work" / "Plans.one").string(), "")));
}

TEST(RecycleBin, OnlyASectionTheNotebookListsInItsBinIsInTheBin) {
  auto state = bt::headless_state(false);
  EXPECT_FALSE(in_recycle_bin(*state)) << "no section open";
  const std::string notebook = "/n/" + kBin + "/Work";
  state->library = ShownLibrary{notebook, ShownLibraryKind::NotebookFolder,
                                {{"Plans.one", "Plans", std::nullopt, false}}, 0, std::nullopt};
  state->section_view = SectionView{notebook + "/Plans.one", notebook, nullptr, {}, {}};
  EXPECT_FALSE(in_recycle_bin(*state)) << "a folder above the notebook named like the bin";
  state->library->sections.push_back({kBin + "/Old.one", "Old", std::nullopt, false});
  state->section_view->path = notebook + "/" + kBin + "/Old.one";
  EXPECT_TRUE(in_recycle_bin(*state));
}

// The dialog program is the tests' stand-in, which records what it was asked.
class EmptyRecycleBin : public desktop_testing::StandInTest {};

TEST_F(EmptyRecycleBin, CancelChangesNothingAndContinueEmptiesItOnTheSectionFileJob) {
  Work work(Binned::Trips);
  AppState& state = *work.state;
  state.history.run_jobs_in_place = true;
  ASSERT_TRUE(execute_command(state, Command::RecycleBin).has_value());
  bt::frame(state, kWindow);
  ASSERT_EQ(work.shown(), kBin + "/Trips.one");
  const std::pair<Paths, Paths> before = work.read_back();
  ASSERT_EQ(before.second, Paths{kBin + "/Trips.one"});

  ::setenv("QUILLMERE_STANDIN_STATUS", "1", 1);  // Cancel
  ASSERT_TRUE(execute_command(state, Command::EmptyRecycleBin).has_value());
  EXPECT_TRUE(state.outcomes.empty());
  EXPECT_EQ(work.read_back(), before);
  const desktop_testing::StandInCalls asked{{"--question",
                                             "--title=Are you sure you want to empty the Recycle Bin for this notebook?",
                                             "--text=Its pages and sections are deleted for good.",
                                             "--ok-label=Empty Recycle Bin", "--cancel-label=Cancel", "--no-markup"}};
  EXPECT_EQ(calls(), asked);

  ::setenv("QUILLMERE_STANDIN_STATUS", "0", 1);  // Empty Recycle Bin
  ASSERT_TRUE(execute_command(state, Command::EmptyRecycleBin).has_value());
  ASSERT_EQ(state.outcomes.size(), 1u);
  bt::run_queued_places(state);
  bt::frame(state, kWindow);
  const std::pair<Paths, Paths> after = work.read_back();
  EXPECT_EQ(after.first, (Paths{"Plans.one", "Goals.one"}));
  EXPECT_EQ(after.second, Paths{}) << "the deleted section is gone for good";
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(work.path) / kBin / "Trips.one"));
  EXPECT_EQ(work.shown(), "Plans.one") << "the window leaves the emptied bin";
  EXPECT_TRUE(state.history.undo.empty()) << "emptying is not undoable";
  EXPECT_FALSE(command_state(state, Command::EmptyRecycleBin, current_selection_format(state)).enabled) << "nothing left in the bin";
}

}  // namespace recycle_test
}  // namespace
