// Tag pictures: their names, the mapping file read leniently and merged, pictures stored once under their
// content's name, and refusals that touch nothing.
#include "notebook/commands/tags.hpp"

#include <thread>

#include "notebook/commands/shared_files.hpp"
#include "notebook/commands/tests/lib_support.hpp"

namespace notebook {
namespace {

using testing::Bytes;
using testing::bytes_of;
using testing::outcome;

constexpr const char* kAbcDigest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

std::string digits(char c, std::size_t n = 64) { return std::string(n, c); }

// "name/shape=art@mapped" per mapping, the art cut to its first 6 characters and extension.
std::string summary(const std::vector<TagMapping>& list) {
  std::string out;
  for (const TagMapping& m : list) {
    const std::string art = m.art.size() > 6 ? m.art.substr(0, 6) + m.art.substr(m.art.rfind('.')) : m.art;
    out += (out.empty() ? "" : " ") + m.name + "/" + std::to_string(m.shape) + "=" + art + "@" + std::to_string(m.mapped);
  }
  return out;
}

TEST(TagArt, PictureNames) {
  EXPECT_EQ(sha256_hex_key(bytes_of("abc"), "png"), std::string(kAbcDigest) + ".png");
  EXPECT_EQ(sha256_hex_key(bytes_of("abc"), "svg"), std::string(kAbcDigest) + ".svg");
  const struct {
    std::string name;
    bool expected;
  } names[] = {
      {std::string(kAbcDigest) + ".png", true},
      {digits('0') + ".svg", true},
      {digits('f') + ".png", true},
      {digits('F') + ".png", false},
      {"BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD.png", false},
      {digits('a') + ".png.png", false},
      {digits('a', 63) + ".png", false},
      {digits('a', 65) + ".png", false},
      {digits('a') + ".PNG", false},
      {digits('a') + ".jpg", false},
      {digits('a') + ".pn", false},
      {digits('a') + "png", false},
      {digits('g') + ".png", false},
      {"../" + digits('a', 61) + ".png", false},
      {"", false},
  };
  for (const auto& c : names) EXPECT_EQ(is_tag_art_name(c.name), c.expected) << c.name;
}

TEST(TagArt, MappingsReadLeniently) {
  const std::string a = digits('a') + ".png", b = digits('b') + ".svg";
  const auto mapping = [](const std::string& name, int shape, const std::string& art, int stamp) {
    return R"({"name":")" + name + R"(","shape":)" + std::to_string(shape) + R"(,"art":")" + art + R"(","mapped":)" +
           std::to_string(stamp) + "}";
  };
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"{}", ""},
      {"not json", ""},
      {"[1, \"x\", null]", ""},
      {"[" + mapping("Idea", 3, a, 5) + "," + mapping("Idea", 4, a, 1) + "]", "Idea/3=aaaaaa.png@5 Idea/4=aaaaaa.png@1"},
      // The same tag: the later stamp in the first one's place; equal stamps, the greater picture name.
      {"[" + mapping("Idea", 3, a, 5) + "," + mapping("To Do", 1, a, 1) + "," + mapping("Idea", 3, b, 6) + "]",
       "Idea/3=bbbbbb.svg@6 To Do/1=aaaaaa.png@1"},
      {"[" + mapping("Idea", 3, a, 5) + "," + mapping("Idea", 3, b, 5) + "]", "Idea/3=bbbbbb.svg@5"},
      {"[" + mapping("Idea", 3, b, 5) + "," + mapping("Idea", 3, a, 5) + "]", "Idea/3=bbbbbb.svg@5"},
      // Not a picture name (no reaching out of the tags folder either), not a mapping: skipped.
      {"[" + mapping("Idea", 3, digits('a', 63) + ".png", 5) + "," + mapping("Two", 3, "../../a.one", 5) + "," +
           mapping("Big", 65536, a, 5) + "," + mapping("Neg", 1, a, -1) + "," + mapping("Ok", 0, a, 0) + "]",
       "Ok/0=aaaaaa.png@0"},
      // The array form, unknown keys, a key given twice.
      {R"([["Idea", 2, ")" + a + R"(", 9], {"name":"x","name":"Task","shape":1,"art":")" + b +
           R"(","mapped":1,"colour":"red"}])",
       "Idea/2=aaaaaa.png@9 Task/1=bbbbbb.svg@1"},
  };
  for (const auto& c : cases) EXPECT_EQ(summary(tag_mappings_from_bytes(bytes_of(c.text))), c.expected) << c.text;
}

class TagSave : public testing::NotebookFolder {
 protected:
  std::string art_file(const std::string& name) const { return std::string(kTagArtFolder) + "/" + name; }
};

