// Saving the page on screen: the edit stamp, what one keystroke queues, pages whose edits are refused,
// a change the queue does not take, and the page list after a title change.
#include "quillmere/app/services/saving.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "quillmere/app/views/page/page_area.hpp"
#include "quillmere/app/tests/body_fixture.hpp"
#include "quillmere/app/services/undo/filetime.hpp"
#include "quillmere/app/services/unsaved.hpp"
#include "quillmere/desktop/tests/standin.hpp"

namespace {
namespace saving_test {

namespace bt = quillmere::body_testing;
namespace fs = std::filesystem;
using namespace quillmere;
using std::chrono::system_clock;

constexpr ui::WindowSize kWindow{900, 640};

TEST(FiletimeStamp, FromTheUnixClockAndBefore1970) {
  struct Case {
    const char* name;
    system_clock::time_point at;
    std::uint64_t stamp;
  };
  const system_clock::time_point epoch{};
  const Case cases[] = {
      {"1970-01-01", epoch, 116444736000000000ull},
      {"a second and 250 ns later", epoch + std::chrono::seconds(1) + std::chrono::nanoseconds(250),
       116444736010000002ull},
      {"2024-01-01", epoch + std::chrono::seconds(1704067200), 133485408000000000ull},
      {"a second before 1970", epoch - std::chrono::seconds(1), 116444736000000000ull},
      {"1969-07-20", epoch - std::chrono::seconds(14256000), 116444736000000000ull},
  };
  for (const Case& c : cases) EXPECT_EQ(filetime_at(c.at), c.stamp) << c.name;
}

// A notebook of one section "Plans" with the page "Plan", shown, its worker stopped so that what is
// queued stays in the queue to be looked at.
struct OpenPlans {
  bt::TempFolder folder;
  std::unique_ptr<AppState> state;

  OpenPlans() {
    bt::write_notebook(folder, "Work", {{"Plans.one", "Plan", std::nullopt}});
    state = bt::headless_state(false);
    state->cache_dir = folder / "cache";
    state->user_name = "Ann";
    bt::show_notebook(*state, (folder / "Work").string());
    EXPECT_TRUE(state->section_view.has_value());
    if (!state->section_view) return;
    (void)notebook::take_section_result(*state->section_view->section);
    bt::frame(*state, kWindow);
  }

  // Types into the page's body (a click into its empty middle starts an outline there the first time) or
  // into its title, as the pointer and the keyboard do.
  void type(std::string_view text, bool title = false) {
    bool found = false;
    for (const canvas::EditableOutline& outline : state->canvas->editor.outlines)
      if (outline.title == title) found = canvas::focus_outline(state->canvas->editor, outline.identity);
    if (!found && !title) {
      bt::click(state->ui, page_node_id());
      bt::frame(*state, kWindow);
    }
    record_outcome(*state, canvas::type_text(*state->canvas, text));
  }

  std::vector<notebook::QueuedEdit> queued() const {
    auto edits = notebook::queued_edits(*state->section_view->section);
    EXPECT_TRUE(edits.has_value());
    return edits ? std::move(*edits) : std::vector<notebook::QueuedEdit>{};
  }
};

TEST(CommitPageEdit, OneCharacterQueuesOneEditAtTheNextSaveStepStampedNow) {
  OpenPlans shown;
  ASSERT_TRUE(shown.state->section_view);
  shown.type("x");
  ASSERT_TRUE(shown.state->page_changed) << "the frame's save step runs next";
  const std::uint64_t before = filetime_now();
  ASSERT_TRUE(save_page_changes(*shown.state));
  const std::uint64_t after = filetime_now();
  const std::vector<notebook::QueuedEdit> edits = shown.queued();
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].author, "Ann");
  EXPECT_GE(edits[0].edit.at, before);
  EXPECT_LE(edits[0].edit.at, after);
  ASSERT_FALSE(edits[0].edit.ops.empty());
  for (const onestore::Op& op : edits[0].edit.ops) {
    const auto* page = std::get_if<onestore::op::Page>(&op);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->space, *shown.state->section_view->current_page);
  }
  ASSERT_TRUE(commit_page_edit(*shown.state));
  EXPECT_EQ(shown.queued().size(), 1u) << "nothing more to queue";
}

