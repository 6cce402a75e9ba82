// The print and Save As dialogs driven as a user drives them, over a notebook the library wrote: what
// they open with, what their rows change, the job a confirmation hands on and the desktop's save
// dialog they ask through (the tests' stand-in), the page group rule, and their pictures.
//
// Index (the suites, in order)
//   PrintDialog, SaveAsDialog, PrintNotebook, SaveAsWrite, PrintDialogDrawn
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <thread>

#include "quillmere/app/services/action_trace.hpp"
#include "quillmere/app/views/body/dialog_rows.hpp"
#include "quillmere/app/commands/command_state.hpp"
#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/services/jobs/continuations.hpp"
#include "quillmere/app/views/dialogs/choice_row.hpp"
#include "quillmere/app/views/dialogs/print_dialog.hpp"
#include "quillmere/app/views/dialogs/save_as.hpp"
#include "quillmere/app/services/jobs/print_job.hpp"
#include "quillmere/app/views/page/page_area.hpp"
#include "quillmere/app/services/saving.hpp"
#include "quillmere/app/views/templates/templates.hpp"
#include "quillmere/app/tests/body_fixture.hpp"
#include "quillmere/app/tests/posted_work.hpp"
#include "quillmere/desktop/print_portal.hpp"
#include "quillmere/desktop/tests/print_portal_standin.hpp"
#include "quillmere/desktop/tests/private_bus.hpp"
#include "quillmere/desktop/tests/standin.hpp"

