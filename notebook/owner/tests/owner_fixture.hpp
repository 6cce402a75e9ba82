// What the owner tests share: a cache made from a section whose pages hold text (so that a one-Text edit
// applies), typing edits into it, answers collected from reply callbacks on the owner's threads, a gate
// that holds a successor until the test lets it go, and a look at the section threads of the process.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/merge/tests/page_support.hpp"
#include "notebook/owner/owner.hpp"
#include "notebook/owner/rebase.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/read/tests/section_fixture.hpp"

namespace notebook::testing {

// Types `with` at the start of the page's first paragraph.
inline onestore::Edit typing(std::size_t page, std::string with = "x", std::uint64_t at = 132670944000000000ull) {
  const auto& ids = text_page(page);
  return onestore::Edit{at, {onestore::op::Page{ids.space, onestore::page_op::Text{*ids.elements[0][0].text, {0, 0},
                                                                                   std::move(with)}}}};
}

// The name Linux keeps for the calling thread.
inline std::string thread_name() {
  char name[16] = {};
  (void)::pthread_getname_np(::pthread_self(), name, sizeof name);  // a test only compares the result
  return name;
}

// The threads of this process named for a section owner.
inline int section_threads() {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name == "onestore-sectio") ++count;
  }
  return count;
}

// An answer delivered by a reply callback, with the name and identity of the thread that delivered it.
template <class T>
class Answer {
 public:
  Reply<T> reply() {
    return Reply<T>([this](NotebookResult<T> value) {
      std::lock_guard lock(mutex_);
      value_.emplace(std::move(value));
      thread_ = std::this_thread::get_id();
      name_ = thread_name();
      ready_.notify_all();
    });
  }
  // Waits up to ten seconds.
  const NotebookResult<T>& wait() {
    std::unique_lock lock(mutex_);
    if (!ready_.wait_for(lock, std::chrono::seconds(10), [&] { return value_.has_value(); })) {
      ADD_FAILURE() << "no answer within ten seconds";
      value_.emplace(notebook_fail(IoErrorKind::TimedOut, "no answer"));
    }
    return *value_;
  }
  bool answered() {
    std::lock_guard lock(mutex_);
    return value_.has_value();
  }
  std::thread::id thread() {
    std::lock_guard lock(mutex_);
    return thread_;
  }
  std::string name() {
    std::lock_guard lock(mutex_);
    return name_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::optional<NotebookResult<T>> value_;
  std::thread::id thread_;
  std::string name_;
};

// Holds whoever waits on it until it is opened; counts the waiters that arrived.
class Gate {
 public:
  void wait() {
    std::unique_lock lock(mutex_);
    ++arrived_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void wait_for_arrival() {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(10), [&] { return arrived_ > 0; })) {
      ADD_FAILURE() << "nobody reached the gate";
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int arrived_ = 0;
};

// A successor that only reloads: it answers no changed space.
inline NotebookResult<RebaseReply> reload_only(SectionShared&, std::optional<std::vector<std::uint8_t>>) {
  return RebaseReply{};
}

// Plain SQL on the owner's own connection, under the cache-owner mutex.
inline std::int64_t owner_int(const SectionCache& cache, const std::string& sql) {
  auto lock = lock_cache_connection(cache);
  if (!lock) {
    ADD_FAILURE() << "lock: " << to_string(lock.error());
    return -1;
  }
  return int_or_fail(lock->db(), sql);
}

inline void owner_exec(const SectionCache& cache, const char* sql) {
  auto lock = lock_cache_connection(cache);
  if (!lock) {
    ADD_FAILURE() << "lock: " << to_string(lock.error());
    return;
  }
  exec_or_fail(lock->db(), sql);
}

// A cache of the text section (or of the image a derived fixture names in its constructor), opened with
// the given successor; stopped at the end of the test.
class OwnerTest : public ::testing::Test {
 protected:
  void SetUp() override { create_or_fail(path(), *image_); }
  void TearDown() override {
    if (cache_) stop_section_owner(*cache_->shared);
  }

  std::string path() const { return folder_.file(name_); }
  // Closes the open cache and makes a fresh one under another name, for the next case of a table.
  void fresh_cache(const std::string& name) {
    close();
    name_ = name + ".cache";
    create_or_fail(path(), *image_);
  }

  const SectionCache& open(SuccessorBody successor = rebase_working_cache) {
    auto opened = open_cache(path(), std::nullopt, std::move(successor));
    if (!opened) {
      ADD_FAILURE() << "open_cache: " << to_string(opened.error());
      std::abort();
    }
    cache_.emplace(std::move(*opened));
    return *cache_;
  }
  void close() {
    if (!cache_) return;
    stop_section_owner(*cache_->shared);
    cache_.reset();
  }

  const Bytes* image_ = &text_section().image;
  TempFolder folder_;
  std::string name_ = "section.cache";
  std::optional<SectionCache> cache_;
};

}  // namespace notebook::testing
