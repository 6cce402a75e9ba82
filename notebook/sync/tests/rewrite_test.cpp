// The background rewrite of a grown section file on a real cache with its owner thread: a file grown
// past the threshold by a few hundred published keystrokes is written again whole, its pages the same
// under the same identities and the cache's base the new file, so that the next edit publishes onto it;
// a file not due, or held back by the queue or another writer, is left as it is; and a process killed
// at any step of the replacement leaves the old file or the new one, whole, from which the cache goes on.
#include "notebook/sync/rewrite.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/cache/tests/sync_support.hpp"
#include "notebook/sync/pass.hpp"
#include "notebook/sync/tests/kill_support.hpp"
#include "notebook/sync/tests/grown_section.hpp"
#include "notebook/sync/tests/places.hpp"

namespace notebook {
namespace {

using testing::Bytes;
using testing::grown;
using testing::two_pages;

// Both pages of an image as page models, which name the pages by their identities.
std::vector<onestore::Page> both_pages(const Bytes& image) {
  auto pages = testing::pages_in(image, {0, 1});
  return pages ? *pages : std::vector<onestore::Page>{};
}

class SectionRewrite : public ::testing::Test {
 protected:
  // The section file put there as `image`, and a cache of it with its owner thread.
  void open(const Bytes& image) {
    testing::put_section(file_, image);
    testing::create_or_fail(cache_path_, image);
    auto opened = open_cache(cache_path_, std::nullopt);
    ASSERT_TRUE(opened) << to_string(opened.error());
    cache_ = std::move(*opened);
  }
  void TearDown() override {
    if (cache_.shared) stop_section_owner(*cache_.shared);
  }
  NotebookResult<std::optional<SectionRewritten>> rewrite() { return rewrite_grown_section(cache_, storage_, watch_); }
  Bytes base() {
    auto image = with_cache_connection(cache_, [](Connection& db) { return read_base_image(db); });
    EXPECT_TRUE(image);
    return image ? *image : Bytes{};
  }
  // An edit on the second page queued and published: the file must take it.
  void publish_an_edit() {
    auto id = submit_section_edit(cache_, "Ann", testing::edit_of({testing::paragraph_op(1, 40, "after the rewrite")}));
    ASSERT_TRUE(id) << to_string(id.error());
    ASSERT_TRUE(testing::pass_until_idle(cache_, storage_));
    const auto pages = both_pages(testing::read_file(file_));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(testing::paragraph_texts(pages[1]), (std::vector<std::string>{"Two body", "after the rewrite"}));
  }

  testing::TempFolder folder_;
  std::string file_ = folder_.file("Section.one");
  std::string cache_path_ = folder_.file("Section.sqlite");
  SectionCache cache_;
  LocalSectionStorage storage_{file_};
  RewriteWatch watch_;
};

TEST_F(SectionRewrite, AGrownFileIsWrittenAgainWholeUnderTheSameIdentities) {
  ASSERT_GT(grown().size(), 2 * kRewriteFloor);
  ASSERT_NO_FATAL_FAILURE(open(grown()));
  auto rewritten = rewrite();
  ASSERT_TRUE(rewritten) << to_string(rewritten.error());
  ASSERT_TRUE(*rewritten);
  const Bytes file = testing::read_file(file_);
  EXPECT_EQ((*rewritten)->before, grown().size());
  EXPECT_EQ((*rewritten)->after, file.size());
  EXPECT_LE(file.size() * kRewriteGrowth, grown().size());
  std::cout << "[ figures  ] rewritten from " << grown().size() << " to " << file.size() << " bytes\n";
  EXPECT_EQ(both_pages(file), both_pages(grown()));
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 16, file.begin() + 32),
            std::vector<std::uint8_t>(grown().begin() + 16, grown().begin() + 32))
      << "the file's own identity";
  EXPECT_EQ(base(), file);
  EXPECT_FALSE(std::filesystem::exists(replacement_path(file_)));

  // Rewritten once: the next look finds nothing due.
  auto again = rewrite();
  ASSERT_TRUE(again) << to_string(again.error());
  EXPECT_FALSE(*again);
  publish_an_edit();
}

