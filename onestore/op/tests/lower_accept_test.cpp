#include "onestore/op/lower/accept.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "onestore/op/tests/lower_fixture.hpp"

namespace onestore {
namespace {
namespace lower_accept_test {

using namespace testing;

const ExGuid kStyle = lid(900), kList = lid(901), kTagDefinition = lid(902);

Layout placed(float x, float y) {
  Layout layout;
  layout.x = x;
  layout.y = y;
  return layout;
}

TableCell cell_of(std::uint32_t id, std::uint32_t paragraph) {
  TableCell cell;
  cell.id = lid(id);
  cell.paragraphs = {text_para(paragraph, "cell")};
  return cell;
}

// A page with a paragraph of every content kind, a title, an unsupported object and definitions of each
// kind; the identities the cases change are named below.
Page rich_page() {
  Page page;
  Title title;
  title.id = lid(100);
  title.date = lid(102);
  title.layout = placed(10, 10);
  Outline title_outline = outline_of(101, {text_para(110, "Title")});
  title_outline.title = true;
  title_outline.layout = placed(10, 10);
  title.outlines = {title_outline, outline_of(102, {text_para(111, "Monday")})};
  page.objects.push_back(title);

  Table table;
  table.id = lid(21);
  table.columns = {TableColumn{72, false}, TableColumn{72, false}};
  table.rows = {TableRow{lid(22), {cell_of(23, 24), cell_of(25, 26)}}};
  Image picture;
  picture.id = lid(31);
  picture.bytes = SharedBytes(std::vector<std::uint8_t>{1, 2, 3});
  Attachment file;
  file.id = lid(41);
  file.filename = "notes.txt";
  Ink ink;
  ink.id = lid(51);
  PageParagraph styled = text_para(2, "styled");
  styled.style = kStyle;
  Outline outline = outline_of(1, {styled, text_para(3, "plain"), content_para(20, table), content_para(30, picture),
                                   content_para(40, file), content_para(50, ink),
                                   content_para(60, Unsupported{lid(61), 7, {}})});
  outline.indents = {18.0f, 27.0f};
  page.objects.push_back(outline);
  page.objects.push_back(outline_of(5, {text_para(6, "second")}));
  page.objects.push_back(Unsupported{lid(70), 9, placed(1, 2)});

  Format heading;
  heading.bold = true;
  page.definitions = {{kStyle, Definition{kind::Style{}, heading}},
                      {kList, Definition{kind::List{}, Format{}}},
                      {kTagDefinition, Definition{kind::TagDefinition{}, Format{}}}};
  return page;
}

Outline& outline_by_id(Page& page, std::uint32_t id) {
  for (PageObject& object : page.objects) {
    if (auto* outline = std::get_if<Outline>(&object); outline && outline->id == lid(id)) return *outline;
  }
  ADD_FAILURE() << "no outline " << id;
  static Outline none;
  return none;
}

PageParagraph& para(Page& page, std::uint32_t id) {
  for (PageParagraph& p : outline_by_id(page, 1).paragraphs) {
    if (p.id == lid(id)) return p;
  }
  ADD_FAILURE() << "no paragraph " << id;
  static PageParagraph none;
  return none;
}

Title& title_of(Page& page) { return std::get<Title>(page.objects.front()); }
Table& table_in(Page& page) { return std::get<Table>(para(page, 20).content); }

struct Case {
  std::string name;
  std::function<void(Page&)> edit;
  std::string_view message;
};

TEST(LowerAccept, EachRefusalEndsTheLoweringWithNothingQueued) {
  Format spaced;
  spaced.space_before = 6.0f;
  const std::vector<Case> cases = {
      {"margin moved", [](Page& p) { p.margin_origin.first += 0.5f; }, "Page margins cannot be edited"},
      {"margin to NaN", [](Page& p) { p.margin_origin.second = NAN; }, "Page margins cannot be edited"},
      {"style definition changed", [](Page& p) { p.definitions.at(kStyle).format.italic = true; },
       "Style definitions cannot be edited"},
      {"table without rows", [](Page& p) { table_in(p).rows.clear(); }, "A table needs at least one row and one column"},
      {"narrow column", [](Page& p) { table_in(p).columns[1].width = 20; }, "Table columns are at least 36 points wide"},
      {"row short of a cell", [](Page& p) { table_in(p).rows[0].cells.pop_back(); },
       "Every table row has one cell per column"},
      {"title date changed", [](Page& p) { title_of(p).date = lid(101); },
       "Titles and unsupported objects cannot be edited through the page model"},
      {"title moved", [](Page& p) { title_of(p).layout.x = 20.0f; },
       "Titles and unsupported objects cannot be edited through the page model"},
      {"unsupported object changed", [](Page& p) { std::get<Unsupported>(p.objects.back()).jcid = 10; },
       "Titles and unsupported objects cannot be edited through the page model"},
      {"unsupported object removed", [](Page& p) { p.objects.pop_back(); },
       "Titles and unsupported objects cannot be edited through the page model"},
      {"unsupported object added", [](Page& p) { p.objects.push_back(Unsupported{lid(71), 9, {}}); },
       "Titles and unsupported objects cannot be edited through the page model"},
      {"outline emptied", [](Page& p) { outline_by_id(p, 5).paragraphs.clear(); },
       "An outline needs a paragraph; remove the outline instead"},
      {"outline made a title", [](Page& p) { outline_by_id(p, 5).title = true; },
       "Outline roles, indentation tables and title geometry cannot be edited"},
      {"minimum width", [](Page& p) { outline_by_id(p, 5).min_width = 100.0f; },
       "Outline roles, indentation tables and title geometry cannot be edited"},
      {"indent changed", [](Page& p) { outline_by_id(p, 1).indents[1] = 30.0f; },
       "Outline roles, indentation tables and title geometry cannot be edited"},
      {"indent added", [](Page& p) { outline_by_id(p, 1).indents.push_back(30.0f); },
       "Outline roles, indentation tables and title geometry cannot be edited"},
      {"outline unsupported data", [](Page& p) { outline_by_id(p, 5).unsupported.push_back(Unsupported{lid(80), 1, {}}); },
       "Outline roles, indentation tables and title geometry cannot be edited"},
      {"title outline width set by user",
       [](Page& p) { title_of(p).outlines[0].layout.width_set_by_user = true; },
       "Outline roles, indentation tables and title geometry cannot be edited"},
      {"table paragraph styled", [](Page& p) { para(p, 20).style = kStyle; },
       "Paragraph styles and paragraph formatting cannot be edited"},
      {"paragraph format", [spaced](Page& p) { para(p, 3).format = spaced; },
       "Paragraph styles and paragraph formatting cannot be edited"},
      {"text became a table",
       [](Page& p) {
         Table table = table_in(p);
         table.id = lid(121);
         table.rows = {TableRow{lid(122), {cell_of(123, 124), cell_of(125, 126)}}};
         para(p, 3).content = table;
       },
       "Paragraph content type cannot change"},
      {"date field", [](Page& p) { std::get<TextObject>(para(p, 3).content).date_field = DateField::Time; },
       "Text fields cannot be edited"},
      {"table identity", [](Page& p) { table_in(p).id = lid(29); }, "Table identity and layout cannot be edited"},
      {"table layout", [](Page& p) { table_in(p).layout.max_width = 300.0f; },
       "Table identity and layout cannot be edited"},
      {"cell layout", [](Page& p) { table_in(p).rows[0].cells[0].layout.y = 3.0f; }, "Cell layout cannot be edited"},
      {"cell unsupported data",
       [](Page& p) { table_in(p).rows[0].cells[1].unsupported.push_back(Unsupported{lid(81), 1, {}}); },
       "Cell layout cannot be edited"},
      {"picture payload", [](Page& p) { std::get<Image>(para(p, 30).content).bytes = SharedBytes(); },
       "A stored picture keeps its payload, intrinsic size, background state, link and text"},
      {"picture placed", [](Page& p) { std::get<Image>(para(p, 30).content).layout.x = 5.0f; },
       "A paragraph picture has no position of its own"},
      {"attachment identity", [](Page& p) { std::get<Attachment>(para(p, 40).content).id = lid(49); },
       "Attachment identity cannot change"},
      {"ink identity", [](Page& p) { std::get<Ink>(para(p, 50).content).id = lid(59); }, "Ink identity cannot change"},
      {"unsupported content", [](Page& p) { std::get<Unsupported>(para(p, 60).content).jcid = 8; },
       "Paragraph content type cannot change"},
  };
  const Page before = rich_page();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page after = before;
    c.edit(after);
    expect_refused(before, after, c.message);
  }
}

TEST(LowerAccept, ChangesOtherPhasesLowerPassThisStep) {
  const std::vector<Case> cases = {
      {"only texts differ", [](Page& p) { std::get<TextObject>(para(p, 3).content).text = rich_text_with_format("other", Format{}); }, {}},
      {"list definition changed", [](Page& p) { p.definitions.at(kList).format.bold = true; }, {}},
      {"tag definition changed", [](Page& p) { p.definitions.at(kTagDefinition).format.bold = true; }, {}},
      {"new style definition", [](Page& p) { p.definitions.emplace(lid(903), Definition{kind::Style{}, Format{}}); }, {}},
      {"definition no longer used", [](Page& p) { p.definitions.erase(kStyle); }, {}},
      {"title words",
       [](Page& p) {
         std::get<TextObject>(title_of(p).outlines[0].paragraphs[0].content).text = rich_text_with_format("New", Format{});
       },
       {}},
      {"objects reordered", [](Page& p) { std::swap(p.objects[0], p.objects[3]); }, {}},
      {"outline removed", [](Page& p) { p.objects.erase(p.objects.begin() + 2); }, {}},
      {"ordinary outline width set by user", [](Page& p) { outline_by_id(p, 5).layout.width_set_by_user = true; }, {}},
      {"text paragraph restyled", [](Page& p) { para(p, 3).style = kStyle; }, {}},
      {"new cell", [](Page& p) { table_in(p).rows[0].cells[1] = cell_of(27, 28); }, {}},
      {"picture text description", [](Page& p) { std::get<Image>(para(p, 30).content).alt = "a picture"; }, {}},
  };
  const Page before = rich_page();
  auto before_index = index_page_model(before, false);
  ASSERT_TRUE(before_index) << before_index.error().message;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page after = before;
    c.edit(after);
    auto after_index = index_page_model(after, false);
    ASSERT_TRUE(after_index) << after_index.error().message;
    auto checked = check_page_change(before, after, *before_index, *after_index);
    EXPECT_TRUE(checked) << checked.error().message;
  }
}

}  // namespace lower_accept_test
}  // namespace
}  // namespace onestore
