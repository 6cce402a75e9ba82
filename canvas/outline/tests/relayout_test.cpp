#include "canvas/outline/relayout.hpp"

#include <gtest/gtest.h>

#include "canvas/outline/tests/outline_fixture.hpp"

namespace {
namespace relayout_test {

using namespace canvas;
using namespace canvas::testing;

void expect_same_paragraph(const ParagraphLayout& a, const ParagraphLayout& b, const std::string& where) {
  EXPECT_EQ(a.id, b.id) << where;
  EXPECT_EQ(a.x, b.x) << where;
  EXPECT_EQ(a.y, b.y) << where;
  EXPECT_EQ(a.text, b.text) << where;
  EXPECT_EQ(a.text_layout.lines, b.text_layout.lines) << where;
  EXPECT_EQ(a.laid_out_for, b.laid_out_for) << where;
  EXPECT_EQ(a.tags, b.tags) << where;
  EXPECT_EQ(a.parent, b.parent) << where;
  EXPECT_EQ(a.list_state, b.list_state) << where;
  ASSERT_EQ(a.markers.size(), b.markers.size()) << where;
  for (std::size_t m = 0; m < a.markers.size(); ++m) {
    EXPECT_EQ(a.markers[m].x, b.markers[m].x) << where;
    EXPECT_EQ(a.markers[m].y, b.markers[m].y) << where;
    EXPECT_EQ(*a.markers[m].layout.text, *b.markers[m].layout.text) << where;
  }
}

// Everything but the identities of shaped texts.
void expect_same_layout(const OutlineLayout& a, const OutlineLayout& b) {
  ASSERT_EQ(a.paragraphs.size(), b.paragraphs.size());
  for (std::size_t i = 0; i < a.paragraphs.size(); ++i) {
    expect_same_paragraph(a.paragraphs[i], b.paragraphs[i], "paragraph " + std::to_string(i));
  }
  ASSERT_EQ(a.tables.size(), b.tables.size());
  for (std::size_t t = 0; t < a.tables.size(); ++t) {
    ASSERT_EQ(a.tables[t].cells.size(), b.tables[t].cells.size());
    for (std::size_t c = 0; c < a.tables[t].cells.size(); ++c) {
      const CellBox &x = a.tables[t].cells[c], &y = b.tables[t].cells[c];
      EXPECT_EQ(std::tie(x.left, x.top, x.right, x.bottom, x.first_paragraph, x.end_paragraph, x.cell),
                std::tie(y.left, y.top, y.right, y.bottom, y.first_paragraph, y.end_paragraph, y.cell))
          << "table " << t << " cell " << c;
    }
  }
  ASSERT_EQ(a.objects.size(), b.objects.size());
  for (std::size_t o = 0; o < a.objects.size(); ++o) {
    EXPECT_EQ(a.objects[o].box, b.objects[o].box) << "object " << o;
    EXPECT_EQ(a.objects[o].bottom, b.objects[o].bottom) << "object " << o;
    EXPECT_EQ(a.objects[o].id, b.objects[o].id) << "object " << o;
    if (const auto* label = std::get_if<object_kind::Attachment>(&a.objects[o].kind)) {
      expect_same_paragraph(label->label, std::get<object_kind::Attachment>(b.objects[o].kind).label, "label");
    }
  }
  ASSERT_EQ(a.elements.size(), b.elements.size());
  for (std::size_t r = 0; r < a.elements.size(); ++r) {
    const ElementRecord &x = a.elements[r], &y = b.elements[r];
    EXPECT_EQ(std::tie(x.shown, x.space_before, x.space_after, x.height, x.y_after, x.shown_precedes,
                       x.carried_space_after, x.paragraphs_before, x.tables_before, x.objects_before, x.right,
                       x.text_right, x.list_state),
              std::tie(y.shown, y.space_before, y.space_after, y.height, y.y_after, y.shown_precedes,
                       y.carried_space_after, y.paragraphs_before, y.tables_before, y.objects_before, y.right,
                       y.text_right, y.list_state))
        << "record " << r;
  }
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.content_width, b.content_width);
  EXPECT_EQ(a.text_right, b.text_right);
}

// An outline of numbered and plain paragraphs at two levels, a collapsed paragraph with a child, a
// table, a picture and an attached file.
struct Page {
  Ids ids;
  Definitions definitions;
  std::vector<PageParagraph> paragraphs;
  std::vector<float> indents = {0, 18, 27};

