// The background step on a real section file (in a local folder and on both kinds of share) and a real
// cache with its owner thread: what the step reads, makes and publishes on each of its paths, and that
// it stands back from a cache held elsewhere and leaves no owner thread behind.
#include "notebook/sync/background_step.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "notebook/cache/schema.hpp"
#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/cache/tests/queue_support.hpp"
#include "notebook/cache/tests/sync_support.hpp"
#include "notebook/owner/owner.hpp"
#include "notebook/sync/tests/places.hpp"

namespace notebook {
namespace {
namespace background_step_test {

using testing::Bytes;
using testing::two_pages;

SectionSnapshot snapshot_of(const Bytes& image) {
  return SectionSnapshot{Bytes(image.begin(), image.begin() + 1024), image.size()};
}

// The place's storage, counting whole reads of the file.
class CountingStorage final : public SectionStorage {
 public:
  explicit CountingStorage(std::unique_ptr<SectionStorage> storage) : storage_(std::move(storage)) {}
  IoResult<std::vector<std::uint8_t>> read_whole_file() override {
    ++reads;
    return storage_->read_whole_file();
  }
  IoResult<EditSnapshot> take_snapshot() override {
    ++snapshots;
    return storage_->take_snapshot();
  }
  WriteResult write_file(std::uint64_t length, const FileStep& step) override {
    return storage_->write_file(length, step);
  }
  int reads = 0;
  int snapshots = 0;

 private:
  std::unique_ptr<SectionStorage> storage_;
};

std::string failure_text(const BackgroundStepReport& report) {
  return report.result ? "" : to_string(report.result.error());
}

class BackgroundStep : public ::testing::TestWithParam<testing::Where> {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_SERVERS(GetParam());
    place_ = testing::place_of(GetParam(), folder_, std::string("step-") + testing::where_name({GetParam(), 0}),
                               "Section.one");
    ASSERT_FALSE(place_.file.empty());
    testing::put_section(place_.file, two_pages().image);
    auto built = place_.storage();
    ASSERT_TRUE(built);
    storage_ = std::make_unique<CountingStorage>(std::move(built));
  }
  void TearDown() override {
    storage_.reset();
    place_.remove();
  }

  BackgroundStepReport step(BackgroundStepInput input) { return background_sync_step(*storage_, std::move(input)); }
  Bytes file() const { return testing::read_file(place_.file); }
  void make_cache() {
    std::filesystem::create_directories(folder_.file("replica"));
    testing::create_or_fail(cache_path_, two_pages().image);
  }
  // Edits queued in a cache of the file, its owner stopped again: `sealed` in a sealed batch, as a pass
  // that ended right after sealing leaves it, then `open` in the open batch.
  void queue(const std::vector<std::string>& sealed, const std::vector<std::string>& open) {
    make_cache();
    auto opened = open_cache(cache_path_, std::nullopt);
    ASSERT_TRUE(opened) << to_string(opened.error());
    std::uint32_t n = 10;
    const auto submit = [&](const std::string& text) {
      auto id = submit_section_edit(*opened, "Ann", testing::edit_of({testing::paragraph_op(0, n, text)}));
      EXPECT_TRUE(id) << (id ? "" : to_string(id.error()));
      n += 2;
    };
    for (const std::string& text : sealed) submit(text);
    auto batch = request_section_publication_state(*opened);
    EXPECT_TRUE(batch && *batch);
    for (const std::string& text : open) submit(text);
    stop_section_owner(*opened->shared);
  }
  std::vector<std::string> texts() const {
    auto model = testing::page_in(file(), 0);
    return model ? testing::paragraph_texts(*model) : std::vector<std::string>{};
  }
  // The cache can be connected to again and read: no connection of the step, owner or not, holds it.
  void expect_cache_free() {
    auto db = connect_cache(cache_path_);
    ASSERT_TRUE(db) << to_string(db.error());
    auto summary = read_cache_summary(*db);
    EXPECT_TRUE(summary) << to_string(summary.error());
  }

