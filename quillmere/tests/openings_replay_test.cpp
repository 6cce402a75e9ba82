// Openings of a section through the opening job in the running program, each reached the way a user
// reaches it, with the page shown read from the accessibility tree:
// - a section file on its own, opened first and then left for a notebook chosen in the Open dialog, is
//   reached again by Back, by Forward and by a search result: each time through the section job, never
//   by reading it on the UI thread;
// - a protected section unlocked from its notice is read and laid out on the job too, its page taken up by
//   the frame once it is ready (the profile's "switch shown" line), as a clear section's is.
//
// The places are the window's at 800 × 600: the notebook's second tab's middle at (114, 63).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "notebook/notebook.hpp"
#include "onestore/onestore.hpp"
#include "quillmere/tests/window_fixture.hpp"

namespace {
namespace openings_replay_test {

using namespace quillmere::testing;

const std::string kSearch = "modifiers control\nkey e\nmodifiers\nwait 400\n";

// The window's frames the tree lists ("page title · section"), in the order they stand.
std::vector<std::string> page_frames(const std::string& tree) {
  std::vector<std::string> frames;
  std::istringstream lines(tree);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || line.compare(start, 6, "frame ") != 0) continue;
    line = line.substr(start + 6);
    if (const std::size_t mark = line.find(" ["); mark != std::string::npos) line.resize(mark);
    frames.push_back(line);
  }
  return frames;
}

// How many pages opening jobs laid out the frame took up: the profile's "switch shown" lines.
std::size_t job_switches(const std::string& err) {
  std::size_t switches = 0;
  for (std::size_t at = err.find("profile\tswitch shown\t"); at != std::string::npos;
       at = err.find("profile\tswitch shown\t", at + 1))
    ++switches;
  return switches;
}

class OpeningsReplay : public WindowProgram {
 protected:
  std::map<std::string, std::optional<std::string>> env(const std::string& script) {
    return on_screen({{"QUILLMERE_REPLAY", script},
                      {"XDG_CACHE_HOME", path("cache")},
                      {"XDG_CONFIG_HOME", path("config")},
                      kDialogStandIn,
                      {"QUILLMERE_STANDIN_LOG", path("standin.log")}});
  }
};

// Each step's dump names the page it shows; the section on its own is shown at its page, the notebook at
// its own, and no opening failed or was said to the user.
TEST_F(OpeningsReplay, ASectionOnItsOwnIsReachedAgainByBackForwardAndASearchResult) {
  auto image = onestore::create_section_image("Harbour.one", std::nullopt);
  ASSERT_TRUE(image.has_value()) << onestore::to_string(image.error());
  fs::create_directories(path("Loose"));
  const std::string loose = make_file("Loose/Harbour.one", std::string(image->begin(), image->end()));
  const char* const pages[] = {"Harbour walk"};
  add_section_pages(loose, pages, 40);
  const char* const names[] = {"Plans"};
  const std::string folder = sections_notebook(path("Household"), path("listing"), names, "Spring garden");

  const auto dump = [&](const std::string& name) { return "settle\naccessibility " + path(name) + "\n"; };
  const std::string script = make_file(
      "loose.txt", "resize 800 600\nwait 1500\n" + dump("loose.txt") +
                       // The notebook chosen in the Open dialog.
                       "modifiers control\nkey o\nmodifiers\nwait 1500\n" + dump("notebook.txt") +
                       "modifiers alt\nkey Left\nmodifiers\nwait 1000\n" + dump("back.txt") +
                       "modifiers alt\nkey Right\nmodifiers\nwait 1000\n" + dump("forward.txt") +
                       // The only result, the section's own page, chosen from the keyboard.
                       kSearch + "type harbour\nwait 1500\n" + dump("results.txt") +
                       "key Down\nwait 300\nkey Enter\nwait 1000\n" + dump("found.txt") + "wait 200\nquit\n");
  auto environment = env(script);
  environment["QUILLMERE_STANDIN_ANSWER"] = folder + "/" + std::string(notebook::kTocFileName);
  environment["QUILLMERE_PROFILE"] = "1";
  const Outcome outcome = run({"--cache", path("cache"), loose}, environment, std::chrono::seconds(180));
  ASSERT_EQ(outcome.status, 0) << outcome.err;

  struct Step {
    const char* dump;
    const char* page;
  };
  const char* const harbour = "Harbour walk \u00B7 Harbour.one";
  const char* const garden = "Spring garden \u00B7 Plans.one";
  for (const Step& step : {Step{"loose.txt", harbour}, Step{"notebook.txt", garden}, Step{"back.txt", harbour},
                           Step{"forward.txt", garden}, Step{"found.txt", harbour}}) {
    SCOPED_TRACE(step.dump);
    const std::string tree = slurp(path(step.dump));
    EXPECT_EQ(page_frames(tree), std::vector<std::string>{step.page}) << tree << outcome.err;
  }
  EXPECT_NE(slurp(path("results.txt")).find("list item Harbour walk"), std::string::npos) << slurp(path("results.txt"));
  // Every page shown came from an opening job: the start's, the Open dialog's, Back, Forward and the
  // search result.
  EXPECT_EQ(job_switches(outcome.err), 5u) << outcome.err;
  EXPECT_EQ(outcome.err.find("Couldn't open"), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.err.find("no longer open"), std::string::npos) << outcome.err;
  const std::string log = fs::exists(path("standin.log")) ? slurp(path("standin.log")) : "";
  EXPECT_EQ(log.find("--text="), std::string::npos) << "a message was shown: " << log;
}

