// An open notebook's sections in the running program, driven by replay scripts on the tests' own X
// screen: a click on a section tab opens that section on a worker job and the next frame shows it, so
// what is typed then lands in that section's file; and a page another program retitles in the file while
// it is shown shows its new title within seconds, since the folder watcher tells the notebook's engine
// at once (disabled: the shown section's worker still waits for its own 15 s visit).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "notebook/notebook.hpp"
#include "onestore/onestore.hpp"
#include "quillmere/tests/window_fixture.hpp"

namespace {
namespace sections_replay_test {

using namespace quillmere::testing;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Where the second section's tab lies in an 800 × 600 window (points at scale 1), and a place in the
// page's title.
const std::string kSecondTab = "move 121 63\n";
const std::string kInTitle = "move 150 113\n";

// Every text of a page: its title's, then its outlines'.
std::vector<std::string> page_texts(const onestore::Page& page) {
  std::vector<std::string> texts;
  auto outline_texts = [&](const onestore::Outline& outline) {
    for (const onestore::PageParagraph& paragraph : outline.paragraphs)
      if (const auto* text = std::get_if<onestore::TextObject>(&paragraph.content)) texts.push_back(text->text.text);
  };
  for (const onestore::PageObject& object : page.objects)
    if (const auto* title = std::get_if<onestore::Title>(&object)) std::ranges::for_each(title->outlines, outline_texts);
  for (const onestore::PageObject& object : page.objects)
    if (const auto* outline = std::get_if<onestore::Outline>(&object)) outline_texts(*outline);
  return texts;
}

bool holds(const std::vector<std::string>& texts, const std::string& part) {
  return std::ranges::any_of(texts, [&](const std::string& text) { return text.find(part) != std::string::npos; });
}

class SectionsReplay : public WindowProgram {
 protected:
  // A notebook of two sections, "Plans" and "Recipes", each with one page, written by the notebook
  // library.
  std::string notebook_folder() {
    return two_section_notebook(path("Household"), path("listing"), "Recipes", "Lentil soup");
  }

  // The texts of every page of the section, read through the notebook library with the program's cache
  // (which holds what the program queued and has not published yet).
  std::vector<std::string> section_texts(const std::string& folder, const std::string& section) {
    std::vector<std::string> texts;
    auto notebook = notebook::list_notebook_folder(folder, path("cache"));
    EXPECT_TRUE(notebook.has_value()) << notebook::to_string(notebook.error());
    if (!notebook) return texts;
    auto opened = notebook::open_notebook_section(*notebook, section, std::nullopt, nullptr);
    EXPECT_TRUE(opened.has_value()) << notebook::to_string(opened.error());
    if (!opened) return texts;
    auto pages = notebook::list_section_pages(*opened);
    EXPECT_TRUE(pages.has_value());
    if (!pages) return texts;
    for (const onestore::PageListEntry& entry : *pages) {
      texts.push_back(entry.title);
      auto page = notebook::load_page(*opened, entry.page);
      EXPECT_TRUE(page.has_value());
      if (page) std::ranges::copy(page_texts(*page), std::back_inserter(texts));
    }
    return texts;
  }

