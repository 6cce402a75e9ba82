// Two people typing into one paragraph at the same moment, each in a program of their own: two running
// programs, each with its own home, cache and X screen, on one local notebook folder, driven by replay
// scripts that type keystroke by keystroke, the pauses between keys drawn at random so that the two
// programs' publications fall between each other's keystrokes in a different order each round. The
// section file is then read back with the store library: every word either typed stands whole, where its
// writer typed it or in that writer's one conflict copy of the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "notebook/notebook.hpp"
#include "onestore/onestore.hpp"
#include "quillmere/tests/window_fixture.hpp"

namespace {
namespace two_writers_replay_test {

using namespace quillmere::testing;

const std::string kBody = "One body";
const std::string kPage = "Spring garden";

// The first paragraph's text of the page and of each of its conflict copies, as the file holds them.
struct Stored {
  std::string page;
  std::vector<std::string> copies;
};

std::vector<std::string> paragraphs(const onestore::Page& page) {
  std::vector<std::string> texts;
  for (const onestore::PageObject& object : page.objects) {
    const auto* outline = std::get_if<onestore::Outline>(&object);
    if (!outline) continue;
    for (const onestore::PageParagraph& paragraph : outline->paragraphs)
      if (const auto* text = std::get_if<onestore::TextObject>(&paragraph.content)) texts.push_back(text->text.text);
  }
  return texts;
}

std::expected<Stored, std::string> stored(const std::string& file) {
  auto section = read_stored_section(file);
  if (!section) return std::unexpected(std::move(section.error()));
  Stored found;
  onestore::ExGuid page_id;
  for (const onestore::PageListEntry& entry : section->pages) {
    if (entry.title != kPage) continue;
    page_id = entry.page;
    auto page = onestore::open_page_model(section->section, entry.page);
    if (!page) return std::unexpected(onestore::to_string(page.error()));
    const std::vector<std::string> texts = paragraphs(*page);
    if (!texts.empty()) found.page = texts.front();
  }
  auto conflicts = onestore::list_pages_with_metadata(section->section);
  if (!conflicts) return std::unexpected(onestore::to_string(conflicts.error()));
  for (const onestore::PageConflicts& listed : *conflicts) {
    if (listed.page != page_id) continue;
    for (const onestore::ConflictPage& copy : listed.conflicts) {
      auto kept = onestore::open_page_model(section->section, copy.space);
      if (!kept) return std::unexpected(onestore::to_string(kept.error()));
      const std::vector<std::string> texts = paragraphs(*kept);
      found.copies.push_back(texts.empty() ? std::string() : texts.front());
    }
  }
  return found;
}

std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> out;
  std::string word;
  for (const char c : text + " ") {
    if (c != ' ') {
      word += c;
    } else if (!word.empty()) {
      out.push_back(word);
      word.clear();
    }
  }
  return out;
}

struct Writer {
  std::string words;
  bool at_start = false;  // Home, else End
};

struct Case {
  const char* name;
  Writer first, second;
  // Whether the page's paragraph holds both writers' words where they typed them.
  bool (*as_typed)(const std::string& paragraph, const Case& c);
};

bool start_and_end(const std::string& paragraph, const Case& c) {
  return paragraph == c.first.words + kBody + c.second.words;
}
bool side_by_side(const std::string& paragraph, const Case& c) {
  return paragraph == kBody + c.first.words + c.second.words || paragraph == kBody + c.second.words + c.first.words;
}

const std::vector<Case>& cases() {
  static const std::vector<Case> all{
      {"one at the start, one at the end", {"lemon ", true}, {" violet", false}, start_and_end},
      {"both at the end", {" mango", false}, {" tulip", false}, side_by_side},
  };
  return all;
}

class TwoWriters : public WindowProgram, public ::testing::WithParamInterface<std::size_t> {
 protected:
  void SetUp() override {
    WindowProgram::SetUp();
    folder_ = two_section_notebook(path("Household"), path("listing"), "Archive", "Old notes");
    file_ = folder_ + "/Plans.one";
  }

  // The environment of writer `n`: its home, cache and settings folders, and its X screen.
  std::map<std::string, std::optional<std::string>> writer_environment(int n, const std::string& display,
                                                                       const std::string& script) {
    const std::string home = path("home" + std::to_string(n));
    fs::create_directories(home);
    return {{"DISPLAY", display},
            {"QUILLMERE_SCREENSHOT_SIZE", "640x400"},
            {"HOME", home},
            {"XDG_CACHE_HOME", home + "/cache"},
            {"XDG_CONFIG_HOME", home + "/config"},
            {"QUILLMERE_REPLAY", make_file("script" + std::to_string(n) + ".txt", script)}};
  }