TEST_F(TagSave, OnePictureForTwoTagsAndANewerPictureInPlace) {
  EXPECT_EQ(summary(*read_tag_mappings(storage_)), "");
  const Bytes star = {'s', 't', 'a', 'r'}, flag = {'f', 'l', 'a', 'g'};
  auto first = set_tag_art(storage_, "Idea", 3, star, "png");
  ASSERT_TRUE(first) << outcome(first);
  auto second = set_tag_art(storage_, "To Do", 1, star, "png");
  ASSERT_TRUE(second) << outcome(second);
  const std::string star_name = sha256_hex_key(star, "png");
  ASSERT_EQ(second->size(), 2u);
  EXPECT_EQ((*second)[0].art, star_name);
  EXPECT_EQ((*second)[1].art, star_name);
  EXPECT_LT((*second)[0].mapped, (*second)[1].mapped);
  EXPECT_EQ(names(kTagArtFolder), std::vector<std::string>{star_name});
  EXPECT_EQ(names(kSharedFolder), (std::vector<std::string>{"tags", "tags.json"}));

  auto third = set_tag_art(storage_, "Idea", 3, flag, "svg");
  ASSERT_TRUE(third) << outcome(third);
  ASSERT_EQ(third->size(), 2u);
  EXPECT_EQ((*third)[0].name, "Idea");
  EXPECT_EQ((*third)[0].art, sha256_hex_key(flag, "svg"));
  EXPECT_EQ((*third)[1].name, "To Do");
  EXPECT_EQ(names(kTagArtFolder).size(), 2u);
  auto read_back = read_tag_art(storage_, star_name);
  ASSERT_TRUE(read_back) << outcome(read_back);
  EXPECT_EQ(*read_back, star);
  EXPECT_EQ(*read_tag_mappings(storage_), *third);
}

TEST_F(TagSave, TheFileLayoutAndAnObjectReplacedByAList) {
  write(kTagsPath, "{}");
  EXPECT_EQ(summary(*read_tag_mappings(storage_)), "");
  auto set = set_tag_art(storage_, "Idea", 3, bytes_of("abc"), "png");
  ASSERT_TRUE(set) << outcome(set);
  ASSERT_EQ(set->size(), 1u);
  EXPECT_EQ(read(kTagsPath), "[\n  {\n    \"name\": \"Idea\",\n    \"shape\": 3,\n    \"art\": \"" +
                                 std::string(kAbcDigest) + ".png\",\n    \"mapped\": " +
                                 std::to_string((*set)[0].mapped) + "\n  }\n]");
  EXPECT_EQ(read(art_file(std::string(kAbcDigest) + ".png")), "abc");
}

TEST_F(TagSave, RefusalsTouchNothing) {
  const Bytes limit(kSharedFileLimit, 1), over(kSharedFileLimit + 1, 1);
  const struct {
    std::string name;
    std::span<const std::uint8_t> picture;
    std::string extension;
    std::string expected;
  } cases[] = {
      {"Idea", bytes_of("abc"), "PNG", "invalid input parameter|invalid input parameter"},
      {"Idea", bytes_of("abc"), "jpg", "invalid input parameter|invalid input parameter"},
      {"Idea", bytes_of("abc"), "png ", "invalid input parameter|invalid input parameter"},
      {"Idea", over, "png", "invalid input parameter|invalid input parameter"},
      // Written as it is, such a name would leave a file no reader takes, and every mapping with it.
      {"\xC3\x28", bytes_of("abc"), "png", "invalid input parameter|A tag name must be UTF-8"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(set_tag_art(storage_, c.name, 1, c.picture, c.extension)), c.expected) << c.extension;
    EXPECT_TRUE(storage_.calls.empty()) << c.extension;
  }
  EXPECT_FALSE(std::filesystem::exists(at(kSharedFolder)));
  EXPECT_EQ(outcome(set_tag_art(storage_, "Idea", 1, limit, "png")), "ok");
}

TEST_F(TagSave, ReadingAPicture) {
  const std::string name = sha256_hex_key(bytes_of("abc"), "png");
  ASSERT_TRUE(set_tag_art(storage_, "Idea", 3, bytes_of("abc"), "png"));
  storage_.calls.clear();
  const struct {
    std::string name;
    std::string expected;
  } cases[] = {
      {name, "ok"},
      {"../tags.json", "invalid input parameter|invalid input parameter"},
      {digits('A') + ".png", "invalid input parameter|invalid input parameter"},
      {digits('a') + ".png", "entity not found|"},
  };
  for (const auto& c : cases) {
    const std::string got = outcome(read_tag_art(storage_, c.name));
    EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << c.name;
  }
  // Two of the four were refused before reaching the storage.
  EXPECT_EQ(storage_.calls.size(), 2u);
  write(art_file(name), "abd");
  EXPECT_EQ(outcome(read_tag_art(storage_, name)), "invalid data|invalid data");
}