TEST_F(SectionRewrite, AFileNotDueOrHeldBackIsLeftAsItIs) {
  struct Case {
    const char* name;
    const Bytes& image;
    bool queued;        // an edit waits in the queue
    bool locked;        // another writer holds the file
    bool fails;         // the look fails (and is not tried again until the file grows)
  };
  const Case cases[] = {
      {"a small file", two_pages().image, false, false, false},
      {"an edit queued", grown(), true, false, false},
      {"another writer holds the file", grown(), false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    watch_ = {};
    ASSERT_NO_FATAL_FAILURE(open(c.image));
    if (c.queued) {
      auto id = submit_section_edit(cache_, "Ann", testing::edit_of({testing::paragraph_op(1, 40, "queued")}));
      ASSERT_TRUE(id) << to_string(id.error());
    }
    const int held = c.locked ? ::open(file_.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (c.locked) {
      ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    }
    auto rewritten = rewrite();
    if (held >= 0) ::close(held);
    EXPECT_EQ(!rewritten, c.fails) << (rewritten ? "" : to_string(rewritten.error()));
    if (rewritten) {
      EXPECT_FALSE(*rewritten);
    }
    EXPECT_EQ(testing::read_file(file_), c.image);
    EXPECT_FALSE(std::filesystem::exists(replacement_path(file_)));
    stop_section_owner(*cache_.shared);
    cache_ = {};
    std::filesystem::remove(cache_path_);
  }
}

// The local storage whose replacement kills the process before step `kill_before` (the four of
// ReplaceStep, then 4: after the replacement, before the owner takes the new image).
class KilledStorage final : public SectionStorage {
 public:
  KilledStorage(std::string path, int kill_before) : path_(std::move(path)), kill_before_(kill_before) {}
  IoResult<std::vector<std::uint8_t>> read_whole_file() override { return read_local_file(path_); }
  IoResult<EditSnapshot> take_snapshot() override { return open_local_snapshot(path_); }
  WriteResult write_file(std::uint64_t, const FileStep& step) override { return write_local_file(path_, step); }
  WriteResult replace_whole(const EditSnapshot& snapshot, std::span<const std::uint8_t> image) override {
    auto replaced = replace_local_file(path_, snapshot, image, [this](ReplaceStep step) {
      if (static_cast<int>(step) == kill_before_) ::raise(SIGKILL);
    });
    if (kill_before_ == 4) ::raise(SIGKILL);
    return replaced;
  }

 private:
  std::string path_;
  int kill_before_;
};

TEST_F(SectionRewrite, AKillAtAnyStepLeavesTheOldFileOrTheNewOne) {
  for (int kill_before = 0; kill_before <= 4; ++kill_before) {
    SCOPED_TRACE("killed before step " + std::to_string(kill_before));
    testing::put_section(file_, grown());
    std::filesystem::remove(cache_path_);
    testing::create_or_fail(cache_path_, grown());
    // No thread of this process lives across the fork: the child opens the cache itself.
    const testing::ChildEnd ended = testing::run_child([&](int) {
      auto cache = open_cache(cache_path_, std::nullopt);
      if (!cache) ::_exit(3);
      KilledStorage storage(file_, kill_before);
      RewriteWatch watch;
      (void)rewrite_grown_section(*cache, storage, watch);
      ::_exit(4);  // never reached: every step kills
    });
    ASSERT_TRUE(WIFSIGNALED(ended.status) && WTERMSIG(ended.status) == SIGKILL) << ended.status;

    const Bytes file = testing::read_file(file_);
    const bool replaced = kill_before >= static_cast<int>(ReplaceStep::SyncFolder);
    if (replaced) {
      EXPECT_LE(file.size() * kRewriteGrowth, grown().size());
      EXPECT_EQ(both_pages(file), both_pages(grown()));
    } else {
      EXPECT_EQ(file, grown());
    }
    auto opened = open_cache(cache_path_, std::nullopt);
    ASSERT_TRUE(opened) << to_string(opened.error());
    cache_ = std::move(*opened);
    ASSERT_TRUE(testing::pass_until_idle(cache_, storage_));
    EXPECT_EQ(base(), testing::read_file(file_));
    publish_an_edit();
    stop_section_owner(*cache_.shared);
    cache_ = {};
  }
}

}  // namespace
}  // namespace notebook
