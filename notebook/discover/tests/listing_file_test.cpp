// The listing file: where it lies, written whole, and read strictly (a malformed file is no snapshot).
#include "notebook/discover/listing_file.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "notebook/local/tests/killed_file.hpp"

namespace notebook {
namespace {

class ListingFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/listing-file-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  void put(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  std::string root_;
};

FolderListing sample() {
  FolderListing listing;
  Read section;
  section.listed = Listed{10, 20};
  section.header = std::vector<std::uint8_t>(kListingHeaderBytes, 0xAB);
  section.length = 10;
  section.held = held::Section{std::nullopt, std::nullopt, onestore::Guid{}};
  listing["a.one"] = section;
  Read locked = section;
  locked.held = held::Locked{};
  listing["Group/b.one"] = locked;
  return listing;
}

TEST_F(ListingFile, IsNamedByTheLocationText) {
  const std::string local = listing_file_path(root_, "/home/ann/Notes");
  EXPECT_TRUE(local.starts_with(root_ + "/listings/"));
  EXPECT_TRUE(local.ends_with(".json"));
  EXPECT_EQ(local.size(), root_.size() + std::string("/listings/").size() + 64 + 5);
  EXPECT_EQ(listing_file_path(root_, "/home/ann/Notes"), local);
  // The same folder reached through a share, or written with a trailing slash, is another notebook.
  EXPECT_NE(listing_file_path(root_, "smb://host/share/Notes"), local);
  EXPECT_NE(listing_file_path(root_, "/home/ann/Notes/"), local);
}

TEST_F(ListingFile, IsWrittenWholeAndReadBack) {
  const std::string path = listing_file_path(root_, "/home/ann/Notes");
  EXPECT_TRUE(read_listing_file(path).empty());  // first opening: no file yet
  ASSERT_TRUE(write_listing_file(path, sample()));
  EXPECT_EQ(read_listing_file(path), sample());

  FolderListing smaller = sample();
  smaller.erase("a.one");
  ASSERT_TRUE(write_listing_file(path, smaller));
  EXPECT_EQ(read_listing_file(path), smaller);
  // Nothing is left beside it.
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(listings_folder(root_))) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1u);
}

TEST_F(ListingFile, AFailedWriteLeavesNothingBehind) {
  // A folder in the file's place (not empty, so the rename cannot replace it).
  const std::string path = listing_file_path(root_, "/home/ann/Notes");
  put(path + "/kept", "x");
  EXPECT_FALSE(write_listing_file(path, sample()));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(listings_folder(root_))) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{std::filesystem::path(path).filename().string()});
  EXPECT_TRUE(std::filesystem::exists(path + "/kept"));
  EXPECT_TRUE(read_listing_file(path).empty());
}

// A save that is still going on: at its first write it tells the parent so and waits to be let go.
// Made in the child, it closes the parent's ends of the two pipes, so that a parent gone lets it go too.
class HeldFile final : public SectionFileIo {
 public:
  HeldFile(int fd, const int (&ready)[2], const int (&go)[2]) : file_(fd), ready_(ready[1]), go_(go[0]) {
    (void)::close(ready[0]);
    (void)::close(go[1]);
  }
  IoResult<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    return file_.read_at(offset, buffer);
  }
  IoResult<std::size_t> write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    if (!held_) {
      held_ = true;
      char signal = 'w';
      if (::write(ready_, &signal, 1) != 1 || ::read(go_, &signal, 1) != 1) ::_exit(3);
    }
    return file_.write_at(offset, bytes);
  }
  IoResult<void> sync() override { return file_.sync(); }

 private:
  LocalFileIo file_;
  int ready_;
  int go_;
  bool held_ = false;
};

// Saves the listing file in a child process through the file `through` makes.
pid_t start_save(const std::string& path, const FolderListing& listing, const TemporaryFileIo& through) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(write_listing_file(path, listing, through) ? 0 : 1);
  return child;
}

int status_of(pid_t child) {
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  return status;
}

std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// What `after` holds that `before` does not.
std::vector<std::string> added(const std::set<std::string>& before, const std::set<std::string>& after) {
  std::vector<std::string> out;
  std::ranges::set_difference(after, before, std::back_inserter(out));
  return out;
}

