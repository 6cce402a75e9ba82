// The listing file: where it lies, written whole, and read strictly (a malformed file is no snapshot).
#include "notebook/discover/listing_file.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
      {"a path twice", "{\"a.one\":{" + read + "},\"a.one\":{" + read + "}}", 0},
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
