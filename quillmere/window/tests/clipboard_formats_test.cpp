// What other programs put on the clipboard as file lists and HTML, read into paths and UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillmere/window/clipboard_formats.hpp"

namespace {
namespace clipboard_formats_test {

using namespace quillmere;

struct ListCase {
  const char* name;
  std::string listed;
  FileListForm form;
  std::vector<std::string> paths;
};

TEST(ClipboardFormats, FileListsGiveTheLocalPathsInTheirOrder) {
  const std::vector<ListCase> cases = {
      {"crlf lines, comments, escapes", "# from a browser\r\nfile:///tmp/a%20b.png\r\nfile:///tmp/%E6%97%A5.one\r\n",
       FileListForm::UriList, {"/tmp/a b.png", "/tmp/日.one"}},
      {"bare lf, no last line end, localhost", "file://localhost/srv/x\nfile:/srv/y", FileListForm::UriList,
       {"/srv/x", "/srv/y"}},
      {"other hosts and schemes left out", "http://example.org/a\nfile://elsewhere/b\nFILE:///c\n",
       FileListForm::UriList, {"/c"}},
      {"bad escapes and zero bytes left out", "file:///a%2\nfile:///b%zz\nfile:///c%00d\nfile:///e%2f\n",
       FileListForm::UriList, {"/e/"}},
      {"trailing zero bytes dropped", std::string("file:///a\n\0\0", 12), FileListForm::UriList, {"/a"}},
      {"the copied-files action line", "copy\nfile:///home/u/one\nfile:///home/u/two", FileListForm::CopiedFiles,
       {"/home/u/one", "/home/u/two"}},
      {"a uri list's first line is a file", "file:///first\n", FileListForm::UriList, {"/first"}},
      {"bytes that are not UTF-8 kept", "file:///x%FF\n", FileListForm::UriList, {"/x\xFF"}},
      {"nothing", "\r\n# only a comment\r\n", FileListForm::UriList, {}},
  };
  for (const ListCase& c : cases) {
    std::vector<std::string> got;
    for (const auto& p : paths_from_file_list(c.listed, c.form)) got.push_back(p.string());
    EXPECT_EQ(got, c.paths) << c.name;
  }
}

struct HtmlCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::string html;  // or the failure's text
  bool ok;
};

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(ClipboardFormats, HtmlComesAsUtf8FromEitherEncoding) {
  const std::vector<HtmlCase> cases = {
      {"utf-8", bytes("<b>é</b>"), "<b>é</b>", true},
      {"utf-8 mark and trailing zero dropped", bytes(std::string_view("\xEF\xBB\xBF<i>x</i>\0", 11)), "<i>x</i>", true},
      {"utf-16 little-endian with a pair", {0xFF, 0xFE, '<', 0, 0xE5, 0x65, 0x3D, 0xD8, 0x00, 0xDE, '>', 0, 0, 0},
       "<日😀>", true},
      {"utf-16 big-endian", {0xFE, 0xFF, 0, 'a', 0x00, 0xE9}, "aé", true},
      {"utf-16 odd length", {0xFF, 0xFE, 'a', 0, 'b'}, "The clipboard's HTML is not valid UTF-16", false},
      {"utf-16 lone low surrogate", {0xFF, 0xFE, 0x00, 0xDC}, "The clipboard's HTML is not valid UTF-16", false},
      {"utf-16 high surrogate at the end", {0xFF, 0xFE, 0x3D, 0xD8}, "The clipboard's HTML is not valid UTF-16",
       false},
      {"latin-1 is not utf-8", {'<', 0xE9, '>'}, "The clipboard's HTML is not UTF-8", false},
      {"overlong utf-8", {0xC0, 0xAF}, "The clipboard's HTML is not UTF-8", false},
      {"utf-8 surrogate", {0xED, 0xA0, 0x80}, "The clipboard's HTML is not UTF-8", false},
      {"truncated utf-8", {'a', 0xE6, 0x97}, "The clipboard's HTML is not UTF-8", false},
  };
  for (const HtmlCase& c : cases) {
    const auto got = html_from_clipboard_bytes(c.bytes);
    ASSERT_EQ(got.has_value(), c.ok) << c.name;
    EXPECT_EQ(c.ok ? *got : got.error(), c.html) << c.name;
  }
}

}  // namespace clipboard_formats_test
}  // namespace