  Page() {
    const ExGuid numbers = add_list(ids, definitions, kFffd + std::string(1, '\0') + ".");
    for (int i = 0; i < 12; ++i) {
      PageParagraph p = sized_text(ids, "Paragraph number " + std::to_string(i), spaced(i % 3 * 2.0f, 3), 1 + i % 2);
      if (i % 4 != 3) p.lists = {numbers};
      paragraphs.push_back(std::move(p));
    }
    PageParagraph folded = text_paragraph(ids, "folded");
    folded.collapsed = true;
    PageParagraph child = text_paragraph(ids, "inside", 2, folded.id);
    paragraphs.push_back(std::move(folded));
    paragraphs.push_back(std::move(child));
    paragraphs.push_back(table_paragraph(ids, {{one(text_paragraph(ids, "cell a")), one(text_paragraph(ids, "cell b"))},
                                              {one(text_paragraph(ids, "cell c")), one(text_paragraph(ids, "cell d"))}}));
    paragraphs.push_back(picture_paragraph(ids, 50, 30, std::nullopt));
    PageParagraph file;
    file.id = ids.next();
    file.level = 1;
    onestore::Attachment attachment;
    attachment.id = ids.next();
    attachment.filename = "notes/plan.txt";
    file.content = attachment;
    paragraphs.push_back(std::move(file));
    for (int i = 0; i < 6; ++i) paragraphs.push_back(text_paragraph(ids, "Tail " + std::to_string(i)));
  }

  static onestore::Format spaced(float before, float after) {
    onestore::Format f = text_format(11);
    f.space_before = before;
    f.space_after = after;
    return f;
  }

  OutlineLayout full(std::span<const PageParagraph> list) const {
    const WalkInputs inputs{shared_context(), definitions, {}};
    auto layout = walk_outline(plain_runs(list), indents, false, 0, inputs, 300);
    EXPECT_TRUE(layout);
    return layout ? std::move(*layout) : OutlineLayout{};
  }
};

std::vector<PageParagraph> applied(std::span<const PageParagraph> list, const DocumentSplice& splice) {
  std::vector<PageParagraph> out(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(splice.start));
  out.insert(out.end(), splice.paragraphs.begin(), splice.paragraphs.end());
  out.insert(out.end(), list.begin() + static_cast<std::ptrdiff_t>(splice.end), list.end());
  return out;
}

struct Case {
  const char* name;
  DocumentSplice splice;
  std::set<ExGuid> touched;
  std::uint64_t first;
  std::uint64_t last;
  ParagraphStrategy strategy;
  std::uint64_t most_shaped;  // at most this many texts shaped again
};

TEST(Relayout, EqualsAFullLayoutShapingOnlyWhatChanged) {
  Page page;
  const auto replaced = [&](std::uint64_t at, auto change) {
    PageParagraph p = page.paragraphs[at];
    change(p);
    return DocumentSplice{{p}, container::Top{}, at, at + 1, {}};
  };
  const auto typed = [](PageParagraph& p) {
    std::get<onestore::TextObject>(p.content).text.text += " and a good many more words so that the line wraps at least once, even in the widest of paragraphs";
    std::get<onestore::TextObject>(p.content).text.spans.back().end =
        std::get<onestore::TextObject>(p.content).text.text.size();
  };
  std::vector<Case> cases;
  cases.push_back({"typing in the last paragraph", replaced(page.paragraphs.size() - 1, typed), {},
                   page.paragraphs.size() - 1, page.paragraphs.size(), ParagraphStrategy::Reuse, 1});
  cases.push_back({"typing in a plain paragraph", replaced(3, typed), {}, 3, 4, ParagraphStrategy::Reuse, 1});
  cases.push_back({"typing in a numbered paragraph", replaced(4, typed), {}, 4, 5, ParagraphStrategy::Reuse, 2});
  cases.push_back({"a level change", replaced(2, [](PageParagraph& p) { p.level = 2; }), {}, 2, 3,
                   ParagraphStrategy::Reuse, 40});
  cases.push_back({"collapsing", replaced(0, [](PageParagraph& p) { p.collapsed = true; }), {}, 0, 1,
                   ParagraphStrategy::Reuse, 60});
  cases.push_back({"a removed numbered paragraph", DocumentSplice{{}, container::Top{}, 0, 1, {}}, {}, 0, 1,
                   ParagraphStrategy::Reuse, 40});
  cases.push_back({"a revert of provisional paragraphs", DocumentSplice{{}, container::Top{}, 16, 18, {}}, {}, 16, 18,
                   ParagraphStrategy::ReuseOnly, 0});
  {
    const PageParagraph& table = page.paragraphs[14];
    const ExGuid cell = cell_id(table, 1, 0);
    PageParagraph edited = table_in(table).rows[1].cells[0].paragraphs[0];
    typed(edited);
    cases.push_back({"a table edit", DocumentSplice{{edited}, container::Cell{cell}, 0, 1, {}},
                     {table_in(table).id}, 14, 15, ParagraphStrategy::Reuse, 1});
    cases.push_back({"a touched table outside the range", replaced(3, typed), {table_in(table).id}, 3, 4,
                     ParagraphStrategy::Reuse, 60});
  }
  const OutlineLayout before = page.full(page.paragraphs);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PageParagraph> after_list;
    if (std::holds_alternative<container::Top>(c.splice.container)) {
      after_list = applied(page.paragraphs, c.splice);
    } else {
      after_list = page.paragraphs;
      auto& cell = table_in(after_list[14]).rows[1].cells[0];
      cell.paragraphs = applied(cell.paragraphs, c.splice);
    }
    const std::uint64_t shaped_before = shared_fonts().layouts;
    Relayout change{page.paragraphs, &c.splice, c.touched, c.first, c.last, page.indents, false, 300};
    auto relaid = relayout_outline(before, change, shared_context(), page.definitions, c.strategy);
    const std::uint64_t shaped = shared_fonts().layouts - shaped_before;
    ASSERT_TRUE(relaid) << layout_error_name(relaid.error());
    EXPECT_LE(shaped, c.most_shaped);
    expect_same_layout(*relaid, page.full(after_list));
    // The edits that add a line move what follows, so the comparison above is not of equal layouts.
    if (std::string_view(c.name).starts_with("typing") || std::string_view(c.name) == "a table edit") {
      EXPECT_GT(relaid->height, before.height);
    }
  }
}

