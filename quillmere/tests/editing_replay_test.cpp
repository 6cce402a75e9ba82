// Saving and undo in the running program, driven by replay scripts on the tests' own X screen over a
// notebook folder written by the notebook library: typing on a page, bold over a selection and a table
// from the palette, each undone back to the start and redone again. After every step the window's tree is
// dumped, and the section file itself, as the program publishes it, is read with the store library and
// must hold what the window showed, in the same order.
//
// A watcher thread reads the notebook folder every few milliseconds while the program runs and keeps
// each distinct published state; the script leaves each step time to be published before the next.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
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

// A page as text: its outlines sorted, each a list of paragraphs, a paragraph its runs joined by "|" with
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

void sort_outlines(PageText& page) { std::sort(page.outlines.begin(), page.outlines.end()); }

void stored_paragraphs(const std::vector<onestore::PageParagraph>& paragraphs, bool marks, std::vector<std::string>& out) {
  for (const onestore::PageParagraph& paragraph : paragraphs) {
    if (const auto* leaf = std::get_if<onestore::TextObject>(&paragraph.content)) {
      std::string line;
      std::uint64_t from = 0;
      for (const onestore::Span& span : leaf->text.spans) {
        std::string run = leaf->text.text.substr(from, span.end - from);
        from = span.end;
        if (!line.empty()) line += "|";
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
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto opened = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), std::move(bytes));
  if (!opened) return std::unexpected(onestore::to_string(opened.error()));
  auto pages = onestore::list_pages(*opened);
  if (!pages) return std::unexpected(onestore::to_string(pages.error()));
  SectionText section;
  for (const onestore::PageListEntry& entry : *pages) {
    auto page = onestore::open_page_model(*opened, entry.page);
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
};

Shown shown_in(const std::string& dump) {
  Shown shown;
  std::istringstream lines(dump);
  std::string line;
  std::size_t page_depth = std::string::npos;
  std::vector<std::string> outline;
  bool in_outline = false;
  const auto close_outline = [&] {
    for (std::string& paragraph : outline) paragraph = trimmed(std::move(paragraph));
    if (in_outline) add_outline(shown.page, std::move(outline), false);
    outline.clear();
    in_outline = false;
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

struct Step {
  std::string name;
  std::string keys;  // the script's lines
};

class EditingReplay : public WindowProgram {
 protected:
  // A notebook of two sections, "Plans" with the page "Spring garden" and "Archive" with "Old notes".
  std::string notebook_folder() {
    const std::string folder = path("Household");
    auto made = notebook::create_notebook(folder, path("listing"), 0x00E4A88A, page_called("Spring garden", 1));
    EXPECT_TRUE(made.has_value()) << notebook::to_string(made.error());
    if (!made) return folder;
    auto renamed = notebook::rename_notebook_item(*made, std::string(notebook::kFirstSectionName) + ".one", "Plans");
    EXPECT_TRUE(renamed.has_value()) << notebook::to_string(renamed.error());
    auto added = notebook::create_section(*made, "", "Archive", page_called("Old notes", 2));
    EXPECT_TRUE(added.has_value()) << notebook::to_string(added.error());
    return folder;
  }

  // Runs the steps on the notebook, the tree dumped before the first and after each; then checks that the
  // section files were published holding what the window showed at each dump, in order, and gives the
  // published states matched to the dumps (the first: the folder as the program found it).
  std::vector<FolderText> replay(const std::string& folder, const std::vector<Step>& steps) {
    std::string script = "resize 1180 760\nwait 100\naccessibility " + path("dump-0.txt") + "\nwait 200\n";
    for (std::size_t i = 0; i < steps.size(); ++i)
      // A few frames for the step to show, then time for the worker to publish it before the next.
      script += steps[i].keys + "wait 50\naccessibility " + path("dump-" + std::to_string(i + 1) + ".txt") +
                "\nwait 300\n";
    script += "quit\n";
    FolderWatch watch(folder);
    const Outcome outcome = run({folder}, on_screen({{"QUILLMERE_REPLAY", make_file("steps.txt", script)},
                                                     {"XDG_CACHE_HOME", path("cache")}}),
                                std::chrono::seconds(120));
    const std::vector<FolderText> states = watch.finish();
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    for (const char* fault : {"not saved", "failed", "Failed", "not available yet"})
      EXPECT_EQ(outcome.err.find(fault), std::string::npos) << outcome.err;

    std::vector<FolderText> matched;
    std::size_t next = 0;
    for (std::size_t i = 0; i <= steps.size(); ++i) {
      const std::string name = i == 0 ? std::string("the start") : steps[i - 1].name;
      SCOPED_TRACE(name);
      const std::string dump = slurp(path("dump-" + std::to_string(i) + ".txt"));
      const Shown shown = shown_in(dump);
      EXPECT_FALSE(shown.section.empty()) << dump;
      // The earliest state after the last one matched whose section holds the page as the window showed it.
      const auto holds = [&](const FolderText& state) {
        for (const auto& [file, section] : state)
          if (fs::path(file).filename() == shown.section)
            return std::find(section.shown.begin(), section.shown.end(), shown.page) != section.shown.end();
        return false;
      };
      std::size_t found = next;
      while (found < states.size() && !holds(states[found])) ++found;
      if (found == states.size()) {
        std::string seen;
        for (std::size_t s = next; s < states.size(); ++s) seen += "-- state " + std::to_string(s) + "\n" + to_string(states[s]);
        ADD_FAILURE() << "never published after " << name << "; the window showed\n"
                      << to_string(shown.page) << "published since the last step:\n"
                      << seen;
        return {};
      }
      matched.push_back(states[found]);
      next = found;
    }
    // Closing publishes nothing the window did not show last.
    EXPECT_EQ(to_string(states.back()), to_string(matched.back()));
    return matched;
  }
};

std::string stored_section(const FolderText& state, const std::string& file) {
  const auto section = state.find(file);
  return section == state.end() ? "no " + file : to_string(FolderText{*section});
}

// The page "Spring garden" of Plans.one as stored in a matched state.
std::string stored_plans(const FolderText& state) {
  const auto section = state.find("Plans.one");
  if (section == state.end()) return "no Plans.one";
  for (const PageText& page : section->second.stored)
    if (page.title == "Spring garden") return to_string(page);
  return "no page Spring garden";
}

// --- Page edits ---

TEST_F(EditingReplay, TypingBoldAndATableUndoneToTheStartAndRedone) {
  const std::string folder = notebook_folder();
  const Step typed{"typed", "move 500 400\npress\nrelease\ntype Seeds to order before March\n"};
  // The last word selected, then Ctrl+B; Right leaves the caret after it.
  const Step bold{"bold", "modifiers control shift\nkey Left\nmodifiers\nmodifiers control\nkey b\nmodifiers\nkey Right\n"};
  // The palette's Table opens the size grid; two columns, two rows.
  const Step table{"table", "modifiers control shift\nkey p\nmodifiers\nwait 50\ntype Table\nwait 50\nkey Enter\n"
                            "wait 50\nkey Right\nkey Right\nkey Down\nkey Enter\n"};
  const Step undo{"undo", kUndo}, redo{"redo", kRedo};
  const std::vector<FolderText> states = replay(folder, {typed, bold, table, undo, undo, undo, redo, redo, redo});
  ASSERT_EQ(states.size(), 10u);

  // Outlines in sorted order: the typed one sorts before the title's.
  const std::string title = "  outline\n    Spring garden\n";
  const std::string start = "page Spring garden\n" + title;
  const std::string after_typing = "page Spring garden\n  outline\n    Seeds to order before March\n" + title;
  const std::string after_bold = "page Spring garden\n  outline\n    Seeds to order before |*March*\n" + title;
  const std::string after_table = "page Spring garden\n  outline\n    Seeds to order before |*March*\n    [table 2x2]\n"
                                  "    \n    \n    \n    \n" + title;
  const std::string expected[] = {start,        after_typing, after_bold,   after_table, after_bold,
                                  after_typing, start,        after_typing, after_bold,  after_table};
  for (std::size_t i = 0; i < states.size(); ++i) EXPECT_EQ(stored_plans(states[i]), expected[i]) << "state " << i;
  // The other section is never written.
  for (const FolderText& state : states) EXPECT_EQ(stored_section(state, "Archive.one"), stored_section(states[0], "Archive.one"));
}

}  // namespace editing_replay_test
}  // namespace
