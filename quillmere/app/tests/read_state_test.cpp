// read.json: files read and written back byte for byte, the forms a file may take, what refuses it
// whole (quietly, the refused file kept aside), and the write through a flushed partial file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "quillmere/app/services/read_state.hpp"

namespace quillmere {
namespace {
namespace read_state_test {

namespace fs = std::filesystem;

class ReadStateFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quillmere-read-state-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  void put(const std::string& text) const { std::ofstream(folder_ / "read.json", std::ios::binary) << text; }
  std::string file(const char* name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path folder_;
};

constexpr const char* kPageA = "{11111111-2222-3333-4444-555555555555},1";
constexpr const char* kPageB = "{01111111-2222-3333-4444-555555555555},7";
constexpr const char* kKey = "000102030405060708090a0b0c0d0e0f";

onestore::ExGuid page(const char* text) { return *onestore::parse_ex_guid(text); }

TEST_F(ReadStateFile, FilesComeBackByteForByte) {
  const std::string pages = std::string("[\"") + kPageB + "\",\"" + kPageA + "\"]";
  const std::string files[] = {
      R"({"notebooks":{}})",
      R"({"notebooks":{"/n/Book":{"hidden":false,"sections":{}}}})",
      std::string(R"({"notebooks":{"/n/A":{"hidden":true,"sections":{")") + kKey +
          R"(":{"read":4294967295,"unread":)" + pages + R"(},"ff":{"read":0,"unread":[]}}},"/n/B \"q\"":{"hidden":false,"sections":{}}}})",
  };
  for (const std::string& text : files) {
    SCOPED_TRACE(text);
    put(text);
    ReadState state = load_read_state(folder_);
    EXPECT_EQ(read_state_json(state), text);
    write_read_state(state);
    EXPECT_EQ(file("read.json"), text);
    EXPECT_FALSE(fs::exists(folder_ / "read.partial"));
    EXPECT_FALSE(fs::exists(folder_ / "read.json.bad"));
  }
}

TEST_F(ReadStateFile, FormsAFileMayTake) {
  struct Case {
    const char* what;
    std::string text;
    std::string written;
  };
  const std::string a = std::string("\"") + kPageA + "\"";
  const Case cases[] = {
      {"an array of one element at the root", R"([{"/n":{"sections":{}}}])",
       R"({"notebooks":{"/n":{"hidden":false,"sections":{}}}})"},
      {"records as arrays", R"({"notebooks":{"/n":[true,{"k":[5,[]]}]}})",
       R"({"notebooks":{"/n":{"hidden":true,"sections":{"k":{"read":5,"unread":[]}}}}})"},
      {"unknown keys at every level", R"({"v":2,"notebooks":{"/n":{"x":[{}],"sections":{"k":{"at":1,"read":5,"unread":[]}}}}})",
       R"({"notebooks":{"/n":{"hidden":false,"sections":{"k":{"read":5,"unread":[]}}}}})"},
      {"a path given twice keeps the later", R"({"notebooks":{"/n":{"hidden":true,"sections":{}},"/n":{"sections":{}}}})",
       R"({"notebooks":{"/n":{"hidden":false,"sections":{}}}})"},
      {"a page listed twice is held once", R"({"notebooks":{"/n":{"sections":{"k":{"read":1,"unread":[)" + a + "," + a + "]}}}}}",
       R"({"notebooks":{"/n":{"hidden":false,"sections":{"k":{"read":1,"unread":[)" + a + "]}}}}}"},
      {"white space around it", " \n{\"notebooks\" : {}}\r\n\t", R"({"notebooks":{}})"},

  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto notebooks = parse_read_state(c.text);
    ASSERT_TRUE(notebooks) << notebooks.error();
    ReadState state;
    state.path = folder_ / "read.json";
    state.notebooks = std::move(*notebooks);
    EXPECT_EQ(read_state_json(state), c.written);
  }
}

