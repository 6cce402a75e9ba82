// What the section tests share: a notebook folder holding the two-page section, a cache root, the
// section's notifier, closing a section with its owner, and reading what a section's channel reports.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "notebook/cache/replicas.hpp"
#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/cache/tests/sync_support.hpp"
#include "notebook/session/session.hpp"
#include "notebook/worker/tests/worker_support.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/store.hpp"

namespace notebook::testing {

// The document identity the section's cache is named by.
inline onestore::Guid document_of(const Bytes& image) {
  auto store = onestore::parse_store(image);
  EXPECT_TRUE(store);
  auto revisions = onestore::read_revisions(*store);
  EXPECT_TRUE(revisions);
  return revisions->root.guid;
}

inline bool cache_exists(const std::string& path) { return std::filesystem::exists(path); }

// The worker stopped, then the cache's owner.
inline void close_section(Section& section) {
  if (section.worker) (void)take_section_result(section);  // a test that cares took it itself
  if (section.cache && section.cache->shared) stop_section_owner(*section.cache->shared);
  section.cache.reset();
}

// Events until one is `wanted` ("none" when it never came).
inline std::vector<std::string> events_until(Section& section, const std::string& wanted) {
  std::vector<std::string> seen;
  for (;;) {
    std::optional<SectionEvent> event;
    if (!eventually([&] { return (event = section.events_rx.try_receive()).has_value(); })) {
      seen.push_back("none");
      return seen;
    }
    seen.push_back(event_text(*event));
    if (seen.back() == wanted) return seen;
  }
}

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override { write_file(section_path(), two_pages().image); }
  void TearDown() override {
    for (Section& section : open_) close_section(section);
  }

  std::string section_path() const { return notebook_.file("Plans.one"); }
  Notebook open_folder() {
    auto notebook = list_notebook_folder(notebook_.path().string(), cache_.path().string());
    EXPECT_TRUE(notebook) << (notebook ? "" : to_string(notebook.error()));
    return notebook ? std::move(*notebook) : Notebook{};
  }
  // The section's cache file in its notebook's replica folder.
  std::string notebook_cache_path() const {
    const std::string folder = section_replica_path(cache_.path().string(),
                                                    std::filesystem::canonical(notebook_.path()).string());
    return cache_file_path(folder, document_of(two_pages().image));
  }
  // Kept open until the test ends, unless the test closes it itself.
  Section& keep(Section section) { return open_.emplace_back(std::move(section)); }

  TempFolder notebook_;
  TempFolder cache_;
  std::shared_ptr<std::atomic<int>> notified_ = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<const SectionNotifier> notifier_ =
      std::make_shared<SectionNotifier>([calls = notified_] { ++*calls; });
  std::deque<Section> open_;
};

}  // namespace notebook::testing
