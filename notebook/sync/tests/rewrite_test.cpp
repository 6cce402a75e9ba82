// The background rewrite of a grown section file on a real cache with its owner thread: a file grown
// past the threshold by a few hundred published keystrokes is written again whole, its pages the same
// under the same identities and the cache's base the new file, so that the next edit publishes onto it;
// a file not due, or held back by the queue or another writer, is left as it is; and a process killed
// at any step of the replacement leaves the old file or the new one, whole, from which the cache goes on.
// The same holds in a local folder and on a share, for a clear section and a protected one, whose every
// page and page version reads the same after the rewrite.
#include "notebook/sync/rewrite.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/cache/tests/sync_support.hpp"
#include "notebook/sync/pass.hpp"
#include "notebook/sync/tests/kill_support.hpp"
#include "notebook/sync/tests/grown_section.hpp"
#include "notebook/sync/tests/places.hpp"
#include "onestore/page/open.hpp"
#include "onestore/section/pages.hpp"
#include "onestore/section/versions/versions.hpp"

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

// Every page of an image as the store's reader opens it on its own: its model, and each version it lists
// with that version's own model. A rewrite must keep all of it.
struct PageRecord {
  onestore::PageListEntry entry;
  onestore::Page page;
  std::vector<onestore::ListedVersion> versions;
  std::vector<onestore::Page> version_pages;
  friend bool operator==(const PageRecord&, const PageRecord&) = default;
};

std::vector<PageRecord> every_page_and_version(const Bytes& image, const std::optional<SectionKey>& key) {
  std::vector<PageRecord> records;
  auto section = onestore::open_section_images(std::make_shared<onestore::ClearArena>(), {image}, key);
  if (!section) {
    ADD_FAILURE() << "the image does not open";
    return records;
  }
  auto listed = onestore::list_pages(*section);
  if (!listed) {
    ADD_FAILURE() << listed.error();
    return records;
  }
  for (const onestore::PageListEntry& entry : *listed) {
    PageRecord record{entry, {}, {}, {}};
    auto page = onestore::open_page_model(*section, entry.page);
    auto versions = onestore::page_versions(*section, entry.page);
    if (!page || !versions) {
      ADD_FAILURE() << "page " << entry.title << " does not read";
      continue;
    }
    record.page = std::move(*page);
    record.versions = std::move(*versions);
    for (const onestore::ListedVersion& version : record.versions) {
      auto held = onestore::open_page_version(*section, entry.page, version.version.version);
      if (!held) {
        ADD_FAILURE() << held.error();
        continue;
      }
      record.version_pages.push_back(std::move(*held));
    }
    records.push_back(std::move(record));
  }
  return records;
}

std::size_t version_count(const std::vector<PageRecord>& records) {
  std::size_t count = 0;
  for (const PageRecord& record : records) count += record.versions.size();
  return count;
}

// The place's storage whose replacement kills the process before step `kill_before` of its own
// sequence (ReplaceStep locally, ShareReplaceStep on a share), or at kKilledAfter: after the replacement,
// before the owner takes the new image.
constexpr int kKilledAfter = 4;

class KillingStorage final : public SectionStorage {
 public:
  KillingStorage(std::unique_ptr<SectionStorage> inner, std::string file, int kill_before)
      : inner_(std::move(inner)), file_(std::move(file)), kill_before_(kill_before) {}
  IoResult<std::vector<std::uint8_t>> read_whole_file() override { return inner_->read_whole_file(); }
  IoResult<EditSnapshot> take_snapshot() override { return inner_->take_snapshot(); }
  WriteResult write_file(std::uint64_t length, const FileStep& step) override { return inner_->write_file(length, step); }
  IoResult<std::shared_ptr<void>> wait_turn() override { return inner_->wait_turn(); }
  WriteResult replace_whole(const EditSnapshot& snapshot, std::span<const std::uint8_t> image) override {
    const auto stop_at = [this](int step) {
      if (step == kill_before_) ::raise(SIGKILL);
    };
    WriteResult replaced;
    if (auto* share = dynamic_cast<ShareSectionStorage*>(inner_.get())) {
      replaced = replace_whole_share_file(share->connection(), share->path(), snapshot, image,
                                          [&](ShareReplaceStep step) { stop_at(static_cast<int>(step)); });
    } else {
      replaced = replace_local_file(file_, snapshot, image, [&](ReplaceStep step) { stop_at(static_cast<int>(step)); });
    }
    stop_at(kKilledAfter);
    return replaced;
  }

