// The desktop's dialogs and opener run against the stand-in program: the argument vectors each dialog
// passes in both option sets, the answers read back, the behaviour without a program, and what an
// address from a page may open.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "quillmere/desktop/native_dialogs.hpp"
#include "quillmere/desktop/tests/standin.hpp"

namespace {
namespace native_dialogs_test {

namespace fs = std::filesystem;
using Calls = quillmere::desktop_testing::StandInCalls;

const fs::path standin = quillmere::desktop_testing::standin_program();
using StandIn = quillmere::desktop_testing::StandInTest;

using Dialogs = StandIn;

TEST_F(Dialogs, PassTheirTextsAsSingleArgumentsInZenitysOptions) {
  quillmere::show_message_dialog(quillmere::MessageLevel::Warning, "Can't; \"go\"", "a $(b) <i>c</i>\nline two");
  quillmere::show_message_dialog(quillmere::MessageLevel::Error, "E", "e");
  ::setenv("QUILLMERE_STANDIN_STATUS", "0", 1);
  EXPECT_EQ(quillmere::ask_question("Q", "Go on?", "Stay", "Go"), quillmere::QuestionAnswer::Continue);
  ::setenv("QUILLMERE_STANDIN_STATUS", "1", 1);
  EXPECT_EQ(quillmere::ask_question("Q", "Go on?", "Stay", "Go"), quillmere::QuestionAnswer::Cancel);
  ::setenv("QUILLMERE_STANDIN_STATUS", "5", 1);
  EXPECT_EQ(quillmere::ask_question("Q", "Go on?", "Stay", "Go"), quillmere::QuestionAnswer::Cancel);

  const std::string s = standin.string();
  const Calls expected = {
      {"--warning", "--title=Can't; \"go\"", "--text=a $(b) <i>c</i>\nline two", "--no-markup"},
      {"--error", "--title=E", "--text=e", "--no-markup"},
      {"--question", "--title=Q", "--text=Go on?", "--no-markup", "--cancel-label=Stay", "--ok-label=Go"},
      {"--question", "--title=Q", "--text=Go on?", "--no-markup", "--cancel-label=Stay", "--ok-label=Go"},
      {"--question", "--title=Q", "--text=Go on?", "--no-markup", "--cancel-label=Stay", "--ok-label=Go"},
  };
  EXPECT_EQ(calls(), expected);
}

TEST_F(Dialogs, SaveDialogAnswersThePrintedPathOrNoneWhenCancelled) {
  const std::vector<quillmere::FileFilter> filters = {{"Sections", {"*.one"}}, {"Pictures", {"*.png", "*.jpg"}}};
  ::setenv("QUILLMERE_STANDIN_ANSWER", "/home/u/My notes.one", 1);
  EXPECT_EQ(quillmere::choose_save_path("Save As", "Notes.one", "Save", filters), fs::path("/home/u/My notes.one"));
  ::setenv("QUILLMERE_STANDIN_STATUS", "1", 1);
  EXPECT_EQ(quillmere::choose_save_path("Save As", "Notes.one", "Save", {}), std::nullopt);
  ::setenv("QUILLMERE_STANDIN_STATUS", "0", 1);
  ::setenv("QUILLMERE_STANDIN_ANSWER", "", 1);
  EXPECT_EQ(quillmere::choose_save_path("Save As", "Notes.one", "Save", {}), std::nullopt);

  ::setenv("QUILLMERE_STANDIN_ANSWER", "/home/u/picture.png\n", 1);
  EXPECT_EQ(quillmere::choose_open_path("Attach File", {}), fs::path("/home/u/picture.png"));
  const auto made = calls();
  ASSERT_EQ(made.size(), 4u);
  EXPECT_EQ(made[3], (std::vector<std::string>{"--file-selection", "--title=Attach File"}));
  EXPECT_EQ(made[0], (std::vector<std::string>{"--file-selection", "--save", "--confirm-overwrite", "--title=Save As",
                                                "--filename=Notes.one", "--file-filter=Sections | *.one",
                                                "--file-filter=Pictures | *.png *.jpg"}));
}

TEST_F(Dialogs, KdialogGetsItsOwnOptions) {
  on_path("kdialog");
  ::setenv("QUILLMERE_DIALOG_PROGRAM", (folder / "bin" / "kdialog").c_str(), 1);
  quillmere::show_message_dialog(quillmere::MessageLevel::Warning, "T", "x");
  quillmere::show_message_dialog(quillmere::MessageLevel::Info, "T", "y");
  ::setenv("QUILLMERE_STANDIN_STATUS", "2", 1);  // kdialog's Cancel
  EXPECT_EQ(quillmere::ask_question("T", "Go on?", "Stay", "Go"), quillmere::QuestionAnswer::Cancel);
  ::setenv("QUILLMERE_STANDIN_STATUS", "0", 1);
  ::setenv("QUILLMERE_STANDIN_ANSWER", "/tmp/a.one", 1);
  EXPECT_EQ(quillmere::choose_save_path("Save As", "a.one", "Save", {{"Sections", {"*.one", "*.onepkg"}}}),
            fs::path("/tmp/a.one"));
  const Calls expected = {
      {"--title", "T", "--sorry", "x"},
      {"--title", "T", "--msgbox", "y"},
      {"--title", "T", "--warningcontinuecancel", "Go on?", "--cancel-label", "Stay", "--continue-label", "Go"},
      {"--title", "Save As", "--getsavefilename", "a.one", "Sections (*.one *.onepkg)"},
      {"--title", "Attach File", "--getopenfilename", ".", "Pictures (*.png)"},
  };
  EXPECT_EQ(quillmere::choose_open_path("Attach File", {{"Pictures", {"*.png"}}}), fs::path("/tmp/a.one"));
  EXPECT_EQ(calls(), expected);
}

TEST_F(Dialogs, ACalendarDayAndALineOfTextAreReadBackInEitherProgram) {
  using quillmere::CalendarDay;
  struct Case {
    const char* answer;
    int status;
    std::optional<CalendarDay> day;
  };
  const std::vector<Case> cases = {
      {"2026-03-05", 0, CalendarDay{2026, 3, 5}}, {"2026-13-05", 0, std::nullopt}, {"05.03.2026", 0, std::nullopt},
      {"2026-03-05 x", 0, std::nullopt},          {"2026-03-05", 1, std::nullopt},
  };
  for (const Case& c : cases) {
    ::setenv("QUILLMERE_STANDIN_ANSWER", c.answer, 1);
    ::setenv("QUILLMERE_STANDIN_STATUS", std::to_string(c.status).c_str(), 1);
    EXPECT_EQ(quillmere::ask_calendar_day("Change Page Date", {2025, 12, 31}), c.day) << c.answer << " " << c.status;
  }
  ::setenv("QUILLMERE_STANDIN_STATUS", "0", 1);
  ::setenv("QUILLMERE_STANDIN_ANSWER", "2:07 PM", 1);
  EXPECT_EQ(quillmere::ask_text_line("Change Page Time", "Time", "9:15 AM"), std::optional<std::string>("2:07 PM"));
  const Calls made = calls();
  ASSERT_EQ(made.size(), cases.size() + 1);
  EXPECT_EQ(made[0], (std::vector<std::string>{"--calendar", "--title=Change Page Date", "--text=", "--day=31",
                                                "--month=12", "--year=2025", "--date-format=%Y-%m-%d"}));
  EXPECT_EQ(made.back(), (std::vector<std::string>{"--entry", "--title=Change Page Time", "--text=Time",
                                                    "--entry-text=9:15 AM"}));

  on_path("kdialog");
  ::setenv("QUILLMERE_DIALOG_PROGRAM", (folder / "bin" / "kdialog").c_str(), 1);
  ::setenv("QUILLMERE_STANDIN_ANSWER", "2026-03-05", 1);
  EXPECT_EQ(quillmere::ask_calendar_day("D", {2025, 12, 31}), (CalendarDay{2026, 3, 5}));
  EXPECT_EQ(quillmere::ask_text_line("T", "Time", "9:15"), std::optional<std::string>("2026-03-05"));
  const Calls kdialog = calls();
  ASSERT_EQ(kdialog.size(), made.size() + 2);
  EXPECT_EQ(kdialog[made.size()], (std::vector<std::string>{"--title", "D", "--dateformat", "yyyy-MM-dd", "--calendar", "D"}));
  EXPECT_EQ(kdialog.back(), (std::vector<std::string>{"--title", "T", "--inputbox", "Time", "9:15"}));
}

TEST_F(Dialogs, WithoutAProgramAMessageGoesToStandardErrorAndChoicesAreCancelled) {
  ::setenv("QUILLMERE_DIALOG_PROGRAM", (folder / "missing").c_str(), 1);
  ::testing::internal::CaptureStderr();
  quillmere::show_message_dialog(quillmere::MessageLevel::Warning, "Couldn't", "Nothing shown");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Couldn't: Nothing shown\n"), std::string::npos) << err;
  EXPECT_EQ(quillmere::ask_question("Q", "?", "No", "Yes"), quillmere::QuestionAnswer::Cancel);
  EXPECT_EQ(quillmere::choose_save_path("Save As", "a", "Save", {}), std::nullopt);
}

TEST(Programs, RunFromAnArgumentVectorWithTheirOutputAndStatus) {
  const auto echoed = quillmere::run_program({"/bin/echo", "a; b", "$(c)"});
  ASSERT_TRUE(echoed.has_value()) << echoed.error();
  EXPECT_EQ(echoed->output, "a; b $(c)\n");
  EXPECT_EQ(echoed->status, 0);
  const auto failed = quillmere::run_program({"/bin/sh", "-c", "exit 3"});
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->status, 3);
  EXPECT_FALSE(quillmere::run_program({"/no/such/program"}).has_value());
  EXPECT_EQ(quillmere::find_program("sh").has_value(), true);
  EXPECT_EQ(quillmere::find_program("no-such-program-here"), std::nullopt);
}

using Addresses = StandIn;

TEST_F(Addresses, WebAndMailOpenOthersAreAskedAboutProgramsAreRefused) {
  on_path("xdg-open");
  const fs::path program = folder / "run.sh";
  std::ofstream(program) << "#!/bin/sh\n";
  fs::permissions(program, fs::perms::owner_all);
  std::ofstream(folder / "launcher.desktop") << "[Desktop Entry]\n";
  std::ofstream(folder / "notes.txt") << "notes\n";
  const std::string f = folder.string();
  using quillmere::AddressPolicy;
  struct Case {
    std::string address;
    AddressPolicy policy;
    std::string opened;  // what the opener gets when the question is answered Open ("" for nothing)
  };
  const std::vector<Case> cases = {
      {"https://example.org/a b?q=1", AddressPolicy::Open, "https://example.org/a b?q=1"},
      {"http://example.org", AddressPolicy::Open, "http://example.org"},
      {"HTTPS://EXAMPLE.ORG", AddressPolicy::Open, "HTTPS://EXAMPLE.ORG"},
      {"  mailto:someone@example.org", AddressPolicy::Open, "mailto:someone@example.org"},
      {"MailTo:x@example.org\t", AddressPolicy::Open, "MailTo:x@example.org"},
      {"file://" + f + "/notes.txt", AddressPolicy::Ask, "file://" + f + "/notes.txt"},
      {"\\\\server\\share\\doc.txt", AddressPolicy::Ask, "smb://server/share/doc.txt"},
      {"smb://server/share", AddressPolicy::Ask, "smb://server/share"},
      {"SMB://server/share", AddressPolicy::Ask, "SMB://server/share"},
      {"javascript:alert(1)", AddressPolicy::Ask, "javascript:alert(1)"},
      {"  " + f + "/notes.txt", AddressPolicy::Ask, f + "/notes.txt"},
      {"-h", AddressPolicy::Ask, "./-h"},
      {"C:\\notes\\a.txt", AddressPolicy::Ask, "C:\\notes\\a.txt"},
      {"FILE://" + f + "/run.sh", AddressPolicy::Refuse, ""},
      {"file://localhost" + f + "/run%2Esh", AddressPolicy::Refuse, ""},
      {f + "/run.sh", AddressPolicy::Refuse, ""},
      {" " + f + "/run.sh", AddressPolicy::Refuse, ""},
      {f + "/launcher.desktop", AddressPolicy::Refuse, ""},
      {"file://" + f + "/launcher%2Edesktop", AddressPolicy::Refuse, ""},
      {"file://" + f + "/launcher.desktop#x", AddressPolicy::Refuse, ""},
      {"/usr/share/applications/Other.DESKTOP", AddressPolicy::Refuse, ""},
      {"/bin/sh", AddressPolicy::Refuse, ""},
      {"   ", AddressPolicy::Refuse, ""},
  };
  std::size_t logged = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(quillmere::address_policy(c.address), c.policy) << c.address;
    ASSERT_TRUE(quillmere::open_page_address(c.address).has_value()) << c.address;
    // An asked address shows one question, then its opener; an opened one only the opener; a refused one
    // only the warning.
    const std::size_t count = logged + (c.policy == AddressPolicy::Ask ? 2 : 1);
    const Calls seen = calls_when(count);
    ASSERT_EQ(seen.size(), count) << c.address;
    if (c.policy == AddressPolicy::Refuse) {
      EXPECT_EQ(seen.back().front(), "--warning") << c.address;
    } else {
      EXPECT_EQ(seen.back(), std::vector<std::string>{c.opened}) << c.address;
    }
    if (c.policy == AddressPolicy::Ask) {
      const auto& question = seen[count - 2];
      EXPECT_EQ(question.front(), "--question") << c.address;
      std::string named = c.address;
      named.erase(0, named.find_first_not_of(" \t"));
      EXPECT_NE(question.at(2).find("\n" + named + "\n"), std::string::npos)
          << question.at(2);
    }
    logged = count;
  }
}

TEST_F(Addresses, AQuestionAnsweredCancelOpensNothing) {
  on_path("xdg-open");
  ::setenv("QUILLMERE_STANDIN_STATUS", "1", 1);
  ASSERT_TRUE(quillmere::open_page_address("smb://server/share").has_value());
  std::ofstream(folder / "notes.txt") << "notes\n";
  ASSERT_TRUE(quillmere::open_page_address("file://" + (folder / "notes.txt").string()).has_value());
  // The stand-in's own exit status does not matter to the opener, which is not waited for.
  ASSERT_TRUE(quillmere::open_page_address("https://example.org").has_value());
  const Calls seen = calls_when(3);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].front(), "--question");
  EXPECT_EQ(seen[1].front(), "--question");
  EXPECT_EQ(seen[2], std::vector<std::string>{"https://example.org"});
}

TEST_F(Addresses, WithoutAnOpenerTheFailureIsTheResult) {
  ::setenv("PATH", (folder / "bin").c_str(), 1);
  const auto opened = quillmere::desktop_open("https://example.org");
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(), "No program opens files on this desktop");
}

}  // namespace native_dialogs_test
}  // namespace
