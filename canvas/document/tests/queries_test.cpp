#include "canvas/document/queries.hpp"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <map>

#include "canvas/document/tests/fixture.hpp"

namespace {
namespace queries_test {

using namespace canvas;
using namespace canvas::testing;

TEST(DocumentQueries, CellsAndTablesInWalkOrder) {
  Ids ids;
  std::vector<PageParagraph> paragraphs;
  paragraphs.push_back(text_paragraph(ids, "top"));
  paragraphs.push_back(table_paragraph(ids, {{{text_paragraph(ids, "a"), text_paragraph(ids, "b"),
                                              text_paragraph(ids, "c")}}}));
  const ExGuid cell = cell_id(paragraphs[1], 0, 0);
  const ExGuid table = table_in(paragraphs[1]).id;
  const OutlineDocument document = built(paragraphs);
  {
    ElementWalk walk = outline_elements(document);
    EXPECT_EQ(cells_holding_elements(walk), (std::vector<ExGuid>{cell, cell, cell}));
  }
  {
    ElementWalk walk = outline_elements(document);
    EXPECT_EQ(table_ids(walk), std::vector<ExGuid>{table});
  }
  {
    ElementWalk walk = outline_elements(document);
    EXPECT_EQ(table_column_counts(walk), (std::vector<std::pair<ExGuid, std::uint64_t>>{{table, 1}}));
  }
  {
    ElementWalk walk = outline_elements(document);
    EXPECT_EQ(text_paragraph_count(walk, 10), 14u);
  }
  {
    // Every text paragraph, those of cells too, with its own text borrowed.
    const auto& in_cell = table_in(document.paragraphs[1]).rows[0].cells[0].paragraphs;
    ElementWalk walk = outline_elements(document);
    const auto texts = paragraph_texts(walk);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], (std::pair<ExGuid, const FormattedText*>{document.paragraphs[0].id,
                                                                  &text_object(document.paragraphs[0])->text}));
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(texts[i + 1], (std::pair<ExGuid, const FormattedText*>{in_cell[i].id, &text_object(in_cell[i])->text}));
    }
  }
  {
    const ExGuid b = table_in(document.paragraphs[1]).rows[0].cells[0].paragraphs[1].id;
    ElementWalk walk = outline_elements(document);
    EXPECT_EQ(element_ids_in_foreign_cells(walk, {document.paragraphs[0].id, b}, {}), std::vector<ExGuid>{b});
  }
  EXPECT_TRUE(same_cell(document, 0, std::nullopt));
  EXPECT_TRUE(same_cell(document, 2, cell));
  EXPECT_FALSE(same_cell(document, 2, std::nullopt));
  EXPECT_FALSE(same_cell(document, 9, std::nullopt));
  EXPECT_TRUE(table_touches_set(table_in(document.paragraphs[1]).rows, {cell}));
  EXPECT_FALSE(table_touches_set(table_in(document.paragraphs[1]).rows, {table}));
  ElementWalk none = paragraph_elements(std::span<const PageParagraph>(paragraphs).first(1));
  EXPECT_TRUE(cells_holding_elements(none).empty());
}

TEST(DocumentQueries, ChangedTextObjects) {
  Ids ids;
  PageParagraph same = text_paragraph(ids, "same");
  PageParagraph renewed = text_paragraph(ids, "renewed");
  PageParagraph picture = picture_paragraph(ids);
  const std::vector<PageParagraph> list = {same, renewed, picture};
  const std::map<ExGuid, std::optional<ExGuid>> before = {
      {same.id, text_object(same)->id}, {renewed.id, ids.next()}, {picture.id, ids.next()}};
  std::set<ExGuid> changed;
  ElementWalk walk = paragraph_elements(list);
  EXPECT_EQ(changed_text_objects(walk, before, changed), std::vector<ExGuid>{text_object(renewed)->id});
  EXPECT_EQ(changed, (std::set<ExGuid>{renewed.id, picture.id}));
}