TEST(Relayout, ARevertThatWouldShapeFails) {
  Page page;
  PageParagraph changed = page.paragraphs[20];
  std::get<onestore::TextObject>(changed.content).text = onestore::rich_text_with_format("new", {});
  const DocumentSplice splice{{changed}, container::Top{}, 20, 21, {}};
  Relayout change{page.paragraphs, &splice, {}, 20, 21, page.indents, false, 300};
  auto relaid = relayout_outline(page.full(page.paragraphs), change, shared_context(), page.definitions,
                                 ParagraphStrategy::ReuseOnly);
  ASSERT_FALSE(relaid);
  EXPECT_EQ(relaid.error(), LayoutError::UnsupportedContent);
}

TEST(WalkVariants, ANewOutlineIsFixedUnlessItIsOneEmptyParagraph) {
  Ids ids;
  auto empty = lay_out_new_outline(one(text_paragraph(ids, "")), shared_context(), 300);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->width, 36);
  auto typed = lay_out_new_outline(one(text_paragraph(ids, "x")), shared_context(), 300);
  ASSERT_TRUE(typed);
  EXPECT_EQ(typed->width, 300);
  EXPECT_EQ(typed->paragraphs[0].x, 0);  // indents [18, 0, 27, 27]: level 1 at 0
}

TEST(WalkVariants, ASplicedMeasureSeesTheSpliceAndNeverWraps) {
  Ids ids;
  const std::vector<PageParagraph> paragraphs = {text_paragraph(ids, "short")};
  const DocumentSplice splice{{text_paragraph(ids, std::string(400, 'w'))}, container::Top{}, 0, 1, {}};
  auto measured = measure_spliced_outline(paragraphs, splice, {}, shared_context(), {});
  ASSERT_TRUE(measured);
  ASSERT_EQ(measured->paragraphs.size(), 1u);
  EXPECT_EQ(measured->paragraphs[0].text_layout.lines.size(), 1u);
  EXPECT_GT(measured->content_width, 1000);
  OutlineLayout with_table;
  with_table.tables.push_back(TableLayout{{CellBox{0, 0, 156.36f, 10, 0, 0, {}, std::nullopt}}, std::nullopt, {}, true});
  EXPECT_FLOAT_EQ(outline_width_for(with_table, 100), 158.13f);
  EXPECT_EQ(outline_width_for(with_table, 200), 200);
}

TEST(Relayout, ExtentAfterASplice) {
  OutlineLayout layout;
  for (float right : {100.0f, 300.0f, 50.0f}) {
    ElementRecord record;
    record.right = right;
    layout.elements.push_back(record);
  }
  layout.content_width = 300;
  ElementRecord narrow;
  narrow.right = 20;
  EXPECT_EQ(outline_extent_after_splice(layout, 1, 2, std::vector<ElementRecord>{narrow}, ExtentMeasure::ContentWidth),
            100);
  EXPECT_EQ(outline_extent_after_splice(layout, 2, 3, std::vector<ElementRecord>{narrow}, ExtentMeasure::ContentWidth),
            300);
  EXPECT_EQ(outline_extent_after_splice(layout, 0, 3, {}, ExtentMeasure::ContentWidth), 36);
  ElementRecord wide;
  wide.right = 400;
  EXPECT_EQ(outline_extent_after_splice(layout, 2, 3, std::vector<ElementRecord>{wide}, ExtentMeasure::ContentWidth),
            400);
}

}  // namespace relayout_test
}  // namespace
