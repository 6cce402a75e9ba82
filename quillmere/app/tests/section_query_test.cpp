// A stored page loaded through its section with paragraphs highlighted: the paragraphs named, and only
// those, wherever they lie (outlines, table cells, tables inside cells).
#include <gtest/gtest.h>

#include "quillmere/app/services/library/section_query.hpp"
#include "quillmere/app/tests/body_fixture.hpp"

namespace {
namespace section_query_test {

using namespace quillmere;
namespace bt = quillmere::body_testing;

onestore::ExGuid id(std::uint8_t n) {
  onestore::ExGuid made;
  made.guid.bytes[0] = 0x5E;
  made.n = n;
  return made;
}

onestore::PageParagraph text_paragraph(std::uint8_t n, std::string text) {
  onestore::PageParagraph paragraph;
  paragraph.id = id(n);
  paragraph.content = onestore::TextObject{id(static_cast<std::uint8_t>(n + 100)), std::nullopt,
                                           onestore::rich_text_with_format(std::move(text), {}), {}};
  return paragraph;
}

onestore::PageParagraph table_paragraph(std::uint8_t n, std::vector<onestore::PageParagraph> cell_paragraphs) {
  onestore::TableCell cell;
  cell.paragraphs = std::move(cell_paragraphs);
  onestore::Table table;
  table.rows.push_back(onestore::TableRow{id(static_cast<std::uint8_t>(n + 50)), {std::move(cell)}});
  onestore::PageParagraph paragraph;
  paragraph.id = id(n);
  paragraph.content = std::move(table);
  return paragraph;
}

// Paragraph 1 of two spans that differ only in their highlight; 2 plain; a table (3) whose cell holds
// 4 and a table (5) holding 6.
onestore::Page sample_page() {
  onestore::PageParagraph first = text_paragraph(1, "Hello world");
  auto& text = std::get<onestore::TextObject>(first.content).text;
  onestore::Format marked;
  marked.highlight = 0x00FFFF;
  text.spans = {{5, {}}, {11, marked}};
  onestore::Outline outline;
  outline.paragraphs = {std::move(first), text_paragraph(2, "Plain"),
                        table_paragraph(3, {text_paragraph(4, "Cell"), table_paragraph(5, {text_paragraph(6, "Deep")})})};
  onestore::Page page;
  page.objects.emplace_back(std::move(outline));
  return page;
}

// The highlight of each text paragraph, by number, as one value when all its spans agree.
std::map<std::uint8_t, std::optional<std::uint32_t>> highlights(const onestore::Page& page) {
  std::map<std::uint8_t, std::optional<std::uint32_t>> found;
  const auto walk = [&](const auto& self, const std::vector<onestore::PageParagraph>& paragraphs) -> void {
    for (const onestore::PageParagraph& paragraph : paragraphs) {
      if (const auto* table = std::get_if<onestore::Table>(&paragraph.content)) {
        for (const onestore::TableRow& row : table->rows)
          for (const onestore::TableCell& cell : row.cells) self(self, cell.paragraphs);
        continue;
      }
      const auto& text = std::get<onestore::TextObject>(paragraph.content).text;
      std::optional<std::uint32_t> value = text.spans.front().format.highlight;
      for (const onestore::Span& span : text.spans)
        if (span.format.highlight != value) value = 0xDEADu;  // mixed
      found[static_cast<std::uint8_t>(paragraph.id.n)] = value;
    }
  };
  walk(walk, std::get<onestore::Outline>(page.objects.front()).paragraphs);
  return found;
}

TEST(SectionQuery, HighlightsTheNamedParagraphsAtAnyDepth) {
  using Marks = std::map<std::uint8_t, std::optional<std::uint32_t>>;
  constexpr std::uint32_t h = kQueryHighlight;
  struct Case {
    std::vector<std::uint8_t> named;
    Marks marks;
  };
  const Case cases[] = {
      {{}, {{1, 0xDEAD}, {2, {}}, {4, {}}, {6, {}}}},
      {{1}, {{1, h}, {2, {}}, {4, {}}, {6, {}}}},
      {{4, 6}, {{1, 0xDEAD}, {2, {}}, {4, h}, {6, h}}},
      {{3}, {{1, 0xDEAD}, {2, {}}, {4, {}}, {6, {}}}},  // a table's own paragraph colours no cell
      {{2, 99}, {{1, 0xDEAD}, {2, h}, {4, {}}, {6, {}}}},
  };
  for (const Case& c : cases) {
    onestore::Page page = sample_page();
    std::vector<onestore::ExGuid> ids;
    for (std::uint8_t n : c.named) ids.push_back(id(n));
    highlight_paragraphs(page, ids, h);
    EXPECT_EQ(highlights(page), c.marks) << c.named.size();
  }
  // Spans made equal by the highlight become one, as every formatted text keeps them.
  onestore::Page page = sample_page();
  const onestore::ExGuid first[] = {id(1)};
  highlight_paragraphs(page, first, h);
  const auto& paragraph = std::get<onestore::Outline>(page.objects.front()).paragraphs.front();
  EXPECT_EQ(std::get<onestore::TextObject>(paragraph.content).text.spans.size(), 1u);
  EXPECT_EQ(paragraph.format.highlight, h);
}

TEST(SectionQuery, LoadsThroughTheSectionsOwnerThread) {
  bt::TempFolder folder;
  bt::write_notebook(folder, "Work", {{"Plans.one", "Plan", std::nullopt}});
  OpenLocationRequest request{[] {}, nullptr, (folder / "Work").string(), (folder / "cache").string(), std::nullopt, {},
                              PasswordPrompt::Allowed};
  auto opened = location_content(open_location_head(request));
  ASSERT_TRUE(opened.has_value()) << opened.error();
  ASSERT_TRUE(opened->section.has_value());
  const SectionView& view = *opened->section;
  auto page = query_section_thread({std::vector<onestore::ExGuid>{id(1)}, view.section, *view.current_page});
  ASSERT_TRUE(page.has_value()) << page.error();
  EXPECT_EQ(page->title, "Plan");
  EXPECT_EQ(*page, opened->page);  // nothing named is on it

  EXPECT_EQ(query_section_thread({std::nullopt, nullptr, *view.current_page}).error(), "The section thread stopped");
}

}  // namespace section_query_test
}  // namespace
