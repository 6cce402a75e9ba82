// What the worker makes of a burst of queued edits and of a file the bursts grew: the edits of a burst
// go into the file as one transaction once they settled (the settle time after the latest, or thirty
// seconds after the first), and a section idle after a publication whose file grew past the rewrite
// threshold gets its file rewritten whole.
#include "notebook/worker/body.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "notebook/sync/tests/grown_section.hpp"
#include "notebook/worker/tests/worker_support.hpp"

namespace notebook {
namespace {

using testing::kHour;
using namespace std::chrono_literals;

class WorkerGrouping : public testing::WorkerFixture {
 protected:
  std::uint32_t transactions() {
    const testing::Bytes file = testing::read_file(section_);
    std::uint32_t count = 0;
    for (int i = 0; i < 4; ++i) count |= static_cast<std::uint32_t>(file.at(96 + i)) << (8 * i);
    return count;
  }
};

TEST_F(WorkerGrouping, ABurstIsPublishedAsOneTransactionOnceItSettled) {
  struct Case {
    const char* name;
    std::chrono::seconds settle;
    std::chrono::seconds advanced;  // the clock moved on after the burst
  };
  const Case cases[] = {
      {"the settle time after the latest edit", 20s, 20s},
      {"thirty seconds after the first, though edits keep the settle time ahead", 1h, 30s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    renew();
    start(kHour, c.settle);
    ASSERT_TRUE(testing::turned(shared()));  // the first pass found nothing to publish
    const std::uint32_t before = transactions();
    submit(0);
    submit(1);
    const std::uint64_t last = submit(2);
    ASSERT_TRUE(testing::turned(shared()));
    EXPECT_EQ(next_event(50ms), "none") << "published before the burst settled";
    EXPECT_EQ(transactions(), before);
    clock_->advance(c.advanced);
    shared().wake();  // the wait runs on the steady clock: it looks at the moved one when woken
    EXPECT_EQ(events_until("published " + std::to_string(last)),
              std::vector<std::string>{"published " + std::to_string(last)});
    EXPECT_EQ(transactions(), before + 1);
    EXPECT_EQ(texts(), (std::vector<std::string>{"One body", "typed 0", "typed 1", "typed 2"}));
    EXPECT_TRUE(stop());
  }
}

TEST_F(WorkerGrouping, AnIdleSectionsGrownFileIsRewrittenWhole) {
  stop_all();
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(cache_path_ + suffix);
  testing::write_file(section_, testing::grown());
  testing::create_or_fail(cache_path_, testing::grown());
  auto opened = open_cache(cache_path_, std::nullopt);
  ASSERT_TRUE(opened) << to_string(opened.error());
  cache_ = std::move(*opened);

  start(kHour);
  const std::uint64_t edit = submit(0);
  EXPECT_EQ(next_event(), "published " + std::to_string(edit));
  ASSERT_TRUE(testing::eventually(
      [&] { return std::filesystem::file_size(section_) * kRewriteGrowth <= testing::grown().size(); }));
  ASSERT_TRUE(testing::turned(shared()));
  const auto pages = testing::pages_in(testing::read_file(section_), {0});
  ASSERT_TRUE(pages);
  const auto grown_page = testing::page_in(testing::grown(), 0);
  ASSERT_TRUE(grown_page);
  std::vector<std::string> expected = testing::paragraph_texts(*grown_page);
  expected.push_back("typed 0");
  EXPECT_EQ(testing::paragraph_texts(pages->front()), expected);

  // The owner took the new file as its base: the next edit is published onto it.
  const std::uint64_t next = submit(1);
  EXPECT_EQ(next_event(), "published " + std::to_string(next));
  EXPECT_EQ(texts().back(), "typed 1");
  EXPECT_TRUE(stop());
}

}  // namespace
}  // namespace notebook
