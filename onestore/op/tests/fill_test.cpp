// Pages filled from a page model (Import) and conflict pages (Conflict, and Delete of a conflict page) on
// writer-made sections, read back through the decoder after a commit where it matters.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "onestore/op/apply.hpp"
#include "onestore/op/fill.hpp"
#include "onestore/op/tests/section_op_fixture.hpp"
#include "onestore/page/open.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/read/tests/section_fixture.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/pages.hpp"
#include "onestore/section/pages/new_page.hpp"
#include "onestore/section/pages/stored.hpp"
#include "onestore/section/tests/section_support.hpp"
#include "onestore/section/working.hpp"
#include "onestore/write/write.hpp"

namespace onestore {
namespace {
namespace fill_test {

using testing::Bytes;
using testing::creation;
using testing::empty_section;
using testing::run;
using testing::space_of;
using testing::text_of;

constexpr std::uint64_t kEditTime = testing::kSectionEditTime;

ExGuid object_of(std::uint8_t tag, std::uint32_t n) { return ExGuid{testing::test_guid(tag), n}; }

// A section holding the pages Alpha (tag 1) and Beta (tag 2), committed.
OpenSection two_page_section() {
  OpenSection section = empty_section();
  auto created = run(section, {section_op::Create{creation(1, "Alpha")}, section_op::Create{creation(2, "Beta")}});
  EXPECT_TRUE(created) << text_of(created);
  return testing::committed_and_reopened(section);
}

Page model_of(OpenSection& section, const ExGuid& space) {
  auto model = open_page_model(section, space);
  EXPECT_TRUE(model) << (model ? "" : to_string(model.error()));
  return model ? std::move(*model) : Page{};
}

const Title& title_in(const Page& page) {
  for (const PageObject& object : page.objects) {
    if (const auto* title = std::get_if<Title>(&object)) return *title;
  }
  ADD_FAILURE() << "the page has no title";
  static const Title none;
  return none;
}

// A Boolean own property of a stored object: none when absent, else its value.
std::optional<bool> flag_of(OpenSection& section, const ExGuid& space, const ExGuid& object, std::uint32_t flag) {
  auto working = working_revision(section, space);
  EXPECT_TRUE(working);
  if (!working) return std::nullopt;
  const auto& objects = (*working)->objects.revision.objects;
  const auto stored = objects.find(object);
  EXPECT_NE(stored, objects.end()) << ex_guid_text(object);
  if (stored == objects.end()) return std::nullopt;
  auto parsed = parse_property_set(std::get<object_data::Plain>(stored->second.data).bytes);
  EXPECT_TRUE(parsed);
  if (!parsed) return std::nullopt;
  for (const PropertyEntry& entry : parsed->sets.front()) {
    if ((entry.id & 0x7FFFFFFFu) == (flag & 0x7FFFFFFFu)) return (entry.id & 0x80000000u) != 0;
  }
  return std::nullopt;
}

// The conflict-page lists of a page's manifest as the decoder reads them, and whether each copy of its
// metadata carries the conflict-pages flag.
struct ConflictRecord {
  std::vector<ExGuid> spaces;
  std::vector<ExGuid> metadata;
  std::optional<bool> flag;       // the page space's metadata
  std::optional<bool> copy_flag;  // the section's copy
  friend bool operator==(const ConflictRecord&, const ConflictRecord&) = default;
};

ConflictRecord conflict_record(OpenSection& section, std::uint8_t tag) {
  ConflictRecord record;
  auto working = working_revision(section, space_of(tag));
  EXPECT_TRUE(working);
  if (!working) return record;
  const DocumentObject& manifest = (*working)->view.decoded.objects.at((*working)->view.decoded.roots.at(1));
  record.spaces = manifest.child_spaces;
  record.metadata = object_reference_list(manifest, kMetadataCopiesPid);
  record.flag = flag_of(section, space_of(tag), object_of(tag, 11), kConflictPagesFlag);
  record.copy_flag =
      flag_of(section, section.root, metadata_copy_identity(testing::test_guid(tag)), kConflictPagesFlag);
  return record;
}

ExGuid metadata_of(std::uint8_t tag) { return metadata_copy_identity(testing::test_guid(tag)); }

Outline outline_with(const ExGuid& id, std::vector<ExGuid> paragraphs) {
  Outline outline;
  outline.id = id;
  for (const ExGuid& p : paragraphs) {
    PageParagraph paragraph;
    paragraph.id = p;
    paragraph.level = 1;
    paragraph.content = TextObject{ExGuid{p.guid, p.n + 100}, std::nullopt, Paragraph{"x", {Span{1, Format{}}}}, {}};
    outline.paragraphs.push_back(std::move(paragraph));
  }
  return outline;
}

TEST(FillTarget, TheNewPageKeepsItsTitleAndIdentityAndInkLosesItsLayout) {
  const ExGuid mine{testing::test_guid(0x31), 13}, theirs{testing::test_guid(0x32), 13};
  Page before;
  before.title = "Mine";
  before.identity = testing::test_guid(0x31);
  before.created = 7;
  before.margin_origin = Point{10, 20};
  const ExGuid title_style{testing::test_guid(0x31), 18};
  Outline title_outline =
      outline_with(ExGuid{testing::test_guid(0x31), 14}, {ExGuid{testing::test_guid(0x31), 15}});
  title_outline.paragraphs[0].style = title_style;
  const Title own_title{mine, std::nullopt, {}, {title_outline}};
  before.objects = {own_title};
  before.definitions.emplace(title_style, Definition{});

  Layout placed;
  placed.x = 72;
  placed.y = 36;
  placed.max_width = 200;
  placed.width_set_by_user = true;
  placed.max_height = 90;
  placed.reserved_width = 5;
  Ink ink;
  ink.id = object_of(0x40, 1);
  ink.layout = placed;
  Image image;
  image.id = object_of(0x40, 2);
  image.layout = placed;
  const Outline first = outline_with(object_of(0x40, 3), {object_of(0x40, 4)});
  const Outline second = outline_with(object_of(0x40, 5), {});
  Ink bare_ink = ink;
  bare_ink.layout = Layout{};

  struct Case {
    const char* name;
    std::vector<PageObject> source;
    std::vector<PageObject> expected;
  };
  const std::vector<Case> cases = {
      {"nothing but a title of its own", {Title{theirs, std::nullopt, {}, {}}}, {own_title}},
      // Before the new page's title, where the objects the filling adds go.
      {"outlines keep their order before the new page's title",
       {second, Title{theirs, std::nullopt, {}, {}}, first},
       {second, first, own_title}},
      {"ink without layout, a picture with its own", {ink, image}, {bare_ink, image, own_title}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page source;
    source.title = "Theirs";
    source.identity = testing::test_guid(0x32);
    source.created = 9;
    source.rtl = true;
    source.color = 0x00112233u;
    source.objects = c.source;
    // Referred to by nothing, so no page holds it.
    source.definitions.emplace(object_of(0x40, 9), Definition{});
    const Page target = fill_target_model(before, source);
    Page expected = source;
    expected.definitions.erase(object_of(0x40, 9));
    expected.title = "Mine";
    expected.identity = before.identity;
    expected.created = 7;
    expected.margin_origin = Point{10, 20};
    expected.objects = c.expected;
    expected.definitions.emplace(title_style, Definition{});
    EXPECT_EQ(target, expected);
  }
}

TEST(ImportPage, ANewPageFilledFromAModelKeepsItsOwnTitle) {
  OpenSection section = empty_section();
  Page source;
  source.title = "Elsewhere";
  source.objects = {Title{object_of(0x50, 13), std::nullopt, {}, {outline_with(object_of(0x50, 14), {})}}};
  auto imported = run(section, {section_op::Import{creation(4, "Delta"), source}});
  ASSERT_TRUE(imported) << text_of(imported);
  OpenSection reopened = testing::committed_and_reopened(section);
  auto pages = list_pages(reopened);
  ASSERT_TRUE(pages) << to_string(pages.error());
  ASSERT_EQ(pages->size(), 1u);
  EXPECT_EQ(pages->front().title, "Delta");
  const Page page = model_of(reopened, space_of(4));
  EXPECT_EQ(page.title, "Delta");
  ASSERT_EQ(page.objects.size(), 1u);
  EXPECT_EQ(title_in(page).id, object_of(4, 13));
}

// A conflict of Alpha (tag 1) as the page `tag`, its model Alpha's own (so its title objects are named).
section_op::Conflict conflict_of_alpha(OpenSection& section, std::uint8_t tag, std::vector<ExGuid> objects) {
  PageCreation c = creation(tag, "Alpha");
  return section_op::Conflict{space_of(1), c, model_of(section, space_of(1)), std::move(objects)};
}

TEST(ConflictPages, RecordedOnThePageTheyConflictWithAndFlagged) {
  OpenSection section = two_page_section();
  const Page alpha = model_of(section, space_of(1));
  const Title& title = title_in(alpha);
  ASSERT_EQ(title.outlines.size(), 1u);
  ASSERT_EQ(title.outlines[0].paragraphs.size(), 1u);
  const std::vector<ExGuid> named = {title.id, title.outlines[0].id, title.outlines[0].paragraphs[0].id};

  auto first = run(section, {conflict_of_alpha(section, 5, named)});
  ASSERT_TRUE(first) << text_of(first);
  OpenSection reopened = testing::committed_and_reopened(section);
  EXPECT_EQ(conflict_record(reopened, 1), (ConflictRecord{{space_of(5)}, {metadata_of(5)}, true, true}));
  for (const std::uint32_t flag : {kReadOnlyFlag, kDeletableFlag, kConflictPageMarkFlag}) {
    EXPECT_EQ(flag_of(reopened, space_of(5), object_of(5, 12), flag), true) << std::hex << flag;
  }
  for (const std::uint32_t n : {13u, 14u, 15u}) {
    EXPECT_EQ(flag_of(reopened, space_of(5), object_of(5, n), kConflictingChangeFlag), true) << n;
    EXPECT_EQ(flag_of(reopened, space_of(5), object_of(5, n), kConflictShownFlag), true) << n;
  }
  EXPECT_EQ(flag_of(reopened, space_of(5), object_of(5, 16), kConflictingChangeFlag), std::nullopt);

  auto listed = list_pages_with_metadata(reopened);
  ASSERT_TRUE(listed) << to_string(listed.error());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->front().page, space_of(1));
  ASSERT_EQ(listed->front().conflicts.size(), 1u);
  EXPECT_EQ(listed->front().conflicts[0].space, space_of(5));
  EXPECT_EQ(listed->front().conflicts[0].title, "Alpha");
  EXPECT_EQ(listed->front().conflicts[0].marked, (std::vector<ExGuid>{object_of(5, 13), object_of(5, 14), object_of(5, 15)}));
  // A conflict page stays out of the page list.
  auto pages = list_pages(reopened);
  ASSERT_TRUE(pages);
  EXPECT_EQ(pages->size(), 2u);

  // A second conflict page comes last in both lists; the flag stays.
  auto second = run(reopened, {conflict_of_alpha(reopened, 6, {})});
  ASSERT_TRUE(second) << text_of(second);
  OpenSection again = testing::committed_and_reopened(reopened);
  EXPECT_EQ(conflict_record(again, 1),
            (ConflictRecord{{space_of(5), space_of(6)}, {metadata_of(5), metadata_of(6)}, true, true}));
}

// What a rebase names for a title edited on both sides is the title's text: the conflict page marks its
// own title text, whatever identity the local copy gave it.
TEST(ConflictPages, ANamedTitleTextMarksTheConflictPagesTitleText) {
  OpenSection section = two_page_section();
  Page alpha = model_of(section, space_of(1));
  std::vector<ExGuid> named;
  for (const PageObject& object : alpha.objects) {
    if (const auto* title = std::get_if<Title>(&object)) {
      ASSERT_FALSE(title->outlines.empty());
      ASSERT_FALSE(title->outlines[0].paragraphs.empty());
      named.push_back(std::get<TextObject>(title->outlines[0].paragraphs[0].content).id);
    }
  }
  ASSERT_EQ(named.size(), 1u);
  auto marked = run(section, {section_op::Conflict{space_of(1), creation(5, "Alpha"), alpha, named}});
  ASSERT_TRUE(marked) << text_of(marked);
  OpenSection reopened = testing::committed_and_reopened(section);
  EXPECT_EQ(flag_of(reopened, space_of(5), object_of(5, 16), kConflictingChangeFlag), true);
  EXPECT_EQ(flag_of(reopened, space_of(5), object_of(5, 16), kConflictShownFlag), true);
  EXPECT_EQ(flag_of(reopened, space_of(5), object_of(5, 15), kConflictingChangeFlag), std::nullopt);
}

// The first outline paragraph's text object of a page model.
TextObject* body_text(Page& page) {
  for (PageObject& object : page.objects) {
    auto* outline = std::get_if<Outline>(&object);
    if (!outline || outline->paragraphs.empty()) continue;
    if (auto* text = std::get_if<TextObject>(&outline->paragraphs.front().content)) return text;
  }
  ADD_FAILURE() << "the page has no outline paragraph";
  return nullptr;
}

// A conflict page's writer typing on into it: a Conflict whose creation names the conflict page gives it
// the new content in place, under its own identities, still read-only to the window's edits; the page it
// conflicts with keeps one conflict page, and the section no new space.
TEST(ConflictPages, AConflictNamingItsConflictPageFillsItInPlace) {
  OpenSection section = two_page_section();
  Page alpha = model_of(section, space_of(1));
  Outline body = outline_with(object_of(0x50, 1), {object_of(0x50, 2)});
  body.layout.x = 36;
  body.layout.y = 72;
  alpha.objects.insert(alpha.objects.begin(), std::move(body));
  auto recorded = run(section, {section_op::Conflict{space_of(1), creation(5, "Alpha"), alpha, {}}});
  ASSERT_TRUE(recorded) << text_of(recorded);
  OpenSection stored = testing::committed_and_reopened(section);
  const std::size_t spaces = stored.spaces.size();

  Page typed = model_of(stored, space_of(5));
  TextObject* text = body_text(typed);
  ASSERT_NE(text, nullptr);
  const ExGuid paragraph = text->id;
  ASSERT_EQ(text->text.text, "x");
  text->text.text = "xy";
  text->text.spans.back().end = 2;
  PageCreation again = creation(5, "Ignored");
  again.author = "Bob";
  auto refilled = run(stored, {section_op::Conflict{space_of(1), again, typed, {paragraph}}});
  ASSERT_TRUE(refilled) << text_of(refilled);
  OpenSection reopened = testing::committed_and_reopened(stored);

  EXPECT_EQ(reopened.spaces.size(), spaces);
  EXPECT_EQ(conflict_record(reopened, 1), (ConflictRecord{{space_of(5)}, {metadata_of(5)}, true, true}));
  Page held = model_of(reopened, space_of(5));
  EXPECT_EQ(held.title, typed.title);
  EXPECT_EQ(title_in(held), title_in(typed));
  const TextObject* kept = body_text(held);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->id, paragraph);
  EXPECT_EQ(kept->text.text, "xy");
  for (const std::uint32_t flag : {kReadOnlyFlag, kDeletableFlag, kConflictPageMarkFlag}) {
    EXPECT_EQ(flag_of(reopened, space_of(5), object_of(5, 12), flag), true) << std::hex << flag;
  }
  EXPECT_EQ(flag_of(reopened, space_of(5), paragraph, kConflictingChangeFlag), true);
  auto typed_by_window =
      apply_ops(reopened, "Ann", Edit{kEditTime, {op::Page{space_of(5), page_op::Text{paragraph, {2, 2}, "z"}}}});
  ASSERT_FALSE(typed_by_window);
  EXPECT_EQ(to_string(typed_by_window.error()), "This page or its content is read-only");

