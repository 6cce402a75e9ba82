// The whole window as a user sees it, on the tests' own virtual X screen: a notebook of several sections
// opened by the program, its accessibility tree naming the ribbon's buttons, the section tabs and the tab
// row's tools; every ribbon control clicked (its place read from that tree) with Escape after each and no
// failure said; snapshots of the notebook, an open dropdown, the highlight palette and a tab being dragged
// at both sizes, of the start with nothing to open, and of both at scale 2; the Format Painter armed.
//
// The positions come from the tree a screen reader reads over a private accessibility bus while a first
// start runs (each node's extents, in pixels, which are points at scale 1): the second start's script is
// made from it, so a ribbon that moves its controls moves the clicks with them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "notebook/notebook.hpp"
#include "quillmere/desktop/tests/private_bus.hpp"
#include "quillmere/tests/window_fixture.hpp"

namespace {
namespace window_view_test {

using namespace quillmere::testing;

// Roles of the accessibility nodes the checks look for, as the screen reader names them.
const std::string kButton = "push button";
const std::string kCheckBox = "check box";
const std::string kTab = "page tab";
const std::string kEntry = "entry";
const std::string kComboBox = "combo box";

struct Node {
  int depth = 0;
  std::string role;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool placed = false;
  std::string label;
  bool popup = false;
};

// The reader's tree: "ROLE 'NAME' [STATES] (X,Y,W,H)" a line, two spaces a level.
std::vector<Node> read_tree(const std::string& text) {
  std::vector<Node> nodes;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    Node node;
    const auto first = line.find_first_not_of(' ');
    const auto name = line.find(" '");
    const auto states = line.rfind("' [");
    if (first == std::string::npos || name == std::string::npos || states == std::string::npos || states < name)
      continue;
    node.depth = static_cast<int>(first / 2);
    node.role = line.substr(first, name - first);
    node.label = line.substr(name + 2, states - name - 2);
    const auto states_end = line.find(']', states);
    node.popup = line.substr(states, states_end - states).find("has-popup") != std::string::npos;
    int x = 0, y = 0, w = 0, h = 0;
    if (states_end != std::string::npos &&
        std::sscanf(line.c_str() + states_end + 1, " (%d,%d,%d,%d)", &x, &y, &w, &h) == 4 && w > 0 && h > 0) {
      node.placed = true;
      node.x0 = static_cast<float>(x), node.y0 = static_cast<float>(y);
      node.x1 = static_cast<float>(x + w), node.y1 = static_cast<float>(y + h);
    }
    nodes.push_back(node);
  }
  return nodes;
}

const Node* find_node(const std::vector<Node>& nodes, const std::string& role, const std::string& label) {
  for (const Node& node : nodes)
    if (node.role == role && node.label == label) return &node;
  return nullptr;
}

std::string centre(const Node& node) {
  return std::to_string((node.x0 + node.x1) / 2) + " " + std::to_string((node.y0 + node.y1) / 2);
}

struct SectionFile {
  std::string name;  // the file's name without ".one"
  std::string page;
  std::optional<std::uint32_t> colour;  // 0x00BBGGRR
};

const SectionFile kSections[] = {
    {"Plans", "Spring garden", 0x00A9D1F7},
    {"Recipes", "Lentil soup", 0x00C3E6A8},
    {"Travel", "Harbour towns", std::nullopt},
    {"Reading", "Winter list", 0x00E0B4D6},
};

class WindowView : public WindowProgram {
 protected:
  // The notebook folder, written by the notebook library as the program writes a new one.
  std::string notebook_folder() {
    const std::string folder = path("Household");
    auto made = notebook::create_notebook(folder, path("listing"), 0x00E4A88A, page_called(kSections[0].page, 1));
    EXPECT_TRUE(made.has_value()) << notebook::to_string(made.error());
    if (!made) return folder;
    auto renamed =
        notebook::rename_notebook_item(*made, std::string(notebook::kFirstSectionName) + ".one", kSections[0].name);
    EXPECT_TRUE(renamed.has_value()) << notebook::to_string(renamed.error());
    for (std::size_t i = 1; i < std::size(kSections); ++i) {
      auto added = notebook::create_section(*made, "", kSections[i].name,
                                            page_called(kSections[i].page, static_cast<std::uint8_t>(i + 1)));
      EXPECT_TRUE(added.has_value()) << notebook::to_string(added.error());
    }
    for (const SectionFile& section : kSections) {
      auto coloured = notebook::set_section_file_color(*made, section.name + ".one", section.colour);
      EXPECT_TRUE(coloured.has_value()) << notebook::to_string(coloured.error());
    }
    return folder;
  }

