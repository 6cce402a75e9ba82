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

#include "quillmere/app/services/conflicts/conflicts.hpp"
#include "quillmere/app/tests/body_fixture.hpp"
#include "quillmere/app/services/undo/filetime.hpp"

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

inline onestore::PageParagraph text_paragraph(std::string_view text) {
  auto made = canvas::with_new_identity(onestore::rich_text_with_format(std::string(text), onestore::Format{}),
                                        onestore::Format{});
  EXPECT_TRUE(made.has_value());
  return std::move(*made);
}

// A conflict copy of the open section's `page`, of three paragraphs, written as synchronization would
// write it and read into the window's lists; the first (by its paragraph) and the third (by its text
// object) hold the conflicting changes.
inline onestore::ExGuid add_conflict_copy(AppState& state, const onestore::ExGuid& page) {
  std::vector<onestore::PageParagraph> paragraphs;
  paragraphs.push_back(text_paragraph("a\U0001F600b"));
  paragraphs.push_back(text_paragraph("unchanged"));
  paragraphs.push_back(text_paragraph("z"));
  const std::vector<onestore::ExGuid> named = {paragraphs[0].id, canvas::content_id(paragraphs[2])};
  auto model = temporary_page(std::move(paragraphs), 480, 0);
  EXPECT_TRUE(model.has_value());
  if (!model) return {};
  onestore::section_op::Conflict conflict{page, page_titled("Plan", 40), std::move(*model), named};
  onestore::Edit edit{filetime_now(), {onestore::op::Section{std::move(conflict)}}};
  auto queued = notebook::submit_edit(*state.section_view->section, "Ann", std::move(edit));
  EXPECT_TRUE(queued.has_value()) << (queued ? "" : notebook::to_string(queued.error()));
  EXPECT_TRUE(refresh_page_conflicts(*state.section_view, state.page_variants));
  const onestore::PageConflicts* owner = conflicts_owning(state.page_variants, page);
  EXPECT_NE(owner, nullptr);
  return owner != nullptr ? owner->conflicts.at(0).space : onestore::ExGuid{};
}

// The work notebook whose Plan has such a conflict copy.
struct ConflictedNotebook {
  WorkNotebook book;
  AppState& state = *book.state;
  onestore::ExGuid plan = book.page_titled("Plan");
  onestore::ExGuid copy = add_conflict_copy(state, plan);

  const canvas::EditableOutline* outline(const onestore::ExGuid& id) const {
    for (const canvas::EditableOutline& o : state.canvas->editor.outlines)
      if (o.identity == id) return &o;
    return nullptr;
  }
};

}  // namespace quillmere::body_testing
