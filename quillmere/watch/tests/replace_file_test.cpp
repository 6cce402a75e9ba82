// State files replaced through a flushed partial file: the new bytes land whole, a stale or linked
// partial name is never written through, a failure leaves the old file, and a process killed at any
// step of a replacement leaves the old file or the new one whole.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "quillmere/watch/replace_file.hpp"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

class ReplaceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quillmere-replace-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    set_replace_hook(nullptr);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  static std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path root_;
};

TEST_F(ReplaceFileTest, PartialNameIsTheSiblingWithItsExtensionReplaced) {
  EXPECT_EQ(partial_beside("/c/quillmere/settings.json"), fs::path("/c/quillmere/settings.partial"));
  EXPECT_EQ(partial_beside("/c/read.json"), fs::path("/c/read.partial"));
  EXPECT_EQ(partial_beside("/c/names"), fs::path("/c/names.partial"));
}

TEST_F(ReplaceFileTest, WritesTheNewBytesAndLeavesNoPartialFile) {
  const fs::path file = root_ / "read.json";
  ASSERT_TRUE(replace_file(file, "old"));
  ASSERT_TRUE(replace_file(file, "the new text", 0600));
  EXPECT_EQ(contents(file), "the new text");
  EXPECT_FALSE(fs::exists(root_ / "read.partial"));
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ReplaceFileTest, StalePartialLinkIsReplacedNotWrittenThrough) {
  const fs::path file = root_ / "settings.json";
  const fs::path victim = root_ / "elsewhere";
  std::ofstream(victim) << "untouched";
  fs::create_symlink(victim, root_ / "settings.partial");
  ASSERT_TRUE(replace_file(file, "{}"));
  EXPECT_EQ(contents(file), "{}");
  EXPECT_EQ(contents(victim), "untouched");
}

TEST_F(ReplaceFileTest, FailedRenameKeepsTheOldFileAndRemovesThePartial) {
  // A folder where the file should be: the rename fails, and the folder stays as it was.
  const fs::path file = root_ / "settings.json";
  fs::create_directory(file);
  std::ofstream(file / "inside") << "kept";
  auto replaced = replace_file(file, "{}");
  ASSERT_FALSE(replaced);
  EXPECT_FALSE(replaced.error().empty());
  EXPECT_EQ(contents(file / "inside"), "kept");
  EXPECT_FALSE(fs::exists(root_ / "settings.partial"));
}

TEST_F(ReplaceFileTest, MissingFolderFailsWithTheSystemText) {
  auto replaced = replace_file(root_ / "absent" / "read.json", "{}");
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error(), "No such file or directory");
}

// The step at which the child kills itself, read by the hook.
ReplaceStep g_kill_at = ReplaceStep::Written;

void kill_at_step(ReplaceStep step, const fs::path&) {
  if (step == g_kill_at) ::raise(SIGKILL);
}

TEST_F(ReplaceFileTest, KilledAtEachStepLeavesTheOldOrTheNewFileWhole) {
  const std::string old_text(100000, 'o');
  const std::string new_text(150000, 'n');
  struct Case {
    ReplaceStep step;
    bool new_file;
  };
  const Case cases[] = {{ReplaceStep::Written, false},
                        {ReplaceStep::Synced, false},
                        {ReplaceStep::Renamed, true},
                        {ReplaceStep::FolderSynced, true}};
  for (const Case& c : cases) {
    const fs::path file = root_ / "state.json";
    ASSERT_TRUE(replace_file(file, old_text));
    g_kill_at = c.step;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      set_replace_hook(&kill_at_step);
      (void)replace_file(file, new_text);
      ::_exit(0);  // the hook did not fire: the parent sees a clean exit and fails
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const int step = static_cast<int>(c.step);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "step " << step;
    EXPECT_EQ(contents(file), c.new_file ? new_text : old_text) << "step " << step;
    // The next replacement goes through whatever the kill left behind.
    ASSERT_TRUE(replace_file(file, "after")) << "step " << step;
    EXPECT_EQ(contents(file), "after");
    EXPECT_FALSE(fs::exists(root_ / "state.partial"));
  }
}

}  // namespace
}  // namespace quillmere