  testing::TempFolder folder_;
  testing::Place place_;
  std::string cache_path_ = folder_.file("replica/Section.sqlite");
  std::unique_ptr<CountingStorage> storage_;
};

TEST_P(BackgroundStep, WithoutACacheNothingIsMadeAndTheSnapshotIsReported) {
  const SectionSnapshot now = snapshot_of(two_pages().image);
  SectionSnapshot old = now;
  old.length += 1;
  struct Case {
    const char* name;
    std::optional<std::string> cache_path;
    std::optional<SectionSnapshot> stored;
    bool trusted;
    bool changed;
    int snapshots;
  };
  const Case cases[] = {
      {"no cache path, stored snapshot differs", std::nullopt, old, false, true, 1},
      {"no cache path, nothing stored", std::nullopt, std::nullopt, true, false, 1},
      {"no cache path, trusted", std::nullopt, now, true, false, 0},
      {"no cache file on a local disk", cache_path_, old, false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    storage_->snapshots = 0;
    const BackgroundStepReport report = step({c.cache_path, c.stored, c.trusted, two_pages().image, false});
    ASSERT_TRUE(report.result) << failure_text(report);
    EXPECT_EQ(*report.result, now);
    EXPECT_EQ(report.figure, 0u);
    EXPECT_EQ(report.file_changed, c.changed);
    EXPECT_EQ(storage_->snapshots, c.snapshots);
    EXPECT_EQ(storage_->reads, 0);
    EXPECT_FALSE(std::filesystem::exists(folder_.file("replica")));
  }
}

TEST_P(BackgroundStep, AFileWhoseHeaderCannotBeReadIsAStorageFailure) {
  std::filesystem::remove(place_.file);
  const BackgroundStepReport report = step({cache_path_, std::nullopt, false, std::nullopt, true});
  ASSERT_FALSE(report.result);
  EXPECT_EQ(report.result.error().kind(), NotebookErrorKind::RemoteIo) << failure_text(report);
  EXPECT_EQ(report.figure, std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(folder_.file("replica")));
}

TEST_P(BackgroundStep, OnRemoteStorageAMissingCacheIsMadeFromTheImage) {
  const Bytes image = two_pages().image;
  Bytes other = image;
  other[200] ^= 0xff;  // a header that is not the file's: the file is read instead
  struct Case {
    const char* name;
    std::optional<Bytes> prefetched;
    int reads;
  };
  const Case cases[] = {
      {"prefetched image matching the file", image, 0},
      {"prefetched image of another header", other, 1},
      {"prefetched image too short", Bytes(image.begin(), image.begin() + 1000), 1},
      {"no prefetched image", std::nullopt, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder_.file("replica"));
    storage_->reads = 0;
    const BackgroundStepReport report = step({cache_path_, std::nullopt, false, c.prefetched, true});
    ASSERT_TRUE(report.result) << failure_text(report);
    EXPECT_EQ(*report.result, snapshot_of(image));
    EXPECT_EQ(report.figure, 0u);
    EXPECT_FALSE(report.file_changed);
    EXPECT_EQ(storage_->reads, c.reads);
    auto db = connect_cache(cache_path_);
    ASSERT_TRUE(db) << to_string(db.error());
    auto summary = read_cache_summary(*db);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->base, snapshot_of(image));
    EXPECT_EQ(summary->edits, 0);
  }
}

TEST_P(BackgroundStep, AFileCutShortMakesNoCache) {
  const Bytes image = two_pages().image;
  const SectionSnapshot stored = snapshot_of(image);
  // A trusted snapshot over a file cut short since: the image read is refused before anything is made.
  testing::put_section(place_.file, Bytes(image.begin(), image.begin() + 600));
  const BackgroundStepReport report = step({cache_path_, stored, true, Bytes(600, 0), true});
  ASSERT_FALSE(report.result);
  if (GetParam() == testing::Where::Local) {
    EXPECT_EQ(failure_text(report), "Truncated revision-store header at byte 0");
    EXPECT_EQ(report.result.error().kind(), NotebookErrorKind::Document);
  } else {
    // A share's whole read checks the file itself and refuses it.
    EXPECT_EQ(report.result.error().kind(), NotebookErrorKind::RemoteIo) << failure_text(report);
  }
  EXPECT_EQ(report.figure, std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(folder_.file("replica")));
}

TEST_P(BackgroundStep, ACacheFolderThatCannotBeMadeIsTheFailure) {
  testing::write_file(folder_.file("replica"), Bytes{1, 2, 3});  // a file where the folder goes
  const BackgroundStepReport report = step({cache_path_, std::nullopt, false, two_pages().image, true});
  ASSERT_FALSE(report.result);
  EXPECT_EQ(report.result.error().kind(), NotebookErrorKind::Io) << failure_text(report);
  EXPECT_EQ(report.figure, std::nullopt);
  EXPECT_EQ(testing::read_file(folder_.file("replica")), (Bytes{1, 2, 3}));
}

TEST_P(BackgroundStep, AnIdleCacheIsToldFromItsSummaryWithoutAnOwner) {
  make_cache();
  // The file is gone: a trusted snapshot and the summary are all the step looks at.
  std::filesystem::remove(place_.file);
  const BackgroundStepReport report = step({cache_path_, snapshot_of(two_pages().image), true, std::nullopt, false});
  ASSERT_TRUE(report.result) << failure_text(report);
  EXPECT_EQ(*report.result, snapshot_of(two_pages().image));
  EXPECT_EQ(report.figure, 0u);
  EXPECT_FALSE(report.file_changed);
  // A pass would have taken the file's snapshot, and failed without the file.
  EXPECT_EQ(storage_->reads + storage_->snapshots, 0);
}

TEST_P(BackgroundStep, QueuedBatchesArePublishedInOneStepAndTheNewSnapshotReported) {
  queue({"first", "second"}, {"third"});
  const SectionSnapshot before = snapshot_of(file());
  const BackgroundStepReport report = step({cache_path_, before, false, file(), false});
  ASSERT_TRUE(report.result) << failure_text(report);
  EXPECT_EQ(*report.result, snapshot_of(file()));
  EXPECT_NE(*report.result, before);
  EXPECT_TRUE(report.file_changed);
  EXPECT_EQ(report.figure, 0u);
  EXPECT_EQ(texts(), (std::vector<std::string>{"One body", "first", "second", "third"}));
  EXPECT_EQ(storage_->reads, 0) << "the prefetched image serves the first pass";
  expect_cache_free();

  // Nothing queued any more and the base is the file: the next step is idle.
  const BackgroundStepReport again = step({cache_path_, *report.result, true, std::nullopt, false});
  ASSERT_TRUE(again.result) << failure_text(again);
  EXPECT_FALSE(again.file_changed);
  EXPECT_EQ(again.figure, 0u);
}

TEST_P(BackgroundStep, ACacheHeldElsewhereEndsTheStepQuietly) {
  make_cache();
  auto held = open_cache(cache_path_, std::nullopt);
  ASSERT_TRUE(held) << to_string(held.error());
  SectionSnapshot old = snapshot_of(two_pages().image);
  old.length += 1;
  const BackgroundStepReport report = step({cache_path_, old, false, std::nullopt, false});
  stop_section_owner(*held->shared);
  ASSERT_TRUE(report.result) << failure_text(report);
  EXPECT_EQ(*report.result, snapshot_of(two_pages().image));
  EXPECT_EQ(report.figure, std::nullopt);
  EXPECT_FALSE(report.file_changed);
}

TEST_P(BackgroundStep, AFailedPassIsTheFailureWithTheQueueCountAndNoOwnerLeft) {
  // The cache of another section over this file: the pass refuses the file as another document.
  std::filesystem::create_directories(folder_.file("replica"));
  testing::create_or_fail(cache_path_, testing::small_section());
  const BackgroundStepReport report = step({cache_path_, std::nullopt, false, file(), false});
  ASSERT_FALSE(report.result);
  EXPECT_EQ(failure_text(report), "Remote snapshot belongs to another document");
  EXPECT_EQ(report.figure, 0u);
  expect_cache_free();
  EXPECT_EQ(file(), two_pages().image);
}

TEST_P(BackgroundStep, ACacheThatDoesNotOpenIsTheFailure) {
  std::filesystem::create_directories(folder_.file("replica"));
  testing::write_file(cache_path_, Bytes(4096, 0x5a));
  const BackgroundStepReport report = step({cache_path_, std::nullopt, false, std::nullopt, true});
  ASSERT_FALSE(report.result);
  EXPECT_EQ(report.figure, std::nullopt);
  EXPECT_EQ(testing::read_file(cache_path_), Bytes(4096, 0x5a)) << "the file is left as it was";
}

INSTANTIATE_TEST_SUITE_P(Places, BackgroundStep, testing::every_place(), testing::where_name);

}  // namespace background_step_test
}  // namespace
}  // namespace notebook