  // The notebook opened, a line typed on its first page, and the tree read at 1440 × 900, then at
  // 1180 × 760 (where the ribbon has folded further and its controls stand elsewhere). The script's
  // dumps tell the reader when to read; the waits after them leave it the time (a wait counts frames,
  // which come slowly on a loaded machine, so the reader's walk fits well inside it).
  std::vector<Node> first_tree(const std::string& folder, const char* size = "1440") {
    const std::string read = path(std::string("read-") + size + ".txt");
    if (!fs::exists(read)) {
      if (!quillmere::desktop_testing::AccessibilityBus::available()) {
        ADD_FAILURE() << "no at-spi2-core or python3 for the screen reader";
        return {};
      }
      quillmere::desktop_testing::PrivateBus bus;
      quillmere::desktop_testing::AccessibilityBus a11y(bus);
      const std::string script = make_file("first.txt",
                                           "resize 1440 900\n"
                                           "wait 500\n"
                                           "move 700 520\n"
                                           "press\n"
                                           "release\n"
                                           "type Seeds to order before March\n"
                                           "wait 300\n"
                                           "accessibility " + path("tree-1440.txt") + "\n"
                                           "wait 5000\n"
                                           "resize 1180 760\n"
                                           "wait 500\n"
                                           "accessibility " + path("tree-1180.txt") + "\n"
                                           "wait 5000\n"
                                           "quit\n");
      const std::map<std::string, std::optional<std::string>> bus_env = {
          {"DBUS_SESSION_BUS_ADDRESS", bus.address()}, {"XDG_RUNTIME_DIR", bus.folder().string()}};
      auto program_env = on_screen({{"QUILLMERE_REPLAY", script}, {"XDG_CACHE_HOME", path("cache")}});
      program_env.insert(bus_env.begin(), bus_env.end());
      const Running program = start({folder}, program_env);
      const Running reader = start_command({"/usr/bin/python3", QUILLMERE_ACCESS_CLIENT, "Quillmere",
                                            "file:" + path("tree-1440.txt"), "tree", "say:==",
                                            "file:" + path("tree-1180.txt"), "tree"},
                                           bus_env);
      const Outcome read_outcome = finish(reader, std::chrono::seconds(300));
      const Outcome outcome = finish(program, std::chrono::seconds(300));
      EXPECT_EQ(read_outcome.status, 0) << read_outcome.err;
      EXPECT_EQ(outcome.status, 0) << outcome.err;
      const auto split = read_outcome.out.find("==\n");
      EXPECT_NE(split, std::string::npos) << read_outcome.out;
      if (split == std::string::npos) return {};
      std::ofstream(path("read-1440.txt")) << read_outcome.out.substr(0, split);
      std::ofstream(path("read-1180.txt")) << read_outcome.out.substr(split + 3);
    }
    return read_tree(slurp(read));
  }

