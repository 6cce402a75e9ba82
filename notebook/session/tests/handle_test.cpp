// The section handle: the owner thread's answers, an edit submitted and published by the worker, what
// reaches the worker ("Work offline", a pass now, closing), and a section dropped with its threads running.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "notebook/owner/tests/moved_clock.hpp"
#include "notebook/session/tests/session_support.hpp"

namespace notebook {
namespace {

using namespace std::chrono_literals;
using testing::SessionTest;
using testing::two_pages;

class SectionHandle : public testing::SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    notebook_handle_ = open_folder();
    auto opened =
        open_notebook_section(notebook_handle_, "Plans.one", std::nullopt, notifier_, testing::clock_of(clock_));
    ASSERT_TRUE(opened) << to_string(opened.error());
    section_ = &keep(std::move(*opened));
  }
  std::vector<std::string> file_texts() const {
    auto model = testing::page_in(testing::read_file(section_path()), 0);
    return model ? testing::paragraph_texts(*model) : std::vector<std::string>{};
  }
  std::int64_t submit(const std::string& text, std::uint32_t n) {
    auto id = submit_edit(*section_, "Ann", testing::edit_of({testing::paragraph_op(0, 100 + 2 * n, text)}));
    EXPECT_TRUE(id) << (id ? "" : to_string(id.error()));
    return id ? *id : 0;
  }
  // The worker's; it may read it until its thread ends.
  std::shared_ptr<testing::MovedClock> clock_ = std::make_shared<testing::MovedClock>();
  Notebook notebook_handle_;
  Section* section_ = nullptr;
};

TEST_F(SectionHandle, QueriesAreAnsweredByTheOwner) {
  auto pages = list_section_pages(*section_);
  ASSERT_TRUE(pages) << to_string(pages.error());
  ASSERT_EQ(pages->size(), 2u);
  EXPECT_EQ(pages->at(0).title, "One");
  EXPECT_EQ(pages->at(1).title, "Two");

  auto page = load_page(*section_, pages->at(0).page);
  ASSERT_TRUE(page) << to_string(page.error());
  EXPECT_EQ(testing::paragraph_texts(*page), (std::vector<std::string>{"One body"}));

  auto metadata = section_metadata(*section_);
  ASSERT_TRUE(metadata) << to_string(metadata.error());
  EXPECT_TRUE(metadata->empty());  // no page has conflict pages
  auto versions = page_versions(*section_);
  ASSERT_TRUE(versions) << to_string(versions.error());

  auto header = base_header(*section_);
  ASSERT_TRUE(header) << to_string(header.error());
  auto queued = queued_edits(*section_);
  ASSERT_TRUE(queued) << to_string(queued.error());
  EXPECT_TRUE(queued->empty());
}

TEST_F(SectionHandle, AnEditIsPublishedAndClosingReturnsTheWorkersResult) {
  const std::int64_t edit = submit("typed", 0);
  const std::string published = "published " + std::to_string(edit);
  EXPECT_EQ(testing::events_until(*section_, published).back(), published);
  EXPECT_EQ(file_texts(), (std::vector<std::string>{"One body", "typed"}));
  EXPECT_GT(*notified_, 0);
  auto observed = sync_observation(*section_);
  ASSERT_TRUE(observed) << to_string(observed.error());
  ASSERT_TRUE(*observed);
  EXPECT_FALSE((*observed)->failure);

  auto result = take_section_result(*section_);
  ASSERT_TRUE(result);
  EXPECT_TRUE(*result) << to_string(result->error());
  EXPECT_FALSE(section_->worker);
  EXPECT_FALSE(take_section_result(*section_));
  // Without a worker the flags reach nothing and fail nothing.
  set_section_flag(*section_, true);
  section_request_wake(*section_);
}

TEST_F(SectionHandle, WorkOfflineHoldsEditsUntilAPassIsAskedFor) {
  set_section_flag(*section_, true);
  EXPECT_TRUE(section_->worker->shared().offline.load());
  const std::int64_t edit = submit("held", 0);
  clock_->advance(2500ms);  // beyond the worker's interval
  ASSERT_TRUE(testing::turned(section_->worker->shared()));
  EXPECT_EQ(file_texts(), (std::vector<std::string>{"One body"}));

  section_request_wake(*section_);
  const std::string published = "published " + std::to_string(edit);
  EXPECT_EQ(testing::events_until(*section_, published).back(), published);
  EXPECT_EQ(file_texts(), (std::vector<std::string>{"One body", "held"}));

  set_section_flag(*section_, false);
  EXPECT_FALSE(section_->worker->shared().offline.load());
  const std::int64_t next = submit("online", 1);
  const std::string again = "published " + std::to_string(next);
  EXPECT_EQ(testing::events_until(*section_, again).back(), again);
}

// The edits the handle makes itself reach the owner: a removed page leaves the page list, and a version
// the page does not have is refused without anything queued.
TEST_F(SectionHandle, EditsMadeByTheHandleAreQueuedThroughTheOwner) {
  set_section_flag(*section_, true);  // the queue is looked at before the worker publishes it
  auto pages = list_section_pages(*section_);
  ASSERT_TRUE(pages && pages->size() == 2u);
  auto removed = delete_pages(*section_, {pages->at(1).page});
  ASSERT_TRUE(removed) << to_string(removed.error());
  auto after = list_section_pages(*section_);
  ASSERT_TRUE(after) << to_string(after.error());
  ASSERT_EQ(after->size(), 1u);
  EXPECT_EQ(after->at(0).title, "One");

  auto restored = restore_page_version(*section_, pages->at(0).page, pages->at(1).page, "Ann");
  ASSERT_FALSE(restored);
  auto queued = queued_edits(*section_);
  ASSERT_TRUE(queued) << to_string(queued.error());
  EXPECT_EQ(queued->size(), 1u);
}

// A section dropped with its worker running, as the application closes sections all day: the worker is
// stopped and joined, then the cache's owner, before the drop returns, so nothing of the section outlives
// it and the next opening finds the cache free at once.
TEST_F(SessionTest, DroppingASectionEndsItsThreadsBeforeItReturns) {
  Notebook notebook = open_folder();
  for (int round = 0; round < 3; ++round) {
    auto opened = open_notebook_section(notebook, "Plans.one", std::nullopt, notifier_);
    ASSERT_TRUE(opened) << round << ": " << to_string(opened.error());
    std::optional<Section> section(std::move(*opened));
    ASSERT_TRUE(section->worker);
    const std::weak_ptr<WorkerShared> worker = section->worker->shared_record();
    const std::weak_ptr<SectionShared> owner = section->cache->shared;
    section.reset();
    EXPECT_TRUE(worker.expired()) << round;  // the worker's thread has let go of its record
    EXPECT_TRUE(owner.expired()) << round;   // and so has the owner's
  }
}

}  // namespace
}  // namespace notebook