  // Named as a conflict page of another page, it is an existing page identity like any other.
  EXPECT_EQ(text_of(run(reopened, {section_op::Conflict{space_of(2), again, typed, {}}})),
            "This page identity already exists; reconcile the original creation");
}

TEST(ConflictPages, ATableIsMarkedWithoutTheShownFlag) {
  // A conflict page is read-only once marked, so the table goes onto an ordinary page that is then marked.
  OpenSection section = two_page_section();
  PageParagraph holder;
  holder.id = object_of(0x60, 1);
  holder.level = 1;
  Table table;
  table.id = object_of(0x60, 2);
  table.columns = {{72, false}};
  TableRow row;
  row.id = object_of(0x60, 3);
  TableCell cell;
  cell.id = object_of(0x60, 4);
  cell.paragraphs = outline_with(object_of(0x60, 9), {object_of(0x60, 5)}).paragraphs;
  row.cells = {cell};
  table.rows = {row};
  holder.content = table;
  Outline outline = outline_with(object_of(0x60, 7), {object_of(0x60, 8)});
  outline.layout.x = 36;
  outline.layout.y = 72;
  outline.paragraphs.push_back(holder);
  auto added = apply_ops(section, "Ann", Edit{kEditTime, {op::Page{space_of(2), page_op::Add{outline, std::nullopt}}}});
  ASSERT_TRUE(added) << to_string(added.error());
  auto marked = mark_conflict_page(section, space_of(2), Page{}, std::vector{object_of(0x60, 2), object_of(0x60, 8)});
  ASSERT_TRUE(marked);
  EXPECT_EQ(flag_of(section, space_of(2), object_of(0x60, 2), kConflictingChangeFlag), true);
  EXPECT_EQ(flag_of(section, space_of(2), object_of(0x60, 2), kConflictShownFlag), std::nullopt);
  EXPECT_EQ(flag_of(section, space_of(2), object_of(0x60, 8), kConflictingChangeFlag), true);
  EXPECT_EQ(flag_of(section, space_of(2), object_of(0x60, 8), kConflictShownFlag), true);
  EXPECT_EQ(flag_of(section, space_of(2), object_of(2, 12), kConflictPageMarkFlag), true);
}

// Imports and conflict pages refused: the message, and nothing of the edit kept.
TEST(SectionFill, RefusalsChangeNothing) {
  OpenSection section = two_page_section();
  const Bytes before = current_image(section);
  const Title title = title_in(model_of(section, space_of(1)));
  Page two_outlines = model_of(section, space_of(1));
  for (PageObject& object : two_outlines.objects) {
    if (auto* t = std::get_if<Title>(&object)) t->outlines.push_back(outline_with(object_of(0x70, 1), {}));
  }
  PageCreation anchored = creation(5, "Alpha");
  anchored.before = space_of(2);
  Page duplicated;
  duplicated.objects = {outline_with(object_of(0x50, 3), {object_of(0x50, 4), object_of(0x50, 4)})};

  struct Case {
    const char* name;
    SectionOp op;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a page identity that exists", section_op::Import{creation(1, "Again"), Page{}},
       "This page identity already exists; reconcile the original creation"},
      {"a model the lowering refuses", section_op::Import{creation(6, "Broken"), duplicated},
       "The page model repeats a paragraph identity"},
      {"a conflict of a page that is not listed", section_op::Conflict{space_of(9), creation(5, "Alpha"), Page{}, {}},
       to_string(PageEditError(page_edit_error::NotOnPage{space_of(9)}))},
      {"a conflict page placed in the page list", section_op::Conflict{space_of(1), anchored, Page{}, {}},
       "A conflict page is not placed in the page list"},
      {"an object the conflict page does not hold",
       section_op::Conflict{space_of(1), creation(5, "Alpha"), Page{}, {object_of(0x70, 2)}},
       to_string(PageEditError(page_edit_error::NotOnPage{object_of(0x70, 2)}))},
      {"the title's second outline, which has no counterpart",
       section_op::Conflict{space_of(1), creation(5, "Alpha"), two_outlines, {title.id, object_of(0x70, 1)}},
       to_string(PageEditError(page_edit_error::NotOnPage{object_of(0x70, 1)}))},
      {"a conflict page whose identity exists", section_op::Conflict{space_of(1), creation(2, "Alpha"), Page{}, {}},
       "This page identity already exists; reconcile the original creation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text_of(run(section, {c.op})), c.message);
    auto committed = commit_section(section);
    ASSERT_TRUE(committed) << to_string(committed.error());
    EXPECT_FALSE(*committed);
    EXPECT_EQ(current_image(section), before);
  }
}

TEST(ConflictPages, RemovalKeepsBothListsInStep) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> recorded;  // conflict pages of Alpha, in order
    std::vector<ExGuid> removed;
    ConflictRecord expected;
    std::size_t pages;  // listed pages left
  };
  const std::vector<Case> cases = {
      {"the only conflict page", {5}, {space_of(5)}, {{}, {}, std::nullopt, std::nullopt}, 2},
      {"the first of two", {5, 6}, {space_of(5)}, {{space_of(6)}, {metadata_of(6)}, true, true}, 2},
      {"the second of two", {5, 6}, {space_of(6)}, {{space_of(5)}, {metadata_of(5)}, true, true}, 2},
      {"a conflict page and an ordinary page, the conflict page last",
       {5, 6},
       {space_of(2), space_of(6)},
       {{space_of(5)}, {metadata_of(5)}, true, true},
       1},
      {"both conflict pages", {5, 6}, {space_of(6), space_of(5)}, {{}, {}, std::nullopt, std::nullopt}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenSection section = two_page_section();
    for (const std::uint8_t tag : c.recorded) {
      auto recorded = run(section, {conflict_of_alpha(section, tag, {})});
      ASSERT_TRUE(recorded) << text_of(recorded);
    }
    OpenSection stored = testing::committed_and_reopened(section);
    auto removed = run(stored, {section_op::Delete{c.removed}});
    ASSERT_TRUE(removed) << text_of(removed);
    OpenSection reopened = testing::committed_and_reopened(stored);
    EXPECT_EQ(conflict_record(reopened, 1), c.expected);
    auto pages = list_pages(reopened);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->size(), c.pages);
  }
}

}  // namespace fill_test
}  // namespace
}  // namespace onestore
