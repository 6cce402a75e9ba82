#include "onestore/edit/text.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "onestore/edit/tests/edit_fixture.hpp"
#include "onestore/write/edit_time.hpp"

namespace onestore {
namespace {
namespace text_test {

using testing::Changes;
using testing::kEditTime32;
using testing::le32;
using testing::TextPage;
using testing::utf16z;
using Bytes = std::vector<std::uint8_t>;

Bytes ends_bytes(std::initializer_list<std::uint32_t> ends) {
  Bytes out;
  for (std::uint32_t e : ends) append_u32(out, e);
  return out;
}

std::set<ExGuid> keys(const Changes& changes) {
  std::set<ExGuid> out;
  for (const auto& [id, object] : changes) out.insert(id);
  return out;
}

struct Replacement {
  const char* name;
  std::uint32_t start, end;
  std::string with;
  std::string text;                       // the stored text after the edit
  Bytes ends;                             // the stored run ends after it
  std::vector<int> styles;                // 0: style_a, 1: style_b
};

TEST(ReplaceStoredText, RebuildsTextRunsAndStamps) {
  const ScopedEditTimeOverride time(testing::kEditFiletime);
  for (const Replacement& c : {
           Replacement{"insert at the end lands in the last run", 6, 6, "g", "abcdefg", ends_bytes({3}), {0, 1}},
           Replacement{"insert at a boundary lands in the later run", 3, 3, "X", "abcXdef", ends_bytes({3}), {0, 1}},
           Replacement{"insert at the start", 0, 0, "X", "Xabcdef", ends_bytes({4}), {0, 1}},
           Replacement{"replace across runs", 2, 4, "Z", "abZef", ends_bytes({3}), {0, 1}},
           Replacement{"deleting a whole run drops it", 0, 3, "", "def", {}, {1}},
           Replacement{"deleting the last run's text keeps it", 3, 6, "", "abc", ends_bytes({3}), {0, 1}},
           Replacement{"characters beyond the BMP count two units", 1, 1, "\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x80" "bcdef",
                       ends_bytes({5}), {0, 1}},
       }) {
    SCOPED_TRACE(c.name);
    TextPage page;
    auto edit = page.open();
    ASSERT_TRUE(edit);
    const auto before = edit->stored_bytes();
    auto changes = replace_stored_text(*edit->working, page.text, c.start, c.end, c.with, false);
    ASSERT_TRUE(changes) << to_string(changes.error());
    EXPECT_EQ(keys(*changes), (std::set<ExGuid>{page.text, page.paragraph, page.outline, page.page}));
    EXPECT_EQ(testing::value_in(*changes, page.text, kTextUnicodePid), utf16z(c.text));
    EXPECT_EQ(testing::value_in(*changes, page.text, kTextRunIndexPid), c.ends);
    std::vector<ExGuid> styles;
    for (int s : c.styles) styles.push_back(s == 0 ? page.style_a : page.style_b);
    EXPECT_EQ(testing::references_in(changes->at(page.text), kTextRunFormattingPid), styles);
    for (const ExGuid& id : {page.text, page.paragraph, page.outline, page.page}) {
      EXPECT_EQ(testing::value_in(*changes, id, kModifiedPid), le32(kEditTime32)) << ex_guid_text(id);
    }
    // A written title stays as it is.
    EXPECT_FALSE(changes->contains(page.metadata));
    EXPECT_EQ(edit->stored_bytes(), before);

    // Applied, the text decodes as it was written.
    edit->apply(std::move(*changes));
    const auto* text = kind_of<kind::RichText>(edit->working->view.decoded.objects, page.text);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, c.text);
  }
}

TEST(ReplaceStoredText, TheSameTextChangesNothing) {
  TextPage page;
  auto edit = page.open();
  ASSERT_TRUE(edit);
  auto changes = replace_stored_text(*edit->working, page.text, 1, 3, "bc", false);
  ASSERT_TRUE(changes) << to_string(changes.error());
  EXPECT_TRUE(changes->empty());
}

TEST(ReplaceStoredText, OneBytePerCharacterWhileTheTextFits) {
  const ScopedEditTimeOverride time(testing::kEditFiletime);
  const Bytes stored{'a', 'b', 'c', 'd', 'e', 'f'};
  for (const auto& [with, latin1] : {std::pair<std::string, bool>{"\xC3\xA9", true}, {"\xC4\x80", false}}) {
    TextPage page;
    page.layout.remove(page.text, kTextUnicodePid);
    page.layout.set(page.text, PropertyUpdate{kTextAsciiPid, stored});
    auto edit = page.open();
    ASSERT_TRUE(edit);
    auto changes = replace_stored_text(*edit->working, page.text, 6, 6, with, false);
    ASSERT_TRUE(changes) << to_string(changes.error());
    if (latin1) {
      EXPECT_EQ(testing::value_in(*changes, page.text, kTextAsciiPid), (Bytes{'a', 'b', 'c', 'd', 'e', 'f', 0xE9}));
      EXPECT_FALSE(testing::property_in(*changes, page.text, kTextUnicodePid));
    } else {
      EXPECT_EQ(testing::value_in(*changes, page.text, kTextAsciiPid), stored);
      EXPECT_EQ(testing::value_in(*changes, page.text, kTextUnicodePid), utf16z("abcdef\xC4\x80"));
    }
  }
}

// Other writers may store rich text without its last-modified time: the edit writes one.
TEST(ReplaceStoredText, ATextWithoutALastModifiedTimeGainsOne) {
  const ScopedEditTimeOverride time(testing::kEditFiletime);
  TextPage page;
  page.layout.remove(page.text, kModifiedPid);
  auto edit = page.open();
  ASSERT_TRUE(edit);
  ASSERT_FALSE(edit->working->view.decoded.objects.at(page.text).modified);
  auto changes = replace_stored_text(*edit->working, page.text, 0, 1, "X", false);
  ASSERT_TRUE(changes) << to_string(changes.error());
  for (const ExGuid& id : {page.text, page.paragraph, page.outline, page.page}) {
    EXPECT_EQ(testing::value_in(*changes, id, kModifiedPid), le32(kEditTime32)) << ex_guid_text(id);
  }
  edit->apply(std::move(*changes));
  const DocumentObject& text = edit->working->view.decoded.objects.at(page.text);
  EXPECT_EQ(kind_of<kind::RichText>(text)->text, "Xbcdef");
  EXPECT_EQ(text.modified, kEditTime32);
}

struct TitleCase {
  const char* name;
  std::string title_with;        // the title text's new text
  std::string cached;            // the metadata's cached title after
  bool from_content;
};

TEST(ReplaceStoredText, KeepsTheCachedTitlesInStep) {
  const ScopedEditTimeOverride time(testing::kEditFiletime);
  for (const TitleCase& c : {
           TitleCase{"a written title", "New", "New", false},
           TitleCase{"hyperlink instructions are not shown", "\xEF\xB7\x9FHYPERLINK \"x\"Go", "Go", false},
           TitleCase{"an emptied title names the page after its content", "", "abcdef", true},
           TitleCase{"a blank first line counts as empty", " \rSecond", "abcdef", true},
       }) {
    SCOPED_TRACE(c.name);
    TextPage page;
    auto edit = page.open();
    ASSERT_TRUE(edit);
    auto changes = replace_stored_text(*edit->working, page.title_text, 0, 5, c.title_with, false);
    ASSERT_TRUE(changes) << to_string(changes.error());
    EXPECT_EQ(keys(*changes), (std::set<ExGuid>{page.title_text, page.title_element, page.title_outline, page.title_node,
                                                page.page, page.metadata}));
    EXPECT_EQ(testing::value_in(*changes, page.metadata, kTitlePid), utf16z(c.cached));
    EXPECT_EQ(testing::value_in(*changes, page.page, kAlternateTitlePid), (c.from_content ? utf16z(c.cached) : Bytes{0, 0}));
    EXPECT_EQ(testing::value_in(*changes, page.page, kModifiedPid), le32(kEditTime32));
    // The metadata keeps its own time: only the cached title changes.
    EXPECT_EQ(testing::value_in(*changes, page.metadata, kModifiedPid), le32(testing::kLayoutTime));
  }
}

struct Refusal {
  const char* name;
  std::function<void(TextPage&)> layout;
  std::function<ExGuid(const TextPage&)> target;
  std::uint32_t start, end;
  bool title_field;
  const char* message;
};

TEST(ReplaceStoredText, RefusalsChangeNothing) {
  const auto text = [](const TextPage& p) { return p.text; };
  const auto none = [](TextPage&) {};
  for (const Refusal& c : {
           Refusal{"an object the revision lacks", none, [](const TextPage&) { return ExGuid{testing::fixture_guid(1), 200}; },
                   0, 0, false, "Object is not reachable in the active revision"},
           Refusal{"a read-only page", [](TextPage& p) { p.layout.set(p.page, testing::flag(kReadOnlyFlag)); }, text, 0, 0, false,
                   "This page or its content is read-only"},
           Refusal{"not rich text", none, [](const TextPage& p) { return p.paragraph; }, 0, 0, false, "Select a rich-text object"},
           Refusal{"a date edit of ordinary text", none, text, 0, 0, true, "Select the title's date or time"},
           Refusal{"a title date edited as text", [](TextPage& p) { p.layout.set(p.text, testing::flag(kTitleDateFlag)); }, text, 0,
                   0, false, "Generated title fields cannot be edited as ordinary text"},
           Refusal{"a range that ends before it starts", none, text, 4, 2, false,
                   "Select a text range that does not end before it starts"},
           Refusal{"a start past the text", none, text, 7, 7, false, "The edit range exceeds the text"},
           Refusal{"an end past the text", none, text, 2, 7, false, "The edit range splits a surrogate pair or exceeds the text"},
           Refusal{"inside a surrogate pair",
                   [](TextPage& p) {
                     p.layout.set(p.text, testing::text_of(kTextUnicodePid, "a\xF0\x9F\x98\x80" "bcd"));
                     p.layout.set(p.text, testing::run_ends({3}));
                   },
                   text, 2, 2, false, "The edit range splits a surrogate pair or exceeds the text"},
           Refusal{"an embedded object in a touched run",
                   [](TextPage& p) { p.layout.set(p.text, testing::text_of(kTextUnicodePid, "abc\xEF\xBF\xBC" "ef")); }, text, 3, 3,
                   false, "This text run contains a field or embedded data"},
           Refusal{"associated run objects",
                   [](TextPage& p) { p.layout.set(p.text, testing::refs(kTextRunDataObjectPid, {p.style_a})); }, text, 0, 0, false,
                   "This text object is read-only or contains associated run data"},
           Refusal{"an empty run left between two others",
                   [](TextPage& p) {
                     p.layout.set(p.text, testing::run_ends({3, 3}));
                     p.layout.set(p.text, testing::refs(kTextRunFormattingPid, {p.style_a, p.style_b, p.style_a}));
                   },
                   text, 0, 1, false, "Text-run boundaries must be strictly increasing"},
           Refusal{"a title change without page metadata",
                   [](TextPage& p) { p.layout.set_jcid(p.metadata, kSectionMetadataJcid); },
                   [](const TextPage& p) { return p.title_text; }, 0, 5, false, "Page title metadata is unavailable"},
           Refusal{"two title texts", [](TextPage& p) { p.layout.set(p.text, testing::flag(kTitleTextFlag)); }, text, 0, 1, false,
                   "Title editing requires a single title text object"},
       }) {
    SCOPED_TRACE(c.name);
    TextPage page;
    c.layout(page);
    auto edit = page.open();
    ASSERT_TRUE(edit);
    const auto before = edit->stored_bytes();
    auto changes = replace_stored_text(*edit->working, c.target(page), c.start, c.end, "Q", c.title_field);
    ASSERT_FALSE(changes);
    EXPECT_EQ(std::string(changes.error().message), c.message);
    EXPECT_EQ(changes.error().offset, 0u);
    EXPECT_EQ(edit->stored_bytes(), before);
  }
}

TEST(ReplaceStoredText, PreservedRunDataKeepsItsRuns) {
  const ScopedEditTimeOverride time(testing::kEditFiletime);
  TextPage page;
  auto edit = page.open();
  ASSERT_TRUE(edit);
  testing::add_preserved_run_data(*edit, page.text, 2);
  const auto before = edit->stored_bytes();
  auto dropped = replace_stored_text(*edit->working, page.text, 0, 3, "", false);
  ASSERT_FALSE(dropped);
  EXPECT_EQ(std::string(dropped.error().message), "Text edits cannot remove preserved run data");
  EXPECT_EQ(edit->stored_bytes(), before);
  // An edit that keeps every run passes.
  auto kept = replace_stored_text(*edit->working, page.text, 1, 2, "", false);
  ASSERT_TRUE(kept) << to_string(kept.error());
  EXPECT_EQ(testing::value_in(*kept, page.text, kTextRunIndexPid), ends_bytes({2}));
}

TEST(ReplaceStoredText, ATitleDateIsRewrittenUnderARead_onlyPage) {
  const ScopedEditTimeOverride time(testing::kEditFiletime);
  TextPage page;
  page.layout.set(page.page, testing::flag(kReadOnlyFlag));
  page.layout.set(page.text, testing::flag(kTitleDateFlag));
  auto edit = page.open();
  ASSERT_TRUE(edit);
  auto changes = replace_stored_text(*edit->working, page.text, 0, 6, "Monday", true);
  ASSERT_TRUE(changes) << to_string(changes.error());
  EXPECT_EQ(testing::value_in(*changes, page.text, kTextUnicodePid), utf16z("Monday"));
}

}  // namespace text_test
}  // namespace
}  // namespace onestore
