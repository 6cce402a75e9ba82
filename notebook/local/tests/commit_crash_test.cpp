// A real commit of a section file killed at each of its writes and synchronizations: whatever step the
// process dies at, the file on disk opens as a section, holding either the old revision or the new one.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "notebook/local/storage.hpp"
#include "notebook/local/tests/killed_file.hpp"
#include "notebook/local/tests/local_support.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/pages.hpp"
#include "onestore/section/tests/section_support.hpp"

namespace notebook {
namespace {
namespace commit_crash_test {

using testing::Bytes;

// Commits `t` to the file in a child process that kills itself at step `kill_at`; true when the child
// finished the commit instead.
bool commit_in_child(const std::string& path, const onestore::Transaction& t, int kill_at) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) ::_exit(2);
    testing::KilledFile file(fd, kill_at);
    ::_exit(commit_transaction(file, t) ? 0 : 1);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  if (WIFSIGNALED(status)) {
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    return false;
  }
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  return true;
}

TEST(CommitCrash, EveryStepLeavesASectionThatOpens) {
  onestore::testing::SectionSpec spec;
  spec.seed = 11;
  onestore::testing::PageSpec page;
  page.title = "Kept";
  spec.pages.push_back(page);
  const auto store = onestore::testing::build_section(spec);
  const Bytes& old_image = store.image;

  onestore::OpenSection section = onestore::testing::open_or_fail(old_image);
  const auto& first = store.pages[0];
  ASSERT_TRUE(onestore::testing::edit_property(section, first.space, first.page, onestore::kModifiedPid,
                                               onestore::testing::u32_bytes(0x61000000)));
  auto committed = onestore::commit_section(section);
  ASSERT_TRUE(committed && *committed);
  const onestore::Transaction& t = **committed;
  auto new_image = onestore::image_after(old_image, &t);
  ASSERT_TRUE(new_image);

  testing::TempFolder folder;
  const auto path = folder.file("Section.one");
  bool finished = false;
  int kills = 0;
  for (int n = 0; !finished && n < 64; ++n) {
    testing::write_file(path, old_image);
    finished = commit_in_child(path, t, n);
    if (!finished) ++kills;
    const Bytes on_disk = testing::read_file(path);
    auto reopened = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), on_disk);
    ASSERT_TRUE(reopened) << "killed at step " << n << ": " << to_string(reopened.error());
    const bool counted = !std::equal(on_disk.begin() + 96, on_disk.begin() + 100, old_image.begin() + 96);
    if (counted) {
      // The new revision is visible: everything it refers to is in the file.
      ASSERT_EQ(on_disk.size(), new_image->size()) << n;
      EXPECT_TRUE(std::equal(new_image->begin() + 100, new_image->begin() + 212, on_disk.begin() + 100)) << n;
      EXPECT_TRUE(std::equal(new_image->begin() + 252, new_image->end(), on_disk.begin() + 252)) << n;
    } else {
      // The old revision is what a reader finds: its bytes are where they were.
      onestore::OpenSection old_section = onestore::testing::open_or_fail(old_image);
      auto old_pages = onestore::list_pages(old_section);
      auto pages = onestore::list_pages(*reopened);
      ASSERT_TRUE(old_pages && pages);
      EXPECT_EQ(pages->size(), old_pages->size()) << n;
    }
  }
  EXPECT_TRUE(finished);
  EXPECT_GE(kills, 9);  // append, patches, syncs, header pieces, count, stamp
  EXPECT_EQ(testing::read_file(path), *new_image);
}

// In a child process, so that the poisoned lock does not outlive the test.
TEST(FileLockPoison, AnOperationEndedByAnExceptionStopsEveryLaterOne) {
  testing::TempFolder folder;
  const auto path = folder.file("Section.one");
  testing::write_file(path, testing::small_section());
  const pid_t child = ::fork();
  if (child == 0) {
    int code = 0;
    if (!read_local_file(path)) code |= 1;
    try {
      auto guard = lock_section_file(path, true);
      if (!guard) ::_exit(2);
      throw std::runtime_error("ended in the middle of a write");
    } catch (const std::runtime_error&) {
    }
    auto after = read_local_file(path);
    if (after || to_string(after.error()) != "A file operation panicked in this process" ||
        after.error().kind != IoErrorKind::Other) {
      code |= 4;
    }
    auto commit = commit_local_file(path, onestore::Transaction{});
    if (commit || commit.error().state != CommitState::NotCommitted) code |= 8;
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // This process's lock is untouched.
  EXPECT_TRUE(read_local_file(path));
}

}  // namespace commit_crash_test
}  // namespace
}  // namespace notebook
