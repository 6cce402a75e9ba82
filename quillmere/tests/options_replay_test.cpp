// The options dialog in the running program, driven by replay scripts: Ctrl+, opens it, a search
// narrows it to one check box, which is unticked, and OK applies it (the traced record, the settings
// file); Enter in the user name field confirms too; Escape and Cancel leave no record and no changed
// setting.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "quillmere/app/services/action_trace.hpp"
#include "quillmere/tests/window_fixture.hpp"

namespace {
namespace options_replay_test {

using namespace quillmere::testing;

const std::string kFirstPage = "Page 1: launch report data";

// Where the 800 × 600 window shows the dialog's parts after the search "pages": the one check box
// row, Cancel and OK.
constexpr const char* kPagesRow = "270 242";
constexpr const char* kCancel = "632 508";
constexpr const char* kOk = "700 508";
// After the search "author": the user name field.
constexpr const char* kUserName = "560 242";

class OptionsReplay : public WindowProgram {
 protected:
  // Opens the dialog, searches, clicks there, snapshots, then ends as `ending` says and quits.
  Outcome replay(const std::string& name, const std::string& search, const std::string& at, const std::string& ending) {
    const std::string section = section_copy(name + ".one");
    const std::string script = make_file(name + ".txt",
                                         "resize 800 600\n"
                                         "wait 200\n"
                                         "modifiers control\n"
                                         "key ,\n"
                                         "modifiers\n"
                                         "wait 200\n"
                                         "type " + search + "\n"
                                         "wait 300\n"
                                         "move " + at + "\n"
                                         "press\n"
                                         "release\n"
                                         "wait 200\n"
                                         "snapshot " + path(name + ".png") + "\n" + ending +
                                         "wait 200\n"
                                         "quit\n");
    // The author's name is the settings' own: the default would be the password entry's of whoever runs this.
    fs::create_directories(path(".config/quillmere"));
    make_file(".config/quillmere/settings.json", "{\"user_name\": \"ann\"}\n");
    return run({"--section", section, kFirstPage, "--cache", path("cache")},
               on_screen({{"QUILLMERE_REPLAY", script}, {"QUILLMERE_TRACE_ACTIONS", "1"}}));
  }
  // Unticks "Pages match UI theme", then ends.
  Outcome untick(const std::string& name, const std::string& ending) { return replay(name, "pages", kPagesRow, ending); }
  std::string settings() { return slurp(path(".config/quillmere/settings.json")); }
};

TEST_F(OptionsReplay, OkAppliesTheUntickedCheckBox) {
  const Outcome outcome = untick("ok", "move " + std::string(kOk) + "\npress\nrelease\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::vector<std::string> lines = quillmere::traced_actions(outcome.err);
  ASSERT_EQ(lines.size(), 1u) << outcome.err;
  EXPECT_TRUE(lines[0].starts_with("Action options user_name=ann color_scheme=")) << lines[0];
  EXPECT_NE(lines[0].find(" color_scheme=system light_pages=true hide_spelling=false "), std::string::npos) << lines[0];
  // A file without "passwords" locks after the default 10 minutes.
  EXPECT_NE(lines[0].find(" lock_after=10 font_family=Calibri font_size=11 font_color=Automatic "),
            std::string::npos)
      << lines[0];
  EXPECT_NE(settings().find("\"light_pages\": true"), std::string::npos) << settings();
  EXPECT_TRUE(draw::testing::matches_reference("options-replay", png(path("ok.png")), kAllowed, "../app"));
}

TEST_F(OptionsReplay, EnterInTheUserNameConfirms) {
  const Outcome outcome = replay("enter", "author", kUserName, "type e\nkey Enter\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::vector<std::string> lines = quillmere::traced_actions(outcome.err);
  ASSERT_EQ(lines.size(), 1u) << outcome.err;
  EXPECT_TRUE(lines[0].starts_with("Action options user_name=anne color_scheme=system light_pages=false ")) << lines[0];
  EXPECT_NE(settings().find("\"user_name\": \"anne\""), std::string::npos) << settings();
}

TEST_F(OptionsReplay, EscapeAndCancelLeaveNoRecord) {
  for (const std::string& ending : {std::string("key Escape\n"), "move " + std::string(kCancel) + "\npress\nrelease\n"}) {
    SCOPED_TRACE(ending);
    const std::string name = ending.starts_with("key") ? "escape" : "cancel";
    const Outcome outcome = untick(name, ending);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(quillmere::traced_actions(outcome.err).empty()) << outcome.err;
    EXPECT_EQ(settings().find("\"light_pages\": true"), std::string::npos) << settings();
  }
}

}  // namespace options_replay_test
}  // namespace
