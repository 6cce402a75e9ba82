// Splitting and joining stored paragraphs on writer-made pages: the exact texts, runs, styles, child
// lists, list nodes, authors and stamps of the changes, the changes applied to the section, and every
// refusal with nothing changed.
#include "onestore/edit/paragraph.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "onestore/edit/tests/edit_fixture.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/write/edit_time.hpp"

namespace onestore {
namespace {
namespace paragraph_test {

using testing::Changes;
using testing::EditSection;
using testing::kEditFiletime;
using testing::kEditTime32;
using testing::references_in;
using testing::TextPage;
using testing::value_in;

// UTF-16LE without a terminator, as the edits write a text.
std::vector<std::uint8_t> utf16(std::string_view text) {
  std::vector<std::uint8_t> bytes = utf16le_bytes(text);
  bytes.resize(bytes.size() - 2);
  return bytes;
}
std::vector<std::uint8_t> ends_of(std::initializer_list<std::uint32_t> ends) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t e : ends) append_u32(out, e);
  return out;
}
std::vector<ExGuid> children_in(const Changes& changes, const ExGuid& id) {
  return references_in(changes.at(id), kChildrenPid);
}
std::vector<ExGuid> styles_in(const Changes& changes, const ExGuid& id) {
  return references_in(changes.at(id), kTextRunFormattingPid);
}

// A stored text as the writer of these pages stores it: UTF-16LE and one zero unit.
PropertyUpdate text_value(std::uint32_t pid, std::string_view text) { return {pid, utf16le_bytes(text)}; }

// The shared page with its texts stored with one terminating zero unit each.
struct Page : TextPage {
  Page() {
    layout.set(text, text_value(kTextUnicodePid, "abcdef"));
    layout.set(title_text, text_value(kTextUnicodePid, "Title"));
    layout.set(metadata, text_value(kTitlePid, "Title"));
  }
};

struct Fresh {
  ExGuid paragraph{testing::fixture_guid(1), 200};
  ExGuid right{testing::fixture_guid(1), 201};
  ExGuid list{testing::fixture_guid(1), 202};
};

Result<Changes> split(const EditSection& s, const ExGuid& text, std::uint32_t at, std::span<const ExGuid> lists = {}) {
  const Fresh fresh;
  auto request = prepare_split(text, at, "Ann Lee");
  if (!request) return std::unexpected(request.error());
  return split_paragraph(*request, *s.working, fresh.paragraph, fresh.right, lists);
}

// --- Splitting ---

TEST(SplitParagraph, CutsTextRunsAndStylesAtTheOffset) {
  struct Case {
    std::uint32_t at;
    std::string left;
    std::vector<std::uint8_t> left_ends;
    bool left_first_style_a;  // the left part's single or first run
    std::size_t left_runs;
    std::string right;
    std::vector<std::uint8_t> right_ends;
    std::size_t right_runs;
  };
  const std::vector<Case> cases = {
      {3, "abc", {}, true, 1, "def", {}, 1},
      {2, "ab", {}, true, 1, "cdef", ends_of({1}), 2},
      {0, "", {}, true, 1, "abcdef", ends_of({3}), 2},
      {6, "abcdef", ends_of({3}), true, 2, "", {}, 1},
  };
  const Page page;
  const Fresh fresh;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    auto s = page.open();
    ASSERT_TRUE(s);
    ScopedEditTimeOverride time(kEditFiletime);
    auto changes = split(*s, page.text, c.at);
    ASSERT_TRUE(changes) << to_string(changes.error());
    EXPECT_EQ(value_in(*changes, page.text, kTextUnicodePid), utf16(c.left));
    EXPECT_EQ(value_in(*changes, page.text, kTextRunIndexPid), c.left_ends);
    const auto left_styles = styles_in(*changes, page.text);
    ASSERT_EQ(left_styles.size(), c.left_runs);
    EXPECT_EQ(left_styles.front(), page.style_a);
    EXPECT_EQ(value_in(*changes, fresh.right, kTextUnicodePid), utf16(c.right));
    EXPECT_EQ(value_in(*changes, fresh.right, kTextRunIndexPid), c.right_ends);
    const auto right_styles = styles_in(*changes, fresh.right);
    ASSERT_EQ(right_styles.size(), c.right_runs);
    EXPECT_EQ(right_styles.back(), page.style_b);
    // Every run had a style: no fallback object.
    for (const auto& [id, object] : *changes) EXPECT_NE(object.jcid, kStyleJcid) << ex_guid_text(id);
  }
}

