// The notebook search in the running program: a notebook of three sections written by the notebook
// library, each with a page whose title holds "budget", opened as `quillmere FOLDER`; a replay script
// opens the search (Ctrl+E), types the query, walks the results with Down and opens one with Enter,
// then opens the search again and narrows it with the scope menu to the section now shown. The
// window's accessibility tree, dumped at each step, holds the results as list-box options and the
// shown page as the page list's selected row. Find on the page walks its matches with F3. An input
// method's composition, delivered as the window system's events, is drawn in the search field but is
// not searched for until it is committed.
//
// The places are the window's at 1000 × 700: the popup's scope label at (600, 90), the scope menu's
// "This Section" row at (597, 173).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "notebook/notebook.hpp"
#include "onestore/onestore.hpp"
#include "quillmere/tests/window_fixture.hpp"

namespace {
namespace search_replay_test {

using namespace quillmere::testing;

// The results the tree lists: the labels of the items of its "Search results" list box, in order.
std::vector<std::string> result_titles(const std::string& tree) {
  std::vector<std::string> titles;
  std::size_t at = tree.find("list box Search results\n");
  if (at == std::string::npos) return titles;
  at = tree.find('\n', at) + 1;
  const std::string item = "list item ";
  while (at < tree.size()) {
    std::string line = tree.substr(at, tree.find('\n', at) - at);
    at += line.size() + 1;
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || line.compare(start, item.size(), item) != 0) {
      if (line.find("label ") != std::string::npos) continue;  // a heading
      break;
    }
    line = line.substr(start + item.size());
    if (const std::size_t mark = line.find(" ["); mark != std::string::npos) line.resize(mark);
    titles.push_back(line);
  }
  return titles;
}

class SearchReplay : public WindowProgram {
 protected:
  // "Plans" (Budget plans), "Trips" (Trips, Trip budget), "Ideas" (Ideas, Budget ideas).
  std::string notebook_folder() {
    const char* const names[] = {"Plans", "Trips", "Ideas"};
    const std::string folder = sections_notebook(path("Household"), path("listing"), names, "Budget plans");
    const char* const trips[] = {"Trip budget"};
    const char* const ideas[] = {"Budget ideas"};
    add_section_pages(folder + "/Trips.one", trips, 20);
    add_section_pages(folder + "/Ideas.one", ideas, 21);
    return folder;
  }
};

const std::string kSearch = "modifiers control\nkey e\nmodifiers\nwait 400\n";

TEST_F(SearchReplay, ResultsShownOneOpenedAndTheScopeNarrowsThem) {
  const std::string folder = notebook_folder();
  const std::string all = path("all.txt"), opened = path("opened.txt"), narrowed = path("narrowed.txt");
  const std::string script = make_file(
      "search.txt", "resize 1000 700\nwait 1500\n" + kSearch + "type budget\nwait 1500\n" +
                        "accessibility " + all + "\nsnapshot " + path("results.png") + "\n" +
                        // The second result, in another section, opened from the keyboard.
                        "key Down\nwait 300\nkey Down\nwait 300\nkey Enter\nwait 1500\n" +
                        "accessibility " + opened + "\nsnapshot " + path("opened.png") + "\n" +
                        // Searched again, narrowed to the section now shown.
                        kSearch + "move 600 90\npress\nrelease\nwait 500\nsnapshot " + path("menu.png") +
                        "\nmove 597 173\npress\nrelease\nwait 800\n" + "accessibility " + narrowed +
                        "\nsnapshot " + path("narrowed.png") + "\nwait 200\nquit\n");
  const Outcome outcome = run({folder}, on_screen({{"QUILLMERE_REPLAY", script}, {"XDG_CACHE_HOME", path("cache")},
                                                   {"XDG_CONFIG_HOME", path("config")}}),
                              std::chrono::seconds(120));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::vector<std::string> every{"Budget plans", "Trip budget", "Budget ideas"};
  std::vector<std::string> found = result_titles(slurp(all));
  std::ranges::sort(found);
  std::vector<std::string> sorted = every;
  std::ranges::sort(sorted);
  EXPECT_EQ(found, sorted) << slurp(all) << outcome.err;

  const std::string after = slurp(opened);
  const std::vector<std::string> listed = result_titles(after);
  EXPECT_TRUE(listed.empty()) << "the popup closed once a result was chosen\n" << after;
  const std::string chosen = result_titles(slurp(all)).at(1);
  EXPECT_NE(after.find("list item " + chosen + " [selected]"), std::string::npos) << chosen << "\n" << after;

  const std::string section = chosen == "Budget plans" ? "Plans" : chosen == "Trip budget" ? "Trips" : "Ideas";
  EXPECT_EQ(result_titles(slurp(narrowed)), std::vector<std::string>{chosen})
      << "This Section: only " << section << "\n" << slurp(narrowed) << outcome.err;
  EXPECT_TRUE(draw::testing::matches_reference("search-results", png(path("results.png")), kAllowed, "../app"));
  EXPECT_TRUE(draw::testing::matches_reference("search-narrowed", png(path("narrowed.png")), kAllowed, "../app"));
}

// The popup's "Open Search Results Pane" button (at (600, 304) under three results) closes the popup and
// shows the pane, sorted by date modified, listing the results of the query it keeps.
TEST_F(SearchReplay, ThePopupsPaneButtonShowsTheResultsPane) {
  const std::string folder = notebook_folder();
  const std::string shown = path("pane.txt");
  const std::string script = make_file("pane-button.txt", "resize 1000 700\nwait 1500\n" + kSearch +
                                                              "type budget\nwait 1500\nmove 600 304\npress\nrelease\n"
                                                              "wait 1500\naccessibility " + shown + "\nwait 200\nquit\n");
  const Outcome outcome = run({folder}, on_screen({{"QUILLMERE_REPLAY", script}, {"XDG_CACHE_HOME", path("cache")},
                                                   {"XDG_CONFIG_HOME", path("config")}}),
                              std::chrono::seconds(120));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string tree = slurp(shown);
  EXPECT_NE(tree.find("Search Results"), std::string::npos) << tree << outcome.err;
  EXPECT_NE(tree.find("Sort by Date Modified"), std::string::npos) << tree;
  EXPECT_NE(tree.find("Trip budget"), std::string::npos) << tree;
  EXPECT_EQ(tree.find("Open Search Results Pane"), std::string::npos) << "the popup stays open\n" << tree;
}

// The count names a match as soon as the typed query finds one: "budget" only in the shown page's title.
TEST_F(SearchReplay, TheFindCountNamesTheOnlyMatchOnceTyped) {
  const std::string folder = notebook_folder();
  const std::string typed = path("typed.txt");
  const std::string script = make_file("find.txt", "resize 1000 700\nwait 1500\nmodifiers control\nkey f\nmodifiers\n"
                                                   "wait 300\ntype budget\nwait 500\naccessibility " + typed +
                                                   "\nwait 200\nquit\n");
  const Outcome outcome = run({folder}, on_screen({{"QUILLMERE_REPLAY", script}, {"XDG_CACHE_HOME", path("cache")},
                                                   {"XDG_CONFIG_HOME", path("config")}}),
                              std::chrono::seconds(120));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(slurp(typed).find("label Match 1 of 1\n"), std::string::npos) << slurp(typed) << outcome.err;
}

// Find on the page from the keyboard as the window takes it: Ctrl+F, the query typed into the find
// field, F3 twice to the second of the page's three matches, Shift+F3 back to the first.
TEST_F(SearchReplay, F3StepsThroughThePagesMatchesAndShiftF3Back) {
  const std::string folder = notebook_folder();
  const std::string first = path("first.txt"), second = path("second.txt"), back = path("back.txt");
  const std::string script = make_file(
      "find.txt", "resize 1000 700\nwait 1500\n"
                  // Two more on the page, under its title.
                  "move 300 400\npress\nrelease\nwait 300\ntype budget and budget\nwait 300\n"
                  "modifiers control\nkey f\nmodifiers\nwait 300\ntype budget\nwait 500\n"
                  "key F3\nwait 300\naccessibility " + first + "\nkey F3\nwait 300\naccessibility " + second +
                  "\nmodifiers shift\nkey F3\nmodifiers\nwait 300\naccessibility " + back + "\nwait 200\nquit\n");
  const Outcome outcome = run({folder}, on_screen({{"QUILLMERE_REPLAY", script}, {"XDG_CACHE_HOME", path("cache")},
                                                   {"XDG_CONFIG_HOME", path("config")}}),
                              std::chrono::seconds(120));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(slurp(first).find("Match 1 of 3"), std::string::npos) << slurp(first) << outcome.err;
  EXPECT_NE(slurp(second).find("Match 2 of 3"), std::string::npos) << slurp(second);
  EXPECT_NE(slurp(back).find("Match 1 of 3"), std::string::npos) << slurp(back);
}

// The page at `index` of the section file given a page colour at `time32` (seconds since 1980) by the
// store library's writer, as a later edit of the page; the file replaced by the new image.
void change_page_at(const std::string& file, std::size_t index, std::uint32_t time32) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  in.close();
  auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), bytes);
  ASSERT_TRUE(section.has_value()) << file;
  auto pages = onestore::list_pages(*section);
  ASSERT_TRUE(pages.has_value() && index < pages->size()) << file;
  const std::uint64_t at = std::uint64_t{time32} * 10'000'000 + 119'600'064'000'000'000ull;
  const onestore::Op coloured = onestore::op::Page{(*pages)[index].page, onestore::page_op::Color{0x00DDFDFDu}};
  ASSERT_TRUE(onestore::apply_ops(*section, "Ann", onestore::Edit{at, {coloured}}).has_value()) << file;
  ASSERT_TRUE(onestore::commit_section(*section).has_value());
  const std::vector<std::uint8_t> image = onestore::current_image(*section);
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
}

