// A section's colour chosen from its tab in the running program: a notebook of three sections opened as
// `quillmere FOLDER`, a replay script that right-clicks the second tab, goes down the menu with the keys
// to "Section Color", opens its colours beside it and chooses "Red". The colour is written into the section's
// own file on the notebook's section-file job; the folder, read through the notebook library, then gives
// that section the colour and leaves the others as they were.
//
// The place is the tab row's at 900 × 600: the second tab's middle, where the menu opens. The pointer
// then leaves the menu so that no row it rests on opens a sub-menu; Down and Up put the highlight on the
// first row whether the menu opened with one or none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "notebook/notebook.hpp"
#include "quillmere/tests/window_fixture.hpp"

namespace {
namespace section_colour_replay_test {

using namespace quillmere::testing;
using Colours = std::map<std::string, std::optional<std::uint32_t>>;

const char* const kSections[] = {"Plans", "Ideas", "Trips"};
constexpr std::uint32_t kRed = 0x9795EE;  // as section files keep it: 0x00BBGGRR
// The notebook list beside the page opened or closed from the command palette, and its motion waited out.
const std::string kNotebookList =
    "modifiers control shift\nkey p\nmodifiers\nwait 150\ntype Notebook List\nwait 150\nkey Enter\nwait 800\n";

// At 900 × 600: the second tab's fill while another tab is shown, its label inside it; the notebook
// list's rows of the notebook and its sections, each section's swatch in its colour.
constexpr Area kSecondTab{96, 56, 50, 16};
constexpr Area kListRows{0, 45, 220, 155};

class SectionColour : public WindowProgram {
 protected:
  std::string notebook_folder() { return sections_notebook(path("Work"), path("listing"), kSections, "Plan"); }

  // Each top-level section's colour, read with a cache of the test's own; none while the program is half
  // way through a change.
  std::optional<Colours> read_back(const std::string& folder) {
    auto listed = notebook::list_notebook_folder(folder, path("reading"));
    if (!listed) return std::nullopt;
    Colours read;
    for (const auto& section : listed->tree.sections) {
      const auto* readable = std::get_if<notebook::section_state::Readable>(&section.state);
      if (readable == nullptr) return std::nullopt;
      read[section.path] = readable->color;
    }
    return read;
  }

