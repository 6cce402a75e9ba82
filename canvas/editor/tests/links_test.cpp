// Links set over a word, a selection or an existing link, found under the caret, selected and removed,
// and the caret kept in front of a link's hidden address.
#include "canvas/editor/links.hpp"

#include <gtest/gtest.h>

#include "canvas/editor/tests/editor_typing_fixture.hpp"
#include "canvas/editor/typing.hpp"

namespace {
namespace links_test {

using namespace canvas;
using namespace canvas::testing;

Format link_format(bool field) {
  Format f;
  f.hidden = field;
  f.hyperlink = true;
  f.hyperlink_label = true;
  return f;
}

std::string field_of(const std::string& address) { return "\xEF\xB7\x9FHYPERLINK \"" + address + "\""; }

// "see " + link "site" to https://a.example (field 0..30, label 30..34) + " now"
FormattedText linked_text() {
  return pieces({{"see ", Format{}},
                 {field_of("https://a.example"), link_format(true)},
                 {"site", link_format(false)},
                 {" now", Format{}}});
}
constexpr std::uint32_t kFieldStart = 4;
constexpr std::uint32_t kLabelStart = 4 + 30;
constexpr std::uint32_t kLabelEnd = kLabelStart + 4;

// The address a field piece quotes.
std::string quoted(std::string_view field) {
  const auto open = field.find('"');
  return std::string(field.substr(open + 1, field.size() - open - 2));
}

const FormattedText& leaf(const PageEditor& editor, std::uint64_t element) {
  return *paragraph_text(active_outline(editor).document, element);
}

std::vector<TextLink> links_of(const PageEditor& editor, std::uint64_t element) {
  auto links = paragraph_links(leaf(editor, element), element);
  EXPECT_TRUE(links);
  return links ? *links : std::vector<TextLink>{};
}

TEST(ParagraphLinks, FieldAndLabelOnlyLinksInTextOrder) {
  const FormattedText text = pieces({{field_of("https://a.example"), link_format(true)},
                                     {"one", link_format(false)},
                                     {" and ", Format{}},
                                     {"two", link_format(false)}});
  auto links = paragraph_links(text, 7);
  ASSERT_TRUE(links);
  const std::vector<TextLink> expected{
      {"https://a.example", 7, 30, 33, std::pair{0u, 30u}},
      {"", 7, 38, 41, std::nullopt},
  };
  EXPECT_EQ(*links, expected);
}

TEST(LinkAtPosition, TheSpanHoldsTheFieldAndBothEndsOfTheLabel) {
  Ids ids;
  PageEditor editor = opened_paragraphs(ids, one(text_paragraph(ids, linked_text())));
  for (std::uint32_t offset : {kFieldStart, kFieldStart + 5, kLabelStart, kLabelEnd}) {
    const auto link = link_at_position(editor, 0, offset);
    ASSERT_TRUE(link) << offset;
    EXPECT_EQ(link->address, "https://a.example");
  }
  EXPECT_FALSE(link_at_position(editor, 0, 2));
  EXPECT_FALSE(link_at_position(editor, 0, kLabelEnd + 1));
  EXPECT_FALSE(link_at_position(editor, 3, 0)) << "no such paragraph";
  select(editor, caret_at(0, kLabelStart + 2));
  ASSERT_TRUE(link_under_caret(editor));
  EXPECT_EQ(link_under_caret(editor)->label_start, kLabelStart);
  // Enter opens a link only from strictly inside it.
  for (std::uint32_t edge : {kFieldStart, kLabelEnd}) {
    select(editor, caret_at(0, edge));
    EXPECT_FALSE(link_under_caret(editor)) << edge;
  }
}

TEST(ApplyLink, TargetsLabelsAndCaret) {
  struct Case {
    const char* name;
    OutlineSelection selection;
    std::string label;
    std::string address;
    std::string text;  // the paragraph's visible text afterwards, fields written as {address}
  };
  const Case cases[] = {
      {"the word around a caret", caret_at(0, 6), "", "https://b.example", "Hello {https://b.example}https://b.example"},
      {"a selection with its own label", range_of(0, 0, 0, 5), "Hi", " https://b.example ",
       "{https://b.example}Hi world"},
      {"a tab in the label shows a space", range_of(0, 0, 0, 5), "a\tb", "x", "{x}a b world"},
      {"a quotation mark in the address", range_of(0, 6, 0, 11), "", "say\"so", "Hello {say%22so}say\"so"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ids ids;
    PageEditor editor = opened_texts(ids, {"Hello world"});
    select(editor, c.selection);
    const EditorSnapshot before = snapshot(editor);
    const EditorStatus status = apply_link(editor, editor_context(), c.label, c.address);
    ASSERT_TRUE(status) << status_text(status);
    const FormattedText& text = leaf(editor, 0);
    std::string shown;
    for (std::size_t i = 0; i < text.spans.size(); ++i) {
      const std::string_view piece = onestore::span_text(text, i);
      if (text.spans[i].format.hidden == true) {
        shown += "{" + quoted(piece) + "}";
      } else {
        shown += piece;
      }
    }
    EXPECT_EQ(shown, c.text);
    const auto links = links_of(editor, 0);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(active_outline(editor).selection, caret_at(0, links[0].label_end)) << "the caret follows the link";
    undo_once(editor);
    expect_restored(editor, before);
  }
}

TEST(ApplyLink, NothingChangesWithoutAnAddressOrAcrossParagraphs) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"Hello", "world"});
  select(editor, caret_at(0, 2));
  expect_nothing_changes(editor, [](PageEditor& e) { return apply_link(e, editor_context(), "label", " \t "); });
  select(editor, range_of(0, 2, 1, 2));
  expect_nothing_changes(editor, [](PageEditor& e) { return apply_link(e, editor_context(), "", "https://x"); });
}

