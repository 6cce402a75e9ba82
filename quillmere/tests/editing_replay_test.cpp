// Saving and undo in the running program, driven by replay scripts on the tests' own X screen over a
// notebook folder written by the notebook library: typing on a page, bold over a selection, a table from
// the palette and typing in its cell, each undone back to the start and redone again; a title edited, and
// Undo in each of two sections; a new page, a page moved and a section deleted into the recycle bin, each
// undone and redone. After every step the window's
// tree is dumped, and the section files themselves, as the program publishes them, are read with the
// store library and must hold what the window showed, step after step.
//
// A watcher thread reads the notebook folder every few milliseconds while the program runs and keeps
// each distinct published state; the script leaves each step time to be published before the next.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "notebook/notebook.hpp"
#include "onestore/onestore.hpp"
#include "quillmere/tests/window_fixture.hpp"

namespace {
namespace editing_replay_test {

using namespace quillmere::testing;

// --- Pages as the section file stores them and as the window shows them ---

// A page as text: its outlines sorted by text, each a list of paragraphs, a paragraph its runs joined by "|" with
// trailing white space dropped (the window shows a paragraph's line break as a space). The stored form
// marks bold runs "*run*" and a table "[table ROWSxCOLUMNS]" before its cells' paragraphs; the shown form,
// which the window's tree can give, has neither, and leaves out outlines without any text: the window
// shows an empty input box where the caret was put, whether or not the page stores an outline there.
struct PageText {
  std::string title;
  std::vector<std::vector<std::string>> outlines;
  friend bool operator==(const PageText&, const PageText&) = default;
};

std::string to_string(const PageText& page) {
  std::string out = "page " + page.title + "\n";
  for (const auto& outline : page.outlines) {
    out += "  outline\n";
    for (const std::string& paragraph : outline) out += "    " + paragraph + "\n";
  }
  return out;
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
  return text;
}

// Outlines without any text are kept in the stored form only (see PageText).
void add_outline(PageText& page, std::vector<std::string> outline, bool stored) {
  const bool blank = std::all_of(outline.begin(), outline.end(), [](const std::string& p) {
    return p.find_first_not_of('|') == std::string::npos;
  });
  if (stored || !blank) page.outlines.push_back(std::move(outline));
}

// A paragraph's text without its run marks, and the offsets in it where runs end.
std::string unmarked(const std::string& paragraph) {
  std::string text;
  for (const char c : paragraph)
    if (c != '|') text += c;
  return text;
}
std::vector<std::size_t> run_ends(const std::string& paragraph) {
  std::vector<std::size_t> ends;
  std::size_t at = 0;
  for (const char c : paragraph)
    if (c == '|') ends.push_back(at);
    else ++at;
  return ends;
}

// Sorted by their text alone, so that the window's and the file's outlines sort alike.
void sort_outlines(PageText& page) {
  const auto key = [](const std::vector<std::string>& outline) {
    std::vector<std::string> texts;
    for (const std::string& paragraph : outline) texts.push_back(unmarked(paragraph));
    return texts;
  };
  std::stable_sort(page.outlines.begin(), page.outlines.end(),
                   [&](const auto& a, const auto& b) { return key(a) < key(b); });
}

// Whether the window shows the stored paragraph: the same text, and a run boundary wherever the stored
// runs change format. The window may split a run further where neighbouring runs differ only in
// paragraph properties (a joined paragraph keeps its own runs until the page is read again).
bool shows(const std::string& stored, const std::string& window) {
  if (unmarked(stored) != unmarked(window)) return false;
  const std::vector<std::size_t> stored_ends = run_ends(stored), window_ends = run_ends(window);
  return std::includes(window_ends.begin(), window_ends.end(), stored_ends.begin(), stored_ends.end());
}

bool shows(const PageText& stored, const PageText& window) {
  if (stored.outlines.size() != window.outlines.size()) return false;
  for (std::size_t i = 0; i < stored.outlines.size(); ++i) {
    if (stored.outlines[i].size() != window.outlines[i].size()) return false;
    for (std::size_t j = 0; j < stored.outlines[i].size(); ++j)
      if (!shows(stored.outlines[i][j], window.outlines[i][j])) return false;
  }
  return true;
}

void stored_paragraphs(const std::vector<onestore::PageParagraph>& paragraphs, bool marks,
                       std::vector<std::string>& out) {
  for (const onestore::PageParagraph& paragraph : paragraphs) {
    if (const auto* leaf = std::get_if<onestore::TextObject>(&paragraph.content)) {
      std::string line;
      std::uint64_t from = 0;
      for (const onestore::Span& span : leaf->text.spans) {
        std::string run = leaf->text.text.substr(from, span.end - from);
        if (from != 0) line += "|";
        from = span.end;
        line += marks && span.format.bold.value_or(false) && !run.empty() ? "*" + run + "*" : run;
      }
      out.push_back(trimmed(line));
    } else if (const auto* table = std::get_if<onestore::Table>(&paragraph.content)) {
      if (marks)
        out.push_back("[table " + std::to_string(table->rows.size()) + "x" + std::to_string(table->columns.size()) + "]");
      for (const onestore::TableRow& row : table->rows)
        for (const onestore::TableCell& cell : row.cells) stored_paragraphs(cell.paragraphs, marks, out);
    } else {
      out.push_back("[object]");
    }
  }
}

PageText stored_page(const onestore::Page& page, const std::string& title, bool marks) {
  PageText text{title, {}};
  for (const onestore::PageObject& object : page.objects) {
    std::vector<const onestore::Outline*> outlines;
    if (const auto* heading = std::get_if<onestore::Title>(&object))
      for (const onestore::Outline& outline : heading->outlines) outlines.push_back(&outline);
    if (const auto* outline = std::get_if<onestore::Outline>(&object)) outlines.push_back(outline);
    for (const onestore::Outline* outline : outlines) {
      std::vector<std::string> paragraphs;
      stored_paragraphs(outline->paragraphs, marks, paragraphs);
      add_outline(text, std::move(paragraphs), marks);
    }
  }
  sort_outlines(text);
  return text;
}

// A section file read whole by the store library: each page listed, in the list's order.
struct SectionText {
  std::vector<PageText> stored;  // with the marks
  std::vector<PageText> shown;
  std::vector<std::uint32_t> levels;
  friend bool operator==(const SectionText&, const SectionText&) = default;
};

std::expected<SectionText, std::string> read_section_file(const std::string& file) {
  auto stored = read_stored_section(file);
  if (!stored) return std::unexpected(std::move(stored.error()));
  SectionText section;
  for (const onestore::PageListEntry& entry : stored->pages) {
    auto page = onestore::open_page_model(stored->section, entry.page);
    if (!page) return std::unexpected(onestore::to_string(page.error()));
    section.stored.push_back(stored_page(*page, entry.title, true));
    section.shown.push_back(stored_page(*page, entry.title, false));
    section.levels.push_back(entry.level);
  }
  return section;
}

// What the window's tree shows: the frame's name ("PAGE · SECTION.one") and the page's nodes, where each
// text node is an outline, each panel under it a paragraph and each static a run.
struct Shown {
  std::string section;
  PageText page;
  std::vector<std::string> tabs;  // the section tabs' names, sorted
};

Shown shown_in(const std::string& dump) {
  Shown shown;
  std::istringstream lines(dump);
  std::string line;
  std::size_t page_depth = std::string::npos;
  std::vector<std::string> outline;
  bool in_outline = false;
  bool in_date = false;  // the outline is the date and time lines'
  const auto close_outline = [&] {
    for (std::string& paragraph : outline) paragraph = trimmed(std::move(paragraph));
    if (in_outline) add_outline(shown.page, std::move(outline), false);
    outline.clear();
    in_outline = in_date = false;
  };
  while (std::getline(lines, line)) {
    const std::size_t depth = line.find_first_not_of(' ');
    if (depth == std::string::npos) continue;
    const std::string node = line.substr(depth);
    if (depth == 0 && node.starts_with("frame ")) {
      const std::string name = node.substr(6);
      const auto dot = name.rfind(" \u00B7 ");
      if (dot != std::string::npos) {
        shown.page.title = name.substr(0, dot);
        shown.section = name.substr(dot + 4);
      }
      continue;
    }
    if (node.starts_with("page tab ") && !node.starts_with("page tab list") && page_depth == std::string::npos) {
      std::string tab = node.substr(9);
      if (const auto mark = tab.find(" ["); mark != std::string::npos) tab.resize(mark);
      shown.tabs.push_back(tab);
      continue;
    }
    if (node == "grouping Page") {
      page_depth = depth;
      continue;
    }
    if (page_depth == std::string::npos) continue;
    if (depth <= page_depth) {
      page_depth = std::string::npos;
      continue;
    }
    if (node.starts_with("text ")) {
      close_outline();
      in_outline = true;
    } else if (node.starts_with("push button Page date = ") || node.starts_with("push button Page time = ")) {
      // The page's date and time lines are one outline of the title, shown as a button each.
      if (node.starts_with("push button Page date") || !in_date) close_outline();
      in_outline = in_date = true;
      outline.push_back(node.substr(node.find(" = ") + 3));
    } else if (in_date) {
      close_outline();
    } else if (in_outline && node == "panel") {
      outline.emplace_back();
    } else if (in_outline && node.starts_with("static")) {
      const auto eq = node.find(" = ");
      const std::string run = eq == std::string::npos ? std::string() : node.substr(eq + 3);
      if (outline.empty()) outline.emplace_back();
      std::string& paragraph = outline.back();
      // The runs of a paragraph are its statics; a line break ends each paragraph but the last.
      paragraph = paragraph.empty() ? run : paragraph + "|" + run;
    }
  }
  close_outline();
  sort_outlines(shown.page);
  std::sort(shown.tabs.begin(), shown.tabs.end());
  return shown;
}

// --- The notebook folder, watched while the program runs ---

// Every section file under the folder, by its path there.
using FolderText = std::map<std::string, SectionText>;

std::string to_string(const FolderText& folder) {
  std::string out;
  for (const auto& [name, section] : folder) {
    out += name + "\n";
    for (std::size_t i = 0; i < section.stored.size(); ++i)
      out += "level " + std::to_string(section.levels[i]) + " " + to_string(section.stored[i]);
  }
  return out;
}

// The section files' names, sizes and change times: a new signature is a write to look at.
std::string folder_signature(const std::string& folder) {
  std::string signature;
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(folder, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    if (it->path().extension() != ".one") continue;
    struct stat info{};
    if (::stat(it->path().c_str(), &info) != 0) continue;
    signature += it->path().string() + " " + std::to_string(info.st_size) + " " + std::to_string(info.st_mtim.tv_sec) +
                 "." + std::to_string(info.st_mtim.tv_nsec) + "\n";
  }
  return signature;
}

std::expected<FolderText, std::string> read_folder(const std::string& folder) {
  FolderText text;
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(folder, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    if (it->path().extension() != ".one") continue;
    auto section = read_section_file(it->path().string());
    if (!section) return std::unexpected(it->path().string() + ": " + section.error());
    text[fs::relative(it->path(), folder).string()] = std::move(*section);
  }
  return text;
}

// Reads the folder whenever a section file changes and keeps each distinct state that reads whole. A
// file is read only once its signature has held for one look, so that a write in progress is not taken
// for a state (the store library refuses a torn one, and the next look reads it again).
class FolderWatch {
 public:
  explicit FolderWatch(std::string folder) : folder_(std::move(folder)) {
    look();
    thread_ = std::jthread([this](std::stop_token stop) {
      while (!stop.stop_requested()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        look();
      }
    });
  }
  // The states seen, the last one read after the program ended.
  std::vector<FolderText> finish() {
    thread_.request_stop();
    thread_.join();
    read_now(folder_signature(folder_));
    return states_;
  }

