// Paste and Attach File: clipboard HTML read into text and pictures; which of the clipboard's kinds a
// paste takes; attached files and recordings; and each kind pasted in turn into a notebook's page, read
// back from the section file once the worker has published it.
#include "quillmere/app/paste/paste.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "draw/draw.hpp"
#include "quillmere/app/dropped.hpp"
#include "quillmere/app/saving.hpp"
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

// A picture or file a line: "picture W×H", "file NAME", "recording NAME KIND MS" (MS "-" for no length).
std::optional<std::string> object_line(const onestore::Image* image, const onestore::Attachment* file) {
  if (image != nullptr) {
    const onestore::Point size = image->size.value_or(onestore::Point{});
    return "picture " + std::to_string(static_cast<int>(size.first)) + "x" +
           std::to_string(static_cast<int>(size.second));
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

TEST(HtmlFragment, TextLinesAndPicturesInDocumentOrder) {
  using Pieces = std::vector<HtmlPiece>;
  const auto picture = [](std::string source, std::optional<std::uint32_t> width = std::nullopt,
                          std::optional<std::uint32_t> height = std::nullopt) {
    return HtmlPiece{PictureReference{std::move(source), width, height, ""}};
  };
  struct Case {
    const char* name;
    std::string html;
    Pieces pieces;
  };
  const std::vector<Case> cases = {
      {"blocks and breaks make lines, spaces fold", "<p>Spring\n  garden</p><div>Beds<br>Paths</div>",
       {std::string("Spring garden\nBeds\nPaths")}},
      {"inline elements stay on the line", "<p>A <b>bold</b> <i>word</i></p>", {std::string("A bold word")}},
      {"entities, named and numbered", "Fish &amp; chips &lt;3 &#233;t&#xE9; &nbsp;x &bogus; & y",
       {std::string("Fish & chips <3 été \u00a0x &bogus; & y")}},
      {"only the marked fragment",
       "<html><head><title>T</title></head><body>before<!--StartFragment-->inside<!--EndFragment-->after</body>",
       {std::string("inside")}},
      {"head, scripts, styles and comments are left out",
       "<head><style>p{}</style></head><script>var a = '<p>';</script><!-- a <p> note -->Shown",
       {std::string("Shown")}},
      {"a picture ends the text before it, in any case of tag and attribute",
       "<p>Look</p><IMG SRC='a.png' Width=\"40\" HEIGHT=20px><p>Done</p>",
       {std::string("Look\n"), picture("a.png", 40, 20), std::string("Done")}},
      {"sizes that are no pixel count are none", "<img src=\"b.png\" width=\"50%\" height=\"\">",
       {picture("b.png")}},
      {"an attribute's entities are decoded", "<img src=\"x?a=1&amp;b=2\">", {picture("x?a=1&b=2")}},
      {"the alternative text is kept", "<img src=\"a.png\" alt=\"Beds &amp; paths\">",
       {HtmlPiece{PictureReference{"a.png", {}, {}, "Beds & paths"}}}},
      {"cells apart by tabs, rows by lines",
       "<table><tr><td>a</td><td>b</td></tr><tr><th>c</th><td>d</td></tr></table>",
       {std::string("a\tb\nc\td")}},
      {"preformatted text keeps its spaces and lines", "<pre>one  two\r\nthree</pre>", {std::string("one  two\nthree")}},
      {"a lone < is text", "1 < 2 <3", {std::string("1 < 2 <3")}},
      {"an unclosed tag ends the text", "text<img src=\"c.png\"", {std::string("text"), picture("c.png")}},
      {"nothing shown", "<p> </p><br>", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(paste_html_fragment(c.html).pieces, c.pieces) << c.name;
}

TEST(HtmlFragment, APictureIsFoundInAnyCase) {
  EXPECT_TRUE(html_has_picture("<p>x</p><IMG src=a>"));
  EXPECT_TRUE(html_has_picture("<iMg"));
  EXPECT_FALSE(html_has_picture("<p>image</p>"));
}

TEST(PastedPictures, InlinePicturesAtTheSizeTheHtmlAsks) {
  const Bytes picture = png(24, 16);
  struct Case {
    const char* name;
    PictureReference reference;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
  };
  const std::vector<Case> cases = {
      {"its own size", {data_url(picture), {}, {}, ""}, std::pair{24u, 16u}},
      {"a width keeps the proportions", {data_url(picture), 12, {}, ""}, std::pair{12u, 8u}},
      {"a height keeps the proportions", {data_url(picture), {}, 32, ""}, std::pair{48u, 32u}},
      {"both", {data_url(picture), 10, 10, ""}, std::pair{10u, 10u}},
      {"upper-case scheme, a line break inside",
       {"DATA:image/png;BASE64," + draw::base64_encode(picture).insert(8, "\n"), {}, {}, ""},
       std::pair{24u, 16u}},
      {"not base64", {"data:image/png,abc", {}, {}, ""}, std::nullopt},
      {"not a picture", {"data:text/plain;base64," + draw::base64_encode(Bytes{'h', 'i'}), {}, {}, ""}, std::nullopt},
      {"another place", {"https://example.invalid/a.png", {}, {}, ""}, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<PastedPicture> got = inline_picture(c.reference);
    ASSERT_EQ(got.has_value(), c.size.has_value()) << c.name;
    if (!got) continue;
    EXPECT_EQ(std::pair(got->width, got->height), *c.size) << c.name;
    EXPECT_EQ(got->bytes, onestore::SharedBytes(picture)) << c.name;
  }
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
      PictureReference reference;
      const DownloadLimits& limits;
      std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
    } cases[] = {
        {"over HTTPS", {server.secure("/picture.png"), {}, {}, ""}, limits, std::pair{24u, 16u}},
        {"over HTTP, a width asked for", {server.plain("/picture.png"), 12, {}, ""}, limits, std::pair{12u, 8u}},
        {"through redirects", {server.secure("/chain/2"), {}, {}, ""}, limits, std::pair{24u, 16u}},
        {"a file", {file, {}, {}, ""}, limits, std::pair{24u, 16u}},
        {"a file on localhost", {"file://localhost" + (folder / "picture.png").string(), {}, {}, ""}, limits,
         std::pair{24u, 16u}},
        {"a file, percent-encoded", {"file://" + (folder / "pictur%65.png").string(), {}, {}, ""}, limits,
         std::pair{24u, 16u}},
        {"a redirect loop", {server.secure("/loop"), {}, {}, ""}, limits, std::nullopt},
        {"a redirect to a file", {server.secure("/to-file"), {}, {}, ""}, limits, std::nullopt},
        {"past the byte cap", {server.secure("/picture.png"), {}, {}, ""}, small, std::nullopt},
        {"a file past the byte cap", {file, {}, {}, ""}, small, std::nullopt},
        {"not a picture", {server.secure("/notes.txt"), {}, {}, ""}, limits, std::nullopt},
        {"a pipe", {"file://" + (folder / "pipe").string(), {}, {}, ""}, limits, std::nullopt},
        {"a folder", {"file://" + folder.string(), {}, {}, ""}, limits, std::nullopt},
        {"a file on another host", {"file://elsewhere" + (folder / "picture.png").string(), {}, {}, ""}, limits,
         std::nullopt},
        {"ftp", {"ftp://127.0.0.1/picture.png", {}, {}, ""}, limits, std::nullopt},
    };
    for (const auto& c : cases) {
      auto got = fetch_pasted_picture(c.reference, c.limits);
      ASSERT_EQ(got.has_value(), c.size.has_value()) << c.name << ": " << (got ? "" : got.error());
      if (!got) {
        EXPECT_FALSE(got.error().empty()) << c.name;
        continue;
      }
      EXPECT_EQ(std::pair(got->width, got->height), *c.size) << c.name;
      EXPECT_EQ(got->bytes, onestore::SharedBytes(picture)) << c.name;
    }
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

TEST(PastedPictures, OnlyWebAndFileSourcesAreFetched) {
  const std::pair<const char*, bool> cases[] = {
      {"https://a/b.png", true}, {"HTTP://a/b.png", true}, {"file:///a.png", true},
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
       {}, {"text from html", "picture 4x2", "text One line"}},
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
       {}, {"picture 6x3", "text One line"}},
      {"the one picture of the HTML is the clipboard's own", clip([&](StandInClipboard& c) {
         c.html_text = "<img src=\"https://example.invalid/p.png\" width=\"12\">";
         c.png_bytes = png(6, 3);
       }),
       {}, {"picture 12x6", "text One line"}},
      {"a picture with nothing to fetch it from leaves its alternative text", clip([&](StandInClipboard& c) {
         c.html_text = "<p>Plan: <img src=\"ftp://example.invalid/p.png\" alt=\"the beds\"> here</p>"
                       "<img src=\"javascript:x\">";
       }),
       {}, {"text Plan: the beds hereOne line"}},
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
                                                     "--text=Choose a file you can open.", "--no-markup"}}));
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

  EXPECT_EQ(book.stored(), (Lines{"page picture 30x20", "page file report.pdf", "outline text Garden plan",
                                  "outline picture 12x8", "outline text Beds & pathsPlain words",
                                  "outline text and a second line", "outline picture 40x10", "outline text "}));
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
  const auto fetched = [] { return std::expected<PastedPicture, std::string>(PastedPicture{onestore::SharedBytes(png(8, 4)), 8, 4}); };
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