 private:
  std::unique_ptr<SectionStorage> inner_;
  std::string file_;
  int kill_before_;
};

// In a local folder or on a share; in the clear or protected.
class PlacedRewrite : public ::testing::TestWithParam<std::tuple<testing::Where, bool>> {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_SERVERS(where());
    ASSERT_FALSE(grown_image().empty());
    place_ = testing::place_of(where(), folder_, "rewrite", "Section.one", key());
  }
  void TearDown() override {
    if (cache_.shared) stop_section_owner(*cache_.shared);
    place_.remove();
  }
  testing::Where where() const { return std::get<0>(GetParam()); }
  bool locked() const { return std::get<1>(GetParam()); }
  std::optional<SectionKey> key() const {
    return locked() ? std::optional(testing::grown_protection()) : std::nullopt;
  }
  const Bytes& grown_image() const { return testing::grown_with_versions(locked()); }
  const std::vector<PageRecord>& grown_pages() {
    if (grown_pages_.empty()) grown_pages_ = every_page_and_version(grown_image(), key());
    return grown_pages_;
  }
  // The grown file put in place, with a fresh cache of it.
  void put_grown() {
    testing::put_section(place_.file, grown_image());
    std::filesystem::remove(cache_path_);
    auto created = create_cache(cache_path_, grown_image(), key());
    ASSERT_TRUE(created) << to_string(created.error());
  }
  void open() {
    auto opened = open_cache(cache_path_, key());
    ASSERT_TRUE(opened) << to_string(opened.error());
    cache_ = std::move(*opened);
    storage_ = place_.storage();
    ASSERT_TRUE(storage_);
  }
  void close() {
    stop_section_owner(*cache_.shared);
    cache_ = {};
    storage_.reset();
  }
  Bytes base() {
    auto image = with_cache_connection(cache_, [](Connection& db) { return read_base_image(db); });
    EXPECT_TRUE(image);
    return image ? *image : Bytes{};
  }
  std::string beside() const { return replacement_path(place_.file); }
  // The file written whole again: a quarter of the grown one at most, every page and version the same.
  void expect_rewritten(const Bytes& file) {
    EXPECT_LE(file.size() * kRewriteGrowth, grown_image().size());
    EXPECT_EQ(every_page_and_version(file, key()), grown_pages());
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 16, file.begin() + 32),
              std::vector<std::uint8_t>(grown_image().begin() + 16, grown_image().begin() + 32))
        << "the file's own identity";
  }
  // An edit typed at the start of the grown paragraph, published: the file must take it.
  void publish_an_edit() {
    const auto& page = testing::versioned_pages().pages.at(0);
    const onestore::Op typed =
        onestore::op::Page{page.space, onestore::page_op::Text{*page.elements.at(0).at(0).text, {0, 0}, "after "}};
    auto id = submit_section_edit(cache_, "Ann", testing::edit_of({typed}));
    ASSERT_TRUE(id) << to_string(id.error());
    ASSERT_TRUE(testing::pass_until_idle(cache_, *storage_));
    const auto pages = every_page_and_version(testing::read_file(place_.file), key());
    ASSERT_EQ(pages.size(), grown_pages().size());
    const auto texts = testing::paragraph_texts(pages[0].page);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].rfind("after ", 0), 0u);
    EXPECT_EQ(pages[0].versions, grown_pages()[0].versions);
    EXPECT_EQ(base(), testing::read_file(place_.file));
  }

  testing::TempFolder folder_;
  testing::Place place_;
  std::string cache_path_ = folder_.file("Section.sqlite");
  SectionCache cache_;
  std::unique_ptr<SectionStorage> storage_;
  std::vector<PageRecord> grown_pages_;
};

