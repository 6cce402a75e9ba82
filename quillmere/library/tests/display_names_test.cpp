// The names the user gave notebooks: the file's form, its lenient reading, and stores that run at once
// in threads and in two processes without losing a name.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "quillmere/library/display_names.hpp"
#include "quillmere/library/library.hpp"
#include "quillmere/library/tests/library_fixture.hpp"

namespace quillmere {
namespace {

namespace lt = library_testing;

TEST(DisplayNames, TheFileAndItsReading) {
  EXPECT_EQ(display_names_text({}), "{}");
  EXPECT_EQ(display_names_text({{"/b", "Two"}, {"/a", "One"}}), "{\n  \"/a\": \"One\",\n  \"/b\": \"Two\"\n}");
  lt::TempFolder folder;
  const std::filesystem::path cache = folder / "cache";
  std::filesystem::create_directories(cache);
  EXPECT_EQ(notebook_display_name(cache, "/notes/Work/"), "Work");
  EXPECT_EQ(notebook_display_name(cache, "smb://files/notes/Shared"), "Shared");
  std::ofstream(cache / "display-names.json") << "[1, 2]";
  EXPECT_TRUE(read_display_names(cache / "display-names.json").empty());
  ASSERT_TRUE(store_display_name(cache, "/notes/Work", "Garden").has_value());  // a broken file is replaced
  ASSERT_TRUE(store_display_name(cache, "/notes/Home", "House").has_value());
  EXPECT_EQ(stored_display_name(cache, "/notes/Work"), "Garden");
  EXPECT_EQ(stored_display_name(cache, "/notes/Home"), "House");
  EXPECT_EQ(stored_display_name(cache, "/notes/Work/"), std::nullopt);  // byte-equal paths only
  EXPECT_FALSE(std::filesystem::exists(cache / "display-names.partial"));
}

TEST(DisplayNames, ReadingIsLenient) {
  lt::TempFolder folder;
  const std::filesystem::path file = folder / "display-names.json";
  struct Case {
    const char* text;
    std::map<std::string, std::string> names;
  };
  const Case cases[] = {
      {"{\"/a\": \"One\"}", {{"/a", "One"}}},
      {"{\"/a\": 1}", {}},
      {"not json", {}},
      {"\"text\"", {}},
      {"{}", {}},
  };
  for (const Case& c : cases) {
    std::ofstream(file, std::ios::trunc) << c.text;
    EXPECT_EQ(read_display_names(file), c.names) << c.text;
  }
  EXPECT_TRUE(read_display_names(folder / "missing.json").empty());
}

TEST(DisplayNames, StoringTheSameNameAgainRewritesTheSameText) {
  lt::TempFolder folder;
  const Library library = new_library("/notes/Work", "Work", folder.path().string());
  ASSERT_TRUE(store_display_name(library, "Garden").has_value());
  const std::string first = display_names_text(read_display_names(folder / "display-names.json"));
  ASSERT_TRUE(store_display_name(library, "Garden").has_value());
  std::ifstream in(folder / "display-names.json");
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(text, first);
  EXPECT_EQ(text, "{\n  \"/notes/Work\": \"Garden\"\n}");
}

TEST(DisplayNames, AFailedWriteLeavesTheOldFile) {
  lt::TempFolder folder;
  ASSERT_TRUE(store_display_name(folder.path(), "/a", "One").has_value());
  // The staging name taken by a folder: the write cannot happen.
  std::filesystem::create_directories(folder / "display-names.partial/inside");
  EXPECT_FALSE(store_display_name(folder.path(), "/b", "Two").has_value());
  EXPECT_EQ(read_display_names(folder / "display-names.json"), (std::map<std::string, std::string>{{"/a", "One"}}));
}

TEST(DisplayNames, StoresAtOnceInThreadsLoseNoName) {
  lt::TempFolder folder;
  constexpr int kThreads = 8;
  constexpr int kEach = 6;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        const std::string path = "/notes/" + std::to_string(t) + "/" + std::to_string(i);
        EXPECT_TRUE(store_display_name(folder.path(), path, "Name").has_value());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(read_display_names(folder / "display-names.json").size(), std::size_t{kThreads * kEach});
}

TEST(DisplayNames, StoresAtOnceInTwoProcessesLoseNoName) {
  lt::TempFolder folder;
  constexpr int kEach = 25;
  const auto store_all = [&](const std::string& prefix) {
    bool stored = true;
    for (int i = 0; i < kEach; ++i) {
      stored = store_display_name(folder.path(), prefix + std::to_string(i), "Name").has_value() && stored;
    }
    return stored;
  };
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(store_all("/child/") ? 0 : 1);
  EXPECT_TRUE(store_all("/parent/"));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(read_display_names(folder / "display-names.json").size(), std::size_t{2 * kEach});
}

}  // namespace
}  // namespace quillmere