TEST(CommitPageEdit, ARecycleBinSectionKeepsNothingAndReloadsOnce) {
  OpenPlans shown;
  ASSERT_TRUE(shown.state->section_view);
  AppState& state = *shown.state;
  const std::string stored = page_texts(state.canvas->editor);
  state.section_view->path = (shown.folder / "Work" / "OneNote_RecycleBin" / "Plans.one").string();
  shown.type("not kept");
  ASSERT_NE(page_texts(state.canvas->editor), stored);
  ASSERT_TRUE(commit_page_edit(state));
  EXPECT_TRUE(shown.queued().empty());
  EXPECT_TRUE(state.page_flush_due);
  ASSERT_TRUE(flush_page_edit(state));
  EXPECT_FALSE(state.page_flush_due);
  EXPECT_EQ(page_texts(state.canvas->editor), stored) << "the page shows what is stored again";
  ASSERT_TRUE(commit_page_edit(state));
  EXPECT_FALSE(state.page_flush_due) << "one reload, not one a frame";
}

TEST(CommitPageEdit, AWaitingCompositionPostponesTheFlush) {
  OpenPlans shown;
  ASSERT_TRUE(shown.state->section_view);
  AppState& state = *shown.state;
  state.canvas->editor.provisional.emplace();
  ASSERT_TRUE(flush_page_edit(state));
  EXPECT_TRUE(state.page_flush_due);
  state.canvas->editor.provisional.reset();
  ASSERT_TRUE(flush_page_edit(state));
  EXPECT_FALSE(state.page_flush_due);
}

TEST(CommitPageEdit, TheTitleRefreshesThePageListTheBodyDoesNot) {
  OpenPlans shown;
  ASSERT_TRUE(shown.state->section_view);
  AppState& state = *shown.state;
  ASSERT_EQ(bt::shown_page_title(state), "Plan");
  shown.type("body text");
  ASSERT_TRUE(commit_page_edit(state));
  state.section_view->pages.front().title = "stale";
  shown.type("s", true);
  ASSERT_TRUE(commit_page_edit(state));
  EXPECT_NE(bt::shown_page_title(state).find("Plan"), std::string::npos) << "read again from the section";
  EXPECT_NE(bt::shown_page_title(state), "Plan") << "with the letter typed";
  state.section_view->pages.front().title = "stale";
  shown.type(" more body");
  ASSERT_TRUE(commit_page_edit(state));
  EXPECT_EQ(bt::shown_page_title(state), "stale") << "a body edit reads nothing back";
}

TEST(CommitPageEdit, WithNoSectionTheChangesAreDroppedQuietly) {
  auto state = bt::headless_state(false);
  record_outcome(*state, canvas::type_text(*state->canvas, "scratch"));
  EXPECT_TRUE(commit_page_edit(*state));
  EXPECT_FALSE(state->page_flush_due);
}

using RefusedChange = desktop_testing::StandInTest;

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The section refuses the edit (it names an object the page does not hold): the typed text is kept in a
// recovery file and the user is told, rather than the page quietly going back to what is stored.
TEST_F(RefusedChange, TheTextIsKeptAndTheUserTold) {
  OpenPlans shown;
  ASSERT_TRUE(shown.state->section_view);
  AppState& state = *shown.state;
  state.cache_dir = folder / "cache";
  shown.type("typed before the refusal");
  auto& pending = std::get<canvas::pending_changes::Ok>(state.canvas->editor.pending).ops;
  pending.emplace_back(onestore::page_op::Delete{onestore::ExGuid{onestore::Guid{{0xEE}}, 99}});
  ::testing::internal::CaptureStderr();
  const auto committed = commit_page_edit(state);
  const std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(committed.has_value()) << committed.error();
  EXPECT_NE(said.find("Saving failed: "), std::string::npos) << said;
  EXPECT_TRUE(shown.queued().empty());
  const fs::path kept = folder / "cache" / "Recovered changes";
  ASSERT_TRUE(fs::is_directory(kept));
  EXPECT_NE(file_text(fs::directory_iterator(kept)->path()).find("typed before the refusal"), std::string::npos);
  const auto seen = calls_when(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].at(1), "--title=Change not saved");
}

TEST(SavePageOps, NothingToDoAndNoSection) {
  auto state = bt::headless_state(false);
  EXPECT_TRUE(save_page_ops(*state, {}));
  std::vector<onestore::PageOp> ops;
  ops.emplace_back(onestore::page_op::Delete{onestore::ExGuid{onestore::Guid{{1}}, 1}});
  const auto saved = save_page_ops(*state, std::move(ops));
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), "No section is open");
}

}  // namespace saving_test
}  // namespace
