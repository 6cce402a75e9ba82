// The dialogs as the user meets them: the real zenity on the tests' own virtual X screen, driven with
// xdotool as a user would type into it. A missing zenity, Xvfb or xdotool is a failure that says so.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "draw/render/gpu/tests/virtual_screen.hpp"
#include "quillmere/desktop/native_dialogs.hpp"
#include "quillmere/desktop/tests/standin.hpp"

namespace {
namespace real_dialogs_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The title as xdotool's pattern for exactly that name (an extended regular expression).
std::string exactly(const std::string& title) {
  std::string pattern = "^";
  for (const char c : title) {
    if (std::string_view(".^$*+?()[]{}|\\").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern + "$";
}

class RealDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "GSETTINGS_BACKEND", "NO_AT_BRIDGE", "QUILLMERE_DIALOG_PROGRAM"})
      saved_.emplace_back(name);
    const auto screen = draw::testing::virtual_screen();
    ASSERT_TRUE(screen.has_value()) << screen.error();
    ASSERT_TRUE(quillmere::find_program("zenity")) << "zenity is not installed (scripts/install-deps installs it)";
    ASSERT_TRUE(quillmere::find_program("xdotool")) << "xdotool is not installed (scripts/install-deps installs it)";
    // X11 only, no dconf and no accessibility bus: nothing for zenity to wait for but the screen.
    ::setenv("DISPLAY", screen->c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::unsetenv("QUILLMERE_DIALOG_PROGRAM");
    folder_ = fs::temp_directory_path() / ("quillmere-real-dialogs-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::permissions(folder_, fs::perms::owner_all);
  }
  void TearDown() override {
    saved_.clear();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // xdotool with the arguments, stopped after 20 s: its standard output, or why it failed.
  static std::expected<std::string, std::string> xdotool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {quillmere::find_program("timeout").value_or("/usr/bin/timeout").string(), "20",
                                         quillmere::find_program("xdotool")->string()});
    auto ran = quillmere::run_program(arguments);
    if (!ran) return std::unexpected(ran.error());
    if (ran->status != 0) return std::unexpected("xdotool " + arguments[3] + " ended with " + std::to_string(ran->status));
    return ran->output;
  }

  // Waits until a window titled exactly `title` is shown, focuses it (there is no window manager to do
  // it) and presses the keys, typing `typed` first when given.
  static std::expected<void, std::string> answer(const std::string& title, const std::vector<std::string>& keys,
                                                 std::optional<std::string> typed = std::nullopt) {
    auto found = xdotool({"search", "--sync", "--onlyvisible", "--name", exactly(title)});
    if (!found) return std::unexpected(found.error());
    const std::string window = found->substr(0, found->find('\n'));
    if (window.empty()) return std::unexpected("no window titled " + title);
    const auto named = xdotool({"getwindowname", window});
    if (!named) return std::unexpected(named.error());
    if (*named != title + "\n") return std::unexpected("the window is named " + *named);
    if (auto focused = xdotool({"windowfocus", "--sync", window}); !focused) return std::unexpected(focused.error());
    if (typed) {
      if (auto all = xdotool({"key", "ctrl+a"}); !all) return std::unexpected(all.error());
      if (auto done = xdotool({"type", "--delay", "15", *typed}); !done) return std::unexpected(done.error());
    }
    for (const std::string& key : keys) {
      if (auto pressed = xdotool({"key", key}); !pressed) return std::unexpected(pressed.error());
    }
    return {};
  }

  // Waits for the dialog's thread. A dialog left open, by a failed answer or by keys it did not take (a
  // loaded machine can deliver them before the dialog reads them), is closed first, so that a failure
  // never leaves the test waiting for good.
  static void finish(std::thread& dialog, const std::string& title, bool answered) {
    const auto until = std::chrono::steady_clock::now() + (answered ? 30s : 0s);
    bool open = true;
    while (open && std::chrono::steady_clock::now() < until) {
      open = xdotool({"search", "--onlyvisible", "--name", exactly(title)}).has_value();
      if (open) std::this_thread::sleep_for(100ms);
    }
    if (open) {
      if (answered) ADD_FAILURE() << title << " stayed open after its keys";
      (void)xdotool({"search", "--name", exactly(title), "windowkill"});
    }
    dialog.join();
  }

