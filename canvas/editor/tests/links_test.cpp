// Links set over a word, a selection or an existing link, found under the caret, selected and removed,
// and the caret kept in front of a link's hidden address.
#include "canvas/editor/links.hpp"

#include <gtest/gtest.h>

#include "canvas/editor/tests/editor_typing_fixture.hpp"
#include "canvas/editor/equations.hpp"
#include "canvas/editor/table/table.hpp"
#include "canvas/editor/geometry.hpp"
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

TEST(SettleCaretAtLink, OnlyACaretAtTheLabelsFirstCharacterMovesInFrontOfTheField) {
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
    settle_caret_at_link(editor);
    EXPECT_EQ(active_outline(editor).selection, c.after);
    EXPECT_TRUE(editor.undo.empty());
  }
}

// Enter at either edge of a link's hidden field, or after its label, keeps the link whole on one line;
// a line break at the label's start goes in front of the field.
TEST(SettleCaretAtLink, EnterAtALinksEdgesLeavesTheLinkWhole) {
  struct Case {
    const char* name;
    std::uint32_t offset;
    bool shift;
    std::size_t paragraphs;
    std::uint64_t linked;     // the element holding the link afterwards
    std::uint32_t link_start; // where its field starts there
  };
  const Case cases[] = {
      {"the label's start", kLabelStart, false, 2, 1, 0},
      {"the field's start", kFieldStart, false, 2, 1, 0},
      {"the label's end", kLabelEnd, false, 2, 0, kFieldStart},
      {"a line break at the label's start", kLabelStart, true, 1, 0, kFieldStart + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ids ids;
    PageEditor editor = opened_paragraphs(ids, one(text_paragraph(ids, linked_text())));
    // Undo gives back the text and the caret where Enter settled it (the settling is not journaled).
    select(editor, caret_at(0, c.offset == kLabelStart ? kFieldStart : c.offset));
    const EditorSnapshot before = snapshot(editor);
    select(editor, caret_at(0, c.offset));
    auto entered = enter_key(editor, editor_context(), c.shift);
    ASSERT_TRUE(entered);
    EXPECT_EQ(*entered, TableOutcome::Changed);
    ASSERT_EQ(active_outline(editor).document.paragraphs.size(), c.paragraphs);
    const auto links = links_of(editor, c.linked);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].address, "https://a.example");
    ASSERT_TRUE(links[0].field_range);
    EXPECT_EQ(links[0].field_range->first, c.link_start);
    EXPECT_EQ(links[0].label_end - links[0].label_start, 4u) << "the label stays with its field";
    undo_once(editor);
    expect_restored(editor, before);
  }
}

TEST(RangeText, TheRangesPlainTextOrItsError) {
  const FormattedText text = pieces({{"ab", bold()}, {"cd", Format{}}});
  EXPECT_EQ(range_text(text, 1, 3), "bc");
  EXPECT_EQ(range_text(text, 3, 9), std::unexpected(EditError::InvalidRange));
}

// --- Addresses recognised after typing, and the link under a point ---