TEST(SplitParagraph, AnEmptyLastRunFollowsTheRightPart) {
  // "abc" in style_a, "def" in style_b, then the paragraph mark's empty run in style_a.
  Page page;
  page.layout.set(page.text, testing::run_ends({3, 6}));
  page.layout.set(page.text, testing::refs(kTextRunFormattingPid, {page.style_a, page.style_b, page.style_a}));
  const Fresh fresh;
  auto s = page.open();
  ASSERT_TRUE(s);
  auto changes = split(*s, page.text, 2);
  ASSERT_TRUE(changes) << to_string(changes.error());
  EXPECT_EQ(value_in(*changes, fresh.right, kTextUnicodePid), utf16("cdef"));
  EXPECT_EQ(value_in(*changes, fresh.right, kTextRunIndexPid), ends_of({1, 4}));
  EXPECT_EQ(styles_in(*changes, fresh.right), (std::vector<ExGuid>{page.style_a, page.style_b, page.style_a}));
  EXPECT_EQ(styles_in(*changes, page.text), std::vector<ExGuid>{page.style_a});
  s->apply(std::move(*changes));
}

TEST(SplitParagraph, PlacesTheNewParagraphAfterTheOldAndStampsUpToThePage) {
  const Page page;
  const Fresh fresh;
  auto s = page.open();
  ASSERT_TRUE(s);
  ScopedEditTimeOverride time(kEditFiletime);
  auto request = prepare_split(page.text, 3, "Ann Lee");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->time, kEditTime32);
  auto changes = split_paragraph(*request, *s->working, fresh.paragraph, fresh.right, {});
  ASSERT_TRUE(changes) << to_string(changes.error());

  const ExGuid author{request->guid, 3};
  ASSERT_TRUE(changes->contains(author));
  EXPECT_EQ(changes->at(author).jcid, kAuthorJcid);
  EXPECT_EQ(children_in(*changes, page.outline), (std::vector<ExGuid>{page.paragraph, fresh.paragraph}));
  EXPECT_EQ(references_in(changes->at(fresh.paragraph), kContentsPid), std::vector<ExGuid>{fresh.right});
  EXPECT_EQ(references_in(changes->at(fresh.paragraph), kAuthorOriginalPid), std::vector<ExGuid>{author});
  EXPECT_EQ(references_in(changes->at(fresh.paragraph), kAuthorMostRecentPid), std::vector<ExGuid>{author});
  EXPECT_EQ(references_in(changes->at(page.paragraph), kAuthorMostRecentPid), std::vector<ExGuid>{author});
  EXPECT_EQ(value_in(*changes, fresh.paragraph, kCreatedPid), testing::le32(kEditTime32));
  EXPECT_EQ(changes->at(fresh.paragraph).jcid, kParagraphJcid);
  EXPECT_EQ(changes->at(fresh.right).jcid, kRichTextJcid);
  for (const ExGuid& id : {page.text, fresh.right, page.paragraph, fresh.paragraph, page.outline, page.page}) {
    EXPECT_EQ(value_in(*changes, id, kModifiedPid), testing::le32(kEditTime32)) << ex_guid_text(id);
  }
  // The page keeps its written title: no cached title is rewritten.
  EXPECT_FALSE(changes->contains(page.metadata));
  EXPECT_EQ(value_in(*changes, page.page, kAlternateTitlePid), (std::vector<std::uint8_t>{0, 0}));

  s->apply(std::move(*changes));
  const auto* right = kind_of<kind::RichText>(s->working->view.decoded.objects, fresh.right);
  ASSERT_TRUE(right);
  EXPECT_EQ(right->text, "def");
  const auto* left = kind_of<kind::RichText>(s->working->view.decoded.objects, page.text);
  ASSERT_TRUE(left);
  EXPECT_EQ(left->text, "abc");
}