  fs::path folder_;
  std::deque<quillmere::desktop_testing::SavedVariable> saved_;
};

// Each title is this process's own, so no other test's dialog on the screen is taken for it.
std::string titled(const char* what) { return std::string(what) + " " + std::to_string(::getpid()); }

TEST_F(RealDialogs, ASaveDialogGivesThePathTypedIntoItAndEscapeGivesNone) {
  const std::string title = titled("Save As");
  std::optional<fs::path> chosen;
  std::thread asking([&] { chosen = quillmere::choose_save_path(title, "Notes.one", "Save", {{"Sections", {"*.one"}}}); });
  const fs::path typed = folder_ / "-chosen name.one";
  const auto answered = answer(title, {"Return"}, typed.string());
  finish(asking, title, answered.has_value());
  ASSERT_TRUE(answered.has_value()) << answered.error();
  EXPECT_EQ(chosen, typed);

  std::optional<fs::path> cancelled = fs::path("not asked");
  std::thread cancelling([&] { cancelled = quillmere::choose_save_path(title, "Notes.one", "Save", {}); });
  const auto escaped = answer(title, {"Escape"});
  finish(cancelling, title, escaped.has_value());
  ASSERT_TRUE(escaped.has_value()) << escaped.error();
  EXPECT_EQ(cancelled, std::nullopt);
  EXPECT_FALSE(fs::exists(typed)) << "the dialog only names the file";
}

TEST_F(RealDialogs, AMessageWaitsUntilDismissedAndAQuestionClosedIsCancel) {
  const std::string title = titled("Couldn't open");
  std::atomic<bool> shown_and_closed = false;
  std::thread showing([&] {
    // Markup-like text from a notebook is shown as it is, and the call returns once it is dismissed.
    quillmere::show_message_dialog(quillmere::MessageKind::Warning, title, "<b>Plans & notes</b> -x");
    shown_and_closed = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(shown_and_closed) << "returned before it was dismissed";
  const auto dismissed = answer(title, {"Return"});
  finish(showing, title, dismissed.has_value());
  ASSERT_TRUE(dismissed.has_value()) << dismissed.error();
  EXPECT_TRUE(shown_and_closed);

  const std::string question = titled("Delete Section?");
  std::optional<bool> go_on;
  std::thread asking([&] { go_on = quillmere::ask_to_continue(question, "Delete it?", "Keep", "Delete"); });
  const auto closed = answer(question, {"Escape"});
  finish(asking, question, closed.has_value());
  ASSERT_TRUE(closed.has_value()) << closed.error();
  EXPECT_EQ(go_on, false);
}

// A message whose title is longer than its text, as a failure's often is ("Couldn't set the password",
// "database is locked"): the window is wide enough for a title bar to show the title whole, at least 8
// pixels a character beside 100 for the bar's icon and buttons.
TEST_F(RealDialogs, AMessageIsWideEnoughForItsTitle) {
  const std::string title = titled("Couldn't set the password");
  std::thread showing([&] { quillmere::show_message_dialog(quillmere::MessageKind::Warning, title, "database is locked"); });
  std::expected<std::string, std::string> geometry = std::unexpected("no window");
  if (auto found = xdotool({"search", "--sync", "--onlyvisible", "--name", exactly(title)}))
    geometry = xdotool({"getwindowgeometry", found->substr(0, found->find('\n'))});
  const auto dismissed = answer(title, {"Return"});
  finish(showing, title, dismissed.has_value());
  ASSERT_TRUE(geometry.has_value()) << geometry.error();
  const auto at = geometry->find("Geometry: ");
  ASSERT_NE(at, std::string::npos) << *geometry;
  const int width = std::stoi(geometry->substr(at + 10));
  EXPECT_GE(width, static_cast<int>(title.size()) * 8 + 100) << *geometry;
}

}  // namespace real_dialogs_test
}  // namespace