TEST(RecognizeLink, PrefixesInEitherCaseWithClosingPunctuationLeftOut) {
  const struct {
    std::string_view word;
    std::optional<std::pair<std::size_t, std::size_t>> range;
  } cases[] = {
      {"www.example.com", std::pair{0u, 15u}},
      {"(https://a.example/x).", std::pair{1u, 20u}},
      {"HTTP://A.EXAMPLE", std::pair{0u, 16u}},
      {"mailto:ann@example.com,", std::pair{0u, 22u}},
      {"\\\\server\\share", std::pair{0u, 14u}},
      {"www.", std::nullopt},
      {"example.com", std::nullopt},
      {"", std::nullopt},
      // A bracket the address opens stays; the sentence's closing one and its full stop go.
      {"(http://en.example/wiki/a_(b)).", std::pair{1u, 29u}},
      {"[https://a.example/x]]", std::pair{1u, 20u}},
      {"{https://a.example/{x}}", std::pair{1u, 22u}},
      {"http://a.example/?!\"';:", std::pair{0u, 17u}},
      // The earliest prefix starts the address, whatever its place in the table.
      {"www.a.example/http://b", std::pair{0u, 22u}},
      {"x=www.a.example,http://b", std::nullopt},
      {"<http://a>www.b", std::pair{1u, 15u}},
      {"mailto:", std::nullopt},
      {"www.x", std::pair{0u, 5u}},
      {"news:", std::nullopt},
      {"onenote:x", std::pair{0u, 9u}},
      {"abc://x", std::nullopt},
      // A letter or digit of any script may not stand before the address.
      {"xhttp://a", std::nullopt},
      {"(http://a", std::pair{1u, 9u}},
      {"7www.a", std::nullopt},
      {"\xC3\xA9www.a", std::nullopt},
      {"\xC2\xABwww.a\xC2\xBB", std::pair{2u, 9u}},
      // Two backslashes only when no other prefix occurs, at the token's start or after punctuation.
      {"x\\\\server", std::nullopt},
      {"\\\\(http://a", std::pair{3u, 11u}},
      {"\"\\\\server\\share\"", std::pair{1u, 15u}},
      {"\\\\", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(recognize_link(c.word), c.range) << c.word;
}

TEST(DetectLinks, TokensOfEachPlainRunByThemselves) {
  Format link;
  link.hyperlink = true;
  Format hidden;
  hidden.hidden = true;
  Format math;
  math.math = true;
  using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;
  const struct {
    const char* name;
    FormattedText text;
    Ranges ranges;
  } cases[] = {
      {"two addresses among words", pieces({{"see www.a.example and http://b.example.", Format{}}}),
       Ranges{{4, 17}, {22, 38}}},
      {"an address split by formatting is read within each run",
       pieces({{"http://a.ex", bold()}, {"ample.com x", Format{}}}), Ranges{{0, 11}}},
      {"the second half of a split address alone is no address",
       pieces({{"see ht", bold()}, {"tp://a.example", Format{}}}), Ranges{}},
      {"a token ends at any white space", pieces({{"www.a\u00A0www.b\twww.c\u3000www.d", Format{}}}),
       Ranges{{0, 5}, {7, 12}, {13, 18}, {21, 26}}},
      {"link, hidden and math runs are passed over",
       pieces({{"www.a ", link}, {"www.b ", hidden}, {"www.c ", math}, {"www.d", Format{}}}), Ranges{{18, 23}}},
      {"an address in either letter case", pieces({{"WwW.A mAiLtO:b", Format{}}}), Ranges{{0, 5}, {6, 14}}},
      {"nothing to read", pieces({{"plain words: none", Format{}}}), Ranges{}},
      {"an empty paragraph", pieces({{"", Format{}}}), Ranges{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detect_links(c.text), c.ranges);
  }
}

TEST(CharFormatAt, TheRunOfTheCharacterStartingAtAnOffset) {
  Format link;
  link.hyperlink = true;
  // "a", then U+1F600 (two UTF-16 units) as a link, then "b" in bold.
  const FormattedText text = pieces({{"a", Format{}}, {"\xF0\x9F\x98\x80", link}, {"b", bold()}});
  const struct {
    std::uint32_t offset;
    EditResult<std::optional<Format>> format;
  } cases[] = {
      {0, Format{}},
      {1, link},
      {2, std::unexpected(EditError::InvalidRange)},  // the second half of the pair starts no character
      {3, bold()},
      {4, std::nullopt},  // the end of the text
      {5, std::unexpected(EditError::InvalidRange)},
  };
  for (const auto& c : cases) EXPECT_EQ(char_format_at(text, c.offset), c.format) << c.offset;
}

TEST(LinkAfterTyping, ASpaceAfterAnAddressWritesTheLinkWithItsField) {
  struct Case {
    const char* name;
    FormattedText text;    // the caret at its end; a space is typed there
    std::string address;   // empty: nothing is linked
    std::string label;
  };
  Format hidden;
  hidden.hidden = true;
  const Case cases[] = {
      {"a word beginning with www.", pieces({{"see www.example.com", Format{}}}), "www.example.com",
       "www.example.com"},
      {"a quotation mark is escaped", pieces({{"https://a.example/?q=\"a\"&b", Format{}}}),
       "https://a.example/?q=%22a%22&b", "https://a.example/?q=\"a\"&b"},
      {"already a link", linked_text(), "", ""},
      {"a word with a hidden run", pieces({{"www.exa", Format{}}, {"mple", hidden}, {".com", Format{}}}), "", ""},
      {"no address", pieces({{"plain words", Format{}}}), "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ids ids;
    PageEditor editor = opened_paragraphs(ids, one(text_paragraph(ids, c.text)));
    const std::uint32_t end = leaf_length(leaf(editor, 0));
    select(editor, caret_at(0, end));
    const std::size_t links_before = links_of(editor, 0).size();
    const EditorStatus typed = insert_typed_text(editor, editor_context(), " ");
    ASSERT_TRUE(typed) << status_text(typed);
    const std::vector<TextLink> links = links_of(editor, 0);
    if (c.address.empty()) {
      EXPECT_EQ(links.size(), links_before);
      EXPECT_EQ(active_outline(editor).selection.focus_offset, end + 1);
      continue;
    }
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].address, c.address);
    ASSERT_TRUE(links[0].field_range);
    auto label = range_text(leaf(editor, 0), links[0].label_start, links[0].label_end);
    ASSERT_TRUE(label);
    EXPECT_EQ(*label, c.label);
    // The caret stays after the typed space, past the field that went in before it.
    EXPECT_TRUE(active_outline(editor).selection.collapsed());
    EXPECT_EQ(active_outline(editor).selection.focus_offset, leaf_length(leaf(editor, 0)));
    EXPECT_EQ(links[0].label_end + 1, leaf_length(leaf(editor, 0)));
  }
}

TEST(LinkAfterTyping, TabAndEnterPositionsAndOtherTextLeaveTheTextAlone) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"go www.a.example"});
  select(editor, caret_at(0, 16));
  ASSERT_TRUE(insert_typed_text(editor, editor_context(), "x"));  // not a space: nothing recognised
  EXPECT_TRUE(links_of(editor, 0).empty());
  ASSERT_TRUE(insert_typed_text(editor, editor_context(), "\t"));
  ASSERT_EQ(links_of(editor, 0).size(), 1u);
  EXPECT_EQ(links_of(editor, 0)[0].address, "www.a.examplex");
  // Before Enter the canvas asks at the caret itself.
  Ids more;
  PageEditor before_enter = opened_texts(more, {"ftp://files.example"});
  select(before_enter, caret_at(0, 19));
  auto linked = link_after_typing(before_enter, editor_context(), 0, 19);
  ASSERT_TRUE(linked);
  EXPECT_TRUE(*linked);
  EXPECT_EQ(links_of(before_enter, 0).at(0).address, "ftp://files.example");
  auto again = link_after_typing(before_enter, editor_context(), 0, leaf_length(leaf(before_enter, 0)));
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again) << "an address that is a link already";
}

