#include "onestore/section/titles.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "onestore/read/schema.hpp"
#include "onestore/read/tests/image_builder.hpp"

namespace onestore {
namespace {
namespace titles_test {

using testing::test_ex_guid;

const std::string kMark = "\xEF\xB7\x9F";  // U+FDDF
const std::string kLink = kMark + "HYPERLINK \"https://example.org/\"";

TEST(VisibleText, DropsHyperlinkInstructionsAndEveryPlaceholder) {
  struct Case {
    std::string text;
    std::string visible;
  };
  const std::vector<Case> cases{
      {"plain", "plain"},
      {"word " + kLink + "second", "word second"},
      {kLink + "a" + kLink + "b", "ab"},
      {"a" + kMark + "b " + kLink + "c", "ab c"},
      {"Meeting" + kMark + " notes", "Meeting notes"},
      {"tail " + kMark + "HYPERLINK \"unclosed", "tail HYPERLINK \"unclosed"},
      {kMark, ""},
      {kMark + kMark + "x" + kMark, "x"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(visible_text(c.text), c.visible) << c.text;
}

TEST(TitleText, OneTrimmedLineOfAtMost255Units) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // outside the Basic Multilingual Plane: two units
  const std::string nbsp = "\xC2\xA0";
  struct Case {
    std::string text;
    std::string title;
  };
  const std::vector<Case> cases{
      {"  first line\rsecond", "first line"},
      {" \t\n ", ""},
      {nbsp + "Title" + nbsp + " ", "Title"},
      {kLink + "Linked title", "Linked title"},
      {std::string(300, 'x'), std::string(255, 'x')},
      {std::string(251, 'x') + "    " + std::string(40, 'y'), std::string(251, 'x')},
      {std::string(254, 'x') + emoji, std::string(254, 'x') + emoji},
      {std::string(255, 'x') + emoji, std::string(255, 'x')},
  };
  for (const Case& c : cases) EXPECT_EQ(title_text(c.text), c.title) << c.text.substr(0, 20);
}

// Decoded objects built by hand: children, a kind, own flags and a place on the page.
struct Objects {
  DecodedRevision decoded;
  void add(const ExGuid& id, Kind kind, std::vector<ExGuid> children = {}, std::vector<std::uint32_t> flags = {},
           std::optional<float> y = {}, std::optional<float> x = {}) {
    DocumentObject object;
    object.kind = std::move(kind);
    object.children = std::move(children);
    object.extra.add_set();
    for (std::uint32_t flag : flags) object.extra.push_back(0, ExtraProperty{flag, extra_value::Empty{}});
    object.layout.y = y;
    object.layout.x = x;
    decoded.objects.emplace(id, std::move(object));
  }
};

kind::RichText text(std::string t, bool boilerplate = false) {
  kind::RichText r;
  r.text = std::move(t);
  r.boilerplate = boilerplate;
  return r;
}

const ExGuid kPage = test_ex_guid(0x10);
const ExGuid kOutline = test_ex_guid(0x11);
const ExGuid kParagraph = test_ex_guid(0x12);
const ExGuid kSibling = test_ex_guid(0x13);
const ExGuid kText = test_ex_guid(0x14);
const ExGuid kTitle = test_ex_guid(0x15);

TEST(EditablePageOf, ReachedAndNotReadOnly) {
  const std::uint32_t stored_false = kReadOnlyFlag & 0x7FFFFFFF;
  struct Case {
    const char* name;
    std::vector<std::uint32_t> page_flags, paragraph_flags;
    ExGuid target;
    const char* message;  // null: editable
  };
  const std::vector<Case> cases{
      {"a plain page", {}, {}, kText, nullptr},
      {"the page itself, a root", {}, {}, kPage, nullptr},
      {"an object nothing reaches", {}, {}, test_ex_guid(0x99), "Select content on an active editable page"},
      {"a read-only page", {kReadOnlyFlag}, {}, kText, "This page or its content is read-only"},
      {"a read-only paragraph", {}, {kReadOnlyFlag}, kText, "This page or its content is read-only"},
      {"the read-only paragraph's sibling", {}, {kReadOnlyFlag}, kSibling, nullptr},
      {"the flag stored false", {stored_false}, {stored_false}, kText, nullptr},
  };
  for (const Case& c : cases) {
    Objects o;
    o.add(kPage, kind::Page{}, {kOutline}, c.page_flags);
    o.add(kOutline, kind::Outline{}, {kParagraph, kSibling});
    o.add(kParagraph, kind::Paragraph{}, {kText}, c.paragraph_flags);
    o.add(kSibling, kind::Paragraph{});
    o.add(kText, text("t"));
    o.add(test_ex_guid(0x99), kind::Unknown{});
    const std::vector<ExGuid> roots{kPage};
    auto referrers = editable_referrers(o.decoded, roots, c.target);
    if (!c.message) {
      EXPECT_TRUE(referrers) << c.name << ": " << to_string(referrers.error());
      continue;
    }
    ASSERT_FALSE(referrers) << c.name;
    EXPECT_EQ(referrers.error(), (Error{0, c.message})) << c.name;
  }
}

// A page with a title text and two outlines whose texts may name the page.
struct TitledPage {
  Objects o;
  std::map<ExGuid, std::vector<ExGuid>> referrers;
  std::vector<ExGuid> roots{kPage};
  std::set<ExGuid> titles{kTitle};

  TitledPage(std::string title, bool rtl = false) {
    kind::Page page;
    page.rtl = rtl;
    const ExGuid left = test_ex_guid(0x20), right = test_ex_guid(0x21), top = test_ex_guid(0x22);
    o.add(kPage, page, {left, right, top});
    o.add(left, kind::Outline{}, {test_ex_guid(0x30)}, {}, 100.0f, 10.0f);
    o.add(right, kind::Outline{}, {test_ex_guid(0x31)}, {}, 100.0f, 200.0f);
    o.add(top, kind::Outline{}, {test_ex_guid(0x32), test_ex_guid(0x33)}, {}, -0.0f, 0.0f);
    o.add(test_ex_guid(0x30), text("  left text\rmore"));
    o.add(test_ex_guid(0x31), text("right text"));
    o.add(test_ex_guid(0x32), text("1/2/2024", true));  // a generated date: never a title
    o.add(test_ex_guid(0x33), text("   "));
    // The title outline, unplaced, would come first; its text is the title text.
    o.add(kTitle, text(std::move(title)), {}, {kTitleTextFlag});
    o.decoded.objects.at(kPage).structure = {kTitle};
    referrers = *reachable_objects_from(o.decoded, roots);
  }
  TitleView view() const { return TitleView{o.decoded, referrers, roots}; }
};

TEST(PageTitleChange, WrittenTitlesAndTitlesFromContent) {
  using Change = std::optional<TitleChange>;
  struct Case {
    const char* name;
    std::string title;
    bool rtl;
    ExGuid target;
    std::optional<std::string> new_text;
    Change change;
  };
  const std::vector<Case> cases{
      {"body text under a written title", "Title", false, test_ex_guid(0x30), "new body", std::nullopt},
      {"the title edited", "Title", false, kTitle, "New " + kLink + "title\rsecond line", TitleChange{kPage, false, "New title"}},
      {"the title cleared", "Title", false, kTitle, "", TitleChange{kPage, true, "left text"}},
      {"an empty first line", "\r second line", false, test_ex_guid(0x31), "x", TitleChange{kPage, true, "left text"}},
      {"a right-to-left page", "", true, test_ex_guid(0x31), std::nullopt, TitleChange{kPage, true, "right text"}},
      {"the first text edited", "", false, test_ex_guid(0x30), "\r", TitleChange{kPage, true, "right text"}},
  };
  for (const Case& c : cases) {
    const TitledPage page(c.title, c.rtl);
    auto change = page_title_change(page.view(), page.titles, {}, c.target, c.new_text);
    ASSERT_TRUE(change) << c.name << ": " << to_string(change.error());
    EXPECT_EQ(*change, c.change) << c.name;
  }
}

TEST(PageTitleChange, APageWithoutTextAndRefusals) {
  Objects bare;
  bare.add(kPage, kind::Page{});
  bare.add(kTitle, text(""), {}, {kTitleTextFlag});
  bare.decoded.objects.at(kPage).structure = {kTitle};
  std::vector<ExGuid> roots{kPage};
  auto referrers = *reachable_objects_from(bare.decoded, roots);
  auto change = page_title_change(TitleView{bare.decoded, referrers, roots}, {kTitle}, {}, kTitle, std::nullopt);
  ASSERT_TRUE(change);
  EXPECT_EQ(*change, (std::optional<TitleChange>(TitleChange{kPage, true, ""})));

  // Two flagged texts: the pending edit's new form of an object counts as one.
  const TitledPage page("Title");
  DocumentObject second = page.o.decoded.objects.at(test_ex_guid(0x30));
  second.extra.push_back(0, ExtraProperty{kTitleTextFlag, extra_value::Empty{}});
  const DocumentObjects rewritten{{test_ex_guid(0x30), second}};
  auto two = page_title_change(page.view(), page.titles, rewritten, test_ex_guid(0x30), std::nullopt);
  ASSERT_FALSE(two);
  EXPECT_EQ(two.error(), (Error{0, "Title editing requires a single title text object"}));

  // A title to compute on a revision of two roots.
  TitledPage wide("");
  wide.roots.push_back(test_ex_guid(0x20));
  auto roots_two = page_title_change(wide.view(), wide.titles, {}, test_ex_guid(0x30), std::nullopt);
  ASSERT_FALSE(roots_two);
  EXPECT_EQ(roots_two.error(), (Error{0, "Title editing requires a single active page"}));
}

TEST(PageContentOrder, VerticalThenHorizontalInTotalFloatOrder) {
  DocumentObject a, b;
  a.layout.y = -0.0f;
  b.layout.y = 0.0f;
  EXPECT_TRUE(page_content_before(a, b, false));
  EXPECT_FALSE(page_content_before(b, a, false));
  b.layout.y = -0.0f;
  a.layout.x = 1.0f;
  b.layout.x = 2.0f;
  EXPECT_TRUE(page_content_before(a, b, false));
  EXPECT_TRUE(page_content_before(b, a, true));
  DocumentObject unplaced;
  DocumentObject below;
  below.layout.y = 1.0f;
  EXPECT_TRUE(page_content_before(unplaced, below, false));
}

}  // namespace titles_test
}  // namespace
}  // namespace onestore