TEST(DocumentQueries, CommonSuffix) {
  const struct {
    const char* a;
    const char* b;
    std::uint32_t prefix;
    CommonSuffix suffix;
  } cases[] = {
      {"abXdef", "abdef", 2, {3, false}},
      {"aa", "aaa", 2, {0, true}},
      {"", "", 0, {0, false}},
      {"x\xF0\x9F\x98\x80", "y\xF0\x9F\x98\x80", 0, {2, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(common_suffix_utf16(c.a, c.b, c.prefix), c.suffix) << c.a;
}

TEST(DocumentQueries, RunsAndPieces) {
  Ids ids;
  const std::vector<PageParagraph> a = {text_paragraph(ids, "1"), text_paragraph(ids, "2")};
  const std::vector<PageParagraph> b = {text_paragraph(ids, "3")};
  const ParagraphRun run = {a, b, {}};
  EXPECT_EQ(paragraph_ids_in_run(run, 1, 2), (std::vector<ExGuid>{a[1].id, b[0].id}));
  EXPECT_EQ(paragraph_ids_of_two_runs(a, b), (std::vector<ExGuid>{a[0].id, a[1].id, b[0].id}));
  const auto pieces = split_formatted_text("one\ntwo\n", U'\n', bold());
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[1].text, "two");
  EXPECT_EQ(pieces[2].text, "");
  EXPECT_EQ(pieces[0].spans[0].format, bold());
  onestore::Outline outline;
  outline.paragraphs = a;
  const auto texts = document_text_pieces(std::vector<onestore::Outline>{outline});
  EXPECT_EQ(texts, (std::vector<OwnedTextPiece>{{text_object(a[0])->id, "1"}, {text_object(a[1])->id, "2"}}));
  EXPECT_EQ(present_identities(std::vector<std::optional<ExGuid>>{std::nullopt, a[0].id}), std::vector<ExGuid>{a[0].id});
}

// Zones by paragraph text, outermost first; a zone encloses the offsets from its start through its end.
struct ZoneTable {
  std::map<std::string, std::vector<EquationZone>> zones;
  std::vector<EquationZone> operator()(const FormattedText& text, std::uint32_t offset) const {
    std::vector<EquationZone> out;
    if (const auto found = zones.find(text.text); found != zones.end()) {
      for (const EquationZone& z : found->second) {
        if (z.start <= offset && offset <= z.end) out.push_back(z);
      }
    }
    return out;
  }
};

TEST(DocumentQueries, SnapSelectionToEquations) {
  Ids ids;
  std::vector<PageParagraph> paragraphs;
  paragraphs.push_back(text_paragraph(ids, "x = a+b and so on"));  // 0
  paragraphs.push_back(text_paragraph(ids, "see y"));              // 1
  paragraphs.push_back(text_paragraph(ids, "next"));               // 2
  paragraphs.push_back(table_paragraph(ids, {{one(text_paragraph(ids, "z = 1"))}}));  // 3, in a cell
  paragraphs.push_back(text_paragraph(ids, "after"));              // 4
  const OutlineDocument document = built(paragraphs);
  const ZoneTable zones{{{"x = a+b and so on", {{0, 7, false}, {4, 7, true}}},
                         {"see y", {{4, 5, false}}},
                         {"z = 1", {{0, 5, false}}}}};
  struct Case {
    const char* name;
    TextRange selection;
    TextRange snapped;
  };
  const Case cases[] = {
      {"both ends in one unmarked zone stay", {{1, 4}, {1, 5}}, {{1, 4}, {1, 5}}},
      {"an end inside a zone the start is outside of takes the zone's end", {{1, 1}, {1, 4}}, {{1, 1}, {1, 5}}},
      {"a start inside a zone the end is outside of takes the zone's start", {{0, 2}, {0, 12}}, {{0, 0}, {0, 12}}},
      {"a shared marked zone is taken whole", {{0, 5}, {0, 6}}, {{0, 4}, {0, 7}}},
      {"outside every zone nothing moves", {{0, 9}, {0, 12}}, {{0, 9}, {0, 12}}},
      {"ends in two paragraphs each take their outermost zone; the end moves on to the next paragraph",
       {{0, 5}, {1, 4}}, {{0, 0}, {2, 0}}},
      {"an end at its paragraph's end in a cell stays when the next paragraph is outside the cell",
       {{2, 1}, {3, 2}}, {{2, 1}, {3, 5}}},
      {"an end not in a zone stays at the paragraph's end", {{0, 12}, {2, 4}}, {{0, 12}, {2, 4}}},
  };
  for (const Case& c : cases) {
    const auto snapped = snap_selection_to_equations(document, c.selection, zones);
    ASSERT_TRUE(snapped) << c.name;
    EXPECT_EQ(*snapped, c.snapped) << c.name;
  }
  EXPECT_EQ(snap_selection_to_equations(document, {{0, 0}, {5, 0}}, zones).error(), EditError::InvalidRange);
  EXPECT_EQ(snap_selection_to_equations(document, {{9, 0}, {1, 0}}, zones).error(), EditError::InvalidRange);
}

struct Picture {
  std::optional<std::uint64_t> request;
  std::optional<PixelSize> shown;
  std::optional<PixelSize> pending;
};

TEST(DocumentQueries, PicturesNeedingWork) {
  Ids ids;
  const ExGuid unrequested = ids.next(), cached = ids.next(), stale = ids.next(), uncached = ids.next();
  const std::map<ExGuid, Picture> states = {
      {unrequested, {std::nullopt, {}, {}}}, {cached, {7, {}, {}}}, {stale, {8, {}, {}}}, {uncached, {0, {}, {}}}};
  const std::map<ExGuid, std::uint64_t> cache = {{unrequested, 1}, {cached, 7}, {stale, 9}};
  const auto work = pictures_needing_work(states, cache, [](const Picture& p) { return p.request; });
  ASSERT_EQ(work.size(), 2u);
  EXPECT_EQ(work[0].first, stale);
  EXPECT_EQ(work[0].second, &states.at(stale));
  EXPECT_EQ(work[1].first, uncached);
}

TEST(DocumentQueries, DecodedPictureBytes) {
  const auto images = [](const Picture& p) { return std::array<std::optional<PixelSize>, 2>{p.shown, p.pending}; };
  Ids ids;
  struct Case {
    const char* name;
    std::vector<Picture> pictures;
    std::uint64_t start;
    std::uint64_t total;
  };
  constexpr std::uint32_t kWide = 0xFFFFFFFFu;
  const Case cases[] = {
      {"no pictures keep the start", {}, 10, 10},
      {"both images of a picture count", {{{}, PixelSize{2, 3}, PixelSize{1, 1}}}, 10, 10 + 24 + 4},
      {"a picture without images adds nothing", {{{}, std::nullopt, std::nullopt}, {{}, std::nullopt, PixelSize{5, 2}}},
       0, 40},
      {"an empty image adds nothing", {{{}, PixelSize{0, 9}, std::nullopt}}, 3, 3},
      {"the largest images saturate", {{{}, PixelSize{kWide, kWide}, PixelSize{kWide, kWide}}}, 1,
       std::numeric_limits<std::uint64_t>::max()},
  };
  for (const Case& c : cases) {
    std::map<ExGuid, Picture> pictures;
    for (const Picture& p : c.pictures) pictures[ids.next()] = p;
    EXPECT_EQ(decoded_picture_bytes(pictures, c.start, images), c.total) << c.name;
  }
}

}  // namespace queries_test
}  // namespace
