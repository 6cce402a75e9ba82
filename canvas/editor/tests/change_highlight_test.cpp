// The paragraphs of a shown page marked against an earlier state of it: identity and plain text must
// both match for a paragraph to stay unmarked.
#include "canvas/editor/change_highlight.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "canvas/editor/tests/editor_fixture.hpp"

namespace {
namespace change_highlight_test {

using namespace canvas;
using namespace canvas::testing;

// A title, a body outline of five paragraphs and a table of two cells.
struct ChangedPage {
  Ids ids;
  onestore::Page page;
};

ChangedPage shown_page() {
  ChangedPage s;
  std::vector<PageParagraph> paragraphs =
      text_paragraphs(s.ids, {"Kept as it was", "One letter changed", "Formatting only", "Back under a new name"});
  paragraphs.push_back(table_paragraph(
      s.ids, {{one(text_paragraph(s.ids, "Cell kept")), one(text_paragraph(s.ids, "Cell changed"))}}));
  s.page = page_of({title_object(s.ids, "Notes"), body_outline(s.ids, std::move(paragraphs), 36.0f, 86.4f, 300.0f)});
  return s;
}

std::vector<PageParagraph>& body(onestore::Page& page) {
  return std::get<onestore::Outline>(page.objects.at(1)).paragraphs;
}
FormattedText& text_of(PageParagraph& paragraph) { return text_object(paragraph)->text; }
std::vector<PageParagraph>& cell(onestore::Page& page, std::size_t column) {
  return table_in(body(page).at(4)).rows.at(0).cells.at(column).paragraphs;
}

// The texts of the shown page's paragraphs that carry the tint.
std::set<std::string> tinted_texts(const PageEditor& editor) {
  std::set<std::string> out;
  for (const EditableOutline& outline : editor.outlines) {
    for (const auto& [id, text] : paragraph_text_entries(editor)) {
      if (paragraph_tint(outline.document, id) == kChangedParagraphTint) out.insert(text);
    }
  }
  return out;
}

TEST(HighlightPageChanges, IdentityAndTextMustBothMatch) {
  const std::set<std::string> every = {"Notes",        "Kept as it was", "One letter changed", "Formatting only",
                                       "Back under a new name", "Cell kept", "Cell changed"};
  const struct {
    const char* name;
    bool earlier;
    std::function<void(onestore::Page&, Ids&)> change;  // made to the earlier state
    std::set<std::string> tinted;
  } cases[] = {
      {"no earlier state: every text paragraph", false, [](onestore::Page&, Ids&) {}, every},
      {"the same page: nothing", true, [](onestore::Page&, Ids&) {}, {}},
      {"a paragraph moved with its identity and text: nothing", true,
       [](onestore::Page& page, Ids&) { std::swap(body(page)[0], body(page)[2]); }, {}},
      {"formatting alone changed: nothing", true,
       [](onestore::Page& page, Ids&) {
         Format bold;
         bold.bold = true;
         FormattedText& text = text_of(body(page)[2]);
         text = pieces({{"Formatting", bold}, {" only", Format{}}});
       },
       {}},
      {"one character changed", true,
       [](onestore::Page& page, Ids&) { text_of(body(page)[1]).text = "One letter chenged"; }, {"One letter changed"}},
      {"the same text under another identity", true,
       [](onestore::Page& page, Ids& ids) { body(page)[3].id = ids.next(); }, {"Back under a new name"}},
      {"a paragraph the earlier state lacks", true,
       [](onestore::Page& page, Ids&) { body(page).erase(body(page).begin()); }, {"Kept as it was"}},
      {"a paragraph of a table cell", true,
       [](onestore::Page& page, Ids&) { text_of(cell(page, 1).at(0)).text = "Cell changes"; }, {"Cell changed"}},
      {"the title", true,
       [](onestore::Page& page, Ids&) {
         auto& title = std::get<onestore::Title>(page.objects.at(0));
         text_of(title.outlines.at(0).paragraphs.at(0)).text = "Old notes";
       },
       {"Notes"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChangedPage s = shown_page();
    onestore::Page before = s.page;
    c.change(before, s.ids);
    PageEditor shown = opened(s.page);
    const PageEditor earlier = opened(before);
    const std::vector<std::pair<ExGuid, std::string>> earlier_entries = paragraph_text_entries(earlier);
    highlight_page_changes(shown, c.earlier ? &earlier : nullptr);
    EXPECT_EQ(tinted_texts(shown), c.tinted);
    EXPECT_EQ(paragraph_text_entries(earlier), earlier_entries) << "the earlier state is only read";
    for (const EditableOutline& outline : earlier.outlines) EXPECT_TRUE(outline.document.tints.empty());
  }
}

TEST(HighlightPageChanges, ATintReplacesAnEarlierOneAndTouchesNothingElse) {
  ChangedPage s = shown_page();
  PageEditor shown = opened(s.page);
  const ExGuid kept = body(s.page)[0].id;
  for (EditableOutline& outline : shown.outlines) outline.document.tints[kept] = 0x123456;
  const std::vector<PageParagraph> paragraphs_before = shown.outlines.back().document.paragraphs;
  highlight_page_changes(shown, nullptr);
  EXPECT_EQ(paragraph_tint(shown.outlines.back().document, kept), kChangedParagraphTint);
  EXPECT_EQ(shown.outlines.back().document.paragraphs, paragraphs_before);
}

}  // namespace change_highlight_test
}  // namespace
