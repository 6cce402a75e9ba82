// Pictures in the running program. A first run drops a large picture into the bullet paragraph of the
// sample section's first page (the program stores it); a second run starts on the second page and goes
// to the first and back through the page list, with idle pauses in which the replay asks for no frame,
// so that the window draws only what it wakes itself for. Every frame it presents is dumped as a PNG.
//
// The places are the window's at 800 × 600: the page list's rows, 29 points each, with the first page's
// at y 93 and the second's at y 122.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <filesystem>
#include <string>
#include <vector>

#include "draw/picture/picture.hpp"
#include "quillmere/tests/window_fixture.hpp"

namespace {
namespace pictures_replay_test {

using namespace quillmere::testing;

const std::string kFirstPage = "Page 1: launch report data";
const std::string kSecondPage = "Page 2: status risks plan";
// Two pages from the first either way: the window prefetches only the pages beside the shown one.
const std::string kFourthPage = "Page 4: meeting project launch";

// The page list's rows clicked, the pointer then moved off the list so that no row shows the hover.
const std::string kFirstRow = "move 650 93\npress\nrelease\nmove 300 560\n";
const std::string kSecondRow = "move 650 122\npress\nrelease\nmove 300 560\n";

// A frame: how many of its pixels the picture's colour covers, and whether the page list shows the
// first page as the current one.
struct Frame {
  std::string name;
  std::size_t picture = 0;
  bool first_page = false;
  bool placeholder = false;
};

// The current page's row is drawn nearly white over the list's blue.
bool first_row_selected(const draw::testing::Image& image) {
  if (image.width < 800 || image.height < 600) return false;
  const std::size_t at = (std::size_t{85} * image.width + 570) * 4;
  return image.rgba[at] > 215;
}

std::size_t picture_pixels(const draw::testing::Image& image) {
  std::size_t count = 0;
  for (std::size_t at = 0; at + 3 < image.rgba.size(); at += 4)
    if (image.rgba[at] > 180 && image.rgba[at + 1] < 70 && image.rgba[at + 2] > 180) ++count;
  return count;
}

class PicturesReplay : public WindowProgram {
 protected:
  // The sample section with a `side` × `side` magenta picture dropped into its first page after the
  // bullet paragraph and `lines` empty paragraphs, stored by the program.
  std::string section_with_picture(std::uint32_t side, int lines) {
    const std::string section = section_copy("pictures.one");
    std::vector<std::uint8_t> pixels(std::size_t{side} * side * 4);
    for (std::size_t at = 0; at < pixels.size(); at += 4) {
      pixels[at] = 230;
      pixels[at + 1] = 20;
      pixels[at + 2] = 230;
      pixels[at + 3] = 255;
    }
    const std::vector<std::uint8_t> encoded = draw::encode_rgba_png(side, side, pixels).value();
    const std::string png = make_file("large.png", std::string(encoded.begin(), encoded.end()));
    std::string keys;
    for (int line = 0; line < lines; ++line) keys += "key Enter\n";
    const std::string script = make_file("drop.txt", "resize 800 600\nmove 406 238\npress\nrelease\n" + keys +
                                                         "drop " + png + "\nwait 1500\nquit\n");
    const Outcome outcome = run({"--section", section, kFirstPage, "--cache", path("cache")},
                                on_screen({{"QUILLMERE_REPLAY", script}}), std::chrono::seconds(180));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    return section;
  }

  // The section run from its `start` page with the script; the frames it presented, in order.
  std::vector<Frame> presented(const std::string& section, const std::string& script_text, std::string& err,
                               const std::string& start = kSecondPage) {
    const std::string dump = path("frames");
    std::filesystem::create_directories(dump);
    const std::string script = make_file("pages.txt", "resize 800 600\n" + script_text + "quit\n");
    const Outcome outcome = run({"--section", section, start, "--cache", path("cache")},
                                on_screen({{"QUILLMERE_REPLAY", script}, {"QUILLMERE_FRAMES", dump}}),
                                std::chrono::seconds(180));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    err = outcome.err;
    return frames(dump);
  }