TEST(ApplyLink, ALinkIsChangedWhole) {
  Ids ids;
  PageEditor editor = opened_paragraphs(ids, one(text_paragraph(ids, linked_text())));
  select(editor, caret_at(0, kLabelStart + 1));
  const auto target = link_target(editor);
  ASSERT_TRUE(target && *target);
  EXPECT_EQ(**target, (LinkCommandTarget{0, kFieldStart, kLabelEnd, field_of("https://a.example") + "site",
                                         std::string("https://a.example")}));
  ASSERT_TRUE(apply_link(editor, editor_context(), "page", "https://b.example"));
  const auto links = links_of(editor, 0);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].address, "https://b.example");
  const auto label = range_text(leaf(editor, 0), links[0].label_start, links[0].label_end);
  ASSERT_TRUE(label);
  EXPECT_EQ(*label, "page");
  EXPECT_EQ(leaf(editor, 0).text.substr(0, 4), "see ");
}

TEST(ApplyLink, ASelectionIsWidenedToTheLinksItOverlaps) {
  Ids ids;
  PageEditor editor = opened_paragraphs(ids, one(text_paragraph(ids, linked_text())));
  select(editor, range_of(0, 1, 0, kLabelStart + 1));
  const auto target = link_target(editor);
  ASSERT_TRUE(target && *target);
  EXPECT_EQ((*target)->start, 1u);
  EXPECT_EQ((*target)->end, kLabelEnd);
  EXPECT_EQ((*target)->address, "https://a.example");
}

TEST(ApplyLink, TypingRightAfterTheLinkDoesNotExtendIt) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"Hello world"});
  select(editor, range_of(0, 0, 0, 5));
  ASSERT_TRUE(apply_link(editor, editor_context(), "", "https://x"));
  ASSERT_TRUE(insert_text_at_selection(editor, editor_context(), "!"));
  const auto links = links_of(editor, 0);
  ASSERT_EQ(links.size(), 1u);
  const auto label = range_text(leaf(editor, 0), links[0].label_start, links[0].label_end);
  ASSERT_TRUE(label);
  EXPECT_EQ(*label, "https://x");
}

