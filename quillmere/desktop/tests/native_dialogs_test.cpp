// The desktop's dialogs and opener run against the stand-in program: the argument vectors every dialog
// gives zenity and kdialog, the answers read back, which program runs, the behaviour without either, the
// date and time answers, and what an address from a page may open.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "quillmere/desktop/native_dialogs.hpp"
#include "quillmere/desktop/tests/standin.hpp"

namespace {
namespace native_dialogs_test {

namespace fs = std::filesystem;
using Calls = quillmere::desktop_testing::StandInCalls;

const fs::path standin = quillmere::desktop_testing::standin_program();
using StandIn = quillmere::desktop_testing::StandInTest;

using Dialogs = StandIn;

using quillmere::desktop_testing::SavedVariable;

// 2025-12-31 09:15:42.1234567 UTC.
constexpr std::uint64_t kStored = 134116461421234567ull;

using Args = std::vector<std::string>;

// One dialog as a caller makes it: what the stand-in answers, what each program is given, and whether
// the call read the answer back as the caller expects.
struct Call {
  const char* name;
  const char* answer;
  Args zenity;
  Args kdialog;
  std::function<bool()> answered;
};

std::vector<Call> every_call() {
  namespace q = quillmere;
  const std::vector<q::FileFilter> filters = {{"Sections", {"*.one"}}, {"Pictures", {"*.png", "*.jpg"}}};
  static constexpr std::string_view kPictures[] = {"png", "jpg"};
  const auto is_path = [](const std::optional<fs::path>& chosen, const char* path) { return chosen == fs::path(path); };
  return {
      {"warning", nullptr,
       {"--warning", "--title=Can't; \"go\"", "--text=-a $(b) <i>c</i>\nline two", "--no-markup", "--width=239"},
       {"--sorry", "-a $(b) <i>c</i>\nline two", "--title", "Can't; \"go\""},
       [] {
         q::show_message_dialog(q::MessageKind::Warning, "Can't; \"go\"", "-a $(b) <i>c</i>\nline two");
         return true;
       }},
      {"info", nullptr,
       {"--info", "--title=Added", "--text=In the app menu", "--no-markup", "--width=185"},
       {"--msgbox", "In the app menu", "--title", "Added"},
       [] {
         q::show_message_dialog(q::MessageKind::Info, "Added", "In the app menu");
         return true;
       }},
      // The UI thread's form returns before the program ends: it counts once the stand-in logged it.
      {"detached warning", nullptr,
       {"--warning", "--title=Couldn't open", "--text=-x", "--no-markup", "--width=257"},
       {"--sorry", "-x", "--title", "Couldn't open"},
       [] {
         const fs::path log = std::getenv("QUILLMERE_STANDIN_LOG");
         const std::size_t before = q::read_standin_log(log).size();
         q::show_message_detached(q::MessageKind::Warning, "Couldn't open", "-x");
         const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         while (q::read_standin_log(log).size() == before && std::chrono::steady_clock::now() < until)
           std::this_thread::sleep_for(std::chrono::milliseconds(5));
         return q::read_standin_log(log).size() == before + 1;
       }},
      {"question", nullptr,
       {"--question", "--title=Delete?", "--text=-Go on?", "--ok-label=Delete", "--cancel-label=Keep", "--no-markup"},
       {"--warningcontinuecancel", "-Go on?", "--title", "Delete?", "--continue-label", "Delete"},
       [] { return q::ask_to_continue("Delete?", "-Go on?", "Keep", "Delete"); }},
      {"save, a name starting with a dash", "/home/u/-Notes.one",
       {"--file-selection", "--save", "--title=Save As", "--filename=-Notes.one", "--confirm-overwrite",
        "--file-filter=Sections | *.one", "--file-filter=Pictures | *.png *.jpg"},
       {"--getsavefilename", "--title", "Save As", "--", "./-Notes.one", "Sections (*.one)\nPictures (*.png *.jpg)"},
       [=] { return is_path(q::choose_save_path("Save As", "-Notes.one", "Save", filters), "/home/u/-Notes.one"); }},
      {"save", "/home/u/My notes.one",
       {"--file-selection", "--save", "--title=Export as PDF", "--filename=My notes.pdf", "--confirm-overwrite"},
       {"--getsavefilename", "--title", "Export as PDF", "--", "My notes.pdf"},
       [=] { return is_path(q::choose_save_path("Export as PDF", "My notes.pdf", "Export", {}), "/home/u/My notes.one"); }},
      {"open with filters", "/home/u/a.png",
       {"--file-selection", "--title=Attach", "--file-filter=Pictures | *.png"},
       {"--getopenfilename", "--title", "Attach", "--", ".", "Pictures (*.png)"},
       [=] { return is_path(q::choose_open_path("Attach", {{"Pictures", {"*.png"}}}), "/home/u/a.png"); }},
      {"open notebook", "/srv/Notes/Open Notebook.onetoc2",
       {"--file-selection", "--title=Open Notebook",
        "--file-filter=Notebooks, sections and packages | *.onetoc2 *.one *.onepkg"},
       {"--getopenfilename", "--title", "Open Notebook", "--", ".", "*.onetoc2 *.one *.onepkg"},
       [=] { return is_path(q::choose_notebook_to_open("Open Notebook"), "/srv/Notes/Open Notebook.onetoc2"); }},
      {"open file", "/home/u/b.jpg",
       {"--file-selection", "--title=Insert Picture", "--file-filter=*.png *.jpg"},
       {"--getopenfilename", "--title", "Insert Picture", "--", ".", "*.png *.jpg"},
       [=] { return is_path(q::choose_file_to_open("Insert Picture", kPictures), "/home/u/b.jpg"); }},
      {"open any file", "/home/u/c",
       {"--file-selection", "--title=Attach File", "--file-filter=*"},
       {"--getopenfilename", "--title", "Attach File", "--", ".", "*"},
       [=] { return is_path(q::choose_file_to_open("Attach File", {}), "/home/u/c"); }},
      {"time", "2:07 pm",
       {"--entry", "--title=Change Page Time", "--text=Time, as hours and minutes:", "--entry-text=09:15"},
       {"--inputbox", "Time, as hours and minutes:", "09:15"},
       [] {
         const auto chosen = q::choose_date_or_time(kStored, true, "Change Page Time");
         return chosen && *chosen && (*chosen)->filetime == 134116636621234567ull;
       }},
      {"date", "2026-03-05",
       {"--calendar", "--title=Change Page Date", "--text=", "--day=31", "--month=12", "--year=2025",
        "--date-format=%Y-%m-%d"},
       {"--calendar", "Change Page Date", "--dateformat", "yyyy-MM-dd"},
       [] {
         const auto chosen = q::choose_date_or_time(kStored, false, "Change Page Date");
         return chosen && *chosen && (*chosen)->filetime == 134171757421234567ull;
       }},
      {"password", "pass word",
       {"--password", "--title=Password for u on h"},
       {"--password", "Password for u on h", "--title", "Sign in"},
       [] { return q::ask_password("Sign in", "Password for u on h") == std::optional<std::string>("pass word"); }},
  };
}

// Each program is given every text as one argument of its own, in its own options; a kdialog name that
// starts with "-" comes after "--" and as "./-…", never where kdialog would read it as an option.
TEST_F(Dialogs, EveryCallGivesEachProgramItsArgumentVector) {
  const SavedVariable utc("TZ", "UTC");
  for (const bool kdialog : {false, true}) {
    if (kdialog) {
      on_path("kdialog");
      ::setenv("QUILLMERE_DIALOG_PROGRAM", (folder / "bin" / "kdialog").c_str(), 1);
    }
    fs::remove(log);
    const std::vector<Call> calls_made = every_call();
    for (const Call& call : calls_made) {
      if (call.answer != nullptr) {
        ::setenv("QUILLMERE_STANDIN_ANSWER", call.answer, 1);
      } else {
        ::unsetenv("QUILLMERE_STANDIN_ANSWER");
      }
      EXPECT_TRUE(call.answered()) << call.name << (kdialog ? " (kdialog)" : " (zenity)");
    }
    const Calls seen = calls();
    ASSERT_EQ(seen.size(), calls_made.size()) << (kdialog ? "kdialog" : "zenity");
    for (std::size_t i = 0; i < seen.size(); ++i)
      EXPECT_EQ(seen[i], kdialog ? calls_made[i].kdialog : calls_made[i].zenity) << calls_made[i].name;
  }
}

TEST_F(Dialogs, AnAnswerCountsOnlyUnderExitStatusZeroAndIsTrimmedUtf8) {
  struct Case {
    const char* answer;
    int status;
    std::optional<fs::path> chosen;
  };
  const std::vector<Case> cases = {
      {"/home/u/picture.png", 0, fs::path("/home/u/picture.png")},
      {"  /home/u/with blanks /\t", 0, fs::path("/home/u/with blanks /")},
      {"\u3000/home/u/x\u00a0\u2029", 0, fs::path("/home/u/x")},
      {"/home/u/\xff\xfe.png", 0, fs::path("/home/u/\uFFFD\uFFFD.png")},
      {"/home/u/picture.png", 1, std::nullopt},
      {"/home/u/picture.png", 5, std::nullopt},
      {" \t ", 0, std::nullopt},
      {"", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    ::setenv("QUILLMERE_STANDIN_ANSWER", c.answer, 1);
    ::setenv("QUILLMERE_STANDIN_STATUS", std::to_string(c.status).c_str(), 1);
    EXPECT_EQ(quillmere::choose_file_to_open("Attach File", {}), c.chosen) << c.answer << " " << c.status;
    EXPECT_EQ(quillmere::choose_save_path("Save As", "a.one", "Save", {}), c.chosen) << c.answer << " " << c.status;
  }
  struct Question {
    int status;
    bool go_on;
  };
  for (const Question q : {Question{0, true}, Question{1, false}, Question{5, false}}) {
    ::setenv("QUILLMERE_STANDIN_STATUS", std::to_string(q.status).c_str(), 1);
    EXPECT_EQ(quillmere::ask_to_continue("Q", "Go on?", "Stay", "Go"), q.go_on) << q.status;
    EXPECT_EQ(quillmere::ask_question("Q", "Go on?", "Stay", "Go"),
              q.go_on ? quillmere::QuestionAnswer::Continue : quillmere::QuestionAnswer::Cancel);
  }
  // The raw answer of the shared runner, empty or not.
  ::setenv("QUILLMERE_STANDIN_STATUS", "0", 1);
  ::setenv("QUILLMERE_STANDIN_ANSWER", " typed \n", 1);
  EXPECT_EQ(quillmere::run_dialog_program({"--entry"}, {"--inputbox"}),
            (quillmere::DialogAnswer{quillmere::DialogEnd::Answered, "typed"}));
  ::setenv("QUILLMERE_STANDIN_ANSWER", "", 1);
  EXPECT_EQ(quillmere::run_dialog_program({"--entry"}, {"--inputbox"}),
            (quillmere::DialogAnswer{quillmere::DialogEnd::Answered, ""}));
  ::setenv("QUILLMERE_STANDIN_STATUS", "1", 1);
  EXPECT_EQ(quillmere::run_dialog_program({"--entry"}, {"--inputbox"}),
            (quillmere::DialogAnswer{quillmere::DialogEnd::Closed, ""}));
}

// zenity first; kdialog only when zenity cannot be started at all, found on PATH as the desktop has them.
TEST_F(Dialogs, KdialogRunsOnlyWhenZenityCannotStart) {
  ::unsetenv("QUILLMERE_DIALOG_PROGRAM");
  ::setenv("PATH", (folder / "bin").c_str(), 1);
  enum class Zenity { Missing, CannotStart, Exits, ExitsFailing };
  struct Case {
    const char* name;
    Zenity zenity;
    bool kdialog;
    Calls seen;
    std::optional<fs::path> chosen;
  };
  const Args zenity_args{"--file-selection", "--title=Attach File", "--file-filter=*"};
  const Args kdialog_args{"--getopenfilename", "--title", "Attach File", "--", ".", "*"};
  const std::vector<Case> cases = {
      {"only kdialog", Zenity::Missing, true, {kdialog_args}, fs::path("/a")},
      {"zenity cannot start", Zenity::CannotStart, true, {kdialog_args}, fs::path("/a")},
      {"zenity answers", Zenity::Exits, true, {zenity_args}, fs::path("/a")},
      {"zenity fails, kdialog is not tried", Zenity::ExitsFailing, true, {zenity_args}, std::nullopt},
      {"only zenity", Zenity::Exits, false, {zenity_args}, fs::path("/a")},
  };
  ::setenv("QUILLMERE_STANDIN_ANSWER", "/a", 1);
  for (const Case& c : cases) {
    std::error_code ignored;
    fs::remove(folder / "bin" / "zenity", ignored);
    fs::remove(folder / "bin" / "kdialog", ignored);
    fs::remove(log, ignored);
    if (c.zenity == Zenity::Exits || c.zenity == Zenity::ExitsFailing) fs::create_symlink(standin, folder / "bin" / "zenity");
    if (c.zenity == Zenity::CannotStart) {
      std::ofstream(folder / "bin" / "zenity") << "#!/no/such/interpreter\n";
      fs::permissions(folder / "bin" / "zenity", fs::perms::owner_all);
    }
    if (c.kdialog) fs::create_symlink(standin, folder / "bin" / "kdialog");
    ::setenv("QUILLMERE_STANDIN_STATUS", c.zenity == Zenity::ExitsFailing ? "1" : "0", 1);
    EXPECT_EQ(quillmere::choose_file_to_open("Attach File", {}), c.chosen) << c.name;
    EXPECT_EQ(calls(), c.seen) << c.name;
  }
}

TEST_F(Dialogs, WithNeitherProgramEachDialogSaysSoOnStandardError) {
  ::unsetenv("QUILLMERE_DIALOG_PROGRAM");
  ::setenv("PATH", (folder / "bin").c_str(), 1);
  struct Case {
    const char* name;
    std::function<void()> call;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"message",
       [] { quillmere::show_message_dialog(quillmere::MessageKind::Warning, "Couldn't", "Nothing shown"); },
       "Couldn't: Nothing shown\n"},
      {"question", [] { EXPECT_FALSE(quillmere::ask_to_continue("Delete?", "?", "No", "Yes")); },
       "Install zenity or kdialog to answer: Delete?\n"},
      {"save", [] { EXPECT_EQ(quillmere::choose_save_path("Save As", "a", "Save", {}), std::nullopt); },
       "Install zenity or kdialog for Quillmere's dialogs.\n"},
      {"open notebook", [] { EXPECT_EQ(quillmere::choose_notebook_to_open("Open Notebook"), std::nullopt); },
       "Install zenity or kdialog for Quillmere's dialogs.\n"},
      {"open file", [] { EXPECT_EQ(quillmere::choose_file_to_open("Attach File", {}), std::nullopt); },
       "Install zenity or kdialog for Quillmere's dialogs.\n"},
      {"date",
       [] {
         EXPECT_EQ(quillmere::choose_date_or_time(kStored, false, "Change Page Date"),
                   std::unexpected(std::string(quillmere::kNoDialogProgram)));
       },
       ""},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    c.call();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said) << c.name;
  }
  // QUILLMERE_DIALOG_PROGRAM naming no program is the same.
  ::setenv("QUILLMERE_DIALOG_PROGRAM", (folder / "missing").c_str(), 1);
  ::testing::internal::CaptureStderr();
  quillmere::show_message_dialog(quillmere::MessageKind::Warning, "Couldn't", "Nothing shown");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Couldn't: Nothing shown\n");
}

TEST_F(Dialogs, ACancelledDateOrTimeChangesNothing) {
  ::setenv("QUILLMERE_STANDIN_STATUS", "1", 1);
  ::setenv("QUILLMERE_STANDIN_ANSWER", "2026-03-05", 1);
  const auto cancelled = quillmere::choose_date_or_time(kStored, false, "Change Page Date");
  ASSERT_TRUE(cancelled.has_value()) << cancelled.error();
  EXPECT_EQ(*cancelled, std::nullopt);
  ::setenv("QUILLMERE_STANDIN_STATUS", "0", 1);
  ::setenv("QUILLMERE_STANDIN_ANSWER", "", 1);
  EXPECT_EQ(quillmere::choose_date_or_time(kStored, true, "Change Page Time"),
            std::unexpected(std::string(quillmere::kChooseAnotherDateOrTime)));
}

TEST(DateOrTime, AnswersGiveTheMomentWithTheRestOfTheStoredTimeKept) {
  const SavedVariable utc("TZ", "UTC");
  const std::string another(quillmere::kChooseAnotherDateOrTime), range(quillmere::kDateOutOfRange);
  struct Case {
    bool time;
    const char* answer;
    std::expected<std::uint64_t, std::string> filetime;
  };
  const std::vector<Case> cases = {
      {true, "7:05 pm", 134116815421234567ull},
      {true, "12:30 PM", 134116578421234567ull},
      {true, "12:30 am", 134116578421234567ull},
      {true, "7.05", 134116383421234567ull},
      {true, "14:07", 134116636621234567ull},
      {true, " 2:07pm ", 134116636621234567ull},
      {true, "13:00 PM", 134116596421234567ull},
      {true, "0:05", 134116131421234567ull},
      {true, "12:00 AM", 134116560421234567ull},
      {true, "9:15 later", 134116461421234567ull},
      {true, "7", std::unexpected(another)},
      {true, "24:00", std::unexpected(another)},
      {true, "9:60", std::unexpected(another)},
      {true, "9 PM", std::unexpected(another)},
      {true, "1:2:3", std::unexpected(another)},
      {true, "99999999999:5", std::unexpected(another)},
      {true, "", std::unexpected(another)},
      {false, "2026-03-05", 134171757421234567ull},
      {false, "2026-02-30", 134169165421234567ull},
      {false, "2026-13-01", std::unexpected(another)},
      {false, "2026-00-10", std::unexpected(another)},
      {false, "2026-03-32", std::unexpected(another)},
      {false, "2026-03", std::unexpected(another)},
      {false, "1600-12-31", std::unexpected(range)},
      {false, "70000-01-01", std::unexpected(range)},
  };
  for (const Case& c : cases) {
    const auto chosen = quillmere::date_or_time_from_answer(kStored, c.time, c.answer);
    ASSERT_EQ(chosen.has_value(), c.filetime.has_value()) << c.answer;
    if (chosen) {
      EXPECT_EQ(chosen->filetime, *c.filetime) << c.answer;
    } else {
      EXPECT_EQ(chosen.error(), c.filetime.error()) << c.answer;
    }
  }
  // The texts are the page header's, in the C library's default (English) time locale.
  const auto dated = quillmere::date_or_time_from_answer(kStored, false, "2026-03-05");
  ASSERT_TRUE(dated.has_value());
  EXPECT_EQ(dated->date_text, "Thursday, March 5, 2026");
  EXPECT_EQ(dated->time_text, "9:15 AM");
  const auto timed = quillmere::date_or_time_from_answer(kStored, true, "7:05 pm");
  ASSERT_TRUE(timed.has_value());
  EXPECT_EQ(timed->date_text, "Wednesday, December 31, 2025");
  EXPECT_EQ(timed->time_text, "7:05 PM");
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

TEST(Programs, FedProgramsReadTheirInputWhileTheirOutputIsCollected) {
  // More than a pipe holds each way, so a runner that wrote everything before reading would stall.
  const std::string big(300000, 'q');
  struct Case {
    std::string name;
    std::vector<std::string> argv;
    std::string input;
    int status;
    std::size_t output_size;
    int input_error;
  };
  const Case cases[] = {
      {"echoed", {"/bin/cat"}, "pass word\n", 0, 10, 0},
      {"no input", {"/bin/cat"}, "", 0, 0, 0},
      {"answers before reading", {"/bin/sh", "-c", "head -c 300000 /dev/zero; cat >/dev/null; exit 4"}, big, 4,
       300000, 0},
      {"leaves without reading", {"/bin/sh", "-c", "exec 0<&-; exit 0"}, big, 0, 0, EPIPE},
  };
  for (const Case& c : cases) {
    const auto ran = quillmere::run_program_with_input(c.argv, c.input);
    ASSERT_TRUE(ran.has_value()) << c.name << ": " << ran.error().text();
    EXPECT_EQ(ran->status, c.status) << c.name;
    EXPECT_EQ(ran->output.size(), c.output_size) << c.name;
    EXPECT_EQ(ran->input_error, c.input_error) << c.name;
  }
  EXPECT_EQ(quillmere::run_program_with_input({"/bin/cat"}, "x\n")->output, "x\n");
  const auto missing = quillmere::run_program_with_input({"/no/such/program"}, "x");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().error_number, ENOENT);
  EXPECT_EQ(missing.error().text(), "Cannot run /no/such/program: No such file or directory");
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
      {"\\\\server\\share\\folder\\", AddressPolicy::Ask, "smb://server/share/folder/"},
      {"svn+ssh://host/repo", AddressPolicy::Ask, "svn+ssh://host/repo"},
      {"-x:y", AddressPolicy::Ask, "./-x:y"},
      // Without a scheme an address is a web address, a path of this machine too: nothing is run.
      {"  " + f + "/notes.txt", AddressPolicy::Open, "http://" + f + "/notes.txt"},
      {"-h", AddressPolicy::Open, "http://-h"},
      {"C:\\notes\\a.txt", AddressPolicy::Open, "http://C:\\notes\\a.txt"},
      {"example.org/garden", AddressPolicy::Open, "http://example.org/garden"},
      {"my site:80", AddressPolicy::Open, "http://my site:80"},
      {f + "/run.sh", AddressPolicy::Open, "http://" + f + "/run.sh"},
      {"/bin/sh", AddressPolicy::Open, "http:///bin/sh"},
      {"FILE://" + f + "/run.sh", AddressPolicy::Refuse, ""},
      {"file://localhost" + f + "/run%2Esh", AddressPolicy::Refuse, ""},
      {"file://" + f + "/launcher%2Edesktop", AddressPolicy::Refuse, ""},
      {"file://" + f + "/launcher.desktop#x", AddressPolicy::Refuse, ""},
      {"file:///usr/share/applications/Other.DESKTOP", AddressPolicy::Refuse, ""},
      {"file:///bin/sh", AddressPolicy::Refuse, ""},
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
