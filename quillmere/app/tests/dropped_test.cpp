// Files dropped on a page: pictures inserted at the size their resolution gives, other files attached,
// WAV files as recordings, and pictures that cannot be read attached or refused with the warning.
#include "quillmere/app/services/dropped.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "draw/draw.hpp"
#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/tests/page_window.hpp"
#include "quillmere/app/tests/posted_work.hpp"
#include "quillmere/app/tests/wave_bytes.hpp"
#include "quillmere/desktop/tests/standin.hpp"

namespace {
namespace dropped_test {

namespace fs = std::filesystem;
using namespace quillmere;
using Bytes = std::vector<std::uint8_t>;

void write(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

Bytes png(std::uint32_t width, std::uint32_t height) {
  return draw::encode_rgba_png(width, height, Bytes(std::size_t{width} * height * 4, 200)).value();
}

// The PNG with a pHYs chunk after its header (the header chunk is 25 bytes after the signature).
Bytes with_phys(Bytes png, std::uint32_t per_metre) {
  Bytes chunk = {0, 0, 0, 9, 'p', 'H', 'Y', 's'};
  for (int i = 0; i < 2; ++i)
    for (int shift : {24, 16, 8, 0}) chunk.push_back(static_cast<std::uint8_t>(per_metre >> shift));
  chunk.push_back(1);
  std::uint32_t crc = 0xFFFFFFFF;  // over type and data, as a reader that checks it wants
  for (std::size_t i = 4; i < chunk.size(); ++i) {
    crc ^= chunk[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  crc ^= 0xFFFFFFFF;
  for (int shift : {24, 16, 8, 0}) chunk.push_back(static_cast<std::uint8_t>(crc >> shift));
  png.insert(png.begin() + 33, chunk.begin(), chunk.end());
  return png;
}

// A WAV file of silence: 8,000 bytes a second, so `bytes` of sound last bytes/8 milliseconds.
Bytes wav(std::uint32_t bytes) { return quillmere::testing::wave(1, 8000, 8000, bytes); }

// What the drop added to the page's outline: the paragraph contents that are not text.
struct Dropped {
  std::optional<onestore::Image> picture;
  std::optional<onestore::Attachment> file;
};
Dropped dropped(const AppState& state) {
  Dropped found;
  for (const onestore::PageParagraph& p : canvas::active_outline(state.canvas->editor).document.paragraphs) {
    if (const auto* image = std::get_if<onestore::Image>(&p.content)) found.picture = *image;
    if (const auto* file = std::get_if<onestore::Attachment>(&p.content)) found.file = *file;
  }
  return found;
}

using Drops = desktop_testing::StandInTest;

TEST_F(Drops, PicturesAreInsertedAndOtherFilesAttached) {
  const Bytes jpeg = draw::encode_rgb_jpeg(40, 20, Bytes(40 * 20 * 3, 90), 90).value();
  Bytes damaged = png(10, 10);
  damaged.resize(20);  // the signature and a cut header
  struct Case {
    std::string name;
    Bytes bytes;
    std::optional<onestore::Point> picture;  // its size on the page, or none for an attached file
    bool recording = false;
    std::optional<std::uint32_t> duration_ms = std::nullopt;
  };
  const std::vector<Case> cases = {
      {"plain.png", png(48, 24), onestore::Point{36, 18}},                     // 96 dpi, 72 points an inch
      {"fine.png", with_phys(png(48, 24), 7874), onestore::Point{17.28f, 8.64f}},  // 200 dpi
      {"photo.jpg", jpeg, onestore::Point{30, 15}},                            // no resolution: 96 dpi
      {"notes.txt", Bytes{'h', 'i', '\n'}, std::nullopt},
      {"voice.wav", wav(4000), std::nullopt, true, 500},
      {"damaged.png", damaged, std::nullopt},
      {"empty", Bytes{}, std::nullopt},
  };
  for (const Case& c : cases) {
    quillmere::testing::PageWindow window(quillmere::testing::page_of_lines({"One line"}));
    window.frame();
    window.focus_text();
    window.state.page_changed = false;
    const fs::path path = folder / c.name;
    write(path, c.bytes);
    ASSERT_TRUE(insert_dropped_file(window.state, path).has_value()) << c.name;
    const Dropped put = dropped(window.state);
    EXPECT_TRUE(window.state.page_changed) << c.name;
    if (c.picture) {
      ASSERT_TRUE(put.picture.has_value()) << c.name;
      ASSERT_TRUE(put.picture->size.has_value()) << c.name;
      EXPECT_NEAR(put.picture->size->first, c.picture->first, 0.001) << c.name;
      EXPECT_NEAR(put.picture->size->second, c.picture->second, 0.001) << c.name;
      EXPECT_EQ(put.picture->bytes->view().size(), c.bytes.size()) << c.name;
      EXPECT_FALSE(put.file.has_value()) << c.name;
      continue;
    }
    ASSERT_TRUE(put.file.has_value()) << c.name;
    EXPECT_FALSE(put.picture.has_value()) << c.name;
    EXPECT_EQ(put.file->filename, c.name);
    EXPECT_EQ(put.file->source_path, path.string());
    EXPECT_EQ(put.file->bytes, onestore::SharedBytes(c.bytes)) << c.name;
    EXPECT_EQ(put.file->recording.has_value(), c.recording) << c.name;
    if (c.recording) {
      EXPECT_EQ(put.file->recording->kind, 1u);
      EXPECT_EQ(put.file->recording->duration_ms, c.duration_ms);
    }
  }
  EXPECT_TRUE(calls().empty()) << "no dialog was shown";
}

TEST_F(Drops, AFileThatCannotBeReadIsToldAndChangesNothing) {
  quillmere::testing::PageWindow window(quillmere::testing::page_of_lines({"One line"}));
  window.frame();
  window.focus_text();
  window.state.page_changed = false;
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(insert_dropped_file(window.state, folder / "gone.png").has_value());
  ASSERT_TRUE(insert_dropped_file(window.state, folder).has_value());
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("Couldn't attach " + (folder / "gone.png").string()), std::string::npos) << told;
  EXPECT_NE(told.find("Couldn't attach " + folder.string() + ":"), std::string::npos) << told;
  const Dropped put = dropped(window.state);
  EXPECT_FALSE(put.file || put.picture);
  EXPECT_FALSE(window.state.page_changed);
}

TEST_F(Drops, BytesThatAreNoPictureAreRefusedWithTheWarning) {
  quillmere::testing::PageWindow window(quillmere::testing::page_of_lines({"One line"}));
  window.frame();
  window.focus_text();
  ASSERT_TRUE(insert_picture_file(window.state, onestore::SharedBytes(Bytes{'G', 'I', 'F'})).has_value());
  EXPECT_FALSE(dropped(window.state).picture.has_value());
  EXPECT_EQ(calls_when(1), (desktop_testing::StandInCalls{{"--warning", "--title=Couldn't insert the picture",
                                                     "--text=Choose a PNG, JPEG or GIF picture.", "--no-markup", "--width=383"}}));
}

TEST_F(Drops, AttachFileAttachesTheChosenFileAndACancelNothing) {
  quillmere::testing::PageWindow window(quillmere::testing::page_of_lines({"One line"}));
  window.frame();
  window.focus_text();
  const fs::path chosen = folder / "agenda.txt";
  write(chosen, Bytes{'a', 'g'});
  ::setenv("QUILLMERE_STANDIN_STATUS", "1", 1);
  ASSERT_TRUE(execute_command(window.state, Command::Attachment).has_value());
  EXPECT_FALSE(dropped(window.state).file.has_value());
  ::setenv("QUILLMERE_STANDIN_STATUS", "0", 1);
  ::setenv("QUILLMERE_STANDIN_ANSWER", chosen.c_str(), 1);
  ASSERT_TRUE(execute_command(window.state, Command::Attachment).has_value());
  const Dropped put = dropped(window.state);
  ASSERT_TRUE(put.file.has_value());
  EXPECT_EQ(put.file->filename, "agenda.txt");
  EXPECT_EQ(calls().size(), 2u);
}

// Insert Picture reads the chosen file on a thread of its own; what it read goes onto the page only
// while the page it was chosen for is still shown.
TEST_F(Drops, AnInsertedPictureGoesOnlyOntoThePageItWasChosenFor) {
  struct Case {
    const char* name;
    const char* file;  // written into the folder; none: a file that is not there
    bool picture;      // the file holds one
    bool switched;     // another page is shown when the reading is done
    bool inserted;
    bool failed;
    bool warned;
  };
  const Case cases[] = {
      {"the same page", "photo.png", true, false, true, false, false},
      {"another page meanwhile", "photo.png", true, true, false, false, false},
      {"no picture", "notes.txt", false, false, false, false, true},
      {"no picture, another page meanwhile", "notes.txt", false, true, false, false, false},
      // A chosen file that cannot be read is said whichever page is shown by then.
      {"no such file", nullptr, false, false, false, true, true},
      {"no such file, another page meanwhile", nullptr, false, true, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t asked = calls().size();
    quillmere::testing::PageWindow window(quillmere::testing::page_of_lines({"One line"}));
    window.in_section();
    window.state.proxy = EventProxy::unwoken();
    window.frame();
    window.focus_text();
    const fs::path path = folder / (c.file ? c.file : "gone.png");
    if (c.file) write(path, c.picture ? png(48, 24) : Bytes{'h', 'i'});
    ::setenv("QUILLMERE_STANDIN_ANSWER", path.c_str(), 1);
    ASSERT_TRUE(execute_command(window.state, Command::Picture).has_value());
    EXPECT_FALSE(dropped(window.state).picture.has_value()) << "nothing before the reading is done";
    if (c.switched) window.state.section_view->current_page = onestore::ExGuid{onestore::Guid{}, 9};
    window.state.page_changed = false;
    const std::vector<std::string> failures = posted_testing::run_completions(window.state, 1);
    EXPECT_EQ(dropped(window.state).picture.has_value(), c.inserted);
    EXPECT_EQ(window.state.page_changed, c.inserted);
    if (c.inserted) {
      EXPECT_EQ(dropped(window.state).picture->size, (onestore::Point{36, 18}));
    }
    EXPECT_EQ(failures, c.failed ? std::vector<std::string>{"Couldn't read the picture " + path.string()}
                                 : std::vector<std::string>{});
    // The open dialog, then the warning when there is one.
    EXPECT_EQ(calls_when(asked + (c.warned ? 2u : 1u)).size() - asked, c.warned ? 2u : 1u);
  }
}

}  // namespace dropped_test
}  // namespace
