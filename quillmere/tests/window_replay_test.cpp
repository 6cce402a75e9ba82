// The window itself in the running program: it opens again at the size, maximized state and page it was
// closed with (settings.json read back, the next start looked at from outside); a later start's paths do
// not un-maximize it; a display that goes away ends it with a message rather than a hang; a first
// instance that hangs does not keep a later start from its own window; its title names an untitled page;
// Insert Picture offers every kind of picture the program reads.
//
// There is no window manager on the tests' screen: a window maximized keeps its size there, and what the
// program asks of the window manager is read from the window's _NET_WM_STATE with xprop.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "notebook/notebook.hpp"
#include "quillmere/tests/window_fixture.hpp"

namespace {
namespace window_replay_test {

using namespace quillmere::testing;

class WindowState : public WindowProgram {
 protected:
  // The screen, the tests' cache and configuration folders, and the window at its own size (not the
  // snapshots').
  std::map<std::string, std::optional<std::string>> program_env(const std::string& script) {
    return on_screen({{"QUILLMERE_REPLAY", script},
                      {"XDG_CACHE_HOME", path("cache")},
                      {"XDG_CONFIG_HOME", path("config")},
                      {"QUILLMERE_SCREENSHOT_SIZE", std::nullopt}});
  }
  // The first visible window whose title holds `name`, waited for; empty when none comes.
  std::string window_named(const std::map<std::string, std::optional<std::string>>& env, const std::string& name) {
    const Outcome found = tool(env, {"xdotool", "search", "--sync", "--onlyvisible", "--name", name});
    EXPECT_EQ(found.status, 0) << found.err;
    return found.status == 0 ? found.out.substr(0, found.out.find('\n')) : std::string();
  }
  nlohmann::json settings() {
    const std::string text = slurp(path("config/quillmere/settings.json"));
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    EXPECT_FALSE(parsed.is_discarded()) << text;
    return parsed;
  }
};

// Closed at 1000 × 650 on the third page, the window comes back at that size on that page. Closed
// maximized, it comes back maximized, and a later start's hand-over meanwhile leaves it so.
TEST_F(WindowState, TheWindowOpensAgainAsItWasClosedOnThePageShownLast) {
  const std::string folder = three_plans_notebook(path("Household"), path("listing"));
  // The third row of the page list ("Tools") at the window's first size, 1180 × 760.
  const std::string first_script =
      make_file("first.txt", "wait 1500\nmove 1050 152\npress\nrelease\nwait 1000\nresize 1000 650\nwait 500\nquit\n");
  const Outcome first = run({folder}, program_env(first_script), std::chrono::seconds(120));
  ASSERT_EQ(first.status, 0) << first.err;
  nlohmann::json saved = settings();
  ASSERT_TRUE(saved.contains("window")) << saved.dump(2);
  EXPECT_EQ(saved["window"]["width"], 1000.0) << saved.dump(2);
  EXPECT_EQ(saved["window"]["height"], 650.0) << saved.dump(2);
  EXPECT_EQ(saved["window"]["maximized"], false) << saved.dump(2);
  ASSERT_FALSE(saved["recent"].empty()) << saved.dump(2);
  EXPECT_EQ(saved["recent"][0]["notebook"], folder) << saved.dump(2);
  EXPECT_EQ(saved["recent"][0]["section"], "Plans.one") << saved.dump(2);

  // Started again with nothing named: its notebook, on "Tools", 1000 × 650 inside, not maximized.
  const std::string again_script = make_file("again.script", "wait 6000\nquit\n");
  auto again_env = program_env(again_script);
  const Running again = start({}, again_env);
  const std::string reopened = window_named(again_env, "Tools");
  EXPECT_FALSE(reopened.empty()) << "the window did not open on the page shown last";
  if (!reopened.empty()) {
    const Outcome geometry = tool(again_env, {"xdotool", "getwindowgeometry", reopened});
    EXPECT_NE(geometry.out.find("Geometry: 1000x650"), std::string::npos) << geometry.out;
    const Outcome state = tool(again_env, {"xprop", "-id", reopened, "_NET_WM_STATE"});
    EXPECT_EQ(state.out.find("_NET_WM_STATE_MAXIMIZED_HORZ"), std::string::npos) << state.out << state.err;
  }
  const Outcome ended = finish(again, std::chrono::seconds(120));
  ASSERT_EQ(ended.status, 0) << ended.err;

  // Closed maximized (the screen has no window manager to maximize it: the file says so, as a close
  // while maximized leaves it), it asks to be maximized at its next start.
  saved = settings();
  saved["window"]["maximized"] = true;
  make_file("config/quillmere/settings.json", saved.dump(2));
  const std::string third_script = make_file("third.script", "wait 8000\nquit\n");
  auto third_env = program_env(third_script);
  const Running third = start({}, third_env);
  const std::string maximized = window_named(third_env, "Tools");
  ASSERT_FALSE(maximized.empty());
  const Outcome state = tool(third_env, {"xprop", "-id", maximized, "_NET_WM_STATE"});
  EXPECT_NE(state.out.find("_NET_WM_STATE_MAXIMIZED_HORZ"), std::string::npos) << state.out << state.err;
  // A later start hands its (empty) list of paths over; the maximized window stays maximized.
  auto later_env = third_env;
  later_env.erase("QUILLMERE_REPLAY");
  const Outcome later = run({}, later_env, std::chrono::seconds(20));
  EXPECT_EQ(later.status, 0) << later.err;
  const Outcome closed = finish(third, std::chrono::seconds(120));
  ASSERT_EQ(closed.status, 0) << closed.err;
  EXPECT_EQ(settings()["window"]["maximized"], true) << "a later start's hand-over restored the window\n"
                                                     << settings().dump(2);
  EXPECT_EQ(settings()["window"]["width"], 1000.0) << settings().dump(2);
}

// The X server ends under the running window: the program says so and ends within seconds, instead of
// hanging in its exit handlers while a thread of its own waits.
TEST_F(WindowState, ALostDisplayEndsTheProgramWithAMessage) {
  auto own = draw::testing::own_virtual_screen();
  ASSERT_TRUE(own.has_value()) << own.error();
  // No replay: the window waits for the user, as it mostly does, rather than drawing frames.
  auto env = program_env("");
  env.erase("QUILLMERE_REPLAY");
  env["DISPLAY"] = (*own)->display();
  const Running program = start({}, env);
  const Outcome shown = tool(env, {"xdotool", "search", "--sync", "--onlyvisible", "--class", "quillmere"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  (*own)->kill();
  const auto began = std::chrono::steady_clock::now();
  const Outcome outcome = finish(program, std::chrono::seconds(20));
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
  EXPECT_EQ(outcome.status, 1) << outcome.err;
  EXPECT_NE(outcome.err.find("Lost the connection to the display " + (*own)->display() + "; Quillmere ends."),
            std::string::npos)
      << outcome.err;
}

// The first instance stopped (as one hung in its exit would be): a later start's hand-over is never
// answered, so after a few seconds the later start opens its own window, which works as any.
TEST_F(WindowState, AHungFirstInstanceDoesNotKeepALaterStartFromItsWindow) {
  const std::string long_script = make_file("long.txt", "wait 60000\nquit\n");
  const Running first = start({}, program_env(long_script));
  const std::string socket = path("cache/quillmere/instance.sock");
  for (int i = 0; i < 500 && !fs::exists(socket); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(socket));
  ASSERT_EQ(::kill(first.pid, SIGSTOP), 0);
  const std::string dump = path("second.txt");
  const std::string script = make_file("second.script", "wait 1000\naccessibility " + dump + "\nwait 200\nquit\n");
  const auto began = std::chrono::steady_clock::now();
  const Outcome second = run({}, program_env(script), std::chrono::seconds(60));
  const auto took = std::chrono::steady_clock::now() - began;
  ::kill(first.pid, SIGCONT);
  ::kill(first.pid, SIGKILL);
  (void)finish(first);
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_NE(second.err.find("does not answer; this start opens its own window"), std::string::npos) << second.err;
  EXPECT_TRUE(fs::exists(dump)) << "the later start opened no window\n" << second.err;
  EXPECT_LT(took, std::chrono::seconds(40));
}

// A page without a title is named in the window's title as the page list names it, not by a bare " · ".
TEST_F(WindowState, AnUntitledPageIsNamedInTheWindowTitle) {
  const char* const names[] = {"Plans"};
  const std::string folder = sections_notebook(path("Work"), path("listing"), names, "");
  const std::string dump = path("untitled.txt");
  const std::string script = make_file("untitled.script", "wait 1500\naccessibility " + dump + "\nwait 200\nquit\n");
  const Outcome outcome = run({folder}, program_env(script), std::chrono::seconds(120));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string tree = slurp(dump);
  EXPECT_NE(tree.find("frame Untitled page \xC2\xB7 Plans.one\n"), std::string::npos) << tree;
}

// The open dialog of Insert Picture, as the dialog program is asked for it: TIFF files among the choices.
TEST_F(WindowState, InsertPictureOffersTiffFiles) {
  const std::string log = path("dialog.log");
  const std::string script = make_file(
      "picture.script", "wait 1000\nmodifiers control shift\nkey p\nmodifiers\nwait 100\ntype Picture\nwait 100\n"
                        "key Enter\nwait 1500\nquit\n");
  auto env = program_env(script);
  env[kDialogStandIn.first] = kDialogStandIn.second;
  env["QUILLMERE_STANDIN_LOG"] = log;
  env["QUILLMERE_STANDIN_STATUS"] = "1";  // cancelled
  const Outcome outcome =
      run({"--section", section_copy("Sample.one"), "Page 1: launch report data", "--cache", path("cache")}, env);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string asked = slurp(log);
  ASSERT_NE(asked.find("Insert Picture"), std::string::npos) << asked;
  EXPECT_NE(asked.find(" *.tif"), std::string::npos) << asked;
  EXPECT_NE(asked.find(" *.tiff"), std::string::npos) << asked;
}

}  // namespace window_replay_test
}  // namespace
