// Refusals apply_ops makes before anything changes, on writer-made sections: a text that is not UTF-8
// anywhere in any operation, and a protected section opened without its password. Each leaves the
// section usable (no failed-edit flag) and its committed image unchanged.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "onestore/op/apply.hpp"
#include "onestore/op/tests/page_op_fixture.hpp"
#include "onestore/op/tests/section_op_fixture.hpp"
#include "onestore/protected/tests/protection_fixture.hpp"
#include "onestore/section/commit.hpp"

namespace onestore {
namespace {
namespace refusal_test {

using testing::Bytes;

constexpr std::uint64_t kEditTime = 132670944000000000ull;  // 2021-06-02 08:00 UTC
const std::string kNotUtf8 = "a\xFF\xFE b";               // two bytes that lead no UTF-8 sequence
const char* const kRefused = "Use text that is valid UTF-8";

ExGuid fresh(std::uint32_t n) { return ExGuid{testing::test_guid(0x70), n}; }

// One page: a paragraph of three runs, a table, a picture and an attached file.
testing::SectionStore varied_page() {
  testing::SectionSpec spec;
  spec.authors = {"Ann"};
  testing::PageSpec& page = spec.pages.emplace_back();
  page.title = "Notes";
  std::vector<testing::ParagraphSpec>& paragraphs = page.outlines.emplace_back().paragraphs;
  testing::ParagraphSpec& runs = paragraphs.emplace_back();
  runs.runs = {{"ab", {.bold = true}, {}}, {"cd", {}, {}}, {"ef", {.italic = true}, {}}};
  testing::TableSpec& table = paragraphs.emplace_back().table.emplace();
  table.column_widths = {2.0f, 2.0f};
  table.rows = {{"a", "b"}, {"c", "d"}};
  paragraphs.emplace_back().picture =
      testing::PictureSpec{"photo.png", ".png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2}, "A photo"};
  const std::string body = "attached";
  paragraphs.emplace_back().attachment =
      testing::AttachmentSpec{"notes.txt", ".txt", Bytes(body.begin(), body.end()), "/home/ann/notes.txt"};
  return testing::build_section(spec);
}

PageParagraph text_paragraph(std::uint32_t n, std::string text) {
  PageParagraph paragraph;
  paragraph.id = fresh(n);
  paragraph.content = TextObject{fresh(n + 1), std::nullopt, Paragraph{std::move(text), {}}, {}};
  return paragraph;
}

Outline outline_of(std::uint32_t n, std::string text) {
  Outline outline;
  outline.id = fresh(n);
  outline.paragraphs.push_back(text_paragraph(n + 1, std::move(text)));
  return outline;
}

Page page_of(std::string title, std::string text) {
  Page page;
  page.title = std::move(title);
  page.objects.emplace_back(outline_of(40, std::move(text)));
  return page;
}

TEST(ApplyOps, TextThatIsNotUtf8IsRefusedInEveryOperationBeforeAnythingChanges) {
  const testing::SectionStore built = varied_page();
  const testing::PageIds& page = built.pages[0];
  const ExGuid body = *page.elements[0][0].text;
  const ExGuid paragraph = page.elements[0][0].element;
  const testing::TableIds& table = *page.elements[0][1].table;
  const ExGuid picture = page.elements[0][2].picture->image;
  const ExGuid attachment = page.elements[0][3].attachment->attachment;
  const ExGuid style = page.paragraph_styles.at("p");

  Attachment file;
  file.id = fresh(30);
  file.filename = kNotUtf8;
  Image image;
  image.id = fresh(31);
  image.alt = kNotUtf8;
  TableCell cell;
  cell.id = fresh(33);
  cell.paragraphs.push_back(text_paragraph(34, kNotUtf8));
  kind::List list;
  list.format = kNotUtf8;
  kind::TagDefinition tag;
  tag.label = kNotUtf8;
  PageCreation author = testing::creation(0x62, "Fine");
  author.author = kNotUtf8;
  PageCreation dated = testing::creation(0x63, "Fine");
  dated.date = std::pair{std::string("Monday"), kNotUtf8};
  PageCreation font = testing::creation(0x64, "Fine");
  font.title_font = kNotUtf8;

  struct Case {
    const char* name;
    Op op;
  };
  const auto on_page = [&](PageOp op) { return Op(op::Page{page.space, std::move(op)}); };
  const auto on_section = [](SectionOp op) { return Op(op::Section{std::move(op)}); };
  const std::vector<Case> cases = {
      {"new title text", on_page(page_op::Text{page.title_text, {0, 0}, kNotUtf8})},
      {"text inside a paragraph of several runs", on_page(page_op::Text{body, {1, 1}, kNotUtf8})},
      {"a font", on_page(page_op::Format{body, {0, 2}, {format_value::Font{kNotUtf8}}, {}})},
      {"a link target", on_page(page_op::Link{body, {0, 2}, kNotUtf8})},
      {"equation text", on_page(page_op::Equation{body, Paragraph{kNotUtf8, {}}})},
      {"a date text", on_page(page_op::Date{0, {{page.title_text, kNotUtf8}}})},
      {"an inserted paragraph", on_page(page_op::Insert{page.outlines[0], std::nullopt, {text_paragraph(10, kNotUtf8)}})},
      {"a style's name", on_page(page_op::Style{paragraph, fresh(12), Definition{kind::Style{kNotUtf8, std::nullopt}, {}}})},
      {"a restyled style's name", on_page(page_op::Restyle{style, fresh(13), Definition{kind::Style{"p", kNotUtf8}, {}}})},
      {"a list's format", on_page(page_op::List{paragraph, {{fresh(14), Definition{list, {}}}}})},
      {"a note tag's label", on_page(page_op::Tags{paragraph, {}, {{fresh(15), Definition{tag, {}}}}})},
      {"an added outline", on_page(page_op::Add{outline_of(16, kNotUtf8), std::nullopt})},
      {"an added file's name", on_page(page_op::Add{file, std::nullopt})},
      {"an added picture's alternative text", on_page(page_op::Add{image, std::nullopt})},
      {"a picture's alternative text", on_page(page_op::Picture{picture, Layout{}, kNotUtf8})},
      {"a file's name", on_page(page_op::Attachment{attachment, kNotUtf8, std::nullopt, std::nullopt})},
      {"a file's source path", on_page(page_op::Attachment{attachment, "notes.txt", kNotUtf8, std::nullopt})},
      {"a new table row's text",
       on_page(page_op::Table{table.table, table_edit::Rows{std::nullopt, {TableRow{fresh(32), {cell, cell}}}}})},
      {"a new page's title", on_section(section_op::Create{testing::creation(0x61, kNotUtf8)})},
      {"a new page's author", on_section(section_op::Create{author})},
      {"a new page's time text", on_section(section_op::Create{dated})},
      {"a new page's title font", on_section(section_op::Create{font})},
      {"an imported page's text", on_section(section_op::Import{testing::creation(0x65, "Fine"), page_of("Fine", kNotUtf8)})},
      {"an imported page's title", on_section(section_op::Import{testing::creation(0x66, "Fine"), page_of(kNotUtf8, "x")})},
      {"a conflict page's text",
       on_section(section_op::Conflict{page.space, testing::creation(0x67, "Fine"), page_of("Fine", kNotUtf8), {}})},
  };
  OpenSection section = testing::open_or_fail(built.image);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // After a valid operation too: an edit of several is refused whole, before its first one runs.
    for (const bool after_colour : {false, true}) {
      Edit edit{kEditTime, {}};
      if (after_colour) edit.ops.push_back(on_page(page_op::Color{0x00112233u}));
      edit.ops.push_back(c.op);
      EXPECT_EQ(testing::text_of(apply_ops(section, "Ann", edit)), kRefused);
      EXPECT_FALSE(section.failed);
    }
  }
  auto committed = commit_section(section);
  ASSERT_TRUE(committed) << to_string(committed.error());
  EXPECT_FALSE(*committed);  // nothing to write
  EXPECT_EQ(current_image(section), built.image);

  // Each text well-formed, the first two apply.
  auto typed = apply_ops(section, "Ann", Edit{kEditTime, {on_page(page_op::Text{body, {1, 1}, "a\xC3\xA9 b"})}});
  EXPECT_TRUE(typed) << testing::text_of(typed);
  EXPECT_FALSE(section.failed);
}

// Opened without its password, a protected section holds its objects encrypted: an edit is refused before
// it reads any of them, and the section stays usable.
TEST(ApplyOps, AProtectedSectionOpenedWithoutItsPasswordRefusesEditsBeforeAnythingChanges) {
  const testing::ProtectedSectionFixture& f = testing::protected_section_fixture();
  ASSERT_FALSE(f.image.empty());
  OpenSection section = testing::open_or_fail(f.image);
  ASSERT_TRUE(section.locked);
  const testing::PageIds& page = f.section.pages[0];
  const std::vector<Op> edits = {
      op::Page{page.space, page_op::Text{page.title_text, {0, 0}, "x"}},
      op::Page{page.space, page_op::Color{0x00112233u}},
      op::Section{section_op::Create{testing::creation(0x61, "New")}},
  };
  for (const Op& op : edits) {
    auto refused = apply_ops(section, "Ann", Edit{kEditTime, {op}});
    EXPECT_EQ(testing::text_of(refused), kLockedSection);
    EXPECT_FALSE(section.failed);
  }
  EXPECT_TRUE(apply_ops(section, "Ann", Edit{kEditTime, {}}));  // nothing to apply
  auto committed = commit_section(section);
  ASSERT_TRUE(committed) << to_string(committed.error());
  EXPECT_FALSE(*committed);
  EXPECT_EQ(current_image(section), f.image);
}

}  // namespace refusal_test
}  // namespace
}  // namespace onestore
