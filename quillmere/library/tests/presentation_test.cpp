// A library's themes, read at most once in 30 seconds, and its custom tag pictures, read through the
// notebook and made ready for the canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "quillmere/library/library.hpp"
#include "quillmere/library/tag_art.hpp"
#include "quillmere/library/tests/library_fixture.hpp"
#include "quillmere/library/themes.hpp"

namespace quillmere {
namespace {

namespace lt = library_testing;
using namespace std::chrono_literals;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

constexpr std::string_view kRedSquare =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\"><rect width=\"16\" height=\"16\" "
    "fill=\"#ff0000\"/></svg>";
constexpr std::string_view kBlueSquare =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\"><rect width=\"16\" height=\"16\" "
    "fill=\"#0000ff\"/></svg>";

TEST(LibraryThemes, ReadOnceInThirtySeconds) {
  lt::TempFolder folder;
  const std::string path = lt::write_notebook(folder, "Work", {});
  const auto library = lt::notebook_library(path, (folder / "cache").string());
  const auto start = std::chrono::steady_clock::now();
  const auto first = notebook_themes(*library, start);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(notebook_themes(*library, start + 29s), first);
  const auto later = notebook_themes(*library, start + 30s);
  EXPECT_NE(later, first);
  EXPECT_EQ(*later, *first);
  EXPECT_EQ(notebook_themes(*library, start + 31s), later);  // the new read starts a new 30 seconds
}

TEST(LibraryThemes, LibrariesWithoutANotebookHaveNone) {
  Library single = library_for_path("/no/such/Ideas.one", "/tmp/none");
  Library gone = new_library("smb://files/s", "s", "/tmp/none");
  gone.content = library_content::Unavailable{"Signing in was canceled"};
  for (const Library* library : {&single, &gone}) {
    const auto themes = notebook_themes(*library);
    ASSERT_NE(themes, nullptr);
    EXPECT_EQ(*themes, notebook::ThemeSet{});
  }
}

TEST(LibraryTagArt, PicturesOfTheNotebooksTags) {
  lt::TempFolder folder;
  const std::string path = lt::write_notebook(folder, "Work", {});
  auto opened = notebook::list_notebook_folder(path, (folder / "cache").string());
  ASSERT_TRUE(opened.has_value());
  ASSERT_TRUE(notebook::set_tag_art(*opened->storage, "Star", 3, bytes_of(kRedSquare), "svg").has_value());
  ASSERT_TRUE(notebook::set_tag_art(*opened->storage, "Flag", 4, bytes_of(kRedSquare), "svg").has_value());
  // The later picture of a tag replaces the earlier one.
  ASSERT_TRUE(notebook::set_tag_art(*opened->storage, "Star", 3, bytes_of(kBlueSquare), "svg").has_value());
  // Not a picture: left out.
  ASSERT_TRUE(notebook::set_tag_art(*opened->storage, "Broken", 5, bytes_of("not a picture"), "png").has_value());

  const TagArtList list = load_tag_art(*opened);
  ASSERT_EQ(list.size(), 2u);
  const std::string blue = notebook::sha256_hex_key(bytes_of(kBlueSquare), "svg");
  const std::string red = notebook::sha256_hex_key(bytes_of(kRedSquare), "svg");
  EXPECT_EQ(list[0].name, "Star");
  EXPECT_EQ(list[0].number, 3);
  EXPECT_EQ(list[0].path, blue);
  EXPECT_EQ(list[1].name, "Flag");
  EXPECT_EQ(list[1].path, red);
  for (const TagPicture& picture : list) {
    ASSERT_EQ(picture.layers.size(), 1u);
    // A user's picture reaches the icon rasterizer only as a PNG image in a layer of its own vocabulary.
    EXPECT_NE(picture.layers[0].find("data:image/png;base64,"), std::string::npos);
    EXPECT_EQ(picture.layers[0].find("<rect"), std::string::npos);
  }
  const auto art = custom_tag_art(list);
  ASSERT_EQ(art.size(), 2u);
  EXPECT_EQ(canvas::tag_art_for(art, "Star", canvas::tag_code(3, false, false)), list[0].layers);
  EXPECT_EQ(canvas::tag_art_for(art, "Star", canvas::tag_code(3, true, false)), list[0].layers);
}

TEST(LibraryTagArt, AnUnreadableMappingGivesNoPictures) {
  lt::TempFolder folder;
  const std::string path = lt::write_notebook(folder, "Work", {});
  auto opened = notebook::list_notebook_folder(path, (folder / "cache").string());
  ASSERT_TRUE(opened.has_value());
  std::filesystem::create_directories(std::filesystem::path(path) / ".quillmere/tags.json");  // a folder, not a file
  EXPECT_TRUE(load_tag_art(*opened).empty());
  EXPECT_TRUE(load_library_tag_art(library_for_path("/no/such/Ideas.one", "/tmp/none")).empty());
}

// The tag's picture kept in the notebook that receives the tag: the library's list at once, the
// notebook's tag data on its job, which the second application of the same tag does not start again.
TEST(LibraryTagArt, KeptOnceInTheNotebookThatReceivesTheTag) {
  lt::TempFolder folder;
  const std::string path = lt::write_notebook(folder, "Work", {});
  const auto library = lt::notebook_library(path, (folder / "cache").string());
  const std::vector<std::uint8_t> picture = bytes_of(kRedSquare);
  canvas::NoteTag tag;
  tag.label = "Star \"gold\"";
  tag.shape = 36;
  tag.art = notebook::sha256_hex_key(picture, "svg");
  EXPECT_TRUE(start_keep_tag_art(library, tag, picture));
  const std::shared_ptr<const TagArtList> after_first = library_tag_art(*library);
  ASSERT_EQ(after_first->size(), 1u);
  EXPECT_EQ((*after_first)[0].name, tag.label);
  EXPECT_EQ((*after_first)[0].number, 36);
  EXPECT_EQ((*after_first)[0].path, *tag.art);
  EXPECT_FALSE(start_keep_tag_art(library, tag, picture));
  EXPECT_EQ(library_tag_art(*library), after_first) << "the list is left as it was";
  auto opened = notebook::list_notebook_folder(path, (folder / "reader").string());
  ASSERT_TRUE(opened.has_value());
  EXPECT_TRUE(lt::eventually([&] {
    auto mappings = notebook::read_tag_mappings(*opened->storage);
    return mappings && mappings->size() == 1 && (*mappings)[0].name == tag.label && (*mappings)[0].shape == 36 &&
           (*mappings)[0].art == *tag.art;
  }));
  // Another picture for the same tag replaces the first in the list.
  const std::vector<std::uint8_t> blue = bytes_of(kBlueSquare);
  tag.art = notebook::sha256_hex_key(blue, "svg");
  EXPECT_TRUE(start_keep_tag_art(library, tag, blue));
  ASSERT_EQ(library_tag_art(*library)->size(), 1u);
  EXPECT_EQ((*library_tag_art(*library))[0].path, *tag.art);
  EXPECT_TRUE(notebook::wait_for_spawned_threads(std::chrono::seconds(15)));
}

TEST(LibraryTagArt, NothingIsKeptWhereThereIsNoNotebookOrPicture) {
  lt::TempFolder folder;
  const std::string path = lt::write_notebook(folder, "Work", {});
  const auto notebook = lt::notebook_library(path, (folder / "cache").string());
  const auto single = std::make_shared<Library>(library_for_path(path + "/New Section 1.one", "/tmp/none"));
  auto gone = std::make_shared<Library>(new_library("smb://files/s", "s", "/tmp/none"));
  gone->content = library_content::Unavailable{"Signing in was canceled"};
  const std::vector<std::uint8_t> picture = bytes_of(kRedSquare);
  canvas::NoteTag tag;
  tag.label = "Star";
  tag.shape = 3;
  tag.art = notebook::sha256_hex_key(picture, "svg");
  canvas::NoteTag plain = tag;
  plain.art.reset();
  struct Case {
    const char* what;
    std::shared_ptr<const Library> library;
    const canvas::NoteTag* tag;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"a section on its own", single, &tag, picture},
      {"a notebook that could not be opened", gone, &tag, picture},
      {"a tag without a picture", notebook, &plain, picture},
      {"bytes that are no picture", notebook, &tag, bytes_of("not a picture")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(start_keep_tag_art(c.library, *c.tag, c.bytes));
    EXPECT_TRUE(library_tag_art(*c.library)->empty());
  }
}

TEST(LibraryTagArt, AFailureToKeepThePictureIsOneLineNamingTheTag) {
  struct Case {
    std::string_view tag, line;
  };
  const Case cases[] = {
      {"Star", "/n/Work: keeping the art of tag \"Star\" failed: gone"},
      {"Say \"hi\"", "/n/Work: keeping the art of tag \"Say \\\"hi\\\"\" failed: gone"},
      {"a\\b", "/n/Work: keeping the art of tag \"a\\\\b\" failed: gone"},
      {"two\nlines\x01", "/n/Work: keeping the art of tag \"two\\nlines\\u{1}\" failed: gone"},
  };
  for (const Case& c : cases) EXPECT_EQ(keep_tag_art_failure("/n/Work", c.tag, "gone"), c.line) << c.tag;

  // A notebook that is no longer there: the line on standard error, nothing else.
  lt::TempFolder folder;
  const std::string path = lt::write_notebook(folder, "Work", {});
  const auto library = lt::notebook_library(path, (folder / "cache").string());
  std::filesystem::remove_all(path);
  testing::internal::CaptureStderr();
  keep_tag_art(*library, "Star", 3, bytes_of(kRedSquare), "svg");
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(told.starts_with(path + ": keeping the art of tag \"Star\" failed: ")) << told;
  EXPECT_EQ(std::ranges::count(told, '\n'), 1);
}

}  // namespace
}  // namespace quillmere