TEST(SplitParagraph, TextWithoutRunStylesGetsTheFallbackStyleItRefersTo) {
  Page page;
  page.layout.remove(page.text, kTextRunFormattingPid);
  page.layout.remove(page.text, kTextRunIndexPid);
  const Fresh fresh;
  for (std::uint32_t at : {0u, 3u, 6u}) {
    SCOPED_TRACE(at);
    auto s = page.open();
    ASSERT_TRUE(s);
    auto request = prepare_split(page.text, at, "Ann Lee");
    ASSERT_TRUE(request);
    auto changes = split_paragraph(*request, *s->working, fresh.paragraph, fresh.right, {});
    ASSERT_TRUE(changes) << to_string(changes.error());
    const ExGuid fallback{request->guid, 4};
    ASSERT_TRUE(changes->contains(fallback));
    EXPECT_EQ(changes->at(fallback).jcid, kStyleJcid);
    EXPECT_EQ(styles_in(*changes, page.text), std::vector<ExGuid>{fallback});
    EXPECT_EQ(styles_in(*changes, fresh.right), std::vector<ExGuid>{fallback});
    // The changes apply: no run refers to a missing style.
    s->apply(std::move(*changes));
    EXPECT_TRUE(kind_of<kind::Style>(s->working->view.decoded.objects, fallback));
  }
}

TEST(SplitParagraph, CopiesListNodesWithoutRestartAndHandsOnIndentedChildren) {
  Page page;
  const ExGuid list = page.layout.add(kListJcid, {testing::u32_of(kListRestartPid, 4)});
  page.layout.set(page.paragraph, testing::refs(kListsPid, {list}));
  const ExGuid child_text = page.layout.add(kRichTextJcid, {text_value(kTextUnicodePid, "child")});
  const ExGuid child = page.layout.add(kParagraphJcid, {testing::refs(kContentsPid, {child_text})});
  page.layout.set(page.paragraph, testing::refs(kChildrenPid, {child}));
  const Fresh fresh;
  auto s = page.open();
  ASSERT_TRUE(s);

  auto refused = split(*s, page.text, 3);
  ASSERT_FALSE(refused);
  EXPECT_STREQ(refused.error().message, "Choose a position within the paragraph and at most 251 list levels");

  const std::vector<ExGuid> lists{fresh.list, ExGuid{testing::fixture_guid(1), 203}};
  auto changes = split(*s, page.text, 3, lists);
  ASSERT_TRUE(changes) << to_string(changes.error());
  EXPECT_EQ(references_in(changes->at(fresh.paragraph), kListsPid), std::vector<ExGuid>{fresh.list});
  ASSERT_TRUE(changes->contains(fresh.list));
  EXPECT_FALSE(testing::property_in(changes->at(fresh.list), kListRestartPid));
  EXPECT_FALSE(changes->contains(lists[1]));
  EXPECT_FALSE(changes->contains(list));  // the old node keeps its restart
  EXPECT_EQ(children_in(*changes, fresh.paragraph), std::vector<ExGuid>{child});
  EXPECT_FALSE(testing::property_in(changes->at(page.paragraph), kChildrenPid));
  s->apply(std::move(*changes));
  EXPECT_EQ(s->working->view.parents.at(child), std::vector<ExGuid>{fresh.paragraph});
}

TEST(SplitParagraph, RenamesAPageNamedAfterItsContent) {
  Page page;
  page.layout.set(page.title_text, text_value(kTextUnicodePid, ""));
  auto s = page.open();
  ASSERT_TRUE(s);
  auto changes = split(*s, page.text, 3);
  ASSERT_TRUE(changes) << to_string(changes.error());
  EXPECT_EQ(value_in(*changes, page.metadata, kTitlePid), utf16le_bytes("abc"));
  EXPECT_EQ(value_in(*changes, page.page, kAlternateTitlePid), utf16le_bytes("abc"));
}

