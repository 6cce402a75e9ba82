// The palette in the running program, driven by replay scripts on the tests' own X screen: Ctrl+P and a
// part of a page's title shows that page, Ctrl+Shift+P and a command's name runs the command; each
// choice is the one "Action palette" line on standard error. Escape runs nothing.
#include <gtest/gtest.h>

#include <regex>

#include "quillmere/app/services/action_trace.hpp"
#include "quillmere/tests/window_fixture.hpp"

namespace {

using namespace quillmere::testing;

const std::string kFirstPage = "Page 1: launch report data";
// Ctrl+P and Ctrl+Shift+P, with a moment for the palette to open.
const std::string kGoTo = "modifiers control\nkey p\nmodifiers\nwait 100\n";
const std::string kCommands = "modifiers control shift\nkey p\nmodifiers\nwait 100\n";

class PaletteReplay : public WindowProgram {
 protected:
  Outcome replay(const std::string& name, const std::string& steps) {
    const std::string section = section_copy(name + ".one");
    const std::string script = make_file(name + ".txt", "resize 800 600\nwait 200\n" + steps + "quit\n");
    return run({"--section", section, kFirstPage, "--cache", path("cache")},
               on_screen({{"QUILLMERE_REPLAY", script}, {"QUILLMERE_TRACE_ACTIONS", "1"}}));
  }
  // The same on a notebook of one section made by the notebook library, opened as `quillmere FOLDER`.
  Outcome notebook_replay(const std::string& name, const std::string& steps) {
    const char* const names[] = {"Plans"};
    const std::string folder = sections_notebook(path("Work"), path("listing"), names, "Plan");
    const std::string script = make_file(name + ".txt", "resize 800 600\nwait 1500\n" + steps + "quit\n");
    return run({folder}, on_screen({{"QUILLMERE_REPLAY", script},
                                    {"QUILLMERE_TRACE_ACTIONS", "1"},
                                    {"XDG_CACHE_HOME", path("cache")}}));
  }
};

TEST_F(PaletteReplay, APageAndACommandChosenByTyping) {
  const Outcome outcome = replay("chosen", kGoTo +
                                 "type status\n"
                                 "wait 100\n"
                                 "key Enter\n"
                                 "wait 300\n"
                                 "accessibility " + path("after-page.txt") + "\n" + kCommands +
                                 "type Pages Match\n"
                                 "wait 100\n"
                                 "key Enter\n"
                                 "wait 300\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(quillmere::traced_actions(outcome.err), (std::vector<std::string>{"Action palette page=\"Page 2: status risks plan\"",
                                                                 "Action palette command=PagesMatchTheme"}))
      << outcome.err;
  // The chosen page is the one shown: the window is titled by it (the page list names every page).
  const std::string tree = slurp(path("after-page.txt"));
  EXPECT_NE(tree.find("frame Page 2: status risks plan"), std::string::npos) << tree;
  EXPECT_EQ(tree.find("frame Page 1: launch report data"), std::string::npos) << tree;
  // The command's effect: the setting flipped and saved.
  const std::string settings = slurp(path(".config/quillmere/settings.json"));
  EXPECT_NE(settings.find("\"light_pages\": true"), std::string::npos) << settings;
}

