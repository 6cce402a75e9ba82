// Outline documents for the canvas's tests, built from the page model's own records: numbered identities,
// text, picture and table paragraphs, and the document's invariants checked against a rebuild.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "canvas/document/document.hpp"

namespace canvas::testing {

// Identities numbered from 1; one source per test, so two tests never share an expectation by accident.
class Ids {
 public:
  ExGuid next() {
    ExGuid id;
    id.guid.bytes[0] = 0xCA;
    id.guid.bytes[15] = 0x11;
    id.n = ++last_;
    return id;
  }

 private:
  std::uint32_t last_ = 0;
};

inline Format bold() {
  Format f;
  f.bold = true;
  return f;
}

inline FormattedText plain(std::string text) { return onestore::rich_text_with_format(std::move(text), Format{}); }

// Formatted text from (text, format) pieces, equal neighbours merged as the page model merges them.
inline FormattedText pieces(std::initializer_list<std::pair<std::string, Format>> parts) {
  onestore::PieceBuilder builder;
  for (const auto& [text, format] : parts) builder.add(text, format);
  return std::move(builder).finish();
}

inline PageParagraph text_paragraph(Ids& ids, FormattedText text, std::uint32_t level = 1,
                                    std::optional<ExGuid> parent = std::nullopt) {
  PageParagraph p;
  p.id = ids.next();
  p.level = level;
  p.parent = parent;
  p.content = onestore::TextObject{ids.next(), std::nullopt, std::move(text), {}};
  return p;
}
inline PageParagraph text_paragraph(Ids& ids, std::string text, std::uint32_t level = 1,
                                    std::optional<ExGuid> parent = std::nullopt) {
  return text_paragraph(ids, plain(std::move(text)), level, parent);
}

// A list of one paragraph.
inline std::vector<PageParagraph> one(PageParagraph p) {
  std::vector<PageParagraph> list;
  list.push_back(std::move(p));
  return list;
}

inline PageParagraph picture_paragraph(Ids& ids, std::optional<float> max_width, std::optional<float> max_height,
                                       std::optional<onestore::Point> size) {
  PageParagraph p;
  p.id = ids.next();
  p.level = 1;
  onestore::Image image;
  image.id = ids.next();
  image.layout.max_width = max_width;
  image.layout.max_height = max_height;
  image.size = size;
  p.content = std::move(image);
  return p;
}
inline PageParagraph picture_paragraph(Ids& ids) { return picture_paragraph(ids, 100.0f, 50.0f, std::nullopt); }

// A table whose cells hold the given paragraphs, row by row; columns 72 points wide.
inline PageParagraph table_paragraph(Ids& ids, std::vector<std::vector<std::vector<PageParagraph>>> rows,
                                     float width = 72.0f) {
  PageParagraph p;
  p.id = ids.next();
  p.level = 1;
  onestore::Table table;
  table.id = ids.next();
  const std::size_t columns = rows.empty() ? 0 : rows.front().size();
  table.columns.assign(columns, onestore::TableColumn{width, false});
  for (auto& cells : rows) {
    onestore::TableRow row;
    row.id = ids.next();
    for (auto& paragraphs : cells) {
      onestore::TableCell cell;
      cell.id = ids.next();
      cell.paragraphs = std::move(paragraphs);
      row.cells.push_back(std::move(cell));
    }
    table.rows.push_back(std::move(row));
  }
  p.content = std::move(table);
  return p;
}

inline onestore::Table& table_in(PageParagraph& p) { return std::get<onestore::Table>(p.content); }
inline const onestore::Table& table_in(const PageParagraph& p) { return std::get<onestore::Table>(p.content); }
inline ExGuid cell_id(const PageParagraph& table, std::size_t row, std::size_t column) {
  return table_in(table).rows[row].cells[column].id;
}

inline OutlineDocument built(std::vector<PageParagraph> paragraphs) {
  auto document = build_outline_document(std::move(paragraphs));
  if (!document) {
    ADD_FAILURE() << "the fixture does not build: " << onestore::message(document.error());
    return {};
  }
  return std::move(*document);
}

// The leaf's text as UTF-8, or "<none>".
inline std::string text_at(const OutlineDocument& document, std::uint64_t element) {
  const FormattedText* text = paragraph_text(document, element);
  return text ? text->text : "<none>";
}

// The texts of every leaf in document order.
inline std::vector<std::string> leaf_texts(const OutlineDocument& document) {
  std::vector<std::string> out;
  for (std::uint64_t e = 0; e < document.leaf_starts.back(); ++e) out.push_back(text_at(document, e));
  return out;
}

// The document equals the one built from its own paragraphs: both index tables are current.
inline void expect_current_indexes(const OutlineDocument& document) {
  auto rebuilt = build_outline_document(document.paragraphs);
  ASSERT_TRUE(rebuilt.has_value()) << onestore::message(rebuilt.error());
  EXPECT_EQ(rebuilt->leaf_starts, document.leaf_starts);
  EXPECT_EQ(rebuilt->table_positions, document.table_positions);
}

}  // namespace canvas::testing