TEST_F(TagSave, APictureRenameThatFails) {
  const std::string name = sha256_hex_key(bytes_of("abc"), "png");
  // Another writer stores the same picture first: the rename finds it there, which is as good.
  storage_.fail = [&](std::string_view operation, std::string_view) -> std::optional<NotebookError> {
    if (operation != "rename") return std::nullopt;
    write(art_file(name), "abc");
    return NotebookError(IoError(IoErrorKind::AlreadyExists));
  };
  auto set = set_tag_art(storage_, "Idea", 3, bytes_of("abc"), "png");
  ASSERT_TRUE(set) << outcome(set);
  EXPECT_EQ(names(kTagArtFolder), std::vector<std::string>{name});

  // No picture there after the failed rename: the rename's failure, the temporary file removed.
  std::filesystem::remove_all(at(kSharedFolder));
  storage_.calls.clear();
  storage_.fail = [](std::string_view operation, std::string_view) -> std::optional<NotebookError> {
    if (operation == "rename") return NotebookError(IoError(IoErrorKind::PermissionDenied));
    return std::nullopt;
  };
  EXPECT_EQ(outcome(set_tag_art(storage_, "Idea", 3, bytes_of("abc"), "png")), "permission denied|permission denied");
  EXPECT_TRUE(names(kTagArtFolder).empty());
  EXPECT_FALSE(std::filesystem::exists(at(kTagsPath)));
  EXPECT_EQ(storage_.calls[0], "create_folder .quillmere");
  EXPECT_EQ(storage_.calls[1], "create_folder .quillmere/tags");
  EXPECT_EQ(storage_.calls[2], "hide .quillmere");

  // And when removing the temporary file fails too, that is the failure told.
  storage_.fail = [](std::string_view operation, std::string_view) -> std::optional<NotebookError> {
    if (operation == "rename") return NotebookError(IoError(IoErrorKind::PermissionDenied));
    if (operation == "remove") return NotebookError(IoError(IoErrorKind::ResourceBusy, "held open"));
    return std::nullopt;
  };
  EXPECT_EQ(outcome(set_tag_art(storage_, "Idea", 3, bytes_of("abc"), "png")), "resource busy|held open");
}

TEST_F(TagSave, AnotherWriterAfterEveryRenameMakesItResourceBusy) {
  const std::string other = R"([{"name":"Other","shape":1,"art":")" + digits('c') + R"(.png","mapped":1}])";
  int renames = 0;
  storage_.after_rename = [&](std::string_view operation, std::string_view to) {
    if (operation != "rename_replacing") return;
    ++renames;
    write(to, other);
  };
  EXPECT_EQ(outcome(set_tag_art(storage_, "Idea", 3, bytes_of("abc"), "png")), "resource busy|resource busy");
  EXPECT_EQ(renames, 3);
  EXPECT_EQ(read(kTagsPath), other);
  // The picture stays stored.
  EXPECT_EQ(names(kTagArtFolder), std::vector<std::string>{sha256_hex_key(bytes_of("abc"), "png")});
}

// Two storages over one folder, each mapping its own tags at once: every mapping lands.
TEST_F(TagSave, TwoStoragesMappingsBothLand) {
  constexpr int kTags = 12;
  const auto writer = [this](int which) {
    LocalFolder storage(folder_.path().string());
    for (int i = 0; i < kTags; ++i) {
      const std::string picture = "picture " + std::to_string(which * 100 + i);
      NotebookResult<std::vector<TagMapping>> set = set_tag_art(storage, "tag", which * 100 + i, bytes_of(picture), "svg");
      while (!set && testing::io_of(set.error()).starts_with("resource busy")) {
        set = set_tag_art(storage, "tag", which * 100 + i, bytes_of(picture), "svg");
      }
      EXPECT_TRUE(set) << outcome(set);
    }
  };
  std::thread one(writer, 0), two(writer, 1);
  one.join();
  two.join();
  auto list = read_tag_mappings(storage_);
  ASSERT_TRUE(list) << outcome(list);
  EXPECT_EQ(list->size(), 2u * kTags);
  EXPECT_EQ(names(kTagArtFolder).size(), 2u * kTags);
  for (const std::string& name : names(kSharedFolder)) EXPECT_FALSE(name.ends_with(".tmp")) << name;
}

}  // namespace
}  // namespace notebook