  // The page's body clicked where the paragraph was typed (a new outline at the click the first time),
  // the caret put at its start or end, then the words typed a letter at a time with pauses of 40 ms to
  // 1.2 s as `pauses` draws them; then time to publish.
  static std::string typing_script(const Writer& writer, std::mt19937& pauses) {
    std::string script = "resize 1180 760\nwait 1500\nmove 500 400\npress\nrelease\nwait 300\n";
    // The caret to the paragraph's start or end, a key at a time as far as the paragraph goes.
    for (std::size_t i = 0; i < kBody.size() + 2; ++i) script += writer.at_start ? "key Left\n" : "key Right\n";
    std::uniform_int_distribution<int> pause(40, 1200);
    for (const char c : writer.words) {
      script += (c == ' ' ? std::string("key Space\n") : "type " + std::string(1, c) + "\n");
      script += "wait " + std::to_string(pause(pauses)) + "\n";
    }
    return script + "wait 6000\nquit\n";
  }

  std::string folder_, file_;
};

// The window types at offsets of the page it shows; when the other writer's change has reached the
// section's cache but not yet the window, a keystroke sent at those offsets landed one place early
// ("lemon One body ivolet") until an edit named the page it was made against.
TEST_P(TwoWriters, EveryWordStandsWholeWhereItWasTypedOrInOneCopy) {
  const Case& c = cases().at(GetParam());
  // The paragraph both then type into, typed by the first writer alone.
  {
    const std::string script = "resize 1180 760\nwait 1500\nmove 500 400\npress\nrelease\nwait 300\ntype " + kBody +
                               "\nwait 3000\nquit\n";
    const Outcome made = run({folder_}, writer_environment(0, display_, script), std::chrono::seconds(120));
    ASSERT_EQ(made.status, 0) << made.err;
    auto before = stored(file_);
    ASSERT_TRUE(before) << before.error();
    ASSERT_EQ(before->page, kBody);
  }
  auto second_screen = draw::testing::own_virtual_screen();
  ASSERT_TRUE(second_screen) << second_screen.error();
  std::mt19937 pauses(79 + static_cast<std::uint32_t>(GetParam()));
  {
    const Running first = start({folder_}, writer_environment(1, display_, typing_script(c.first, pauses)));
    const Running second =
        start({folder_}, writer_environment(2, (*second_screen)->display(), typing_script(c.second, pauses)));
    const Outcome one = finish(first, std::chrono::seconds(180));
    const Outcome two = finish(second, std::chrono::seconds(180));
    ASSERT_EQ(one.status, 0) << c.name << ": " << one.err;
    ASSERT_EQ(two.status, 0) << c.name << ": " << two.err;

    auto after = stored(file_);
    ASSERT_TRUE(after) << c.name << ": " << after.error();
    std::string told = "the page holds \"" + after->page + "\"";
    for (const std::string& copy : after->copies) told += ", a copy \"" + copy + "\"";
    std::cout << "[ figures  ] " << c.name << ": " << told << "\n";
    if (after->copies.empty()) {
      EXPECT_TRUE(c.as_typed(after->page, c)) << c.name << ": " << told << "\nthe first writer said:\n" << one.err
                                               << "\nthe second writer said:\n" << two.err;
      return;
    }
    // A conflict: each word whole, in the page or in a copy, and at most one copy for each writer.
    EXPECT_LE(after->copies.size(), 2u) << c.name << ": " << told;
    for (const Writer* writer : {&c.first, &c.second}) {
      for (const std::string& word : words_of(writer->words)) {
        int found = 0;
        for (const std::string& text : [&] {
               std::vector<std::string> all{after->page};
               all.insert(all.end(), after->copies.begin(), after->copies.end());
               return all;
             }()) {
          const std::vector<std::string> held = words_of(text);
          found += static_cast<int>(std::ranges::count(held, word));
        }
        EXPECT_GE(found, 1) << c.name << ": \"" << word << "\" is whole nowhere; " << told;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(StartAndEnd, TwoWriters, ::testing::Values(std::size_t{0}));
// Both words start with a space at the same place: in about one run of five the second writer's leading
// space ended up behind its own word ("One body mangotulip ") while its keystrokes were placed by
// comparing two texts, which cannot tell the two spaces apart.
INSTANTIATE_TEST_SUITE_P(BothAtTheEnd, TwoWriters, ::testing::Values(std::size_t{1}));

}  // namespace two_writers_replay_test
}  // namespace
