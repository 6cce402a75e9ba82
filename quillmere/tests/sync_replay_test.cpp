// The sync status popup in the running program: a first start, read by the tests' screen reader over a
// private accessibility bus, gives the places of the sync button and of "Sync Now" in the open popup;
// replay scripts then click them as a user would. Opening the popup and closing it with Escape asks for
// nothing; "Sync Now" is traced as the request it makes; "Show in Files" shows the open section's file,
// whose folder the desktop's opener (a stand-in first on the path) is asked to open.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "quillmere/app/services/action_trace.hpp"
#include "quillmere/desktop/tests/private_bus.hpp"
#include "quillmere/tests/window_fixture.hpp"

namespace {
namespace sync_replay_test {

using namespace quillmere::testing;

const std::string kFirstPage = "Page 1: launch report data";
const std::string kReader = std::string(QUILLMERE_TESTDATA) + "/../quillmere/desktop/tests/access_client.py";
constexpr const char* kLauncher = "/usr/libexec/at-spi-bus-launcher";

struct Point {
  float x = 0, y = 0;
};

// The centres the reader printed as "NAME X Y W H" lines, by name.
std::map<std::string, Point> read_extents(const std::string& out) {
  std::map<std::string, Point> centres;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    for (const char* name : {"Notebook Sync Status", "Sync Now", "Show in Files"}) {
      if (!line.starts_with(std::string(name) + " ")) continue;
      int x = 0, y = 0, w = 0, h = 0;
      if (std::sscanf(line.c_str() + std::string_view(name).size(), " %d %d %d %d", &x, &y, &w, &h) == 4 && w > 0)
        centres[name] = {x + w / 2.0f, y + h / 2.0f};
    }
  }
  return centres;
}

std::string at(Point p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

class SyncReplay : public WindowProgram {
 protected:
  // The places of the sync button and, once the reader has opened the popup through the button's own
  // action, of "Sync Now" and "Show in Files"; empty when the reader could not run.
  std::map<std::string, Point> places(const std::string& section) {
    if (::access(kLauncher, X_OK) != 0 || ::access("/usr/bin/python3", X_OK) != 0) {
      ADD_FAILURE() << "no at-spi2-core or python3 for the screen reader";
      return {};
    }
    quillmere::desktop_testing::PrivateBus bus;
    const std::map<std::string, std::optional<std::string>> bus_env = {
        {"DBUS_SESSION_BUS_ADDRESS", bus.address()}, {"XDG_RUNTIME_DIR", bus.folder().string()}};
    const Running launcher = start_command({kLauncher, "--launch-immediately"}, bus_env);
    // Ready once the accessibility bus names its address.
    bool ready = false;
    for (int i = 0; i < 100 && !ready; ++i) {
      ready = tool(bus_env, {"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                             "org.a11y.Bus.GetAddress"})
                  .status == 0;
      if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::map<std::string, Point> found;
    if (ready) {
      const std::string script = make_file("first.txt",
                                           "resize 800 600\n"
                                           "wait 500\n"
                                           "accessibility " + path("up.txt") + "\n"
                                           "wait 8000\n"
                                           "quit\n");
      auto env = on_screen({{"QUILLMERE_REPLAY", script}});
      env.insert(bus_env.begin(), bus_env.end());
      const Running program = start({"--section", section, kFirstPage, "--cache", path("cache")}, env);
      const auto reader = [&](std::vector<std::string> steps) {
        steps.insert(steps.begin(), {"/usr/bin/python3", kReader, "Quillmere"});
        const Outcome read = finish(start_command(steps, bus_env), std::chrono::seconds(120));
        EXPECT_EQ(read.status, 0) << read.err;
        return read_extents(read.out);
      };
      found = reader({"file:" + path("up.txt"), "extents:Notebook Sync Status"});
      // The popup opened by a click of the pointer where the button is, for the place of "Sync Now".
      const std::string window = sample_window(on_screen());
      if (found.contains("Notebook Sync Status") && !window.empty()) {
        const Point button = found.at("Notebook Sync Status");
        const Outcome clicked = tool(on_screen(), {"xdotool", "mousemove", "--window", window, std::to_string(button.x),
                                                   std::to_string(button.y), "click", "1"});
        EXPECT_EQ(clicked.status, 0) << clicked.err;
        found.merge(reader({"wait:Sync Now", "extents:Sync Now", "extents:Show in Files"}));
      }
      const Outcome outcome = finish(program, std::chrono::seconds(120));
      EXPECT_EQ(outcome.status, 0) << outcome.err;
    } else {
      ADD_FAILURE() << "the accessibility bus never answered";
    }
    ::kill(launcher.pid, SIGTERM);
    (void)finish(launcher, std::chrono::seconds(20));
    return found;
  }

  Outcome replay(const std::string& section, const std::string& name, const std::string& steps,
                 std::map<std::string, std::optional<std::string>> more = {}) {
    const std::string script = make_file(name, "resize 800 600\nwait 500\n" + steps + "quit\n");
    more.insert({{"QUILLMERE_REPLAY", script}, {"QUILLMERE_TRACE_ACTIONS", "1"}});
    return run({"--section", section, kFirstPage, "--cache", path("cache")}, on_screen(std::move(more)));
  }
};

TEST_F(SyncReplay, SyncNowIsAskedForAndEscapeClosesThePopup) {
  const std::string section = section_copy("synced.one");
  const std::map<std::string, Point> found = places(section);
  ASSERT_TRUE(found.contains("Notebook Sync Status") && found.contains("Sync Now") && found.contains("Show in Files"))
      << found.size();
  const std::string open = "move " + at(found.at("Notebook Sync Status")) + "\npress\nrelease\nwait 300\n";

  // Opened, looked at, Sync Now clicked, closed with Escape.
  const Outcome synced = replay(section, "sync-now.txt",
                                open + "snapshot " + path("open.png") + "\naccessibility " + path("open.txt") +
                                    "\nmove " + at(found.at("Sync Now")) + "\npress\nrelease\nwait 200\nkey Escape\n"
                                    "wait 200\naccessibility " + path("closed.txt") + "\n");
  ASSERT_EQ(synced.status, 0) << synced.err;
  EXPECT_EQ(quillmere::traced_actions(synced.err), std::vector<std::string>{"Action sync request=sync-now"}) << synced.err;
  const draw::testing::Image image = png(path("open.png"));
  EXPECT_EQ(image.width, 800u);
  EXPECT_EQ(image.height, 600u);
  EXPECT_NE(slurp(path("open.txt")).find("dialog Notebook Sync Status"), std::string::npos) << slurp(path("open.txt"));
  EXPECT_EQ(slurp(path("closed.txt")).find("dialog Notebook Sync Status"), std::string::npos) << slurp(path("closed.txt"));

  // Opened and closed with Escape: nothing asked for.
  const Outcome escaped = replay(section, "escape.txt", open + "key Escape\nwait 200\n");
  ASSERT_EQ(escaped.status, 0) << escaped.err;
  EXPECT_EQ(quillmere::traced_actions(escaped.err), std::vector<std::string>{}) << escaped.err;

  // Show in Files: with no file manager on the bus, the section's folder goes to the desktop's opener.
  std::filesystem::create_directories(path("bin"));
  std::filesystem::create_symlink(kDialogStandIn.second, path("bin/xdg-open"));
  const Outcome shown =
      replay(section, "show-file.txt", open + "move " + at(found.at("Show in Files")) + "\npress\nrelease\nwait 1500\n",
             {kDialogStandIn,
              {"QUILLMERE_STANDIN_STATUS", "0"},
              {"QUILLMERE_STANDIN_LOG", path("standin.log")},
              {"PATH", path("bin") + ":" + std::getenv("PATH")}});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(quillmere::traced_actions(shown.err), std::vector<std::string>{"Action sync request=show-file"}) << shown.err;
  // The opener's arguments, each ended by a NUL, the call by 036 and a NUL.
  const std::string asked = slurp(path("standin.log"));
  EXPECT_EQ(asked, std::filesystem::path(section).parent_path().string() + std::string("\0\036\0", 3))
      << ::testing::PrintToString(asked);
}

}  // namespace sync_replay_test
}  // namespace