  // The frames dumped into `folder`, in the order they were drawn.
  static std::vector<Frame> frames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().extension() == ".png") names.push_back(entry.path().string());
    // The names are the milliseconds since the dump began, zero-padded: their order is the frames'.
    std::ranges::sort(names, [](const std::string& a, const std::string& b) {
      return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    std::vector<Frame> out;
    for (const std::string& name : names) {
      const draw::testing::Image image = png(name);
      out.push_back(Frame{name, picture_pixels(image), first_row_selected(image), placeholder_shown(image)});
    }
    return out;
  }

  static std::string listing(const std::vector<Frame>& frames) {
    std::string text;
    for (const Frame& frame : frames)
      text += std::filesystem::path(frame.name).filename().string() + " picture " + std::to_string(frame.picture) +
              (frame.first_page ? " first page" : "") + (frame.placeholder ? " placeholder\n" : "\n");
    return text;
  }
};

// Going to the first page shows it, then the window is left alone and scrolled down to the picture
// far below: the picture, decoded after the scroll's frame, is drawn with no more input.
TEST_F(PicturesReplay, APictureDecodedAfterAScrollIsDrawnWithNoInput) {
  const std::string section = section_with_picture(2000, 60);
  std::string err;
  const std::vector<Frame> frames = presented(
      section, "idle 2000\n" + kFirstRow + "idle 11000\nmove 300 400\nwheel 0 -1400\nidle 3000\n", err);
  ASSERT_FALSE(frames.empty()) << err;
  EXPECT_TRUE(frames.back().first_page) << listing(frames);
  EXPECT_GT(frames.back().picture, 100'000u) << listing(frames) << err;
}

// A page chosen in the page list is read and laid out away from the window, which goes on presenting
// frames meanwhile: the placeholder stands in for the page until the first page, with its large
// picture, is shown. The run starts on the fourth page, so that the first is not prefetched (a page
// beside the shown one may be ready at once, and rightly shows no placeholder).
TEST_F(PicturesReplay, APageChosenInTheListOpensBehindThePlaceholder) {
  const std::string section = section_with_picture(2000, 0);
  std::string err;
  const std::vector<Frame> frames = presented(section, "idle 2000\n" + kFirstRow + "idle 4000\n", err, kFourthPage);
  const auto second = std::ranges::find_if(frames, [](const Frame& frame) { return !frame.first_page; });
  const auto shown =
      std::find_if(second, frames.end(), [](const Frame& frame) { return frame.first_page && !frame.placeholder; });
  ASSERT_NE(shown, frames.end()) << listing(frames) << err;
  EXPECT_TRUE(std::any_of(second, shown, [](const Frame& frame) { return frame.placeholder; })) << listing(frames);
  EXPECT_GT(frames.back().picture, 100'000u) << listing(frames);
}

// The first page with its picture, left for the second and chosen again soon after: the pictures
// it had are drawn from the first frame that shows it again.
TEST_F(PicturesReplay, APageReturnedToShowsItsPicturesAtOnce) {
  const std::string section = section_with_picture(2000, 0);
  std::string err;
  const std::vector<Frame> frames = presented(section,
                                              "idle 2000\n" + kFirstRow + "idle 6000\n" + kSecondRow + "idle 400\n" +
                                                  kFirstRow + "idle 4000\n",
                                              err);
  // The runs of frames that show the first page (the placeholder shows none), after the start's of the
  // second: the first run shows the picture once decoded, the second from its first frame.
  std::vector<std::vector<Frame>> runs;
  bool in_run = false;
  const auto second = std::ranges::find_if(frames, [](const Frame& frame) { return !frame.first_page; });
  for (auto frame = second; frame != frames.end(); ++frame) {
    const bool first = frame->first_page && !frame->placeholder;
    if (first && !in_run) runs.emplace_back();
    if (first) runs.back().push_back(*frame);
    in_run = first;
  }
  ASSERT_EQ(runs.size(), 2u) << listing(frames);
  EXPECT_GT(runs[0].back().picture, 100'000u) << listing(frames);
  ASSERT_FALSE(runs[1].empty());
  for (const Frame& frame : runs[1]) EXPECT_GT(frame.picture, 100'000u) << frame.name << "\n" << listing(frames) << err;
}

}  // namespace pictures_replay_test
}  // namespace