// Snap To Grid chosen from the palette turns the canvas's snapping off, and the settings file keeps it
// for the next run.
TEST_F(PaletteReplay, SnapToGridChosenFromThePaletteIsSaved) {
  const Outcome outcome = notebook_replay("snap", kCommands + "type Snap To Grid\nwait 100\nkey Enter\nwait 300\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(quillmere::traced_actions(outcome.err), (std::vector<std::string>{"Action palette command=SnapToGrid"}))
      << outcome.err;
  const std::string settings = slurp(path(".config/quillmere/settings.json"));
  EXPECT_NE(settings.find("\"ignore_grid\": true"), std::string::npos) << settings;
}

// Time, from the palette, types the time of day at a click on the page's free space with the clock the
// page's own date line uses: twelve hours and AM or PM in a locale that has them (the tests' C locale).
TEST_F(PaletteReplay, TimeTypesTheClockThePagesDateUses) {
  const Outcome outcome = notebook_replay("time", "move 400 520\npress left\nrelease left\nwait 300\n" + kCommands +
                                             "type Time\nwait 100\nkey Enter\nwait 300\naccessibility " +
                                             path("time.txt") + "\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string tree = slurp(path("time.txt"));
  static const std::regex twelve_hours("(^|[^0-9])(1[0-2]|[1-9]):[0-5][0-9] [AP]M");
  static const std::regex any_clock("[0-9]{1,2}:[0-5][0-9]");
  EXPECT_TRUE(std::regex_search(tree, any_clock)) << "no time typed\n" << tree;
  std::size_t typed = 0;
  for (std::sregex_iterator it(tree.begin(), tree.end(), any_clock), end; it != end; ++it) ++typed;
  std::size_t twelve = 0;
  for (std::sregex_iterator it(tree.begin(), tree.end(), twelve_hours), end; it != end; ++it) ++twelve;
  EXPECT_EQ(twelve, typed) << "every time the page shows is in one clock\n" << tree;
}

// College Ruled chosen from Page Color's gallery (opened from the palette) is stored on the page as the
// page keeps rule colours, 0xRRGGBB: light blue lines and a red margin.
TEST_F(PaletteReplay, CollegeRuledIsStoredInItsOwnColours) {
  const Outcome outcome = notebook_replay("ruled", kCommands + "type Page Color\nwait 100\nkey Enter\nwait 600\n"
                                                               "move 520 500\npress left\nrelease left\nwait 1500\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  auto listed = notebook::list_notebook_folder(path("Work"), path("reading"));
  ASSERT_TRUE(listed.has_value());
  auto section = notebook::open_notebook_section(*listed, "Plans.one", std::nullopt, nullptr);
  ASSERT_TRUE(section.has_value()) << notebook::to_string(section.error());
  auto pages = notebook::list_section_pages(*section);
  ASSERT_TRUE(pages.has_value() && !pages->empty());
  auto page = notebook::load_page(*section, pages->front().page);
  ASSERT_TRUE(page.has_value());
  ASSERT_TRUE(page->rule_lines.has_value()) << outcome.err;
  EXPECT_EQ(page->rule_lines->color, 0xCAEBFDu);
  const auto* margin = std::get_if<onestore::vertical_rule::Margin>(&page->rule_lines->vertical);
  ASSERT_NE(margin, nullptr);
  EXPECT_EQ(margin->color, 0xFF5050u);
}

// A settings file naming the default font in its list form, face, colour and size, is read as such: new
// text at a click on the page's free space takes that face and size, and the file is not set aside.
TEST_F(PaletteReplay, TheDefaultFontsListFormIsFaceColourAndSize) {
  fs::create_directories(path(".config/quillmere"));
  make_file(".config/quillmere/settings.json", "{\"default_font\": [\"Tinos\", null, 14]}\n");
  const Outcome outcome = notebook_replay("font", "move 400 520\npress left\nrelease left\nwait 300\naccessibility " +
                                                      path("font.txt") + "\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_FALSE(fs::exists(path(".config/quillmere/settings.json.bad"))) << outcome.err;
  const std::string tree = slurp(path("font.txt"));
  EXPECT_NE(tree.find("combo box Font = Tinos\n"), std::string::npos) << tree;
  EXPECT_NE(tree.find("combo box Font Size = 14\n"), std::string::npos) << tree;
}

// A right click on the one row left opens its menu "Search actions"; Enter takes its "Open".
TEST_F(PaletteReplay, TheActionsMenuOpensAPage) {
  const Outcome outcome = replay("actions", kGoTo +
                                 "type status\n"
                                 "wait 100\n"
                                 "move 400 122\n"
                                 "press right\n"
                                 "release right\n"
                                 "wait 200\n"
                                 "accessibility " + path("menu.txt") + "\n"
                                 "key Enter\n"
                                 "wait 300\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(slurp(path("menu.txt")).find("Search actions"), std::string::npos) << slurp(path("menu.txt"));
  EXPECT_EQ(quillmere::traced_actions(outcome.err), std::vector<std::string>{"Action palette page=\"Page 2: status risks plan\""})
      << outcome.err;
}

TEST_F(PaletteReplay, EscapeRunsNothing) {
  const Outcome outcome = replay("escaped", kGoTo +
                                 "type status\n"
                                 "wait 100\n"
                                 "key Escape\n"
                                 "wait 100\n" + kCommands +
                                 "type Pages Match\n"
                                 "key Escape\n"
                                 "wait 200\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(quillmere::traced_actions(outcome.err).empty()) << outcome.err;
  EXPECT_FALSE(std::filesystem::exists(path(".config/quillmere/settings.json")));
}

}  // namespace
