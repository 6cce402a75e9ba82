// Failures said where the user looks, in the real program: a file that cannot be opened is told in a
// "Couldn't open" warning naming it and the reason, whether it came on the command line or was handed
// to the running window by a second start; settings that cannot be saved, a remembered notebook that is
// gone and a shown section spoilt by another program are each told once, however often they recur;
// "Check for Updates…" in a build without an update site says that the build offers no updates, and
// nothing tries to reach a site; Options shows the build's one version.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "quillmere/desktop/native_dialogs.hpp"
#include "quillmere/desktop/tests/standin.hpp"
#include "quillmere/tests/window_fixture.hpp"

namespace {
namespace failures_replay_test {

using namespace quillmere::testing;

const std::string kStandIn = std::string(QUILLMERE_TESTDATA) + "/desktop/dialog-standin";

class FailuresReplay : public WindowProgram {
 protected:
  // The program started with `args`, the script run, the dialogs logged.
  Outcome replay(const std::string& steps, std::vector<std::string> args = {}) {
    const std::string script = make_file("script.txt", "resize 800 600\nwait 400\n" + steps + "quit\n");
    args.insert(args.begin(), {"--cache", path("cache")});
    return run(args, on_screen({{"QUILLMERE_REPLAY", script},
                                {"QUILLMERE_DIALOG_PROGRAM", kStandIn},
                                {"QUILLMERE_STANDIN_LOG", path("standin.log")}}));
  }
  std::string standin_log() const { return fs::exists(path("standin.log")) ? slurp(path("standin.log")) : ""; }
  // The warnings shown, each as "title|text".
  std::vector<std::string> messages() const {
    return quillmere::desktop_testing::standin_messages(quillmere::read_standin_log(path("standin.log")));
  }
  // 5,000 bytes of noise, the same every run.
  std::string garbage() {
    std::mt19937 noise(5000);
    std::string bytes(5000, '\0');
    for (char& byte : bytes) byte = static_cast<char>(noise() & 0xFF);
    return make_file("alone/garbage.one", bytes);
  }
};

// Each file alone in its folder, so that it opens as a section on its own.
TEST_F(FailuresReplay, AnUnopenableFileIsToldInTheWindowWithItsNameAndReason) {
  fs::create_directories(path("alone"));
  struct Case {
    std::string name;
    std::string file;
  };
  std::vector<Case> cases = {{"garbage.one", garbage()},
                             {"empty.one", make_file("alone/empty.one", "")},
                             {"plain.one", make_file("alone/plain.one", "Shopping: eggs, flour, milk\n")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(path("standin.log"));
    const Outcome outcome = replay("wait 1500\n", {c.file});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string log = standin_log();
    EXPECT_NE(log.find("--title=Couldn't open"), std::string::npos) << log << outcome.err;
    EXPECT_NE(log.find("--text=\u201C" + c.name + "\u201D can\u2019t be opened.\n"), std::string::npos) << log;
    // The reason beneath is the one standard error has.
    const std::size_t said = outcome.err.find("Cannot open " + c.file + ": ");
    ASSERT_NE(said, std::string::npos) << outcome.err;
    const std::size_t from = said + ("Cannot open " + c.file + ": ").size();
    const std::string reason = outcome.err.substr(from, outcome.err.find('\n', from) - from);
    EXPECT_FALSE(reason.empty());
    EXPECT_NE(log.find("can\u2019t be opened.\n" + reason), std::string::npos) << log;
  }
}

// A second start hands the file to the running window, which says it there.
TEST_F(FailuresReplay, AFileHandedToTheRunningWindowIsToldThere) {
  fs::create_directories(path("alone"));
  const std::string file = garbage();
  const std::string script = make_file("script.txt", "resize 800 600\nwait 6000\nquit\n");
  const auto env = on_screen({{"QUILLMERE_REPLAY", script},
                              {"QUILLMERE_DIALOG_PROGRAM", kStandIn},
                              {"QUILLMERE_STANDIN_LOG", path("standin.log")}});
  const Running first = start({"--cache", path("cache")}, env);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const Outcome second = run({"--cache", path("cache"), file}, on_screen());
  EXPECT_EQ(second.status, 0) << second.err;
  const Outcome outcome = finish(first, std::chrono::seconds(120));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string log = standin_log();
  EXPECT_NE(log.find("--title=Couldn't open"), std::string::npos) << log << outcome.err;
  EXPECT_NE(log.find("--text=\u201Cgarbage.one\u201D can\u2019t be opened.\n"), std::string::npos) << log;
}

// A failure the window meets again and again (each change of a setting, each pass over a section) is
// said in one warning, with the reason standard error has; nothing of it is only on standard error.
TEST_F(FailuresReplay, ARecurringFailureIsToldInTheWindowOnce) {
  const std::string commands = "modifiers control shift\nkey p\nmodifiers\nwait 200\n";
  const std::string pages_match = commands + "type Pages Match\nwait 200\nkey Enter\nwait 400\n";
  struct Case {
    std::string name;
    std::function<std::vector<std::string>()> setup;  // the program's arguments
    std::string steps;
    std::function<void()> meanwhile;  // done to the files while the window is up
    std::string title;
    std::string text_start;  // the text's first part (the reason follows)
  };
  const std::vector<Case> cases = {
      {"settings that cannot be saved",
       [&] {
         // A file where the settings' folder would be: the write fails, for root too.
         make_file(".config", "");
         return std::vector<std::string>{"--section", section_copy("settings.one"), "Page 1: launch report data"};
       },
       pages_match + pages_match + pages_match, nullptr, "Couldn't save the settings",
       "Cannot save the settings in " + path(".config/quillmere/settings.json") + ": "},
      {"a remembered notebook that is gone",
       [&] {
         fs::create_directories(path(".config/quillmere"));
         make_file(".config/quillmere/settings.json",
                   "{\"notebooks\": [\"" + path("Gone") + "\"], \"current\": \"" + path("Gone") + "\"}\n");
         return std::vector<std::string>{};
       },
       "wait 1500\n", nullptr, "Couldn't open", "\u201CGone\u201D can\u2019t be opened.\n"},
      {"a shown section spoilt by another program",
       [&] {
         const char* const names[] = {"Plans"};
         return std::vector<std::string>{sections_notebook(path("Work"), path("listing"), names, "Plan")};
       },
       "wait 2500\nwait 8000\n",
       [&] {
         std::this_thread::sleep_for(std::chrono::seconds(3));
         std::mt19937 noise(77);
         std::string bytes(5000, '\0');
         for (char& byte : bytes) byte = static_cast<char>(noise() & 0xFF);
         std::ofstream(path("Work/Plans.one"), std::ios::binary | std::ios::trunc) << bytes;
       },
       "Synchronization stopped", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    for (const char* made : {"standin.log", ".config", "cache", "Work", "listing"}) fs::remove_all(path(made), ignored);
    std::vector<std::string> args = c.setup();
    args.insert(args.begin(), {"--cache", path("cache")});
    const std::string script = make_file("script.txt", "resize 800 600\nwait 400\n" + c.steps + "quit\n");
    const Running program = start(args, on_screen({{"QUILLMERE_REPLAY", script},
                                                   {"QUILLMERE_DIALOG_PROGRAM", kStandIn},
                                                   {"QUILLMERE_STANDIN_LOG", path("standin.log")}}));
    if (c.meanwhile) c.meanwhile();
    const Outcome outcome = finish(program, std::chrono::seconds(120));
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::vector<std::string> told;
    for (const std::string& message : messages())
      if (message.starts_with(c.title + "|")) told.push_back(message);
    ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(messages()) << outcome.err;
    const std::string text = told[0].substr(c.title.size() + 1);
    EXPECT_TRUE(text.starts_with(c.text_start)) << text;
    EXPECT_GT(text.size(), c.text_start.size()) << "the reason is given";
    // Standard error has the same words for developers.
    EXPECT_NE(outcome.err.find(c.title + ": " + text), std::string::npos) << outcome.err;
  }
}

// This test build has no update site: the command says so, and no check ran (nothing fetched).
TEST_F(FailuresReplay, CheckForUpdatesSaysTheBuildOffersNone) {
  const Outcome outcome = replay("modifiers control shift\nkey p\nmodifiers\nwait 200\ntype Check for Updates\n"
                                 "wait 200\nkey Enter\nwait 1500\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string log = standin_log();
  EXPECT_NE(log.find("--title=Unable to check for updates"), std::string::npos) << log << outcome.err;
  EXPECT_NE(log.find("--text=This build of Quillmere doesn\u2019t offer updates."), std::string::npos) << log;
  EXPECT_EQ(log.find("couldn\u2019t reach the update server"), std::string::npos) << log;
  EXPECT_EQ(outcome.err.find("Cannot fetch"), std::string::npos) << outcome.err;
}

// Options tells the build's one version (a test build names none: a development build) and that it
// offers no updates.
TEST_F(FailuresReplay, OptionsTellsTheVersionAndThatNoUpdatesAreOffered) {
  const Outcome outcome = replay("modifiers control\nkey ,\nmodifiers\nwait 300\ntype version\nwait 500\n"
                                 "accessibility " + path("options.txt") + "\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string tree = slurp(path("options.txt"));
  EXPECT_NE(tree.find("label = Quillmere development build \u00B7 updates not offered\n"), std::string::npos) << tree;
}

}  // namespace failures_replay_test
}  // namespace