// A save killed before its first write or before its synchronization leaves its temporary behind; the
// next save in the folder removes it, whichever notebook it is for, and leaves alone the temporary of a
// save still going on in another process and every name that is not one of our temporaries.
TEST_F(ListingFile, TheNextSaveRemovesWhatAKilledSaveLeft) {
  const std::string path = listing_file_path(root_, "/home/ann/Notes");
  const std::string other = listing_file_path(root_, "/home/ann/Other");
  const std::string folder = listings_folder(root_);
  const std::string key = std::filesystem::path(other).filename().string();
  const std::vector<std::string> foreign = {
      ".notes-abc123",                        // a temporary of a name no listing file has
      "." + key + "-abc12",                   // five letters
      "." + key + "-abc12_",                  // not a letter or digit
      key + "-abc123",                        // no leading dot
      ".ABCDEF" + key.substr(6) + "-abc123",  // upper-case digits name no listing file
  };
  for (const std::string& name : foreign) put(folder + "/" + name, "keep");
  std::filesystem::create_directory(folder + "/." + key + "-folder");  // our naming, but no file
  const std::set<std::string> before = names_in(folder);

  // A save of the other notebook still going on, held at its first write.
  int ready[2];
  int go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t live = start_save(other, sample(), [&](int fd) { return std::make_unique<HeldFile>(fd, ready, go); });
  (void)::close(ready[1]);
  (void)::close(go[0]);
  char signal = 0;
  ASSERT_EQ(::read(ready[0], &signal, 1), 1);
  const std::vector<std::string> live_temporary = added(before, names_in(folder));
  ASSERT_EQ(live_temporary.size(), 1u);

  // Two saves of the other notebook killed on the way: each leaves a temporary of its own (the second
  // one's save may already have removed the first's).
  for (const int kill_at : {0, 1}) {
    SCOPED_TRACE(kill_at);
    const std::set<std::string> now = names_in(folder);
    const int status =
        status_of(start_save(other, sample(), [&](int fd) { return std::make_unique<testing::KilledFile>(fd, kill_at); }));
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ASSERT_EQ(added(now, names_in(folder)).size(), 1u);
  }
  ASSERT_GT(names_in(folder).size(), before.size() + 1);

  ASSERT_TRUE(write_listing_file(path, sample()));
  std::set<std::string> expected = before;
  expected.insert(live_temporary.front());
  expected.insert(std::filesystem::path(path).filename().string());
  EXPECT_EQ(names_in(folder), expected);

  // Let go, the live save finishes as if nothing had happened.
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  const int status = status_of(live);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  (void)::close(ready[0]);
  (void)::close(go[1]);
  EXPECT_EQ(read_listing_file(other), sample());
  EXPECT_FALSE(std::filesystem::exists(folder + "/" + live_temporary.front()));
}

TEST_F(ListingFile, AMalformedFileIsNoSnapshot) {
  const std::string read = R"("listed":{"size":1,"modified":2},"length":1,"held":"Locked")";
  struct Case {
    std::string name;
    std::string text;
    std::size_t entries;  // what is read; 0 for a file refused as a whole
  };
  const std::vector<Case> cases = {
      {"well formed", "{\"a.one\":{" + read + "}}", 1},
      {"records as arrays", R"({"a.one":[[1,2],null,1,"Locked"]})", 1},
      {"unknown members ignored", "{\"a.one\":{\"extra\":[1]," + read + "}}", 1},
      {"not JSON", "{\"a.one\":", 0},
      {"empty", "", 0},
      {"a path twice keeps the later", "{\"a.one\":{" + read + "},\"a.one\":{" + read + "}}", 1},
      {"a member twice", "{\"a.one\":{\"length\":1," + read + "}}", 0},
      {"a listed member twice", R"({"a.one":{"listed":{"size":1,"size":1,"modified":2},"length":1,"held":"Locked"}})",
       0},
      {"a missing member", R"({"a.one":{"listed":{"size":1,"modified":2},"held":"Locked"}})", 0},
      {"a number out of range",
       R"({"a.one":{"listed":{"size":1,"modified":2},"length":1,"held":{"Toc":{"unresolved":[],"color":4294967296}}}})",
       0},
      {"a negative size", R"({"a.one":{"listed":{"size":-1,"modified":2},"length":1,"held":"Locked"}})", 0},
      {"a value of the wrong type", R"({"a.one":{"listed":"big","length":1,"held":"Locked"}})", 0},
      {"a document of the wrong size",
       R"({"a.one":{"listed":{"size":1,"modified":2},"length":1,"held":{"Section":{"name":null,"color":null,"document":[1,2]}}}})",
       0},
      {"not an object", "[]", 0},
  };
  const std::string path = listing_file_path(root_, "/n");
  for (const auto& c : cases) {
    put(path, c.text);
    EXPECT_EQ(read_listing_file(path).size(), c.entries) << c.name;
  }
}

}  // namespace
}  // namespace notebook
