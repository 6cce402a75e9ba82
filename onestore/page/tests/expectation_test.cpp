#include "onestore/page/json/expectation.hpp"

#include <gtest/gtest.h>

#include <string>

#include "onestore/page/json/edit.hpp"
#include "onestore/page/tests/json_support.hpp"
#include "onestore/section/wire.hpp"

namespace onestore {
namespace {
namespace expectation_test {

struct Texts {
  std::string_view expected;
  std::string_view positional;
};

template <class T>
Texts texts() {
  return {expectation_text<T>(), positional_expectation_text<T>()};
}

// Every record and struct variant of the page model and of the edit records names itself, and its positional
// form counts its declared fields.
TEST(ExpectationTexts, EveryRecordAndStructVariant) {
  struct Case {
    Texts texts;
    const char* name;
    int fields;
  };
  const Case cases[] = {
      {texts<Page>(), "struct Page", 9},
      {texts<Definition>(), "struct Definition", 2},
      {texts<Recognized>(), "struct Recognized", 2},
      {texts<Printout>(), "struct Printout", 2},
      {texts<Unsupported>(), "struct Unsupported", 3},
      {texts<RuleLines>(), "struct RuleLines", 3},
      {texts<Title>(), "struct Title", 4},
      {texts<Outline>(), "struct Outline", 7},
      {texts<PageParagraph>(), "struct PageParagraph", 10},
      {texts<Attachment>(), "struct Attachment", 9},
      {texts<Recording>(), "struct Recording", 3},
      {texts<MediaIndex>(), "struct MediaIndex", 2},
      {texts<Table>(), "struct Table", 6},
      {texts<TableColumn>(), "struct TableColumn", 2},
      {texts<TableRow>(), "struct TableRow", 2},
      {texts<TableCell>(), "struct TableCell", 6},
      {texts<TextObject>(), "struct TextObject", 4},
      {texts<Image>(), "struct Image", 11},
      {texts<Layout>(), "struct Layout", 6},
      {texts<Format>(), "struct Format", 23},
      {texts<MathObject>(), "struct MathObject", 4},
      {texts<TextRun>(), "struct TextRun", 4},
      {texts<Tag>(), "struct Tag", 11},
      {texts<InkStroke>(), "struct InkStroke", 9},
      {texts<Ink>(), "struct Ink", 5},
      {texts<Paragraph>(), "struct Paragraph", 2},
      {texts<Span>(), "struct Span", 2},
      {texts<vertical_rule::Grid>(), "struct variant VerticalRule::Grid", 2},
      {texts<ink_shape::Closed>(), "struct variant InkShape::Closed", 2},
      {texts<Edit>(), "struct Edit", 2},
      {texts<PageEdit>(), "struct PageEdit", 4},
      {texts<PageEdits>(), "struct PageEdits", 2},
      {texts<PageIntent>(), "struct PageIntent", 3},
      {texts<PageCreation>(), "struct PageCreation", 10},
      {texts<op::Page>(), "struct variant Op::Page", 2},
      {texts<section_op::Import>(), "struct variant SectionOp::Import", 2},
      {texts<section_op::Conflict>(), "struct variant SectionOp::Conflict", 4},
      {texts<section_op::RestoreVersion>(), "struct variant SectionOp::RestoreVersion", 3},
      {texts<section_op::DeleteVersions>(), "struct variant SectionOp::DeleteVersions", 2},
      {texts<table_edit::Rows>(), "struct variant TableEdit::Rows", 2},
      {texts<table_edit::Column>(), "struct variant TableEdit::Column", 3},
      {texts<table_edit::Cell>(), "struct variant TableEdit::Cell", 3},
      {texts<outline_edit::Position>(), "struct variant OutlineEdit::Position", 2},
      {texts<outline_edit::Width>(), "struct variant OutlineEdit::Width", 2},
      {texts<page_op::Text>(), "struct variant PageOp::Text", 3},
      {texts<page_op::Format>(), "struct variant PageOp::Format", 4},
      {texts<page_op::Link>(), "struct variant PageOp::Link", 3},
      {texts<page_op::Equation>(), "struct variant PageOp::Equation", 2},
      {texts<page_op::Date>(), "struct variant PageOp::Date", 2},
      {texts<page_op::Insert>(), "struct variant PageOp::Insert", 3},
      {texts<page_op::Split>(), "struct variant PageOp::Split", 5},
      {texts<page_op::Join>(), "struct variant PageOp::Join", 2},
      {texts<page_op::Move>(), "struct variant PageOp::Move", 3},
      {texts<page_op::Delete>(), "struct variant PageOp::Delete", 1},
      {texts<page_op::Level>(), "struct variant PageOp::Level", 2},
      {texts<page_op::Outline>(), "struct variant PageOp::Outline", 2},
      {texts<page_op::Paragraph>(), "struct variant PageOp::Paragraph", 7},
      {texts<page_op::Style>(), "struct variant PageOp::Style", 3},
      {texts<page_op::Unstyle>(), "struct variant PageOp::Unstyle", 1},
      {texts<page_op::Restyle>(), "struct variant PageOp::Restyle", 3},
      {texts<page_op::Media>(), "struct variant PageOp::Media", 2},
      {texts<page_op::List>(), "struct variant PageOp::List", 2},
      {texts<page_op::Tags>(), "struct variant PageOp::Tags", 3},
      {texts<page_op::Add>(), "struct variant PageOp::Add", 2},
      {texts<page_op::Picture>(), "struct variant PageOp::Picture", 3},
      {texts<page_op::Attachment>(), "struct variant PageOp::Attachment", 4},
      {texts<page_op::Strokes>(), "struct variant PageOp::Strokes", 3},
      {texts<page_op::Table>(), "struct variant PageOp::Table", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.texts.expected, c.name);
    EXPECT_EQ(c.texts.positional,
              std::string(c.name) + " with " + std::to_string(c.fields) + (c.fields == 1 ? " element" : " elements"));
  }
  EXPECT_EQ(kVariantIdentifier, "variant identifier");
  EXPECT_EQ(kFieldIdentifier, "field identifier");
  // The prepared write's record names itself the same way.
  EXPECT_EQ(testing::outcome(read_wire(testing::parse_json("[[], 0]"))), "invalid length 2, expected struct Wire with 5 elements");
  EXPECT_EQ(testing::outcome(read_wire(testing::parse_json("5"))), "invalid type: integer `5`, expected struct Wire");
}

TEST(ExpectationTexts, InReadersFailures) {
  EXPECT_EQ(testing::read_outcome<Span>("5"), "invalid type: integer `5`, expected struct Span");
  EXPECT_EQ(testing::read_outcome<TableCell>("[1, 2, 3]"), "invalid type: integer `1`, expected a string");
  EXPECT_EQ(testing::read_outcome<TableCell>(R"(["{11111111-2222-3333-4444-555555555555},1", {}, []])"),
            "invalid length 3, expected struct TableCell with 6 elements");
  EXPECT_EQ(testing::read_outcome<PageOp>(R"({"Unstyle": []})"),
            "invalid length 0, expected struct variant PageOp::Unstyle with 1 element");
  EXPECT_EQ(testing::read_outcome<PageOp>(R"({"Unstyle": 5})"),
            "invalid type: integer `5`, expected struct variant PageOp::Unstyle");
}

}  // namespace expectation_test
}  // namespace
}  // namespace onestore