TEST_F(ReadStateFile, WhatRefusesTheWholeFile) {
  struct Case {
    std::string text;
    const char* failure;
  };
  const Case cases[] = {
      {"{}", "missing field `notebooks` at line 1 column 3"},
      {R"({"notebooks":{"/n":{"hidden":true}}})", "missing field `sections` at line 1 column 35"},
      {R"({"notebooks":{"/n":{"sections":{"k":{"read":4294967296,"unread":[]}}}}})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 45"},
      {R"({"notebooks":{"/n":{"sections":{"k":{"read":-1,"unread":[]}}}}})",
       "invalid value: integer `-1`, expected u32 at line 1 column 45"},
      {R"({"notebooks":{"/n":{"sections":{"k":{"read":1.5,"unread":[]}}}}})",
       "invalid type: floating point `1.5`, expected u32 at line 1 column 45"},
      {R"({"notebooks":{"/n":{"sections":{"k":{"read":1,"unread":["p"]}}}}})", "Invalid extended GUID at line 1 column 57"},
      {R"({"notebooks":{"/n":{"hidden":false,"hidden":true,"sections":{}}}})", "duplicate field `hidden` at line 1 column 45"},
      {R"({"notebooks":{}} x)", "trailing characters at line 1 column 18"},
      {R"([{}, {}])", "trailing characters at line 1 column 6"},
      {R"({"notebooks":[]})", "invalid type: sequence, expected a map at line 1 column 14"},
      {"[]", "invalid length 0, expected struct Reads with 1 element at line 1 column 3"},
      {"null", "invalid type: null, expected struct Reads at line 1 column 1"},
      {R"({"notebooks":{"/n":[false]}})", "invalid length 1, expected struct Section with 2 elements at line 1 column 27"},
      {R"({"notebooks":{"/n":true}})", "invalid type: boolean `true`, expected struct Section at line 1 column 20"},
      {R"({"notebooks":{"/n":{"sections":{"k":[7]}}}})", "invalid length 1, expected struct Kept with 2 elements at line 1 column 40"},
      {R"({"notebooks":{"/n":{"sections":{"k":"read"}}}})",
       "invalid type: string \"read\", expected struct Kept at line 1 column 37"},
      {R"({"notebooks":{"/n":{"sections":{"k":{"read":1,"unread":{}}}}}})",
       "invalid type: map, expected a sequence at line 1 column 56"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto notebooks = parse_read_state(c.text);
    ASSERT_FALSE(notebooks);
    EXPECT_EQ(notebooks.error(), c.failure);
  }
}

TEST_F(ReadStateFile, ARefusedFileIsKeptAsideAndReplacedByTheNextWrite) {
  const std::string refused = R"({"notebooks":{"/n":{"sections":{"k":{"read":-1,"unread":[]}}}}})";
  put(refused);
  std::ofstream(folder_ / "read.json.bad") << "an older one";
  ::testing::internal::CaptureStderr();
  ReadState state = load_read_state(folder_);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a refused file is quiet";
  EXPECT_TRUE(state.notebooks.empty());
  EXPECT_EQ(file("read.json.bad"), refused);
  EXPECT_EQ(file("read.json"), refused) << "left until the next write";
  toggle_show_unread(state, "/n");
  EXPECT_EQ(file("read.json"), R"({"notebooks":{"/n":{"hidden":true,"sections":{}}}})");
  EXPECT_EQ(file("read.json.bad"), refused);

  // A missing file is no refusal: nothing is kept.
  fs::remove(folder_ / "read.json.bad");
  fs::remove(folder_ / "read.json");
  EXPECT_TRUE(load_read_state(folder_).notebooks.empty());
  EXPECT_FALSE(fs::exists(folder_ / "read.json.bad"));
}

TEST_F(ReadStateFile, UnreadPagesAreInIdentityOrder) {
  ReadState state;
  state.path = folder_ / "read.json";
  state.notebooks["/n"].sections["k"] = ReadSection{9, {page(kPageA), page(kPageB)}};
  // B's GUID begins with 0x01 against A's 0x11: B first, though both texts begin "{".
  EXPECT_EQ(read_state_json(state), std::string(R"({"notebooks":{"/n":{"hidden":false,"sections":{"k":{"read":9,"unread":[")") +
                                        kPageB + "\",\"" + kPageA + "\"]}}}}}");
}

TEST_F(ReadStateFile, AFailedWriteSaysSoAndKeepsTheOldFile) {
  put(R"({"notebooks":{}})");
  ReadState state = load_read_state(folder_);
  fs::create_directory(folder_ / "read.partial");
  fs::create_directory(folder_ / "read.partial" / "inside");
  state.notebooks["/n"].hidden = true;
  ::testing::internal::CaptureStderr();
  write_read_state(state);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Keeping what was read failed: Is a directory\n");
  EXPECT_EQ(file("read.json"), R"({"notebooks":{}})");
}

}  // namespace read_state_test
}  // namespace
}  // namespace quillmere
