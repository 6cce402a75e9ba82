#include "canvas/document/splice.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "canvas/document/edits.hpp"
#include "canvas/document/tests/fixture.hpp"

namespace {
namespace splice_test {

using namespace canvas;
using namespace canvas::testing;

// zero; one > two (a child); a table of one row: cell A [a1, a2], cell B [b]; four.
struct Sample {
  Ids ids;
  OutlineDocument document;
  ExGuid cell_a, cell_b, table;

  Sample() {
    std::vector<PageParagraph> list;
    list.push_back(text_paragraph(ids, "zero"));
    list.push_back(text_paragraph(ids, "one"));
    list.push_back(text_paragraph(ids, "two", 2, list[1].id));
    std::vector<PageParagraph> a;
    a.push_back(text_paragraph(ids, "a1"));
    a.push_back(text_paragraph(ids, "a2"));
    std::vector<PageParagraph> b;
    b.push_back(text_paragraph(ids, "b"));
    std::vector<std::vector<PageParagraph>> row;
    row.push_back(std::move(a));
    row.push_back(std::move(b));
    std::vector<std::vector<std::vector<PageParagraph>>> rows;
    rows.push_back(std::move(row));
    list.push_back(table_paragraph(ids, std::move(rows)));
    list.push_back(text_paragraph(ids, "four"));
    cell_a = cell_id(list[3], 0, 0);
    cell_b = cell_id(list[3], 0, 1);
    table = table_in(list[3]).id;
    document = built(std::move(list));
  }
  const PageParagraph& top(std::size_t i) const { return document.paragraphs[i]; }
  const std::vector<PageParagraph>& cell(std::size_t column) const {
    return table_in(top(3)).rows[0].cells[column].paragraphs;
  }
};

struct RefusalCase {
  const char* name;
  std::function<DocumentSplice(Sample&)> splice;
  EditError error;
};

TEST(Splice, RefusalsChangeNothing) {
  const std::vector<RefusalCase> cases = {
      {"start after end", [](Sample&) { return DocumentSplice{{}, container::Top{}, 2, 1, {}}; }, EditError::InvalidRange},
      {"end past the list", [](Sample&) { return DocumentSplice{{}, container::Top{}, 4, 6, {}}; }, EditError::InvalidRange},
      {"the outline left empty", [](Sample&) { return DocumentSplice{{}, container::Top{}, 0, 5, {}}; }, EditError::InvalidRange},
      {"a cell left empty", [](Sample& s) { return DocumentSplice{{}, container::Cell{s.cell_b}, 0, 1, {}}; },
       EditError::InvalidRange},
      {"a cell that does not exist", [](Sample& s) { return DocumentSplice{{}, container::Cell{s.ids.next()}, 0, 0, {}}; },
       EditError::InvalidRange},
      {"a new paragraph at level 0",
       [](Sample& s) {
         auto p = text_paragraph(s.ids, "x");
         p.level = 0;
         return DocumentSplice{one(std::move(p)), container::Top{}, 0, 0, {}};
       },
       EditError::InvalidStructure},
      {"a child left without its parent", [](Sample&) { return DocumentSplice{{}, container::Top{}, 1, 2, {}}; },
       EditError::InvalidStructure},
      {"the parent's copy at the child's level",
       [](Sample& s) {
         PageParagraph copy = s.top(1);
         copy.level = 2;
         return DocumentSplice{one(std::move(copy)), container::Top{}, 1, 2, {}};
       },
       EditError::InvalidStructure},
      {"a parent that is not before the range",
       [](Sample& s) { return DocumentSplice{one(text_paragraph(s.ids, "x", 2, s.top(4).id)), container::Top{}, 4, 4, {}}; },
       EditError::InvalidStructure},
      {"an identity used after the range",
       [](Sample& s) {
         PageParagraph p = text_paragraph(s.ids, "x");
         p.id = s.top(4).id;
         return DocumentSplice{one(std::move(p)), container::Top{}, 0, 1, {}};
       },
       EditError::InvalidStructure},
      {"a text identity of a cell used at the top",
       [](Sample& s) {
         PageParagraph p = text_paragraph(s.ids, "x");
         std::get<onestore::TextObject>(p.content).id = content_id(s.cell(0)[1]);
         return DocumentSplice{one(std::move(p)), container::Top{}, 0, 1, {}};
       },
       EditError::InvalidStructure},
      {"a column 35 wide",
       [](Sample& s) { return DocumentSplice{{}, container::Top{}, 0, 0, {{s.table, {35.0f, 72.0f}}}}; },
       EditError::InvalidStructure},
      {"a width for each column but one",
       [](Sample& s) { return DocumentSplice{{}, container::Top{}, 0, 0, {{s.table, {80.0f}}}}; },
       EditError::InvalidStructure},
      {"widths of a table that is not there",
       [](Sample& s) { return DocumentSplice{{}, container::Top{}, 0, 0, {{s.ids.next(), {80.0f}}}}; },
       EditError::InvalidStructure},
      {"widths of a table the splice removes",
       [](Sample& s) { return DocumentSplice{{}, container::Top{}, 3, 4, {{s.table, {80.0f, 80.0f}}}}; },
       EditError::InvalidStructure},
      {"widths of a table among the new paragraphs",
       [](Sample& s) {
         PageParagraph table = s.top(3);
         return DocumentSplice{one(std::move(table)), container::Top{}, 3, 4, {{s.table, {80.0f, 80.0f}}}};
       },
       EditError::InvalidStructure},
  };
  for (const RefusalCase& c : cases) {
    Sample sample;
    const OutlineDocument before = sample.document;
    DocumentSplice splice = c.splice(sample);
    EXPECT_EQ(validate_splice(sample.document, splice), std::unexpected(c.error)) << c.name;
    EXPECT_EQ(apply_document_ops(sample.document, std::move(splice)).error(), c.error) << c.name;
    EXPECT_EQ(sample.document, before) << c.name;
  }
}

struct ShiftCase {
  const char* name;
  std::function<DocumentSplice(Sample&)> splice;
  std::vector<std::uint64_t> leaf_starts;
  std::vector<std::uint64_t> table_positions;
  std::vector<std::string> texts;
};

// Each splice keeps both index tables current by shifting them, and its inverse restores the document.
TEST(Splice, ShiftsIndexesAndInverts) {
  const std::vector<ShiftCase> cases = {
      {"a paragraph inserted at the front",
       [](Sample& s) { return DocumentSplice{one(text_paragraph(s.ids, "new")), container::Top{}, 0, 0, {}}; },
       {0, 1, 2, 3, 4, 7, 8}, {4}, {"new", "zero", "one", "two", "a1", "a2", "b", "four"}},
      {"a parent replaced with a copy that keeps its child",
       [](Sample& s) {
         PageParagraph copy = s.top(1);
         std::get<onestore::TextObject>(copy.content).text = plain("uno");
         return DocumentSplice{one(std::move(copy)), container::Top{}, 1, 2, {}};
       },
       {0, 1, 2, 3, 6, 7}, {3}, {"zero", "uno", "two", "a1", "a2", "b", "four"}},
      {"the table replaced by a picture and a text",
       [](Sample& s) {
         std::vector<PageParagraph> fresh;
         fresh.push_back(picture_paragraph(s.ids));
         fresh.push_back(text_paragraph(s.ids, "instead"));
         return DocumentSplice{std::move(fresh), container::Top{}, 3, 4, {}};
       },
       {0, 1, 2, 3, 3, 4, 5}, {}, {"zero", "one", "two", "instead", "four"}},
      {"a table inserted before the table",
       [](Sample& s) {
         std::vector<std::vector<PageParagraph>> row;
         row.push_back(one(text_paragraph(s.ids, "t")));
         std::vector<std::vector<std::vector<PageParagraph>>> rows;
         rows.push_back(std::move(row));
         return DocumentSplice{one(table_paragraph(s.ids, std::move(rows))), container::Top{}, 3, 3, {}};
       },
       {0, 1, 2, 3, 4, 7, 8}, {3, 4}, {"zero", "one", "two", "t", "a1", "a2", "b", "four"}},
      {"two paragraphs in a cell replaced by three",
       [](Sample& s) {
         std::vector<PageParagraph> fresh;
         for (const char* t : {"x", "y", "z"}) fresh.push_back(text_paragraph(s.ids, t));
         return DocumentSplice{std::move(fresh), container::Cell{s.cell_a}, 0, 2, {}};
       },
       {0, 1, 2, 3, 7, 8}, {3}, {"zero", "one", "two", "x", "y", "z", "b", "four"}},
      {"a cell's paragraph replaced by a picture",
       [](Sample& s) { return DocumentSplice{one(picture_paragraph(s.ids)), container::Cell{s.cell_a}, 1, 2, {}}; },
       {0, 1, 2, 3, 5, 6}, {3}, {"zero", "one", "two", "a1", "b", "four"}},
      {"a child under a parent named before the range",
       [](Sample& s) { return DocumentSplice{one(text_paragraph(s.ids, "three", 2, s.top(1).id)), container::Top{}, 3, 3, {}}; },
       {0, 1, 2, 3, 4, 7, 8}, {4}, {"zero", "one", "two", "three", "a1", "a2", "b", "four"}},
  };
  for (const ShiftCase& c : cases) {
    Sample sample;
    const OutlineDocument before = sample.document;
    auto inverse = apply_document_ops(sample.document, c.splice(sample));
    ASSERT_TRUE(inverse.has_value()) << c.name << ": " << onestore::message(inverse.error());
    EXPECT_EQ(sample.document.leaf_starts, c.leaf_starts) << c.name;
    EXPECT_EQ(sample.document.table_positions, c.table_positions) << c.name;
    EXPECT_EQ(leaf_texts(sample.document), c.texts) << c.name;
    expect_current_indexes(sample.document);
    auto again = apply_document_ops(sample.document, std::move(*inverse));
    ASSERT_TRUE(again.has_value()) << c.name;
    EXPECT_EQ(sample.document, before) << c.name;
  }
}

TEST(Splice, ColumnWidthsAreExchangedAndRestored) {
  Sample sample;
  const OutlineDocument before = sample.document;
  auto inverse = apply_document_ops(sample.document, DocumentSplice{{}, container::Top{}, 0, 0, {{sample.table, {100.0f, 50.0f}}}});
  ASSERT_TRUE(inverse.has_value());
  const auto& columns = table_in(sample.top(3)).columns;
  EXPECT_EQ(columns[0].width, 100.0f);
  EXPECT_EQ(columns[1].width, 50.0f);
  EXPECT_EQ(inverse->column_widths, (std::map<ExGuid, std::vector<float>>{{sample.table, {72.0f, 72.0f}}}));
  EXPECT_TRUE(inverse->paragraphs.empty());
  ASSERT_TRUE(apply_document_ops(sample.document, std::move(*inverse)).has_value());
  EXPECT_EQ(sample.document, before);
}

TEST(Splice, FindsCellsAtAnyDepth) {
  Sample sample;
  std::vector<PageParagraph> paragraphs = sample.document.paragraphs;
  std::vector<PageParagraph>* cell = find_cell_paragraphs(paragraphs, sample.cell_b);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(leaf_text(cell->front()).text, "b");
  EXPECT_EQ(find_cell_paragraphs(paragraphs, sample.top(0).id), nullptr);
}

// --- Generated splices ---

// Small random documents and random edits over them, so that every builder's splice and random raw
// splices meet tables, nested paragraphs, pictures and text of one to four bytes a character.
class Generator {
 public:
  explicit Generator(std::uint32_t seed) : random_(seed) {}

  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  FormattedText text() {
    static const char* const kPieces[] = {"a", "b", " ", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xEF\xBF\xBC"};
    onestore::PieceBuilder builder;
    const int n = below(5);
    for (int i = 0; i < n; ++i) {
      // The object placeholder is rare, so that most edits pass its rule.
      const int piece = below(20) == 0 ? 6 : below(6);
      Format format;
      if (below(3) == 0) format.bold = true;
      if (below(8) == 0) format.hyperlink = true;
      builder.add(kPieces[piece], format);
    }
    return std::move(builder).finish();
  }

  // Top-level paragraphs, some nested under the one before, one table now and then.
  std::vector<PageParagraph> paragraphs(int count, bool tables) {
    std::vector<PageParagraph> list;
    for (int i = 0; i < count; ++i) {
      const int kind = below(8);
      if (kind == 0 && tables) {
        const int rows = 1 + below(2);
        const int columns = 1 + below(2);
        std::vector<std::vector<std::vector<PageParagraph>>> cells(rows);
        for (auto& row : cells) {
          for (int c = 0; c < columns; ++c) row.push_back(paragraphs(1 + below(2), false));
        }
        list.push_back(table_paragraph(ids_, std::move(cells)));
      } else if (kind == 1) {
        list.push_back(picture_paragraph(ids_));
      } else if (kind <= 3 && !list.empty() && text_object(list.back())) {
        list.push_back(text_paragraph(ids_, text(), list.back().level + 1, list.back().id));
      } else {
        list.push_back(text_paragraph(ids_, text()));
      }
    }
    if (std::none_of(list.begin(), list.end(), [](const PageParagraph& p) { return text_object(p) != nullptr; })) {
      list.push_back(text_paragraph(ids_, text()));
    }
    return list;
  }

  TextPosition position(const OutlineDocument& document) {
    const std::uint64_t total = document.leaf_starts.back();
    TextPosition at{static_cast<std::uint64_t>(below(static_cast<int>(total) + 1)), 0};
    if (const FormattedText* text = paragraph_text(document, at.element)) {
      // Sometimes inside a surrogate pair or past the end: those must be refused.
      at.offset = static_cast<std::uint32_t>(below(static_cast<int>(leaf_length(*text)) + 2));
    }
    return at;
  }

  // One splice from a builder, or a raw one; none when the builder finds nothing to do or refuses.
  std::optional<DocumentSplice> splice(const OutlineDocument& document) {
    switch (below(4)) {
      case 0: {
        TextPosition a = position(document);
        TextPosition b = position(document);
        if (b < a) std::swap(a, b);
        std::vector<FormattedText> texts;
        for (int n = 1 + below(3); n > 0; --n) texts.push_back(text());
        auto splice = replace_in_document(document, {a, b}, std::move(texts), bold());
        if (!splice) return std::nullopt;
        return std::move(*splice);
      }
      case 1: {
        const auto total = static_cast<int>(document.leaf_starts.back());
        const auto first = static_cast<std::uint64_t>(below(total));
        auto joined = join_paragraphs(document, first, first + 1, bold());
        if (!joined || !*joined) return std::nullopt;
        return std::move(**joined);
      }
      case 2: {
        const auto n = static_cast<int>(document.paragraphs.size());
        const auto start = static_cast<std::uint64_t>(below(n));
        const auto end = start + 1 + static_cast<std::uint64_t>(below(n - static_cast<int>(start)));
        return change_indentation(document.paragraphs, container::Top{}, start, end, below(2) == 0);
      }
      default:
        return raw(document);
    }
  }

 private:
  // Positions of the top level or of a cell replaced by fresh paragraphs and copies of the replaced ones.
  DocumentSplice raw(const OutlineDocument& document) {
    Container container = container::Top{};
    if (!document.table_positions.empty() && below(2) == 0) {
      const auto& table = table_in(document.paragraphs[document.table_positions[0]]);
      const auto& row = table.rows[static_cast<std::size_t>(below(static_cast<int>(table.rows.size())))];
      container = container::Cell{row.cells[static_cast<std::size_t>(below(static_cast<int>(row.cells.size())))].id};
    }
    const auto list = container_paragraphs(document, container)->paragraphs;
    const auto n = static_cast<int>(list.size());
    const auto start = static_cast<std::uint64_t>(below(n + 1));
    const auto end = start + static_cast<std::uint64_t>(below(n - static_cast<int>(start) + 1));
    DocumentSplice splice{{}, container, start, end, {}};
    for (std::uint64_t p = start; p < end; ++p) {
      if (below(2) == 0) splice.paragraphs.push_back(list[p]);
    }
    for (int fresh = below(3); fresh > 0; --fresh) {
      splice.paragraphs.insert(splice.paragraphs.begin() + below(static_cast<int>(splice.paragraphs.size()) + 1),
                               text_paragraph(ids_, text()));
    }
    if (!document.table_positions.empty() && below(4) == 0) {
      const auto& table = table_in(document.paragraphs[document.table_positions[0]]);
      std::vector<float> widths;
      for (std::size_t c = 0; c < table.columns.size(); ++c) widths.push_back(36.0f + static_cast<float>(below(100)));
      splice.column_widths.emplace(table.id, std::move(widths));
    }
    return splice;
  }

  std::mt19937 random_;
  Ids ids_;
};

// Every generated splice either is refused with the document unchanged, or applies with current indexes;
// its inverse restores the document exactly, and the inverse's inverse brings the change back.
TEST(Splice, GeneratedSplicesInvertExactly) {
  int applied = 0;
  int refused = 0;
  for (std::uint32_t seed = 1; seed <= 150; ++seed) {
    Generator generate(seed);
    auto document = build_outline_document(generate.paragraphs(2 + generate.below(5), true));
    ASSERT_TRUE(document.has_value()) << "seed " << seed;
    for (int step = 0; step < 12; ++step) {
      auto splice = generate.splice(*document);
      if (!splice) continue;
      const OutlineDocument before = *document;
      auto inverse = apply_document_ops(*document, std::move(*splice));
      if (!inverse) {
        ++refused;
        ASSERT_EQ(*document, before) << "seed " << seed << " step " << step;
        continue;
      }
      ++applied;
      expect_current_indexes(*document);
      const OutlineDocument after = *document;
      auto redo = apply_document_ops(*document, std::move(*inverse));
      ASSERT_TRUE(redo.has_value()) << "seed " << seed << " step " << step;
      ASSERT_EQ(*document, before) << "seed " << seed << " step " << step;
      ASSERT_TRUE(apply_document_ops(*document, std::move(*redo)).has_value()) << "seed " << seed << " step " << step;
      ASSERT_EQ(*document, after) << "seed " << seed << " step " << step;
    }
  }
  // The generator must reach both outcomes often, or the table tests little.
  EXPECT_GT(applied, 600);
  EXPECT_GT(refused, 15);
}

}  // namespace splice_test
}  // namespace
