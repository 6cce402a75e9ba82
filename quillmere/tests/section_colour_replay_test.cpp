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

}  // namespace section_colour_replay_test
}  // namespace