  // The notebook opened with the replay `script` while the tests' screen reader runs `steps` on a private
  // accessibility bus; both given `limit`. The reader's outcome, then the program's.
  std::pair<Outcome, Outcome> run_with_reader(const std::string& script, const std::vector<std::string>& steps,
                                              std::chrono::seconds limit) {
    const std::string folder = notebook_folder();
    quillmere::desktop_testing::PrivateBus bus;
    quillmere::desktop_testing::AccessibilityBus a11y(bus);
    const std::map<std::string, std::optional<std::string>> bus_env = {
        {"DBUS_SESSION_BUS_ADDRESS", bus.address()}, {"XDG_RUNTIME_DIR", bus.folder().string()}};
    auto program_env = on_screen({{"QUILLMERE_REPLAY", script}, {"XDG_CACHE_HOME", path("cache")}});
    program_env.insert(bus_env.begin(), bus_env.end());
    const Running program = start({folder}, program_env);
    std::vector<std::string> command{"/usr/bin/python3", QUILLMERE_ACCESS_CLIENT, "Quillmere"};
    command.insert(command.end(), steps.begin(), steps.end());
    const Running reader = start_command(command, bus_env);
    Outcome read_outcome = finish(reader, limit);
    return {std::move(read_outcome), finish(program, limit)};
  }
};

// What the program may say on standard error while the script runs: its start-up lines and the leak
// checker's list of the suppressions it used at the exit (a system library's, from the sanitizer's own
// file).
std::vector<std::string> failure_lines(const std::string& err) {
  std::vector<std::string> failures;
  std::istringstream lines(err);
  std::string line;
  bool suppressions = false;
  while (std::getline(lines, line)) {
    if (line == "Suppressions used:") {
      suppressions = true;
      if (!failures.empty() && failures.back().starts_with("-----")) failures.pop_back();
      continue;
    }
    if (suppressions) {
      suppressions = !line.starts_with("-----");
      continue;
    }
    if (line.empty() || line.starts_with("Canvas GPU:") || line.starts_with("Scale factor") ||
        (line.starts_with("Using ") && line.find(" for ") != std::string::npos))
      continue;
    failures.push_back(line);
  }
  return failures;
}

// The reader's "about" lines by the name each begins with: what follows the name's ": ".
std::map<std::string, std::string> heard_by_name(const std::string& out) {
  std::map<std::string, std::string> heard;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (const auto colon = line.find(": "); colon != std::string::npos) heard[line.substr(0, colon)] = line.substr(colon + 2);
  return heard;
}

TEST_F(WindowView, TheTreeNamesTheRibbonTheTabsAndTheTools) {
  const std::vector<Node> tree = first_tree(notebook_folder());
  ASSERT_FALSE(tree.empty());
  std::string dump;
  for (const Node& node : tree) dump += node.role + " " + node.label + "\n";
  // The ribbon's buttons at this width, each named by its command's label without the trailing "…" (the
  // drawing group has folded away here, the first to go).
  for (const char* label : {"Back", "Forward", "Undo", "Redo", "Paste", "Cut", "Copy", "Format Painter", "Styles",
                            "Bold", "Italic", "Underline", "Highlight", "Font Color", "Bullets", "Numbering", "Table",
                            "Picture", "Link", "Date", "Equation", "Attach File", "Record Audio", "Record Video",
                            "Page Color", "Zoom Out", "Actual Size", "Zoom In"})
    EXPECT_TRUE(find_node(tree, kButton, label)) << label << " in\n" << dump;
  for (const SectionFile& section : kSections) EXPECT_TRUE(find_node(tree, kTab, section.name)) << section.name;
  // The search box: its field, and the scope button beside it.
  EXPECT_TRUE(find_node(tree, kEntry, "Search")) << dump;
  for (const char* tool : {"Search In", "New Page", "Page List"})
    EXPECT_TRUE(find_node(tree, kButton, tool)) << tool << " in\n" << dump;
  // The script's own dump names them too, and the typed line on the page, under the page's node.
  const std::string written = slurp(path("tree-1440.txt"));
  EXPECT_NE(written.find("push button Bold"), std::string::npos) << written;
  EXPECT_NE(written.find(" = Seeds to order before March"), std::string::npos) << written;
}

// A screen reader on the accessibility bus clicks a ribbon button through its action, as a user of one
// would: the button's menu opens, and the program's own dump of the next tree holds its rows. (The
// request is posted behind the script's frame ticks, so the later dump, not the reader, looks for the
// menu: on a loaded machine the ticks run far behind the clock.)
TEST_F(WindowView, AScreenReaderOpensARibbonMenuThroughItsAction) {
  if (!quillmere::desktop_testing::AccessibilityBus::available())
    GTEST_SKIP() << "no at-spi2-core or python3 for the screen reader";
  const std::string before = path("reader-before.txt"), after = path("reader-after.txt");
  const std::string script = make_file("reader.txt", "resize 1440 900\nwait 500\naccessibility " + before +
                                                         "\nwait 6000\naccessibility " + after + "\nquit\n");
  const auto [read_outcome, outcome] = run_with_reader(
      script, {"file:" + before, "do:More Insert Options:click", "say:clicked"}, std::chrono::seconds(120));
  EXPECT_EQ(read_outcome.status, 0) << read_outcome.err;
  EXPECT_NE(read_outcome.out.find("clicked"), std::string::npos) << read_outcome.out;
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(slurp(before).find("menu item Screen Clipping"), std::string::npos);
  EXPECT_NE(slurp(after).find("menu item Screen Clipping"), std::string::npos) << slurp(after);
}

// A screen reader clicks a dialog's buttons through their "click" action, as it clicks the ribbon's: the
// password dialog opened from the palette, its Set Password… clicked shows the new password's fields, and
// its Cancel then closes the dialog. Each dump of the program tells the reader when to act; the later
// dump, not the reader, looks for the effect.
TEST_F(WindowView, AScreenReaderClicksADialogsButtons) {
  if (!quillmere::desktop_testing::AccessibilityBus::available())
    GTEST_SKIP() << "no at-spi2-core or python3 for the screen reader";
  const std::string opened = path("dialog-opened.txt"), set = path("dialog-set.txt");
  const std::string closed = path("dialog-closed.txt");
  const std::string script = make_file(
      "buttons.txt", "resize 1440 900\nwait 500\nmodifiers control shift\nkey p\nmodifiers\nwait 300\n"
                     "type Password Protect This Section\nwait 300\nkey Enter\nwait 600\naccessibility " + opened +
                     "\nwait 6000\naccessibility " + set + "\nwait 6000\naccessibility " + closed + "\nquit\n");
  const auto [read_outcome, outcome] =
      run_with_reader(script,
                      {"file:" + opened, "do:Set Password\u2026:click", "say:set", "file:" + set, "do:Cancel:click",
                       "say:cancelled"},
                      std::chrono::seconds(180));
  EXPECT_EQ(read_outcome.status, 0) << read_outcome.err;
  EXPECT_NE(read_outcome.out.find("cancelled"), std::string::npos) << read_outcome.out;
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(slurp(opened).find("push button Set Password\u2026"), std::string::npos) << slurp(opened);
  EXPECT_NE(slurp(set).find("Confirm Password"), std::string::npos) << slurp(set);
  EXPECT_EQ(slurp(closed).find("dialog Password Protection"), std::string::npos) << slurp(closed);
}

// What a screen reader on the accessibility bus is told beyond names: the search field's hint; the search
// scope menu's heading, a row's keyboard shortcut and its check items (the scope shown checked); the
// password dialog's fields, password entries. The script opens the menu from the keyboard (Ctrl+E, Tab
// to Search In, Space), then the dialog from the palette and its Set Password… (a click); each dump
// tells the reader when to read, and the waits after them leave it the time.
TEST_F(WindowView, AScreenReaderHearsShortcutsHeadingsCheckItemsAndPasswords) {
  if (!quillmere::desktop_testing::AccessibilityBus::available())
    GTEST_SKIP() << "no at-spi2-core or python3 for the screen reader";
  const std::string menu = path("scope-menu.txt"), form = path("password-dialog.txt");
  const std::string script = make_file(
      "about.txt", "resize 1440 900\nwait 500\nmodifiers control\nkey e\nmodifiers\nwait 400\nkey Tab\nwait 200\n"
                   "key Space\nwait 400\naccessibility " + menu + "\nwait 6000\nkey Escape\nwait 300\nkey Escape\n"
                   "wait 300\nmodifiers control shift\nkey p\nmodifiers\nwait 300\ntype Password Protect This Section\n"
                   "wait 300\nkey Enter\nwait 600\nmove 713 206\npress\nrelease\nwait 600\naccessibility " + form +
                   "\nwait 6000\nquit\n");
  const auto [read_outcome, outcome] =
      run_with_reader(script,
                      {"file:" + menu, "about:Search~entry", "about:Search In:~heading", "about:Find on This Page",
                       "about:All Notebooks", "about:This Notebook", "file:" + form, "about:Enter Password",
                       "about:Confirm Password"},
                      std::chrono::seconds(180));
  EXPECT_EQ(read_outcome.status, 0) << read_outcome.err;
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  std::map<std::string, std::string> heard = heard_by_name(read_outcome.out);
  const auto has = [&](const std::string& name, const std::string& part) {
    EXPECT_NE(heard[name].find(part), std::string::npos)
        << name << " lacks " << part << "\n" << read_outcome.out << "\nThe program's tree:\n" << slurp(form);
  };
  has("Search", "entry [");
  has("Search", "placeholder-text=Search All Notebooks (Ctrl+E)");
  has("Search In:", "heading [");
  has("Find on This Page", "menu item [");
  has("Find on This Page", "keyshortcuts=Ctrl+F");
  has("All Notebooks", "check menu item [");
  has("All Notebooks", "checked");
  has("This Notebook", "check menu item [");
  EXPECT_EQ(heard["This Notebook"].find("checked"), std::string::npos) << heard["This Notebook"];
  for (const char* field : {"Enter Password", "Confirm Password"}) {
    has(field, "password text [");
    EXPECT_EQ(heard[field].find("placeholder-text"), std::string::npos) << heard[field];
  }
}

// A screen reader reads the notebook list as a tree and opens a section from it: the notebook's row is a
// tree item that can fold and is unfolded, a section's row one that cannot fold; the section's row
// clicked through its "click" action opens that section as a pointer's click does, and the program's
// later dump shows its page. (The list is shown from the palette first.)
TEST_F(WindowView, AScreenReaderOpensASectionFromTheNotebookList) {
  if (!quillmere::desktop_testing::AccessibilityBus::available())
    GTEST_SKIP() << "no at-spi2-core or python3 for the screen reader";
  const std::string shown = path("list-shown.txt"), opened = path("list-opened.txt");
  const std::string script = make_file(
      "list.txt", "resize 1440 900\nwait 500\nmodifiers control shift\nkey p\nmodifiers\nwait 300\n"
                  "type Notebook List\nwait 300\nkey Enter\nwait 800\naccessibility " + shown +
                  "\nwait 6000\naccessibility " + opened + "\nquit\n");
  const auto [read_outcome, outcome] = run_with_reader(
      script, {"file:" + shown, "about:Household~tree item", "about:Travel~tree item", "do:Travel~tree item:click",
               "say:clicked"},
      std::chrono::seconds(180));
  EXPECT_EQ(read_outcome.status, 0) << read_outcome.err;
  EXPECT_NE(read_outcome.out.find("clicked"), std::string::npos) << read_outcome.out;
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  std::map<std::string, std::string> heard = heard_by_name(read_outcome.out);
  for (const char* part : {"tree item [", "expandable", "expanded"})
    EXPECT_NE(heard["Household"].find(part), std::string::npos) << part << "\n" << read_outcome.out;
  EXPECT_NE(heard["Travel"].find("tree item ["), std::string::npos) << read_outcome.out;
  EXPECT_EQ(heard["Travel"].find("expandable"), std::string::npos) << read_outcome.out;
  EXPECT_EQ(slurp(shown).find("list item Harbour towns"), std::string::npos) << slurp(shown);
  EXPECT_NE(slurp(opened).find("tree item Travel [selected]"), std::string::npos) << slurp(opened);
  EXPECT_NE(slurp(opened).find("list item Harbour towns [selected]"), std::string::npos) << slurp(opened);
}

TEST_F(WindowView, EveryRibbonControlClickedSaysNoFailure) {
  const std::string folder = notebook_folder();
  const std::vector<Node> tree = first_tree(folder);
  ASSERT_FALSE(tree.empty());
  const Node* first_tab = find_node(tree, kTab, kSections[0].name);
  ASSERT_NE(first_tab, nullptr);
  // The ribbon is what lies above the tab row.
  std::string script = "resize 1440 900\nwait 500\n";
  std::size_t clicked = 0;
  for (const Node& node : tree) {
    const bool control = node.role == kButton || node.role == kCheckBox || node.role == kComboBox;
    if (!control || !node.placed || node.y1 > first_tab->y0) continue;
    // The window's own controls would close or shrink it.
    if (node.label == "Close" || node.label == "Minimize" || node.label == "Maximize" || node.label == "Restore") continue;
    script += "move " + centre(node) + "\npress\nrelease\nwait 100\nkey Escape\nwait 50\n";
    ++clicked;
  }
  EXPECT_GT(clicked, 25u);
  script += "quit\n";
  // The dialogs some controls open are cancelled.
  const Outcome outcome = run({folder},
                              on_screen({{"QUILLMERE_REPLAY", make_file("clicks.txt", script)},
                                         {"XDG_CACHE_HOME", path("cache")},
                                         kDialogStandIn,
                                         {"QUILLMERE_STANDIN_STATUS", "1"}}),
                              std::chrono::seconds(300));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(failure_lines(outcome.err), std::vector<std::string>{}) << outcome.err;
}

TEST_F(WindowView, SnapshotsOfTheNotebookADropdownAndADraggedTab) {
  const std::string folder = notebook_folder();
  struct Size {
    const char* name;
    const char* size;
    const char* dropdown;  // a dropdown of the ribbon at that width
  };
  for (const Size& size : {Size{"1440", "1440 900", "More Insert Options"}, Size{"1180", "1180 760", "Insert"}}) {
    SCOPED_TRACE(size.name);
    // The ribbon's and the tabs' places at this size, from the first start.
    const std::vector<Node> tree = first_tree(folder, size.name);
    // A dropdown, and the arrow beside the highlight button opening its palette.
    const Node* dropdown = find_node(tree, kButton, size.dropdown);
    const Node* highlight = find_node(tree, kButton, "Highlight Options");
    const Node* tab = find_node(tree, kTab, kSections[1].name);
    ASSERT_NE(dropdown, nullptr) << size.dropdown;
    ASSERT_NE(highlight, nullptr);
    ASSERT_NE(tab, nullptr);
    std::string script = "resize " + std::string(size.size) + "\nwait 500\n";
    for (const char* appearance : {"light", "dark"}) {
      const std::string stem = path(std::string(size.name) + "-" + appearance);
      script += std::string("appearance ") + appearance + "\nwait 300\n" + "snapshot " + stem + "-notebook.png\nwait 100\n";
      for (const auto& [node, view] : {std::pair{dropdown, "dropdown"}, std::pair{highlight, "palette"}})
        script += "move " + centre(*node) + "\npress\nrelease\nwait 300\nsnapshot " + stem + "-" + view +
                  ".png\nwait 100\nkey Escape\nwait 100\n";
      // The tab pressed and moved half its width to the right, shown before the release.
      const float dx = (tab->x1 - tab->x0) / 2;
      script += "move " + centre(*tab) + "\npress\nmove " + std::to_string((tab->x0 + tab->x1) / 2 + dx / 2) + " " +
                std::to_string((tab->y0 + tab->y1) / 2) + "\nmove " + std::to_string((tab->x0 + tab->x1) / 2 + dx) +
                " " + std::to_string((tab->y0 + tab->y1) / 2) + "\nwait 200\nsnapshot " + stem +
                "-drag.png\nwait 100\nrelease\nwait 200\n";
    }
    script += "quit\n";
    const Outcome outcome =
        run({folder}, on_screen({{"QUILLMERE_REPLAY", make_file(std::string("shots-") + size.name + ".txt", script)},
                                 {"XDG_CACHE_HOME", path("cache")}}),
            std::chrono::seconds(200));
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    for (const char* appearance : {"light", "dark"})
      for (const char* view : {"notebook", "dropdown", "palette", "drag"}) {
        const std::string name = std::string(size.name) + "-" + appearance + "-" + view;
        EXPECT_TRUE(draw::testing::matches_reference("window-" + name, png(path(name + ".png")), kAllowed, "../app"));
      }
  }
}

// The automatic snapshots at scale 2 (the most the program takes), light and dark: the notebook, and
// the welcome view of a start with nothing to open.
TEST_F(WindowView, SnapshotsAtScaleTwo) {
  const std::string folder = notebook_folder();
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"notebook", {folder, "--screenshot", path("notebook-2x")}},
      {"welcome", {"--screenshot", path("welcome-2x")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome =
        run(c.args, on_screen({{"QUILLMERE_SCREENSHOT_SIZE", "1180x760"}, {"XDG_CACHE_HOME", path("cache")},
                               {"XDG_CONFIG_HOME", path("config")}}));
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    for (const char* appearance : {"light", "dark"}) {
      const draw::testing::Image image = png(path(std::string(c.name) + "-2x-" + appearance + ".png"));
      EXPECT_EQ(image.width, 2360u);
      EXPECT_EQ(image.height, 1520u);
      EXPECT_TRUE(draw::testing::matches_reference(std::string("window-") + c.name + "-1180-" + appearance + "-2x",
                                                   image, kAllowed, "../app"));
    }
  }
}

// Format Painter given from the command palette with the caret in the page: the painter holds the
// caret's format, and the ribbon shows its button pressed until the painter is used or put down.
TEST_F(WindowView, SnapshotsOfTheArmedFormatPainter) {
  const std::string folder = notebook_folder();
  const std::string shot = path("painter.png");
  const std::string script = "resize 1180 760\nwait 1500\nmodifiers control shift\nkey p\nmodifiers\nwait 300\n"
                             "type Format Painter\nwait 300\nkey Enter\nwait 300\nmove 1170 750\nwait 400\n"
                             "snapshot " + shot + "\nwait 100\nquit\n";
  const Outcome outcome = run({folder}, on_screen({{"QUILLMERE_REPLAY", make_file("painter.txt", script)},
                                                   {"XDG_CACHE_HOME", path("cache")}, {"XDG_CONFIG_HOME", path("config")}}));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(failure_lines(outcome.err), std::vector<std::string>{}) << outcome.err;
  EXPECT_TRUE(draw::testing::matches_reference("window-format-painter-armed", png(shot), kAllowed, "../app"));
}

// Started with nothing to open and an empty settings and cache home: the welcome view, its title and its
// rows, with no toolbar strip in a window the desktop decorates.
TEST_F(WindowView, TheWelcomeViewLightAndDark) {
  std::string script;
  for (const char* size : {"1440 900", "1180 760"})
    for (const char* appearance : {"light", "dark"}) {
      std::string name(size);
      name = name.substr(0, name.find(' ')) + "-" + appearance;
      script += std::string("resize ") + size + "\nappearance " + appearance + "\nwait 400\nsnapshot " +
                path("welcome-" + name + ".png") + "\nwait 100\n";
    }
  script += "quit\n";
  const Outcome outcome = run({}, on_screen({{"QUILLMERE_REPLAY", make_file("welcome.txt", script)},
                                             {"XDG_CACHE_HOME", path("cache")}, {"XDG_CONFIG_HOME", path("config")}}));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(failure_lines(outcome.err), std::vector<std::string>{}) << outcome.err;
  for (const char* name : {"1440-light", "1440-dark", "1180-light", "1180-dark"})
    EXPECT_TRUE(draw::testing::matches_reference(std::string("window-welcome-") + name,
                                                 png(path(std::string("welcome-") + name + ".png")), kAllowed, "../app"));
}

// The desktop's dark preference followed while the program runs: the stand-in portal on the test's own
// bus says light at the start; once the window has shown the page light it says dark and signals the
// change, and the window's next snapshot is dark.
TEST_F(WindowProgram, TheDesktopsDarkPreferenceIsFollowedWhileTheWindowIsOpen) {
  const std::string section = section_copy("live.one");
  quillmere::desktop_testing::PrivateBus bus;
  quillmere::desktop_testing::FakePortal portal(bus.address(), {{"org.freedesktop.appearance", "color-scheme", 2u}});
  const std::string light = path("live-light.png"), dark = path("live-dark.png");
  const std::string script = make_file(
      "live.txt", "resize 640 400\nwait 1000\nsnapshot " + light + "\nwait 8000\nsnapshot " + dark + "\nwait 300\nquit\n");
  // Nothing of the machine's own desktop may decide the look.
  const Running program = start({"--page", section, "Page 1: launch report data"},
                                on_screen({{"QUILLMERE_REPLAY", script},
                                           {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
                                           {"XDG_CURRENT_DESKTOP", std::nullopt},
                                           {"GTK_THEME", std::nullopt}}));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!fs::exists(light) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(fs::exists(light));
  portal.set_setting("org.freedesktop.appearance", "color-scheme", 1u);
  portal.emit_setting_changed("org.freedesktop.appearance", "color-scheme", 1u);
  const Outcome outcome = finish(program, std::chrono::seconds(180));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(draw::testing::matches_reference("window-live-light", png(light), kAllowed, "../app"));
  EXPECT_TRUE(draw::testing::matches_reference("window-live-dark", png(dark), kAllowed, "../app"));
}

// On KDE the page's menu and the window's strip take the colours of the user's scheme: the fixture's
// dark kdeglobals under the test's own configuration folder, the portal asking for dark.
TEST_F(WindowProgram, OnKdeTheMenuAndStripTakeTheSchemesColours) {
  const std::string section = section_copy("kde.one");
  const fs::path config = path("config");
  fs::create_directories(config);
  for (const char* name : {"kdeglobals", "kwinrc"})
    fs::copy_file(std::string(QUILLMERE_TESTDATA) + "/desktop/kde/" + name, config / name);
  quillmere::desktop_testing::PrivateBus bus;
  quillmere::desktop_testing::FakePortal portal(bus.address(), {{"org.freedesktop.appearance", "color-scheme", 1u}});
  const std::string shot = path("kde-menu.png");
  const std::string script = make_file("kde.txt", "resize 640 400\nwait 1000\nmove 406 238\npress right\nrelease right\n"
                                                  "wait 1500\nsnapshot " + shot + "\nwait 300\nquit\n");
  const Outcome outcome = run({"--page", section, "Page 1: launch report data"},
                              on_screen({{"QUILLMERE_REPLAY", script},
                                         {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
                                         {"XDG_CURRENT_DESKTOP", "KDE"},
                                         {"XDG_CONFIG_HOME", config.string()},
                                         {"XDG_CONFIG_DIRS", path("no-system-config")},
                                         {"GTK_THEME", std::nullopt}}),
                              std::chrono::seconds(180));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(draw::testing::matches_reference("window-kde-menu-dark", png(shot), kAllowed, "../app"));
}

}  // namespace window_view_test
}  // namespace
