// The font lists offer the installed families, in the running program driven by a replay script on the
// tests' own X screen: the ribbon's Font box lists the families fontconfig has (the test pins the text
// tests' configuration of the Noto and DejaVu faces), a typed name finds one, and choosing it for the selected
// text stores the family in the section file, read back with the store library, and draws the text in
// it. The open list is snapshotted too: every label shows whole, the built-in families' substitutes
// named after them included.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "onestore/onestore.hpp"
#include "quillmere/tests/window_fixture.hpp"

namespace {
namespace fonts_replay_test {

using namespace quillmere::testing;

// Where the 1180 × 760 window shows the ribbon's Font box, and a place on the page below the title.
constexpr const char* kFontBox = "335 20";
constexpr const char* kOnPage = "500 400";

// The runs of the stored paragraph whose text is `text`, each as "run@font" (the font empty when the run
// names none), of every outline of the page titled `title`.
std::vector<std::string> stored_runs(const std::string& file, const std::string& title, const std::string& text) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto opened = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), std::move(bytes));
  if (!opened) return {"unreadable: " + onestore::to_string(opened.error())};
  auto pages = onestore::list_pages(*opened);
  if (!pages) return {"no page list: " + onestore::to_string(pages.error())};
  for (const onestore::PageListEntry& entry : *pages) {
    if (entry.title != title) continue;
    auto page = onestore::open_page_model(*opened, entry.page);
    if (!page) return {"unreadable page: " + onestore::to_string(page.error())};
    for (const onestore::PageObject& object : page->objects) {
      const auto* outline = std::get_if<onestore::Outline>(&object);
      if (!outline) continue;
      for (const onestore::PageParagraph& paragraph : outline->paragraphs) {
        const auto* leaf = std::get_if<onestore::TextObject>(&paragraph.content);
        if (!leaf || leaf->text.text.find(text) == std::string::npos) continue;
        std::vector<std::string> runs;
        std::uint64_t from = 0;
        for (const onestore::Span& span : leaf->text.spans) {
          runs.push_back(leaf->text.text.substr(from, span.end - from) + "@" + span.format.font.value_or(""));
          from = span.end;
        }
        return runs;
      }
    }
  }
  return {"no paragraph " + text};
}

// The text tests' fontconfig configuration: the families listed do not depend on the machine's.
const std::string kPinnedFonts = std::string(QUILLMERE_TESTDATA) + "/fonts/fonts.conf";

class FontsReplay : public WindowProgram {};

TEST_F(FontsReplay, AnInstalledFamilyIsListedStoredAndDrawn) {
  const std::string folder = two_section_notebook(path("Household"), path("listing"), "Archive", "Old notes");
  const std::string script = make_file(
      "steps.txt", std::string("resize 1180 760\nwait 1500\n") + "move " + kOnPage +
                       "\npress\nrelease\ntype Seeds to order\nmodifiers control shift\nkey Left\nkey Left\nkey Left\nmodifiers\nwait 200\n"
                       "move " + kFontBox + "\npress\nrelease\nwait 400\nsnapshot " + path("list.png") +
                       "\ntype DejaVu Serif\nwait 300\nsnapshot " + path("found.png") +
                       "\nkey Enter\nwait 200\nkey Right\nwait 1500\nsnapshot " + path("drawn.png") + "\nwait 300\nquit\n");
  const Outcome outcome = run({folder}, on_screen({{"QUILLMERE_REPLAY", script}, {"XDG_CACHE_HOME", path("cache")},
                                                   {"FONTCONFIG_FILE", kPinnedFonts},
                                                   {"QUILLMERE_SCREENSHOT_SIZE", "1180x760"}}),
                              std::chrono::seconds(300));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(stored_runs(folder + "/Plans.one", "Spring garden", "Seeds to order"),
            std::vector<std::string>{"Seeds to order@DejaVu Serif"});
  for (const char* name : {"list", "found", "drawn"})
    EXPECT_TRUE(draw::testing::matches_reference(std::string("fonts-replay-") + name, png(path(std::string(name) + ".png")),
                                                 kAllowed, "../app"))
        << name;
}

// Text typed where no run decides its font keeps the font it is drawn in while typing: a table left by
// Enter leaves paragraphs of no font after it, and what is typed there reads back, in a new process, as
// it was shown (face, size and line height alike); text typed on after a run in another family takes
// that family.
TEST_F(FontsReplay, TypedTextReadsBackAsItWasShown) {
  const std::string folder = two_section_notebook(path("Household"), path("listing"), "Archive", "Old notes");
  const auto environment = [&](const std::string& name, const std::string& steps) {
    return on_screen({{"QUILLMERE_REPLAY", make_file(name, steps)},
                      {"XDG_CACHE_HOME", path("cache")},
                      {"FONTCONFIG_FILE", kPinnedFonts},
                      {"QUILLMERE_SCREENSHOT_SIZE", "1180x760"}});
  };
  // The palette's Table with its first size, one cell; Enter twice in the empty row below it leaves it,
  // and the first of the two paragraphs it leaves after it is typed in.
  const std::string typed_steps =
      std::string("resize 1180 760\nwait 1500\nmove ") + kOnPage +
      "\npress\nrelease\ntype Seeds to order\nmodifiers control shift\nkey Left\nkey Left\nkey Left\nmodifiers\n"
      "wait 200\nmove " + kFontBox + "\npress\nrelease\nwait 400\ntype DejaVu Serif\nwait 300\nkey Enter\nwait 200\n"
      "key Right\ntype  and bulbs\nwait 200\nmodifiers control shift\nkey p\nmodifiers\nwait 200\ntype Table\n"
      "wait 200\nkey Enter\nwait 500\nkey Right\nkey Enter\nwait 200\ntype Peas\nkey Enter\nkey Enter\nkey Up\nwait 200\n"
      "type Tulips, daffodils and crocus bulbs for the front border\nwait 1500\nkey Escape\nwait 1500\nsnapshot " +
      path("typed.png") + "\nwait 300\nquit\n";
  const Outcome typed = run({folder}, environment("typed.txt", typed_steps), std::chrono::seconds(300));
  ASSERT_EQ(typed.status, 0) << typed.err;
  EXPECT_EQ(stored_runs(folder + "/Plans.one", "Spring garden", "Seeds to order"),
            std::vector<std::string>{"Seeds to order and bulbs@DejaVu Serif"});

  const Outcome reopened = run(
      {folder}, environment("reopened.txt", "resize 1180 760\nwait 2500\nsnapshot " + path("reopened.png") + "\nwait 300\nquit\n"),
      std::chrono::seconds(300));
  ASSERT_EQ(reopened.status, 0) << reopened.err;
  // The line typed after the table, as drawn while typing and as read back.
  constexpr Area kTypedLine{495, 422, 320, 24};  // short of the caret after it
  const draw::testing::Image shown = part_of(png(path("typed.png")), kTypedLine);
  const draw::testing::Image read_back = part_of(png(path("reopened.png")), kTypedLine);
  ASSERT_FALSE(shown.rgba.empty());
  const std::size_t differing = draw::testing::count_differing_pixels(shown, read_back, 2);
  std::cout << "[ figures  ] " << differing << " pixels of the typed line differ between the page as typed and as reopened\n";
  EXPECT_LE(differing, 20u) << "the line reopened is not drawn as it was typed";
  EXPECT_TRUE(draw::testing::matches_reference("fonts-replay-typed", png(path("reopened.png")), kAllowed, "../app"));
}

}  // namespace fonts_replay_test
}  // namespace
