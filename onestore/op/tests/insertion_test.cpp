// Inserting paragraphs into a writer-made page: the stored objects of the shell, the parent's child list,
// levels and stamps, a new outline, the cached title, the paragraph's own formatting, and every refusal
// with the page left as it was.
#include "onestore/op/insertion.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "onestore/document/rich_text.hpp"
#include "onestore/edit/tests/edit_fixture.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/working.hpp"
#include "onestore/write/edit_time.hpp"

namespace onestore {
namespace {
namespace insertion_test {

using testing::EditSection;
using testing::kEditFiletime;
using testing::kEditTime32;
using testing::TextPage;

const ExGuid kParagraph{testing::fixture_guid(1), 150};
const ExGuid kText{testing::fixture_guid(1), 151};
const ExGuid kOutline{testing::fixture_guid(1), 152};

PageParagraph text_paragraph(std::string text, Format format = {}) {
  PageParagraph p;
  p.id = kParagraph;
  const std::uint64_t end = text.size();
  p.content = TextObject{kText, std::nullopt, Paragraph{std::move(text), {Span{end, std::move(format)}}}, {}};
  return p;
}

std::string message_of(const OpFailure& failure) {
  if (const auto* error = std::get_if<Error>(&failure)) return error->message;
  return to_string(std::get<PageEditError>(failure));
}

struct Inserted {
  std::unique_ptr<EditSection> s;
  const WorkingRevision* working = nullptr;
  const DocumentObject& object(const ExGuid& id) const { return working->view.decoded.objects.at(id); }
  std::vector<std::uint8_t> stored(const ExGuid& id) const {
    const auto& plain = std::get<object_data::Plain>(working->objects.revision.objects.at(id).data);
    return {plain.bytes.begin(), plain.bytes.end()};
  }
  std::optional<testing::StoredProperty> property(const ExGuid& id, std::uint32_t pid) const {
    return testing::property_in(ByteView(stored(id)), pid);
  }
};

Inserted insert(const TextPage& page, const ExGuid& parent, const InsertAnchor& anchor, const PageParagraph& paragraph,
                const std::optional<NewOutline>& outline = std::nullopt) {
  Inserted out{page.open()};
  if (!out.s) return out;
  ScopedEditTimeOverride time(kEditFiletime);
  const PageOpContext context{out.s->section, "Ann Lee", testing::PageLayout::space()};
  auto inserted = insert_at_anchor(context, parent, anchor, paragraph, outline);
  EXPECT_TRUE(inserted) << message_of(inserted.error());
  auto working = working_revision(out.s->section, testing::PageLayout::space());
  EXPECT_TRUE(working);
  out.working = *working;
  return out;
}

TEST(InsertAtAnchor, WritesTheShellIntoTheParent) {
  struct Case {
    std::string name;
    std::function<InsertAnchor(const TextPage&)> anchor;
    std::function<std::vector<ExGuid>(const TextPage&)> children;
  };
  const std::vector<Case> cases = {
      {"at the end", [](const TextPage&) { return InsertAnchor{insert_anchor::AtEnd{}}; },
       [](const TextPage& p) { return std::vector<ExGuid>{p.paragraph, kParagraph}; }},
      {"before the first", [](const TextPage& p) { return InsertAnchor{insert_anchor::BeforeChild{p.paragraph}}; },
       [](const TextPage& p) { return std::vector<ExGuid>{kParagraph, p.paragraph}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextPage page;
    const Inserted after = insert(page, page.outline, c.anchor(page), text_paragraph("Hello"));
    ASSERT_TRUE(after.working);
    EXPECT_EQ(after.object(page.outline).children, c.children(page));
    const auto* text = kind_of<kind::RichText>(after.object(kText));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "Hello");
    ASSERT_EQ(text->runs.size(), 1u);
    EXPECT_EQ(after.property(kText, kTextUnicodePid)->value, utf16le_bytes("Hello"));
    EXPECT_FALSE(after.property(kText, kTextRunIndexPid));
    EXPECT_EQ(after.property(kText, kTextLanguagePid)->value, (std::vector<std::uint8_t>{0x09, 0x04}));
    const ExGuid style = *text->runs.front().format;
    EXPECT_EQ(style.n, 5u);
    EXPECT_EQ(after.property(style, kLanguagePid)->value, testing::le32(1033));
    EXPECT_EQ(after.property(style, kFontSizePid)->value, (std::vector<std::uint8_t>{22, 0}));
    EXPECT_EQ(after.object(style).format.font, "Calibri");

    const DocumentObject& element = after.object(kParagraph);
    EXPECT_EQ(element.contents, std::vector<ExGuid>{kText});
    EXPECT_EQ(element.level, 1);
    EXPECT_EQ(element.created, kEditTime32);
    ASSERT_TRUE(element.author_original);
    EXPECT_EQ(*element.author_original, (ExGuid{style.guid, 4}));
    EXPECT_EQ(element.author_most_recent, element.author_original);
    EXPECT_EQ(kind_of<kind::Author>(after.object(*element.author_original))->name, "Ann Lee");
    for (const ExGuid& id : {kParagraph, kText, page.outline, page.page}) {
      EXPECT_EQ(after.object(id).modified, kEditTime32) << ex_guid_text(id);
    }
    EXPECT_EQ(after.object(page.paragraph).modified, testing::kLayoutTime);
  }
}

TEST(InsertAtAnchor, AParagraphWithoutChildrenGainsALevel) {
  const TextPage page;
  const Inserted after = insert(page, page.paragraph, insert_anchor::AtEnd{}, text_paragraph("Below"));
  ASSERT_TRUE(after.working);
  EXPECT_EQ(after.object(page.paragraph).children, std::vector<ExGuid>{kParagraph});
  EXPECT_EQ(after.object(page.paragraph).level, 1);
  EXPECT_EQ(after.object(page.paragraph).modified, kEditTime32);
}

TEST(InsertAtAnchor, ANewOutlineIsPlacedOnThePage) {
  const TextPage page;
  const Inserted after =
      insert(page, ExGuid{}, insert_anchor::AtEnd{}, text_paragraph("Far"), NewOutline{kOutline, 72, 144});
  ASSERT_TRUE(after.working);
  EXPECT_EQ(after.object(page.page).children, (std::vector<ExGuid>{page.outline, kOutline}));
  const DocumentObject& outline = after.object(kOutline);
  EXPECT_EQ(outline.children, std::vector<ExGuid>{kParagraph});
  EXPECT_EQ(after.property(kOutline, kLayoutXPid)->value, testing::le32(std::bit_cast<std::uint32_t>(2.0f)));
  EXPECT_EQ(after.property(kOutline, kLayoutYPid)->value, testing::le32(std::bit_cast<std::uint32_t>(4.0f)));
  EXPECT_EQ(after.property(kOutline, kMaxWidthPid)->value, testing::le32(std::bit_cast<std::uint32_t>(13.0f)));
  EXPECT_EQ(after.property(kOutline, kMaxHeightPid)->value, testing::le32(std::bit_cast<std::uint32_t>(0.6f)));
  EXPECT_EQ(kind_of<kind::Outline>(outline)->indents, (std::vector<float>{18, 0, 27, 27}));
  EXPECT_EQ(outline.level, 1);
  EXPECT_EQ(after.object(page.page).modified, kEditTime32);
}

TEST(InsertAtAnchor, APageNamedAfterItsContentTakesTheNewFirstLine) {
  TextPage page;
  page.layout.set(page.title_text, PropertyUpdate{kTextUnicodePid, utf16le_bytes("")});
  const Inserted after = insert(page, page.outline, insert_anchor::BeforeChild{page.paragraph}, text_paragraph("First"));
  ASSERT_TRUE(after.working);
  EXPECT_EQ(after.property(page.metadata, kTitlePid)->value, utf16le_bytes("First"));
  EXPECT_EQ(after.property(page.page, kAlternateTitlePid)->value, utf16le_bytes("First"));
}

TEST(InsertAtAnchor, TheParagraphKeepsItsOwnFormatting) {
  Format bold;
  bold.bold = true;
  bold.font = "Arial";
  const TextPage page;
  const Inserted after = insert(page, page.outline, insert_anchor::AtEnd{}, text_paragraph("Loud", bold));
  ASSERT_TRUE(after.working);
  auto runs = decode_rich_text(after.working->view.decoded, kText);
  ASSERT_TRUE(runs) << to_string(runs.error());
  ASSERT_EQ(runs->size(), 1u);
  EXPECT_EQ(runs->front().format.bold, true);
  EXPECT_EQ(runs->front().format.font, "Arial");
  EXPECT_EQ(runs->front().format.language, 1033u);
}

TEST(InsertAtAnchor, EachSpanKeepsItsFormatting) {
  Format bold;
  bold.bold = true;
  PageParagraph paragraph = text_paragraph("abcd");
  std::get<TextObject>(paragraph.content).text.spans = {Span{2, bold}, Span{4, Format{}}};
  const TextPage page;
  const Inserted after = insert(page, page.outline, insert_anchor::AtEnd{}, paragraph);
  ASSERT_TRUE(after.working);
  auto runs = decode_rich_text(after.working->view.decoded, kText);
  ASSERT_TRUE(runs) << to_string(runs.error());
  ASSERT_EQ(runs->size(), 2u);
  EXPECT_EQ((*runs)[0].text, "ab");
  EXPECT_EQ((*runs)[0].format.bold, true);
  EXPECT_EQ((*runs)[1].text, "cd");
  EXPECT_NE((*runs)[1].format.bold, true);
}

TEST(InsertAtAnchor, RefusesAndLeavesThePageAsItWas) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    std::string name;
    std::function<ExGuid(const TextPage&)> parent;
    std::function<InsertAnchor(const TextPage&)> anchor;
    std::function<PageParagraph()> paragraph;
    std::optional<NewOutline> outline;
    std::string message;
  };
  const auto outline = [](const TextPage& p) { return p.outline; };
  const auto at_end = [](const TextPage&) { return InsertAnchor{insert_anchor::AtEnd{}}; };
  const auto hello = [] { return text_paragraph("Hello"); };
  const auto with_content = [](ParagraphContent content) {
    return [content] {
      PageParagraph p = text_paragraph("");
      p.content = content;
      return p;
    };
  };
  Image placed;
  placed.layout.x = 10;
  Table empty_cell;
  empty_cell.columns = {TableColumn{72, false}};
  empty_cell.rows = {TableRow{ExGuid{testing::fixture_guid(1), 160}, {TableCell{}}}};
  Table narrow = empty_cell;
  narrow.columns = {TableColumn{20, false}};
  const std::vector<Case> cases = {
      {"unsupported", outline, at_end, with_content(Unsupported{}), std::nullopt, kUnsupportedInsert},
      {"placed picture", outline, at_end, with_content(placed), std::nullopt, kPicturePosition},
      {"empty cell", outline, at_end, with_content(empty_cell), std::nullopt, kCellNeedsParagraph},
      {"narrow column", outline, at_end, with_content(narrow), std::nullopt, kTableColumnWidth},
      {"line feed", outline, at_end, [] { return text_paragraph("a\nb"); }, std::nullopt, kInvalidNewParagraph},
      {"infinite point", outline, at_end, hello, NewOutline{kOutline, kInf, 0}, "Outline coordinates must be finite"},
      {"title", [](const TextPage& p) { return p.title_element; }, at_end, hello, std::nullopt,
       "Title containers do not accept ordinary paragraphs"},
      {"rich text parent", [](const TextPage& p) { return p.text; }, at_end, hello, std::nullopt,
       "Select an outline, paragraph, outline group or table cell"},
      {"stale anchor", outline, [](const TextPage& p) { return InsertAnchor{insert_anchor::BeforeChild{p.text}}; }, hello,
       std::nullopt, "The insertion anchor is no longer a direct child"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextPage page;
    auto s = page.open();
    ASSERT_TRUE(s);
    const auto before = s->stored_bytes();
    const PageOpContext context{s->section, "Ann Lee", testing::PageLayout::space()};
    auto inserted = insert_at_anchor(context, c.parent(page), c.anchor(page), c.paragraph(), c.outline);
    ASSERT_FALSE(inserted);
    EXPECT_EQ(message_of(inserted.error()), c.message);
    auto working = working_revision(s->section, testing::PageLayout::space());
    ASSERT_TRUE(working);
    s->working = *working;
    EXPECT_EQ(s->stored_bytes(), before);
    EXPECT_FALSE(s->section.failed);
  }
}

}  // namespace insertion_test
}  // namespace
}  // namespace onestore
