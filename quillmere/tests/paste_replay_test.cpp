// Paste in the running program from what another client put on the clipboard: xclip on the tests' own X
// screen sets HTML with a picture, or plain text; a replay script clicks into the page's body and presses
// Ctrl+V; the section file, read with the store once the program has ended, holds what was pasted.
//
// The window opens its clipboard under a replay only when asked (QUILLMERE_REPLAY_CLIPBOARD), so that
// other replay tests never read or set a clipboard. A long paste (300 paragraphs, some 45 KB) is queued
// once it is shown: a program killed after it loses none of it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "draw/draw.hpp"
#include "onestore/onestore.hpp"
#include "quillmere/tests/window_fixture.hpp"

namespace {
namespace paste_replay_test {

using namespace quillmere::testing;
using Lines = std::vector<std::string>;

bool has_xclip() { return ::access("/usr/bin/xclip", X_OK) == 0 || ::access("/usr/local/bin/xclip", X_OK) == 0; }

class PasteReplay : public WindowProgram {
 protected:
  // The clipboard set by xclip as `target` from the file, then the program run on a fresh notebook with
  // the paste; the page's body as the file holds it afterwards (polled for up to 20 s).
  Lines pasted(const std::string& name, const std::string& target, const std::string& content,
               const Lines& wanted) {
    const std::string folder = two_section_notebook(path(name), path(name + "-listing"), "Archive", "Old notes");
    const auto env = on_screen({{"QUILLMERE_REPLAY", make_file(name + ".txt", kClickIntoBody +
                                                               "modifiers control\n"
                                                               "key v\n"
                                                               "modifiers\n"
                                                               "wait 2500\n"
                                                               "quit\n")},
                                {"QUILLMERE_REPLAY_CLIPBOARD", "1"},
                                {"XDG_CACHE_HOME", path(name + "-cache")},
                                {"XDG_CONFIG_HOME", path(name + "-config")}});
    const std::string file = make_file(name + ".clip", content);
    const Outcome set = tool(env, {"sh", "-c", "xclip -selection clipboard -t " + target + " -i < '" + file + "'"});
    EXPECT_EQ(set.status, 0) << set.err;
    const Outcome outcome = run({folder}, env, std::chrono::seconds(90));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    Lines body;
    for (int i = 0; i < 200; ++i) {
      body = stored_body(folder);
      if (body == wanted) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return body;
  }
};

TEST_F(PasteReplay, HtmlWithAPictureFromXclip) {
  if (!has_xclip()) GTEST_SKIP() << "xclip is missing (scripts/install-deps)";
  const std::vector<std::uint8_t> picture =
      draw::encode_rgba_png(24, 16, std::vector<std::uint8_t>(24 * 16 * 4, 120)).value();
  const std::string html = "<meta charset=\"utf-8\"><p>Seeds &amp; bulbs</p><img src=\"data:image/png;base64," +
                           draw::base64_encode(picture) + "\" width=\"48\"><p>Sow in March</p>";
  const Lines wanted = {"text Seeds & bulbs", "picture 36x24", "text Sow in March"};
  EXPECT_EQ(pasted("html", "text/html", html, wanted), wanted);
}

// A picture whose address names a device never ends when read: it is refused on the fetching thread, the
// text and the other picture go in, and the program quits in time.
TEST_F(PasteReplay, HtmlWithAPictureOfADeviceKeepsTheRest) {
  if (!has_xclip()) GTEST_SKIP() << "xclip is missing (scripts/install-deps)";
  const std::vector<std::uint8_t> picture =
      draw::encode_rgba_png(8, 4, std::vector<std::uint8_t>(8 * 4 * 4, 60)).value();
  const std::string html = "<p>Before</p><img src=\"file:///dev/zero\"><img src=\"data:image/png;base64," +
                           draw::base64_encode(picture) + "\"><p>After</p>";
  const Lines wanted = {"text Before", "picture 6x3", "text After"};
  EXPECT_EQ(pasted("device", "text/html", html, wanted), wanted);
}

TEST_F(PasteReplay, PlainTextFromXclip) {
  if (!has_xclip()) GTEST_SKIP() << "xclip is missing (scripts/install-deps)";
  const Lines wanted = {"text Pasted through xclip", "text on two lines"};
  EXPECT_EQ(pasted("text", "UTF8_STRING", "Pasted through xclip\non two lines", wanted), wanted);
}

// Pasted, shown, and the program killed a few seconds later: started again on the same cache, the
// section file holds every pasted paragraph once, in order.
TEST_F(PasteReplay, ALongPasteIsQueuedAndOutlivesAKill) {
  if (!has_xclip()) GTEST_SKIP() << "xclip is missing (scripts/install-deps)";
  constexpr int kParagraphs = 300;
  std::string text;
  Lines wanted;
  for (int i = 0; i < kParagraphs; ++i) {
    const std::string line = "Pasted paragraph " + std::to_string(i) +
                             " of the notes, with enough words in it to make a line of about one hundred and fifty "
                             "letters long.";
    text += line + "\n";
    wanted.push_back("text " + line);
  }
  const std::string folder = two_section_notebook(path("long"), path("long-listing"), "Archive", "Old notes");
  const std::string mark = path("pasted.txt");
  const auto environment = [&](const std::string& name, const std::string& script) {
    return on_screen({{"QUILLMERE_REPLAY", make_file(name, script)},
                      {"QUILLMERE_REPLAY_CLIPBOARD", "1"},
                      {"XDG_CACHE_HOME", path("long-cache")},
                      {"XDG_CONFIG_HOME", path("long-config")}});
  };
  const auto pasting = environment("long.txt",
                                   "resize 1180 760\nwait 1500\nmove 500 400\npress\nrelease\nwait 300\n"
                                   "modifiers control\nkey v\nmodifiers\nwait 3000\nsettle\naccessibility " +
                                       mark + "\nwait 600000\nquit\n");
  const Outcome set = tool(pasting, {"sh", "-c", "xclip -selection clipboard -t UTF8_STRING -i < '" +
                                                     make_file("long.clip", text) + "'"});
  ASSERT_EQ(set.status, 0) << set.err;

  Running running = start({folder}, pasting);
  const auto began = std::chrono::steady_clock::now();
  while (!fs::exists(mark) && std::chrono::steady_clock::now() - began < std::chrono::minutes(3)) {
    int status = 0;
    if (::waitpid(running.pid, &status, WNOHANG) == running.pid) {
      running.pid = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_NE(running.pid, -1) << "the program ended before the paste was shown: " << slurp(running.err_path);
  ::kill(running.pid, SIGKILL);
  ::waitpid(running.pid, nullptr, 0);
  ASSERT_TRUE(fs::exists(mark)) << "the paste was never shown";
  EXPECT_NE(slurp(mark).find("Pasted paragraph " + std::to_string(kParagraphs - 1)), std::string::npos)
      << "the window showed the whole paste before the kill";

  const Outcome again = run({folder}, environment("again.txt", "resize 1180 760\nwait 3000\nquit\n"),
                            std::chrono::seconds(120));
  ASSERT_EQ(again.status, 0) << again.err;
  Lines body;
  for (int i = 0; i < 600; ++i) {
    body = stored_body(folder);
    if (body == wanted) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(body, wanted);
}

// Tabs and the other control characters of pasted text become spaces; line feeds still end paragraphs
// (a carriage return before one with them).
TEST_F(PasteReplay, PlainTextControlCharactersBecomeSpaces) {
  if (!has_xclip()) GTEST_SKIP() << "xclip is missing (scripts/install-deps)";
  const Lines wanted = {"text Name Sown", "text Beans Ma y", "text last"};
  EXPECT_EQ(pasted("controls", "UTF8_STRING", "Name\tSown\r\nBeans\x1FMa\x7Fy\nlast", wanted), wanted);
}

}  // namespace paste_replay_test
}  // namespace
