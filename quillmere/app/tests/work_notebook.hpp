// A notebook on disk shown in a window state without a window, for the tests of what changes a
// section's pages: "Work" of the sections Plans (pages Plan, Second, Third) and Trips (page Trip), shown
// at Plans, the undo history's structural steps carried out in place rather than on a worker thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "quillmere/app/tests/body_fixture.hpp"

namespace quillmere::body_testing {

struct WorkNotebook {
  TempFolder folder;
  std::unique_ptr<AppState> state;
  std::string work;

  WorkNotebook() {
    write_notebook(folder, "Work", {{"Plans.one", "Plan", std::nullopt}, {"Trips.one", "Trip", std::nullopt}});
    work = (folder / "Work").string();
    add_page(folder / "Work" / "Plans.one", "Second", 20);
    add_page(folder / "Work" / "Plans.one", "Third", 21);
    state = headless_state(false);
    state->cache_dir = folder / "cache";
    state->user_name = "Ann";
    state->history.run_jobs_in_place = true;
    show_notebook(*state, work);
    EXPECT_TRUE(state->section_view.has_value());
    frame(*state, ui::WindowSize{900, 640});
  }

  const notebook::Section& section() const { return *state->section_view->section; }

  // Waits (30 s at most) until the open section's worker has written every queued edit into the file.
  void wait_published() const {
    notebook::Section& open = *state->section_view->section;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      auto queued = notebook::queued_edits(open);
      if (queued && queued->empty()) return;
      if (std::chrono::steady_clock::now() > give_up) {
        ADD_FAILURE() << "the queued edits were not published";
        return;
      }
      notebook::section_request_wake(open);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // The open section's pages as its owner thread answers, queued edits included.
  std::vector<onestore::PageListEntry> pages() const {
    auto listed = notebook::list_section_pages(section());
    EXPECT_TRUE(listed.has_value());
    return listed ? std::move(*listed) : std::vector<onestore::PageListEntry>{};
  }
  std::vector<std::string> titles() const { return titles_of(pages()); }
  onestore::ExGuid page_titled(std::string_view title) const {
    for (const onestore::PageListEntry& entry : pages())
      if (entry.title == title) return entry.page;
    ADD_FAILURE() << "no page " << title;
    return {};
  }
  // Another section of the notebook through the same cache, which holds what is queued there and not
  // yet in the file.
  std::vector<onestore::PageListEntry> section_pages(const std::string& file) const {
    auto listed = notebook::list_notebook_folder(work, state->cache_dir.string());
    EXPECT_TRUE(listed.has_value());
    if (!listed) return {};
    auto opened =
        notebook::retry_opening([&] { return notebook::open_notebook_section(*listed, file, std::nullopt, nullptr); });
    EXPECT_TRUE(opened.has_value()) << (opened ? "" : notebook::to_string(opened.error()));
    if (!opened) return {};
    auto pages = notebook::list_section_pages(*opened);
    return pages ? std::move(*pages) : std::vector<onestore::PageListEntry>{};
  }
  // The recycle bin's pages as its file holds them: the notebook's commands write it directly.
  std::vector<onestore::PageListEntry> recycled_pages() const {
    return filed_pages(folder / "Work" / "OneNote_RecycleBin" / "OneNote_DeletedPages.one");
  }
  // A section's pages as its file holds them, whatever a cache still keeps queued; none without a file.
  static std::vector<onestore::PageListEntry> filed_pages(const std::filesystem::path& file) {
    if (!std::filesystem::exists(file)) return {};
    auto opened = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), file_bytes(file));
    EXPECT_TRUE(opened.has_value());
    if (!opened) return {};
    auto listed = onestore::list_pages(*opened);
    EXPECT_TRUE(listed.has_value());
    return listed ? std::move(*listed) : std::vector<onestore::PageListEntry>{};
  }

  static std::vector<std::string> titles_of(const std::vector<onestore::PageListEntry>& pages) {
    std::vector<std::string> out;
    for (const onestore::PageListEntry& entry : pages) out.push_back(entry.title);
    return out;
  }
};

}  // namespace quillmere::body_testing
