// What the synchronization tests that kill a child process share: the edits the child queues, a test
// of each place with its file put back to the two-page section and a fresh cache for each run, the
// child forked with a pipe over which it acknowledges edits (a planned index and the queued id of each),
// and what the parent checks once passes have run over what the child left: passes until the section is
// idle, then every acknowledged edit published with its receipt, the queue empty and the cached base
// equal to the file.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/cache/tests/sync_support.hpp"
#include "notebook/sync/pass.hpp"
#include "notebook/sync/tests/places.hpp"

namespace notebook::testing {

// The three edits a child queues, by planned index: a paragraph on the first page, a picture on the
// second, a paragraph on the second.
inline constexpr const char* kFirstText = "kept through a crash";
inline constexpr const char* kLastText = "queued after the first batch";
inline std::vector<onestore::Op> planned_edit(std::size_t index) {
  switch (index) {
    case 0: return {paragraph_op(0, 10, kFirstText)};
    case 1: return {picture_op(1, 20)};
    default: return {paragraph_op(1, 30, kLastText)};
  }
}

// Sends one acknowledgement; false when the pipe took less.
inline bool send_acknowledged(int to, std::size_t index, std::int64_t id) {
  const std::int64_t record[2] = {static_cast<std::int64_t>(index), id};
  return ::write(to, record, sizeof record) == static_cast<ssize_t>(sizeof record);
}

// The acknowledged edits until the pipe ends, by planned index.
inline std::map<std::size_t, std::int64_t> read_acknowledged(int from) {
  std::map<std::size_t, std::int64_t> acknowledged;
  std::int64_t record[2];
  std::size_t have = 0;
  auto* bytes = reinterpret_cast<std::uint8_t*>(record);
  for (;;) {
    const ssize_t got = ::read(from, bytes + have, sizeof record - have);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    have += static_cast<std::size_t>(got);
    if (have == sizeof record) {
      acknowledged[static_cast<std::size_t>(record[0])] = record[1];
      have = 0;
    }
  }
  return acknowledged;
}

// A child process's wait status, once it ended.
inline int reaped(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

struct ChildEnd {
  std::map<std::size_t, std::int64_t> acknowledged;
  int status = 0;  // its wait status
};
// A child forked to run `body` with the write end of the pipe (it must end the process itself); the
// acknowledgements it sent until it ended, and how it ended. A failed pipe or fork fails the test.
inline ChildEnd run_child(const std::function<void(int report)>& body) {
  ChildEnd end;
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) {
    ADD_FAILURE() << "pipe failed";
    return end;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_ends[0]);
    body(pipe_ends[1]);
    ::_exit(100);
  }
  ::close(pipe_ends[1]);
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    ::close(pipe_ends[0]);
    return end;
  }
  end.acknowledged = read_acknowledged(pipe_ends[0]);
  ::close(pipe_ends[0]);
  end.status = reaped(pid);
  return end;
}

// Passes until the section is idle, at most `passes`; a failed pass fails the test. Whether it became
// idle.
inline bool pass_until_idle(const SectionCache& cache, SectionStorage& storage, int passes = 6) {
  for (int pass = 0; pass < passes; ++pass) {
    auto idle = sync_is_idle(cache, storage);
    EXPECT_TRUE(idle) << to_string(idle.error());
    if (!idle) return false;
    if (*idle) return true;
    auto outcome = run_sync_batches(cache, storage);
    EXPECT_TRUE(outcome) << "pass " << pass << ": " << to_string(outcome.error());
    if (!outcome) return false;
  }
  return false;
}

// A test of each place, its section file in `share_folder` on a share.
class KilledAtPlace : public ::testing::TestWithParam<Where> {
 protected:
  explicit KilledAtPlace(std::string share_folder) : share_folder_(std::move(share_folder)) {}
  void SetUp() override {
    SKIP_WITHOUT_SERVERS(GetParam());
    place_ = place_of(GetParam(), folder_, share_folder_, "Section.one");
  }
  void TearDown() override { place_.remove(); }

  // The section file put back to the two-page section, and a fresh cache of it in `caches`: its path.
  std::string fresh_section(const TempFolder& caches) const {
    const std::string cache_path = caches.file("Section.sqlite");
    put_section(place_.file, two_pages().image);
    create_or_fail(cache_path, two_pages().image);
    return cache_path;
  }

  // The cache at `cache_path` opened again, and passes run over what the child left until the section
  // is idle; none when the cache or the storage could not be made (the test has failed then). The
  // caller stops its owner.
  std::optional<SectionCache> reopened_until_idle(const std::string& cache_path) const {
    auto cache = open_cache(cache_path, std::nullopt);
    if (!cache) {
      ADD_FAILURE() << to_string(cache.error());
      return std::nullopt;
    }
    auto built = place_.storage();
    if (!built) {
      ADD_FAILURE() << "the storage could not be made";
      stop_section_owner(*cache->shared);
      return std::nullopt;
    }
    StepStorage storage(std::move(built));
    EXPECT_TRUE(pass_until_idle(*cache, storage));
    return std::move(*cache);
  }

  TempFolder folder_;
  Place place_;

 private:
  std::string share_folder_;
};

// Every acknowledged edit has its receipt, no batch, edit or payload is left, and the base is `image`.
inline void expect_published_and_empty(const SectionCache& cache,
                                       const std::map<std::size_t, std::int64_t>& acknowledged, const Bytes& image) {
  auto checked = with_cache_connection(cache, [&](Connection& db) -> NotebookResult<void> {
    for (const auto& [index, id] : acknowledged) {
      auto outcome = edit_outcome(db, static_cast<std::uint64_t>(id), std::nullopt);
      if (!outcome) return std::unexpected(outcome.error());
      EXPECT_TRUE(*outcome && std::holds_alternative<edit_outcome_kind::Published>(**outcome)) << "edit " << index;
    }
    for (const char* table : {"batches", "edits", "payloads"}) {
      auto rows = query_int64(db, std::string("SELECT count(*) FROM ") + table);
      if (!rows) return notebook_fail(rows.error());
      EXPECT_EQ(*rows, 0) << table;
    }
    auto base = read_base_image(db);
    if (!base) return std::unexpected(base.error());
    EXPECT_TRUE(*base == image) << "the cached base is not the file";
    return {};
  });
  EXPECT_TRUE(checked) << (checked ? "" : to_string(checked.error()));
}

}  // namespace notebook::testing
