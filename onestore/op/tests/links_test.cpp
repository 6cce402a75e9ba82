// Links: the Text and Format operations the link builder makes (new links, new targets, removals, and
// every refusal), a link applied to a writer-made page and read back after a commit, and the check that
// new paragraphs pass.
#include "onestore/op/links.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "onestore/page/build.hpp"
#include "onestore/page/op/resolve.hpp"
#include "onestore/read/tests/section_fixture.hpp"
#include "onestore/section/tests/section_support.hpp"
#include "onestore/section/working.hpp"

namespace onestore {
namespace {
namespace links_test {

const std::string kCode = "\xEF\xB7\x9F";  // U+FDDF
const ExGuid kText{testing::test_guid(3), 40};

Format flags(std::optional<bool> hidden, std::optional<bool> hyperlink, std::optional<bool> label) {
  Format f;
  f.hidden = hidden;
  f.hyperlink = hyperlink;
  f.hyperlink_label = label;
  return f;
}

// "see " + field code for "a" + "here" + " now", as stored links are.
Paragraph linked() {
  const std::string code = kCode + "HYPERLINK \"a\"";
  return Paragraph{"see " + code + "here now",
                   {Span{4, Format{}}, Span{4 + code.size(), flags(true, true, true)},
                    Span{4 + code.size() + 4, flags(std::nullopt, true, true)}, Span{4 + code.size() + 8, Format{}}}};
}

TEST(Links, TheBuiltOperations) {
  namespace fv = format_value;
  const Paragraph plain{"see here now", {Span{12, Format{}}}};
  const std::string code_b = kCode + "HYPERLINK \"b\"";
  const auto code_units = static_cast<std::uint32_t>(code_b.size() - 2);  // U+FDDF is one unit in three bytes
  struct Case {
    std::string name;
    Paragraph text;
    Utf16Range range;
    std::optional<std::string> target;
    std::vector<PageOp> ops;
  };
  const std::uint32_t old_code = static_cast<std::uint32_t>(kCode.size() - 2 + std::string("HYPERLINK \"a\"").size());
  const std::vector<Case> cases = {
      {"a new link on plain text", plain, {4, 8}, "b",
       {page_op::Text{kText, {4, 4}, code_b},
        page_op::Format{kText, {4, 4 + code_units}, {fv::Hyperlink{true}, fv::HyperlinkLabel{true}, fv::Hidden{true}}, {}},
        page_op::Format{kText, {4 + code_units, 8 + code_units}, {fv::Hyperlink{true}, fv::HyperlinkLabel{true}}, {}}}},
      {"a new target for a link", linked(), {4 + old_code, 8 + old_code}, "b",
       {page_op::Text{kText, {4, 4 + old_code}, ""},
        page_op::Text{kText, {4, 4}, code_b},
        page_op::Format{kText, {4, 4 + code_units}, {fv::Hyperlink{true}, fv::HyperlinkLabel{true}, fv::Hidden{true}}, {}}}},
      {"a removed link", linked(), {4 + old_code, 8 + old_code}, std::nullopt,
       {page_op::Text{kText, {4, 4 + old_code}, ""},
        page_op::Format{kText, {4, 8}, {}, {FormatAttribute::Hyperlink, FormatAttribute::HyperlinkLabel}}}},
      {"a tab in the target", plain, {0, 3}, "a\tb",
       {page_op::Text{kText, {0, 0}, kCode + "HYPERLINK \"a\tb\""},
        page_op::Format{kText, {0, code_units + 2}, {fv::Hyperlink{true}, fv::HyperlinkLabel{true}, fv::Hidden{true}}, {}},
        page_op::Format{kText, {code_units + 2, code_units + 5}, {fv::Hyperlink{true}, fv::HyperlinkLabel{true}}, {}}}},
      {"a hidden label keeps its format written", Paragraph{"ab", {Span{2, flags(true, true, true)}}}, {0, 2}, "b",
       {page_op::Text{kText, {0, 0}, code_b},
        page_op::Format{kText, {code_units, code_units + 2}, {}, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ops = build_link_ops(c.text, kText, c.range.start, c.range.end, c.target);
    ASSERT_TRUE(ops) << ops.error().message;
    EXPECT_EQ(*ops, c.ops);
  }
}

TEST(Links, BuilderRefusals) {
  const Paragraph plain{"see here now", {Span{12, Format{}}}};
  const Paragraph wide{"\xF0\x9F\x98\x80x", {Span{5, Format{}}}};  // a character beyond the BMP, then x
  struct Case {
    std::string name;
    Paragraph text;
    Utf16Range range;
    std::optional<std::string> target;
    std::string failure;
  };
  const std::vector<Case> cases = {
      {"an empty label", plain, {4, 4}, "b", "A link needs a label"},
      {"a reversed label", plain, {6, 4}, "b", "A link needs a label"},
      {"inside a surrogate pair", wide, {1, 3}, "b", "Text range is outside the paragraph or splits a surrogate pair"},
      {"past the text", plain, {20, 22}, "b", "Text range is outside the paragraph or splits a surrogate pair"},
      {"no link to remove", plain, {4, 8}, std::nullopt, "The range is no link"},
      {"a label at the start has no code", linked(), {0, 3}, std::nullopt, "The range is no link"},
      {"an empty target", plain, {4, 8}, "", "Choose a link target without quotes or line breaks"},
      {"a quote", plain, {4, 8}, "a\"b", "Choose a link target without quotes or line breaks"},
      {"a carriage return", plain, {4, 8}, "a\rb", "Choose a link target without quotes or line breaks"},
      {"a line feed", plain, {4, 8}, "a\nb", "Choose a link target without quotes or line breaks"},
      {"a NUL", plain, {4, 8}, std::string("a\0b", 3), "Choose a link target without quotes or line breaks"},
      {"a field mark", plain, {4, 8}, "a" + kCode, "Choose a link target without quotes or line breaks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ops = build_link_ops(c.text, kText, c.range.start, c.range.end, c.target);
    ASSERT_FALSE(ops);
    EXPECT_EQ(ops.error().message, c.failure);
  }
}

testing::SectionStore one_page() {
  testing::SectionSpec spec;
  spec.authors = {"Ann"};
  testing::PageSpec& page = spec.pages.emplace_back();
  page.title = "Links";
  testing::OutlineSpec& outline = page.outlines.emplace_back();
  outline.paragraphs.emplace_back().runs.push_back({"see here now", {}, {}});
  outline.paragraphs.emplace_back().runs = {{"go ", {}, {}}, {"there", {}, std::string("a")}};
  return testing::build_section(spec);
}

// The paragraph text of a text object on the page model of the space's working revision.
Paragraph model_text(OpenSection& section, const testing::PageIds& page, const ExGuid& text) {
  auto working = working_revision(section, page.space);
  EXPECT_TRUE(working);
  auto model = page_model((*working)->view.decoded, page.page);
  EXPECT_TRUE(model) << (model ? "" : to_string(model.error()));
  const TextObject* found = model ? text_of(*model, text) : nullptr;
  EXPECT_TRUE(found);
  return found ? found->text : Paragraph{};
}

TEST(Links, AppliedToAStoredPageAndReadBack) {
  const testing::SectionStore built = one_page();
  OpenSection section = testing::open_or_fail(built.image);
  const testing::PageIds& page = built.pages[0];
  const ExGuid plain = *page.elements[0][0].text;
  const ExGuid linked_text = *page.elements[0][1].text;
  const Edit edit{132670944000000000ull,
                  {op::Page{page.space, page_op::Link{plain, {4, 8}, "https://example.org"}},
                   op::Page{page.space, page_op::Link{linked_text, {3 + 14, 8 + 14}, std::nullopt}}}};
  // The second label follows a code of U+FDDF, HYPERLINK, a space and the quoted "a": 14 units.
  auto applied = apply_ops(section, "Ann", edit);
  ASSERT_TRUE(applied) << to_string(applied.error());

  OpenSection reopened = testing::committed_and_reopened(section);
  const Paragraph first = model_text(reopened, page, plain);
  const std::string code = kCode + "HYPERLINK \"https://example.org\"";
  EXPECT_EQ(first.text, "see " + code + "here now");
  ASSERT_EQ(first.spans.size(), 4u);
  EXPECT_EQ(first.spans[0].end, 4u);
  EXPECT_EQ(first.spans[1].end, 4 + code.size());
  EXPECT_EQ(first.spans[1].format.hidden, true);
  EXPECT_EQ(first.spans[1].format.hyperlink, true);
  EXPECT_EQ(first.spans[1].format.hyperlink_label, true);
  EXPECT_EQ(first.spans[2].end, 4 + code.size() + 4);
  EXPECT_NE(first.spans[2].format.hidden, true);
  EXPECT_EQ(first.spans[2].format.hyperlink, true);
  EXPECT_EQ(first.spans[2].format.hyperlink_label, true);
  EXPECT_NE(first.spans[3].format.hyperlink, true);

  const Paragraph second = model_text(reopened, page, linked_text);
  EXPECT_EQ(second.text, "go there");
  for (const Span& span : second.spans) {
    EXPECT_NE(span.format.hyperlink, true);
    EXPECT_NE(span.format.hidden, true);
  }

  // A selection that is no paragraph text is refused as the store refuses it.
  auto refused = apply_ops(reopened, "Ann", Edit{132670944000000000ull, {op::Page{page.space, page_op::Link{page.page, {0, 1}, "x"}}}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(to_string(refused.error()), "Select text belonging to one paragraph");
}

TEST(Links, NewParagraphChecks) {
  const auto text = [](Paragraph content = Paragraph{"x", {Span{1, Format{}}}}) {
    PageParagraph p;
    p.id = ExGuid{testing::test_guid(9), 1};
    p.content = TextObject{ExGuid{testing::test_guid(9), 2}, std::nullopt, std::move(content), {}};
    return p;
  };
  const auto table_holding = [](PageParagraph inner, std::vector<Tag> tags = {}) {
    PageParagraph p;
    p.id = ExGuid{testing::test_guid(9), 3};
    TableCell cell{ExGuid{testing::test_guid(9), 4}, {}, {}, std::nullopt, {std::move(inner)}, {}};
    p.content = Table{ExGuid{testing::test_guid(9), 5}, {}, {TableRow{ExGuid{testing::test_guid(9), 6}, {cell}}},
                      std::nullopt, {}, std::move(tags)};
    return p;
  };
  const std::string own_ops = "Set styles, lists, tags and collapse state with their own ops";
  const std::string recording = "Link a paragraph to a recording with its own op";
  struct Case {
    std::string name;
    PageParagraph paragraph;
    std::string failure;  // empty: passes
  };
  std::vector<Case> cases;
  cases.push_back({"plain text", text(), ""});
  PageParagraph styled = text();
  styled.style = ExGuid{testing::test_guid(9), 7};
  cases.push_back({"a style", styled, own_ops});
  PageParagraph listed = text();
  listed.lists = {ExGuid{testing::test_guid(9), 8}};
  cases.push_back({"a list", listed, own_ops});
  PageParagraph tagged = text();
  tagged.tags.emplace_back();
  cases.push_back({"a tag", tagged, own_ops});
  PageParagraph text_tagged = text();
  std::get<TextObject>(text_tagged.content).tags.emplace_back();
  cases.push_back({"a tag on the text", text_tagged, own_ops});
  PageParagraph collapsed = text();
  collapsed.collapsed = true;
  cases.push_back({"collapsed", collapsed, own_ops});
  PageParagraph moment = text();
  moment.media.time_ms = 0;
  cases.push_back({"a moment of a recording", moment, recording});
  PageParagraph dated = text();
  std::get<TextObject>(dated.content).date_field = DateField{};
  cases.push_back({"a date field", dated, "New paragraphs contain plain text without fields"});
  PageParagraph picture;
  picture.content = Image{};
  picture.media.recordings = {Guid{}};
  cases.push_back({"a picture with a recording", picture, recording});
  cases.push_back({"a table of plain text", table_holding(text()), ""});
  cases.push_back({"a table with tags", table_holding(text(), {Tag{}}), "Set a table's tags with their own op"});
  cases.push_back({"a styled paragraph in a cell", table_holding(styled), own_ops});
  cases.push_back({"a nested table with tags", table_holding(table_holding(text(), {Tag{}})),
                   "Set a table's tags with their own op"});
  PageParagraph ink;
  ink.content = Ink{};
  cases.push_back({"ink", ink, ""});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto checked = check_new_paragraph(c.paragraph);
    if (c.failure.empty()) {
      EXPECT_TRUE(checked);
    } else {
      ASSERT_FALSE(checked);
      EXPECT_EQ(to_string(std::get<PageEditError>(checked.error())), c.failure);
    }
  }
}

}  // namespace links_test
}  // namespace
}  // namespace onestore