 private:
  void look() {
    const std::string signature = folder_signature(folder_);
    if (signature != seen_) {
      seen_ = signature;  // read at the next look, if it holds
      return;
    }
    if (signature != read_) read_now(signature);
  }
  void read_now(const std::string& signature) {
    auto state = read_folder(folder_);
    if (!state) return;
    read_ = signature;
    if (states_.empty() || states_.back() != *state) states_.push_back(std::move(*state));
  }

  std::string folder_;
  std::string seen_, read_;
  std::vector<FolderText> states_;
  std::jthread thread_;
};

// --- Scripts ---

const std::string kUndo = "modifiers control\nkey z\nmodifiers\n";
const std::string kRedo = "modifiers control shift\nkey z\nmodifiers\n";
const std::string kRecycleBin(notebook::kRecycleBinFolder);
// From the first row of a section's context menu to its "Delete" (the question before it is answered by
// the dialog program's stand-in).
const std::string kToDelete = "key Down\nkey Down\n";

struct Step {
  std::string name;
  std::string keys;      // the script's lines
  std::string expected;  // the published state as the case's view gives it
  // Milliseconds before the tree is dumped: a few frames for the step to show, and for a step carried out
  // on a worker job (pages and sections made or removed) the job's time too.
  int settle = 50;
};

// A view of a published state: the part a case expects, as text.
using View = std::function<std::string(const FolderText&)>;

bool in_recycle_bin(const std::string& file) { return fs::path(file).begin()->string() == kRecycleBin; }

// Whether the state holds what the window showed: one section tab a section file outside the recycle bin
// (no case shows a section in the bin, whose tabs would be the bin's), and the shown page, as it showed
// it, in the shown section (a page stored without a title is shown under a placeholder name, so its text
// alone must agree).
bool holds(const FolderText& state, const Shown& shown) {
  std::vector<std::string> sections;
  for (const auto& [file, section] : state)
    if (!in_recycle_bin(file)) sections.push_back(fs::path(file).stem().string());
  std::sort(sections.begin(), sections.end());
  if (sections != shown.tabs) return false;
  for (const auto& [file, section] : state) {
    if (in_recycle_bin(file) || fs::path(file).filename() != shown.section) continue;
    return std::any_of(section.shown.begin(), section.shown.end(), [&](const PageText& page) {
      return (page.title == shown.page.title || page.title.empty()) && shows(page, shown.page);
    });
  }
  return false;
}

class EditingReplay : public WindowProgram {
 protected:
  // A notebook of two sections, "Plans" with the page "Spring garden" and "Archive" with "Old notes".
  std::string notebook_folder() {
    return two_section_notebook(path("Household"), path("listing"), "Archive", "Old notes");
  }