// Search Results sorted by Date Modified, newest first, list each page by when it last changed, not by
// when it was made: every page was made on 12 May 2024; "Budget plans" (in the section shown, read
// through the window's own handle) changed on 15 January 2025 and "Budget ideas" (read from its file)
// on 15 March 2025.
TEST_F(SearchReplay, ResultsByDateModifiedFollowEachPagesLastChange) {
  const std::string folder = notebook_folder();
  change_page_at(folder + "/Plans.one", 0, 1'421'409'600);
  change_page_at(folder + "/Ideas.one", 1, 1'426'507'200);
  const std::string results = path("results.txt");
  const std::string script = make_file(
      "dated.txt", "resize 1180 760\nwait 1500\nmodifiers alt\nkey o\nmodifiers\nwait 300\ntype budget\n"
                   "wait 2000\naccessibility " + results + "\nwait 200\nquit\n");
  const Outcome outcome = run({folder}, on_screen({{"QUILLMERE_REPLAY", script}, {"XDG_CACHE_HOME", path("cache")},
                                                   {"XDG_CONFIG_HOME", path("config")}, {"TZ", "UTC"}}),
                              std::chrono::seconds(120));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // The pane's rows after its sort choice: each the month heading of a new month, the title, the date.
  const std::string tree = slurp(results);
  std::vector<std::string> rows;
  std::istringstream lines(tree.substr(std::min(tree.find("combo box Sort by"), tree.size())));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t start = line.find("list item ");
    if (start != std::string::npos) rows.push_back(line.substr(start + 10));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"March, 2025 Budget ideas 3/15/2025", "January, 2025 Budget plans 1/15/2025",
                                            "May, 2024 Trip budget 5/12/2024"}))
      << tree << outcome.err;
}

