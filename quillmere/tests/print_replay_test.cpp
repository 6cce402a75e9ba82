// The print and Save As dialogs in the program's window, driven by replay scripts: opened by their
// shortcuts, the palette or the shown section's menu, a choice changed, confirmed (by a click or Enter),
// and the job they hand on read from the action trace; Escape and Cancel hand nothing on; Save As a
// section as PDF goes on to the export, whose chosen path gets its ".pdf" and the whole section, each
// sheet's footer as the dialog named it, and a notice names the file; a whole notebook exports in its
// contents order without its recycle bin; Save As a section writes its copy; an export on a desktop
// whose fonts are Type 1 faces holds their text as text. The desktop's dialogs are the tests' stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "draw/render/pdf/tests/pdf_files.hpp"
#include "notebook/notebook.hpp"
#include "quillmere/app/services/action_trace.hpp"
#include "quillmere/desktop/native_dialogs.hpp"
#include "quillmere/tests/window_fixture.hpp"

namespace {
namespace print_replay_test {

using namespace quillmere::testing;

const std::string kFirstPage = "Page 1: launch report data";
const std::string kStandIn = std::string(QUILLMERE_TESTDATA) + "/desktop/dialog-standin";

// Where the dialogs' controls lie in an 800 × 600 window (the app tests lay the same dialogs out at that
// size): the dialogs are centred across the window, below its top.
const std::string kPrintRange = "move 464 137\n";
const std::string kPrintFitWidth = "move 345.5 239\n";
const std::string kPrintGo = "move 520 312\n";
const std::string kPrintCancel = "move 444 312\n";
const std::string kExportGo = "move 515 312\n";
const std::string kSaveScope = "move 464 135\n";
const std::string kSaveFormat = "move 464 169\n";
const std::string kSaveGo = "move 521.5 206\n";
const std::string kClick = "press\nrelease\nwait 200\n";
const std::string kOpenPrint = "resize 800 600\nwait 500\nmodifiers control alt shift\nkey p\nmodifiers\nwait 300\n";

class PrintReplay : public WindowProgram {
 protected:
  // The program over a copy of the sample section, the script run, the trace on, the stand-in answering
  // the desktop's dialogs with `answer`; `more` adds to or replaces the environment.
  Outcome replay(const std::string& name, const std::string& script, const std::string& answer = {},
                 const std::map<std::string, std::optional<std::string>>& more = {}) {
    const std::string section = fs::exists(path("replayed.one")) ? path("replayed.one") : section_copy("replayed.one");
    return replay_over({"--section", section, kFirstPage}, name, script, answer, more);
  }
  // The same over what `args` open.
  Outcome replay_over(std::vector<std::string> args, const std::string& name, const std::string& script,
                      const std::string& answer,
                      const std::map<std::string, std::optional<std::string>>& more = {}) {
    // A print finds no bus and so no portal, and the stand-in is its viewer.
    fs::create_directories(path("bin"));
    if (!fs::exists(path("bin/xdg-open"))) fs::create_symlink(kStandIn, path("bin/xdg-open"));
    const char* search = std::getenv("PATH");
    std::map<std::string, std::optional<std::string>> env{{"QUILLMERE_REPLAY", make_file(name + ".txt", script)},
                                                          {"QUILLMERE_TRACE_ACTIONS", "1"},
                                                          {"QUILLMERE_DIALOG_PROGRAM", kStandIn},
                                                          {"QUILLMERE_STANDIN_LOG", path("dialogs.log")},
                                                          {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path("no-bus")},
                                                          {"PATH", path("bin") + ":" + (search ? search : "/usr/bin:/bin")},
                                                          {"LC_ALL", std::nullopt},
                                                          {"LC_PAPER", "en_US.UTF-8"}};
    if (!answer.empty()) env["QUILLMERE_STANDIN_ANSWER"] = answer;
    for (const auto& [key, value] : more) env[key] = value;
    args.insert(args.end(), {"--cache", path("cache")});
    return run(args, on_screen(env), std::chrono::seconds(120));
  }
  static std::string actions(const std::string& err) {
    std::string lines;
    for (const std::string& line : quillmere::traced_actions(err)) lines += line + "\n";
    return lines;
  }
};

TEST_F(PrintReplay, TheShortcutOpensPrintAndConfirmingHandsOnTheChangedChoices) {
  // Long enough a wait for the job and the print thread, which opens the viewer.
  const Outcome outcome = replay("print", kOpenPrint + "accessibility " + path("print.tree") + "\n" + kPrintFitWidth +
                                              kClick + kPrintGo + kClick + "wait 3000\nquit\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string tree = slurp(path("print.tree"));
  for (const char* shown : {"Print range = Current Page", "Paper size = Letter", "Orientation = Portrait",
                            "Footer = replayed Page (number)", "Scale content to paper width"})
    EXPECT_NE(tree.find(shown), std::string::npos) << shown << " in\n" << tree;
  EXPECT_EQ(actions(outcome.err),
            "Action print pages=1 output=\"\" paper=612x792 footer=0 fit_width=false whole=false export=false "
            "title=\"" + kFirstPage + "\" sections=0\n")
      << outcome.err;
  // With no portal the PDF went to the viewer, and the program took it away as it ended.
  EXPECT_NE(outcome.err.find("The print portal failed, opening the PDF instead: No session bus at "), std::string::npos)
      << outcome.err;
  const std::string pdf = path("cache") + "/Printing/Page 1- launch report data.pdf";
  std::vector<std::vector<std::string>> opened;
  for (const auto& call : quillmere::read_standin_log(path("dialogs.log")))
    if (call.size() == 1 && call[0].ends_with(".pdf")) opened.push_back(call);
  EXPECT_EQ(opened, (std::vector<std::vector<std::string>>{{pdf}})) << outcome.err;
  EXPECT_FALSE(fs::exists(pdf));
  EXPECT_TRUE(fs::is_empty(path("cache") + "/Printing"));
}

TEST_F(PrintReplay, EscapeAndCancelHandNothingOn) {
  // After each, a click where the confirming button was finds no dialog.
  for (const std::string& close : {std::string("key Escape\nwait 200\n"), kPrintCancel + kClick}) {
    const Outcome outcome = replay("closed", kOpenPrint + "accessibility " + path("open.tree") + "\n" + close +
                                                 "accessibility " + path("closed.tree") + "\n" + kPrintGo + kClick +
                                                 "wait 300\nquit\n");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(slurp(path("open.tree")).find("Print range"), std::string::npos);
    EXPECT_EQ(slurp(path("closed.tree")).find("Print range"), std::string::npos);
    EXPECT_EQ(actions(outcome.err), "") << outcome.err;
  }
}

TEST_F(PrintReplay, SaveAsASectionAsPdfExportsWithTheExtensionAdded) {
  const std::string chosen = path("exported");
  const std::string script = "resize 800 600\nwait 500\nmodifiers control shift\nkey s\nmodifiers\nwait 300\n" +
                             kSaveScope + kClick + "key Down\nkey Enter\nwait 200\n" +  // "Section"
                             kSaveFormat + kClick + "key Down\nkey Enter\nwait 200\n" +  // "PDF (*.pdf)"
                             kSaveGo + kClick + "wait 200\naccessibility " + path("export.tree") + "\n" + kExportGo +
                             kClick + "wait 3000\nquit\n";
  const Outcome outcome = replay("save-as", script, chosen);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string tree = slurp(path("export.tree"));
  EXPECT_NE(tree.find("Export as PDF"), std::string::npos) << tree;
  EXPECT_NE(tree.find("Print range = Current Section"), std::string::npos) << tree;
  EXPECT_NE(tree.find("Footer = replayed Page (number)"), std::string::npos) << tree;
  // The sample section holds six pages.
  EXPECT_EQ(actions(outcome.err), "Action print pages=6 output=" + chosen +
                                      ".pdf paper=612x792 footer=0 fit_width=true whole=true export=true "
                                      "title=replayed sections=0\n")
      << outcome.err;
  // The file was asked for, then a notice named it: no warning, and the PDF holds every page of the section.
  const auto calls = quillmere::read_standin_log(path("dialogs.log"));
  ASSERT_EQ(calls.size(), 2u) << outcome.err;
  EXPECT_NE(std::ranges::find(calls[1], "--info"), calls[1].end()) << outcome.err;
  EXPECT_NE(std::ranges::find(calls[1], "--text=Saved as " + chosen + ".pdf"), calls[1].end()) << outcome.err;
  ASSERT_TRUE(fs::exists(chosen + ".pdf"));
  EXPECT_FALSE(fs::exists(chosen + ".pdf.partial"));
  EXPECT_TRUE(draw::testing::passes_qpdf_check(chosen + ".pdf"));
  const std::string text = draw::testing::pdftotext(chosen + ".pdf");
  // Each sheet's footer is what the dialog's Footer row named: the section's name and the sheet's number.
  for (int page = 1; page <= 6; ++page) {
    EXPECT_NE(text.find("Page " + std::to_string(page) + ":"), std::string::npos) << page << " in\n" << text;
    EXPECT_NE(text.find("replayed Page " + std::to_string(page)), std::string::npos) << page << " in\n" << text;
  }
}

// "Trips": Alpha.one (the section shown first); the group Europe, whose table of contents lists its
// group Italy (Rome.one) before its own Paris.one; Omega.one after the group; Gone.one deleted into the
// recycle bin. Each section's one page is titled after it.
std::string trips_notebook(const std::string& folder, const std::string& listing) {
  auto made = notebook::create_notebook(folder, listing, 0x00E4A88A, page_called("Alpha page", 1));
  EXPECT_TRUE(made.has_value()) << notebook::to_string(made.error());
  if (!made) return folder;
  const auto done = [](const auto& result) { EXPECT_TRUE(result.has_value()) << notebook::to_string(result.error()); };
  done(notebook::rename_notebook_item(*made, std::string(notebook::kFirstSectionName) + ".one", "Alpha"));
  done(notebook::create_section_group(*made, "", "Europe"));
  done(notebook::create_section_group(*made, "Europe", "Italy"));
  done(notebook::create_section(*made, "Europe/Italy", "Rome", page_called("Rome page", 2)));
  done(notebook::create_section(*made, "Europe", "Paris", page_called("Paris page", 3)));
  done(notebook::create_section(*made, "", "Omega", page_called("Omega page", 4)));
  done(notebook::create_section(*made, "", "Gone", page_called("Gone page", 5)));
  done(notebook::delete_notebook_item(*made, "Gone.one"));
  return folder;
}

// Ctrl+Shift+P and a command's name, chosen with Enter.
std::string palette_command(const std::string& name) {
  return "modifiers control shift\nkey p\nmodifiers\nwait 150\ntype " + name + "\nwait 300\nkey Enter\n";
}

// "Current Notebook" prints the notebook's sections as its tables of contents order them, a group's
// subgroup where the table puts it, and never the recycle bin's, whichever section is shown: also from
// the bin, whose tab row lists only the bin's sections. Each sheet's footer names its section.
TEST_F(PrintReplay, ANotebookExportsInItsContentsOrderWithoutTheRecycleBin) {
  const std::string folder = trips_notebook(path("Trips"), path("listing"));
  struct Case {
    const char* name;
    std::string before;  // what the script does before it exports
  };
  const Case cases[] = {
      {"from the first section", ""},
      {"from the recycle bin", palette_command("Notebook Recycle Bin") + "wait 2500\n"},
  };
  const std::vector<std::string> printed{"Alpha page", "Alpha Page 1", "Rome page", "Rome Page 2",
                                         "Paris page", "Paris Page 3", "Omega page", "Omega Page 4"};
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string chosen = path("notebook" + std::to_string(++run));
    const std::string script = "resize 800 600\nwait 1500\n" + c.before + palette_command("Export as PDF") +
                               "wait 300\n" + kPrintRange + kClick + "key Down\nkey Down\nkey Down\nkey Enter\n"
                               "wait 200\naccessibility " + path("notebook.tree") + "\n" + kExportGo + kClick +
                               "wait 4000\nquit\n";
    const Outcome outcome = replay_over({folder}, "notebook", script, chosen);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string tree = slurp(path("notebook.tree"));
    EXPECT_NE(tree.find("Print range = Current Notebook"), std::string::npos) << tree;
    ASSERT_TRUE(fs::exists(chosen + ".pdf")) << outcome.err;
    const std::string text = draw::testing::pdftotext(chosen + ".pdf");
    std::size_t at = 0;
    for (const std::string& shown : printed) {
      const std::size_t found = text.find(shown, at);
      EXPECT_NE(found, std::string::npos) << shown << " after the one before in\n" << text;
      if (found != std::string::npos) at = found;
    }
    EXPECT_EQ(text.find("Gone"), std::string::npos) << text;
  }
}

// Enter presses "Export…" as a click on it does, and once the file is written a notice names it.
TEST_F(PrintReplay, EnterExportsAndANoticeNamesTheFile) {
  const std::string chosen = path("entered");
  const Outcome outcome = replay("enter", "resize 800 600\nwait 500\n" + palette_command("Export as PDF") +
                                              "wait 300\nkey Enter\nwait 4000\nquit\n",
                                 chosen);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(actions(outcome.err).find("Action print pages=1 output=" + chosen + ".pdf "), std::string::npos)
      << outcome.err;
  ASSERT_TRUE(fs::exists(chosen + ".pdf")) << outcome.err;
  EXPECT_NE(draw::testing::pdftotext(chosen + ".pdf").find(kFirstPage), std::string::npos);
  const auto calls = quillmere::read_standin_log(path("dialogs.log"));
  ASSERT_EQ(calls.size(), 2u) << outcome.err;
  EXPECT_NE(std::ranges::find(calls[0], "--title=Export as PDF"), calls[0].end());
  EXPECT_NE(std::ranges::find(calls[1], "--info"), calls[1].end());
  EXPECT_NE(std::ranges::find(calls[1], "--title=Exported as PDF"), calls[1].end());
  EXPECT_NE(std::ranges::find(calls[1], "--text=Saved as " + chosen + ".pdf"), calls[1].end());
}

// The shown section's menu (its tab right-clicked) offers Export as PDF… and Print…, its last rows,
// each opening the dialog in its mode.
TEST_F(PrintReplay, TheShownSectionsMenuOpensTheDialogInEitherMode) {
  // The tab's middle, then the pointer off the menu and the highlight on its first row.
  const std::string menu = "move 64 61\npress right\nrelease right\nwait 600\nmove 790 590\nwait 100\nkey Down\nkey Up\n";
  struct Case {
    int downs;  // from Rename, over the enabled rows
    std::string title;
    std::string button;
    std::string row;  // as the trace writes the row chosen
  };
  const Case cases[] = {{7, "Export as PDF", "Export\u2026", "\"Export as PDF\u2026\""},
                        {8, "Print", "Print\u2026", "Print\u2026"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::string script = "resize 800 600\nwait 1500\n" + menu;
    for (int i = 0; i < c.downs; ++i) script += "key Down\n";
    script += "key Enter\nwait 600\naccessibility " + path("menu.tree") + "\nkey Escape\nwait 200\nquit\n";
    const Outcome outcome = replay("menu", script);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string tree = slurp(path("menu.tree"));
    EXPECT_NE(tree.find("dialog " + c.title + " [focused]"), std::string::npos) << tree;
    EXPECT_NE(tree.find("push button " + c.button), std::string::npos) << tree;
    // The row was chosen, and closing the dialog handed nothing on.
    EXPECT_EQ(actions(outcome.err),
              "Action navigation target=section path=" + path("replayed.one") + " row=" + c.row + "\n")
        << outcome.err;
  }
}

// The section's copy in its own format: written where the stand-in answered, the extension added.
TEST_F(PrintReplay, SaveAsASectionWritesItsCopy) {
  const std::string chosen = path("copy");
  const std::string script = "resize 800 600\nwait 500\nmodifiers control shift\nkey s\nmodifiers\nwait 300\n" +
                             kSaveScope + kClick + "key Down\nkey Enter\nwait 200\n" +  // "Section"
                             kSaveGo + kClick + "wait 1500\nquit\n";
  const Outcome outcome = replay("save-copy", script, chosen);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(actions(outcome.err).find("Action save-as scope=section extension=one path=" + chosen +
                                      ".one folder=" + path("").substr(0, path("").size() - 1) + " section="),
            std::string::npos)
      << outcome.err;
  // Written before the program ended (the app tests read such copies back as sections).
  ASSERT_TRUE(fs::exists(chosen + ".one"));
  EXPECT_GT(fs::file_size(chosen + ".one"), 0u);
  EXPECT_EQ(outcome.err.find("Couldn't save"), std::string::npos) << outcome.err;
}

// On a desktop whose only fonts are Type 1 faces (fontconfig given the Type 1 folder of fonts-urw-base35
// alone), the sample's families that the built-in faces do not stand for fall to them: the exported PDF holds
// their text as text, in Type 3 fonts of their outlines.
TEST_F(PrintReplay, AnExportWithType1FacesHoldsTheirTextAsText) {
  if (!fs::exists("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1")) GTEST_SKIP() << "no URW Type 1 faces";
  const std::string chosen = path("type1");
  const std::string config = make_file("type1.conf", "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                                                     "  <dir>/usr/share/fonts/type1/urw-base35</dir>\n"
                                                     "  <cachedir prefix=\"xdg\">fontconfig</cachedir>\n</fontconfig>\n");
  const std::string script = "resize 800 600\nwait 500\nmodifiers control shift\nkey s\nmodifiers\nwait 300\n" +
                             kSaveScope + kClick + "key Down\nkey Enter\nwait 200\n" +  // "Section"
                             kSaveFormat + kClick + "key Down\nkey Enter\nwait 200\n" +  // "PDF (*.pdf)"
                             kSaveGo + kClick + kExportGo + kClick + "wait 3000\nquit\n";
  const Outcome outcome = replay("type1", script, chosen, {{"FONTCONFIG_FILE", config}, {"XDG_CACHE_HOME", path("fc")}});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  ASSERT_TRUE(fs::exists(chosen + ".pdf")) << outcome.err;
  EXPECT_TRUE(draw::testing::passes_qpdf_check(chosen + ".pdf"));
  const std::string fonts = draw::testing::run_tool({"pdffonts", chosen + ".pdf"}).output;
  EXPECT_NE(fonts.find(" Type 3 "), std::string::npos) << fonts;
  // Each page's title once, drawn at its head in a Type 1 face (the footers name the section).
  const std::string text = draw::testing::pdftotext(chosen + ".pdf");
  for (const std::string title : {"Page 1: launch report data", "Page 2: status risks plan", "Page 3: café for",
                                  "Page 4: meeting project launch", "Page 5: design and lunch",
                                  "Page 6: owners and report"}) {
    std::size_t found = 0;
    for (auto at = text.find(title); at != std::string::npos; at = text.find(title, at + 1)) ++found;
    EXPECT_EQ(found, 1u) << title << " in\n" << text;
  }
}

}  // namespace print_replay_test
}  // namespace