// The page point in the middle of the character that starts at the offset.
draw::Point point_on_character(const PageEditor& editor, std::uint32_t offset) {
  auto left = caret_rect(editor, 0, offset, false, 1.0f);
  auto right = caret_rect(editor, 0, offset + 1, true, 1.0f);
  EXPECT_TRUE(left && right);
  const EditableOutline& outline = active_outline(editor);
  return {static_cast<float>((left->x0 + right->x0) / 2) + outline.x.value_or(0.0f),
          static_cast<float>((left->y0 + left->y1) / 2) + outline.y.value_or(0.0f)};
}

TEST(FollowLink, AClickAsksWithTheAddressAsData) {
  Ids ids;
  // "visit www.a.example " typed, then a plain-text address that ends the paragraph.
  PageEditor editor = opened_texts(ids, {"visit www.a.example"});
  const ExGuid outline = active_outline(editor).identity;
  select(editor, caret_at(0, 19));
  ASSERT_TRUE(insert_typed_text(editor, editor_context(), " "));
  ASSERT_TRUE(insert_text_at_selection(editor, editor_context(), "or http://b.example"));
  const std::vector<TextLink> links = links_of(editor, 0);
  ASSERT_EQ(links.size(), 1u);

  // On the typed link's label: its field's address.
  const draw::Point on_label = point_on_character(editor, links[0].label_start + 2);
  EXPECT_EQ(follow_link_at_point(editor, outline, on_label.x, on_label.y), FollowLinkRequest{"www.a.example"});
  EXPECT_EQ(link_address_at_point(editor, outline, on_label.x, on_label.y), "www.a.example");
  // On the last character of the plain address that ends the paragraph: that address.
  const std::uint32_t last = leaf_length(leaf(editor, 0)) - 1;
  const draw::Point on_last = point_on_character(editor, last);
  EXPECT_EQ(follow_link_at_point(editor, outline, on_last.x, on_last.y), FollowLinkRequest{"http://b.example"});
  // Right of the line's end, on a plain word, or in another outline: nothing to follow.
  EXPECT_EQ(link_address_at_point(editor, outline, on_last.x + 200.0f, on_last.y), std::nullopt);
  const draw::Point on_word = point_on_character(editor, 1);
  EXPECT_EQ(follow_link_at_point(editor, outline, on_word.x, on_word.y), std::nullopt);
  EXPECT_EQ(link_address_at_point(editor, ids.next(), on_label.x, on_label.y), std::nullopt);
  // Enter inside the link asks the same way.
  select(editor, caret_at(0, links[0].label_start + 3));
  EXPECT_EQ(follow_link_under_caret(editor), FollowLinkRequest{"www.a.example"});
}

TEST(FollowLink, ALinkWithoutAnAddressAsksForNothing) {
  Ids ids;
  PageEditor editor =
      opened_paragraphs(ids, one(text_paragraph(ids, pieces({{"a ", Format{}}, {"label", link_format(false)}}))));
  const ExGuid outline = active_outline(editor).identity;
  const draw::Point on_label = point_on_character(editor, 4);
  EXPECT_EQ(link_address_at_point(editor, outline, on_label.x, on_label.y), "");
  EXPECT_EQ(follow_link_at_point(editor, outline, on_label.x, on_label.y), std::nullopt);
  select(editor, caret_at(0, 4));
  EXPECT_EQ(follow_link_under_caret(editor), std::nullopt);
}

TEST(CaretLink, TheLabelHoldsTheCaretTheFieldDoesNot) {
  Ids ids;
  PageEditor editor = opened_paragraphs(ids, one(text_paragraph(ids, linked_text())));
  EXPECT_FALSE(caret_link(editor, 0, kFieldStart + 3)) << "inside the hidden field";
  for (std::uint32_t offset : {kLabelStart, kLabelStart + 2, kLabelEnd}) {
    const auto link = caret_link(editor, 0, offset);
    ASSERT_TRUE(link) << offset;
    EXPECT_EQ(link->address, "https://a.example");
  }
  EXPECT_FALSE(caret_link(editor, 0, kLabelEnd + 1));
}

}  // namespace links_test
}  // namespace