// The places the input method's window was told of (x, y, width and height in the window's points),
// from the input trace's "ImeArea" lines: the last before the first line holding `mark`, and the first
// after it.
std::pair<std::optional<std::array<float, 4>>, std::optional<std::array<float, 4>>> areas_around(
    const std::string& err, const std::string& mark) {
  std::optional<std::array<float, 4>> before, after;
  bool marked = false;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line) && !after;) {
    if (!line.starts_with("Input ")) continue;
    if (line.find(mark) != std::string::npos) marked = true;
    const std::size_t at = line.find(": ImeArea ");
    if (at == std::string::npos) continue;
    std::istringstream numbers(line.substr(at + 10));
    std::array<float, 4> area{};
    if (!(numbers >> area[0] >> area[1] >> area[2] >> area[3])) continue;
    (marked ? after : before) = area;
  }
  return {before, after};
}

// An input method composing in the search box, as the window system reports it: the composition
// "にほ" is drawn underlined in the popup's field while the query stays empty and nothing is searched
// for, the input method's window moves along to the caret after it, and the commit "日本" becomes the
// query.
TEST_F(SearchReplay, AComposedQueryIsShownUntilItIsCommitted) {
  const std::string folder = notebook_folder();
  // A page that the composition would find, were it searched for, and that the commit finds.
  const char* const japanese[] = {"\u306b\u307b\u3093 \u65e5\u672c"};
  add_section_pages(folder + "/Ideas.one", japanese, 22);
  const std::string composing = path("composing.txt"), committed = path("committed.txt");
  const std::string script = make_file(
      "compose.txt", "resize 1000 700\nwait 1500\nmove 800 60\npress\nrelease\nwait 800\n"
                     "preedit \u306b\u307b\nwait 800\naccessibility " + composing + "\nsnapshot " +
                     path("composing.png") + "\ncommit \u65e5\u672c\nwait 1500\naccessibility " + committed +
                     "\nwait 200\nquit\n");
  const Outcome outcome = run({folder}, on_screen({{"QUILLMERE_REPLAY", script}, {"XDG_CACHE_HOME", path("cache")},
                                                   {"XDG_CONFIG_HOME", path("config")}, {"QUILLMERE_TRACE_INPUT", "1"}}),
                              std::chrono::seconds(120));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.err.find("Ime(Preedit(\"\u306b\u307b\""), std::string::npos) << outcome.err;
  EXPECT_EQ(focused_line(slurp(composing)), "entry Search =  [focused]") << slurp(composing);
  EXPECT_TRUE(result_titles(slurp(composing)).empty()) << slurp(composing);
  EXPECT_TRUE(draw::testing::matches_reference("search-composing", png(path("composing.png")), kAllowed, "../app"));
  EXPECT_EQ(focused_line(slurp(committed)), "entry Search = \u65e5\u672c [focused]") << slurp(committed);
  EXPECT_EQ(result_titles(slurp(committed)), std::vector<std::string>{japanese[0]}) << slurp(committed);

  // The input method's window stood at the empty field's caret and moves on by the composition's width,
  // along the same line (the line grows a little for the Japanese face).
  const auto [before, after] = areas_around(outcome.err, "Ime(Preedit(\"\u306b\u307b\"");
  ASSERT_TRUE(before && after) << outcome.err;
  EXPECT_GT((*after)[0] - (*before)[0], 15) << outcome.err;
  EXPECT_LT((*after)[0] - (*before)[0], 40) << outcome.err;
  EXPECT_NEAR((*after)[1] + (*after)[3] / 2, (*before)[1] + (*before)[3] / 2, 1) << outcome.err;
}

}  // namespace search_replay_test
}  // namespace