TEST_P(PlacedRewrite, WritesTheFileAgainKeepingEveryPageAndVersion) {
  ASSERT_GE(version_count(grown_pages()), 2u);
  ASSERT_NO_FATAL_FAILURE(put_grown());
  ASSERT_NO_FATAL_FAILURE(open());
  RewriteWatch watch;
  auto rewritten = rewrite_grown_section(cache_, *storage_, watch);
  ASSERT_TRUE(rewritten) << to_string(rewritten.error());
  ASSERT_TRUE(*rewritten);
  const Bytes file = testing::read_file(place_.file);
  EXPECT_EQ((*rewritten)->before, grown_image().size());
  EXPECT_EQ((*rewritten)->after, file.size());
  expect_rewritten(file);
  EXPECT_EQ(base(), file);
  EXPECT_FALSE(std::filesystem::exists(beside()));
  EXPECT_FALSE(std::filesystem::exists(share_aside_path(beside())));
  auto again = rewrite_grown_section(cache_, *storage_, watch);
  ASSERT_TRUE(again) << to_string(again.error());
  EXPECT_FALSE(*again);
  publish_an_edit();
}

TEST_P(PlacedRewrite, AKillAtAnyStepLeavesTheOldFileOrTheNewOne) {
  const bool share = where() != testing::Where::Local;
  for (int kill_before = 0; kill_before <= kKilledAfter; ++kill_before) {
    SCOPED_TRACE("killed before step " + std::to_string(kill_before));
    ASSERT_NO_FATAL_FAILURE(put_grown());
    const testing::ChildEnd ended = testing::run_child([&](int) {
      auto cache = open_cache(cache_path_, key());
      auto inner = place_.storage();
      if (!cache || !inner) ::_exit(3);
      KillingStorage storage(std::move(inner), place_.file, kill_before);
      RewriteWatch watch;
      (void)rewrite_grown_section(*cache, storage, watch);
      ::_exit(4);  // never reached: every step kills
    });
    ASSERT_TRUE(WIFSIGNALED(ended.status) && WTERMSIG(ended.status) == SIGKILL) << ended.status;
    place_.settle();

    // Locally the new file takes the name in one rename; on a share the old one is first renamed aside,
    // and a kill before the new one takes the name leaves it there, whole.
    const int in_place = share ? static_cast<int>(ShareReplaceStep::RemoveAside) : static_cast<int>(ReplaceStep::SyncFolder);
    const bool aside = share && kill_before == static_cast<int>(ShareReplaceStep::RenameIntoPlace);
    if (aside) {
      EXPECT_FALSE(std::filesystem::exists(place_.file));
      EXPECT_EQ(testing::read_file(share_aside_path(beside())), grown_image());
    } else if (kill_before >= in_place) {
      expect_rewritten(testing::read_file(place_.file));
    } else {
      EXPECT_EQ(testing::read_file(place_.file), grown_image());
    }

    // The storage's next look puts an old file set aside back; the passes then go on from what is there.
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(testing::pass_until_idle(cache_, *storage_));
    const Bytes file = testing::read_file(place_.file);
    if (kill_before >= in_place) {
      expect_rewritten(file);
    } else {
      EXPECT_EQ(file, grown_image());
    }
    EXPECT_EQ(base(), file);
    // Nor is the old file kept aside once the new one took the name: the next start removes it.
    EXPECT_FALSE(std::filesystem::exists(share_aside_path(beside())));
    // A later rewrite finds what a killed one left and tidies it.
    RewriteWatch watch;
    auto rewritten = rewrite_grown_section(cache_, *storage_, watch);
    ASSERT_TRUE(rewritten) << to_string(rewritten.error());
    EXPECT_EQ(rewritten->has_value(), kill_before < in_place);
    expect_rewritten(testing::read_file(place_.file));
    if (rewritten->has_value()) {
      EXPECT_FALSE(std::filesystem::exists(beside()));
      EXPECT_FALSE(std::filesystem::exists(share_aside_path(beside())));
    }
    publish_an_edit();
    close();
  }
}

std::string placed_name(const ::testing::TestParamInfo<std::tuple<testing::Where, bool>>& info) {
  return testing::where_name({std::get<0>(info.param), info.index}) + (std::get<1>(info.param) ? "Protected" : "Clear");
}

INSTANTIATE_TEST_SUITE_P(Places, PlacedRewrite, ::testing::Combine(testing::every_place(), ::testing::Bool()),
                         placed_name);

}  // namespace
}  // namespace notebook
