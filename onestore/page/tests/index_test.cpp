#include "onestore/page/index.hpp"

#include <gtest/gtest.h>

#include "onestore/page/selection.hpp"
#include "onestore/page/versions.hpp"

namespace onestore {
namespace {
namespace index_test {

ExGuid id(std::uint32_t n) { return ExGuid{guid_constant("{22222222-2222-3333-4444-555555555555}"), n}; }

PageParagraph paragraph(ExGuid p, std::optional<ExGuid> parent = std::nullopt) {
  PageParagraph out;
  out.id = p;
  out.parent = parent;
  out.content = Unsupported{ExGuid{guid_constant("{33333333-2222-3333-4444-555555555555}"), p.n}, 0, {}};
  return out;
}

Outline outline(ExGuid o, std::vector<PageParagraph> paragraphs) {
  Outline out;
  out.id = o;
  out.paragraphs = std::move(paragraphs);
  return out;
}

TEST(PageModelIndex, ParentsChildrenAndRefusals) {
  Page page;
  PageParagraph with_table = paragraph(id(4));
  Table table;
  table.id = id(5);
  TableCell cell;
  cell.id = id(6);
  cell.paragraphs = {paragraph(id(7))};
  table.rows = {TableRow{id(8), {cell}}};
  with_table.content = table;
  page.objects.push_back(outline(id(1), {paragraph(id(2)), paragraph(id(3), id(2)), with_table}));
  page.objects.push_back(Outline{});
  std::get<Outline>(page.objects[1]).id = id(9);
  Title title;
  title.id = id(10);
  title.outlines = {outline(id(11), {})};
  page.objects.push_back(title);

  auto index = index_page_model(page, false);
  ASSERT_TRUE(index) << index.error();
  EXPECT_EQ(index->objects, (std::vector<ExGuid>{id(1), id(9), id(10)}));
  EXPECT_EQ(index->title_outlines, (std::set<ExGuid>{id(11)}));
  EXPECT_EQ(index->children.at(id(1)), (std::vector<ExGuid>{id(2), id(4)}));
  EXPECT_EQ(index->children.at(id(2)), (std::vector<ExGuid>{id(3)}));
  EXPECT_EQ(index->children.at(id(6)), (std::vector<ExGuid>{id(7)}));
  EXPECT_TRUE(index->children.at(id(9)).empty());
  EXPECT_EQ(index->parents.at(id(3)), id(2));
  EXPECT_EQ(index->parents.at(id(7)), id(6));
  EXPECT_EQ(index->paragraphs.size(), 4u);

  struct Case {
    const char* name;
    Page page;
    bool outside;
    const char* message;
  };
  const auto one = [](std::vector<Outline> outlines) {
    Page p;
    for (Outline& o : outlines) p.objects.push_back(std::move(o));
    return p;
  };
  Page title_repeat = one({outline(id(1), {})});
  Title t;
  t.id = id(10);
  t.outlines = {outline(id(1), {})};
  title_repeat.objects.push_back(t);
  Page cell_repeat = page;
  std::get<Table>(std::get<Outline>(cell_repeat.objects[0]).paragraphs[2].content).rows[0].cells[0].id = id(2);
  const std::vector<Case> cases{
      {"a later parent", one({outline(id(1), {paragraph(id(2), id(3)), paragraph(id(3))})}), false,
       "A paragraph's parent must precede it in its container"},
      {"a later parent, outside parents allowed", one({outline(id(1), {paragraph(id(2), id(3)), paragraph(id(3))})}), true,
       "A paragraph's parent must precede it in its container"},
      {"a parent nowhere", one({outline(id(1), {paragraph(id(2), id(30))})}), false,
       "A paragraph's parent must precede it in its container"},
      {"a repeated paragraph", one({outline(id(1), {paragraph(id(2))}), outline(id(3), {paragraph(id(2))})}), false,
       "The page model repeats a paragraph identity"},
      {"a title outline repeating a page outline", title_repeat, false, "The page model repeats an outline identity"},
      {"a cell repeating a paragraph", cell_repeat, false, "The page model repeats a cell identity"},
  };
  for (const Case& c : cases) {
    auto refused = index_page_model(c.page, c.outside);
    ASSERT_FALSE(refused) << c.name;
    EXPECT_EQ(refused.error(), (Error{0, c.message})) << c.name;
  }
  // Outside parents, when allowed: accepted once each, whatever names them.
  auto outside = index_page_model(one({outline(id(1), {paragraph(id(2), id(30)), paragraph(id(3), id(30))})}), true);
  ASSERT_TRUE(outside);
  EXPECT_EQ(outside->outside_parents, std::vector<ExGuid>{id(30)});
  EXPECT_EQ(outside->parents.at(id(3)), id(30));
}

// Repeats the checks above let through are still noted, so that what relies on one thing per identity
// knows when it cannot.
TEST(PageModelIndex, NotesIdentitiesNamingTwoThings) {
  const auto with_content = [](ParagraphContent content) {
    PageParagraph p = paragraph(id(2));
    p.content = std::move(content);
    Page page;
    page.objects.push_back(outline(id(1), {p, paragraph(id(3))}));
    return page;
  };
  Image image;
  image.id = id(40);
  Page image_repeat = with_content(Image{});
  std::get<Image>(std::get<Outline>(image_repeat.objects[0]).paragraphs[0].content).id = id(3);
  Page object_repeat = with_content(TextObject{id(41), std::nullopt, {}, {}});
  object_repeat.objects.push_back(image);
  Image repeated = image;
  repeated.id = id(41);
  object_repeat.objects.push_back(repeated);
  Ink ink;
  ink.id = id(42);
  ink.strokes = {InkStroke{}, InkStroke{}};
  ink.strokes[0].id = id(43);
  ink.strokes[1].id = id(43);
  Table table;
  table.id = id(44);
  table.rows = {TableRow{id(1), {}}};
  struct Case {
    const char* name;
    Page page;
    bool repeat;
  };
  const std::vector<Case> cases{
      {"one thing per identity", with_content(TextObject{id(41), std::nullopt, {}, {}}), false},
      {"a content object named as a later paragraph", image_repeat, true},
      {"a page object named as a text", object_repeat, true},
      {"two strokes of one identity", with_content(ink), true},
      {"a row named as its outline", with_content(table), true},
  };
  for (const Case& c : cases) {
    auto index = index_page_model(c.page, false);
    ASSERT_TRUE(index) << c.name << ": " << index.error();
    EXPECT_EQ(index->identities_repeat, c.repeat) << c.name;
  }
}

// A page's walk meets its identities in rising runs, one GUID at a time; runs that do not overlap are put
// in order whole, and anything else takes the general sort. Either way the map comes out sorted, keeping
// the first of equal keys.
TEST(SortedMap, OrdersRunsAndKeepsTheFirstOfEqualKeys) {
  const Guid a = guid_constant("{11111111-1111-1111-1111-111111111111}");
  const Guid b = guid_constant("{22222222-2222-2222-2222-222222222222}");
  const Guid c = guid_constant("{33333333-3333-3333-3333-333333333333}");
  using Entries = std::vector<std::pair<ExGuid, int>>;
  const auto e = [](const Guid& g, std::uint32_t n, int value = 0) { return std::pair{ExGuid{g, n}, value}; };
  Entries scattered;
  Entries scattered_sorted;
  for (std::uint32_t n = 100; n > 0; --n) scattered.push_back(e(a, n));
  for (std::uint32_t n = 1; n <= 100; ++n) scattered_sorted.push_back(e(a, n));
  struct Case {
    const char* name;
    Entries entries;
    Entries sorted;
  };
  const std::vector<Case> cases{
      {"nothing", {}, {}},
      {"one run", {e(a, 1), e(a, 2), e(a, 9)}, {e(a, 1), e(a, 2), e(a, 9)}},
      {"runs apart, in any order", {e(c, 1), e(c, 2), e(a, 7), e(a, 8), e(b, 5)},
       {e(a, 7), e(a, 8), e(b, 5), e(c, 1), e(c, 2)}},
      {"a rising GUID starts a run of its own", {e(a, 1), e(b, 1), e(a, 2)}, {e(a, 1), e(a, 2), e(b, 1)}},
      {"overlapping runs", {e(a, 1), e(a, 5), e(a, 3), e(a, 7)}, {e(a, 1), e(a, 3), e(a, 5), e(a, 7)}},
      {"a key repeated in a later run", {e(a, 1, 1), e(a, 2, 1), e(b, 1), e(a, 2, 2), e(a, 3)},
       {e(a, 1, 1), e(a, 2, 1), e(a, 3), e(b, 1)}},
      {"a key repeated in its run", {e(a, 1, 1), e(a, 1, 2), e(a, 2)}, {e(a, 1, 1), e(a, 2)}},
      {"scattered keys", scattered, scattered_sorted},
  };
  for (const Case& test : cases) {
    const SortedMap<ExGuid, int> map(test.entries);
    EXPECT_EQ(Entries(map.begin(), map.end()), test.sorted) << test.name;
  }
}

TEST(PageVersions, RestoreOperationsAndIdentityMasks) {
  auto a = restore_version_op(id(1), id(2));
  auto b = restore_version_op(id(1), id(2));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->page, b->page);
  EXPECT_EQ(a->version, b->version);
  EXPECT_NE(a->guid, b->guid);