  // Polls the folder until the section has the colour, for up to 20 s.
  bool reaches(const std::string& folder, const std::string& section, std::uint32_t colour) {
    for (int i = 0; i < 200; ++i) {
      const std::optional<Colours> read = read_back(folder);
      if (read && read->contains(section) && read->at(section) == colour) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
};

TEST_F(SectionColour, AColourChosenFromATabsMenuIsWrittenIntoItsFile) {
  const std::string folder = notebook_folder();
  const std::optional<Colours> before = read_back(folder);
  ASSERT_TRUE(before.has_value());
  ASSERT_NE(before->at("Ideas.one"), std::optional(kRed));
  const std::string script = make_file("colour.txt",
                                       kSecondTabMenu + kFirstMenuRow +
                                       // Section Color, the eighth row ("Move", with no group to go to,
                                       // is disabled and passed over); Red, the fourth colour.
                                       "key Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\n"
                                       // The colours open on the section's own: Home, then down.
                                       "key Right\nwait 300\nkey Home\n"
                                       "key Down\nkey Down\nkey Down\nkey Enter\n"
                                       "wait 6000\n"
                                       "quit\n");
  const Running program =
      start({folder}, on_screen({{"QUILLMERE_REPLAY", script}, {"XDG_CACHE_HOME", path("cache")},
                                 {"XDG_CONFIG_HOME", path("config")}}));
  const bool coloured = reaches(folder, "Ideas.one", kRed);
  const Outcome outcome = finish(program, std::chrono::seconds(120));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(coloured) << "the section's file takes the colour\n" << outcome.err;
  Colours expected = *before;
  expected["Ideas.one"] = kRed;
  EXPECT_EQ(read_back(folder), std::optional(expected)) << "the other sections keep theirs";
}

// A password set from the menu of a tab that is not shown, the first change of the program's run: the
// section is locked in its file, and no failure was put to the user (the dialogs' stand-in logs every
// message it is asked to show).
TEST_F(SectionColour, APasswordSetFromATabsMenuLocksItsFileAtTheFirstTry) {
  const std::string folder = notebook_folder();
  const std::string script = make_file("password.txt",
                                       kSecondTabMenu + kFirstMenuRow +
                                       // Password Protect This Section…, the seventh row ("Move" passed
                                       // over); then Set Password… and the password twice.
                                       "key Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Enter\n"
                                       "wait 600\nmove 442 168\npress left\nrelease left\nwait 300\n"
                                       "type lantern7\nkey Tab\nwait 100\ntype lantern7\nkey Enter\n"
                                       "wait 4000\nquit\n");
  const Running program = start({folder}, on_screen({{"QUILLMERE_REPLAY", script},
                                                     {"XDG_CACHE_HOME", path("cache")},
                                                     {"XDG_CONFIG_HOME", path("config")},
                                                     kDialogStandIn,
                                                     {"QUILLMERE_STANDIN_LOG", path("standin.log")}}));
  const Outcome outcome = finish(program, std::chrono::seconds(120));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_FALSE(fs::exists(path("standin.log"))) << "a message was shown: " << slurp(path("standin.log")) << "\n"
                                                << outcome.err;
  auto listed = notebook::list_notebook_folder(folder, path("reading"));
  ASSERT_TRUE(listed.has_value());
  std::map<std::string, bool> locked;
  for (const auto& section : listed->tree.sections)
    locked[section.path] = std::holds_alternative<notebook::section_state::Locked>(section.state);
  EXPECT_EQ(locked, (std::map<std::string, bool>{{"Ideas.one", true}, {"Plans.one", false}, {"Trips.one", false}}))
      << outcome.err;
}

// A coloured section given a password keeps its colour in its file. Locked, its tab and its row in the
// notebook list are drawn in the colour of a section without one; unlocked, after a restart, both are
// drawn as they were before the password was set, also once another section is shown beside it.
TEST_F(SectionColour, ASectionGivenAPasswordShowsItsColourAgainOnceUnlockedAfterARestart) {
  const std::string folder = notebook_folder();
  {
    auto listed = notebook::list_notebook_folder(folder, path("colouring"));
    ASSERT_TRUE(listed.has_value());
    ASSERT_TRUE(notebook::set_section_file_color(*listed, "Ideas.one", kRed).has_value());
  }
  const std::string setting = make_file("set.txt",
                                        "resize 900 600\nwait 1500\nsnapshot " + path("clear.png") + "\nwait 300\n" +
                                        kNotebookList + "snapshot " + path("list-clear.png") + "\nwait 300\n" +
                                        kNotebookList +
                                        kSecondTabMenu + kFirstMenuRow +
                                        "key Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Enter\n"
                                        "wait 600\nmove 442 168\npress left\nrelease left\nwait 300\n"
                                        "type lantern7\nkey Tab\nwait 100\ntype lantern7\nkey Enter\n"
                                        "wait 4000\nquit\n");
  const std::map<std::string, std::optional<std::string>> env{
      {"XDG_CACHE_HOME", path("cache")}, {"XDG_CONFIG_HOME", path("config")}, kDialogStandIn,
      {"QUILLMERE_STANDIN_LOG", path("standin.log")}};
  auto with_script = [&](const std::string& script) {
    auto more = env;
    more["QUILLMERE_REPLAY"] = script;
    return on_screen(more);
  };
  const Outcome set = finish(start({folder}, with_script(setting)), std::chrono::seconds(120));
  ASSERT_EQ(set.status, 0) << set.err;

  // The file, read back under the password, keeps the colour.
  {
    std::ifstream in(folder + "/Ideas.one", std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto key = onestore::unlock_section(bytes, "lantern7");
    ASSERT_TRUE(key.has_value()) << "the section is locked under the password";
    auto listed = notebook::list_notebook_folder(folder, path("reading"));
    ASSERT_TRUE(listed.has_value());
    auto read = notebook::read_unlocked_section(*listed, "Ideas.one", *key);
    ASSERT_TRUE(read.has_value()) << notebook::to_string(read.error());
    EXPECT_EQ(read->color, std::optional(kRed));
  }

  // Another run: the locked tab, then the section unlocked from its notice, then the first tab shown.
  const std::string unlocking = make_file("unlock.txt",
                                          "resize 900 600\nwait 1500\nsnapshot " + path("locked.png") +
                                          "\nwait 300\n" + kNotebookList + "snapshot " + path("list-locked.png") +
                                          "\nwait 300\n" + kNotebookList + "move 114 63\npress left\nrelease left\nwait 800\n"
                                          "key Enter\nwait 600\ntype lantern7\nkey Enter\nwait 3000\n"
                                          "snapshot " + path("unlocked.png") + "\nwait 300\n"
                                          "move 40 63\npress left\nrelease left\nwait 1500\n"
                                          "snapshot " + path("beside.png") + "\nwait 300\n" + kNotebookList +
                                          "snapshot " + path("list-unlocked.png") + "\nwait 300\nquit\n");
  const Outcome unlocked = finish(start({folder}, with_script(unlocking)), std::chrono::seconds(120));
  EXPECT_EQ(unlocked.status, 0) << unlocked.err;
  EXPECT_FALSE(fs::exists(path("standin.log"))) << "a message was shown: " << slurp(path("standin.log"));

  // The snapshots are for looking at too: kept where the caller asks.
  if (const char* keep = std::getenv("QUILLMERE_KEEP_SNAPSHOTS"))
    for (const char* name : {"clear.png", "locked.png", "unlocked.png", "beside.png", "list-clear.png",
                             "list-locked.png", "list-unlocked.png"}) {
      std::error_code failed;
      fs::copy_file(path(name), fs::path(keep) / name, fs::copy_options::overwrite_existing, failed);
      EXPECT_FALSE(failed) << name << ": " << failed.message();
    }
  struct Look {
    const char* what;
    Area area;
    const char* clear;
    const char* locked;
    const char* unlocked;
    std::size_t swatch;  // the pixels the section's colour covers there, about
  };
  const Look looks[] = {{"tab", kSecondTab, "clear.png", "locked.png", "beside.png", 700},
                        {"notebook list", kListRows, "list-clear.png", "list-locked.png", "list-unlocked.png", 90}};
  for (const Look& look : looks) {
    SCOPED_TRACE(look.what);
    const draw::testing::Image clear = part_of(png(path(look.clear)), look.area);
    ASSERT_FALSE(clear.rgba.empty());
    EXPECT_GT(draw::testing::count_differing_pixels(part_of(png(path(look.locked)), look.area), clear, 8),
              look.swatch / 2)
        << "a locked section is drawn without its colour";
    EXPECT_LT(draw::testing::count_differing_pixels(part_of(png(path(look.unlocked)), look.area), clear, 8), 10u)
        << "the unlocked section takes its colour again";
  }
}

}  // namespace section_colour_replay_test
}  // namespace
