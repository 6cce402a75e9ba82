// Paste and Attach File: clipboard HTML read into text and pictures; which of the clipboard's kinds a
// paste takes; attached files and recordings; and each kind pasted in turn into a notebook's page, read
// back from the section file once the worker has published it.
#include "quillmere/app/services/paste/paste.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <thread>

#include "draw/draw.hpp"
#include "quillmere/app/services/dropped.hpp"
#include "quillmere/app/services/saving.hpp"
#include "quillmere/app/tests/page_window.hpp"
#include "quillmere/app/tests/wave_bytes.hpp"
#include "quillmere/app/tests/work_notebook.hpp"
#include "quillmere/desktop/tests/standin.hpp"
#include "quillmere/net/tests/loopback_server.hpp"

namespace {
namespace paste_test {

namespace bt = quillmere::body_testing;
namespace fs = std::filesystem;
using namespace quillmere;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;
using quillmere::testing::wave;

constexpr ui::WindowSize kWindow{900, 640};

Bytes png(std::uint32_t width, std::uint32_t height, std::uint8_t shade = 200) {
  return draw::encode_rgba_png(width, height, Bytes(std::size_t{width} * height * 4, shade)).value();
}

void write(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

std::string data_url(const Bytes& bytes) { return "data:image/png;base64," + draw::base64_encode(bytes); }

// A clipboard of the test's making: each kind it holds, or nothing of that kind.
struct StandInClipboard final : ClipboardSource {
  bool connection = true;
  std::optional<std::vector<fs::path>> file_list;
  std::optional<std::string> html_text;
  std::optional<std::string> plain_text;
  std::optional<Bytes> png_bytes;

  template <class T>
  static std::expected<T, std::string> held(const std::optional<T>& value, const char* kind) {
    if (!value) return std::unexpected(std::string("The clipboard holds no ") + kind);
    return *value;
  }
  bool connected() const override { return connection; }
  std::expected<std::vector<fs::path>, std::string> files() override { return held(file_list, "files"); }
  std::expected<std::string, std::string> html() override { return held(html_text, "HTML"); }
  std::expected<std::string, std::string> text() override { return held(plain_text, "text"); }
  std::expected<Bytes, std::string> picture() override { return held(png_bytes, "picture"); }
};

std::string side(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

// A picture or file a line: "picture W×H" (in points), "file NAME", "recording NAME KIND MS" (MS "-" for no length).
std::optional<std::string> object_line(const onestore::Image* image, const onestore::Attachment* file) {
  if (image != nullptr) {
    const onestore::Point size = image->size.value_or(onestore::Point{});
    return "picture " + side(size.first) + "x" + side(size.second);
  }
  if (file == nullptr) return std::nullopt;
  if (!file->recording) return "file " + file->filename;
  const auto ms = file->recording->duration_ms;
  return "recording " + file->filename + " " + std::to_string(file->recording->kind) + " " +
         (ms ? std::to_string(*ms) : "-");
}

// The paragraphs a line each: "text T", or the line of their picture or file.
Lines summary(const std::vector<onestore::PageParagraph>& paragraphs) {
  Lines out;
  for (const onestore::PageParagraph& p : paragraphs) {
    if (const auto* text = std::get_if<onestore::TextObject>(&p.content)) out.push_back("text " + text->text.text);
    if (auto line = object_line(std::get_if<onestore::Image>(&p.content), std::get_if<onestore::Attachment>(&p.content)))
      out.push_back(std::move(*line));
  }
  return out;
}

Lines canvas_summary(const AppState& state) {
  return summary(canvas::active_outline(state.canvas->editor).document.paragraphs);
}

// --- HTML read into text and pictures ---

// The pieces a line each: "text T", "picture W×H" in points, "pending"; then "fetch ADDRESS W×H" for each
// picture to fetch ("-" for a side not asked for).
Lines read_fragment(std::string_view html) {
  std::vector<RemotePicture> remote;
  Lines out;
  for (const PastePiece& piece : paste_html_fragment(html, remote)) {
    if (const auto* text = std::get_if<paste_piece::Text>(&piece)) out.push_back("text " + text->text);
    if (const auto* picture = std::get_if<paste_piece::Picture>(&piece))
      out.push_back("picture " + side(picture->size.width) + "x" + side(picture->size.height));
    if (std::holds_alternative<paste_piece::PendingPicture>(piece)) out.push_back("pending");
  }
  const auto asked = [](std::optional<float> value) { return value ? side(*value) : std::string("-"); };
  for (const RemotePicture& picture : remote)
    out.push_back("fetch " + picture.address + " " + asked(picture.requested.width) + "x" +
                  asked(picture.requested.height));
  return out;
}

TEST(HtmlFragment, TextLinesAndPicturesInDocumentOrder) {
  // 24 × 16 pixels at 96 per inch: 18 × 12 points.
  const std::string picture = data_url(png(24, 16));
  const std::string wrapped = draw::base64_encode(png(24, 16)).insert(10, "\r\n").insert(30, " ");
  struct Case {
    const char* name;
    std::string html;
    Lines read;
  };
  const std::vector<Case> cases = {
      {"two paragraphs, one text a line apart", "<p>Spring garden</p><p>Beds</p>", {"text Spring garden\nBeds"}},
      {"a break, spaces before it removed", "Beds   <br>Paths", {"text Beds\nPaths"}},
      {"inline elements stay on the line", "<p>A <b>bold</b> <i>word</i></p>", {"text A bold word"}},
      {"runs of white space fold to one space", "a \t\n  b\u2003 c", {"text a b c"}},
      {"two no-break spaces are two kept spaces", "a&nbsp;&nbsp;b", {"text a  b"}},
      {"known references", "Fish &amp; chips &lt;3 &quot;q&quot; &apos;a&apos; &#65;&#x42;&#X43;",
       {"text Fish & chips <3 \"q\" 'a' ABC"}},
      {"unknown, long and bad references stay as written",
       "&copy; &abcdefghijk; &#x110000; &#xD800; &#; & x", {"text &copy; &abcdefghijk; &#x110000; &#xD800; &#; & x"}},
      {"a reference of ten bytes counts", "&#0000065; &#x00000041;", {"text A A"}},
      {"no fragment marks: the whole", "<b>before</b> inside", {"text before inside"}},
      {"only the start mark: everything after it", "before<!--StartFragment-->inside", {"text inside"}},
      {"both marks", "<html><body>before<!--StartFragment-->inside<!--EndFragment-->after</body>", {"text inside"}},
      {"marks in another case are comments", "before<!--startfragment-->inside", {"text beforeinside"}},
      {"head, title, style and script dropped, tags inside them too",
       "<head><title>T</title></head><style>p{}</style><script>var a = '<p>';</script>Shown", {"text Shown"}},
      {"another closing tag does not end the skipping", "<script>a</p>b</div>c</script>d", {"text d"}},
      {"a comment is dropped", "a<!-- a <p> note -->b", {"text ab"}},
      {"a comment without its end drops the rest", "kept<!-- open <p>lost", {"text kept"}},
      {"a > inside a quoted value does not end the tag", "<img alt=\"a > b\" src=\"" + picture + "\">after",
       {"picture 18x12", "text after"}},
      {"text, a picture, text: three pieces", "<p>Look</p><IMG SRC='" + picture + "'><p>Done</p>",
       {"text Look", "picture 18x12", "text Done"}},
      {"only white space between two pictures makes no text",
       "<img src=\"" + picture + "\"> \n <img src=\"" + picture + "\">", {"picture 18x12", "picture 18x12"}},
      {"a width and a height as given", "<img src=\"" + picture + "\" width=\"120px\" height=40>",
       {"picture 90x30"}},
      {"a width alone keeps the proportions", "<img src=\"" + picture + "\" width=\"12\">", {"picture 9x6"}},
      {"a height alone keeps the proportions", "<img src=\"" + picture + "\" height=\"8\">", {"picture 9x6"}},
      {"a width in per cent, a zero height: neither asked", "<img src=\"" + picture + "\" width=\"50%\" height=0>",
       {"picture 18x12"}},
      {"line breaks and padding inside base64", "<img src=\"data:image/png;base64," + wrapped + "==\">",
       {"picture 18x12"}},
      {"the URL-safe alphabet",
       [] {
         std::string url_safe = draw::base64_encode(png(24, 16));
         for (char& c : url_safe) c = c == '+' ? '-' : c == '/' ? '_' : c;
         return "<img src=\"data:image/png;base64," + url_safe + "\">";
       }(),
       {"picture 18x12"}},
      {"a data address percent-encoded",
       [] {
         std::string encoded;
         char hex[4];
         for (const std::uint8_t b : png(24, 16)) {
           std::snprintf(hex, sizeof hex, "%%%02X", b);
           encoded += hex;
         }
         return "<img src=\"data:image/png," + encoded + "\">";
       }(),
       {"picture 18x12"}},
      {"base64 with a character outside its alphabet", "a<img src=\"data:image/png;base64,iVBO*\">b", {"text ab"}},
      {"a data address without a comma", "a<img src=\"data:image/png;base64\">b", {"text ab"}},
      {"bytes that are no picture", "a<img src=\"data:text/plain;base64,aGk=\">b", {"text ab"}},
      {"no source", "a<img width=3>b", {"text ab"}},
      {"web pictures are fetched, their references decoded",
       "a<img src=\"https://example.invalid/x?a=1&amp;b=2\" width=\"30px\">b<img src='http://h/p.png' height=7>",
       {"text a", "pending", "text b", "pending", "fetch https://example.invalid/x?a=1&b=2 30x-",
        "fetch http://h/p.png -x7"}},
      {"a file of this machine is fetched too, never read here", "<img src=\"file:///dev/zero\">",
       {"pending", "fetch file:///dev/zero -x-"}},
      {"a file address that is no UTF-8 is left out", "a<img src=\"file:///tmp/%FF.png\">", {"text a"}},
      {"the https prefix in capitals is no web address", "a<img src=\"HTTPS://example.invalid/p.png\">",
       {"text a"}},
      {"other addresses are left out", "a<img src=\"ftp://h/p.png\"><img src=\"p.png\"><img src=\"javascript:x\">",
       {"text a"}},
      {"an unclosed quote makes that attribute and the later ones unavailable",
       "a<img src=" + picture + " width=\"30 height=20", {"text a", "picture 18x12"}},
      {"an unclosed quote after the size leaves the size", "a<img src=" + picture + " width=30 height=\"20",
       {"text a", "picture 22.5x15"}},
      {"an unclosed quote before the source: no picture", "a<img alt=\"x src=" + picture, {"text a"}},
      {"a tag runs to the end when its > is missing", "text<img src=\"" + picture + "\"", {"text text", "picture 18x12"}},
      {"nothing shown", "<p> </p><br>", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_fragment(c.html), c.read) << c.name;
}

TEST(HtmlFragment, AttributesReferencesAndPercentEscapes) {
  const std::tuple<std::string, std::string, std::optional<std::string>> attributes[] = {
      {"img src=a.png", "src", "a.png"},
      {"img SRC = 'a b.png' alt=x", "src", "a b.png"},
      {"img alt=\"src=x\" src=y", "src", "y"},
      {"img data-src=x", "src", std::nullopt},
      {"img src=", "src", std::nullopt},
      {"img =x src=y", "src", "y"},
      {"img alt=a =x src=y", "src", std::nullopt},
      {"img src=\"open", "src", std::nullopt},
      {"img\u00a0src=x", "src", "x"},
  };
  for (const auto& [tag, name, value] : attributes) EXPECT_EQ(find_tag_attribute(tag, name), value) << tag;
  EXPECT_EQ(decode_html_entities("&lt;&gt;&amp;&nbsp;&#233;&bogus;&"), "<>&\u00a0\u00e9&bogus;&");
  EXPECT_EQ(percent_decode_bytes("a%20b%2fc%zz%4"), "a b/c%zz%4");
  std::vector<PastePiece> pieces;
  std::string buffer = " \u3000 words \n";
  flush_pasted_text(buffer, pieces);
  buffer = " \n ";
  flush_pasted_text(buffer, pieces);
  EXPECT_TRUE(buffer.empty());
  EXPECT_EQ(pieces, (std::vector<PastePiece>{paste_piece::Text{"words"}}));
}

TEST(HtmlFragment, APictureIsFoundInAnyCase) {
  EXPECT_TRUE(html_has_picture("<p>x</p><IMG src=a>"));
  EXPECT_TRUE(html_has_picture("<iMg"));
  EXPECT_FALSE(html_has_picture("<p>image</p>"));
}

// Pictures of pasted HTML fetched from the loopback server, and from files of this machine; what is
// past a limit or of another kind is refused.
TEST(PastedPictures, FetchedFromTheWebAndFromRegularFiles) {
  const fs::path folder = fs::temp_directory_path() / ("pasted-pictures-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const Bytes picture = png(24, 16);
  write(folder / "picture.png", picture);
  write(folder / "notes.txt", Bytes{'h', 'i'});
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  {
    quillmere::testing::LoopbackServer server(folder);
    ASSERT_TRUE(server.started()) << "the test server did not start (openssl and python3: scripts/install-deps)";
    DownloadLimits limits = pasted_picture_limits();
    limits.trusted_certificates = server.certificates();
    DownloadLimits small = limits;
    small.max_bytes = 64;
    const std::string file = "file://" + (folder / "picture.png").string();
    const struct {
      const char* name;
      RemotePicture picture;
      const DownloadLimits& limits;
      std::optional<PictureSize> size;  // in points
    } cases[] = {
        {"over HTTPS", {server.secure("/picture.png"), {}}, limits, PictureSize{18, 12}},
        {"over HTTP, a width asked for", {server.plain("/picture.png"), {12, {}}}, limits, PictureSize{9, 6}},
        {"through redirects", {server.secure("/chain/2"), {}}, limits, PictureSize{18, 12}},
        {"a file", {file, {}}, limits, PictureSize{18, 12}},
        {"a file on localhost", {"file://localhost" + (folder / "picture.png").string(), {}}, limits,
         PictureSize{18, 12}},
        {"a file, percent-encoded", {"file://" + (folder / "pictur%65.png").string(), {}}, limits,
         PictureSize{18, 12}},
        {"a redirect loop", {server.secure("/loop"), {}}, limits, std::nullopt},
        {"a redirect to a file", {server.secure("/to-file"), {}}, limits, std::nullopt},
        {"past the byte cap", {server.secure("/picture.png"), {}}, small, std::nullopt},
        {"a file past the byte cap", {file, {}}, small, std::nullopt},
        {"not a picture", {server.secure("/notes.txt"), {}}, limits, std::nullopt},
        {"a pipe", {"file://" + (folder / "pipe").string(), {}}, limits, std::nullopt},
        {"a folder", {"file://" + folder.string(), {}}, limits, std::nullopt},
        {"a file on another host", {"file://elsewhere" + (folder / "picture.png").string(), {}}, limits,
         std::nullopt},
        {"ftp", {"ftp://127.0.0.1/picture.png", {}}, limits, std::nullopt},
    };
    for (const auto& c : cases) {
      auto got = fetch_pasted_picture(c.picture, c.limits);
      ASSERT_EQ(got.has_value(), c.size.has_value()) << c.name << ": " << (got ? "" : got.error());
      if (!got) {
        EXPECT_FALSE(got.error().empty()) << c.name;
        continue;
      }
      EXPECT_EQ(got->size, *c.size) << c.name;
      EXPECT_EQ(got->bytes, onestore::SharedBytes(picture)) << c.name;
    }
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

// The fetch on a thread of its own, given up on after five seconds: a source that blocks fails the
// test instead of hanging it (the stuck thread is left behind).
std::optional<std::expected<PastedPicture, std::string>> fetched_in_time(RemotePicture picture,
                                                                         DownloadLimits limits) {
  auto result = std::make_shared<std::promise<std::expected<PastedPicture, std::string>>>();
  std::future<std::expected<PastedPicture, std::string>> future = result->get_future();
  std::thread([result, picture = std::move(picture), limits = std::move(limits)] {
    result->set_value(fetch_pasted_picture(picture, limits));
  }).detach();
  if (future.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return std::nullopt;
  return future.get();
}

// Sources that would hang the fetch, fill memory or read what is no picture file: each refused with its
// reason, quickly; a small picture file still comes in. The web's caps are the pasted picture's own.
TEST(PastedPictures, SourcesThatNeverEndOrAreTooLargeAreRefusedWithTheirReason) {
  const fs::path folder = fs::temp_directory_path() / ("hostile-pictures-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const Bytes picture = png(3, 2);
  write(folder / "small.png", picture);
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", folder / "zero-link.png");
  fs::create_directory(folder / "folder.png");
  constexpr std::uint64_t kCap = 64ull << 20;
  write(folder / "large.png", picture);
  fs::resize_file(folder / "large.png", kCap + 1);  // sparse: costs no disk
  write(folder / "at-cap.png", picture);
  fs::resize_file(folder / "at-cap.png", kCap);
  const auto file = [&folder](const char* name) { return "file://" + (folder / name).string(); };
  {
    quillmere::testing::LoopbackServer server(folder);
    ASSERT_TRUE(server.started()) << "the test server did not start (openssl and python3: scripts/install-deps)";
    DownloadLimits limits = pasted_picture_limits();
    limits.trusted_certificates = server.certificates();
    const std::string over = std::to_string(kCap + 1), at = std::to_string(kCap);
    const struct {
      const char* name;
      std::string source;
      const char* refusal;  // a part of the error; none: the picture comes in
    } cases[] = {
        {"a small picture file", file("small.png"), nullptr},
        {"the zero device", "file:///dev/zero", "is not a regular file"},
        {"a link to the zero device", file("zero-link.png"), "is not a regular file"},
        {"a pipe no one writes to", file("pipe"), "is not a regular file"},
        {"a folder", file("folder.png"), "is not a regular file"},
        {"a file past the cap", file("large.png"), "is too large"},
        {"a missing file", file("missing.png"), "Couldn't read"},
        {"a body announced past the cap", server.plain("/sized/" + over), "too large"},
        {"a body streamed past the cap", server.plain("/stream/" + over), "too large"},
    };
    for (const auto& c : cases) {
      const auto got = fetched_in_time(RemotePicture{c.source, {}}, limits);
      ASSERT_TRUE(got.has_value()) << c.name << ": the fetch hung";
      if (c.refusal == nullptr) {
        ASSERT_TRUE(got->has_value()) << c.name << ": " << got->error();
        EXPECT_EQ((*got)->bytes, onestore::SharedBytes(picture)) << c.name;
        continue;
      }
      ASSERT_FALSE(got->has_value()) << c.name;
      EXPECT_NE(got->error().find(c.refusal), std::string::npos) << c.name << ": " << got->error();
    }
    // A file at the cap is read whole (its picture's header is all the size check reads).
    const auto at_cap_file = fetched_in_time(RemotePicture{file("at-cap.png"), {}}, limits);
    ASSERT_TRUE(at_cap_file.has_value());
    ASSERT_TRUE(at_cap_file->has_value()) << at_cap_file->error();
    EXPECT_EQ((*at_cap_file)->bytes.view().size(), kCap);
    // A body announced at the cap is not refused for its size (the server then breaks it off).
    const auto at_cap = fetched_in_time(RemotePicture{server.plain("/sized/" + at), {}}, limits);
    ASSERT_TRUE(at_cap.has_value());
    ASSERT_FALSE(at_cap->has_value());
    EXPECT_EQ(at_cap->error().find("too large"), std::string::npos) << at_cap->error();
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

TEST(PastedPictures, OnlyWebAndFileSourcesAreFetched) {
  const std::pair<const char*, bool> cases[] = {
      {"https://a/b.png", true}, {"http://a/b.png", true}, {"HTTP://a/b.png", false}, {"file:///a.png", true},
      {"File:///a.png", false},
      {"data:image/png;base64,", false}, {"ftp://a/b.png", false}, {"javascript:x", false},
      {"b.png", false}, {"", false},
  };
  for (const auto& [source, fetched] : cases) EXPECT_EQ(fetchable_picture_source(source), fetched) << source;
}

// --- Which kind a paste takes ---

using Pastes = desktop_testing::StandInTest;

TEST_F(Pastes, TheClipboardsFirstKindInOrderFilesHtmlTextPicture) {
  const fs::path notes = folder / "notes.txt";
  write(notes, Bytes{'h', 'i'});
  struct Case {
    const char* name;
    StandInClipboard clipboard;
    std::optional<std::string> pending;
    Lines added;  // the page's paragraphs after the paste
  };
  const auto clip = [](auto fill) {
    StandInClipboard c;
    fill(c);
    return c;
  };
  const std::vector<Case> cases = {
      {"files before text", clip([&](StandInClipboard& c) {
         c.file_list = std::vector<fs::path>{notes};
         c.plain_text = "words";
       }),
       {}, {"file notes.txt", "text One line"}},
      {"HTML with a picture in capitals before text", clip([&](StandInClipboard& c) {
         c.html_text = "<p>from html</p><IMG src=\"" + data_url(png(4, 2)) + "\">";
         c.plain_text = "words";
       }),
       {}, {"text from html", "picture 3x1.5", "text One line"}},
      {"HTML without a picture gives way to the text", clip([&](StandInClipboard& c) {
         c.html_text = "<p>from html</p>";
         c.plain_text = "words";
       }),
       {}, {"text wordsOne line"}},
      {"an empty file list gives way too", clip([&](StandInClipboard& c) {
         c.file_list = std::vector<fs::path>{};
         c.plain_text = "words";
       }),
       {}, {"text wordsOne line"}},
      {"empty text gives way to the picture", clip([&](StandInClipboard& c) {
         c.plain_text = "";
         c.png_bytes = png(6, 3);
       }),
       {}, {"picture 4.5x2.25", "text One line"}},
      {"a picture with nothing to fetch it from is left out", clip([&](StandInClipboard& c) {
         c.html_text = "<p>Plan: <img src=\"ftp://example.invalid/p.png\" alt=\"the beds\"> here</p>"
                       "<img src=\"javascript:x\">";
         c.png_bytes = png(6, 3);
       }),
       {}, {"text Plan: hereOne line"}},
      {"nothing at all", StandInClipboard{}, {}, {"text One line"}},
      {"no clipboard: the text waiting for one", clip([](StandInClipboard& c) {
         c.connection = false;
         c.plain_text = "not read";
       }),
       "kept back", {"text kept backOne line"}},
      {"no clipboard and nothing waiting", clip([](StandInClipboard& c) { c.connection = false; }), {},
       {"text One line"}},
  };
  for (Case c : cases) {
    quillmere::testing::PageWindow window(quillmere::testing::page_of_lines({"One line"}));
    window.frame();
    window.focus_text();  // the caret at the line's start
    window.state.handoff.pending = c.pending;
    ASSERT_TRUE(paste_into_page(window.state, c.clipboard).has_value()) << c.name;
    EXPECT_EQ(canvas_summary(window.state), c.added) << c.name;
  }
  EXPECT_TRUE(calls().empty()) << "no dialog was shown";
}

// --- Attaching files ---

// The "data" chunk's size made to claim a second more than the file holds.
Bytes longer_than_file(Bytes bytes) {
  const std::size_t at = bytes.size() - 16000 - 4;
  const std::uint32_t claimed = 16000 + 32000;
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(claimed >> (8 * i));
  return bytes;
}
// The file cut before its "data" chunk.
Bytes without_sound(Bytes bytes) {
  bytes.resize(bytes.size() - 16000 - 8);
  return bytes;
}

TEST(WavFacts, TheLengthFromTheSampleCountOrTheByteCount) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::optional<std::uint32_t> duration_ms;
  };
  const std::vector<Case> cases = {
      {"PCM: 16,000 bytes at 32,000 a second", wave(1, 16000, 32000, 16000), 500},
      {"PCM ignores a fact chunk", wave(1, 16000, 32000, 16000, 1), 500},
      {"compressed: 8,000 samples at 16,000 a second", wave(0x11, 16000, 4055, 4000, 8000), 500},
      {"compressed without a fact chunk: by its bytes", wave(0x11, 16000, 4000, 2000), 500},
      {"a byte rate of 0 counts as 1", wave(1, 8000, 0, 3), 3000},
      {"capped at 32 bits", wave(0x11, 0, 1, 0, 0xFFFFFFFFu), 0xFFFFFFFFu},
      // A recorder that stopped early: the sound's declared size runs past the file and is cut there.
      {"a sound longer than the file: to its end", longer_than_file(wave(1, 16000, 32000, 16000)), 500},
      {"no sound: no length", without_sound(wave(1, 16000, 32000, 16000)), std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<WavFacts> facts = wav_facts(onestore::ByteView(c.bytes.data(), c.bytes.size()));
    ASSERT_TRUE(facts.has_value()) << c.name;
    EXPECT_EQ(facts->duration_ms, c.duration_ms) << c.name;
  }
  const Bytes mp3 = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(wav_facts(onestore::ByteView(mp3.data(), mp3.size())).has_value());
}

using AttachedFiles = desktop_testing::StandInTest;

TEST_F(AttachedFiles, ANameThatIsNoUtf8IsRefusedWithTheWarningAndAnEarlierVersionTakesNothing) {
  quillmere::testing::PageWindow window(quillmere::testing::page_of_lines({"One line"}));
  window.frame();
  window.focus_text();
  const fs::path odd = folder / "caf\xe9.txt";
  write(odd, Bytes{'x'});
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(attach_file_to_page(window.state, odd).has_value());
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_EQ(canvas_summary(window.state), Lines{"text One line"});
  EXPECT_EQ(calls_when(1), (desktop_testing::StandInCalls{{"--warning", "--title=Couldn't attach the file",
                                                     "--text=Choose a file you can open.", "--no-markup", "--width=356"}}));
  // An earlier version of the page is shown: nothing, not even a warning.
  window.state.page_standing = PageStanding{PageKey{}, {PageKey{}}, {}, {}, {}};
  ASSERT_TRUE(attach_file_to_page(window.state, folder / "gone.txt").has_value());
  EXPECT_EQ(canvas_summary(window.state), Lines{"text One line"});
  EXPECT_EQ(calls().size(), 1u);
}

// --- Into a notebook's page, read back from its file ---

struct PastedNotebook : bt::WorkNotebook {
  // Focus in the page's body: the click into its empty middle starts an outline there.
  void focus_body() {
    bt::click(state->ui, page_node_id());
    bt::frame(*state, kWindow);
  }

  // Once the section's worker has written every queued edit into the file: the shown page as the store
  // reads it from the file, its outlines' paragraphs ("outline ...") and the pictures and files on the
  // page itself ("page ..."), in the page's order.
  Lines stored() {
    EXPECT_TRUE(commit_page_edit(*state).has_value());
    wait_published();
    auto file = onestore::open_section_image(std::make_shared<onestore::ClearArena>(),
                                             bt::file_bytes(folder / "Work" / "Plans.one"));
    EXPECT_TRUE(file.has_value());
    if (!file) return {};
    auto page = onestore::open_page_model(*file, *state->section_view->current_page);
    EXPECT_TRUE(page.has_value()) << (page ? "" : onestore::to_string(page.error()));
    if (!page) return {};
    Lines out;
    for (const onestore::PageObject& object : page->objects) {
      if (const auto* outline = std::get_if<onestore::Outline>(&object); outline && !outline->title)
        for (std::string& line : summary(outline->paragraphs)) out.push_back("outline " + line);
      if (auto line = object_line(std::get_if<onestore::Image>(&object), std::get_if<onestore::Attachment>(&object)))
        out.push_back("page " + *line);
    }
    return out;
  }
};

TEST_F(Pastes, FilesHtmlTextAndAPicturePastedInTurnReachTheFile) {
  PastedNotebook book;
  AppState& state = *book.state;
  book.focus_body();
  const fs::path photo = folder / "photo.png";
  const fs::path report = folder / "report.pdf";
  write(photo, png(30, 20));
  write(report, Bytes{'%', 'P', 'D', 'F'});

  StandInClipboard files;
  files.file_list = std::vector<fs::path>{photo, report};
  files.plain_text = "the file names as text";
  ASSERT_TRUE(paste_into_page(state, files).has_value());

  StandInClipboard html;
  html.html_text = "<html><body><!--StartFragment--><p>Garden <b>plan</b></p><img src=\"" + data_url(png(24, 16)) +
                   "\" width=\"12\"><p>Beds &amp; paths</p><!--EndFragment--></body></html>";
  html.plain_text = "Garden plan";
  ASSERT_TRUE(paste_into_page(state, html).has_value());

  StandInClipboard text;
  text.html_text = "<p>no picture here</p>";
  text.plain_text = "Plain words\nand a second line";
  ASSERT_TRUE(paste_into_page(state, text).has_value());

  StandInClipboard picture;
  picture.plain_text = "";
  picture.png_bytes = png(40, 10);
  ASSERT_TRUE(paste_into_page(state, picture).has_value());

  EXPECT_EQ(book.stored(), (Lines{"page picture 22.5x15", "page file report.pdf", "outline text Garden plan",
                                  "outline picture 9x6", "outline text Beds & pathsPlain words",
                                  "outline text and a second line", "outline picture 30x7.5", "outline text "}));
  EXPECT_TRUE(calls().empty()) << "no dialog was shown";
}

// The store keeps a recording for the names of audio and video files and only for them: a file named so
// is one whatever its content, and WAVE content under another name is a plain file.
TEST_F(AttachedFiles, FilesAndRecordingsByTheirNamesReachTheFile) {
  PastedNotebook book;
  book.focus_body();
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const std::vector<Case> cases = {
      {"voice.wav", wave(1, 16000, 32000, 16000)},
      {"song.MP3", Bytes{'I', 'D', '3', 4, 0}},
      {"clip.avi", Bytes{'R', 'I', 'F', 'F'}},
      {"sound.bin", wave(1, 16000, 32000, 16000)},
      {"manual.pdf", Bytes{'%', 'P', 'D', 'F'}},
  };
  for (const Case& c : cases) {
    write(folder / c.name, c.bytes);
    ASSERT_TRUE(attach_file_to_page(*book.state, folder / c.name).has_value()) << c.name;
  }
  EXPECT_EQ(book.stored(), (Lines{"page recording voice.wav 1 500", "page recording song.MP3 1 -",
                                  "page recording clip.avi 2 -", "page file sound.bin", "page file manual.pdf"}));
  EXPECT_TRUE(calls().empty()) << "no dialog was shown";
}

// A picture fetched for a place the paste left goes there while the page is the one shown.
TEST(PastedPictures, AFetchedPictureGoesToItsPlaceOnTheSamePageOnly) {
  quillmere::testing::PageWindow window(quillmere::testing::page_of_lines({"One line"}));
  window.frame();
  window.focus_text();
  std::vector<canvas::ClipboardPiece> pieces{canvas::clipboard_piece::Text{"before"},
                                             canvas::clipboard_piece::PendingPicture{},
                                             canvas::clipboard_piece::Text{"after"}};
  const canvas::PasteOutcome pasted = canvas::paste_content(*window.state.canvas, std::move(pieces), 1033);
  ASSERT_EQ(pasted.places.size(), 1u);
  const auto fetched = [] { return std::expected<PastedPicture, std::string>(PastedPicture{onestore::SharedBytes(png(8, 4)), {8, 4}}); };
  const Lines before = canvas_summary(window.state);
  // For another page: nothing.
  ASSERT_TRUE(finish_pasted_picture(window.state, onestore::ExGuid{onestore::Guid{{9}}, 1}, pasted.places[0], fetched())
                  .has_value());
  EXPECT_EQ(canvas_summary(window.state), before);
  // A failed fetch says so.
  const auto failed = finish_pasted_picture(window.state, std::nullopt, pasted.places[0],
                                            std::unexpected(std::string("The download took too long")));
  ASSERT_FALSE(failed.has_value());
  EXPECT_NE(failed.error().find("The download took too long"), std::string::npos);
  // For this page: in front of the paragraph after the break.
  ASSERT_TRUE(finish_pasted_picture(window.state, std::nullopt, pasted.places[0], fetched()).has_value());
  Lines wanted = before;
  wanted.insert(wanted.end() - 1, "picture 8x4");
  EXPECT_EQ(canvas_summary(window.state), wanted);
}

}  // namespace paste_test
}  // namespace