// Unlocked from its notice, the protected section's page is read and laid out away from the window and
// taken up by a frame once it is ready. A wrong password first is refused in the dialog. The passwords
// are nowhere in what the program writes.
TEST_F(OpeningsReplay, AProtectedSectionUnlockedFromItsNoticeOpensOnTheSectionJob) {
  const std::string folder = two_section_notebook(path("Household"), path("listing"), "Ideas", "Lighthouse");
  {
    auto listed = notebook::list_notebook_folder(folder, path("protecting"));
    ASSERT_TRUE(listed.has_value()) << notebook::to_string(listed.error());
    auto set = notebook::set_section_password(*listed, "Ideas.one", "lantern7", std::nullopt);
    ASSERT_TRUE(set.has_value()) << notebook::to_string(set.error());
  }
  const std::string script = make_file(
      "unlock.txt", "resize 800 600\nwait 1500\nsettle\nmove 114 63\npress left\nrelease left\nwait 800\n"
                    "accessibility " + path("notice.txt") + "\nkey Enter\nwait 600\ntype lantern8\nkey Enter\n"
                    "wait 500\nsettle\naccessibility " + path("wrong.txt") + "\ntype lantern7\nkey Enter\n"
                    "idle 3000\nsettle\naccessibility " + path("unlocked.txt") + "\nwait 200\nquit\n");
  auto environment = env(script);
  environment["QUILLMERE_PROFILE"] = "1";
  const Outcome outcome = run({"--cache", path("cache"), folder}, environment, std::chrono::seconds(180));
  ASSERT_EQ(outcome.status, 0) << outcome.err;

  const std::string notice = slurp(path("notice.txt"));
  EXPECT_NE(notice.find("This section is password protected."), std::string::npos) << notice;
  // A wrong password is refused in the dialog, which stays for another try.
  const std::string wrong = slurp(path("wrong.txt"));
  EXPECT_NE(wrong.find("Password is incorrect."), std::string::npos) << wrong;
  EXPECT_EQ(wrong.find("Lighthouse"), std::string::npos) << "nothing of the section is shown\n" << wrong;
  const std::string unlocked = slurp(path("unlocked.txt"));
  EXPECT_EQ(page_frames(unlocked), std::vector<std::string>{"Lighthouse \u00B7 Ideas.one"}) << unlocked << outcome.err;
  EXPECT_EQ(unlocked.find("This section is password protected."), std::string::npos) << unlocked;
  // The opening job's page is taken up by the frame, which says so on the profile's lines; the notebook
  // itself was read in place at the start, and the notice needs no job.
  EXPECT_EQ(job_switches(outcome.err), 1u) << outcome.err;
  for (const char* password : {"lantern7", "lantern8"}) {
    EXPECT_EQ(outcome.err.find(password), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out.find(password), std::string::npos) << outcome.out;
  }
  const std::string log = fs::exists(path("standin.log")) ? slurp(path("standin.log")) : "";
  EXPECT_FALSE(fs::exists(path("standin.log"))) << "a message was shown: " << log;
}

}  // namespace openings_replay_test
}  // namespace