  // Runs the steps on the notebook, the window's tree dumped before the first and after each, while the
  // folder is watched. Each dump must be matched, in order, by a published state that holds what the
  // window showed and whose view is the step's expected text (`start` before the first step): the
  // earliest such state after the one matched before (the same one when nothing was to change). Gives
  // the states published.
  std::vector<FolderText> replay(const std::string& folder, const View& view, const std::string& start,
                                 const std::vector<Step>& steps) {
    std::string script = "resize 1180 760\nwait 100\naccessibility " + path("dump-0.txt") + "\nwait 200\n";
    // The worker publishes a step once its edits have settled for kPublicationSettle.
    const std::string publish = std::to_string((notebook::kPublicationSettle + std::chrono::milliseconds(300)).count());
    for (std::size_t i = 0; i < steps.size(); ++i)
      // Time for the step to show (its jobs ended and their results shown), then for the worker to
      // publish it before the next.
      script += steps[i].keys + "wait " + std::to_string(steps[i].settle) + "\nsettle\naccessibility " +
                path("dump-" + std::to_string(i + 1) + ".txt") + "\nwait " + publish + "\n";
    script += "quit\n";
    FolderWatch watch(folder);
    const Outcome outcome = run({folder}, on_screen({{"QUILLMERE_REPLAY", make_file("steps.txt", script)},
                                                     {"XDG_CACHE_HOME", path("cache")}, kDialogStandIn}),
                                std::chrono::seconds(120));
    const std::vector<FolderText> states = watch.finish();
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    for (const char* fault : {"not saved", "failed", "Failed", "not available yet"})
      EXPECT_EQ(outcome.err.find(fault), std::string::npos) << outcome.err;

    std::size_t next = 0;
    for (std::size_t i = 0; i <= steps.size(); ++i) {
      const std::string name = i == 0 ? std::string("the start") : steps[i - 1].name;
      const std::string& expected = i == 0 ? start : steps[i - 1].expected;
      const std::string dump = slurp(path("dump-" + std::to_string(i) + ".txt"));
      const Shown shown = shown_in(dump);
      std::size_t found = next;
      while (found < states.size() && !(holds(states[found], shown) && view(states[found]) == expected)) ++found;
      if (found == states.size()) {
        std::string seen;
        for (std::size_t s = next; s < states.size(); ++s)
          seen += "-- state " + std::to_string(s) + "\n" + to_string(states[s]) + "   viewed as\n" + view(states[s]);
        ADD_FAILURE() << "never published after " << name << "; expected\n"
                      << expected << "while the window showed the sections " << ::testing::PrintToString(shown.tabs)
                      << " and in " << shown.section << "\n"
                      << to_string(shown.page) << "published since the step before:\n"
                      << seen;
        return states;
      }
      next = found;
    }
    // Closing publishes nothing the window did not show last.
    EXPECT_EQ(to_string(states.back()), to_string(states[next]));
    return states;
  }
};

// The page "Spring garden" of Plans.one, in the stored form.
std::string stored_plans(const FolderText& state) {
  const auto section = state.find("Plans.one");
  if (section == state.end()) return "no Plans.one";
  for (const PageText& page : section->second.stored)
    if (page.title == "Spring garden") return to_string(page);
  return "no page Spring garden";
}

// The section files and their pages' titles and levels, in list order; the bin's page section aside.
std::string section_pages(const FolderText& state) {
  std::string out;
  for (const auto& [file, section] : state) {
    if (fs::path(file).filename() == notebook::kDeletedPagesFile) continue;
    out += file + ":";
    for (std::size_t i = 0; i < section.stored.size(); ++i)
      out += " \"" + section.stored[i].title + "\"" +
             (section.levels[i] > 1 ? " (level " + std::to_string(section.levels[i]) + ")" : "");
    out += "\n";
  }
  return out;
}

// The sections' pages as the notebook starts.
const std::string kPages = "Archive.one: \"Old notes\"\nPlans.one: \"Spring garden\"\n";

// Each step undone, newest first, back to `start`, then each redone.
std::vector<Step> undone_and_redone(const std::string& start, const std::vector<Step>& forward) {
  std::vector<Step> steps = forward;
  for (std::size_t i = forward.size(); i-- > 0;)
    steps.push_back({"undo of " + forward[i].name, kUndo, i == 0 ? start : forward[i - 1].expected, forward[i].settle});
  for (const Step& step : forward) steps.push_back({"redo of " + step.name, kRedo, step.expected, step.settle});
  return steps;
}

// --- Page edits ---

TEST_F(EditingReplay, TypingBoldAndATableUndoneToTheStartAndRedone) {
  // Outlines in sorted order: the typed one sorts before the title's; the sections' pages never change.
  const std::string title = "  outline\n    Spring garden\n" + kPages;
  const std::string start = "page Spring garden\n" + title;
  const std::string typed = "page Spring garden\n  outline\n    Seeds to order before March\n" + title;
  const std::string bold = "page Spring garden\n  outline\n    Seeds to order before |*March*\n" + title;
  const std::string table = "page Spring garden\n  outline\n    Seeds to order before |*March*\n    [table 2x2]\n"
                            "    \n    \n    \n    \n" + title;
  // Typed in the first cell, in the bold the caret carries.
  const std::string cell = "page Spring garden\n  outline\n    Seeds to order before |*March*\n    [table 2x2]\n"
                           "    *Peas*\n    \n    \n    \n" + title;
  const std::vector<Step> forward = {
      {"typed", "move 500 400\npress\nrelease\ntype Seeds to order before March\n", typed},
      // The last word selected, then Ctrl+B; Right leaves the caret after it.
      {"bold", "modifiers control shift\nkey Left\nmodifiers\nmodifiers control\nkey b\nmodifiers\nkey Right\n", bold},
      // The palette's Table opens the size grid: two columns, two rows; the caret goes into the first cell.
      {"table", "modifiers control shift\nkey p\nmodifiers\nwait 50\ntype Table\nwait 50\nkey Enter\n"
                "wait 50\nkey Right\nkey Right\nkey Down\nkey Enter\n", table},
      {"cell typed", "type Peas\n", cell},
  };
  const View view = [](const FolderText& state) { return stored_plans(state) + section_pages(state); };
  replay(notebook_folder(), view, start, undone_and_redone(start, forward));
}

// The pages of both sections in the stored form.
std::string both_sections(const FolderText& state) {
  std::string out;
  for (const auto& [file, section] : state) {
    out += file + "\n";
    for (const PageText& page : section.stored) out += to_string(page);
  }
  return out;
}

// A title edited, undone and redone; then Undo in each of two sections takes back that section's own
// last change, whichever was made later.
TEST_F(EditingReplay, UndoTakesBackTheShownSectionsOwnChange) {
  const std::string archive = "Archive.one\npage Old notes\n  outline\n    Old notes\n";
  const std::string archive_typed = "Archive.one\npage Old notes\n  outline\n    Box of letters\n  outline\n    Old notes\n";
  const std::string plans = "Plans.one\npage Spring garden\n  outline\n    Spring garden\n";
  const std::string plans_retitled = "Plans.one\npage Spring garden beds\n  outline\n    Spring garden beds\n";
  // A tab opens its section on a worker job: the typing waits for the switch.
  const std::string archive_tab = "move 120 62\npress\nrelease\nwait 1000\n", plans_tab = "move 54 62\npress\nrelease\nwait 1000\n";
  const std::vector<Step> steps = {
      // The caret put after the title's last word.
      {"title typed", "move 200 113\npress\nrelease\ntype  beds\n", archive + plans_retitled},
      {"undo of the title", kUndo, archive + plans},
      {"redo of the title", kRedo, archive + plans_retitled},
      {"typed in Archive", archive_tab + "move 500 400\npress\nrelease\ntype Box of letters\n", archive_typed + plans_retitled},
      {"undo in Plans", plans_tab + kUndo, archive_typed + plans},
      {"undo in Archive", archive_tab + kUndo, archive + plans},
  };
  replay(notebook_folder(), both_sections, archive + plans, steps);
}

// --- Pages and sections ---

// Ctrl+N, then the new page's title typed (the caret starts in it).
const Step kNewPage{"new page", "modifiers control\nkey n\nmodifiers\n",
                    "Archive.one: \"Old notes\"\nPlans.one: \"Spring garden\" \"\"\n", 400};
const Step kTitled{"title typed", "type Seed list\n",
                   "Archive.one: \"Old notes\"\nPlans.one: \"Spring garden\" \"Seed list\"\n"};

// The new page's date and time lines, stored in its title, are compared as the window shows them.
TEST_F(EditingReplay, ANewPageAndItsTitleUndoneAndRedone) {
  std::vector<Step> steps = undone_and_redone(kPages, {kNewPage, kTitled});
  // The page comes back from its copy under a new identity, without the typing's journal: its title's
  // redo went with the page.
  steps.pop_back();
  replay(notebook_folder(), section_pages, kPages, steps);
}

// The page list panel's row of the new page (the second) dragged above the first reorders the pages.
TEST_F(EditingReplay, APageMovedUndoneAndRedone) {
  const Step moved{"page moved",
                   "move 1080 130\npress\nmove 1080 120\nmove 1080 100\nwait 100\nrelease\nwait 300\n",
                   "Archive.one: \"Old notes\"\nPlans.one: \"Seed list\" \"Spring garden\"\n"};
  std::vector<Step> steps = {kNewPage, kTitled};
  for (Step& step : undone_and_redone(kTitled.expected, {moved})) steps.push_back(std::move(step));
  replay(notebook_folder(), section_pages, kPages, steps);
}

// A section deleted from its tab's menu (its Delete chosen by typing it and Enter), into the recycle bin,
// then undone and redone: the section not shown, and the one shown, whose place the next one takes.
struct SectionDeleted {
  const char* name;
  const char* tab;  // the tab's middle
  std::string deleted;  // the sections' pages once it is in the recycle bin
};

class SectionDeletedReplay : public EditingReplay, public ::testing::WithParamInterface<SectionDeleted> {};

TEST_P(SectionDeletedReplay, IntoTheRecycleBinUndoneAndRedone) {
  const SectionDeleted& c = GetParam();
  const Step deleted{"section deleted",
                     std::string("move ") + c.tab + "\npress right\nrelease right\nwait 200\n" + kToDelete + "key Enter\n",
                     c.deleted, 600};
  replay(notebook_folder(), section_pages, kPages, undone_and_redone(kPages, {deleted}));
}

// Ctrl+Z pressed as soon as the tab's Delete is chosen, while the section is still being moved into the
// recycle bin on its job: the press waits for the job and then takes the section back out.
TEST_F(EditingReplay, AnUndoPressedAsTheSectionIsDeletedWaitsForTheDelete) {
  const std::string deleted = kRecycleBin + "/Archive.one: \"Old notes\"\nPlans.one: \"Spring garden\"\n";
  const Step at_once{"section deleted and undone at once",
                     "move 120 62\npress right\nrelease right\nwait 200\n" + kToDelete + "key Enter\nwait 50\n" + kUndo,
                     kPages, 1000};
  const std::vector<FolderText> states = replay(notebook_folder(), section_pages, kPages, {at_once});
  EXPECT_TRUE(std::ranges::any_of(states, [&](const FolderText& state) { return section_pages(state) == deleted; }))
      << "deleted first";
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(section_pages(states.back()), kPages);
}

INSTANTIATE_TEST_SUITE_P(
    Sections, SectionDeletedReplay,
    ::testing::Values(
        SectionDeleted{"NotShown", "120 62", kRecycleBin + "/Archive.one: \"Old notes\"\nPlans.one: \"Spring garden\"\n"},
        SectionDeleted{"Shown", "54 62", "Archive.one: \"Old notes\"\n" + kRecycleBin + "/Plans.one: \"Spring garden\"\n"}),
    [](const ::testing::TestParamInfo<SectionDeleted>& param) { return std::string(param.param.name); });

}  // namespace editing_replay_test
}  // namespace