  ExGuid identity = id(7);
  const ExGuid original = identity;
  EXPECT_EQ(xor_guid(identity, Guid{}), original);
  const Guid mask = guid_constant("{FFFFFFFF-0000-0000-0000-000000000001}");
  xor_guid(identity, mask);
  EXPECT_NE(identity, original);
  EXPECT_EQ(identity.n, original.n);
  EXPECT_EQ(xor_guid(identity, mask), original);

  DecodedRevision revision;
  EXPECT_FALSE(revision_metadata(revision));
  revision.roots[4] = id(3);
  EXPECT_FALSE(revision_metadata(revision));
  revision.objects[id(3)].kind = kind::RevisionMetadata{42};
  EXPECT_EQ(revision_metadata(revision)->modified_filetime, 42u);
  auto none = revision_metadata(LoadedRevision{});
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

TEST(TextSelections, InheritedFormatsAndTheirRefusals) {
  // outline 1 > paragraph 2 (style 9) > rich text 3; a table 4 in paragraph 5 with row 6 and cell 7 >
  // paragraph 8 > rich text 10.
  DecodedRevision r;
  const auto set = [&](std::uint32_t n, Kind kind, auto&& fill) {
    DocumentObject& o = r.objects[id(n)];
    o.kind = std::move(kind);
    fill(o.format);
  };
  set(1, kind::Outline{}, [](Format& f) { f.font = "Outline"; });
  set(2, kind::Paragraph{{}, id(9), std::nullopt}, [](Format& f) { f.bold = true; });
  set(9, kind::Style{}, [](Format& f) {
    f.bold = false;
    f.italic = true;
  });
  set(3, kind::RichText{"ab", {TextRun{0, 2, std::nullopt, std::nullopt}}, std::nullopt, false}, [](Format& f) { f.underline = true; });
  set(5, kind::Paragraph{}, [](Format&) {});
  set(4, kind::Table{}, [](Format& f) { f.color = 1; });
  set(6, kind::Row{}, [](Format&) {});
  set(7, kind::Cell{}, [](Format& f) { f.highlight = 2; });
  set(8, kind::Paragraph{}, [](Format&) {});
  set(10, kind::RichText{}, [](Format& f) { f.strike = true; });
  ParentsIndex parents{{id(2), {id(1)}}, {id(3), {id(2)}}, {id(5), {id(1)}}, {id(4), {id(5)}},
                       {id(6), {id(4)}}, {id(7), {id(6)}}, {id(8), {id(7)}}, {id(10), {id(8)}}};

  auto text = resolve_text_selection(r, parents, id(3));
  ASSERT_TRUE(text) << text.error();
  Format expected;
  expected.font = "Outline";
  expected.bold = true;
  expected.italic = true;
  expected.underline = true;
  EXPECT_EQ(*text, rich_text_with_format("ab", expected));

  auto in_cell = resolve_text_selection(r, parents, id(10));
  ASSERT_TRUE(in_cell) << in_cell.error();
  Format cell_format;
  cell_format.font = "Outline";
  cell_format.color = 1;
  cell_format.highlight = 2;
  cell_format.strike = true;
  EXPECT_EQ(*in_cell, rich_text_with_format("", cell_format));

  struct Case {
    const char* name;
    ParentsIndex parents;
    ExGuid target;
    const char* message;
  };
  ParentsIndex two_holders = parents;
  two_holders[id(3)] = {id(2), id(5)};
  ParentsIndex shared_table = parents;
  shared_table[id(4)] = {id(5), id(2)};
  ParentsIndex lone_row = parents;
  lone_row.erase(id(6));
  ParentsIndex circle = parents;
  circle[id(2)] = {id(2)};
  const std::vector<Case> cases{
      {"text in two paragraphs", two_holders, id(3), "Select text belonging to one paragraph"},
      {"a table in two paragraphs", shared_table, id(10), "A table must have one paragraph"},
      {"a row in no table", lone_row, id(10), "A table row must have one table"},
      {"not a rich text", parents, id(8), "Select a rich-text object"},
      {"a paragraph that holds itself", circle, id(3), "Page content must have one parent"},
  };
  for (const Case& c : cases) {
    auto refused = resolve_text_selection(r, c.parents, c.target);
    ASSERT_FALSE(refused) << c.name;
    EXPECT_EQ(refused.error(), (Error{0, c.message})) << c.name;
  }
}

}  // namespace index_test
}  // namespace
}  // namespace onestore