namespace {
namespace print_test {

using namespace quillmere;
namespace bt = quillmere::body_testing;

const ui::WindowSize kWindow{800, 600};

ui::Id child(ui::Id parent, std::string_view key) { return ui::ui_id_with(parent, key); }
ui::Id print_button(std::string_view key) { return child(child(print_popup_id(), "buttons"), key); }
ui::Id save_as_button(std::string_view key) { return child(child(save_as_popup_id(), "buttons"), key); }

void frames(AppState& state, int count = 2) {
  for (int i = 0; i < count; ++i) bt::frame(state, kWindow);
}
void click(AppState& state, ui::Id id) {
  bt::click(state.ui, id);
  frames(state);
}
// Opens the row's menu and chooses the entry `down` rows below the highlighted one.
void choose(AppState& state, ui::Id popup, std::string_view key, int down) {
  const ChoiceRow row = choice_row_ids(popup, key);
  click(state, row.combo);
  ASSERT_TRUE(ui::ui_popup_is_open(state.ui, row.menu)) << key;
  for (int i = 0; i < down; ++i) bt::key(state.ui, draw::NamedKey::ArrowDown);
  bt::key(state.ui, draw::NamedKey::Enter);
  frames(state);
}

onestore::PageListEntry entry(std::uint8_t serial, std::uint32_t level) {
  onestore::PageListEntry made;
  made.title = "Page " + std::to_string(serial);
  made.page.guid.bytes[15] = serial;
  made.level = level;
  return made;
}

// The file is a well-formed PDF (qpdf finds nothing wrong) whose text holds each of `texts`.
::testing::AssertionResult pdf_check(const std::filesystem::path& pdf, const std::vector<std::string>& texts) {
  const auto qpdf = find_program("qpdf");
  const auto pdftotext = find_program("pdftotext");
  if (!qpdf || !pdftotext) return ::testing::AssertionFailure() << "qpdf and pdftotext are needed";
  auto checked = run_program({qpdf->string(), "--check", pdf.string()});
  if (!checked || checked->status != 0)
    return ::testing::AssertionFailure() << "qpdf --check " << pdf << ": " << (checked ? checked->output : checked.error());
  auto read = run_program({pdftotext->string(), pdf.string(), "-"});
  if (!read || read->status != 0) return ::testing::AssertionFailure() << "pdftotext could not read " << pdf;
  for (const std::string& text : texts)
    if (read->output.find(text) == std::string::npos)
      return ::testing::AssertionFailure() << pdf << " does not hold \"" << text << "\" in\n" << read->output;
  return ::testing::AssertionSuccess();
}

// --- Pure rules ---

TEST(PrintDialog, PageGroupsRunFromTheTopLevelPageToTheNext) {
  struct Case {
    std::vector<std::uint32_t> levels;
    std::size_t index;
    std::pair<std::size_t, std::size_t> group;
  };
  const Case cases[] = {
      {{1, 2, 3, 1}, 0, {0, 3}},  // the first page and the deeper ones, not the last
      {{1, 2, 3, 1}, 2, {0, 3}},
      {{1, 2, 3, 1}, 3, {3, 4}},
      {{2, 3, 1}, 1, {1, 2}},      // no page above level 2 before it: the page heads its own group
      {{2, 3, 1}, 0, {0, 2}},
      {{2, 2, 1}, 1, {1, 2}},
      {{1, 2, 2, 1, 2}, 2, {0, 3}},
      {{1, 2, 2, 1, 2}, 4, {3, 5}},
      {{1, 1, 1}, 1, {1, 2}},
      {{1, 2, 2}, 2, {0, 3}},      // to the end of the list
      {{1}, 0, {0, 1}},
      {{1, 2}, 5, {5, 5}},         // not in the list
  };
  for (const Case& c : cases) EXPECT_EQ(page_group_range(c.levels, c.index), c.group) << c.index;
}

TEST(PrintDialog, TheRangeChoosesPagesFromTheSectionsList) {
  const std::vector<onestore::PageListEntry> pages{entry(1, 1), entry(2, 2), entry(3, 3), entry(4, 1)};
  const auto keys = [&](std::initializer_list<int> at) {
    std::vector<onestore::ExGuid> wanted;
    for (int i : at) wanted.push_back(pages[static_cast<std::size_t>(i)].page);
    return wanted;
  };
  EXPECT_EQ(pages_in_range(pages, pages[1].page, PrintRange::CurrentPage), keys({1}));
  EXPECT_EQ(pages_in_range(pages, pages[1].page, PrintRange::PageGroup), keys({0, 1, 2}));
  EXPECT_EQ(pages_in_range(pages, pages[3].page, PrintRange::PageGroup), keys({3}));
  EXPECT_EQ(pages_in_range(pages, pages[3].page, PrintRange::CurrentSection), keys({0, 1, 2, 3}));
  EXPECT_EQ(pages_in_range(pages, pages[0].page, PrintRange::CurrentNotebook), keys({0, 1, 2, 3}));
  // An open page the list does not hold is the group on its own.
  const onestore::ExGuid stray = entry(9, 1).page;
  EXPECT_EQ(pages_in_range(pages, stray, PrintRange::PageGroup), std::vector<onestore::ExGuid>{stray});
}

TEST(PrintDialog, PaperSizesAreShownWithinAPoint) {
  struct Case {
    PaperSize paper;
    std::optional<std::size_t> entry;
    std::string_view shown;
  };
  const Case cases[] = {
      {{612, 792}, 0, "Letter"},
      {{612.9f, 791.1f}, 0, "Letter"},
      {{613.5f, 792}, std::nullopt, "Other"},
      {{595, 842}, 5, "A4"},
      {{841.89f, 1190.55f}, 4, "A3"},
      {{842, 1191}, 4, "A3"},
      {{515.91f, 728.5f}, 7, "B5 (JIS)"},
      {{600, 800}, std::nullopt, "Other"},
      {{792, 612}, std::nullopt, "Other"},  // landscape is not stored
  };
  for (const Case& c : cases) {
    EXPECT_EQ(paper_entry_for(c.paper), c.entry) << c.paper.width << "x" << c.paper.height;
    EXPECT_EQ(paper_entry_label(c.paper), c.shown) << c.paper.width << "x" << c.paper.height;
  }
}

TEST(PrintDialog, OpensWithTheRememberedChoicesOrTheDefaults) {
  const PrintDialogState fresh = opening_print_state(std::nullopt, PrintMode::Print, kLetterPaper);
  EXPECT_EQ(fresh.choices, (PrintChoices{kLetterPaper, PrintRange::CurrentPage, 0, 0, true}));
  EXPECT_EQ(fresh.mode, PrintMode::Print);
  const PrintChoices notebook{{792, 1224}, PrintRange::CurrentNotebook, 2, 1, false};
  // Printing shows a remembered whole notebook as the current page; exporting keeps it.
  EXPECT_EQ(opening_print_state(notebook, PrintMode::Print, kA4Paper).choices.range, PrintRange::CurrentPage);
  const PrintDialogState exported = opening_print_state(notebook, PrintMode::Export, kA4Paper);
  EXPECT_EQ(exported.choices, notebook);
  EXPECT_EQ(exported.mode, PrintMode::Export);
  const PrintChoices group{{792, 1224}, PrintRange::PageGroup, 2, 1, false};
  EXPECT_EQ(opening_print_state(group, PrintMode::Print, kA4Paper).choices, group);
}

TEST(PrintDialog, FooterEntriesNameTheSection) {
  EXPECT_EQ(footer_entries("Plans"),
            (std::array<std::string, 4>{"Plans Page (number)", "Page (number)", "Plans", "(none)"}));
  EXPECT_EQ(footer_entries("")[0], " Page (number)");
}

TEST(SaveAsDialog, TheScopesOfferedFollowWhatIsOpen) {
  using S = SaveScope;
  struct Case {
    bool section_open, has_path, is_notebook;
    std::vector<SaveScope> scopes;
  };
  const Case cases[] = {
      {true, true, true, {S::Page, S::Section, S::Notebook}},
      {true, true, false, {S::Page, S::Section}},  // a section file on its own
      {false, false, true, {S::Notebook}},         // nothing open: the notebook alone
      {false, true, true, {S::Section, S::Notebook}},
      {false, false, false, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(offered_scopes(c.section_open, c.has_path, c.is_notebook), c.scopes)
        << c.section_open << c.has_path << c.is_notebook;
  EXPECT_EQ(save_formats(S::Notebook)[0].extension, "onepkg");
  EXPECT_EQ(save_formats(S::Section)[0].extension, "one");
  EXPECT_EQ(save_formats(S::Page)[1].label, "PDF (*.pdf)");
}

// --- The dialogs over a notebook ---

// A notebook "Travel" of two sections, the first ("Plans", its page "Trip plans") shown; the desktop's
// dialogs answered by the stand-in; the action trace on.
class PrintNotebook : public desktop_testing::StandInTest {
 protected:
  std::unique_ptr<bt::TempFolder> notebooks;  // made afresh by each start
  std::unique_ptr<AppState> state;
  std::string book;

  void SetUp() override {
    StandInTest::SetUp();
    saved.emplace_back("QUILLMERE_TRACE_ACTIONS", std::getenv("QUILLMERE_TRACE_ACTIONS")
                                                      ? std::optional<std::string>(std::getenv("QUILLMERE_TRACE_ACTIONS"))
                                                      : std::nullopt);
    for (const char* name : {"LC_ALL", "LC_PAPER", "DBUS_SESSION_BUS_ADDRESS"}) {
      const char* value = std::getenv(name);
      saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    ::setenv("QUILLMERE_TRACE_ACTIONS", "1", 1);
    // A print reaches neither the user's desktop nor their PDF viewer: no bus is there, and the
    // stand-in is the opener.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (folder / "no-bus").string()).c_str(), 1);
    on_path("xdg-open");
    start(false);
  }
  void TearDown() override {
    remove_print_files_left();
    StandInTest::TearDown();
  }
  void start(bool dark) {
    state.reset();
    notebooks = std::make_unique<bt::TempFolder>();
    bt::write_notebook(*notebooks, "Travel", {{"Plans.one", "Trip plans", std::nullopt}, {"Work Notes.one", "Budget", 0x97C9B7}});
    book = (*notebooks / "Travel").string();
    state = bt::headless_state(dark);
    state->proxy = EventProxy::unwoken();  // the jobs' completions, taken up by the tests
    state->cache_dir = *notebooks / "cache";
    bt::show_notebook(*state, book);
    frames(*state, 1);
  }
  void open_print(bool export_pdf) {
    open_print_dialog(*state, export_pdf);
    frames(*state);
    ASSERT_TRUE(ui::ui_popup_is_open(state->ui, print_popup_id()));
  }
  void open_save_as(SaveScope scope) {
    ASSERT_TRUE(state->library.has_value());
    open_save_as_dialog(*state, std::make_shared<const ShownLibrary>(*state->library), std::nullopt, scope);
    frames(*state);
    ASSERT_TRUE(ui::ui_popup_is_open(state->ui, save_as_popup_id()));
  }
  // The "Action" lines written while `act` ran.
  template <class Act>
  std::string traced(Act&& act) {
    ::testing::internal::CaptureStderr();
    act();
    const std::string err = ::testing::internal::GetCapturedStderr();
    std::string lines;
    for (const std::string& line : traced_actions(err)) lines += line + "\n";
    return lines;
  }
  // The arguments of the stand-in's call that holds `option`.
  std::vector<std::string> call_with(std::string_view option, std::size_t calls) {
    for (const auto& call : calls_when(calls))
      for (const std::string& arg : call)
        if (arg == option) return call;
    return {};
  }
};

TEST_F(PrintNotebook, ConfirmingHandsOnTheJobAndRemembersTheChoices) {
  ::setenv("LC_ALL", "en_GB.UTF-8", 1);
  open_print(false);
  EXPECT_EQ(state->dialogs.print.dialog->choices.paper, kA4Paper);
  EXPECT_FALSE(command_state(*state, Command::Print, {}).enabled);  // a dialog is open
  choose(*state, print_popup_id(), "orientation", 1);
  EXPECT_EQ(state->dialogs.print.dialog->choices.orientation, 1);
  click(*state, child(print_popup_id(), "fit-width"));
  EXPECT_FALSE(state->dialogs.print.dialog->choices.fit_width);
  choose(*state, print_popup_id(), "footer", 3);
  EXPECT_EQ(state->dialogs.print.dialog->choices.footer, 3);
  const std::string lines = traced([&] {
    bt::click(state->ui, print_button("go"));
    bt::frame(*state, kWindow);
  });
  EXPECT_EQ(lines,
            "Action print pages=1 output=\"\" paper=841.89x595.276 footer=3 fit_width=false whole=false export=false "
            "title=\"Trip plans\" sections=0\n");
  EXPECT_FALSE(state->dialogs.print.dialog.has_value());
  EXPECT_FALSE(ui::ui_popup_is_open(state->ui, print_popup_id()));
  EXPECT_EQ(state->ui.focused, page_node_id());
  ASSERT_TRUE(state->dialogs.print.remembered.has_value());
  EXPECT_EQ(*state->dialogs.print.remembered, (PrintChoices{kA4Paper, PrintRange::CurrentPage, 3, 1, false}));
  // The job's PDF goes to the print thread, which finds no portal here and opens the viewer.
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(posted_testing::run_completions(*state, 1).empty());
  const std::filesystem::path pdf = print_folder(state->cache_dir) / "Trip plans.pdf";
  const auto opened = calls_when(1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(opened.size(), 1u) << err;
  EXPECT_EQ(opened[0], std::vector<std::string>{pdf.string()});
  EXPECT_TRUE(pdf_check(pdf, {"Trip plans"}));
}

// The whole road of a print: the dialog's job lays the page out, its completion writes the PDF into
// the print folder and the print thread hands it to the portal, which receives the whole document;
// then the folder holds nothing.
TEST_F(PrintNotebook, APrintReachesThePortalAndLeavesNoPdfBehind) {
  const desktop_testing::PrivateBus daemon;
  desktop_testing::PrintPortalStandIn portal(daemon.address(), {});
  ::setenv("DBUS_SESSION_BUS_ADDRESS", daemon.address().c_str(), 1);
  open_print(false);
  bt::click(state->ui, print_button("go"));
  bt::frame(*state, kWindow);
  EXPECT_TRUE(posted_testing::run_completions(*state, 1).empty());
  const auto received = portal.printed_when(1);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].title, "Trip plans");
  EXPECT_EQ(portal.prepared_when(1)[0].title, "Trip plans");
  const std::filesystem::path copy = folder / "received.pdf";
  std::ofstream(copy, std::ios::binary)
      .write(reinterpret_cast<const char*>(received[0].bytes.data()), static_cast<std::streamsize>(received[0].bytes.size()));
  // The footer names the section, as the dialog's Footer row does.
  EXPECT_TRUE(pdf_check(copy, {"Trip plans", "Plans Page 1"}));
  const std::filesystem::path printing = print_folder(state->cache_dir);
  for (int i = 0; i < 500 && !print_files_left().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(print_files_left().empty());
  EXPECT_TRUE(std::filesystem::is_empty(printing));
  // The folder is the user's alone.
  EXPECT_EQ(std::filesystem::status(printing).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);
  EXPECT_TRUE(calls().empty()) << "no message, no viewer";
}

// A job that cannot finish says why under its own title, and a print that cannot write its PDF leaves
// no file in the print folder.
TEST_F(PrintNotebook, AFailedJobIsShownUnderItsTitle) {
  const std::string f = folder.string();
  struct Case {
    const char* name;
    bool export_pdf;
    bool layout;
    bool section;
    std::string title;
    std::string text;  // how the failure begins
  };
  const Case cases[] = {
      {"no layout", false, false, true, kCouldNotPrint, "Page layout failed"},
      {"no section", true, true, false, kCouldNotExport, "No section is open"},
      {"an export into no folder", true, true, true, kCouldNotExport, "Couldn't write " + f + "/missing/trip.pdf: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrintDialogState confirmed;
    confirmed.mode = c.export_pdf ? PrintMode::Export : PrintMode::Print;
    ::setenv("QUILLMERE_STANDIN_ANSWER", (f + "/missing/trip").c_str(), 1);
    auto job = make_print_job(*state, confirmed);
    ASSERT_TRUE(job.has_value() && job->has_value());
    if (!c.section) (*job)->section.reset();
    const PrintOutcome outcome = run_print_job(**job, c.layout ? state->workers.layout : nullptr, state->open_library);
    EXPECT_EQ(outcome.failure_title, c.title);
    const auto* failed = std::get_if<printed::Failed>(&outcome.result);
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(failed->text.starts_with(c.text)) << failed->text;
  }
  // The print folder cannot be made where a file stands: the completion warns and nothing is left.
  std::filesystem::create_directories(state->cache_dir);
  std::ofstream(print_folder(state->cache_dir)) << "in the way";
  const std::size_t before = calls().size();
  auto done = continuation_event(
      continuation::Printed{PrintOutcome{printed::Pdf{{'%', 'P', 'D', 'F'}}, "Trip plans", kCouldNotPrint}});
  EXPECT_TRUE(done.work(*state).has_value());
  const auto warned = calls_when(before + 1);
  ASSERT_EQ(warned.size(), before + 1);
  EXPECT_NE(std::ranges::find(warned.back(), "--title=Couldn't print"), warned.back().end());
  EXPECT_TRUE(print_files_left().empty());
}

TEST_F(PrintNotebook, CancelEscapeAndADismissedPopupRunNothingAndKeepTheChoices) {
  state->dialogs.print.remembered = PrintChoices{kLetterPaper, PrintRange::PageGroup, 1, 0, true};
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    open_print(false);
    choose(*state, print_popup_id(), "range", 1);
    EXPECT_EQ(state->dialogs.print.dialog->choices.range, PrintRange::CurrentSection);
    const std::string lines = traced([&] {
      if (way == 0) bt::click(state->ui, print_button("cancel"));
      if (way == 1) bt::key(state->ui, draw::NamedKey::Escape);
      if (way == 2) ui::ui_close_popups(state->ui, print_popup_id());
      frames(*state);
    });
    EXPECT_EQ(lines, "");
    EXPECT_FALSE(state->dialogs.print.dialog.has_value());
    EXPECT_EQ(state->dialogs.print.remembered->range, PrintRange::PageGroup);
  }
  EXPECT_TRUE(calls().empty());
}

// Enter on the dialog presses its confirming button; on one of its controls it is left to that control.
TEST_F(PrintNotebook, EnterConfirmsUnlessAControlHasTheKeyboard) {
  open_print(false);
  EXPECT_EQ(state->ui.focused, print_popup_id());
  const std::string confirmed = traced([&] {
    bt::key(state->ui, draw::NamedKey::Enter);
    frames(*state);
  });
  EXPECT_NE(confirmed.find("Action print pages=1 "), std::string::npos) << confirmed;
  EXPECT_FALSE(state->dialogs.print.dialog.has_value());
  EXPECT_TRUE(state->dialogs.print.remembered.has_value());
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(posted_testing::run_completions(*state, 1).empty());
  (void)calls_when(1);  // the viewer the print thread opens
  (void)::testing::internal::GetCapturedStderr();

  open_print(false);
  ui::ui_focus(state->ui, print_button("cancel"));
  EXPECT_EQ(traced([&] {
              bt::key(state->ui, draw::NamedKey::Enter);
              frames(*state);
            }),
            "");
}

TEST_F(PrintNotebook, ExportingAsksForTheFileAndAddsTheExtension) {
  ::setenv("QUILLMERE_STANDIN_ANSWER", (folder / "trip").c_str(), 1);
  open_print(true);
  // Exporting offers the whole notebook too.
  choose(*state, print_popup_id(), "range", 3);
  EXPECT_EQ(state->dialogs.print.dialog->choices.range, PrintRange::CurrentNotebook);
  const std::string lines = traced([&] {
    bt::click(state->ui, print_button("go"));
    bt::frame(*state, kWindow);
  });
  const PaperSize locale = default_paper_size();
  const std::string paper = locale == kA4Paper ? "595.276x841.89" : "612x792";
  EXPECT_EQ(lines, "Action print pages=1 output=" + (folder / "trip.pdf").string() + " paper=" + paper +
                       " footer=0 fit_width=true whole=true export=true title=Travel sections=2\n");
  const std::vector<std::string> asked = call_with("--save", 1);
  EXPECT_NE(std::ranges::find(asked, "--title=Export as PDF"), asked.end());
  EXPECT_NE(std::ranges::find(asked, "--filename=Travel.pdf"), asked.end());
  EXPECT_NE(std::ranges::find(asked, "--file-filter=PDF | *.pdf"), asked.end());
  // Every section of the notebook, the sheets numbered through; nothing left to print.
  EXPECT_TRUE(posted_testing::run_completions(*state, 1).empty());
  EXPECT_TRUE(pdf_check(folder / "trip.pdf", {"Trip plans", "Plans Page 1", "Budget", "Work Notes Page 2"}));
  // The save dialog, then the notice naming the file; no viewer.
  const auto made = calls_when(2);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_NE(std::ranges::find(made[1], "--info"), made[1].end());
  EXPECT_EQ(messages_when(2)[1], "Exported as PDF|Saved as " + (folder / "trip.pdf").string());
  EXPECT_TRUE(print_files_left().empty());
  // Printing next shows the page; exporting again keeps the notebook.
  open_print(false);
  EXPECT_EQ(state->dialogs.print.dialog->choices.range, PrintRange::CurrentPage);
  bt::click(state->ui, print_button("cancel"));
  frames(*state);
  open_print(true);
  EXPECT_EQ(state->dialogs.print.dialog->choices.range, PrintRange::CurrentNotebook);
}

// A page given a design prints its art as the page shows it: the exported sheet, read back as pixels,
// holds the design's colours where the page has only black text.
TEST_F(PrintNotebook, ASheetCarriesThePagesTemplateArt) {
  ASSERT_TRUE(apply_template_choice(*state, template_choice::Design{"Bamboo"}));
  EXPECT_TRUE(posted_testing::run_completions(*state, 1).empty());
  ASSERT_TRUE(commit_page_edit(*state));
  ASSERT_TRUE(state->canvas->pictures.has_value());
  ASSERT_GT(state->canvas->pictures->set.template_art.size(), 0u) << "the page shows the design's art";
  ::setenv("QUILLMERE_STANDIN_ANSWER", (folder / "bamboo").c_str(), 1);
  open_print(true);
  bt::click(state->ui, print_button("go"));
  bt::frame(*state, kWindow);
  EXPECT_TRUE(posted_testing::run_completions(*state, 1).empty());
  const std::filesystem::path pdf = folder / "bamboo.pdf";
  ASSERT_TRUE(pdf_check(pdf, {"Trip plans"}));

  const auto pdftoppm = find_program("pdftoppm");
  ASSERT_TRUE(pdftoppm) << "pdftoppm is needed";
  const std::filesystem::path sheet = folder / "bamboo-sheet";
  auto raw = run_program({pdftoppm->string(), "-r", "72", "-f", "1", "-l", "1", "-singlefile", pdf.string(),
                          sheet.string()});
  ASSERT_TRUE(raw && raw->status == 0);
  std::ifstream file(sheet.string() + ".ppm", std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maximum = 0;
  file >> magic >> width >> height >> maximum;
  file.get();
  ASSERT_EQ(magic, "P6");
  const std::string rgb{std::istreambuf_iterator<char>(file), {}};
  ASSERT_EQ(rgb.size(), std::size_t(width) * std::size_t(height) * 3);
  std::size_t coloured = 0;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    const int r = static_cast<unsigned char>(rgb[i]), g = static_cast<unsigned char>(rgb[i + 1]),
              b = static_cast<unsigned char>(rgb[i + 2]);
    if (std::max({r, g, b}) - std::min({r, g, b}) > 40) ++coloured;
  }
  EXPECT_GT(coloured, std::size_t(width) * std::size_t(height) / 100) << "the art's colours on the sheet";
}

TEST_F(PrintNotebook, ACancelledSaveDialogHandsNothingOn) {
  ::setenv("QUILLMERE_STANDIN_STATUS", "1", 1);
  open_print(true);
  EXPECT_EQ(traced([&] {
              bt::click(state->ui, print_button("go"));
              bt::frame(*state, kWindow);
            }),
            "");
  EXPECT_EQ(calls_when(1).size(), 1u);  // the save dialog alone, no message
  EXPECT_TRUE(state->dialogs.print.remembered.has_value());
}

TEST_F(PrintNotebook, WithoutASectionThePrintFailsWithAWarning) {
  open_print(false);
  state->section_view.reset();
  EXPECT_EQ(traced([&] {
              bt::click(state->ui, print_button("go"));
              bt::frame(*state, kWindow);
            }),
            "");
  const std::vector<std::string> warned = call_with("--warning", 1);
  EXPECT_NE(std::ranges::find(warned, "--title=Couldn't print"), warned.end());
  EXPECT_NE(std::ranges::find(warned, "--text=No section is open"), warned.end());
  EXPECT_TRUE(state->dialogs.print.remembered.has_value());  // confirmed, even though it failed
}

TEST_F(PrintNotebook, AnExportAfterANotebookExportKeepsItAndPrintingStartsAtThePage) {
  const PrintChoices notebook{kLetterPaper, PrintRange::CurrentNotebook, 1, 1, false};
  state->dialogs.print.remembered = notebook;
  open_print(true);
  EXPECT_EQ(state->dialogs.print.dialog->choices, notebook);
  EXPECT_EQ(state->dialogs.print.dialog->mode, PrintMode::Export);
  open_print(false);
  const PrintChoices printed{kLetterPaper, PrintRange::CurrentPage, 1, 1, false};
  EXPECT_EQ(state->dialogs.print.dialog->choices, printed);
  EXPECT_EQ(state->dialogs.print.dialog->mode, PrintMode::Print);
  // Opening for print does not forget what the export was for.
  EXPECT_EQ(state->dialogs.print.remembered, notebook);
  open_print(true);
  EXPECT_EQ(state->dialogs.print.dialog->choices.range, PrintRange::CurrentNotebook);
}

TEST_F(PrintNotebook, ThePrintCommandsOpenTheDialog) {
  auto ran = execute_command(*state, Command::ExportPdf);
  ASSERT_TRUE(ran.has_value()) << ran.error();
  frames(*state);
  ASSERT_TRUE(state->dialogs.print.dialog.has_value());
  EXPECT_EQ(state->dialogs.print.dialog->mode, PrintMode::Export);
  EXPECT_TRUE(ui::ui_last_rect(state->ui, child(print_popup_id(), "range row")).has_value());
}

TEST_F(PrintNotebook, SaveAsNotebookSwitchesToThePackageFormats) {
  open_save_as(SaveScope::Page);
  choose(*state, save_as_popup_id(), "format", 1);
  EXPECT_EQ(state->dialogs.save_as->format, 1u);
  choose(*state, save_as_popup_id(), "scope", 2);
  EXPECT_EQ(state->dialogs.save_as->scope, SaveScope::Notebook);
  EXPECT_EQ(state->dialogs.save_as->format, 0u);
  const std::optional<ui::AccessNode> format =
      ui::ui_node_access(state->ui, choice_row_ids(save_as_popup_id(), "format").combo)
          ? std::optional(*ui::ui_node_access(state->ui, choice_row_ids(save_as_popup_id(), "format").combo))
          : std::nullopt;
  ASSERT_TRUE(format.has_value());
  EXPECT_EQ(format->value, "Notebook Package (*.onepkg)");
}

TEST_F(PrintNotebook, SaveAsPdfOpensTheExportWithTheSectionsRange) {
  open_save_as(SaveScope::Section);
  choose(*state, save_as_popup_id(), "format", 1);
  bt::click(state->ui, save_as_button("go"));
  bt::frame(*state, kWindow);
  EXPECT_FALSE(state->dialogs.save_as.has_value());
  EXPECT_FALSE(ui::ui_popup_is_open(state->ui, save_as_popup_id()));
  ASSERT_TRUE(state->dialogs.print.dialog.has_value());
  EXPECT_EQ(state->dialogs.print.dialog->mode, PrintMode::Export);
  EXPECT_EQ(state->dialogs.print.dialog->choices.range, PrintRange::CurrentSection);
  // Declared first in the next frame: it comes before Save As in the frame.
  EXPECT_FALSE(ui::ui_last_rect(state->ui, print_button("go")).has_value());
  bt::frame(*state, kWindow);
  EXPECT_TRUE(ui::ui_last_rect(state->ui, print_button("go")).has_value());
  EXPECT_TRUE(calls().empty());
}

// The bytes of the file a thread writes, once it is there (at most 10 s); none when it never is.
std::optional<std::vector<std::uint8_t>> file_when_written(const std::filesystem::path& path) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<std::uint8_t>{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The copy a thread wrote, as a section that opens.
::testing::AssertionResult written_section(const std::filesystem::path& path) {
  std::optional<std::vector<std::uint8_t>> bytes = file_when_written(path);
  if (!bytes) return ::testing::AssertionFailure() << "no file " << path;
  auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), std::move(*bytes));
  if (!section) return ::testing::AssertionFailure() << path << " is no section";
  auto pages = onestore::list_pages(*section);
  if (!pages || pages->empty()) return ::testing::AssertionFailure() << path << " lists no pages";
  return ::testing::AssertionSuccess() << (*pages)[0].title;
}

// The package a thread wrote, with these entries in this order.
::testing::AssertionResult written_package(const std::filesystem::path& path, const std::vector<std::string>& names) {
  const std::optional<std::vector<std::uint8_t>> bytes = file_when_written(path);
  if (!bytes) return ::testing::AssertionFailure() << "no file " << path;
  auto entries = notebook::read_package(*bytes, 1 << 26);
  if (!entries) return ::testing::AssertionFailure() << path << " is no package: " << notebook::to_string(entries.error());
  std::vector<std::string> found;
  for (const notebook::PackageEntry& entry : *entries) found.push_back(entry.name);
  if (found != names) {
    ::testing::AssertionResult failed = ::testing::AssertionFailure() << path << " holds";
    for (const std::string& name : found) failed << " \"" << name << "\"";
    return failed;
  }
  return ::testing::AssertionSuccess();
}

TEST_F(PrintNotebook, SaveAsAsksForThePathAndKeepsAnExtensionGiven) {
  struct Case {
    SaveScope scope;
    std::string answer;
    std::string suggested;
    std::string path;
  };
  const std::string f = folder.string();
  const Case cases[] = {
      {SaveScope::Section, f + "/copy", "--filename=Plans.one", f + "/copy.one"},
      {SaveScope::Section, f + "/copy.bak", "--filename=Plans.one", f + "/copy.bak"},
      {SaveScope::Notebook, f + "/all", "--filename=Travel.onepkg", f + "/all.onepkg"},
  };
  std::size_t calls_made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    ::setenv("QUILLMERE_STANDIN_ANSWER", c.answer.c_str(), 1);
    open_save_as(c.scope);
    const std::string lines = traced([&] {
      bt::click(state->ui, save_as_button("go"));
      bt::frame(*state, kWindow);
    });
    const std::string scope = c.scope == SaveScope::Section ? "section" : "notebook";
    const std::string extension = c.scope == SaveScope::Section ? "one" : "onepkg";
    EXPECT_EQ(lines, "Action save-as scope=" + scope + " extension=" + extension + " path=" + c.path +
                         " folder=" + f + " section=Plans.one page=\"\"\n");
    ++calls_made;
    std::vector<std::string> asked;  // the latest save dialog
    for (const std::vector<std::string>& call : calls_when(calls_made))
      if (std::ranges::find(call, "--save") != call.end()) asked = call;
    EXPECT_NE(std::ranges::find(asked, "--title=Save As"), asked.end());
    EXPECT_NE(std::ranges::find(asked, c.suggested), asked.end());
    if (c.scope == SaveScope::Section) {
      EXPECT_TRUE(written_section(c.path));
    } else {
      EXPECT_TRUE(written_package(c.path, {"Open Notebook.onetoc2", "Plans.one", "Work Notes.one"}));
    }
  }
  // Nothing went wrong: no warning among the calls.
  for (const std::vector<std::string>& call : calls()) EXPECT_EQ(std::ranges::find(call, "--warning"), call.end());
}

// The copy becomes a notebook's entry, so a chosen name the notebook's folder could not hold is refused
// with a warning before anything is handed on or written.
TEST_F(PrintNotebook, SaveAsRefusesANameTheNotebookCannotHold) {
  const std::string f = folder.string();
  const std::pair<std::string, std::string> cases[] = {
      {f + "/a:b.one", "a:b.one"},
      {f + "/back\\slash.one", "back\\slash.one"},
      {f + "/tab\there.one", "tab\there.one"},
      {f + "/bell\x07.one", "bell\x07.one"},
  };
  std::size_t calls_made = 0;
  for (const auto& [answer, name] : cases) {
    SCOPED_TRACE(answer);
    ::setenv("QUILLMERE_STANDIN_ANSWER", answer.c_str(), 1);
    open_save_as(SaveScope::Section);
    const std::string lines = traced([&] {
      bt::click(state->ui, save_as_button("go"));
      bt::frame(*state, kWindow);
    });
    EXPECT_EQ(lines, "");
    EXPECT_FALSE(std::filesystem::exists(answer));
    calls_made += 2;  // the save dialog, then the warning
    const std::string text = "--text=\u201C" + name + "\u201D can\u2019t be used as a file name. Choose another name.";
    const auto made = calls_when(calls_made);
    ASSERT_EQ(made.size(), calls_made);
    EXPECT_NE(std::ranges::find(made.back(), "--title=Couldn't save"), made.back().end());
    EXPECT_NE(std::ranges::find(made.back(), text), made.back().end());
  }
}

TEST_F(PrintNotebook, SaveAsThePageWritesItInASectionOfItsOwn) {
  ::setenv("QUILLMERE_STANDIN_ANSWER", (folder / "page.one").c_str(), 1);
  open_save_as(SaveScope::Page);
  const std::string lines = traced([&] {
    bt::click(state->ui, save_as_button("go"));
    bt::frame(*state, kWindow);
  });
  EXPECT_NE(lines.find("Action save-as scope=page extension=one path=" + (folder / "page.one").string()),
            std::string::npos)
      << lines;
  EXPECT_NE(lines.find(" page=" + onestore::ex_guid_text(*state->section_view->current_page)), std::string::npos) << lines;
  const ::testing::AssertionResult copy = written_section(folder / "page.one");
  EXPECT_TRUE(copy);
  EXPECT_STREQ(copy.message(), "Trip plans");
}

// A page's copy must be a section file by name: another one fails in the job, which says so.
TEST_F(PrintNotebook, AFailedCopyWarnsAndLeavesNoFile) {
  ::setenv("QUILLMERE_STANDIN_ANSWER", (folder / "page.txt").c_str(), 1);
  open_save_as(SaveScope::Page);
  bt::click(state->ui, save_as_button("go"));
  bt::frame(*state, kWindow);
  // The failure is shown and also handed back to the loop's handler.
  const std::vector<std::string> failures = posted_testing::run_completions(*state, 1);
  ASSERT_EQ(failures.size(), 1u);
  const std::vector<std::string> warned = call_with("--warning", 2);
  EXPECT_NE(std::ranges::find(warned, "--title=Couldn't save"), warned.end());
  EXPECT_NE(std::ranges::find(warned, "--text=" + failures[0]), warned.end());
  EXPECT_FALSE(std::filesystem::exists(folder / "page.txt"));
  EXPECT_FALSE(std::filesystem::exists(folder / "page.txt.partial"));
}

// The job itself, as the dialog hands it on: with no page open a page's copy fails in the job, which
// says so under "Couldn't save", and nothing is written.
TEST_F(PrintNotebook, ThePageWithNoPageOpenIsNotSavedAndTheJobSaysSo) {
  SaveAsJob job;
  job.scope = SaveScope::Page;
  job.extension = "one";
  job.path = (folder / "page.one").string();
  job.folder = folder.string();
  job.notebook = std::make_shared<const ShownLibrary>(*state->library);
  ::testing::internal::CaptureStderr();
  hand_on_save_as_job(state->proxy, job);
  EXPECT_EQ(posted_testing::run_completions(*state, 1), std::vector<std::string>{"No page is open"});
  (void)::testing::internal::GetCapturedStderr();
  const std::vector<std::string> warned = call_with("--warning", 1);
  EXPECT_NE(std::ranges::find(warned, "--title=Couldn't save"), warned.end());
  EXPECT_NE(std::ranges::find(warned, "--text=No page is open"), warned.end());
  EXPECT_FALSE(std::filesystem::exists(folder / "page.one"));
  EXPECT_FALSE(std::filesystem::exists(folder / "page.one.partial"));
}

// The bytes replace the target whole or not at all, and a link in the partial file's place is taken
// away rather than followed out of the folder.
TEST(SaveAsWrite, TheTargetIsReplacedWholeOrLeftAsItWas) {
  bt::TempFolder folder;
  const std::filesystem::path target = folder / "copy.one";
  const std::filesystem::path elsewhere = folder / "elsewhere";
  const std::vector<std::uint8_t> bytes{1, 2, 3, 4};
  struct Case {
    const char* name;
    std::filesystem::path path;
    bool planted_link;
    bool written;
  };
  const Case cases[] = {
      {"a target in place", target, false, true},
      {"a link where the partial file goes", target, true, true},
      {"a folder that is not there", folder / "missing" / "copy.one", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(target, std::ios::trunc) << "old";
    std::ofstream(elsewhere, std::ios::trunc) << "kept";
    std::filesystem::path partial = c.path;
    partial += ".partial";
    if (c.planted_link) std::filesystem::create_symlink(elsewhere, partial);
    const auto done = write_bytes_atomically(c.path, bytes);
    EXPECT_EQ(done.has_value(), c.written);
    if (!done) {
      EXPECT_TRUE(done.error().starts_with("Couldn't write " + c.path.string() + ": ")) << done.error();
    }
    EXPECT_EQ(bt::file_bytes(c.path), c.written ? bytes : std::vector<std::uint8_t>());
    if (c.path == target && !c.written) {
      EXPECT_EQ(bt::file_bytes(target), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    }
    EXPECT_EQ(bt::file_bytes(elsewhere), (std::vector<std::uint8_t>{'k', 'e', 'p', 't'}));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(partial)));
  }
}

// --- Pictures ---

class PrintDialogDrawn : public PrintNotebook {
 protected:
  void SetUp() override { desktop_testing::StandInTest::SetUp(); }
};

TEST_F(PrintDialogDrawn, PrintExportAndSaveAsLightAndDarkAtBothScales) {
  for (const bool dark : {false, true}) {
    for (const float scale : {1.0f, 2.0f}) {
      SCOPED_TRACE(std::to_string(dark) + " " + std::to_string(scale));
      const std::string suffix = std::string(dark ? "-dark" : "-light") + (scale == 2 ? "-2x" : "");
      start(dark);
      bt::settle(*state, kWindow, scale);
      open_print_dialog(*state, false);
      state->dialogs.print.dialog->choices.paper = kLetterPaper;  // not the test machine's locale
      bt::settle(*state, kWindow, scale);
      EXPECT_TRUE(bt::matches_app_reference("print" + suffix, bt::drawn(*state, kWindow, scale)));
      close_dialog(state->ui, print_popup_id());
      open_print_dialog(*state, true);
      state->dialogs.print.dialog->choices = PrintChoices{kA4Paper, PrintRange::CurrentSection, 1, 1, false};
      bt::settle(*state, kWindow, scale);
      EXPECT_TRUE(bt::matches_app_reference("export" + suffix, bt::drawn(*state, kWindow, scale)));
      close_dialog(state->ui, print_popup_id());
      open_save_as_dialog(*state, std::make_shared<const ShownLibrary>(*state->library), std::nullopt, SaveScope::Section);
      bt::settle(*state, kWindow, scale);
      EXPECT_TRUE(bt::matches_app_reference("save-as" + suffix, bt::drawn(*state, kWindow, scale)));
    }
  }
}

}  // namespace print_test
}  // namespace
