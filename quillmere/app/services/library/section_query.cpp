#include "quillmere/app/services/library/section_query.hpp"

#include <algorithm>

#include "notebook/notebook.hpp"

namespace quillmere {

namespace section_query_detail {

// The text's spans with the highlight, neighbours that become equal merged.
void highlight_text(onestore::Paragraph& text, std::uint32_t colour) {
  onestore::PieceBuilder pieces;
  for (std::size_t i = 0; i < text.spans.size(); ++i) {
    onestore::Format format = text.spans[i].format;
    format.highlight = colour;
    pieces.add(onestore::span_text(text, i), std::move(format));
  }
  text = std::move(pieces).finish();
}

void highlight_in(std::vector<onestore::PageParagraph>& paragraphs, std::span<const onestore::ExGuid> ids,
                  std::uint32_t colour) {
  for (onestore::PageParagraph& paragraph : paragraphs) {
    if (auto* table = std::get_if<onestore::Table>(&paragraph.content)) {
      for (onestore::TableRow& row : table->rows)
        for (onestore::TableCell& cell : row.cells) highlight_in(cell.paragraphs, ids, colour);
    }
    if (std::find(ids.begin(), ids.end(), paragraph.id) == ids.end()) continue;
    paragraph.format.highlight = colour;
    if (auto* text = std::get_if<onestore::TextObject>(&paragraph.content)) highlight_text(text->text, colour);
  }
}

}  // namespace section_query_detail

std::expected<onestore::Page, std::string> query_section_object(const notebook::Section& section,
                                                                const onestore::ExGuid& page) {
  auto loaded = notebook::load_page(section, page);
  if (!loaded) return std::unexpected(notebook::to_string(loaded.error()));
  return std::move(*loaded);
}

std::expected<onestore::Page, std::string> query_section_thread(const SectionQuery& query) {
  if (!query.section) return std::unexpected(std::string(notebook::kSectionThreadStopped));
  auto page = query_section_object(*query.section, query.page);
  if (!page) return page;
  if (query.highlight) highlight_paragraphs(*page, *query.highlight, kQueryHighlight);
  return page;
}

void highlight_paragraphs(onestore::Page& page, std::span<const onestore::ExGuid> ids, std::uint32_t colour) {
  if (ids.empty()) return;
  for (onestore::PageObject& object : page.objects)
    if (auto* outline = std::get_if<onestore::Outline>(&object))
      section_query_detail::highlight_in(outline->paragraphs, ids, colour);
}

}  // namespace quillmere
