// The user's private folders for recordings and copies: what another user may have put in their place
// first (a folder of theirs, an open folder, a link) and files made only where nothing stands.
#include "quillmere/library/private_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "quillmere/library/tests/library_fixture.hpp"

namespace quillmere {
namespace private_folder_test {

namespace fs = std::filesystem;
using library_testing::TempFolder;

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0);
  return info.st_mode & 0777;
}

TEST(PrivateFolder, WhatStandsInTheFoldersPlaceFirst) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& place, const fs::path& elsewhere)> plant;
    std::optional<std::string> refusal;  // the start of the error, or none when the folder is used
    bool root_only = false;
  };
  const Case cases[] = {
      {"nothing", [](const fs::path&, const fs::path&) {}, std::nullopt},
      {"a folder of ours open to everyone",
       [](const fs::path& place, const fs::path&) {
         fs::create_directory(place);
         ::chmod(place.c_str(), 0777);
       },
       std::nullopt},
      {"a link to another folder",
       [](const fs::path& place, const fs::path& elsewhere) { fs::create_directory_symlink(elsewhere, place); },
       "Cannot open the folder"},
      {"another user's folder",
       [](const fs::path& place, const fs::path&) {
         fs::create_directory(place);
         ::chmod(place.c_str(), 0700);
         EXPECT_EQ(::chown(place.c_str(), 65534, 65534), 0);
       },
       "The folder", true},
      {"a file", [](const fs::path& place, const fs::path&) { std::ofstream(place) << "x"; }, "Cannot open the folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.root_only && ::geteuid() != 0) continue;
    TempFolder runtime;
    TempFolder elsewhere;
    ::chmod(runtime.path().c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    const fs::path place = runtime / "Quillmere Recordings";
    c.plant(place, elsewhere.path());
    auto folder = private_folder("Quillmere Recordings");
    if (c.refusal) {
      ASSERT_FALSE(folder);
      EXPECT_TRUE(folder.error().starts_with(*c.refusal)) << folder.error();
      EXPECT_TRUE(fs::is_empty(elsewhere.path()));
      continue;
    }
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(*folder, place);
    EXPECT_EQ(mode_of(place), 0700u);
  }
}

TEST(PrivateFolder, AFileIsMadeOnlyWhereNothingStands) {
  TempFolder folder;
  TempFolder elsewhere;
  const fs::path victim = elsewhere / "victim";
  std::ofstream(victim) << "the user's file";
  fs::create_symlink(victim, folder / "41.wav");       // a planted link where the recording would go
  std::ofstream(folder / "41-1.wav") << "an earlier recording";
  auto made = create_private_file(folder.path(), "41", "wav");
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(*made, folder / "41-2.wav");
  EXPECT_EQ(mode_of(*made), 0600u);
  EXPECT_EQ(read_file(victim), "the user's file");
  EXPECT_EQ(read_file(folder / "41-1.wav"), "an earlier recording");
  EXPECT_EQ(fs::file_size(*made), 0u);

  for (int i = 3; i < 100; ++i) ASSERT_TRUE(create_private_file(folder.path(), "41", "wav"));
  auto full = create_private_file(folder.path(), "41", "wav");
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error(), "No name is free in " + folder.path().string());
  EXPECT_FALSE(create_private_file(folder / "missing", "41", "wav"));
}

}  // namespace private_folder_test
}  // namespace quillmere