TEST(SelectLink, TheLabelIsSelectedFromAnywhereInTheLink) {
  for (std::uint32_t caret : {kFieldStart + 3, kLabelStart + 2}) {
    Ids ids;
    PageEditor editor = opened_paragraphs(ids, one(text_paragraph(ids, linked_text())));
    select(editor, caret_at(0, caret));
    const auto selected = select_link(editor);
    ASSERT_TRUE(selected);
    EXPECT_EQ(*selected, LinkSelected::Selected);
    EXPECT_EQ(active_outline(editor).selection, range_of(0, kLabelStart, 0, kLabelEnd)) << caret;
  }
  Ids ids;
  PageEditor editor = opened_paragraphs(ids, one(text_paragraph(ids, linked_text())));
  select(editor, caret_at(0, 1));
  EXPECT_EQ(select_link(editor), LinkSelected::NothingFound);
  EXPECT_EQ(active_outline(editor).selection, caret_at(0, 1));
}

TEST(RemoveLink, TheFieldGoesAndTheLabelStaysSelectedAsPlainText) {
  struct Case {
    const char* name;
    FormattedText text;
    std::uint32_t caret;
    OutlineSelection selected;
  };
  const Case cases[] = {
      {"with a field", linked_text(), kLabelStart + 1, range_of(0, 4, 0, 8)},
      {"label only", pieces({{"see ", Format{}}, {"site", link_format(false)}, {" now", Format{}}}), 5,
       range_of(0, 4, 0, 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ids ids;
    PageEditor editor = opened_paragraphs(ids, one(text_paragraph(ids, c.text)));
    select(editor, caret_at(0, c.caret));
    const EditorSnapshot before = snapshot(editor);
    ASSERT_TRUE(remove_link(editor, editor_context()));
    const FormattedText& text = leaf(editor, 0);
    EXPECT_EQ(text.text, "see site now");
    EXPECT_TRUE(links_of(editor, 0).empty());
    for (const onestore::Span& span : text.spans) {
      EXPECT_NE(span.format.hyperlink, true);
      EXPECT_NE(span.format.hidden, true);
      EXPECT_FALSE(span.format.hyperlink_label);
    }
    EXPECT_EQ(active_outline(editor).selection, c.selected);
    undo_once(editor);
    expect_restored(editor, before);
  }
}

TEST(SkipLinkAddress, OnlyACaretAtTheLabelsFirstCharacterMovesInFrontOfTheField) {
  struct Case {
    OutlineSelection selection;
    OutlineSelection after;
  };
  const Case cases[] = {
      {caret_at(0, kLabelStart), caret_at(0, kFieldStart)},
      {caret_at(0, kLabelStart + 1), caret_at(0, kLabelStart + 1)},
      {range_of(0, kLabelStart, 0, kLabelEnd), range_of(0, kLabelStart, 0, kLabelEnd)},
      {caret_at(0, 2), caret_at(0, 2)},
  };
  for (const Case& c : cases) {
    Ids ids;
    PageEditor editor = opened_paragraphs(ids, one(text_paragraph(ids, linked_text())));
    select(editor, c.selection);
    skip_link_address(editor);
    EXPECT_EQ(active_outline(editor).selection, c.after);
    EXPECT_TRUE(editor.undo.empty());
  }
}

TEST(RangeText, TheRangesPlainTextOrItsError) {
  const FormattedText text = pieces({{"ab", bold()}, {"cd", Format{}}});
  EXPECT_EQ(range_text(text, 1, 3), "bc");
  EXPECT_EQ(range_text(text, 3, 9), std::unexpected(EditError::InvalidRange));
}

}  // namespace links_test
}  // namespace
