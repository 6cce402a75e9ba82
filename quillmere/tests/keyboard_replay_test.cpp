// The keyboard, the pointer and the touch devices as the running program takes them: Tab and F6 move
// the keyboard focus with its ring drawn; the pointer's cursor follows what lies under it (the toolkit's
// widgets, else the page); a wheel's notch scrolls the page 32 points, sideways with Shift; a touchpad's
// scroll sideways swipes back, two fingers apart or a double tap zoom; recent places of pages gone are forgotten;
// the ribbon's buttons name their chords. The
// wheels and touches come as the window system's own events (the replay's device-wheel and touch). A
// notebook of two sections written by the notebook library, opened as `quillmere FOLDER` on the tests'
// screen at 1000 × 700.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "quillmere/app/services/action_trace.hpp"
#include "quillmere/tests/window_fixture.hpp"

namespace {
namespace keyboard_replay_test {

using namespace quillmere::testing;

class KeyboardReplay : public WindowProgram {
 protected:
  // "Plans" with "Spring garden", "Seed list" and "Tools"; "Archive". Written once, at its first use.
  std::string notebook() {
    if (folder_.empty()) folder_ = three_plans_notebook(path("Household"), path("listing"));
    return folder_;
  }
  std::string folder_;
  Outcome replay(const std::string& script, std::map<std::string, std::optional<std::string>> more = {}) {
    more["QUILLMERE_REPLAY"] = make_file("script.txt", script);
    more["XDG_CACHE_HOME"] = path("cache");
    more["XDG_CONFIG_HOME"] = path("config");
    return run({notebook()}, on_screen(std::move(more)), std::chrono::seconds(120));
  }
};

// Ctrl+E opens the search popup with its query focused; Tab leaves the query for the popup's next stop.
// Escape closes the popup; F6 then takes the focus from the page to the first group of the window, and
// the ring is drawn around it.
TEST_F(KeyboardReplay, TabAndF6MoveTheFocusWithItsRing) {
  const std::string query = path("query.txt"), tabbed = path("tabbed.txt"), region = path("region.txt");
  const Outcome outcome = replay("resize 1000 700\nsettle\nmodifiers control\nkey e\nmodifiers\nwait 400\n"
                                 "accessibility " + query + "\nkey Tab\nwait 200\naccessibility " + tabbed +
                                 "\nkey Escape\nwait 400\nkey F6\nwait 300\naccessibility " + region +
                                 "\nsnapshot " + path("region.png") + "\nwait 200\nquit\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(focused_line(slurp(query)), "entry Search =  [focused]") << slurp(query);
  EXPECT_EQ(focused_line(slurp(tabbed)), "push button Search In = All Notebooks -- All Notebooks [toggled] [focused]")
      << slurp(tabbed);
  EXPECT_EQ(focused_line(slurp(region)), "page tab Plans [selected] [focused]") << slurp(region);
  // The ring around the section tab.
  EXPECT_TRUE(draw::testing::matches_reference("keyboard-f6-ring", png(path("region.png")), kAllowed, "../app"));
}

// The ribbon's buttons give their chords as keyboard shortcuts beside their names, as the tooltips show
// them: a command button, a drop-down's command face and a note tag's button.
TEST_F(KeyboardReplay, TheRibbonsButtonsGiveTheirChordsAsShortcuts) {
  const std::string tree = path("tree.txt");
  const Outcome outcome = replay("resize 1440 900\nsettle\naccessibility " + tree + "\nquit\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string dump = slurp(tree);
  for (const char* line : {"push button Bold keys Ctrl+B", "push button Paste keys Ctrl+V", "push button To Do keys Ctrl+1"})
    EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
}

// The cursors the window was given, in order, from the input trace's "Cursor" lines.
std::vector<std::string> cursors(const std::string& err) {
  std::vector<std::string> found;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find(": Cursor ");
    if (line.starts_with("Input ") && at != std::string::npos) found.push_back(line.substr(at + 9));
  }
  return found;
}

// The pointer over the page's text, then over the ribbon's Paste button, then over the search field: the
// page's text cursor, the arrow over the button (not the text cursor the page gave last), the text cursor
// over the field. (The first frame's arrow, and the text cursor where the screen's own pointer enters
// the window, may come before them.)
TEST_F(KeyboardReplay, TheCursorFollowsWhatLiesUnderThePointer) {
  const Outcome outcome = replay("resize 1000 700\nsettle\nmove 300 300\nwait 300\nmove 130 20\nwait 300\n"
                                 "move 800 60\nwait 300\nmove 300 300\nwait 300\nquit\n",
                                 {{"QUILLMERE_TRACE_INPUT", "1"}});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::vector<std::string> given = cursors(outcome.err);
  ASSERT_GE(given.size(), 3u) << outcome.err;
  EXPECT_EQ(std::vector<std::string>(given.end() - 3, given.end()), (std::vector<std::string>{"Text", "Default", "Text"}))
      << outcome.err;
}

// How far the page's picture moved between two snapshots along one axis (x when `sideways`): the shift s
// in -64..64 pixels for which `after` at p matches `before` at p - s best, over the page area at
// 1000 × 700 (its inner part, 80 to 680 across and 150 to 600 down, the shifted pixels within the page).
int page_shift(const draw::testing::Image& before, const draw::testing::Image& after, bool sideways) {
  constexpr int kX0 = 80, kX1 = 680, kY0 = 150, kY1 = 600, kReach = 64;
  if (before.width != after.width || before.height != after.height || after.width < kX1 + kReach ||
      after.height < kY1 + kReach)
    return 1000;
  const auto pixel = [](const draw::testing::Image& image, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * 4;
    return std::array<std::uint8_t, 3>{image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]};
  };
  int best = 1000;
  std::size_t fewest = SIZE_MAX;
  for (int s = -kReach; s <= kReach; ++s) {
    std::size_t differing = 0;
    for (int y = kY0; y < kY1; ++y)
      for (int x = kX0; x < kX1; ++x) {
        const int from_x = sideways ? x - s : x, from_y = sideways ? y : y - s;
        differing += pixel(after, x, y) != pixel(before, from_x, from_y);
      }
    if (differing < fewest) {
      fewest = differing;
      best = s;
    }
  }
  return best;
}

// Thirty lines typed on the page, the caret left at their end at the page's foot.
std::string long_page() {
  std::string script = "move 300 300\npress\nrelease\nwait 200\n";
  for (int line = 1; line <= 30; ++line) script += "type Line " + std::to_string(line) + "\nkey Enter\n";
  return script + "settle\nwait 300\n";
}

// One notch of a mouse wheel turned away from the user, as the window system delivers it, brings 32
// points more of the page into view from above; Shift turns a notch towards the user sideways, 32
// points of the page's right coming into view.
TEST_F(KeyboardReplay, AWheelNotchScrolls32PointsAndShiftTurnsItSideways) {
  const Outcome outcome =
      replay("resize 1000 700\nsettle\n" + long_page() + "snapshot " + path("before.png") +
             "\nwait 300\ndevice-wheel 0 1\nwait 300\nsnapshot " + path("notch.png") + "\nwait 300\n" +
             // Zoomed in so that the page reaches past the area's right edge. The key is held while the
             // wheel turns.
             "modifiers control\ndevice-wheel 0 6\nwait 300\nmodifiers\nwait 300\nsnapshot " + path("zoomed.png") +
             "\nwait 300\nmodifiers shift\ndevice-wheel 0 -1\nwait 300\nmodifiers\nwait 300\nsnapshot " +
             path("sideways.png") + "\nwait 300\nquit\n",
             {{"QUILLMERE_SCREENSHOT_SIZE", std::nullopt}});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(page_shift(png(path("before.png")), png(path("notch.png")), false), 32);
  EXPECT_EQ(page_shift(png(path("zoomed.png")), png(path("sideways.png")), true), -32);
}

// A touchpad's scroll of two fingers moving right over the page, which cannot scroll sideways, is a
// swipe back: the page shown before comes back. A mouse wheel's notches sideways are no swipe.
TEST_F(KeyboardReplay, ATouchpadSwipeGoesBack) {
  const std::string tree = path("back.txt"), wheeled = path("wheeled.txt");
  const std::string swipe = "move 300 300\ndevice-wheel -1.5 0.1 12\n";
  const Outcome outcome = replay(
      // "Seed list" chosen in the page list, five notches sideways, then the swipe.
      "resize 1000 700\nsettle\nmove 870 122\npress\nrelease\nsettle\nmove 300 300\ndevice-wheel -1 0 5\n"
      "wait 400\nsettle\naccessibility " + wheeled + "\n" + swipe + "wait 400\nsettle\naccessibility " + tree +
          "\nquit\n",
      {});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(slurp(wheeled).find("list item Seed list [selected]"), std::string::npos) << slurp(wheeled);
  EXPECT_NE(slurp(tree).find("list item Spring garden [selected]"), std::string::npos) << slurp(tree);
}

// Two fingers on a touch screen moving apart to twice their distance zoom the page as a pinch of 2 does;
// so do two quick taps of one finger (200 %), and two more go back to 100 % as a pinch of 0.5 would.
TEST_F(KeyboardReplay, TwoFingersApartOrADoubleTapZoomAsAPinch) {
  const std::string start = "resize 1000 700\nsettle\nmove 300 300\nwait 200\n";
  const Outcome fingers = replay(start + "touch down 1 0.25 0.5\ntouch down 2 0.375 0.5\ntouch move 2 0.5 0.5\n"
                                 "touch up 2 0.5 0.5\ntouch up 1 0.25 0.5\nwait 300\nsettle\nsnapshot " +
                                     path("fingers.png") + "\nwait 300\nquit\n",
                                 {{"QUILLMERE_SCREENSHOT_SIZE", std::nullopt}});
  ASSERT_EQ(fingers.status, 0) << fingers.err;
  const Outcome tapped = replay(start + "touch tap 1 0.3 0.43 2\nwait 300\nsettle\nsnapshot " + path("tapped.png") +
                                    "\nwait 300\ntouch tap 1 0.3 0.43 2\nwait 300\nsettle\nsnapshot " +
                                    path("back.png") + "\nwait 300\nquit\n",
                                {{"QUILLMERE_SCREENSHOT_SIZE", std::nullopt}});
  ASSERT_EQ(tapped.status, 0) << tapped.err;
  const Outcome pinched = replay(start + "pinch 2\nwait 300\nsettle\nsnapshot " + path("pinched.png") +
                                     "\nwait 300\npinch 0.5\nwait 300\nsettle\nsnapshot " + path("unpinched.png") +
                                     "\nwait 300\nquit\n",
                                 {{"QUILLMERE_SCREENSHOT_SIZE", std::nullopt}});
  ASSERT_EQ(pinched.status, 0) << pinched.err;
  const Outcome plain = replay(start + "snapshot " + path("plain.png") + "\nwait 300\nquit\n",
                               {{"QUILLMERE_SCREENSHOT_SIZE", std::nullopt}});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_LE(draw::testing::count_differing_pixels(png(path("pinched.png")), png(path("fingers.png")), 2), kAllowed);
  EXPECT_GT(draw::testing::count_differing_pixels(png(path("plain.png")), png(path("fingers.png")), 2), kAllowed);
  EXPECT_LE(draw::testing::count_differing_pixels(png(path("pinched.png")), png(path("tapped.png")), 2), kAllowed);
  // Back at 100 % about the same place, as a pinch of 2 and one of 0.5 leave it.
  EXPECT_LE(draw::testing::count_differing_pixels(png(path("unpinched.png")), png(path("back.png")), 2), kAllowed);
  EXPECT_GT(draw::testing::count_differing_pixels(png(path("tapped.png")), png(path("back.png")), 2), kAllowed);
}

// A recent place whose page the notebook's section does not hold, as the search index read the section,
// is forgotten, and the settings are written without it.
TEST_F(KeyboardReplay, ARecentPlaceOfAPageGoneIsForgotten) {
  const std::string folder = notebook();
  fs::create_directories(path("config/quillmere"));
  make_file("config/quillmere/settings.json",
            "{\"recent\": [{\"notebook\": \"" + folder +
                "\", \"section\": \"Plans.one\", \"page\": \"{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3},1\"}]}\n");
  const std::string script = make_file("recent.txt", "resize 1000 700\nsettle\nwait 1500\nsettle\nquit\n");
  const Outcome outcome = run({folder}, on_screen({{"QUILLMERE_REPLAY", script},
                                                   {"XDG_CACHE_HOME", path("cache")},
                                                   {"XDG_CONFIG_HOME", path("config")}}),
                              std::chrono::seconds(120));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string settings = slurp(path("config/quillmere/settings.json"));
  EXPECT_EQ(settings.find("7B5C52E4"), std::string::npos) << settings;
}

// A dialog's button reached with Tab (Shift+Tab from the first field goes round to the last) answers
// Enter and Space as a click does: the dialog does what the button says. The focused line of the dump
// before the key shows which button the keys reached.
TEST_F(KeyboardReplay, ADialogButtonReachedWithTabAnswersEnterAndSpace) {
  const std::string palette = "modifiers control shift\nkey p\nmodifiers\nwait 300\ntype ";
  const std::string password = palette + "Password Protect This Section\nwait 300\nkey Enter\n";
  const std::string tab = "key Tab\nwait 200\n";
  const std::string chosen = "Action palette command=PasswordProtect";
  struct Case {
    std::string name, open, keys, button, key;
    std::string shows;      // a line part the dump after the key holds; empty: none to look for
    std::string gone;       // a line part it no longer holds; empty: none to look for
    std::vector<std::string> traced;  // the starts of the actions traced, in order
  };
  const std::vector<Case> cases{
      {"set-password", password, tab, "Set Password\u2026", "Enter", "Confirm Password", "", {chosen}},
      {"close-password", password, tab + tab + tab, "Close", "Space", "", "dialog Password Protection", {chosen}},
      {"cancel-link", "move 300 300\npress\nrelease\nwait 200\nmodifiers control\nkey k\nmodifiers\n",
       tab + tab + tab, "Cancel", "Space", "", "dialog Link", {}},
      {"options-ok", "modifiers control\nkey ,\nmodifiers\n", "modifiers shift\nkey Tab\nmodifiers\nwait 200\n",
       "OK", "Enter", "", "dialog Options", {"Action options user_name="}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string reached = path(c.name + "-reached.txt"), after = path(c.name + "-after.txt");
    const Outcome outcome = replay("resize 1000 700\nsettle\n" + c.open + "wait 600\nsettle\n" + c.keys +
                                       "accessibility " + reached + "\nkey " + c.key + "\nwait 600\nsettle\n" +
                                       "accessibility " + after + "\nquit\n",
                                   {{"QUILLMERE_TRACE_ACTIONS", "1"}});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(focused_line(slurp(reached)), "push button " + c.button + " [focused]") << slurp(reached);
    const std::string tree = slurp(after);
    EXPECT_TRUE(c.shows.empty() || tree.find(c.shows) != std::string::npos) << tree;
    EXPECT_TRUE(c.gone.empty() || tree.find(c.gone) == std::string::npos) << tree;
    const std::vector<std::string> traced = quillmere::traced_actions(outcome.err);
    ASSERT_EQ(traced.size(), c.traced.size()) << outcome.err;
    for (std::size_t i = 0; i < traced.size(); ++i) EXPECT_TRUE(traced[i].starts_with(c.traced[i])) << traced[i];
  }
}

}  // namespace keyboard_replay_test
}  // namespace