TEST(SplitParagraph, RefusesAndChangesNothing) {
  struct Case {
    std::string name;
    std::function<void(Page&)> lay_out;
    std::function<ExGuid(const Page&)> text;
    std::uint32_t at;
    const char* message;
  };
  const auto body = [](const Page& p) { return p.text; };
  const std::vector<Case> cases = {
      {"past the end", {}, body, 7, "Choose a position within the paragraph and at most 251 list levels"},
      {"title", {}, [](const Page& p) { return p.title_text; }, 2,
       "Title containers cannot be split into ordinary paragraphs"},
      {"not text", {}, [](const Page& p) { return p.paragraph; }, 0, "Select ordinary paragraph text"},
      {"read-only page", [](Page& p) { p.layout.set(p.page, testing::flag(kReadOnlyFlag)); }, body, 3,
       "This page or its content is read-only"},
      {"generated text", [](Page& p) { p.layout.set(p.text, testing::flag(kBoilerTextFlag)); }, body, 3,
       "Generated text cannot be split or joined"},
      {"equation", [](Page& p) { p.layout.set(p.style_b, testing::flag(kMathPid | 0x80000000u)); }, body, 1,
       "This paragraph contains an equation or embedded object that cannot be split or joined"},
      {"inside a link", [](Page& p) { p.layout.set(p.style_b, testing::flag(kHyperlinkPid | 0x80000000u)); }, body, 4,
       "A split cannot divide a hyperlink"},
      {"between two links",
       [](Page& p) {
         p.layout.set(p.style_a, testing::flag(kHyperlinkPid | 0x80000000u));
         p.layout.set(p.style_b, testing::flag(kHyperlinkPid | 0x80000000u));
       },
       body, 3, "A split cannot divide a hyperlink"},
      {"inside a surrogate pair",
       [](Page& p) {
         p.layout.set(p.text, text_value(kTextUnicodePid, "ab\xF0\x9F\x98\x80" "def"));
         p.layout.set(p.text, testing::run_ends({4}));
       },
       body, 3, "Choose a position between Unicode scalars"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    if (c.lay_out) c.lay_out(page);
    auto s = page.open();
    ASSERT_TRUE(s);
    const auto before = s->stored_bytes();
    auto changes = split(*s, c.text(page), c.at);
    ASSERT_FALSE(changes);
    EXPECT_STREQ(changes.error().message, c.message);
    EXPECT_EQ(changes.error().offset, 0u);
    EXPECT_EQ(s->stored_bytes(), before);
  }
}

TEST(SplitParagraph, ACutBeforeANewLinkFieldIsAllowed) {
  Page page;
  page.layout.set(page.style_a, testing::flag(kHyperlinkPid | 0x80000000u));
  page.layout.set(page.style_b, testing::flag(kHyperlinkPid | 0x80000000u));
  page.layout.set(page.text, text_value(kTextUnicodePid, "abc\xEF\xB7\x9F" "de"));
  auto s = page.open();
  ASSERT_TRUE(s);
  auto changes = split(*s, page.text, 3);
  ASSERT_TRUE(changes) << to_string(changes.error());
  EXPECT_EQ(value_in(*changes, Fresh{}.right, kTextUnicodePid), utf16("\xEF\xB7\x9F" "de"));
}

TEST(PrepareSplit, RefusesZeroTextAndNulInAuthor) {
  const std::string nul("A\0B", 3);
  for (auto [text, author] : {std::pair{ExGuid{}, std::string("Ann")}, std::pair{ExGuid{testing::fixture_guid(1), 2}, nul}}) {
    auto request = prepare_split(text, 0, author);
    ASSERT_FALSE(request);
    EXPECT_STREQ(request.error().message, "Choose paragraph text and an author name without NUL");
  }
}

// --- Joining ---

// The text page with a second paragraph "ghi" (style_a) after the first in the outline.
struct TwoParagraphs : Page {
  ExGuid second, second_text;
  TwoParagraphs() {
    second_text = layout.add(kRichTextJcid, {text_value(kTextUnicodePid, "ghi"),
                                             testing::refs(kTextRunFormattingPid, {style_a}),
                                             testing::u32_of(kModifiedPid, testing::kLayoutTime)});
    second = layout.add(kParagraphJcid, {testing::refs(kContentsPid, {second_text})});
    layout.set(outline, testing::refs(kChildrenPid, {paragraph, second}));
  }
};

Result<Changes> join(const EditSection& s, const ExGuid& left, const ExGuid& right) {
  auto request = prepare_join(left, right, "Ann Lee");
  if (!request) return std::unexpected(request.error());
  return join_paragraphs(*request, *s.working);
}

TEST(JoinParagraphs, AppendsTheRightTextAndUnlinksItsParagraph) {
  const TwoParagraphs page;
  auto s = page.open();
  ASSERT_TRUE(s);
  ScopedEditTimeOverride time(kEditFiletime);
  auto changes = join(*s, page.text, page.second_text);
  ASSERT_TRUE(changes) << to_string(changes.error());
  EXPECT_EQ(value_in(*changes, page.text, kTextUnicodePid), utf16("abcdefghi"));
  EXPECT_EQ(value_in(*changes, page.text, kTextRunIndexPid), ends_of({3, 6}));
  // Same implicit formatting: every style is kept as it is.
  EXPECT_EQ(styles_in(*changes, page.text), (std::vector<ExGuid>{page.style_a, page.style_b, page.style_a}));
  EXPECT_EQ(children_in(*changes, page.outline), std::vector<ExGuid>{page.paragraph});
  EXPECT_FALSE(changes->contains(page.second));
  EXPECT_FALSE(changes->contains(page.second_text));
  for (const ExGuid& id : {page.text, page.paragraph, page.outline, page.page}) {
    EXPECT_EQ(value_in(*changes, id, kModifiedPid), testing::le32(kEditTime32)) << ex_guid_text(id);
  }
  const auto author = references_in(changes->at(page.paragraph), kAuthorMostRecentPid);
  ASSERT_EQ(author.size(), 1u);
  EXPECT_EQ(changes->at(author.front()).jcid, kAuthorJcid);
  s->apply(std::move(*changes));
  EXPECT_EQ(kind_of<kind::RichText>(s->working->view.decoded.objects, page.text)->text, "abcdefghi");
  EXPECT_FALSE(s->working->view.parents.contains(page.second));
}

TEST(JoinParagraphs, DropsTheLeftParagraphMarkRunAndKeepsTheRightOne) {
  TwoParagraphs page;
  page.layout.set(page.text, testing::run_ends({3, 6}));
  page.layout.set(page.text, testing::refs(kTextRunFormattingPid, {page.style_a, page.style_b, page.style_b}));
  page.layout.set(page.second_text, text_value(kTextUnicodePid, "ghi"));
  page.layout.set(page.second_text, testing::run_ends({3}));
  page.layout.set(page.second_text, testing::refs(kTextRunFormattingPid, {page.style_a, page.style_b}));
  auto s = page.open();
  ASSERT_TRUE(s);
  auto changes = join(*s, page.text, page.second_text);
  ASSERT_TRUE(changes) << to_string(changes.error());
  EXPECT_EQ(value_in(*changes, page.text, kTextRunIndexPid), ends_of({3, 6, 9}));
  EXPECT_EQ(styles_in(*changes, page.text), (std::vector<ExGuid>{page.style_a, page.style_b, page.style_a, page.style_b}));
  s->apply(std::move(*changes));
}

TEST(JoinParagraphs, AnEmptyLeftTextTakesTheRightTextWithItsFormatting) {
  TwoParagraphs page;
  page.layout.set(page.text, text_value(kTextUnicodePid, ""));
  page.layout.remove(page.text, kTextRunIndexPid);
  page.layout.set(page.text, testing::refs(kTextRunFormattingPid, {page.style_b}));
  auto s = page.open();
  ASSERT_TRUE(s);
  auto changes = join(*s, page.text, page.second_text);
  ASSERT_TRUE(changes) << to_string(changes.error());
  EXPECT_EQ(value_in(*changes, page.text, kTextUnicodePid), utf16le_bytes("ghi"));
  EXPECT_EQ(styles_in(*changes, page.text), std::vector<ExGuid>{page.style_a});
}

TEST(JoinParagraphs, KeepsTheRightLookUnderADifferentLeftFormat) {
  TwoParagraphs page;
  page.layout.set(page.text, testing::flag(kItalicPid | 0x80000000u));
  auto s = page.open();
  ASSERT_TRUE(s);
  auto changes = join(*s, page.text, page.second_text);
  ASSERT_TRUE(changes) << to_string(changes.error());
  const auto styles = styles_in(*changes, page.text);
  ASSERT_EQ(styles.size(), 3u);
  const ExGuid copy = styles.back();
  EXPECT_NE(copy, page.style_a);
  auto italic = testing::property_in(changes->at(copy), kItalicPid);
  ASSERT_TRUE(italic);
  EXPECT_EQ(italic->id, kItalicPid);  // stored false
  EXPECT_EQ(value_in(*changes, copy, kLanguagePid), testing::le32(1033));
  s->apply(std::move(*changes));
}

TEST(JoinParagraphs, HandsTheRightChildrenToThePrecedingSibling) {
  TwoParagraphs page;
  const ExGuid child_text = page.layout.add(kRichTextJcid, {text_value(kTextUnicodePid, "child")});
  const ExGuid child = page.layout.add(kParagraphJcid, {testing::refs(kContentsPid, {child_text})});
  page.layout.set(page.second, testing::refs(kChildrenPid, {child}));
  page.layout.set(page.second, PropertyUpdate{kLevelPid, {2}});
  auto s = page.open();
  ASSERT_TRUE(s);
  auto changes = join(*s, page.text, page.second_text);
  ASSERT_TRUE(changes) << to_string(changes.error());
  EXPECT_EQ(children_in(*changes, page.paragraph), std::vector<ExGuid>{child});
  EXPECT_EQ(value_in(*changes, page.paragraph, kLevelPid), std::vector<std::uint8_t>{2});
  s->apply(std::move(*changes));
  EXPECT_EQ(s->working->view.parents.at(child), std::vector<ExGuid>{page.paragraph});
}

TEST(JoinParagraphs, TheLastIndentedChildJoinsTheNextSiblingOfItsParent) {
  // outline: paragraph (child: left), second; left joins second, whose paragraph leaves the outline.
  TwoParagraphs page;
  const ExGuid left_text = page.layout.add(kRichTextJcid, {text_value(kTextUnicodePid, "x")});
  const ExGuid left = page.layout.add(kParagraphJcid, {testing::refs(kContentsPid, {left_text})});
  page.layout.set(page.paragraph, testing::refs(kChildrenPid, {left}));
  auto s = page.open();
  ASSERT_TRUE(s);
  auto changes = join(*s, left_text, page.second_text);
  ASSERT_TRUE(changes) << to_string(changes.error());
  EXPECT_EQ(value_in(*changes, left_text, kTextUnicodePid), utf16("xghi"));
  EXPECT_EQ(children_in(*changes, page.outline), std::vector<ExGuid>{page.paragraph});
  s->apply(std::move(*changes));
}

TEST(JoinParagraphs, RefusesAndChangesNothing) {
  struct Case {
    std::string name;
    std::function<void(TwoParagraphs&)> lay_out;
    bool reversed;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"out of order", {}, true, "Select adjacent paragraph text in document order"},
      {"left has children",
       [](TwoParagraphs& p) {
         const ExGuid t = p.layout.add(kRichTextJcid, {text_value(kTextUnicodePid, "x")});
         const ExGuid c = p.layout.add(kParagraphJcid, {testing::refs(kContentsPid, {t})});
         p.layout.set(p.paragraph, testing::refs(kChildrenPid, {c}));
       },
       false, "Select the preceding paragraph's last descendant"},
      {"implicit font",
       [](TwoParagraphs& p) { p.layout.set(p.text, text_value(kFontPid, "Arial")); }, false,
       "The right paragraph's implicit font or language cannot be preserved under the left style"},
      {"read-only", [](TwoParagraphs& p) { p.layout.set(p.second, testing::flag(kReadOnlyFlag)); }, false,
       "This page or its content is read-only"},
      {"generated", [](TwoParagraphs& p) { p.layout.set(p.second_text, testing::flag(kBoilerTextFlag)); }, false,
       "Generated text cannot be split or joined"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoParagraphs page;
    if (c.lay_out) c.lay_out(page);
    auto s = page.open();
    ASSERT_TRUE(s);
    const auto before = s->stored_bytes();
    auto changes = c.reversed ? join(*s, page.second_text, page.text) : join(*s, page.text, page.second_text);
    ASSERT_FALSE(changes);
    EXPECT_STREQ(changes.error().message, c.message);
    EXPECT_EQ(s->stored_bytes(), before);
  }
  auto same = prepare_join(TwoParagraphs().text, TwoParagraphs().text, "Ann");
  ASSERT_FALSE(same);
  EXPECT_STREQ(same.error().message, "Choose two distinct text objects and an author name without NUL");
}

}  // namespace paragraph_test
}  // namespace
}  // namespace onestore