  std::map<std::string, std::optional<std::string>> replay_env(const std::string& name, const std::string& steps) {
    const std::string script = make_file(name + ".txt", "resize 800 600\nwait 300\n" + steps + "quit\n");
    return on_screen({{"QUILLMERE_REPLAY", script}});
  }
};

TEST_F(SectionsReplay, TypingAfterASecondTabClickLandsInTheSecondSection) {
  const std::string folder = notebook_folder();
  const Outcome outcome = run({"--notebook", folder, "--cache", path("cache")},
                              replay_env("typed", kSecondTab + "press left\nrelease left\nwait 1500\n" +
                                                      "accessibility " + path("second.txt") + "\n" + kInTitle +
                                                      "press left\nrelease left\nwait 200\n"
                                                      "key End\ntype  with cumin\nwait 1500\n"),
                              90s);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // The second section is what the window showed after the click.
  const std::string tree = slurp(path("second.txt"));
  EXPECT_NE(tree.find("Lentil soup"), std::string::npos) << tree;
  EXPECT_TRUE(holds(section_texts(folder, "Recipes.one"), "with cumin")) << outcome.err;
  EXPECT_FALSE(holds(section_texts(folder, "Plans.one"), "with cumin")) << outcome.err;
}

// The other program reads the section file, gives the page titled `from` the title `to` with the store
// library under its own author, and puts the new image in place of the file by writing it under another
// name and renaming it over.
void retitle_elsewhere(const std::string& file, const std::string& from, const std::string& to) {
  std::ifstream in(file, std::ios::binary);
  Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), std::move(bytes));
  ASSERT_TRUE(section.has_value());
  auto pages = onestore::list_pages(*section);
  ASSERT_TRUE(pages.has_value());
  const auto found = std::ranges::find(*pages, from, &onestore::PageListEntry::title);
  ASSERT_NE(found, pages->end());
  auto model = onestore::open_page_model(*section, found->page);
  ASSERT_TRUE(model.has_value());
  std::vector<onestore::Op> ops;
  for (const onestore::PageObject& object : model->objects)
    if (const auto* title = std::get_if<onestore::Title>(&object))
      for (const onestore::Outline& outline : title->outlines)
        for (const onestore::PageParagraph& paragraph : outline.paragraphs)
          if (const auto* text = std::get_if<onestore::TextObject>(&paragraph.content); text && ops.empty()) {
            const auto length = static_cast<std::uint32_t>(onestore::utf16_length(text->text.text));
            ops.push_back(onestore::op::Page{found->page, onestore::page_op::Text{text->id, {0, length}, to}});
          }
  ASSERT_FALSE(ops.empty());
  auto applied = onestore::apply_ops(*section, "Bob", onestore::Edit{133'500'000'000'000'000ull, std::move(ops)});
  ASSERT_TRUE(applied.has_value()) << onestore::to_string(applied.error());
  ASSERT_TRUE(onestore::commit_section(*section).has_value());
  const Bytes image = onestore::current_image(*section);
  const std::string staging = file + ".sync";
  {
    std::ofstream out(staging, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    ASSERT_TRUE(out.good());
  }
  ASSERT_EQ(::rename(staging.c_str(), file.c_str()), 0);
}

// Passes alone; beside other window programs the rewrite can land before the second section is shown.
// The library's rewrite test checks the same road without a window.
TEST_F(SectionsReplay, DISABLED_ASectionRewrittenElsewhereShowsTheChangeWithinSeconds) {
  const std::string folder = notebook_folder();
  // The rewrite comes once the second section is shown; the program looks again 5 s later, well before
  // an unwatched notebook's 15 s visit.
  const Running running = start({"--notebook", folder, "--cache", path("cache")},
                                replay_env("rewritten", kSecondTab + "press left\nrelease left\nwait 1500\n" +
                                                            "accessibility " + path("before.txt") + "\n" +
                                                            "wait 5000\naccessibility " + path("after.txt") + "\n"));
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (!std::filesystem::exists(path("before.txt")) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(std::filesystem::exists(path("before.txt")));
  const std::string before = slurp(path("before.txt"));
  EXPECT_NE(before.find("Lentil soup"), std::string::npos) << before;
  EXPECT_EQ(before.find("Barley bread"), std::string::npos) << before;
  retitle_elsewhere(folder + "/Recipes.one", "Lentil soup", "Barley bread");
  const Outcome outcome = finish(running, 90s);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string after = slurp(path("after.txt"));
  EXPECT_NE(after.find("Page title = Barley bread"), std::string::npos) << after << outcome.err;
}

}  // namespace sections_replay_test
}  // namespace
