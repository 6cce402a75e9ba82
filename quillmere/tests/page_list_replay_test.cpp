// The page list panel in the running program: a notebook of two sections written by the notebook
// library, opened as `quillmere FOLDER`, and a replay script that drags the last page's row to the top
// of the list, then drags another row onto the other section's tab. The section files, read back with
// the store library once the program has ended, hold the pages in the new order and the moved page in
// the other section.
//
// The places are the window's at 1180 × 760: the list's rows, 29 points each, start at y 80 on the
// right of the page; the second tab's middle is at (120, 62).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "notebook/notebook.hpp"
#include "onestore/onestore.hpp"
#include "quillmere/tests/window_fixture.hpp"

namespace {
namespace page_list_replay_test {

using namespace quillmere::testing;
using Titles = std::vector<std::string>;

std::vector<std::uint8_t> bytes_of(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PageListReplay : public WindowProgram {
 protected:
  // "Plans" with "Spring garden", "Seed list" and "Tools"; "Archive" with "Old notes".
  std::string notebook_folder() {
    const std::string folder = two_section_notebook(path("Household"), path("listing"), "Archive", "Old notes");
    const char* const added[] = {"Seed list", "Tools"};
    add_section_pages(folder + "/Plans.one", added, 10);
    return folder;
  }

  // A section file's page titles, in list order, as the store library reads them.
  static Titles titles(const std::string& file) {
    auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), bytes_of(file));
    if (!section) return {"unreadable: " + onestore::to_string(section.error())};
    auto pages = onestore::list_pages(*section);
    if (!pages) return {"unlisted: " + onestore::to_string(pages.error())};
    Titles out;
    for (const onestore::PageListEntry& page : *pages) out.push_back(page.title);
    return out;
  }
};

// A row held at its middle (y) and moved in steps to `to`, then let go.
std::string dragged(int y, const std::vector<std::pair<int, int>>& to) {
  std::string keys = "move 1050 " + std::to_string(y) + "\npress\n";
  for (const auto& [x, at] : to) keys += "move " + std::to_string(x) + " " + std::to_string(at) + "\n";
  return keys + "wait 100\nrelease\nwait 1000\n";
}

TEST_F(PageListReplay, PagesDraggedInTheListAndOntoATabAreStoredSo) {
  ASSERT_EQ(titles(notebook_folder() + "/Plans.one"), (Titles{"Spring garden", "Seed list", "Tools"}));
  const std::string folder = path("Household");
  const std::string dump = path("after.txt");
  const std::string script = make_file(
      "pages.txt", "resize 1180 760\nwait 1500\n" +
                       // "Tools", the third row, above the first.
                       dragged(152, {{1050, 140}, {1050, 120}, {1050, 100}, {1050, 90}}) +
                       // "Seed list", now the third, onto the "Archive" tab.
                       dragged(152, {{1000, 140}, {600, 100}, {200, 70}, {120, 62}}) +
                       "wait 1000\naccessibility " + dump + "\nwait 200\nquit\n");
  const Outcome outcome = run({folder}, on_screen({{"QUILLMERE_REPLAY", script}, {"XDG_CACHE_HOME", path("cache")},
                                                   {"XDG_CONFIG_HOME", path("config")}}),
                              std::chrono::seconds(120));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(titles(folder + "/Plans.one"), (Titles{"Tools", "Spring garden"})) << outcome.err;
  EXPECT_EQ(titles(folder + "/Archive.one"), (Titles{"Old notes", "Seed list"})) << outcome.err;
  // The window's list, as its tree has it, shows the section's order too.
  const std::string tree = slurp(dump);
  const auto tools = tree.find("list item Tools"), garden = tree.find("list item Spring garden");
  EXPECT_NE(tools, std::string::npos) << tree;
  EXPECT_LT(tools, garden) << tree;
  EXPECT_EQ(tree.find("list item Seed list"), std::string::npos) << tree << outcome.err;
}

}  // namespace page_list_replay_test
}  // namespace
